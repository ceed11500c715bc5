# The thread test (many threads searching one program) under ThreadSanitizer;
# the preset builds only that test, so the step takes seconds.
.PHONY: test-tsan
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan
TEST_STEPS += test-tsan
