# The native build (optimised, with debug info) and its unit and process tests.
.PHONY: test-native
test-native: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release
TEST_STEPS += test-native
