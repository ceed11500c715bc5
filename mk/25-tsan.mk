# The thread tests under ThreadSanitizer (many threads searching one program,
# fennick-cli searching several files at once);
# the preset builds only those, so the step stays short.
.PHONY: test-tsan
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan
TEST_STEPS += test-tsan
