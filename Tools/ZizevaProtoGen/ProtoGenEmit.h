// What ZizevaProtoGen writes: per .proto file a public header and its source, and for the module the
// embedded descriptor set and the struct registration. Each function returns the file's whole text.
#pragma once

#include "ProtoGenModel.h"

#include <string>
#include <vector>

namespace ProtoGen
{
	/** One embedded .proto file: its descriptor (with comments) and its serialized FileDescriptorProto as
	 *  the plugin embeds it. */
	struct FEmbeddedFile
	{
		const pb::FileDescriptor* File = nullptr;
		std::string Bytes;
	};

	/** The first line of every generated file. The regeneration check recognises generated files by it. */
	std::string GeneratedMarker(const std::string& Source);

	/** Public/<dir>/<Prefix><Base>.h: the enums, case enums and message structs of one .proto file. */
	std::string EmitMessageHeader(const pb::FileDescriptor* File, const std::vector<FEmbeddedFile>& Embedded);

	/** Private/<dir>/<Prefix><Base>.cpp: descriptors, the message family and the out-of-line accessors. */
	std::string EmitMessageSource(const pb::FileDescriptor* File);

	/** Private/ZizevaProtoDescriptorSet.cpp: the embedded descriptors and their registration in the pool. */
	std::string EmitDescriptorSet(const std::vector<FEmbeddedFile>& Embedded);

	/** Private/ZizevaProtoStructRegistration.cpp: every message struct's row in the struct registry. */
	std::string EmitStructRegistration(const std::vector<FEmbeddedFile>& Embedded);

	/** One row of a test list: the header its type lives in and the row's initialiser. */
	struct FListRow
	{
		std::string Include;
		std::string Initialiser;
	};

	/**
	 * A row list for the tests, split into Parts sources of about equal row counts so that they compile side by
	 * side: element 0 is the joining source, whose Function() returns every row in order; element k (1..Parts)
	 * defines <Function>Part<k>() over its share, including only the headers of its rows.
	 */
	std::vector<std::string> EmitSplitList(const std::string& RowsHeader, const std::string& Namespace, const std::string& RowType,
		const std::string& Function, const std::vector<FListRow>& Rows, int Parts);

	/** Sources for the module's tests: every message struct as a ZizevaProtoTest::FMessageType row, built by
	 *  the template ZizevaProtoTest::MakeMessageType of the tests' header ProtoTestMessages.h (EmitSplitList). */
	std::vector<std::string> EmitTestList(const std::vector<FEmbeddedFile>& Embedded, int Parts);

	// Service clients (ProtoGenClients.cpp) ------------------------------------------------------------

	/** The client class of a service: "F", the type prefix, the service name, "Client". */
	std::string ClientName(const pb::ServiceDescriptor* Service);

	/** What the header of a .proto file includes for its clients (nothing for a file without services). */
	std::vector<std::string> ClientHeaderIncludes(const pb::FileDescriptor* File);

	/** The client classes of a .proto file, written into its header after the messages. */
	std::string EmitClientDeclarations(const pb::FileDescriptor* File);

	/** Private/<dir>/<Prefix><Base>Client.cpp: the members of the file's clients; only for files with services. */
	std::string EmitClientSource(const pb::FileDescriptor* File);

	/** Sources for the clients' tests: every RPC as a ZizevaClientTest::FRpc row, built by the template
	 *  ZizevaClientTest::MakeRpc of the tests' header ClientTestRpcs.h, in schema order (EmitSplitList). */
	std::vector<std::string> EmitClientTestList(const std::vector<FEmbeddedFile>& Embedded, int Parts);
}
