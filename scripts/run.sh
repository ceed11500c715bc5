#!/usr/bin/env bash
# Starts the workbench: with a display, Fennick.exe under Wine; without one,
# fennick-cli built in the release configuration, on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

# With a display, the Windows program itself, under Wine.
if [ -n "${DISPLAY:-}" ]; then
  source scripts/wine-env.sh
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target Fennick >/dev/null
  fennick_wine_prefix
  exec wine build/win32/win/Fennick.exe
fi
# Without a terminal either there is nobody to type at the workbench: say what
# it needs and how a script searches instead, in one line.
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "run: the workbench needs a terminal (or a display, for Fennick.exe); from a script, search with fennick-cli EXPRESSION TEXT (fennick-cli --help)" >&2
  exit 0
fi
echo "run: no display (DISPLAY is unset), so here is the terminal workbench instead of Fennick.exe" >&2

cmake --preset release >/dev/null
cmake --build --preset release --target fennick-cli >/dev/null
exec build/release/app/cli/fennick-cli
