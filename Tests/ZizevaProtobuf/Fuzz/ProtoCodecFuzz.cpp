// Fuzzes the codec's decoding and reflection's conversions with arbitrary bytes, as binary and as JSON, into
// the hand-made structs of the codec tests. The first byte picks the target. Whatever decodes must encode
// again in binary and decode once more; a failed decode must leave the reader where it was.
#include "../ProtoCodecFixture.h"
#include "ZizevaProtoReflection.h"
#include "ZizevaProtoRuntime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
	void Require(bool bCondition)
	{
		if (!bCondition)
		{
			std::abort();
		}
	}

	template <typename T>
	void Decode(TArrayView<const uint8> Bytes, EConnectWireFormat::Type Format)
	{
		T Message;
		FProtoReader Reader(Bytes);
		if (!FProtoRuntime::Deserialize(T::Desc(), &Message, Reader, Format))
		{
			Require(Reader.Position() == 0);
			return;
		}
		Require(Reader.AtEnd());

		// JSON may refuse what binary carries (a Value without kind); binary takes anything decoded.
		(void)FProtoRuntime::ToJson(T::Desc(), &Message);
		FProtoWriter Writer;
		Require(FProtoRuntime::Serialize(T::Desc(), &Message, Writer, EConnectWireFormat::Proto));
		T Again;
		FProtoReader AgainReader(Writer.Bytes());
		Require(FProtoRuntime::Deserialize(T::Desc(), &Again, AgainReader, EConnectWireFormat::Proto));
	}

	const TCHAR* ReflectionType(uint8 Selector)
	{
		switch (Selector % 4)
		{
		case 0: return TEXT("zizeva.codectest.v1.AllKinds");
		case 1: return TEXT("google.protobuf.Value");
		case 2: return TEXT("google.protobuf.Struct");
		default: return TEXT("zizeva.codectest.v1.TreeNode");
		}
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	Require(CodecFixture::RegisterDescriptorSet(CodecFixture::TestDescriptorSetPath()));
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size == 0 || Size > (1 << 20))
	{
		return 0;
	}
	const uint8 Selector = Data[0];
	const TArrayView<const uint8> Bytes(Data + 1, static_cast<int32>(Size - 1));
	const EConnectWireFormat::Type Format = (Selector & 1) ? EConnectWireFormat::Json : EConnectWireFormat::Proto;

	switch ((Selector >> 1) % 5)
	{
	case 0:
		Decode<FCodecTestAllKinds>(Bytes, Format);
		break;
	case 1:
		Decode<FCodecTestValue>(Bytes, Format);
		break;
	case 2:
		Decode<FCodecTestStruct>(Bytes, Format);
		break;
	case 3:
		Decode<FCodecTestTreeNode>(Bytes, Format);
		break;
	default:
	{
		const FString Type = ReflectionType(Selector >> 4);
		FString Json;
		FString Error;
		if (FProtoReflection::ProtoToJson(Type, Bytes, (Selector & 2) != 0, Json, Error))
		{
			TArray<uint8> Back;
			// Pretty text is still JSON of the type, unless the engine writer rounded a number out of range.
			(void)FProtoReflection::JsonToProto(Type, Json, Back, Error);
		}
		const FString Text = ProtoText::Utf8ToString(Bytes);
		TArray<uint8> Encoded;
		if (FProtoReflection::JsonToProto(Type, Text, Encoded, Error))
		{
			Require(FProtoReflection::ProtoToJson(Type, Encoded, false, Json, Error) || !Error.IsEmpty());
		}
		break;
	}
	}
	return 0;
}
