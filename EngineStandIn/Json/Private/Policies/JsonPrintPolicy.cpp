#include "Policies/JsonPrintPolicy.h"

#include <cstdio>

namespace UE::Json::Private
{
	namespace
	{
		void AppendAscii(FString& Out, const char* Text)
		{
			for (; *Text != '\0'; ++Text)
			{
				Out.AppendChar(TCHAR(*Text));
			}
		}
	}

	void AppendDouble(FString& Out, double Value)
	{
		// 17 significant digits, the most a double can use; large integers come out exactly.
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "%.17g", Value);
		AppendAscii(Out, Buffer);
	}

	void AppendFloat(FString& Out, float Value)
	{
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "%g", double(Value));
		AppendAscii(Out, Buffer);
	}

	void AppendInt64(FString& Out, int64 Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%lld", static_cast<long long>(Value));
		AppendAscii(Out, Buffer);
	}

	void AppendUInt64(FString& Out, uint64 Value)
	{
		char Buffer[32];
		std::snprintf(Buffer, sizeof(Buffer), "%llu", static_cast<unsigned long long>(Value));
		AppendAscii(Out, Buffer);
	}

	void AppendQuotedString(FString& Out, const FString& Value)
	{
		static const char HexDigits[] = "0123456789abcdef";
		Out.AppendChar(TEXT('"'));
		const int32 Len = Value.Len();
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR Char = Value[Index];
			switch (Char)
			{
			case TEXT('\\'): Out.Append(TEXT("\\\\")); break;
			case TEXT('"'): Out.Append(TEXT("\\\"")); break;
			case TEXT('\n'): Out.Append(TEXT("\\n")); break;
			case TEXT('\t'): Out.Append(TEXT("\\t")); break;
			case TEXT('\b'): Out.Append(TEXT("\\b")); break;
			case TEXT('\f'): Out.Append(TEXT("\\f")); break;
			case TEXT('\r'): Out.Append(TEXT("\\r")); break;
			default:
				if (Char < 0x20)
				{
					Out.Append(TEXT("\\u00"));
					Out.AppendChar(TCHAR(HexDigits[(Char >> 4) & 0xF]));
					Out.AppendChar(TCHAR(HexDigits[Char & 0xF]));
				}
				else
				{
					Out.AppendChar(Char);
				}
				break;
			}
		}
		Out.AppendChar(TEXT('"'));
	}
}
