# The whole unit-test suite again under AddressSanitizer and UBSan.
.PHONY: test-asan
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan
TEST_STEPS += test-asan
