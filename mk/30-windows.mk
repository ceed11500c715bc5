# The Windows program and every unit test, built for i686 with mingw-w64 and
# run under Wine on a display of their own.
.PHONY: test-windows
test-windows: deps
	scripts/test-windows.sh
TEST_STEPS += test-windows
