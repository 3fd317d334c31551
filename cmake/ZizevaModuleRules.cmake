# The plugin's modules as the engine's build tool sees them: every Source/**/<Module>.Build.cs is read (by
# ZizevaModuleRules.py, for the Linux platform) and the module is defined from what its rules say, with the
# engine's propagation:
#   PublicDependencyModuleNames    linked; the module's public include paths and definitions, and those of its
#                                  own public dependencies, reach this module and every module depending on it
#   PrivateDependencyModuleNames   linked; the include paths reach this module only
#   Public/PrivateIncludePathModuleNames   include paths and definitions only, nothing linked
#   AddEngineThirdPartyPrivateStaticDependencies   a private dependency on the engine's third-party module
#   DynamicallyLoadedModuleNames   built before this module, nothing linked
#   PublicDefinitions, PrivateDefinitions, Public/PrivateIncludePaths, PublicSystemIncludePaths,
#   PublicAdditionalLibraries, PublicSystemLibraries, bUseUnity, Type = ModuleType.External,
#   CppCompileWarningSettings.ShadowVariableWarningLevel (-Wshadow, as an error unless the rules say
#   WarningLevel.Warning or Off; the obsolete ShadowVariableWarningLevel field stops the configure)
# A module a Build.cs names resolves to a plugin module or to the engine stand-in's StandIn<Name>; one the
# stand-in lacks stops the configure. So a header of a module the Build.cs does not list is not on the
# include path here either, as in the editor's build. The Build.cs files are the only description of the
# plugin's module graph; editing one reconfigures.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZIZEVA_MODULE_RULES_READER ${CMAKE_CURRENT_LIST_DIR}/ZizevaModuleRules.py)

# The engine's build tool compiles a module as unity files unless its rules set bUseUnity = false (and
# files being edited one by one); the plugin modules do here too, and so do the stand-in's modules, which
# saves compile time. -DZIZEVA_UNITY=OFF compiles every source alone. A unity file holds up to
# ZIZEVA_UNITY_BATCH_SIZE sources, so that a module still compiles on a few cores side by side.
option(ZIZEVA_UNITY "Compile the plugin and stand-in modules as unity files, as the engine's build tool does" ON)
set(ZIZEVA_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity file of a module")

# zizeva_plugin_modules(): reads every Build.cs under the plugin folder's Source/ and defines its module.
function(zizeva_plugin_modules)
	file(GLOB_RECURSE _rules CONFIGURE_DEPENDS ${ZIZEVA_PLUGIN_DIR}/Source/*.Build.cs)
	list(SORT _rules)
	set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_rules} ${ZIZEVA_MODULE_RULES_READER})
	# The rules read ZIZEVA_PUBLIC_BUILD from the environment, as they do in the engine's build.
	if(ZIZEVA_PUBLIC_BUILD)
		set(_public 1)
	else()
		set(_public 0)
	endif()
	set(_out ${CMAKE_BINARY_DIR}/ZizevaModuleRules.cmake)
	execute_process(
		COMMAND ${CMAKE_COMMAND} -E env ZIZEVA_PUBLIC_BUILD=${_public}
			${Python3_EXECUTABLE} ${ZIZEVA_MODULE_RULES_READER} --platform Linux --out ${_out} ${_rules}
		RESULT_VARIABLE _result
		ERROR_VARIABLE _error)
	if(NOT _result EQUAL 0)
		message(FATAL_ERROR "Reading the modules' Build.cs files failed:\n${_error}")
	endif()
	include(${_out})

	foreach(_module IN LISTS ZIZEVA_RULES_MODULES)
		_zizeva_define_module(${_module})
	endforeach()
	set_property(GLOBAL PROPERTY ZIZEVA_PLUGIN_MODULES ${ZIZEVA_RULES_MODULES})
endfunction()

# _zizeva_module_target(<out var> <module name> <naming module>): the target of a module a Build.cs names.
function(_zizeva_module_target OUT NAME REFERRER)
	if(NAME IN_LIST ZIZEVA_RULES_MODULES)
		set(${OUT} ${NAME} PARENT_SCOPE)
	elseif(TARGET StandIn${NAME})
		set(${OUT} StandIn${NAME} PARENT_SCOPE)
	else()
		message(FATAL_ERROR "${ZIZEVA_RULES_${REFERRER}_FILE} names the module ${NAME}, which neither the plugin "
			"nor the engine stand-in has (add EngineStandIn/${NAME} and its zizeva_engine_module line)")
	endif()
endfunction()

# Paths of a rules list: relative ones are relative to the module's folder, as the engine's build reads them.
function(_zizeva_rules_paths OUT MODULE FIELD)
	set(_paths)
	foreach(_path IN LISTS ZIZEVA_RULES_${MODULE}_${FIELD})
		if(NOT IS_ABSOLUTE "${_path}")
			set(_path ${ZIZEVA_RULES_${MODULE}_DIR}/${_path})
		endif()
		list(APPEND _paths ${_path})
	endforeach()
	set(${OUT} ${_paths} PARENT_SCOPE)
endfunction()

# A Build.cs field's scope: Public* fields reach the module's dependents, the others do not.
function(_zizeva_field_scope OUT FIELD)
	if(FIELD MATCHES "^Public")
		set(${OUT} PUBLIC PARENT_SCOPE)
	else()
		set(${OUT} PRIVATE PARENT_SCOPE)
	endif()
endfunction()

# The compiler options of a module's CppCompileWarningSettings.ShadowVariableWarningLevel. A declaration that
# hides another (a local or parameter hiding a member, inherited ones included, a parameter, an outer local or a
# namespace variable) is what MSVC reports as C4456-C4459 and g++ as -Wshadow. Unset, the level is the editor's
# default: an error.
function(_zizeva_shadow_warnings OUT MODULE)
	set(_level "${ZIZEVA_RULES_${MODULE}_CppCompileWarningSettings.ShadowVariableWarningLevel}")
	if(_level STREQUAL "" OR _level STREQUAL "WarningLevel.Error")
		set(${OUT} -Wshadow -Werror=shadow PARENT_SCOPE)
	elseif(_level STREQUAL "WarningLevel.Warning")
		set(${OUT} -Wshadow -Wno-error=shadow PARENT_SCOPE)
	elseif(_level STREQUAL "WarningLevel.Off")
		set(${OUT} "" PARENT_SCOPE)
	else()
		message(FATAL_ERROR "${ZIZEVA_RULES_${MODULE}_FILE}: CppCompileWarningSettings.ShadowVariableWarningLevel is ${_level}; "
			"the Linux build knows WarningLevel.Off, WarningLevel.Warning and WarningLevel.Error")
	endif()
endfunction()

function(_zizeva_define_module NAME)
	set(_rules ZIZEVA_RULES_${NAME})
	set(_dir ${${_rules}_DIR})
	_zizeva_rules_paths(_public_includes ${NAME} PublicIncludePaths)
	_zizeva_rules_paths(_private_includes ${NAME} PrivateIncludePaths)
	_zizeva_rules_paths(_system_includes ${NAME} PublicSystemIncludePaths)
	_zizeva_rules_paths(_libraries ${NAME} PublicAdditionalLibraries)

	# A third-party library: no sources, only what a dependent compiles and links with.
	if("${${_rules}_Type}" STREQUAL "ModuleType.External")
		add_library(${NAME} INTERFACE)
		target_include_directories(${NAME} INTERFACE ${_public_includes})
		target_include_directories(${NAME} SYSTEM INTERFACE ${_system_includes})
		target_compile_definitions(${NAME} INTERFACE ${${_rules}_PublicDefinitions})
		target_link_libraries(${NAME} INTERFACE ${_libraries} ${${_rules}_PublicSystemLibraries})
		return()
	endif()

	zizeva_collect_sources(_srcs ${_dir})
	add_library(${NAME} SHARED ${_srcs})
	set_target_properties(${NAME} PROPERTIES OUTPUT_NAME "VuzazoDodide-${NAME}")
	if(ZIZEVA_UNITY AND NOT "${${_rules}_bUseUnity}" STREQUAL "FALSE")
		set_target_properties(${NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZIZEVA_UNITY_BATCH_SIZE})
	endif()
	if(EXISTS ${_dir}/Public)
		target_include_directories(${NAME} PUBLIC ${_dir}/Public)
	endif()
	target_include_directories(${NAME} PUBLIC ${_public_includes} PRIVATE ${_dir}/Private ${_private_includes})
	target_include_directories(${NAME} SYSTEM PUBLIC ${_system_includes})
	zizeva_module_api(${NAME} ${NAME})
	target_compile_definitions(${NAME}
		PUBLIC ${${_rules}_PublicDefinitions}
		PRIVATE ${${_rules}_PrivateDefinitions})
	target_compile_options(${NAME} PRIVATE ${ZIZEVA_PLUGIN_WARNINGS})
	_zizeva_shadow_warnings(_shadow ${NAME})
	target_compile_options(${NAME} PRIVATE ${_shadow})
	target_link_libraries(${NAME} PUBLIC ${_libraries} ${${_rules}_PublicSystemLibraries})

	foreach(_field PublicDependencyModuleNames PrivateDependencyModuleNames ThirdParty)
		_zizeva_field_scope(_scope ${_field})
		foreach(_dep IN LISTS ${_rules}_${_field})
			_zizeva_module_target(_target ${_dep} ${NAME})
			target_link_libraries(${NAME} ${_scope} ${_target})
		endforeach()
	endforeach()
	foreach(_field PublicIncludePathModuleNames PrivateIncludePathModuleNames)
		_zizeva_field_scope(_scope ${_field})
		foreach(_dep IN LISTS ${_rules}_${_field})
			_zizeva_module_target(_target ${_dep} ${NAME})
			target_include_directories(${NAME} ${_scope} $<TARGET_PROPERTY:${_target},INTERFACE_INCLUDE_DIRECTORIES>)
			target_compile_definitions(${NAME} ${_scope} $<TARGET_PROPERTY:${_target},INTERFACE_COMPILE_DEFINITIONS>)
			# Its generated headers are written by its own build.
			add_dependencies(${NAME} ${_target})
		endforeach()
	endforeach()
	foreach(_dep IN LISTS ${_rules}_DynamicallyLoadedModuleNames)
		_zizeva_module_target(_target ${_dep} ${NAME})
		add_dependencies(${NAME} ${_target})
	endforeach()

	if(COMMAND zizeva_header_tool)
		zizeva_header_tool(${NAME} ${_dir} ${NAME})
	endif()
	_zizeva_non_unity_check(${NAME})
endfunction()

# Every module's sources also compile one by one in the target ZizevaNonUnityCheck (CI builds it): a unity
# file can hide a missing include or a name another file of its batch declares, and a single file being
# edited is compiled alone by the engine's build tool. They compile without optimization (-O0, no debug
# information: only what the compiler accepts and which symbols each file defines and uses matter) and with the
# engine's hidden visibility, and each module's files, its generated ones included, link into its exports check
# library (exports-check/libExportsCheck-<Module>.so) against the other modules' check libraries and the stand-in,
# with --no-undefined: a symbol used from another plugin module without that module's *_API fails the link, as
# the Windows link fails.
function(_zizeva_non_unity_check NAME)
	if(NOT TARGET ZizevaNonUnityCheck)
		add_custom_target(ZizevaNonUnityCheck)
	endif()
	get_target_property(_sources ${NAME} SOURCES)
	set(_check NonUnity-${NAME})
	add_library(${_check} OBJECT EXCLUDE_FROM_ALL ${_sources})
	set_target_properties(${_check} PROPERTIES UNITY_BUILD OFF)
	target_include_directories(${_check} PRIVATE $<TARGET_PROPERTY:${NAME},INCLUDE_DIRECTORIES>)
	target_compile_definitions(${_check} PRIVATE $<TARGET_PROPERTY:${NAME},COMPILE_DEFINITIONS>)
	target_compile_options(${_check} PRIVATE $<TARGET_PROPERTY:${NAME},COMPILE_OPTIONS> -O0 -g0 ${ZIZEVA_MODULE_VISIBILITY})
	# The module's build writes the generated headers its sources include.
	add_dependencies(${_check} ${NAME})

	set(_exports ExportsCheck-${NAME})
	add_library(${_exports} SHARED EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${_check}>)
	set_target_properties(${_exports} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/exports-check)
	get_target_property(_links ${NAME} LINK_LIBRARIES)
	foreach(_link IN LISTS _links)
		if(_link IN_LIST ZIZEVA_RULES_MODULES AND NOT "${ZIZEVA_RULES_${_link}_Type}" STREQUAL "ModuleType.External")
			set(_link ExportsCheck-${_link})
		endif()
		target_link_libraries(${_exports} PRIVATE ${_link})
	endforeach()
	target_link_options(${_exports} PRIVATE "LINKER:--no-undefined")
	add_dependencies(ZizevaNonUnityCheck ${_exports})
endfunction()
