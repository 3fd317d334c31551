# The sanitizer build: -DZIZEVA_SANITIZE=address,undefined builds every target (stand-in, plugin, host, tests,
# benchmarks) with those sanitizers, in a build folder of its own (for example build-asan). Any undefined
# behaviour stops the program; leaks are reported when a test program ends (ASan's leak detection is on by
# default). The libFuzzer targets are left out there: they carry their own instrumentation (ZizevaFuzz.cmake).

if(ZIZEVA_SANITIZE)
	add_compile_options(-fsanitize=${ZIZEVA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
	if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
		# GCC's flow analysis sees the sanitizers' checks and reports values as maybe uninitialized that are
		# not (a known limitation); the other warnings stay errors.
		add_compile_options(-Wno-maybe-uninitialized)
	endif()
	add_link_options(-fsanitize=${ZIZEVA_SANITIZE})
	message(STATUS "Sanitizers: ${ZIZEVA_SANITIZE}")
endif()

# A sanitized program runs several times slower than the plain build (ThreadSanitizer about ten times,
# AddressSanitizer about twice), so a test's bound on real work (a peer's answer, a worker's result, a render)
# chosen for the plain build would cut that work short. ZIZEVA_TEST_TIME_SCALE is how many times longer such bounds
# are in this build: the test support stretches the C++ tests' waits by it (ZizevaTest::WorkSeconds, which
# ZizevaTest::PumpUntil applies) and the host's and the demo's Node checks theirs (Tests/Host/work-seconds.mjs, given the
# scale by CTest), and the CTest time-out of each case that runs the plugin's code grows with them (ZIZEVA_TEST_TIMEOUT:
# each C++ test case's, through zizeva_test, and the host's and the demo's end-to-end cases'). The plain build keeps its
# bounds as they are written.
if(ZIZEVA_SANITIZE MATCHES "thread")
	set(ZIZEVA_TEST_TIME_SCALE 4)
elseif(ZIZEVA_SANITIZE MATCHES "address")
	set(ZIZEVA_TEST_TIME_SCALE 2)
else()
	set(ZIZEVA_TEST_TIME_SCALE 1)
endif()
# The CTest time-out of a case that runs the plugin's code: 300 s in the plain build.
math(EXPR ZIZEVA_TEST_TIMEOUT "300 * ${ZIZEVA_TEST_TIME_SCALE}")
