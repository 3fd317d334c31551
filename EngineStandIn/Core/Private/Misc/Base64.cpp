#include "Misc/Base64.h"

#include "StandIn/StandInStringUtil.h"

#include <string>

namespace
{
	const char GStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	const char GUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

	int32 DecodeChar(uint32 C, EBase64Mode Mode)
	{
		if (C >= 'A' && C <= 'Z') return int32(C - 'A');
		if (C >= 'a' && C <= 'z') return int32(C - 'a') + 26;
		if (C >= '0' && C <= '9') return int32(C - '0') + 52;
		if (Mode == EBase64Mode::Standard)
		{
			if (C == '+') return 62;
			if (C == '/') return 63;
		}
		else
		{
			if (C == '-') return 62;
			if (C == '_') return 63;
		}
		return -1;
	}

	/** The length of the text without its "=" padding. */
	template <typename CharType>
	uint32 UnpaddedLength(const CharType* Source, uint32 Length)
	{
		uint32 Padding = 0;
		while (Padding < 2 && Padding < Length && Source[Length - 1 - Padding] == CharType('='))
		{
			++Padding;
		}
		return Length - Padding;
	}

	template <typename CharType>
	uint32 DecodedSize(const CharType* Source, uint32 Length)
	{
		const uint32 Data = UnpaddedLength(Source, Length);
		const uint32 Tail = Data % 4;
		return (Data / 4) * 3 + (Tail >= 2 ? Tail - 1 : 0);
	}

	template <typename CharType>
	bool DecodeImpl(const CharType* Source, uint32 Length, uint8* Dest, EBase64Mode Mode)
	{
		const uint32 Data = UnpaddedLength(Source, Length);
		const uint32 Tail = Data % 4;
		// A single character left over cannot hold a byte; padding only completes a group of four.
		if (Tail == 1 || (Data != Length && (Length % 4) != 0))
		{
			return false;
		}
		uint32 Out = 0;
		for (uint32 Index = 0; Index < Data; Index += 4)
		{
			const uint32 Count = (Data - Index) < 4 ? (Data - Index) : 4;
			uint32 Bits = 0;
			for (uint32 Offset = 0; Offset < 4; ++Offset)
			{
				int32 Value = 0;
				if (Offset < Count)
				{
					Value = DecodeChar(uint32(Source[Index + Offset]), Mode);
					if (Value < 0)
					{
						return false;
					}
				}
				Bits = (Bits << 6) | uint32(Value);
			}
			Dest[Out++] = uint8(Bits >> 16);
			if (Count > 2)
			{
				Dest[Out++] = uint8(Bits >> 8);
			}
			if (Count > 3)
			{
				Dest[Out++] = uint8(Bits);
			}
		}
		return true;
	}
}

FString FBase64::Encode(const FString& Source, EBase64Mode Mode)
{
	const std::string Utf8 = StandIn::ToUtf8(Source);
	return Encode(reinterpret_cast<const uint8*>(Utf8.data()), (uint32)Utf8.size(), Mode);
}

FString FBase64::Encode(const TArray<uint8>& Source, EBase64Mode Mode)
{
	return Encode(Source.GetData(), (uint32)Source.Num(), Mode);
}

FString FBase64::Encode(const uint8* Source, uint32 Length, EBase64Mode Mode)
{
	const char* Alphabet = Mode == EBase64Mode::UrlSafe ? GUrlSafeAlphabet : GStandardAlphabet;
	std::u16string Out;
	Out.reserve(GetEncodedDataSize(Length));
	uint32 Index = 0;
	for (; Index + 3 <= Length; Index += 3)
	{
		const uint32 Bits = (uint32(Source[Index]) << 16) | (uint32(Source[Index + 1]) << 8) | uint32(Source[Index + 2]);
		Out.push_back(char16_t(Alphabet[(Bits >> 18) & 63]));
		Out.push_back(char16_t(Alphabet[(Bits >> 12) & 63]));
		Out.push_back(char16_t(Alphabet[(Bits >> 6) & 63]));
		Out.push_back(char16_t(Alphabet[Bits & 63]));
	}
	const uint32 Left = Length - Index;
	if (Left > 0)
	{
		uint32 Bits = uint32(Source[Index]) << 16;
		if (Left == 2)
		{
			Bits |= uint32(Source[Index + 1]) << 8;
		}
		Out.push_back(char16_t(Alphabet[(Bits >> 18) & 63]));
		Out.push_back(char16_t(Alphabet[(Bits >> 12) & 63]));
		Out.push_back(Left == 2 ? char16_t(Alphabet[(Bits >> 6) & 63]) : u'=');
		Out.push_back(u'=');
	}
	return StandIn::ToFString(Out);
}

bool FBase64::Decode(const FString& Source, FString& OutDest, EBase64Mode Mode)
{
	TArray<uint8> Bytes;
	if (!Decode(Source, Bytes, Mode))
	{
		return false;
	}
	OutDest = StandIn::FStringFromUtf8(std::string_view(reinterpret_cast<const char*>(Bytes.GetData()), (size_t)Bytes.Num()));
	return true;
}

bool FBase64::Decode(const FString& Source, TArray<uint8>& OutDest, EBase64Mode Mode)
{
	const uint32 Length = (uint32)Source.Len();
	TArray<uint8> Bytes;
	Bytes.SetNumUninitialized((int32)DecodedSize(*Source, Length));
	if (!DecodeImpl(*Source, Length, Bytes.GetData(), Mode))
	{
		return false;
	}
	OutDest = MoveTemp(Bytes);
	return true;
}

bool FBase64::Decode(const TCHAR* Source, uint32 Length, uint8* Dest, EBase64Mode Mode)
{
	return DecodeImpl(Source, Length, Dest, Mode);
}

bool FBase64::Decode(const ANSICHAR* Source, uint32 Length, uint8* Dest, EBase64Mode Mode)
{
	return DecodeImpl(Source, Length, Dest, Mode);
}

uint32 FBase64::GetDecodedDataSize(const FString& Source)
{
	return DecodedSize(*Source, (uint32)Source.Len());
}

uint32 FBase64::GetDecodedDataSize(const TCHAR* Source, uint32 Length)
{
	return DecodedSize(Source, Length);
}

uint32 FBase64::GetDecodedDataSize(const ANSICHAR* Source, uint32 Length)
{
	return DecodedSize(Source, Length);
}
