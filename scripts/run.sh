#!/usr/bin/env bash
# Starts the workbench: builds fennick-cli in the release configuration and
# runs its interactive loop on this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release --target fennick-cli >/dev/null
exec build/release/app/cli/fennick-cli
