#!/usr/bin/env bash
# The Windows step of `make test`: cross-builds Fennick.exe and every test for
# i686, then runs them all under Wine on an Xvfb display of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh

cmake --preset win32
cmake --build --preset win32

trap 'fennick_wine_stop; fennick_stop_xvfb' EXIT
fennick_start_xvfb
echo "test-windows: Xvfb on $DISPLAY, Wine prefix $WINEPREFIX"
fennick_wine_prefix
# Seconds one test may run under Wine: far above any test's usual time, so
# only a hung test meets it, and CI's time limit stays out of reach.
TEST_TIMEOUT=600

# The Wine tests that open windows share the display through a resource lock;
# the rest run side by side.
ctest --preset win32 -j "$(nproc)" --timeout "$TEST_TIMEOUT"
