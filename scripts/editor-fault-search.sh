#!/usr/bin/env bash
# The fault search of the editor module against a randomly slow, busy and broken dev service
# (Tests/ZizevaEditor/FaultSearch/, which docs/development.md describes):
#
#   bash scripts/editor-fault-search.sh [--seeds 1-500] [--budget SECONDS] [--jobs J] [--build DIR] [--program FILE] [--draws V]
#                                       [--seed N --repeat K] [--verbose]
#
# It builds nothing: it runs the search program of the build folder given (--build, else BUILD_DIR, else build/ in
# this checkout; `cmake --build build --target ZizevaEditorFaultSearch` builds it), or the program given. Paths are
# taken from the working folder. The exit status is 0 when every seed held its invariants, 1 when one did not.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
NODE=$(bash "$root/scripts/peer-node.sh") || { echo "editor-fault-search.sh: no Node for the dev service (bash scripts/setup.sh installs one)" >&2; exit 1; }
exec "$NODE" "$root/Tests/ZizevaEditor/FaultSearch/editor-fault-search.mjs" --build "${BUILD_DIR:-$root/build}" "$@"
