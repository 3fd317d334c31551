# Build functions shared by the engine stand-in, the plugin modules, the tests and the benchmarks.

include(ZizevaHeaderTool OPTIONAL)
include(ZizevaModuleRules)

# -Wmismatched-tags: a type declared `struct` where it is defined `class` (or the reverse) is what MSVC reports as
# C4099, and under its ABI the two spellings can name different symbols.
set(ZIZEVA_PLUGIN_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers -Wmismatched-tags)

# Test programs compile with -Og whatever the build type: they compile in about 60% of the time -O2 takes
# and keep full debug information; the code they test keeps the build type's optimization.
set(ZIZEVA_TEST_COMPILE_OPTIONS -Og)

# Collects the .cpp files of a module folder (Private/ and everything below it).
function(zizeva_collect_sources OUT DIR)
	file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${DIR}/Private/*.cpp ${DIR}/Private/*.c)
	set(${OUT} ${_srcs} PARENT_SCOPE)
endfunction()

# The engine's compiler flags for its modules on Linux: every symbol is hidden unless its declaration says
# otherwise (a class, function or variable its *_API marks), and inline member functions are hidden too. A module
# built so exports what its *_API marks and nothing else, as a Windows DLL does.
set(ZIZEVA_MODULE_VISIBILITY -fvisibility-ms-compat -fvisibility-inlines-hidden)

# zizeva_module_api(<target> <ModuleName>): the module's export macro as the engine's build defines it, <MODULE>_API
# is DLLEXPORT while the module itself compiles and DLLIMPORT for the modules that include its headers (both mark a
# symbol visible on Linux); and the library links with --no-undefined, so that a symbol it uses must come from a
# module it links, as on Windows. A sanitizer build (ZIZEVA_SANITIZE) keeps it with GCC, which links the sanitizers'
# runtimes into every library; with clang their symbols are only resolved when a program loads, so such a build
# leaves --no-undefined out (ZIZEVA_NO_UNDEFINED says which, for the exports test).
if(NOT ZIZEVA_SANITIZE OR CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
	set(ZIZEVA_NO_UNDEFINED ON)
else()
	set(ZIZEVA_NO_UNDEFINED OFF)
endif()
function(zizeva_module_api TARGET MODULE)
	string(TOUPPER "${MODULE}" _upper)
	target_compile_definitions(${TARGET} PRIVATE "${_upper}_API=DLLEXPORT" INTERFACE "${_upper}_API=DLLIMPORT")
	if(ZIZEVA_NO_UNDEFINED)
		target_link_options(${TARGET} PRIVATE "LINKER:--no-undefined")
	endif()
endfunction()

# zizeva_module_exports(<target> <ModuleName>): zizeva_module_api, and the library is built with hidden visibility,
# so a symbol of another module that its *_API does not mark stops this module's link with an undefined reference,
# as the Windows link stops. The stand-in's modules build so. The plugin's modules build with default visibility,
# since the tests reach their private code; their exports check (ZizevaNonUnityCheck) links them hidden.
function(zizeva_module_exports TARGET MODULE)
	zizeva_module_api(${TARGET} ${MODULE})
	target_compile_options(${TARGET} PRIVATE ${ZIZEVA_MODULE_VISIBILITY})
endfunction()

# zizeva_engine_module(<Name> [DEPS <engine modules>...] [LIBS <system libs>...])
# One shared library per engine module of the stand-in, with the engine's include paths.
function(zizeva_engine_module NAME)
	cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;LIBS;PRIVATE_LIBS" ${ARGN})
	set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${NAME})
	zizeva_collect_sources(_srcs ${_dir})
	if(NOT _srcs)
		set(_srcs ${CMAKE_SOURCE_DIR}/cmake/Empty.cpp)
	endif()
	set(_target StandIn${NAME})
	add_library(${_target} SHARED ${_srcs})
	set_target_properties(${_target} PROPERTIES OUTPUT_NAME "StandIn-${NAME}")
	if(ZIZEVA_UNITY)
		set_target_properties(${_target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZIZEVA_UNITY_BATCH_SIZE})
	endif()
	target_include_directories(${_target} PUBLIC ${_dir}/Public PRIVATE ${_dir}/Private)
	zizeva_module_exports(${_target} ${NAME})
	foreach(_dep IN LISTS ARG_DEPS)
		target_link_libraries(${_target} PUBLIC StandIn${_dep})
	endforeach()
	foreach(_dep IN LISTS ARG_PRIVATE_DEPS)
		target_link_libraries(${_target} PRIVATE StandIn${_dep})
	endforeach()
	target_link_libraries(${_target} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
	if(COMMAND zizeva_header_tool)
		zizeva_header_tool(${_target} ${_dir} ${NAME})
	endif()
endfunction()

# zizeva_third_party_module(<Name> LIBS <libraries>...)
# An engine third-party module (the engine's Source/ThirdParty) that plugin rules name, for example in
# AddEngineThirdPartyPrivateStaticDependencies: the system's library stands in for the engine's copy.
function(zizeva_third_party_module NAME)
	cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
	add_library(StandIn${NAME} INTERFACE)
	target_link_libraries(StandIn${NAME} INTERFACE ${ARG_LIBS})
endfunction()

# zizeva_test(<Name> SOURCES <files>... [LINKS <targets>...] [LABELS <labels>...] [RESOURCE_LOCK <names>...])
# A GoogleTest executable registered with CTest; each test case becomes one CTest test. Test cases that hold
# a resource of the machine (fixed ports) name it in RESOURCE_LOCK, so that a parallel ctest runs them one by one.
# Each case may take 300 s in the plain build, longer in a sanitizer build (ZIZEVA_TEST_TIMEOUT).
function(zizeva_test NAME)
	cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS;RESOURCE_LOCK" ${ARGN})
	add_executable(${NAME} ${ARG_SOURCES})
	target_compile_options(${NAME} PRIVATE ${ZIZEVA_TEST_COMPILE_OPTIONS})
	target_link_libraries(${NAME} PRIVATE ${ARG_LINKS} ZizevaTestSupport GTest::gtest GTest::gmock)
	target_compile_definitions(${NAME} PRIVATE
		ZIZEVA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
		ZIZEVA_BINARY_DIR="${CMAKE_BINARY_DIR}")
	include(GoogleTest)
	math(EXPR _discovery_timeout "60 * ${ZIZEVA_TEST_TIME_SCALE}")
	set(_props TIMEOUT ${ZIZEVA_TEST_TIMEOUT})
	if(ARG_LABELS)
		list(APPEND _props LABELS "${ARG_LABELS}")
	endif()
	if(ARG_RESOURCE_LOCK)
		list(APPEND _props RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
	endif()
	gtest_discover_tests(${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${_discovery_timeout} PROPERTIES ${_props})
endfunction()
