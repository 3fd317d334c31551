#!/usr/bin/env bash
# The main-job command: installs what is missing, builds the headless host, starts the local dev service
# (with its Centrifuge peer) and runs the host on a sample level sequence with a fresh dev API key. Against
# the local dev service a small driver (Tests/Host/demo-commands.mjs) then sends the host a script of host
# commands built from the sequence, one after the other, and the check compares each command's result with
# what it should be. It prints each step of the plugin's job and ends with one line:
#   demo: OK                        every step worked and the service took every marker's span
#   demo: INCOMPLETE: <markers>     the job worked, but the service did not take the span of the markers named
#                                   (status 3)
#   demo: FAILED: <reason>          a step failed (status 1; 130 when stopped by Ctrl-C)
#
#   bash scripts/demo.sh [--api-url URL] [--sequence FILE] [--out DIR] [--command-wait SECONDS] [--no-setup]
#                        [--no-build]
#
# --api-url URL     run against another service instead of the local dev service; the API key comes from
#                   ZIZEVA_API_KEY
# --sequence FILE   another level sequence file (its form: docs/host.md, "The sequence file")
# --out DIR         where the pictures go: every pass of every still captured and a contact sheet
#                   (default demo-out/ in the checkout; replaced by each run that keeps pictures)
# --command-wait SECONDS
#                   how long the host waits after the sync for a first host command from the service (the host's
#                   own default, 15 s, when not given; 0 skips the wait); the local dev service's command driver
#                   needs the wait: with 0 the demo sends no command
# --no-setup        skip installing packages
# --no-build        skip the build (the host in the build folder must be built from this checkout)
# -h, --help        print this text
# BUILD_DIR=DIR     (environment) the build folder, default build/ in the checkout; JOBS=N the build's jobs
#
# A relative FILE, DIR or BUILD_DIR is taken from the folder the demo is run in.
set -euo pipefail
CALLER=$(pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

# Sets the variable named $1 to the path $2 as the user gave it, made whole from the folder the demo was run in
# (every character kept, a trailing line end too).
whole() {
	case "$2" in
		/*) printf -v "$1" '%s' "$2" ;;
		*) printf -v "$1" '%s' "$CALLER/$2" ;;
	esac
}

# Ends the demo with its last line, on one line: a line end in what it repeats (an argument, a path) shows as '?'.
finish() {
	local status=$1 word=$2 line
	shift 2
	line="demo: $word${*:+: $*}"
	printf '%s\n' "${line//[[:cntrl:]]/?}" >&2
	exit "$status"
}
fail() {
	finish 1 FAILED "$@"
}
trap 'finish 130 FAILED "stopped by Ctrl-C"' INT

# Refuses a --command-wait the host would refuse, before anything is set up: decimal digits, with a fraction after a
# '.' if need be, from 0 to 600 (as the host reads it).
check_wait() {
	local whole=${1%%.*} fraction=""
	[[ $1 != *.* ]] || fraction=${1#*.}
	while [[ $whole == 0* ]]; do whole=${whole#0}; done
	if ! [[ $1 =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || [ ${#whole} -gt 3 ] || [ "${whole:-0}" -gt 600 ] \
		|| { [ "${whole:-0}" -eq 600 ] && [[ $fraction == *[1-9]* ]]; }; then
		fail "--command-wait takes a number of seconds from 0 to 600, not $1"
	fi
}

# The first part of the path $1 that is there but is no folder, as the host names it ("P is a file, not a folder", "P is
# not a folder"); the system's words when it finds none ("Not a directory").
part_in_the_way() {
	local part="" name parts
	IFS=/ read -r -a parts <<<"${1#/}"
	for name in "${parts[@]}"; do
		part="$part/$name"
		if [ -e "$part" ] && [ ! -d "$part" ]; then
			if [ -f "$part" ]; then
				echo "$part is a file, not a folder"
			else
				echo "$part is not a folder"
			fi
			return
		fi
	done
	echo "Not a directory"
}

# Sets the variable named $1 to the path $2 as the host names the file it reads there: the part up to its last ".." ($3,
# empty for none) as the system reaches it (a ".." goes up from where a link leads: with L a link to real/sub, L/.. is
# real), then the rest, with each "." part folded away as the engine's path functions fold it (a last one leaves its '/').
host_named() {
	local path=$2 reached
	if [ -n "$3" ] && reached=$(realpath -e -- "$3" 2>/dev/null && echo .); then
		reached=${reached%$'\n.'}
		path=${reached%/}${2#"$3"}
		path=${path:-/}
	fi
	while [[ $path == */./* ]]; do
		path=${path//\/.\//\/}
	done
	[[ $path != */. ]] || path=${path%.}
	printf -v "$1" '%s' "$path"
}

# Why the host cannot use the sequence file $1 (the whole path of $2, as the user gave it), in the host's words
# (docs/host.md, "Running the host" and "The sequence file"): a part on the way that is a file (named in the path as
# given); a path whose part up to its last ".." the system cannot follow, with the system's reason; what is there
# instead of a file; else the system's reason for what it cannot open, as a redirection meets it. Nothing when the file
# can be read.
sequence_problem() {
	local why through reason named
	# The host has the system follow the path up to its last "..", as cd -P follows it (a ".." goes up from where a link
	# leads, and not from a folder that is not there or may not be entered).
	through=""
	if [[ $1 == */.. ]]; then
		through=$1
	elif [[ $1 == */../* ]]; then
		through=${1%/../*}/..
	fi
	host_named named "$1" "$through"
	if [ -d "$1" ]; then
		echo "the sequence cannot be used: $named: is a folder, not a sequence file"
		return
	fi
	# Anything there that is no file (a FIFO, a device) is not opened: a FIFO would hold the demo up.
	if [ -e "$1" ] && [ ! -f "$1" ]; then
		echo "the sequence cannot be used: $named: not a regular file"
		return
	fi
	if why=$(LC_ALL=C; { : <"$1"; } 2>&1); then
		return
	fi
	why=${why##*: }
	if [ "$why" = "Not a directory" ]; then
		echo "the sequence cannot be used: $1: $(part_in_the_way "$1")"
		return
	fi
	if [ -n "$through" ] && ! reason=$(LC_ALL=C; cd -P -- "$through" 2>&1 >/dev/null); then
		echo "--sequence $2: the system cannot follow $through: ${reason##*: }"
		return
	fi
	case "$why" in
		"No such file or directory") why="no such file" ;;
		"Too many levels of symbolic links") why="a loop of symbolic links, not a sequence file" ;;
	esac
	echo "the sequence cannot be used: $named: $why"
}

API_URL=""
SEQUENCE="$ROOT/Host/Samples/DemoSequence.json"
SEQUENCE_GIVEN=$SEQUENCE
OUT_DIR="$ROOT/demo-out"
COMMAND_WAIT=""
SETUP=1
BUILD=1
while [ $# -gt 0 ]; do
	case "$1" in
		--api-url) [ $# -ge 2 ] && [ -n "$2" ] || fail "--api-url needs a URL"; API_URL=$2; shift 2 ;;
		--sequence) [ $# -ge 2 ] && [ -n "$2" ] || fail "--sequence needs a file"; SEQUENCE_GIVEN=$2; whole SEQUENCE "$2"; shift 2 ;;
		--out) [ $# -ge 2 ] && [ -n "$2" ] || fail "--out needs a folder"; whole OUT_DIR "$2"; shift 2 ;;
		--command-wait) [ $# -ge 2 ] && [ -n "$2" ] || fail "--command-wait needs a number of seconds"; check_wait "$2"; COMMAND_WAIT=$2; shift 2 ;;
		--no-setup) SETUP=0; shift ;;
		--no-build) BUILD=0; shift ;;
		-h|--help) sed -n '2,/^set -euo pipefail$/{/^set /d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
		*) fail "unknown option $1 (see --help)" ;;
	esac
done
whole BUILD_DIR "${BUILD_DIR:-$ROOT/build}"
JOBS=${JOBS:-$(nproc)}
WHY=$(sequence_problem "$SEQUENCE" "$SEQUENCE_GIVEN")
[ -z "$WHY" ] || fail "$WHY"
if [ -n "$API_URL" ] && [ -z "${ZIZEVA_API_KEY:-}" ]; then
	fail "--api-url needs an API key in ZIZEVA_API_KEY"
fi
# A relative TMPDIR is taken from the folder the demo is run in too (the demo and the host run in the checkout).
if [ -n "${TMPDIR:-}" ]; then
	whole TMPDIR "$TMPDIR"
	export TMPDIR
fi
cd "$ROOT"

# The run's work folder, in TMPDIR (else /tmp); one that cannot be made there ends the demo naming the folder and why.
if ! WORK=$(mktemp -d "${TMPDIR:-/tmp}/zizeva-demo-XXXXXX" 2>&1); then
	WHY=${WORK##*: }
	if [ -z "${TMPDIR:-}" ]; then
		fail "cannot make the demo's work folder in /tmp: $WHY"
	elif [ -L "$TMPDIR" ] && [ ! -e "$TMPDIR" ]; then
		WHY="it is a symbolic link to $(readlink "$TMPDIR"), which does not exist"
	elif [ -f "$TMPDIR" ]; then
		WHY="it is a file"
	elif [ "$WHY" = "Not a directory" ]; then
		WHY=$(part_in_the_way "$TMPDIR")
	elif [ ! -e "$TMPDIR" ]; then
		WHY="it does not exist"
	elif [ ! -d "$TMPDIR" ]; then
		WHY="it is not a folder"
	fi
	fail "TMPDIR $TMPDIR cannot hold the demo's work folder: $WHY"
fi
QUIET_PID=""
STACK_PID=""
DRIVER_PID=""
cleanup() {
	# A quiet step runs in a process group of its own (the build's compilers with it).
	if [ -n "$QUIET_PID" ] && kill -0 "$QUIET_PID" 2>/dev/null; then
		kill -- "-$QUIET_PID" 2>/dev/null || true
		wait "$QUIET_PID" 2>/dev/null || true
	fi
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

# Runs a command with its output in a log file, printing a progress line every few seconds meanwhile: the
# build's steps done of all (ninja's "[done/all]"), and the time so far. It ends as soon as the command does.
# The command runs in a session of its own, so that Ctrl-C reaches the demo, which stops it.
run_quietly() {
	local what=$1 log=$2 started=$SECONDS status=0 timer ended progress
	shift 2
	setsid "$@" >"$log" 2>&1 </dev/null &
	QUIET_PID=$!
	for (( ; ; )); do
		sleep 5 &
		timer=$!
		ended=""
		wait -n -p ended "$QUIET_PID" "$timer" && status=0 || status=$?
		if [ "$ended" = "$QUIET_PID" ]; then
			kill "$timer" 2>/dev/null || true
			wait "$timer" 2>/dev/null || true
			break
		fi
		progress=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 || true)
		echo "   ... $what ${progress:+$progress }($((SECONDS - started)) s)"
	done
	QUIET_PID=""
	if [ "$status" -ne 0 ]; then
		tail -n 40 "$log" >&2
		fail "$what failed (full log above, last 40 lines)"
	fi
}

if [ "$SETUP" = 1 ]; then
	step "Installing what is missing"
	bash scripts/setup.sh
fi

# The dev service and the checks run on the test peers' Node: the machine's, or the LTS Node setup installed for them.
NODE=$(bash scripts/peer-node.sh) || fail "no Node for the dev service (bash scripts/setup.sh installs one)"
[ "$NODE" = "$(command -v node || true)" ] || PATH="$(dirname "$NODE"):$PATH"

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
	mkfifo "$WORK/stack.out"
	# The key goes through the environment: a command line is readable by every user of the machine. The
	# service runs in a session of its own, so that after Ctrl-C it still answers the host's sign-off.
	ZIZEVA_DEV_SERVICE_API_KEY="$ZIZEVA_API_KEY" setsid node Tests/Peers/dev-stack.mjs "$DESCRIPTORS" --blob-dir "$WORK/blobs" \
		>"$WORK/stack.out" 2>"$WORK/stack.log" </dev/null &
	STACK_PID=$!
	# Its first line announces the port; the read ends with it, or when the service ends first.
	exec {STACK_OUT}<"$WORK/stack.out"
	ANNOUNCED=""
	READ_STATUS=0
	read -r -t 30 -u "$STACK_OUT" ANNOUNCED || READ_STATUS=$?
	if ! [[ $ANNOUNCED =~ \"port\":\ *([0-9]+) ]]; then
		# A status past 128 is the read's time running out; else the service ended without announcing.
		[ "$READ_STATUS" -le 128 ] || fail "the dev service did not announce itself within 30 s"
		cat "$WORK/stack.log" >&2
		# dev-stack's own line says which part ended; Node's last line after an uncaught error is its version.
		WHY=$(sed -n 's/^dev-stack: //p' "$WORK/stack.log" | tail -n 1)
		fail "the dev service did not start: ${WHY:-$(tail -n 1 "$WORK/stack.log")}"
	fi
	API_URL="http://127.0.0.1:${BASH_REMATCH[1]}"
	# What it stores lives in this run's work folder: say so, not a path that is gone once the demo ends.
	echo "Dev service on $API_URL (realtime through the same port); it keeps what the host uploads in a temporary folder that the demo removes when it ends (the host's pictures stay in the pictures folder)"
	LOCAL=1
else
	LOCAL=0
fi
export ZIZEVA_API_KEY

step "Running the plugin's main job"
# The host's wait for a first command, as it reads --command-wait; with none (0) the service sends no command.
WAITS=1
[[ ! ${COMMAND_WAIT:-15} =~ ^0*\.?0*$ ]] || WAITS=0
if [ "$LOCAL" = 1 ] && [ "$WAITS" = 1 ]; then
	# The driver waits for the host's link and synced markers and for its report to reach the serving step, then
	# sends the command script; its lines go to a file and are shown after the host's report.
	node Tests/Host/demo-commands.mjs "$API_URL" "$SEQUENCE" "$WORK/sent.json" "$WORK/host.out" >"$WORK/driver.out" 2>"$WORK/driver.err" &
	DRIVER_PID=$!
fi
# The host's report is shown as it comes and kept: its last line is its verdict. (tee -i: after Ctrl-C the
# host still reports its sign-off.)
HOST_ARGS=(--api-url "$API_URL" --sequence "$SEQUENCE" --out "$OUT_DIR")
[ -z "$COMMAND_WAIT" ] || HOST_ARGS+=(--command-wait "$COMMAND_WAIT")
set +e
"$HOST" "${HOST_ARGS[@]}" 2>"$WORK/host.log" | tee -i "$WORK/host.out"
HOST_STATUS=${PIPESTATUS[0]}
set -e
HOST_VERDICT=$(tail -n 1 "$WORK/host.out")
# 0: every step worked; 3: every step worked, but the service did not take some markers' spans.
HOST_DONE=0
[ "$HOST_STATUS" -ne 0 ] && [ "$HOST_STATUS" -ne 3 ] || HOST_DONE=1

# Once the host has ended, no command the driver waits for can arrive or be answered: a driver still at work is
# stopped (it says what it waited for), never waited for.
DRIVER_STATUS=0
DRIVER_STOPPED=0
if [ -n "$DRIVER_PID" ]; then
	if kill -0 "$DRIVER_PID" 2>/dev/null; then
		DRIVER_STOPPED=1
		kill "$DRIVER_PID" 2>/dev/null || true
		# It ends at once on SIGTERM; one that does not within 5 s is killed.
		for (( i = 0; i < 50; i++ )); do
			kill -0 "$DRIVER_PID" 2>/dev/null || break
			sleep 0.1
		done
		kill -KILL "$DRIVER_PID" 2>/dev/null || true
	fi
	wait "$DRIVER_PID" || DRIVER_STATUS=$?
	DRIVER_PID=""
	# Shown when the driver got to its work: the host finished its job, or the driver sent something first.
	if { [ "$HOST_DONE" = 1 ] && [ -s "$WORK/driver.out" -o -s "$WORK/driver.err" ]; } || grep -q '^driver: sent ' "$WORK/driver.out"; then
		step "What the command driver sent"
		cat "$WORK/driver.out" "$WORK/driver.err"
	fi
fi
if [ "$HOST_DONE" = 0 ]; then
	echo "--- last lines of the host's log:" >&2
	tail -n 30 "$WORK/host.log" >&2
	# The host's own reason: its verdict, else its last message (one before the job started), else its status.
	REASON=""
	case "$HOST_VERDICT" in
		"FAILED: "*) REASON=${HOST_VERDICT#FAILED: } ;;
	esac
	[ -n "$REASON" ] || REASON=$(sed -n 's/^ZizevaHost: //p' "$WORK/host.log" | tail -n 1)
	[ -n "$REASON" ] || REASON="the headless host ended with status $HOST_STATUS"
	# Status 2 is the host refusing its command line. With --no-build the host may be older than this checkout and
	# not know an option the script passes: said when the host names one of those as unknown, and only then.
	if [ "$HOST_STATUS" -eq 2 ] && [ "$BUILD" = 0 ] && [[ $REASON =~ ^unknown\ option\ (--[a-z-]+)(\ |$) ]]; then
		for (( i = 0; i < ${#HOST_ARGS[@]}; i += 2 )); do
			if [ "${HOST_ARGS[i]}" = "${BASH_REMATCH[1]}" ]; then
				fail "the headless host refused its command line: $REASON (a host built from an older checkout does not know every option: run without --no-build)"
			fi
		done
	fi
	fail "$REASON"
fi

CHECK_STATUS=0
if [ "$LOCAL" = 1 ]; then
	if [ "$DRIVER_STOPPED" = 1 ]; then
		WAITED=$(sed -n 's/^driver: stopped while waiting for //p' "$WORK/driver.err" | tail -n 1)
		SERVED=$(grep -E '^(  none arrived within |Host commands served: )' "$WORK/host.out" | tail -n 1 || true)
		SERVED=${SERVED#  }
		SERVED="(the host: ${SERVED:-no line on the commands it served})"
		[ -n "$WAITED" ] || fail "the host ended before the command driver got to its work; the demo stopped the driver $SERVED"
		fail "the host ended while the command driver was waiting for $WAITED, which the host's run no longer gives; the demo stopped the driver $SERVED"
	fi
	if [ "$DRIVER_STATUS" -ne 0 ]; then
		fail "the command driver stopped: $(sed -n 's/^driver: //p' "$WORK/driver.err" | tail -n 1)"
	fi
	step "What the dev service holds now"
	node -e 'fetch(process.argv[1]).then(async (r) => { if (!r.ok) throw new Error(r.status); require("fs").writeFileSync(process.argv[2], await r.text()); })' \
		"$API_URL/__dev/state" "$WORK/state.json" || fail "cannot read the dev service's state"
	node -e 'fetch(process.argv[1]).then(async (r) => { if (!r.ok) throw new Error(r.status); require("fs").writeFileSync(process.argv[2], await r.text()); })' \
		"$API_URL/__dev/calls" "$WORK/calls.json" || fail "cannot read the calls the dev service received"
	# What the driver sent, when it ran.
	SENT=()
	[ "$WAITS" = 0 ] || SENT=("$WORK/sent.json")
	node Tests/Host/demo-check.mjs --pictures "$OUT_DIR" --report "$WORK/host.out" "$WORK/state.json" "$SEQUENCE" "$WORK/blobs" "$WORK/calls.json" "${SENT[@]}" \
		2>"$WORK/check.err" || CHECK_STATUS=$?
	if [ "$CHECK_STATUS" -ne 0 ] && [ "$CHECK_STATUS" -ne 3 ]; then
		cat "$WORK/check.err" >&2
		PROBLEMS=$(grep -c '^demo check: ' "$WORK/check.err" || true)
		FIRST=$(sed -n 's/^demo check: //p' "$WORK/check.err" | head -n 1)
		fail "the check of the report and of what the dev service holds failed: ${FIRST:-the check ended with status $CHECK_STATUS}$([ "${PROBLEMS:-0}" -gt 1 ] && echo " (and $((PROBLEMS - 1)) more, above)")"
	fi
	# The host and the dev service must agree on whether every span was taken.
	if [ "$HOST_STATUS" -eq 0 ] && [ "$CHECK_STATUS" -eq 3 ]; then
		fail "the host reported every marker taken, but the dev service did not take some spans (see above)"
	fi
	if [ "$HOST_STATUS" -eq 3 ] && [ "$CHECK_STATUS" -eq 0 ]; then
		fail "the host reported markers not taken ($HOST_VERDICT), but the dev service took every span"
	fi
fi

SHEET="$OUT_DIR/contact-sheet.png"
# The host's own line says whether this run captured pictures. One that captured none leaves the folder as it was,
# with an earlier run's pictures in it, if any: those are not this run's to show, and its line says so.
HOST_PICTURES=$(grep '^Pictures: ' "$WORK/host.out" | tail -n 1 || true)
[ -n "$HOST_PICTURES" ] || fail "the host's report does not say which pictures the run kept (no \"Pictures:\" line)"
echo
if [[ $HOST_PICTURES == "Pictures: none captured"* ]]; then
	printf '%s\n' "$HOST_PICTURES"
else
	# Counted in the folder the path names, a link to one too; one character per picture, as a path may hold a line
	# end. The run's first picture took the place of the earlier run's, so all of them are this run's.
	PICTURES=$(find -H "$OUT_DIR" -mindepth 1 -maxdepth 1 -type f ! -name '.*' ! -name contact-sheet.png -printf x | wc -c)
	[ -s "$SHEET" ] || fail "no contact sheet at $SHEET"
	echo "Pictures: $PICTURES still pass(es) in $OUT_DIR"
	echo "Contact sheet: $SHEET"
fi
echo
if [ "$HOST_STATUS" -eq 3 ]; then
	finish 3 INCOMPLETE "${HOST_VERDICT#INCOMPLETE: }"
fi
echo "demo: OK"
