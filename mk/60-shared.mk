# The libraries built shared: every unit test against them, and the installed
# tree's test (SONAME, the exported symbols, find_package and pkg-config).
.PHONY: test-shared
test-shared: deps
	cmake --preset shared
	cmake --build --preset shared
	ctest --preset shared
TEST_STEPS += test-shared
