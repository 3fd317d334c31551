# Runs the generator over one fixture schema: with EXPECT_ERROR it must refuse the schema with that text, without
# it it must write the module and its static functions must take the parameter names no field can take.
#
#   cmake -DPROTOC=<protoc> -DGENERATOR=<ZizevaProtoGen> -DPROTO=<file.proto> -DWORK_DIR=<dir>
#         [-DEXPECT_ERROR=<text>] -P CheckGeneratorNames.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
get_filename_component(_dir ${PROTO} DIRECTORY)
get_filename_component(_name ${PROTO} NAME)
execute_process(
	COMMAND ${PROTOC} -I ${_dir} --include_imports --include_source_info --descriptor_set_out=${WORK_DIR}/Set.pb ${_name}
	RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
	message(FATAL_ERROR "protoc failed on ${PROTO}")
endif()
execute_process(
	COMMAND ${GENERATOR} --descriptor-set ${WORK_DIR}/Set.pb --embedded ${WORK_DIR}/Set.pb --out ${WORK_DIR}/Module --quiet
	RESULT_VARIABLE _result
	ERROR_VARIABLE _error)
if(DEFINED EXPECT_ERROR)
	if(_result EQUAL 0)
		message(FATAL_ERROR "the generator accepted ${PROTO}")
	endif()
	string(FIND "${_error}" "${EXPECT_ERROR}" _at)
	if(_at EQUAL -1)
		message(FATAL_ERROR "the generator's error does not say \"${EXPECT_ERROR}\":\n${_error}")
	endif()
	return()
endif()
if(NOT _result EQUAL 0)
	message(FATAL_ERROR "the generator refused ${PROTO}:\n${_error}")
endif()
file(GLOB_RECURSE _headers ${WORK_DIR}/Module/Public/*.h)
set(_text "")
foreach(_header IN LISTS _headers)
	file(READ ${_header} _one)
	string(APPEND _text "${_one}")
endforeach()
foreach(_declaration
		"static bool Deserialize(FProtoReader& InReader, FZizevaFixtureV1Moved& OutMessage, EConnectWireFormat::Type InWireFormat);"
		"static bool FromJson(const FString& InJson, FZizevaFixtureV1Moved& OutMessage);"
		"static bool FromProtoBytes(TArrayView<const uint8> InBytes, FZizevaFixtureV1Moved& OutMessage);")
	string(FIND "${_text}" "${_declaration}" _at)
	if(_at EQUAL -1)
		message(FATAL_ERROR "the generated header does not declare ${_declaration}")
	endif()
endforeach()
