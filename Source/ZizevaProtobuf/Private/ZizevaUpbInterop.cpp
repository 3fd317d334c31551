#include "ZizevaProtoRuntime.h"

#include "Codec/ZizevaProtoCodec.h"
#include "Codec/ZizevaProtoCodecText.h"

#include <string>

using namespace ZizevaProtoCodec;

namespace
{
	/** Text the codec writes or reads, kept per thread so that a conversion allocates none of its own. */
	std::string& ThreadText()
	{
		thread_local std::string Text;
		return Text;
	}
}

bool FProtoRuntime::Serialize(const FProtoMessageDesc& Desc, const void* Struct, FProtoWriter& Writer, EConnectWireFormat::Type Format)
{
	const FCodecMessage* Table = Struct ? FindMessageTable(Desc) : nullptr;
	if (!Table)
	{
		return false;
	}
	if (Format != EConnectWireFormat::Json)
	{
		return EncodeBinary(*Table, Struct, Writer.Bytes());
	}
	std::string& Text = ThreadText();
	if (!EncodeJson(*Table, Struct, Text) || Text.size() > static_cast<size_t>(MAX_int32 - Writer.Bytes().Num()))
	{
		return false;
	}
	Writer.WriteRawBytes(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()));
	return true;
}

bool FProtoRuntime::Deserialize(const FProtoMessageDesc& Desc, void* Struct, FProtoReader& Reader, EConnectWireFormat::Type Format)
{
	const FCodecMessage* Table = Struct ? FindMessageTable(Desc) : nullptr;
	if (!Table)
	{
		return false;
	}
	const TArrayView<const uint8> Bytes = Reader.Remaining();
	const bool bDecoded = Format == EConnectWireFormat::Json
		? DecodeJson(*Table, Struct, reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num())
		: DecodeBinary(*Table, Struct, Bytes.GetData(), Bytes.Num());
	if (bDecoded)
	{
		Reader.SkipRemaining();
	}
	return bDecoded;
}

FString FProtoRuntime::ToJson(const FProtoMessageDesc& Desc, const void* Struct)
{
	const FCodecMessage* Table = Struct ? FindMessageTable(Desc) : nullptr;
	std::string& Text = ThreadText();
	FString Json;
	if (Table && EncodeJson(*Table, Struct, Text) && Text.size() <= static_cast<size_t>(MAX_int32))
	{
		Text::AssignValidUtf8(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size()), Json);
	}
	return Json;
}

bool FProtoRuntime::FromJson(const FProtoMessageDesc& Desc, void* Struct, const FString& Json)
{
	const int32 Length = Json.Len();
	// One UTF-16 unit becomes at most three UTF-8 bytes.
	const FCodecMessage* Table = Struct && Length <= MAX_int32 / 3 ? FindMessageTable(Desc) : nullptr;
	if (!Table)
	{
		return false;
	}
	std::string& Text = ThreadText();
	Text.clear();
	Text::AppendUtf8(Text, *Json, Length);
	return DecodeJson(*Table, Struct, Text.data(), static_cast<int32>(Text.size()));
}
