# The stand-in header tool: writes X.generated.h and X.gen.cpp for the headers of a module (the engine's
# UnrealHeaderTool step). Included by ZizevaBuild.cmake; zizeva_engine_module and the plugin modules' rules
# call zizeva_header_tool for every module.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(ZIZEVA_HEADER_TOOL ${CMAKE_CURRENT_LIST_DIR}/../EngineStandIn/Tools/ZizevaHeaderTool.py)
get_filename_component(ZIZEVA_HEADER_TOOL ${ZIZEVA_HEADER_TOOL} ABSOLUTE)

# zizeva_header_tool(<target> <moduleDir> <ModuleName> [HEADERS <extra headers>...])
# Runs the tool over the headers under <moduleDir>/Public and <moduleDir>/Private (plus HEADERS) at build
# time, adds the generated sources to <target> and the folder of the generated headers to its include
# path. Every header gets a .gen.cpp (empty when it declares no reflected type), so the outputs are known
# when CMake runs and a header that gains a UCLASS needs no reconfigure.
function(zizeva_header_tool TARGET MODULE_DIR MODULE)
	cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
	file(GLOB_RECURSE _headers CONFIGURE_DEPENDS ${MODULE_DIR}/Public/*.h ${MODULE_DIR}/Private/*.h)
	list(APPEND _headers ${ARG_HEADERS})
	list(REMOVE_DUPLICATES _headers)
	if(NOT _headers)
		return()
	endif()
	list(SORT _headers)

	set(_gen ${CMAKE_BINARY_DIR}/Generated/${MODULE})
	set(_outputs)
	foreach(_header IN LISTS _headers)
		file(RELATIVE_PATH _rel ${MODULE_DIR} ${_header})
		string(REGEX REPLACE "\\.h$" ".gen.cpp" _source "${_rel}")
		list(APPEND _outputs ${_gen}/Source/${_source})
	endforeach()

	# A reflected class may derive from one of another module (the plugin's or the engine's): the tool looks it up
	# in the headers of both and lists the headers it read in a depfile, so that the module's headers are read
	# again when one of them changes.
	add_custom_command(
		OUTPUT ${_outputs}
		COMMAND Python3::Interpreter ${ZIZEVA_HEADER_TOOL}
			--module ${MODULE} --module-dir ${MODULE_DIR}
			--inc-dir ${_gen}/Inc --src-dir ${_gen}/Source
			--class-search-dir ${CMAKE_SOURCE_DIR}/EngineStandIn --class-search-dir ${ZIZEVA_PLUGIN_DIR}/Source
			--depfile ${_gen}/HeaderTool.d
			${_headers}
		DEPENDS ${_headers} ${ZIZEVA_HEADER_TOOL}
		DEPFILE ${_gen}/HeaderTool.d
		COMMENT "Header tool: ${MODULE}"
		VERBATIM)
	target_sources(${TARGET} PRIVATE ${_outputs})
	target_include_directories(${TARGET} PUBLIC ${_gen}/Inc)
	# The generated code marks what other modules reach with the module's *_API; a test program's reflected types
	# are its own, so there the macro marks nothing.
	get_target_property(_type ${TARGET} TYPE)
	if(_type STREQUAL "EXECUTABLE")
		string(TOUPPER "${MODULE}" _upper)
		target_compile_definitions(${TARGET} PRIVATE "${_upper}_API=")
	endif()
endfunction()
