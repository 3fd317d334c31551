// TCString / FCString: C-string functions on TCHAR (and ANSICHAR) strings, with the engine's semantics.
// Case-insensitive functions fold ASCII letters only.
#pragma once

#include "CoreTypes.h"
#include "Misc/Char.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <limits>
#include <string>

namespace ESearchCase
{
	enum Type
	{
		CaseSensitive,
		IgnoreCase,
	};
}

namespace ESearchDir
{
	enum Type
	{
		FromStart,
		FromEnd,
	};
}

namespace UE::Core::Private
{
	CORE_API int32 GetVarArgsTchar(TCHAR* Dest, SIZE_T DestSize, const TCHAR* Fmt, va_list ArgPtr);

	// The ASCII part of a number's text, for the C library's parsers. Stops at the first non-ASCII character.
	template <typename CharType>
	std::string NarrowNumberText(const CharType* Str)
	{
		std::string Result;
		if (Str)
		{
			for (; *Str; ++Str)
			{
				const uint32 C = TChar<CharType>::ToUnsigned(*Str);
				if (C > 0x7Fu)
				{
					break;
				}
				Result.push_back(static_cast<char>(C));
			}
		}
		return Result;
	}

	template <typename IntType>
	IntType SaturatingParse(const std::string& Text, const char** OutEnd, int32 Base)
	{
		errno = 0;
		char* End = nullptr;
		IntType Result;
		if constexpr (std::is_signed_v<IntType>)
		{
			const long long Value = std::strtoll(Text.c_str(), &End, Base);
			if (Value > static_cast<long long>(std::numeric_limits<IntType>::max()))
			{
				Result = std::numeric_limits<IntType>::max();
			}
			else if (Value < static_cast<long long>(std::numeric_limits<IntType>::min()))
			{
				Result = std::numeric_limits<IntType>::min();
			}
			else
			{
				Result = static_cast<IntType>(Value);
			}
		}
		else
		{
			const unsigned long long Value = std::strtoull(Text.c_str(), &End, Base);
			Result = Value > static_cast<unsigned long long>(std::numeric_limits<IntType>::max()) ? std::numeric_limits<IntType>::max() : static_cast<IntType>(Value);
		}
		if (OutEnd)
		{
			*OutEnd = End;
		}
		return Result;
	}
}

template <typename T>
struct TCString
{
	using CharType = T;

	[[nodiscard]] static int32 Strlen(const CharType* String)
	{
		if (!String)
		{
			return 0;
		}
		const CharType* End = String;
		while (*End)
		{
			++End;
		}
		return static_cast<int32>(End - String);
	}

	[[nodiscard]] static int32 Strcmp(const CharType* String1, const CharType* String2)
	{
		for (;; ++String1, ++String2)
		{
			const uint32 C1 = TChar<CharType>::ToUnsigned(*String1);
			const uint32 C2 = TChar<CharType>::ToUnsigned(*String2);
			if (C1 != C2)
			{
				return C1 < C2 ? -1 : 1;
			}
			if (C1 == 0)
			{
				return 0;
			}
		}
	}

	[[nodiscard]] static int32 Strncmp(const CharType* String1, const CharType* String2, SIZE_T Count)
	{
		for (; Count > 0; --Count, ++String1, ++String2)
		{
			const uint32 C1 = TChar<CharType>::ToUnsigned(*String1);
			const uint32 C2 = TChar<CharType>::ToUnsigned(*String2);
			if (C1 != C2)
			{
				return C1 < C2 ? -1 : 1;
			}
			if (C1 == 0)
			{
				return 0;
			}
		}
		return 0;
	}

	[[nodiscard]] static int32 Stricmp(const CharType* String1, const CharType* String2)
	{
		for (;; ++String1, ++String2)
		{
			const uint32 C1 = TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(*String1));
			const uint32 C2 = TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(*String2));
			if (C1 != C2)
			{
				return C1 < C2 ? -1 : 1;
			}
			if (C1 == 0)
			{
				return 0;
			}
		}
	}

	[[nodiscard]] static int32 Strnicmp(const CharType* String1, const CharType* String2, SIZE_T Count)
	{
		for (; Count > 0; --Count, ++String1, ++String2)
		{
			const uint32 C1 = TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(*String1));
			const uint32 C2 = TChar<CharType>::ToUnsigned(TChar<CharType>::ToLower(*String2));
			if (C1 != C2)
			{
				return C1 < C2 ? -1 : 1;
			}
			if (C1 == 0)
			{
				return 0;
			}
		}
		return 0;
	}

	/** The first occurrence of Find in String (case-sensitive), or nullptr. An empty Find matches at the start. */
	[[nodiscard]] static const CharType* Strstr(const CharType* String, const CharType* Find)
	{
		if (!String || !Find)
		{
			return nullptr;
		}
		const int32 FindLen = Strlen(Find);
		for (; *String; ++String)
		{
			if (Strncmp(String, Find, FindLen) == 0)
			{
				return String;
			}
		}
		return FindLen == 0 ? String : nullptr;
	}
	[[nodiscard]] static CharType* Strstr(CharType* String, const CharType* Find) { return const_cast<CharType*>(Strstr(static_cast<const CharType*>(String), Find)); }

	/** As Strstr, ignoring ASCII case. */
	[[nodiscard]] static const CharType* Stristr(const CharType* String, const CharType* Find)
	{
		if (!String || !Find)
		{
			return nullptr;
		}
		const int32 FindLen = Strlen(Find);
		for (; *String; ++String)
		{
			if (Strnicmp(String, Find, FindLen) == 0)
			{
				return String;
			}
		}
		return FindLen == 0 ? String : nullptr;
	}
	[[nodiscard]] static CharType* Stristr(CharType* String, const CharType* Find) { return const_cast<CharType*>(Stristr(static_cast<const CharType*>(String), Find)); }

	[[nodiscard]] static const CharType* Strchr(const CharType* String, CharType Char)
	{
		for (;; ++String)
		{
			if (*String == Char)
			{
				return String;
			}
			if (!*String)
			{
				return nullptr;
			}
		}
	}

	[[nodiscard]] static const CharType* Strrchr(const CharType* String, CharType Char)
	{
		const CharType* Last = nullptr;
		for (;; ++String)
		{
			if (*String == Char)
			{
				Last = String;
			}
			if (!*String)
			{
				return Last;
			}
		}
	}

	/** Copies Src into Dest (DestCount characters of room), always terminated; returns Dest. */
	static CharType* Strcpy(CharType* Dest, SIZE_T DestCount, const CharType* Src)
	{
		return Strncpy(Dest, Src, static_cast<int32>(DestCount));
	}

	/** Copies at most MaxLen - 1 characters and always terminates. */
	static CharType* Strncpy(CharType* Dest, const CharType* Src, int32 MaxLen)
	{
		if (MaxLen <= 0)
		{
			return Dest;
		}
		int32 Index = 0;
		for (; Index < MaxLen - 1 && Src[Index]; ++Index)
		{
			Dest[Index] = Src[Index];
		}
		Dest[Index] = 0;
		return Dest;
	}

	/** Appends Src to Dest, which has room for DestCount characters in all. */
	static CharType* Strcat(CharType* Dest, SIZE_T DestCount, const CharType* Src)
	{
		const int32 Len = Strlen(Dest);
		if (static_cast<SIZE_T>(Len) < DestCount)
		{
			Strncpy(Dest + Len, Src, static_cast<int32>(DestCount - Len));
		}
		return Dest;
	}

	/** The leading decimal integer (after optional whitespace and sign); 0 when there is none. Saturates. */
	[[nodiscard]] static int32 Atoi(const CharType* String) { return UE::Core::Private::SaturatingParse<int32>(UE::Core::Private::NarrowNumberText(String), nullptr, 10); }
	[[nodiscard]] static int64 Atoi64(const CharType* String) { return UE::Core::Private::SaturatingParse<int64>(UE::Core::Private::NarrowNumberText(String), nullptr, 10); }
	[[nodiscard]] static float Atof(const CharType* String) { return static_cast<float>(Atod(String)); }
	[[nodiscard]] static double Atod(const CharType* String)
	{
		const std::string Text = UE::Core::Private::NarrowNumberText(String);
		return std::strtod(Text.c_str(), nullptr);
	}

	/** Parses an integer in Base; End receives the first character not parsed. */
	[[nodiscard]] static int32 Strtoi(const CharType* Start, CharType** End, int32 Base) { return ParseWithEnd<int32>(Start, End, Base); }
	[[nodiscard]] static int64 Strtoi64(const CharType* Start, CharType** End, int32 Base) { return ParseWithEnd<int64>(Start, End, Base); }
	[[nodiscard]] static uint64 Strtoui64(const CharType* Start, CharType** End, int32 Base) { return ParseWithEnd<uint64>(Start, End, Base); }

	/** True for an optional sign followed by digits with at most one '.'; an empty string counts. */
	[[nodiscard]] static bool IsNumeric(const CharType* Str)
	{
		if (*Str == CharType('-') || *Str == CharType('+'))
		{
			++Str;
		}
		bool bHasDot = false;
		for (; *Str; ++Str)
		{
			if (*Str == CharType('.'))
			{
				if (bHasDot)
				{
					return false;
				}
				bHasDot = true;
			}
			else if (!TChar<CharType>::IsDigit(*Str))
			{
				return false;
			}
		}
		return true;
	}

	/** "True", "Yes" and "On" are true, "False", "No" and "Off" false (any case); otherwise Atoi != 0. */
	[[nodiscard]] static bool ToBool(const CharType* Str)
	{
		static constexpr CharType True[] = {'t', 'r', 'u', 'e', 0};
		static constexpr CharType Yes[] = {'y', 'e', 's', 0};
		static constexpr CharType On[] = {'o', 'n', 0};
		static constexpr CharType False[] = {'f', 'a', 'l', 's', 'e', 0};
		static constexpr CharType No[] = {'n', 'o', 0};
		static constexpr CharType Off[] = {'o', 'f', 'f', 0};
		if (!Str)
		{
			return false;
		}
		if (Stricmp(Str, True) == 0 || Stricmp(Str, Yes) == 0 || Stricmp(Str, On) == 0)
		{
			return true;
		}
		if (Stricmp(Str, False) == 0 || Stricmp(Str, No) == 0 || Stricmp(Str, Off) == 0)
		{
			return false;
		}
		return Atoi(Str) != 0;
	}

	/**
	 * printf-style formatting of a C variable argument list into Dest (DestSize characters of room, always
	 * terminated). Returns the length written, or -1 when the text did not fit (it is then truncated).
	 */
	static int32 GetVarArgs(CharType* Dest, SIZE_T DestSize, const CharType*& Fmt, va_list ArgPtr)
	{
		static_assert(std::is_same_v<CharType, TCHAR>, "GetVarArgs formats TCHAR text");
		return UE::Core::Private::GetVarArgsTchar(Dest, DestSize, Fmt, ArgPtr);
	}

private:
	template <typename IntType>
	static IntType ParseWithEnd(const CharType* Start, CharType** End, int32 Base)
	{
		const std::string Text = UE::Core::Private::NarrowNumberText(Start);
		const char* NarrowEnd = nullptr;
		const IntType Result = UE::Core::Private::SaturatingParse<IntType>(Text, &NarrowEnd, Base);
		if (End)
		{
			*End = const_cast<CharType*>(Start + (NarrowEnd - Text.c_str()));
		}
		return Result;
	}
};

using FCString = TCString<TCHAR>;
using FCStringAnsi = TCString<ANSICHAR>;
using FCStringWide = TCString<WIDECHAR>;
using FCStringUtf8 = TCString<UTF8CHAR>;

