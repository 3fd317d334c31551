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

	/** A source for the module's tests: every message struct as a ZizevaProtoTest::FMessageType row, built by
	 *  the template ZizevaProtoTest::MakeMessageType of the tests' header ProtoTestMessages.h. */
	std::string EmitTestList(const std::vector<FEmbeddedFile>& Embedded);
}
