#!/usr/bin/env bash
# A shared peer that cannot start turns CTest red. Runs the probe suite (SuiteSetUpProbeTests.cpp) through CTest
# with its peer broken and checks each verdict: every test that needs the peer failed, whether its fixture
# asserts in SetUp or in SetUpTestSuite, and the output names the peer's command and its error; the test whose
# tool is missing is skipped, and fails when CI=true.
#
#   bash suite-set-up-check.sh <ctest> <the probe suite's build folder>
set -uo pipefail
ctest=$1
dir=$2
problems=()

run() {
	local ci=$1 out status
	out=$(env -u CI ${ci:+CI=$ci} ZIZEVA_SUITE_SET_UP_PROBE=broken "$ctest" --test-dir "$dir" -R '^Probe' --output-on-failure --timeout 120 2>&1)
	status=$?
	echo "$out"
	echo "== ctest with CI=${ci:-(unset)} ended with status $status"
	[ "$status" -ne 0 ] || problems+=("CI=${ci:-(unset)}: ctest ended with status 0")
	for test in ProbeSharedPeer.AnnouncesItsPort ProbeSharedPeer.IsStillUpForTheNextTest ProbeSharedPeerAssertedInSuiteSetUp.AnnouncesItsPort; do
		grep -Eq " $test \.+\*\*\*Failed" <<<"$out" || problems+=("CI=${ci:-(unset)}: $test is not reported as failed")
	done
	local tool=ProbeInstalledTool.IsSkippedOnlyForWhatTheMachineLacks
	if [ -n "$ci" ]; then
		grep -Eq " $tool \.+\*\*\*Failed" <<<"$out" || problems+=("CI=$ci: $tool is not reported as failed")
	else
		grep -Eq " $tool \.+\*\*\*Skipped" <<<"$out" || problems+=("CI unset: $tool is not reported as skipped")
	fi
	for text in "peer broken-peer.mjs exited with status 1 before it announced its port" "command: .*node .*/Tests/Peers/broken-peer.mjs" \
		"ReferenceError: zizevaMissingRuntimeGlobal is not defined"; do
		grep -Eq "$text" <<<"$out" || problems+=("CI=${ci:-(unset)}: the output does not say \"$text\"")
	done
}

run ""
run true

if [ ${#problems[@]} -gt 0 ]; then
	printf 'suite-set-up-check: %s\n' "${problems[@]}"
	exit 1
fi
echo "suite-set-up-check: OK"
