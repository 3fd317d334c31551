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
