#!/usr/bin/env bash
# The fault search of the headless host against a randomly slow, busy and broken dev service
# (Tests/Host/fault-search.mjs, which docs/development.md describes):
#
#   bash scripts/fault-search.sh [--seeds 1-500] [--budget SECONDS] [--jobs J|auto] [--build DIR] [--host FILE]
#                                [--dev-stack FILE] [--descriptor-set FILE] [--seed N --repeat K] [--draws V]
#                                [--verbose] [--keep]
#
# It builds nothing: it runs the host and the descriptor set of the build folder given (--build, else BUILD_DIR, else
# build/ in this checkout), or the files given, against the dev stack given (else this checkout's). Paths are taken
# from the working folder. The exit status is 0 when every seed held its invariants, 1 when one did not.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
NODE=$(bash "$root/scripts/peer-node.sh") || { echo "fault-search.sh: no Node for the dev service (bash scripts/setup.sh installs one)" >&2; exit 1; }
exec "$NODE" "$root/Tests/Host/fault-search.mjs" --build "${BUILD_DIR:-$root/build}" "$@"
