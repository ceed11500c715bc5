# Fennick's two commands. `make test` installs what is missing, builds every
# configuration and runs every test; `make run` starts the workbench.
# Each step lives in mk/NN-name.mk and adds itself to TEST_STEPS in file order.
.PHONY: test run deps
.DEFAULT_GOAL := test

TEST_STEPS :=
include $(sort $(wildcard mk/*.mk))

test: $(TEST_STEPS)
	@echo "make test: every step passed ($(TEST_STEPS))"

run: deps
	@scripts/run.sh
