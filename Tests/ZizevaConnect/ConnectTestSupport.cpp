#include "ConnectTestSupport.h"

#include "ZizevaProtoWire.h"
#include "ZizevaUpbProtocolRegistry.h"

#include <google/protobuf/descriptor.pb.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace ConnectTest
{
	void RegisterSchemaOnce()
	{
		static std::once_flag Once;
		std::call_once(Once, []
		{
			std::ifstream In(ZIZEVA_EMBEDDED_DESCRIPTORS, std::ios::binary);
			std::stringstream Bytes;
			Bytes << In.rdbuf();
			google::protobuf::FileDescriptorSet Set;
			if (!Set.ParseFromString(Bytes.str()))
			{
				ADD_FAILURE() << "cannot read " << ZIZEVA_EMBEDDED_DESCRIPTORS;
				return;
			}
			for (const google::protobuf::FileDescriptorProto& File : Set.file())
			{
				const std::string Serialized = File.SerializeAsString();
				ZizevaProtobuf_RegisterFileDescriptor((const uint8*)Serialized.data(), (int32)Serialized.size(), File.name().c_str());
			}
		});
	}

	bool StartConnectPeer(ZizevaTest::FNodePeer& Peer)
	{
		return Peer.Start("connect-peer.mjs", {ZIZEVA_DESCRIPTOR_SET});
	}

	std::string LoginRequestBytes(const std::string& Email, const std::string& Password)
	{
		FProtoWriter Writer;
		if (!Email.empty())
		{
			Writer.WriteTag(1, 2);
			Writer.WriteString(FromStd(Email));
		}
		if (!Password.empty())
		{
			Writer.WriteTag(2, 2);
			Writer.WriteString(FromStd(Password));
		}
		return BytesToStd(Writer.Bytes());
	}
}
