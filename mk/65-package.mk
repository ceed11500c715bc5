# `make package`: the .deb and .tar.gz of the Linux install (release build)
# and the .zip of Fennick.exe (win32 build), together in build/package.
# test-package makes them and checks their contents.
.PHONY: package test-package
PACKAGE_DIR = build/package

package: deps
	cmake --preset release
	cmake --build --preset release
	cmake --preset win32
	cmake --build --preset win32 --target Fennick
	rm -rf $(PACKAGE_DIR)
	cpack --config build/release/CPackConfig.cmake -B $(PACKAGE_DIR)
	cpack --config build/win32/CPackConfig.cmake -B $(PACKAGE_DIR)
	rm -rf $(PACKAGE_DIR)/_CPack_Packages
	@ls $(PACKAGE_DIR)

test-package: package
	scripts/check-packages.sh $(PACKAGE_DIR) build/release
TEST_STEPS += test-package
