# libFuzzer programs built with clang, whatever compiler builds the rest of the tree.
#
# zizeva_fuzz_target(<Name> SOURCES <files>... [USAGE_FROM <target>] [LINKS <targets>...] [SECONDS <n>])
#   Compiles SOURCES with clang and -fsanitize=fuzzer,address,undefined into bin/<Name>, with the include
#   paths and definitions that USAGE_FROM compiles with (its own and those of what it links), and links the
#   shared libraries of LINKS, which the main compiler built. Only SOURCES are instrumented, so list the
#   plugin sources under test there rather than their library under LINKS. Registers a CTest test that
#   fuzzes for SECONDS (default 10) from a fixed seed. Without clang and its libFuzzer runtime the target
#   is skipped with a message.

if(NOT DEFINED ZIZEVA_FUZZ_CLANGXX)
	find_program(ZIZEVA_FUZZ_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
	set(ZIZEVA_FUZZ_USABLE FALSE)
	if(ZIZEVA_FUZZ_CLANGXX)
		set(_probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/ZizevaFuzzProbe)
		file(MAKE_DIRECTORY ${_probe_dir})
		file(WRITE ${_probe_dir}/probe.cpp
			"#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
		execute_process(
			COMMAND ${ZIZEVA_FUZZ_CLANGXX} -fsanitize=fuzzer,address,undefined ${_probe_dir}/probe.cpp -o ${_probe_dir}/probe
			RESULT_VARIABLE _probe_result OUTPUT_QUIET ERROR_QUIET)
		if(_probe_result EQUAL 0)
			set(ZIZEVA_FUZZ_USABLE TRUE)
		endif()
	endif()
	set(ZIZEVA_FUZZ_USABLE ${ZIZEVA_FUZZ_USABLE} CACHE INTERNAL "clang with libFuzzer works")
endif()

function(zizeva_fuzz_target NAME)
	cmake_parse_arguments(ARG "" "USAGE_FROM;SECONDS" "SOURCES;LINKS" ${ARGN})
	if(NOT ZIZEVA_FUZZ_USABLE)
		message(STATUS "Fuzz target ${NAME} skipped: no clang with libFuzzer (scripts/setup.sh installs it)")
		return()
	endif()
	if(NOT ARG_SECONDS)
		set(ARG_SECONDS 10)
	endif()

	set(_out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${NAME})
	set(_includes "")
	set(_defines "")
	if(ARG_USAGE_FROM)
		set(_includes "$<TARGET_PROPERTY:${ARG_USAGE_FROM},INCLUDE_DIRECTORIES>")
		set(_defines "$<TARGET_PROPERTY:${ARG_USAGE_FROM},COMPILE_DEFINITIONS>")
	endif()
	set(_link_files "")
	set(_link_deps "")
	foreach(_lib IN LISTS ARG_LINKS)
		list(APPEND _link_files "$<TARGET_FILE:${_lib}>")
		list(APPEND _link_deps ${_lib})
	endforeach()

	add_custom_command(
		OUTPUT ${_out}
		COMMAND ${ZIZEVA_FUZZ_CLANGXX} -std=c++20 -g -O1 -fno-omit-frame-pointer
			-fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
			"$<$<BOOL:${_includes}>:-I$<JOIN:${_includes},;-I>>"
			"$<$<BOOL:${_defines}>:-D$<JOIN:${_defines},;-D>>"
			${ARG_SOURCES} ${_link_files}
			-Wl,-rpath,${CMAKE_LIBRARY_OUTPUT_DIRECTORY} -lpthread
			-o ${_out}
		DEPENDS ${ARG_SOURCES} ${_link_deps}
		COMMAND_EXPAND_LISTS
		VERBATIM
		COMMENT "Building fuzz target ${NAME} with clang")
	add_custom_target(${NAME} ALL DEPENDS ${_out})

	set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${NAME}-corpus)
	add_test(NAME ${NAME}
		COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
			${_out} -seed=1 -max_total_time=${ARG_SECONDS} -print_final_stats=1 ${_corpus})
	set_tests_properties(${NAME} PROPERTIES TIMEOUT 120 LABELS fuzz
		FIXTURES_REQUIRED ${NAME}.Corpus)
	add_test(NAME ${NAME}.Corpus COMMAND ${CMAKE_COMMAND} -E make_directory ${_corpus})
	set_tests_properties(${NAME}.Corpus PROPERTIES FIXTURES_SETUP ${NAME}.Corpus)
endfunction()
