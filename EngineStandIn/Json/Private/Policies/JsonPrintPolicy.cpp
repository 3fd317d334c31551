/*
 * Appends numbers and quoted strings as JSON text to the end of an output buffer. Each number is
 * formatted with snprintf into a local buffer and then widened character by character, while
 * strings are escaped straight into the output.
 */
#include "Policies/JsonPrintPolicy.h"

#include <cstdio>

namespace UE::Json::Private
{
	namespace
	{
		void AppendAscii(FOutputBuffer& Out, const char* Text)
		{
			for (; *Text != '\0'; ++Text)
			{
				Out.push_back(TCHAR(*Text));
			}
		}
	}

	void AppendDouble(FOutputBuffer& Out, double Value)
	{
		// 17 significant digits, the most a double can use; large integers come out exactly.
		char Buffer[64];
		// Enough digits to read back the same double, at the price of longer text: 0.1 prints as
		// 0.10000000000000001.
		std::snprintf(Buffer, sizeof(Buffer), "%.17g", Value);
		AppendAscii(Out, Buffer);
	}

	void AppendFloat(FOutputBuffer& Out, float Value)
	{
		char Buffer[64];
		// Six significant digits, so 0.1f prints as 0.1 instead of the longer value it has as a
		// double, but 16777216 prints as 1.67772e+07.
		std::snprintf(Buffer, sizeof(Buffer), "%g", double(Value));
		AppendAscii(Out, Buffer);
	}

	void AppendInt64(FOutputBuffer& Out, int64 Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%lld", static_cast<long long>(Value));
		AppendAscii(Out, Buffer);
	}

	void AppendUInt64(FOutputBuffer& Out, uint64 Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%llu", static_cast<unsigned long long>(Value));
		AppendAscii(Out, Buffer);
	}

	void AppendQuotedString(FOutputBuffer& Out, const FString& Value)
	{
		static const char HexDigits[] = "0123456789abcdef";
		Out.push_back(TEXT('"'));
		const int32 Len = Value.Len();
		Out.reserve(Out.size() + size_t(Len) + 2);
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR Char = Value[Index];
			switch (Char)
			{
			case TEXT('\\'): Out.append(TEXT("\\\\")); break;
			case TEXT('"'): Out.append(TEXT("\\\"")); break;
			case TEXT('\n'): Out.append(TEXT("\\n")); break;
			case TEXT('\t'): Out.append(TEXT("\\t")); break;
			case TEXT('\b'): Out.append(TEXT("\\b")); break;
			case TEXT('\f'): Out.append(TEXT("\\f")); break;
			case TEXT('\r'): Out.append(TEXT("\\r")); break;
			default:
				if (Char < 0x20)
				{
					Out.append(TEXT("\\u00"));
					Out.push_back(TCHAR(HexDigits[(Char >> 4) & 0xF]));
					Out.push_back(TCHAR(HexDigits[Char & 0xF]));
				}
				else
				{
					Out.push_back(Char);
				}
				break;
			}
		}
		Out.push_back(TEXT('"'));
	}
}
