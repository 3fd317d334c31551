// Small helpers shared by the protobuf module's suites: readable strings in assertion messages and byte
// arrays written as hex.
#pragma once

#include "CoreMinimal.h"

#include <string>
#include <vector>

namespace ZizevaProtoTest
{
	/** The UTF-8 form of an engine string, for assertions and messages. */
	inline std::string Utf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), Converted.Length());
	}

	/** Bytes as upper-case hex pairs separated by spaces ("AC 02"). */
	inline std::string Hex(TArrayView<const uint8> Bytes)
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

	/** The bytes of a hex text such as "AC 02" (spaces ignored). */
	inline TArray<uint8> FromHex(const std::string& Text)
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

	inline std::vector<std::string> Utf8All(const TArray<FString>& Texts)
	{
		std::vector<std::string> Out;
		for (const FString& Text : Texts)
		{
			Out.push_back(Utf8(Text));
		}
		return Out;
	}
}
