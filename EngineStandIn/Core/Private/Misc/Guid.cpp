/*
 * Converts GUIDs to and from their text forms, and creates random and repeatable ones. Parse picks
 * a format from the text length alone and hands over to ParseExact, which checks every character
 * and writes the output GUID only on success. The plain and hyphenated hex forms go through
 * AppendHexDigits and ParseHexDigits directly, while the other forms go through a printf buffer, a
 * character pattern, base64 or base 36. The 128 bits are kept as four 32-bit words, A the highest,
 * and ToBytes and FromBytes fix the byte order that the base64 and hashed forms depend on.
 */
#include "Misc/Guid.h"

#include "HAL/PlatformMisc.h"
#include "Misc/Base64.h"
#include "StandIn/StandInStringUtil.h"

#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
	void AppendAscii(FString& Out, const char* Text)
	{
		Out += StandIn::ToFString(StandIn::Widen(Text));
	}

	// Gives 0 to 15 for a hex digit of either case, so 'b' and 'B' both give 11. Anything else
	// gives -1, which callers detect as a negative value.
	int32 HexValue(TCHAR C)
	{
		if (C >= u'0' && C <= u'9') return C - u'0';
		if (C >= u'a' && C <= u'f') return C - u'a' + 10;
		if (C >= u'A' && C <= u'F') return C - u'A' + 10;
		return -1;
	}

	/** Reads Count hex digits at Text[Offset]; false when any is not a hex digit. */
	bool ReadHex(const std::u16string& Text, size_t Offset, size_t Count, uint32& OutValue)
	{
		if (Offset + Count > Text.size())
		{
			return false;
		}
		uint32 Value = 0;
		for (size_t Index = 0; Index < Count; ++Index)
		{
			const int32 Digit = HexValue(Text[Offset + Index]);
			if (Digit < 0)
			{
				return false;
			}
			Value = (Value << 4) | uint32(Digit);
		}
		// Written only once all digits are valid, so a failed read leaves the caller's value
		// alone.
		OutValue = Value;
		return true;
	}

	/** Checks that the text matches a pattern where 'x' is a hex digit and anything else is itself. */
	bool MatchesPattern(const std::u16string& Text, const char* Pattern)
	{
		const size_t Length = std::strlen(Pattern);
		if (Text.size() != Length)
		{
			return false;
		}
		for (size_t Index = 0; Index < Length; ++Index)
		{
			// The conditional yields true for a mismatch. Because 'x' means any hex digit, a
			// pattern cannot ask for a literal x, which is why the 0x form in ParseExact has its
			// own loop.
			if (Pattern[Index] == 'x' ? HexValue(Text[Index]) < 0 : Text[Index] != char16_t(Pattern[Index]))
			{
				return false;
			}
		}
		return true;
	}

	/** The hex digits of a text that matched a pattern, in order. */
	std::u16string HexDigitsOf(const std::u16string& Text, const char* Pattern)
	{
		// Pattern is indexed by text position, so the text must already have passed MatchesPattern
		// and have the same length.
		std::u16string Digits;
		for (size_t Index = 0; Index < Text.size(); ++Index)
		{
			if (Pattern[Index] == 'x')
			{
				Digits.push_back(Text[Index]);
			}
		}
		return Digits;
	}

	// Cuts 32 digits into four words of eight, with digits 0 to 7 becoming A. Fewer than 32 digits
	// fail in ReadHex and leave OutGuid unchanged.
	bool FromDigits(const std::u16string& Digits, FGuid& OutGuid)
	{
		uint32 Parts[4];
		for (int32 Index = 0; Index < 4; ++Index)
		{
			if (!ReadHex(Digits, size_t(Index) * 8, 8, Parts[Index]))
			{
				return false;
			}
		}
		OutGuid = FGuid(Parts[0], Parts[1], Parts[2], Parts[3]);
		return true;
	}

	// Stores each word with its low byte first, whatever the host byte order: A = 0x01020304
	// becomes 04 03 02 01. FromBytes is the exact inverse, and changing only one of them would
	// break the Short round trip.
	void ToBytes(const FGuid& Guid, uint8 (&Bytes)[16])
	{
		const uint32 Parts[4] = {Guid.A, Guid.B, Guid.C, Guid.D};
		for (int32 Part = 0; Part < 4; ++Part)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte)
			{
				Bytes[Part * 4 + Byte] = uint8(Parts[Part] >> (8 * Byte));
			}
		}
	}

	FGuid FromBytes(const uint8* Bytes)
	{
		uint32 Parts[4] = {0, 0, 0, 0};
		for (int32 Part = 0; Part < 4; ++Part)
		{
			for (int32 Byte = 0; Byte < 4; ++Byte)
			{
				// The byte is widened to uint32 before shifting, because a byte of 0x80 or more
				// moved up 24 bits would not fit a signed int.
				Parts[Part] |= uint32(Bytes[Part * 4 + Byte]) << (8 * Byte);
			}
		}
		return FGuid(Parts[0], Parts[1], Parts[2], Parts[3]);
	}

	// A character's position is its digit value, so formatting and parsing must share this one
	// table.
	const char GBase36Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
}

namespace
{
	/** Appends the 32 hex digits of a GUID, with the 8-4-4-4-12 hyphens when asked: the common forms, without formatting calls. */
	void AppendHexDigits(FString& Out, const FGuid& Guid, bool bHyphens, bool bLower)
	{
		const char* const Digits = bLower ? "0123456789abcdef" : "0123456789ABCDEF";
		const uint32 Parts[4] = {Guid.A, Guid.B, Guid.C, Guid.D};
		// Room for 32 digits and 4 hyphens. There is no terminator, as AppendChars is given the
		// length.
		TCHAR Text[36];
		int32 Length = 0;
		for (int32 Nibble = 0; Nibble < 32; ++Nibble)
		{
			// These positions count digits already written. ParseHexDigits counts text characters
			// instead, hyphens included, hence its 8, 13, 18 and 23.
			if (bHyphens && (Nibble == 8 || Nibble == 12 || Nibble == 16 || Nibble == 20))
			{
				Text[Length++] = u'-';
			}
			// Takes each word from its top four bits down: nibble 9 is the second digit of B, so B
			// is shifted right by 28 - 4 = 24.
			Text[Length++] = TCHAR(Digits[(Parts[Nibble / 8] >> (28 - 4 * (Nibble % 8))) & 0xF]);
		}
		Out.AppendChars(Text, Length);
	}

	/** Reads the 32 hex digits of the two common forms straight from the text. */
	bool ParseHexDigits(const FString& Text, bool bHyphens, FGuid& OutGuid)
	{
		if (Text.Len() != (bHyphens ? 36 : 32))
		{
			return false;
		}
		const TCHAR* Chars = *Text;
		uint32 Parts[4] = {0, 0, 0, 0};
		int32 Nibble = 0;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (bHyphens && (Index == 8 || Index == 13 || Index == 18 || Index == 23))
			{
				if (Chars[Index] != u'-')
				{
					return false;
				}
				continue;
			}
			const int32 Digit = HexValue(Chars[Index]);
			if (Digit < 0)
			{
				return false;
			}
			// Every eight digits fill one word. Hyphens do not advance Nibble, so both forms fill
			// the words alike.
			Parts[Nibble / 8] = (Parts[Nibble / 8] << 4) | uint32(Digit);
			++Nibble;
		}
		OutGuid = FGuid(Parts[0], Parts[1], Parts[2], Parts[3]);
		return true;
	}
}

// Adds the text after whatever Out already holds. The first switch finishes the common hex forms
// and the second handles the rest.
void FGuid::AppendString(FString& Out, EGuidFormats Format) const
{
	switch (Format)
	{
	case EGuidFormats::Digits:
	case EGuidFormats::DigitsLower:
	case EGuidFormats::DigitsWithHyphens:
	case EGuidFormats::DigitsWithHyphensLower:
		AppendHexDigits(Out, *this, Format == EGuidFormats::DigitsWithHyphens || Format == EGuidFormats::DigitsWithHyphensLower,
			Format == EGuidFormats::DigitsLower || Format == EGuidFormats::DigitsWithHyphensLower);
		return;
	default:
		break;
	}
	// The longest form printed here, HexValuesInBraces, takes 68 characters plus the terminator.
	char Buffer[128];
	switch (Format)
	{
	case EGuidFormats::DigitsWithHyphensInBraces:
		// B and C are each split into 16-bit halves, and the last group joins the low half of C to
		// D. With C = 0x12345678 and D = 0x9ABCDEF0 the text ends in 1234-56789ABCDEF0.
		std::snprintf(Buffer, sizeof(Buffer), "{%08X-%04X-%04X-%04X-%04X%08X}", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
		break;
	case EGuidFormats::DigitsWithHyphensInParentheses:
		std::snprintf(Buffer, sizeof(Buffer), "(%08X-%04X-%04X-%04X-%04X%08X)", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
		break;
	case EGuidFormats::HexValuesInBraces:
		std::snprintf(Buffer, sizeof(Buffer), "{0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X}}",
			A, B >> 16, B & 0xFFFF,
			C >> 24, (C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF,
			D >> 24, (D >> 16) & 0xFF, (D >> 8) & 0xFF, D & 0xFF);
		break;
	case EGuidFormats::UniqueObjectGuid:
		std::snprintf(Buffer, sizeof(Buffer), "%08X-%08X-%08X-%08X", A, B, C, D);
		break;
	case EGuidFormats::Short:
	{
		uint8 Bytes[16];
		ToBytes(*this, Bytes);
		FString Encoded = FBase64::Encode(Bytes, 16, EBase64Mode::UrlSafe);
		std::u16string Text = StandIn::ToStd(Encoded);
		// Sixteen bytes need 22 base64 characters, and the rest is padding. Removing it gives the
		// length by which Parse recognises this form.
		while (!Text.empty() && Text.back() == u'=')
		{
			Text.pop_back();
		}
		Out += StandIn::ToFString(Text);
		return;
	}
	case EGuidFormats::Base36Encoded:
	{
		unsigned __int128 Value = ((unsigned __int128)A << 96) | ((unsigned __int128)B << 64) | ((unsigned __int128)C << 32) | (unsigned __int128)D;
		char Text[26];
		Text[25] = 0;
		// Fills the digits from the last to the first, so small values get leading zeros: 37 ends
		// in 11. 25 digits are needed because 36^24 is below 2^128 and 36^25 is above it.
		for (int32 Index = 24; Index >= 0; --Index)
		{
			Text[Index] = GBase36Alphabet[(int32)(Value % 36)];
			Value /= 36;
		}
		AppendAscii(Out, Text);
		return;
	}
	default:
		// A format not listed leaves an empty buffer, so nothing is appended.
		Buffer[0] = 0;
		break;
	}
	AppendAscii(Out, Buffer);
}

FGuid FGuid::NewGuid()
{
	FGuid Result;
	// Draws again until the result is valid, so callers never receive a GUID that IsValid rejects.
	do
	{
		FPlatformMisc::CreateGuid(Result);
	}
	while (!Result.IsValid());
	return Result;
}

// The same path and seed give the same GUID on each run. The path is hashed as given, without
// folding case, and changing the namespace bytes or the order of the inputs would change the
// resulting GUIDs.
FGuid FGuid::NewDeterministicGuid(FStringView ObjectPath, uint64 Seed)
{
	// A SHA-256 over a fixed namespace, the UTF-8 text and the seed; version 8 and variant bits set.
	static const uint8 Namespace[16] = {0x38, 0x4a, 0x32, 0xbf, 0x45, 0xa4, 0xa3, 0x45, 0xa4, 0xdb, 0xf7, 0xd5, 0xf3, 0xdc, 0x6b, 0xbe};
	std::string Input(reinterpret_cast<const char*>(Namespace), sizeof(Namespace));
	Input += StandIn::ToUtf8(std::u16string_view(ObjectPath.GetData(), (size_t)ObjectPath.Len()));
	// The seed is added low byte first by shifting, so the result does not depend on the host byte
	// order.
	for (int32 Byte = 0; Byte < 8; ++Byte)
	{
		Input.push_back(char(uint8(Seed >> (8 * Byte))));
	}
	uint8 Digest[SHA256_DIGEST_LENGTH];
	SHA256(reinterpret_cast<const unsigned char*>(Input.data()), Input.size(), Digest);

	// Uses the first 16 of the 32 digest bytes.
	FGuid Result = FromBytes(Digest);
	// Replaces one hex digit of B, so 0x1234ABCD becomes 0x12348BCD. The next line sets the top
	// two bits of C to 10, so 0xFFFFFFFF becomes 0xBFFFFFFF.
	Result.B = (Result.B & 0xFFFF0FFFu) | 0x00008000u;
	Result.C = (Result.C & 0x3FFFFFFFu) | 0x80000000u;
	return Result;
}

bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid)
{
	switch (GuidString.Len())
	{
	case 32: return ParseExact(GuidString, EGuidFormats::Digits, OutGuid);
	case 36: return ParseExact(GuidString, EGuidFormats::DigitsWithHyphens, OutGuid);
	// Two forms share this length, so the first character decides. Text that starts with neither
	// bracket is tried as parentheses and fails on the pattern.
	case 38:
		return GuidString.Len() > 0 && (*GuidString)[0] == u'{'
			? ParseExact(GuidString, EGuidFormats::DigitsWithHyphensInBraces, OutGuid)
			: ParseExact(GuidString, EGuidFormats::DigitsWithHyphensInParentheses, OutGuid);
	case 68: return ParseExact(GuidString, EGuidFormats::HexValuesInBraces, OutGuid);
	case 35: return ParseExact(GuidString, EGuidFormats::UniqueObjectGuid, OutGuid);
	case 22: return ParseExact(GuidString, EGuidFormats::Short, OutGuid);
	case 25: return ParseExact(GuidString, EGuidFormats::Base36Encoded, OutGuid);
	default: return false;
	}
}

// Accepts only the given form, except that hex digits may be of either case, so Digits and
// DigitsLower read the same texts. OutGuid keeps its value on failure.
bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid)
{
	switch (Format)
	{
	case EGuidFormats::Digits:
	case EGuidFormats::DigitsLower:
		return ParseHexDigits(GuidString, false, OutGuid);
	case EGuidFormats::DigitsWithHyphens:
	case EGuidFormats::DigitsWithHyphensLower:
		return ParseHexDigits(GuidString, true, OutGuid);
	default:
		break;
	}
	const std::u16string Text = StandIn::ToStd(GuidString);
	const char* Pattern = nullptr;
	switch (Format)
	{
	case EGuidFormats::DigitsWithHyphensInBraces:
		Pattern = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
		break;
	case EGuidFormats::DigitsWithHyphensInParentheses:
		Pattern = "(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)";
		break;
	case EGuidFormats::HexValuesInBraces:
	{
		// "0x" prefixes accept either case of the x.
		std::u16string Folded = Text;
		for (size_t Index = 1; Index < Folded.size(); ++Index)
		{
			if (Folded[Index] == u'X' && Folded[Index - 1] == u'0')
			{
				Folded[Index] = u'x';
			}
		}
		// Here '?' marks the x of a 0x prefix, since 'x' already stands for a hex digit.
		static const char* const HexPattern = "{0?xxxxxxxx,0?xxxx,0?xxxx,{0?xx,0?xx,0?xx,0?xx,0?xx,0?xx,0?xx,0?xx}}";
		if (Folded.size() != std::strlen(HexPattern))
		{
			return false;
		}
		std::u16string Digits;
		for (size_t Index = 0; Index < Folded.size(); ++Index)
		{
			const char Expected = HexPattern[Index];
			if (Expected == '?')
			{
				if (Folded[Index] != u'x')
				{
					return false;
				}
			}
			else if (Expected == 'x')
			{
				if (HexValue(Folded[Index]) < 0)
				{
					return false;
				}
				Digits.push_back(Folded[Index]);
			}
			else if (Folded[Index] != char16_t(Expected))
			{
				return false;
			}
		}
		return FromDigits(Digits, OutGuid);
	}
	case EGuidFormats::UniqueObjectGuid:
		Pattern = "xxxxxxxx-xxxxxxxx-xxxxxxxx-xxxxxxxx";
		break;
	case EGuidFormats::Short:
	{
		if (Text.size() != 22)
		{
			return false;
		}
		TArray<uint8> Bytes;
		if (!FBase64::Decode(GuidString, Bytes, EBase64Mode::UrlSafe) || Bytes.Num() != 16)
		{
			return false;
		}
		OutGuid = FromBytes(Bytes.GetData());
		return true;
	}
	case EGuidFormats::Base36Encoded:
	{
		if (Text.size() != 25)
		{
			return false;
		}
		unsigned __int128 Value = 0;
		const unsigned __int128 Max = ~(unsigned __int128)0;
		for (char16_t C : Text)
		{
			const char16_t Upper = StandIn::ToUpperAscii(C);
			// strchr also finds the terminating zero, so a zero character must be ruled out first.
			// The limit of 128 keeps the cast to char from turning another character into a valid
			// digit.
			const char* Found = Upper < 128 && Upper != 0 ? std::strchr(GBase36Alphabet, char(Upper)) : nullptr;
			if (!Found)
			{
				return false;
			}
			const uint32 Digit = uint32(Found - GBase36Alphabet);
			// Tests for overflow before multiplying. With a limit of 255 and digit 10 the bound is
			// 245 / 36 = 6: 6 * 36 + 10 = 226 fits, while 7 * 36 + 10 = 262 does not.
			if (Value > (Max - Digit) / 36)
			{
				return false; // more than 128 bits
			}
			Value = Value * 36 + Digit;
		}
		OutGuid = FGuid(uint32(Value >> 96), uint32(Value >> 64), uint32(Value >> 32), uint32(Value));
		return true;
	}
	default:
		return false;
	}

	// Reached only by the formats that set Pattern; the others have returned by now.
	if (!MatchesPattern(Text, Pattern))
	{
		return false;
	}
	return FromDigits(HexDigitsOf(Text, Pattern), OutGuid);
}
