// What the protobuf modules' start-up does when the engine loads them: the message descriptors and the
// message structs. Test programs load no modules; including this header registers both once, before the
// program's first test.
#pragma once

#include "ZizevaProtoRegistration.h"
#include "ZizevaUpbProtocolRegistry.h"

#include <gtest/gtest.h>

namespace ZizevaTest
{
	class FProtoModulesEnvironment : public testing::Environment
	{
	public:
		void SetUp() override
		{
			ZizevaProtobuf_RegisterCoreDescriptors();
			ZizevaProto_RegisterUpbDescriptors();
			ZizevaProto_RegisterProtoStructs();
		}
	};

	inline testing::Environment* const GProtoModulesEnvironment = testing::AddGlobalTestEnvironment(new FProtoModulesEnvironment);
}
