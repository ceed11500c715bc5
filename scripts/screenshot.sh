#!/usr/bin/env bash
# Regenerates the README's picture of the dialog after a Try it, taken from
# the real Fennick.exe under Wine, whose virtual desktop draws the title bar.
# Usage: scripts/screenshot.sh [output.png]   (default docs/fennick-dialog.png)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh
out=${1:-docs/fennick-dialog.png}

cmake --preset win32 >/dev/null
cmake --build --preset win32 --target fennick_pose >/dev/null

work=$(mktemp -d)
trap 'fennick_wine_stop; fennick_stop_xvfb; rm -rf "$work"' EXIT
fennick_start_xvfb
fennick_wine_prefix

# The pose writes the picture into its working folder.
(cd "$work" && wine "$FENNICK_ROOT/build/win32/win/fennick_pose.exe" pose.bmp)
mkdir -p "$(dirname "$out")"
bmptopnm "$work/pose.bmp" 2>/dev/null | pnmtopng -compression 9 >"$out"
echo "screenshot: wrote $out"
