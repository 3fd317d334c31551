#include "ProtoTestSupport.h"

#include "ProtoTestMessages.h"
#include "ZizevaProtoModules.h"

namespace ZizevaProtoTest
{
	std::string Utf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), Converted.Length());
	}

	std::string Hex(TArrayView<const uint8> Bytes)
	{
		static const char Digits[] = "0123456789ABCDEF";
		std::string Out;
		for (int32 Index = 0; Index < Bytes.Num(); ++Index)
		{
			if (Index > 0)
			{
				Out += ' ';
			}
			Out += Digits[Bytes[Index] >> 4];
			Out += Digits[Bytes[Index] & 0xF];
		}
		return Out;
	}

	TArray<uint8> FromHex(const std::string& Text)
	{
		TArray<uint8> Out;
		int Pending = -1;
		for (char C : Text)
		{
			int Value = -1;
			if (C >= '0' && C <= '9') Value = C - '0';
			else if (C >= 'A' && C <= 'F') Value = C - 'A' + 10;
			else if (C >= 'a' && C <= 'f') Value = C - 'a' + 10;
			if (Value < 0)
			{
				continue;
			}
			if (Pending < 0)
			{
				Pending = Value;
			}
			else
			{
				Out.Add(static_cast<uint8>(Pending * 16 + Value));
				Pending = -1;
			}
		}
		return Out;
	}

	const FMessageType* FindMessageType(const FString& FullName)
	{
		for (const FMessageType& Type : AllMessageTypes())
		{
			if (FullName == UTF8_TO_TCHAR(Type.FullName) && FullName.Equals(UTF8_TO_TCHAR(Type.FullName), ESearchCase::CaseSensitive))
			{
				return &Type;
			}
		}
		return nullptr;
	}

}
