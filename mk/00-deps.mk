# Installs the Debian packages the build and the tests need, once per machine.
deps:
	@scripts/install-deps.sh
TEST_STEPS += deps
