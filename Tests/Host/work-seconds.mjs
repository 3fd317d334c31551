// Bounds on the plugin's real work in the host's and the demo's Node checks, stretched in a build that runs slower.
//
// A sanitized build runs the plugin several times slower than the plain one, so a bound chosen for the plain build on
// work the plugin does (a capture, a sync, a sign-in, a host run as a whole, the step and job limits a check gives a
// run) would cut that work short there. CTest gives these checks the build's time scale, the one by which the C++ tests
// stretch their waits (ZIZEVA_TEST_TIME_SCALE, cmake/ZizevaSanitize.cmake: 4 under ThreadSanitizer, 2 under
// AddressSanitizer, 1 in the plain build), as it gives them their time-out; run by hand, or by scripts/demo.sh, they
// take 1, and every bound is as written.
//
// Only a bound that real work of the plugin stands in stretches. A time that is a case's point while no such work stands
// in it keeps its value in every build: a backoff of the plugin's own between attempts, a wait the host is told to keep
// (a --command-wait that a case waits out, the sign-off's 5 s, the editor exit's 2 s, the client's deadline), and a
// break in the line, a service's delay or a hold that a case sets against one of those.
const given = process.env.ZIZEVA_TEST_TIME_SCALE;
const scale = given === undefined || given === "" ? 1 : Number(given);
if (!Number.isFinite(scale) || scale < 1) {
  throw new Error(`ZIZEVA_TEST_TIME_SCALE takes a number of at least 1, not "${given}"`);
}

// How many times longer a bound on the plugin's real work is in this build.
export const timeScale = scale;

// A bound on the plugin's real work, given in seconds of the plain build: as many times longer as this build is slower.
export const workSeconds = (seconds) => seconds * timeScale;
