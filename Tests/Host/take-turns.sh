#!/usr/bin/env bash
# Runs COMMAND holding the file lock LOCK, as copies of the suite that share one build folder take turns with what
# the folder holds one of. The wait for the lock gives up after SECONDS, naming the program that holds it, so that a
# holder that hangs ends the wait well before the test's time-out would, and says who held it.
#   take-turns.sh LOCK SECONDS COMMAND...
set -u
lock=$1
seconds=$2
shift 2
flock --conflict-exit-code 75 --wait "$seconds" "$lock" "$@"
status=$?
if [ "$status" = 75 ]; then
	holder=""
	path=$(realpath "$lock")
	while read -r pid held; do
		if [ "$held" = "$path" ]; then
			holder="process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/ $//'))"
			break
		fi
	done < <(lslocks --noheadings --raw --output PID,PATH 2>/dev/null)
	echo "take-turns: gave up after $seconds s waiting for the lock $lock, which ${holder:-a program lslocks does not name} holds" >&2
fi
exit "$status"
