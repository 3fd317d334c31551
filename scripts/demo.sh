#!/usr/bin/env bash
# The main-job command: installs what is missing, builds the headless host, starts the local dev service
# (with its Centrifuge peer) and runs the host on a sample level sequence with a fresh dev API key. Against
# the local dev service a small driver (Tests/Host/demo-commands.mjs) then sends the host a script of host
# commands, one after the other, and the check compares each command's result with what it should be. It
# prints each step of the plugin's job; any failure ends it with a clear message and a non-zero status.
#
#   bash scripts/demo.sh [--api-url URL] [--sequence FILE] [--out DIR] [--no-setup] [--no-build]
#
# --api-url URL     run against another service instead of the local dev service; the API key comes from
#                   ZIZEVA_API_KEY
# --sequence FILE   another level sequence file (see Host/HostSequence.h for its form)
# --out DIR         where the pictures go: every pass of every still captured and a contact sheet
#                   (default demo-out/ in the checkout; replaced at each run)
# --no-setup        skip installing packages; --no-build skips the build (both for the CI test)
# BUILD_DIR selects the build folder (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
API_URL=""
SEQUENCE="$ROOT/Host/Samples/DemoSequence.json"
OUT_DIR="$ROOT/demo-out"
SETUP=1
BUILD=1

fail() {
	echo "demo: FAILED: $*" >&2
	exit 1
}

while [ $# -gt 0 ]; do
	case "$1" in
		--api-url) [ $# -ge 2 ] || fail "--api-url needs a URL"; API_URL=$2; shift 2 ;;
		--sequence) [ $# -ge 2 ] || fail "--sequence needs a file"; SEQUENCE=$2; shift 2 ;;
		--out) [ $# -ge 2 ] || fail "--out needs a folder"; OUT_DIR=$2; shift 2 ;;
		--no-setup) SETUP=0; shift ;;
		--no-build) BUILD=0; shift ;;
		-h|--help) sed -n '2,14p' "$0"; exit 0 ;;
		*) fail "unknown option $1 (see --help)" ;;
	esac
done
[ -f "$SEQUENCE" ] || fail "no sequence file $SEQUENCE"
SEQUENCE=$(cd "$(dirname "$SEQUENCE")" && pwd)/$(basename "$SEQUENCE")
if [ -n "$API_URL" ] && [ -z "${ZIZEVA_API_KEY:-}" ]; then
	fail "--api-url needs an API key in ZIZEVA_API_KEY"
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zizeva-demo-XXXXXX")
STACK_PID=""
DRIVER_PID=""
cleanup() {
	for pid in $DRIVER_PID $STACK_PID; do
		if kill -0 "$pid" 2>/dev/null; then
			kill "$pid" 2>/dev/null || true
			wait "$pid" 2>/dev/null || true
		fi
	done
	rm -rf "$WORK"
}
trap cleanup EXIT

step() {
	echo
	echo "== $*"
}

# Runs a command with its output in a log file, printing a progress line every few seconds meanwhile.
run_quietly() {
	local what=$1 log=$2
	shift 2
	"$@" >"$log" 2>&1 &
	local pid=$! started=$SECONDS
	while kill -0 "$pid" 2>/dev/null; do
		sleep 5
		kill -0 "$pid" 2>/dev/null && echo "   ... $what ($((SECONDS - started)) s)"
	done
	if ! wait "$pid"; then
		tail -n 40 "$log" >&2
		fail "$what failed (full log above, last 40 lines)"
	fi
}

if [ "$SETUP" = 1 ]; then
	step "Installing what is missing"
	bash scripts/setup.sh
fi

if [ "$BUILD" = 1 ]; then
	step "Building the headless host"
	run_quietly "configuring" "$WORK/configure.log" cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
	run_quietly "building" "$WORK/build.log" cmake --build "$BUILD_DIR" -j "$JOBS" --target ZizevaHost ZizevaDescriptorSet
fi
HOST="$BUILD_DIR/bin/ZizevaHost"
DESCRIPTORS="$BUILD_DIR/Proto/zizeva-descriptors.pb"
[ -x "$HOST" ] || fail "$HOST is not built"

if [ -z "$API_URL" ]; then
	step "Starting the local dev service"
	[ -f "$DESCRIPTORS" ] || fail "$DESCRIPTORS is not built"
	# A fresh key per run: the dev service accepts only this one.
	ZIZEVA_API_KEY="zzv_dev_$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')"
	mkdir -p "$WORK/blobs"
	# The key goes through the environment: a command line is readable by every user of the machine.
	ZIZEVA_DEV_SERVICE_API_KEY="$ZIZEVA_API_KEY" node Tests/Peers/dev-stack.mjs "$DESCRIPTORS" --blob-dir "$WORK/blobs" \
		>"$WORK/stack.out" 2>"$WORK/stack.log" &
	STACK_PID=$!
	started=$SECONDS
	until [ -s "$WORK/stack.out" ]; do
		kill -0 "$STACK_PID" 2>/dev/null || { cat "$WORK/stack.log" >&2; fail "the dev service did not start"; }
		[ $((SECONDS - started)) -lt 30 ] || fail "the dev service did not announce itself within 30 s"
		sleep 0.2
	done
	PORT=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8").split("\n")[0]).port)' "$WORK/stack.out")
	API_URL="http://127.0.0.1:$PORT"
	echo "Dev service on $API_URL (realtime through the same port); uploaded stills go to $WORK/blobs"
	LOCAL=1
else
	LOCAL=0
fi
export ZIZEVA_API_KEY

step "Running the plugin's main job"
if [ "$LOCAL" = 1 ]; then
	# The driver waits for the host's link and synced markers, then sends the command script; its lines go to
	# a file and are shown after the host's report.
	node Tests/Host/demo-commands.mjs "$API_URL" "$SEQUENCE" "$WORK/sent.json" >"$WORK/driver.out" 2>&1 &
	DRIVER_PID=$!
fi
set +e
"$HOST" --api-url "$API_URL" --sequence "$SEQUENCE" --out "$OUT_DIR" 2>"$WORK/host.log"
HOST_STATUS=$?
set -e
if [ -n "$DRIVER_PID" ]; then
	if [ "$HOST_STATUS" -ne 0 ] && kill -0 "$DRIVER_PID" 2>/dev/null; then
		kill "$DRIVER_PID" 2>/dev/null || true
	fi
	DRIVER_STATUS=0
	wait "$DRIVER_PID" || DRIVER_STATUS=$?
	DRIVER_PID=""
	step "What the command driver sent"
	cat "$WORK/driver.out"
fi
if [ "$HOST_STATUS" -ne 0 ]; then
	echo "--- last lines of the host's log:" >&2
	tail -n 30 "$WORK/host.log" >&2
	# Status 2 is the host refusing its command line: with --no-build, a host built before this checkout may not
	# know an option the script passes.
	[ "$HOST_STATUS" -ne 2 ] || fail "the headless host refused its command line (status 2; see its log above); a host built from an older checkout does not know every option: run without --no-build"
	fail "the headless host ended with status $HOST_STATUS"
fi

if [ "$LOCAL" = 1 ]; then
	step "What the dev service holds now"
	node -e 'fetch(process.argv[1]).then(async (r) => { if (!r.ok) throw new Error(r.status); require("fs").writeFileSync(process.argv[2], await r.text()); })' \
		"$API_URL/__dev/state" "$WORK/state.json" || fail "cannot read the dev service's state"
	node -e 'fetch(process.argv[1]).then(async (r) => { if (!r.ok) throw new Error(r.status); require("fs").writeFileSync(process.argv[2], await r.text()); })' \
		"$API_URL/__dev/calls" "$WORK/calls.json" || fail "cannot read the calls the dev service received"
	[ "$DRIVER_STATUS" -eq 0 ] || fail "the command driver ended with status $DRIVER_STATUS"
	node Tests/Host/demo-check.mjs --pictures "$OUT_DIR" "$WORK/state.json" "$SEQUENCE" "$WORK/blobs" "$WORK/calls.json" "$WORK/sent.json" || fail "the dev service does not hold what the host synced"
fi

SHEET="$OUT_DIR/contact-sheet.png"
PICTURES=$(find "$OUT_DIR" -type f ! -name '.*' ! -name contact-sheet.png | wc -l)
echo
if [ "$PICTURES" -gt 0 ]; then
	[ -s "$SHEET" ] || fail "no contact sheet at $SHEET"
	echo "Pictures: $PICTURES still pass(es) in $OUT_DIR"
	echo "Contact sheet: $SHEET"
else
	echo "Pictures: none captured (the sequence has no markers)"
fi
echo
echo "demo: OK"
