/*
 * Converts between UTF-8 bytes, UTF-16 strings, base64 and the text of numbers, appending output
 * to a std::string or filling the caller's Out argument. Received bytes go through
 * WellFormedUtf8Length first, because AssignValidUtf8 reads sequences without checking them again.
 * The two integer parsers build an unsigned magnitude with a separate sign and leave the range
 * decision to IntegerOfMagnitude. Quoted floating text must pass IsDecimalText before strtod sees
 * it. No state is kept between calls, and refused input is reported by a false return.
 */
#include "Codec/ZizevaProtoCodecText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ZizevaProtoCodec::Text
{
	// Picks the shortest form by size and does not check the value itself, so a surrogate or a
	// number above U+10FFFF must be kept out by the caller. U+20AC takes the three-byte branch:
	// 0xE2, 0x82, 0xAC.
	void AppendCodePoint(std::string& Out, uint32 CodePoint)
	{
		if (CodePoint < 0x80)
		{
			Out.push_back(static_cast<char>(CodePoint));
		}
		else if (CodePoint < 0x800)
		{
			Out.push_back(static_cast<char>(0xC0 | (CodePoint >> 6)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else if (CodePoint < 0x10000)
		{
			Out.push_back(static_cast<char>(0xE0 | (CodePoint >> 12)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
		else
		{
			Out.push_back(static_cast<char>(0xF0 | (CodePoint >> 18)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F)));
			Out.push_back(static_cast<char>(0x80 | (CodePoint & 0x3F)));
		}
	}

	void AppendJsonEscape(std::string& Out, uint32 Char)
	{
		switch (Char)
		{
		case '"': Out += "\\\""; break;
		case '\\': Out += "\\\\"; break;
		case '\b': Out += "\\b"; break;
		case '\f': Out += "\\f"; break;
		case '\n': Out += "\\n"; break;
		case '\r': Out += "\\r"; break;
		case '\t': Out += "\\t"; break;
		default:
		{
			static const char Hex[] = "0123456789abcdef";
			Out += "\\u00";
			Out.push_back(Hex[(Char >> 4) & 0xF]);
			Out.push_back(Hex[Char & 0xF]);
			break;
		}
		}
	}

	int32 WellFormedUtf8Length(const uint8* Data, int32 Count)
	{
		int32 Index = 0;
		while (Index < Count)
		{
			// ASCII bytes many at a time while they last.
			Index += AsciiBytes(Data + Index, Count - Index);
			if (Index >= Count)
			{
				break;
			}
			const uint8 Lead = Data[Index];
			if (Lead < 0x80)
			{
				++Index;
				continue;
			}
			int32 Trail = 0;
			// Low and High bound the second byte only; later bytes may be anything from 0x80 to
			// 0xBF. The narrower bounds below carry the rules that the lead byte alone cannot
			// express.
			uint8 Low = 0x80;
			uint8 High = 0xBF;
			if (Lead >= 0xC2 && Lead <= 0xDF)
			{
				Trail = 1;
			}
			else if (Lead >= 0xE0 && Lead <= 0xEF)
			{
				Trail = 2;
				// After 0xE0 a second byte under 0xA0 would encode a value below 0x800, which has
				// a shorter form. After 0xED one above 0x9F would encode a surrogate, U+D800 to
				// U+DFFF.
				Low = Lead == 0xE0 ? 0xA0 : 0x80;
				High = Lead == 0xED ? 0x9F : 0xBF;
			}
			else if (Lead >= 0xF0 && Lead <= 0xF4)
			{
				Trail = 3;
				// After 0xF0 a second byte under 0x90 would give a value below U+10000, and after
				// 0xF4 one above 0x8F would pass U+10FFFF.
				Low = Lead == 0xF0 ? 0x90 : 0x80;
				High = Lead == 0xF4 ? 0x8F : 0xBF;
			}
			else
			{
				// Reached by a continuation byte with no lead, by 0xC0 and 0xC1, which could only
				// start overlong forms, and by 0xF5 and up.
				return Index;
			}
			// Must come before the reads below, which go as far as Index + Trail. With 0xE2 0x82
			// as the whole input, 0 + 2 >= 2 stops here and returns 0.
			if (Index + Trail >= Count)
			{
				return Index;
			}
			const uint8 Second = Data[Index + 1];
			if (Second < Low || Second > High)
			{
				return Index;
			}
			for (int32 Next = 2; Next <= Trail; ++Next)
			{
				if ((Data[Index + Next] & 0xC0) != 0x80)
				{
					return Index;
				}
			}
			Index += Trail + 1;
		}
		return Count;
	}

	// Works in two passes: the first counts UTF-16 units so that the array is sized once, the
	// second decodes into it. Both rely on well-formed input; a truncated sequence would make the
	// second pass read beyond Count.
	void AssignValidUtf8(const uint8* Data, int32 Count, FString& Out)
	{
		if (Count > 0 && Data[Count - 1] == 0)
		{
			--Count;
		}
		if (Count <= 0)
		{
			Out.Reset();
			return;
		}
		// UTF-16 units: one per sequence, two for a four-byte one.
		const int32 Ascii = AsciiBytes(Data, Count);
		const bool bAscii = Ascii == Count;
		int32 Units = Ascii;
		for (int32 Index = Ascii; Index < Count; ++Index)
		{
			const uint8 Byte = Data[Index];
			// Continuation bytes add nothing, so the lead byte alone decides. Sequences of two,
			// three and four bytes, nine in all, give 1 + 1 + 2 = 4 units.
			Units += (Byte & 0xC0) != 0x80 ? (Byte >= 0xF0 ? 2 : 1) : 0;
		}
		TArray<TCHAR>& Chars = Out.GetCharArray();
		// The extra element is for the terminator. The array starts uninitialized, so the decoding
		// below has to fill exactly Units elements and the last line has to write the zero.
		Chars.SetNumUninitialized(Units + 1);
		TCHAR* Write = Chars.GetData();
		if (bAscii)
		{
			WidenAscii(Data, Count, Write);
		}
		else
		{
			WidenAscii(Data, Ascii, Write);
			int32 Index = Ascii;
			TCHAR* Cursor = Write + Ascii;
			while (Index < Count)
			{
				const uint32 Lead = Data[Index];
				if (Lead < 0x80)
				{
					*Cursor++ = static_cast<TCHAR>(Lead);
					++Index;
				}
				else if (Lead < 0xE0)
				{
					*Cursor++ = static_cast<TCHAR>(((Lead & 0x1F) << 6) | (Data[Index + 1] & 0x3F));
					Index += 2;
				}
				else if (Lead < 0xF0)
				{
					*Cursor++ = static_cast<TCHAR>(((Lead & 0x0F) << 12) | ((Data[Index + 1] & 0x3F) << 6) | (Data[Index + 2] & 0x3F));
					Index += 3;
				}
				else
				{
					// Above U+FFFF the value less 0x10000 is split into two ten-bit halves. For
					// U+1F600 that is 0xF600, whose halves 0x3D and 0x200 give the pair 0xD83D
					// 0xDE00.
					const uint32 Code = ((Lead & 0x07) << 18) | ((Data[Index + 1] & 0x3F) << 12) | ((Data[Index + 2] & 0x3F) << 6) | (Data[Index + 3] & 0x3F);
					*Cursor++ = static_cast<TCHAR>(0xD800 + ((Code - 0x10000) >> 10));
					*Cursor++ = static_cast<TCHAR>(0xDC00 + ((Code - 0x10000) & 0x3FF));
					Index += 4;
				}
			}
		}
		Write[Units] = 0;
	}

	namespace
	{
		const char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

		/** The 6-bit value of a base64 character; 64 for '+' or '/', 65 for '-' or '_' handled by the caller, -1 otherwise. */
		int32 SextetOf(char C, int32& InOutAlphabet)
		{
			// Accepted characters return 0 to 63 directly. Letters and digits are common to both
			// alphabets, so they leave InOutAlphabet as it is.
			if (C >= 'A' && C <= 'Z')
			{
				return C - 'A';
			}
			if (C >= 'a' && C <= 'z')
			{
				return C - 'a' + 26;
			}
			if (C >= '0' && C <= '9')
			{
				return C - '0' + 52;
			}
			// 1: the standard alphabet, 2: the URL-safe one; one of them throughout.
			int32 Kind = 0;
			int32 Value = -1;
			switch (C)
			{
			case '+': Kind = 1; Value = 62; break;
			case '/': Kind = 1; Value = 63; break;
			case '-': Kind = 2; Value = 62; break;
			case '_': Kind = 2; Value = 63; break;
			default: return -1;
			}
			// The first character that belongs to one alphabet only fixes the choice for the rest
			// of the text: after '+' has set 1, a '_' of kind 2 is refused.
			if (InOutAlphabet != 0 && InOutAlphabet != Kind)
			{
				return -1;
			}
			InOutAlphabet = Kind;
			return Value;
		}
	}

	void AppendBase64(std::string& Out, const uint8* Data, int32 Count)
	{
		const size_t Start = Out.size();
		// Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 =
		// 8. The resize comes before the pointer is taken, since growing the string may move its
		// storage.
		Out.resize(Start + static_cast<size_t>((Count + 2) / 3) * 4);
		char* Write = &Out[Start];
		int32 Index = 0;
		for (; Index + 3 <= Count; Index += 3)
		{
			const uint32 Block = (uint32(Data[Index]) << 16) | (uint32(Data[Index + 1]) << 8) | Data[Index + 2];
			*Write++ = Alphabet[(Block >> 18) & 63];
			*Write++ = Alphabet[(Block >> 12) & 63];
			*Write++ = Alphabet[(Block >> 6) & 63];
			*Write++ = Alphabet[Block & 63];
		}
		const int32 Left = Count - Index;
		if (Left > 0)
		{
			// Missing bytes count as zero bits. The single byte 0xFB gives the values 62 and 48,
			// so "+w==".
			const uint32 Block = (uint32(Data[Index]) << 16) | (Left > 1 ? uint32(Data[Index + 1]) << 8 : 0u);
			*Write++ = Alphabet[(Block >> 18) & 63];
			*Write++ = Alphabet[(Block >> 12) & 63];
			*Write++ = Left > 1 ? Alphabet[(Block >> 6) & 63] : '=';
			*Write++ = '=';
		}
	}

	bool DecodeBase64(const char* Text, int32 Length, TArray<uint8>& Out)
	{
		Out.Reset();
		int32 Content = Length;
		int32 Padding = 0;
		// At most two '=' are taken off. A third stays in the content, where SextetOf refuses it.
		while (Content > 0 && Text[Content - 1] == '=' && Padding < 2)
		{
			--Content;
			++Padding;
		}
		if (Padding > 0 && Length % 4 != 0)
		{
			return false;
		}
		// A lone last character holds six bits, too few for a byte.
		if (Content % 4 == 1)
		{
			return false;
		}
		Out.Reserve(Content / 4 * 3 + 2);
		int32 AlphabetSeen = 0;
		uint32 Block = 0;
		int32 Held = 0;
		for (int32 Index = 0; Index < Content; ++Index)
		{
			const int32 Sextet = SextetOf(Text[Index], AlphabetSeen);
			if (Sextet < 0)
			{
				// Out still holds the bytes decoded so far, so callers must not use it after a
				// false return.
				return false;
			}
			Block = (Block << 6) | static_cast<uint32>(Sextet);
			if (++Held == 4)
			{
				Out.Add(static_cast<uint8>(Block >> 16));
				Out.Add(static_cast<uint8>(Block >> 8));
				Out.Add(static_cast<uint8>(Block));
				Block = 0;
				Held = 0;
			}
		}
		// The bits of the last character that no byte takes are dropped, whatever they hold ("-_" is 0xFB).
		if (Held == 2)
		{
			Out.Add(static_cast<uint8>(Block >> 4));
		}
		else if (Held == 3)
		{
			// Three characters hold 18 bits: two bytes and two bits left over. "YWI" gives
			// 0x18588, which shifted by 10 is 97 and by 2, cut to a byte, is 98: "ab".
			Out.Add(static_cast<uint8>(Block >> 10));
			Out.Add(static_cast<uint8>(Block >> 2));
		}
		return true;
	}

	bool ClearBase64UnusedBits(std::string& InOutText)
	{
		size_t Content = InOutText.size();
		int32 Padding = 0;
		while (Content > 0 && InOutText[Content - 1] == '=' && Padding < 2)
		{
			--Content;
			++Padding;
		}
		// Two characters of a last group give one byte (four bits unused), three give two (two bits unused).
		const size_t Tail = Content % 4;
		if (Tail != 2 && Tail != 3)
		{
			return false;
		}
		int32 Kind = 0;
		const int32 Last = SextetOf(InOutText[Content - 1], Kind);
		const int32 Unused = Tail == 2 ? 0x0F : 0x03;
		// Bits that are already zero mean there is nothing to clear. The size test guards the
		// narrowing to int32 in the call below.
		if (Last < 0 || (Last & Unused) == 0 || InOutText.size() > static_cast<size_t>(MAX_int32))
		{
			return false;
		}
		TArray<uint8> Ignored;
		// The decoded bytes are thrown away; the call only proves that the whole text is
		// acceptable, before any character is changed.
		if (!DecodeBase64(InOutText.data(), static_cast<int32>(InOutText.size()), Ignored))
		{
			return false;
		}
		// A cleared value is at most 60, which both alphabets write alike.
		InOutText[Content - 1] = Alphabet[Last & ~Unused];
		return true;
	}

	namespace
	{
		/** The integer of that magnitude and sign, when it is within the type's range; minus zero is zero. */
		bool IntegerOfMagnitude(uint64 Magnitude, bool bNegative, FIntegerRange Range, int64& Out)
		{
			if (Range.bSigned)
			{
				const uint64 Limit = Range.b64 ? static_cast<uint64>(MAX_int64) : static_cast<uint64>(MAX_int32);
				// The negative side reaches one further: for 32 bits 2147483648 passes with a
				// minus sign and is refused without one.
				if (Magnitude > Limit + (bNegative ? 1 : 0))
				{
					return false;
				}
				// Negating in unsigned arithmetic wraps instead of overflowing, so a magnitude of
				// 2^63 yields the smallest int64.
				Out = bNegative ? static_cast<int64>(0ull - Magnitude) : static_cast<int64>(Magnitude);
				return true;
			}
			if ((bNegative && Magnitude != 0) || (!Range.b64 && Magnitude > MAX_uint32))
			{
				return false;
			}
			// An unsigned 64-bit value above MAX_int64 comes out as the same bits in a negative
			// int64: 18446744073709551615 is returned as -1. Callers with an unsigned type must
			// cast it back.
			Out = static_cast<int64>(Magnitude);
			return true;
		}

		/** Where an exponent's value stops growing: beyond it a digit is far out of every range, or a fraction. */
		constexpr int64 MaxDecimalExponent = 1000000000000LL;
	}

	bool IntegerFromDigits(const char* Digits, size_t Size, FIntegerRange Range, bool bAllowPlus, int64& Out)
	{
		size_t Index = 0;
		bool bNegative = false;
		if (Index < Size && (Digits[Index] == '-' || (bAllowPlus && Digits[Index] == '+')))
		{
			bNegative = Digits[Index] == '-';
			++Index;
		}
		if (Index == Size)
		{
			return false;
		}
		uint64 Magnitude = 0;
		for (; Index < Size; ++Index)
		{
			const char C = Digits[Index];
			if (C < '0' || C > '9')
			{
				return false;
			}
			// Tests for overflow before multiplying. At a magnitude of 1844674407370955161 a
			// further 5 still fits, giving the largest uint64, while a 6 is refused.
			if (Magnitude > (MAX_uint64 - static_cast<uint64>(C - '0')) / 10)
			{
				return false;
			}
			Magnitude = Magnitude * 10 + static_cast<uint64>(C - '0');
		}
		return IntegerOfMagnitude(Magnitude, bNegative, Range, Out);
	}

	bool IsDecimalText(const std::string& Text)
	{
		size_t Index = 0;
		const size_t Size = Text.size();
		if (Index < Size && (Text[Index] == '+' || Text[Index] == '-'))
		{
			++Index;
		}
		// Counts digits on both sides of the point together, so "5." and ".5" pass but "." does
		// not.
		size_t Mantissa = 0;
		while (Index < Size && Text[Index] >= '0' && Text[Index] <= '9')
		{
			++Index;
			++Mantissa;
		}
		if (Index < Size && Text[Index] == '.')
		{
			++Index;
			while (Index < Size && Text[Index] >= '0' && Text[Index] <= '9')
			{
				++Index;
				++Mantissa;
			}
		}
		if (Mantissa == 0)
		{
			return false;
		}
		if (Index < Size && (Text[Index] == 'e' || Text[Index] == 'E'))
		{
			++Index;
			if (Index < Size && (Text[Index] == '+' || Text[Index] == '-'))
			{
				++Index;
			}
			size_t Exponent = 0;
			while (Index < Size && Text[Index] >= '0' && Text[Index] <= '9')
			{
				++Index;
				++Exponent;
			}
			if (Exponent == 0)
			{
				return false;
			}
		}
		return Index == Size;
	}

	double DoubleFromText(const char* Number, size_t Size)
	{
		char Buffer[64];
		// strtod needs a terminated string and Number comes with a length only. Up to 63
		// characters fit here with the zero; longer text goes through a heap copy.
		if (Size < sizeof(Buffer))
		{
			std::memcpy(Buffer, Number, Size);
			Buffer[Size] = 0;
			return std::strtod(Buffer, nullptr);
		}
		const std::string Copy(Number, Size);
		return std::strtod(Copy.c_str(), nullptr);
	}

	// Uses no floating point, so no digit is lost. For "1.5e1" IntegerDigits is 1, the nonzero
	// digits stand at 0 and 1, and Exponent is 1: LastPower is 0, WholeDigits is 2 and the result
	// is 15.
	bool IntegerFromDecimalText(const char* Text, size_t Size, FIntegerRange Range, int64& Out)
	{
		size_t Index = 0;
		bool bNegative = false;
		if (Index < Size && (Text[Index] == '+' || Text[Index] == '-'))
		{
			bNegative = Text[Index] == '-';
			++Index;
		}
		// The mantissa's digits, counted across the point, and where its first and last digit other than zero stand
		// in the text.
		int64 NumDigits = 0;
		int64 IntegerDigits = -1;
		int64 FirstNonZero = -1;
		int64 LastNonZero = -1;
		size_t FirstNonZeroAt = 0;
		size_t LastNonZeroAt = 0;
		for (; Index < Size; ++Index)
		{
			const char C = Text[Index];
			// A second point fails this test, ends the loop as a non-digit and is then refused
			// because Index has not reached Size.
			if (C == '.' && IntegerDigits < 0)
			{
				IntegerDigits = NumDigits;
				continue;
			}
			if (C < '0' || C > '9')
			{
				break;
			}
			if (C != '0')
			{
				if (FirstNonZero < 0)
				{
					FirstNonZero = NumDigits;
					FirstNonZeroAt = Index;
				}
				LastNonZero = NumDigits;
				LastNonZeroAt = Index;
			}
			++NumDigits;
		}
		if (NumDigits == 0)
		{
			return false;
		}
		if (IntegerDigits < 0)
		{
			IntegerDigits = NumDigits;
		}
		int64 Exponent = 0;
		if (Index < Size && (Text[Index] == 'e' || Text[Index] == 'E'))
		{
			++Index;
			bool bNegativeExponent = false;
			if (Index < Size && (Text[Index] == '+' || Text[Index] == '-'))
			{
				bNegativeExponent = Text[Index] == '-';
				++Index;
			}
			const size_t ExponentStart = Index;
			for (; Index < Size && Text[Index] >= '0' && Text[Index] <= '9'; ++Index)
			{
				// Capping at each step keeps a long run of exponent digits from overflowing int64.
				Exponent = FMath::Min<int64>(Exponent * 10 + (Text[Index] - '0'), MaxDecimalExponent);
			}
			if (Index == ExponentStart)
			{
				return false;
			}
			Exponent = bNegativeExponent ? -Exponent : Exponent;
		}
		if (Index != Size)
		{
			return false;
		}
		uint64 Magnitude = 0;
		// A mantissa of zeros alone skips all scaling, so "0e999" is 0 whatever its exponent.
		if (FirstNonZero >= 0)
		{
			// The mantissa's digit K stands for itself times ten to the power IntegerDigits - 1 - K + Exponent: the
			// number is whole when its last digit other than zero has no negative power, and has as many digits as
			// the power of its first one, plus one.
			const int64 LastPower = IntegerDigits - 1 - LastNonZero + Exponent;
			const int64 WholeDigits = IntegerDigits - FirstNonZero + Exponent;
			// The largest uint64 has 20 digits. The limit also bounds both loops below, so
			// "1e1000000" is refused at once; numbers of 20 digits may still be too large, hence
			// the checks at each step.
			if (LastPower < 0 || WholeDigits > 20)
			{
				return false;
			}
			// Stops at the last nonzero digit, as the zeros after it are already counted in
			// LastPower. In "1200e-2" this reads 12, and LastPower is 4 - 1 - 1 - 2 = 0.
			for (size_t At = FirstNonZeroAt; At <= LastNonZeroAt; ++At)
			{
				if (Text[At] == '.')
				{
					continue;
				}
				const uint64 Digit = static_cast<uint64>(Text[At] - '0');
				if (Magnitude > (MAX_uint64 - Digit) / 10)
				{
					return false;
				}
				Magnitude = Magnitude * 10 + Digit;
			}
			for (int64 Power = 0; Power < LastPower; ++Power)
			{
				if (Magnitude > MAX_uint64 / 10)
				{
					return false;
				}
				Magnitude *= 10;
			}
		}
		return IntegerOfMagnitude(Magnitude, bNegative, Range, Out);
	}

	bool FloatingFromNumber(const char* Number, size_t Size, bool bFloat, double& Out)
	{
		const double Value = DoubleFromText(Number, Size);
		// Text such as "1e39" is finite as a double but infinite as a float, so a float field
		// needs the second test.
		if (std::isinf(Value) || (bFloat && std::isinf(static_cast<float>(Value))))
		{
			return false;
		}
		Out = bFloat ? static_cast<double>(static_cast<float>(Value)) : Value;
		return true;
	}

	bool FloatingFromQuotedText(const std::string& Text, bool bFloat, double& Out)
	{
		if (Text == "NaN")
		{
			Out = std::numeric_limits<double>::quiet_NaN();
			return true;
		}
		if (Text == "Infinity" || Text == "-Infinity")
		{
			Out = Text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
			return true;
		}
		// The syntax check has to run first, since strtod would itself accept "inf", "0x1p3" and
		// leading spaces.
		return IsDecimalText(Text) && FloatingFromNumber(Text.data(), Text.size(), bFloat, Out);
	}

	void AppendDouble(std::string& Out, double Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%.15g", Value);
		// Fifteen digits keep 0.1 as "0.1", but one third does not read back equal and is written
		// again with 17, which is enough for any finite double.
		if (std::strtod(Buffer, nullptr) != Value)
		{
			std::snprintf(Buffer, sizeof(Buffer), "%.17g", Value);
		}
		Out += Buffer;
	}
}
