#!/usr/bin/env bash
# The one command for a fresh Debian 12 machine: installs what is missing, builds everything and runs
# every test. Extra arguments go to ctest (for example: -R Json).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
start=$(date +%s)
bash scripts/setup.sh
bash scripts/build.sh
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure --timeout 600 "$@"
echo "test.sh: finished in $(( $(date +%s) - start )) s"
