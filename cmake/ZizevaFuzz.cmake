# libFuzzer programs built with clang, whatever compiler builds the rest of the tree.
#
# The modules the fuzz targets reach (the stand-in's Json, ZizevaProtobuf, ZizevaConnect, ZizevaCentrifuge)
# are built a second time with clang's fuzzer and address instrumentation, as shared libraries of the same
# names in bin/../fuzz-lib. A fuzz program loads those first, so every library built by the main compiler
# that needs one of them is given the instrumented one: coverage and ASan reach the JSON reader, the codec
# and the transports whichever module calls them. Everything else is linked as the main compiler built it.
#
# zizeva_fuzz_module(<target>)
#   Builds the instrumented twin of a library target (its sources, generated ones included; in unity files
#   of the main build's batch size unless ZIZEVA_UNITY is off). Call it once per module, after the target is
#   defined and before the fuzz targets that need it.
#
# zizeva_fuzz_target(<Name> SOURCES <files>... [USAGE_FROM <target>] [LINKS <targets>...] [SECONDS <n>]
#                    [CORPUS <folder>])
#   Compiles SOURCES (the fuzz driver, and any source file under test that is not in an instrumented module)
#   with clang and -fsanitize=fuzzer,address,undefined, each with its header dependencies, into bin/<Name>, with the include paths and
#   definitions that USAGE_FROM compiles with, and links every instrumented module and the shared libraries
#   of LINKS. Inputs may be up to 1 MiB. Registers a CTest test that fuzzes for SECONDS (default 10) from a
#   fixed seed, starting from the committed seed corpus in CORPUS; new inputs go to a folder of the build.
#   Without clang and its libFuzzer runtime, or in a sanitizer build, the target is skipped with a message.
#
# Longer runs are started by hand, for example (ten minutes, two at a time on a shared machine):
#   nice build/bin/ZizevaProtoCodecFuzz -max_total_time=600 -max_len=1048576 -timeout=30 \
#       build/Tests/ZizevaProtobuf/ZizevaProtoCodecFuzz-corpus Tests/ZizevaProtobuf/Fuzz/Corpus/ZizevaProtoCodecFuzz

set(ZIZEVA_FUZZ_FLAGS -std=c++20 -g -O1 -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
set(ZIZEVA_FUZZ_LIB_DIR ${CMAKE_BINARY_DIR}/fuzz-lib)

if(ZIZEVA_SANITIZE)
	set(ZIZEVA_FUZZ_USABLE FALSE)
	set(_zizeva_fuzz_skip "the sanitizer build leaves the fuzz targets out")
elseif(NOT DEFINED ZIZEVA_FUZZ_CLANGXX)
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
if(NOT _zizeva_fuzz_skip)
	set(_zizeva_fuzz_skip "no clang with libFuzzer (scripts/setup.sh installs it)")
endif()

# _zizeva_fuzz_link_files(<out var> <links>): the files (and -l names) a list of link items stands for;
# an interface library (a third-party module) stands for what it links.
function(_zizeva_fuzz_link_files OUT LINKS)
	set(_files)
	foreach(_link IN LISTS LINKS)
		if(TARGET ${_link})
			get_target_property(_type ${_link} TYPE)
			if(_type STREQUAL "SHARED_LIBRARY" OR _type STREQUAL "UNKNOWN_LIBRARY" OR _type STREQUAL "STATIC_LIBRARY")
				list(APPEND _files "$<TARGET_FILE:${_link}>")
			elseif(_type STREQUAL "INTERFACE_LIBRARY")
				get_target_property(_inner ${_link} INTERFACE_LINK_LIBRARIES)
				if(_inner)
					_zizeva_fuzz_link_files(_inner_files "${_inner}")
					list(APPEND _files ${_inner_files})
				endif()
			endif()
		elseif(_link MATCHES "^/")
			list(APPEND _files ${_link})
		elseif(_link MATCHES "^[A-Za-z0-9_+.-]+$")
			list(APPEND _files -l${_link})
		endif()
	endforeach()
	set(${OUT} ${_files} PARENT_SCOPE)
endfunction()

function(zizeva_fuzz_module TARGET)
	if(NOT ZIZEVA_FUZZ_USABLE)
		return()
	endif()
	get_target_property(_sources ${TARGET} SOURCES)
	get_target_property(_source_dir ${TARGET} SOURCE_DIR)
	set(_obj_dir ${CMAKE_BINARY_DIR}/fuzz-obj/${TARGET})
	set(_includes "$<TARGET_PROPERTY:${TARGET},INCLUDE_DIRECTORIES>")
	set(_defines "$<TARGET_PROPERTY:${TARGET},COMPILE_DEFINITIONS>")
	set(_files)
	foreach(_source IN LISTS _sources)
		if(NOT _source MATCHES "\\.cpp$")
			continue()
		endif()
		if(NOT IS_ABSOLUTE ${_source})
			set(_source ${_source_dir}/${_source})
		endif()
		list(APPEND _files ${_source})
	endforeach()

	# Compiled in the batches of the main build's unity files (with ZIZEVA_UNITY), else one by one.
	set(_units)
	if(ZIZEVA_UNITY)
		file(MAKE_DIRECTORY ${_obj_dir})
		list(LENGTH _files _count)
		set(_index 0)
		set(_batch 0)
		while(_index LESS _count)
			set(_text "")
			set(_members)
			foreach(_slot RANGE 1 ${ZIZEVA_UNITY_BATCH_SIZE})
				if(_index LESS _count)
					list(GET _files ${_index} _file)
					string(APPEND _text "#include \"${_file}\"\n")
					list(APPEND _members ${_file})
					math(EXPR _index "${_index} + 1")
				endif()
			endforeach()
			set(_unit ${_obj_dir}/unity_${_batch}.cpp)
			file(CONFIGURE OUTPUT ${_unit} CONTENT "${_text}" @ONLY)
			list(JOIN _members "|" _joined)
			list(APPEND _units "${_unit}|${_joined}")
			math(EXPR _batch "${_batch} + 1")
		endwhile()
	else()
		foreach(_file IN LISTS _files)
			list(APPEND _units "${_file}|${_file}")
		endforeach()
	endif()

	set(_objects)
	foreach(_entry IN LISTS _units)
		string(REPLACE "|" ";" _parts "${_entry}")
		list(POP_FRONT _parts _unit)
		string(MD5 _key ${_unit})
		get_filename_component(_stem ${_unit} NAME_WE)
		set(_object ${_obj_dir}/${_stem}-${_key}.o)
		add_custom_command(
			OUTPUT ${_object}
			COMMAND ${CMAKE_COMMAND} -E make_directory ${_obj_dir}
			COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${ZIZEVA_FUZZ_CLANGXX} ${ZIZEVA_FUZZ_FLAGS} -fPIC
				-fsanitize=fuzzer-no-link,address,undefined
				"$<$<BOOL:${_includes}>:-I$<JOIN:${_includes},;-I>>"
				"$<$<BOOL:${_defines}>:-D$<JOIN:${_defines},;-D>>"
				-MD -MF ${_object}.d -c ${_unit} -o ${_object}
			DEPENDS ${_unit} ${_parts}
			DEPFILE ${_object}.d
			COMMAND_EXPAND_LISTS
			VERBATIM)
		list(APPEND _objects ${_object})
	endforeach()

	# What the library links, as files: the main build's libraries of the tree (an instrumented twin, where
	# there is one, is what gets loaded) and the system's.
	get_target_property(_links ${TARGET} LINK_LIBRARIES)
	_zizeva_fuzz_link_files(_link_files "${_links}")

	# The same file and library name as the main build's, so that it stands in for it at load time.
	set(_library ${ZIZEVA_FUZZ_LIB_DIR}/$<TARGET_FILE_NAME:${TARGET}>)
	add_custom_command(
		OUTPUT ${ZIZEVA_FUZZ_LIB_DIR}/${TARGET}.stamp
		COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIZEVA_FUZZ_LIB_DIR}
		COMMAND ${ZIZEVA_FUZZ_CLANGXX} -shared -fsanitize=fuzzer-no-link,address,undefined
			-Wl,-soname,$<TARGET_SONAME_FILE_NAME:${TARGET}> -o ${_library} ${_objects} ${_link_files}
			-Wl,-rpath,${ZIZEVA_FUZZ_LIB_DIR}:${CMAKE_LIBRARY_OUTPUT_DIRECTORY}
		COMMAND ${CMAKE_COMMAND} -E touch ${ZIZEVA_FUZZ_LIB_DIR}/${TARGET}.stamp
		DEPENDS ${_objects}
		COMMAND_EXPAND_LISTS
		COMMENT "Instrumented for fuzzing: ${TARGET}"
		VERBATIM)
	add_custom_target(${TARGET}FuzzInstrumented ALL DEPENDS ${ZIZEVA_FUZZ_LIB_DIR}/${TARGET}.stamp)
	# The main build's library first: it writes the generated sources and headers these objects need.
	add_dependencies(${TARGET}FuzzInstrumented ${TARGET})
	set_property(GLOBAL APPEND PROPERTY ZIZEVA_FUZZ_MODULES ${TARGET})
endfunction()

function(zizeva_fuzz_target NAME)
	cmake_parse_arguments(ARG "" "USAGE_FROM;SECONDS;CORPUS" "SOURCES;LINKS" ${ARGN})
	if(NOT ZIZEVA_FUZZ_USABLE)
		message(STATUS "Fuzz target ${NAME} skipped: ${_zizeva_fuzz_skip}")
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

	# The instrumented modules come first on the link line, so they are the ones loaded.
	get_property(_modules GLOBAL PROPERTY ZIZEVA_FUZZ_MODULES)
	set(_link_files "")
	set(_link_deps "")
	foreach(_module IN LISTS _modules)
		list(APPEND _link_files "${ZIZEVA_FUZZ_LIB_DIR}/$<TARGET_FILE_NAME:${_module}>")
		list(APPEND _link_deps ${_module}FuzzInstrumented)
	endforeach()
	foreach(_lib IN LISTS ARG_LINKS)
		if(NOT _lib IN_LIST _modules)
			list(APPEND _link_files "$<TARGET_FILE:${_lib}>")
			list(APPEND _link_deps ${_lib})
		endif()
	endforeach()

	# Each source is compiled alone with its header dependencies, as the instrumented modules are, so that a changed
	# header (a struct the driver shares with a module) rebuilds the program; and it is linked again whenever an
	# instrumented module is.
	set(_obj_dir ${CMAKE_CURRENT_BINARY_DIR}/${NAME}-obj)
	set(_objects)
	foreach(_source IN LISTS ARG_SOURCES)
		get_filename_component(_file ${_source} ABSOLUTE)
		string(MD5 _key ${_file})
		get_filename_component(_stem ${_file} NAME_WE)
		set(_object ${_obj_dir}/${_stem}-${_key}.o)
		add_custom_command(
			OUTPUT ${_object}
			COMMAND ${CMAKE_COMMAND} -E make_directory ${_obj_dir}
			COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${ZIZEVA_FUZZ_CLANGXX} ${ZIZEVA_FUZZ_FLAGS}
				-fsanitize=fuzzer,address,undefined
				"$<$<BOOL:${_includes}>:-I$<JOIN:${_includes},;-I>>"
				"$<$<BOOL:${_defines}>:-D$<JOIN:${_defines},;-D>>"
				-MD -MF ${_object}.d -c ${_file} -o ${_object}
			DEPENDS ${_file}
			DEPFILE ${_object}.d
			COMMAND_EXPAND_LISTS
			VERBATIM)
		list(APPEND _objects ${_object})
	endforeach()
	set(_stamps "")
	foreach(_module IN LISTS _modules)
		list(APPEND _stamps ${ZIZEVA_FUZZ_LIB_DIR}/${_module}.stamp)
	endforeach()

	add_custom_command(
		OUTPUT ${_out}
		COMMAND ${ZIZEVA_FUZZ_CLANGXX} ${ZIZEVA_FUZZ_FLAGS}
			-fsanitize=fuzzer,address,undefined
			${_objects} ${_link_files}
			-Wl,--allow-shlib-undefined -Wl,--disable-new-dtags
			-Wl,-rpath,${ZIZEVA_FUZZ_LIB_DIR}:${CMAKE_LIBRARY_OUTPUT_DIRECTORY} -lpthread
			-o ${_out}
		DEPENDS ${_objects} ${_stamps} ${_link_deps}
		COMMAND_EXPAND_LISTS
		VERBATIM
		COMMENT "Building fuzz target ${NAME} with clang")
	add_custom_target(${NAME} ALL DEPENDS ${_out})

	set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${NAME}-corpus)
	set(_seeds "")
	if(ARG_CORPUS)
		set(_seeds ${ARG_CORPUS})
	endif()
	add_test(NAME ${NAME}
		COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
			${_out} -seed=1 -max_total_time=${ARG_SECONDS} -max_len=1048576 -print_final_stats=1 ${_corpus} ${_seeds})
	set_tests_properties(${NAME} PROPERTIES TIMEOUT 120 LABELS fuzz
		FIXTURES_REQUIRED ${NAME}.Corpus)
	add_test(NAME ${NAME}.Corpus COMMAND ${CMAKE_COMMAND} -E make_directory ${_corpus})
	set_tests_properties(${NAME}.Corpus PROPERTIES FIXTURES_SETUP ${NAME}.Corpus)
endfunction()
