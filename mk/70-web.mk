# The web page. `make web` builds it and serves it on http://127.0.0.1:8080/
# (or the next free port, printed) until Ctrl-C; `make test` builds it and runs
# its tests: the module under Node.js and the page in headless Chromium, whose
# results are checked against the release build's fennick-cli.
.PHONY: web test-web web-screenshots
WEB_DIR = build/wasm/web

web: deps
	cmake --preset wasm
	cmake --build --preset wasm
	scripts/serve-web.sh $(WEB_DIR)

test-web: deps
	cmake --preset release
	cmake --build --preset release --target fennick-cli
	cmake --preset wasm
	cmake --build --preset wasm
	FENNICK_CLI=$(CURDIR)/build/release/app/cli/fennick-cli ctest --preset wasm
TEST_STEPS += test-web

# The README's pictures of the page, taken by the browser tests' own tooling.
web-screenshots: deps
	cmake --preset wasm
	cmake --build --preset wasm
	/usr/bin/python3 tests/app/web/page_test.py $(WEB_DIR) --screenshots docs
