#!/usr/bin/env bash
# The one command for a fresh Debian 12 machine: installs what is missing, builds everything and runs
# every test. Extra arguments go to ctest (for example: -R Json).
#
# In CI (CI=true, as .ci/run sets it) or with SANITIZED=1, the JSON, protobuf, Connect, Connect call and
# Centrifuge suites also run in the sanitizer build (ASan, UBSan and leak detection; folder build-asan, or
# SANITIZED_BUILD_DIR). The whole suite under the sanitizers costs more than CI's time allows; it runs with
# the sanitizer commands in docs/development.md ("Sanitizers").
#
# In CI or with NON_UNITY_CHECK=1, every source of the plugin modules (built as unity files) is also
# compiled alone, and linked with hidden visibility to check each module's exports (the target ZizevaNonUnityCheck).
#
# The fault searches' fixed seeds (the CTest label seeds) wait mostly on the timers of their faults, at a fraction of a
# CPU each: they run in a pass of their own after the rest of the suite, SEED_JOBS at a time (six for each of JOBS, at
# most 16), so that they overlap instead of holding the suite's JOBS slots.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
SEED_JOBS=${SEED_JOBS:-$(( JOBS * 6 < 16 ? JOBS * 6 : 16 ))}
SANITIZED=${SANITIZED:-${CI:-false}}
SANITIZED_BUILD_DIR=${SANITIZED_BUILD_DIR:-build-asan}
NON_UNITY_CHECK=${NON_UNITY_CHECK:-${CI:-false}}
start=$(date +%s)
bash scripts/setup.sh
bash scripts/build.sh
if [ "$NON_UNITY_CHECK" = true ] || [ "$NON_UNITY_CHECK" = 1 ]; then
	cmake --build "$BUILD_DIR" -j "$JOBS" --target ZizevaNonUnityCheck
fi
# Both passes run whatever the first's outcome; a failure of either ends the run after them.
status=0
ctest --test-dir "$BUILD_DIR" -j "$JOBS" --output-on-failure --timeout 600 -LE seeds "$@" || status=$?
seeds_start=$(date +%s)
ctest --test-dir "$BUILD_DIR" -j "$SEED_JOBS" --output-on-failure --timeout 600 -L seeds "$@" || status=$?
echo "test.sh: the fault searches' seeds took $(( $(date +%s) - seeds_start )) s"
echo "test.sh: the main build and suite took $(( $(date +%s) - start )) s"
if [ "$status" -ne 0 ]; then
	exit "$status"
fi
if [ "$SANITIZED" = true ] || [ "$SANITIZED" = 1 ]; then
	sanitized_start=$(date +%s)
	cmake -S . -B "$SANITIZED_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
		-DZIZEVA_SANITIZE=address,undefined -DZIZEVA_BUILD_BENCH=OFF
	suites="StandInJsonTests ZizevaProtobufTests ZizevaConnectTests ZizevaConnectCallTests ZizevaCentrifugeTests"
	cmake --build "$SANITIZED_BUILD_DIR" -j "$JOBS" --target $suites
	# Each program runs whole, so that a leak is reported once for all of its tests.
	for suite in $suites; do
		echo "test.sh: $suite under the sanitizers"
		"$SANITIZED_BUILD_DIR/bin/$suite" --gtest_brief=1
	done
	echo "test.sh: the sanitized suites took $(( $(date +%s) - sanitized_start )) s"
fi
echo "test.sh: finished in $(( $(date +%s) - start )) s"
