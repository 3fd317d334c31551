#include "ClientTestSupport.h"

#include "Misc/Base64.h"
#include "ZizevaProtoModules.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <sstream>

namespace ZizevaClientTest
{
	namespace
	{

		struct FSchema
		{
			pb::DescriptorPool Pool;
			std::vector<const pb::ServiceDescriptor*> Services;

			FSchema()
			{
				std::ifstream In(ZIZEVA_DESCRIPTOR_SET_PATH, std::ios::binary);
				std::stringstream Bytes;
				Bytes << In.rdbuf();
				pb::FileDescriptorSet Set;
				if (!Set.ParseFromString(Bytes.str()))
				{
					ADD_FAILURE() << "cannot read " << ZIZEVA_DESCRIPTOR_SET_PATH;
					return;
				}
				for (const pb::FileDescriptorProto& FileProto : Set.file())
				{
					const pb::FileDescriptor* File = Pool.BuildFile(FileProto);
					if (File == nullptr)
					{
						ADD_FAILURE() << "the descriptor set does not build at " << FileProto.name();
						return;
					}
					if (FileProto.name().rfind("zizeva/", 0) != 0)
					{
						continue;
					}
					for (int Index = 0; Index < File->service_count(); ++Index)
					{
						Services.push_back(File->service(Index));
					}
				}
			}
		};

		const FSchema& Schema()
		{
			static const FSchema Instance;
			return Instance;
		}

		nlohmann::json SeenHeaders(const FOutcome& Outcome)
		{
			TArray<uint8> Json;
			FBase64::Decode(Outcome.Headers.GetFirst(TEXT("x-peer-request-headers")), Json);
			return nlohmann::json::parse(std::string(reinterpret_cast<const char*>(Json.GetData()), Json.Num()), nullptr, false);
		}
	}

	const pb::DescriptorPool& SchemaPool()
	{
		return Schema().Pool;
	}

	std::vector<const pb::ServiceDescriptor*> SchemaServices()
	{
		return Schema().Services;
	}

	const pb::MethodDescriptor* FindSchemaMethod(const FRpc& Row)
	{
		const pb::ServiceDescriptor* Service = SchemaPool().FindServiceByName(Utf8(Row.StaticServiceName().ToString()));
		return Service != nullptr ? Service->FindMethodByName(Row.Method) : nullptr;
	}

	bool IsSideEffectFree(const pb::MethodDescriptor* Method)
	{
		return Method->options().idempotency_level() == pb::MethodOptions::NO_SIDE_EFFECTS;
	}

	FString ProbeJson(const pb::Descriptor* Message, const std::string& Value)
	{
		for (int Index = 0; Index < Message->field_count(); ++Index)
		{
			const pb::FieldDescriptor* Field = Message->field(Index);
			if (Field->type() == pb::FieldDescriptor::TYPE_STRING && !Field->is_repeated())
			{
				const nlohmann::json Json = {{Field->json_name(), Value}};
				return UTF8_TO_TCHAR(Json.dump().c_str());
			}
		}
		return FString();
	}

	TArray<uint8> EchoedRequest(const FOutcome& Outcome)
	{
		TArray<uint8> Bytes;
		FBase64::Decode(Outcome.Headers.GetFirst(TEXT("x-peer-echo")), Bytes);
		return Bytes;
	}

	std::string SeenRequestHeader(const FOutcome& Outcome, const std::string& Name)
	{
		const nlohmann::json Headers = SeenHeaders(Outcome);
		if (!Headers.is_object() || !Headers.contains(Name) || !Headers[Name].is_string())
		{
			return std::string();
		}
		return Headers[Name].get<std::string>();
	}

	std::string Utf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), Converted.Length());
	}

	bool StartConnectPeer(ZizevaTest::FNodePeer& Peer)
	{
		return Peer.Start("connect-peer.mjs", {ZIZEVA_DESCRIPTOR_SET_PATH});
	}

	void FAttemptCounter::OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue)
	{
		++Attempts.FindOrAdd(Context.Spec != nullptr ? Context.Spec->Procedure : FString());
		Continue(TOptional<FZizevaProtoError>());
	}

	int32 FAttemptCounter::AttemptsOf(const FString& Path) const
	{
		const int32* Count = Attempts.Find(Path);
		return Count != nullptr ? *Count : 0;
	}

	int32 FAttemptCounter::Total() const
	{
		int32 Sum = 0;
		for (const TPair<FString, int32>& Entry : Attempts)
		{
			Sum += Entry.Value;
		}
		return Sum;
	}
}
