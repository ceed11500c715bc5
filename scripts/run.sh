#!/usr/bin/env bash
# Starts the workbench.
set -euo pipefail
echo "run: nothing to run yet" >&2
exit 1
