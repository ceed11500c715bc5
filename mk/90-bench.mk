# `make bench`: installs the peer engines, builds the benchmarks and runs the
# comparison and the scaling run (bench/README.md). Not part of `make test`.
.PHONY: bench
bench:
	@bench/run.sh
