# The fuzz targets under ASan and UBSan, each for a bounded time on its seed
# corpus (about a minute in all); a crash fails the step and names its reproducer.
.PHONY: test-fuzz
FUZZ_SECONDS ?= 20
test-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	fuzz/run.sh $(FUZZ_SECONDS)
TEST_STEPS += test-fuzz
