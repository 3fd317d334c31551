// Conversions between TCHAR (UTF-16) text and UTF-8, ANSI and wide text. Invalid input (lone surrogates,
// malformed UTF-8) becomes '?', as the engine's bogus character; conversions never fail.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/CString.h"

#include <type_traits>

namespace UE::Core::Private
{
	enum class EStringConvKind : uint8
	{
		Copy,
		Utf16ToUtf8,
		Utf8ToUtf16,
		Utf16ToAnsi,
		AnsiToUtf16,
		Utf32ToUtf16,
		Utf16ToUtf32,
	};

	// Each appends the converted characters to Out, without a terminator.
	CORE_API void AppendUtf16AsUtf8(const TCHAR* Src, int32 SrcLen, TArray<ANSICHAR>& Out);
	CORE_API void AppendUtf8AsUtf16(const ANSICHAR* Src, int32 SrcLen, TArray<TCHAR>& Out);
	CORE_API void AppendUtf16AsAnsi(const TCHAR* Src, int32 SrcLen, TArray<ANSICHAR>& Out);
	CORE_API void AppendAnsiAsUtf16(const ANSICHAR* Src, int32 SrcLen, TArray<TCHAR>& Out);
	CORE_API void AppendUtf32AsUtf16(const char32_t* Src, int32 SrcLen, TArray<TCHAR>& Out);
	CORE_API void AppendUtf16AsUtf32(const TCHAR* Src, int32 SrcLen, TArray<char32_t>& Out);

	// Wide text is UTF-32 where wchar_t has 32 bits; where it is TCHAR (Windows) it is TCHAR's own UTF-16.
	template <typename T>
	using TStorageChar = std::conditional_t<std::is_same_v<T, UTF8CHAR>, ANSICHAR,
		std::conditional_t<std::is_same_v<T, WIDECHAR> && !std::is_same_v<WIDECHAR, TCHAR>, char32_t, T>>;

	template <typename ToType, typename FromType>
	constexpr EStringConvKind StringConvKindFor()
	{
		using To = TStorageChar<ToType>;
		using From = TStorageChar<FromType>;
		if constexpr (std::is_same_v<ToType, FromType>)
		{
			return EStringConvKind::Copy;
		}
		else if constexpr (std::is_same_v<From, TCHAR> && std::is_same_v<ToType, UTF8CHAR>)
		{
			return EStringConvKind::Utf16ToUtf8;
		}
		else if constexpr (std::is_same_v<To, TCHAR> && std::is_same_v<FromType, UTF8CHAR>)
		{
			return EStringConvKind::Utf8ToUtf16;
		}
		else if constexpr (std::is_same_v<From, TCHAR> && std::is_same_v<ToType, ANSICHAR>)
		{
			return EStringConvKind::Utf16ToAnsi;
		}
		else if constexpr (std::is_same_v<To, TCHAR> && std::is_same_v<FromType, ANSICHAR>)
		{
			return EStringConvKind::AnsiToUtf16;
		}
		else if constexpr (std::is_same_v<To, TCHAR> && std::is_same_v<From, char32_t>)
		{
			return EStringConvKind::Utf32ToUtf16;
		}
		else if constexpr (std::is_same_v<From, TCHAR> && std::is_same_v<To, char32_t>)
		{
			return EStringConvKind::Utf16ToUtf32;
		}
		else
		{
			static_assert(std::is_same_v<ToType, FromType>, "Unsupported string conversion");
			return EStringConvKind::Copy;
		}
	}
}

/**
 * A converted copy of a string, terminated, alive as long as this object. Get() is nullptr when the
 * source was nullptr.
 */
template <typename InToType, typename InFromType, UE::Core::Private::EStringConvKind Kind>
class TStringConversion
{
public:
	using FromType = InFromType;
	using ToType = InToType;
	using ElementType = InToType;

	explicit TStringConversion(const FromType* Source)
	{
		if (Source)
		{
			Convert(Source, TCString<FromType>::Strlen(Source));
		}
	}

	TStringConversion(const FromType* Source, int32 SourceLen)
	{
		if (Source)
		{
			Convert(Source, SourceLen);
		}
	}

	// UTF-8 input may come as ANSICHAR or UTF8CHAR, UTF-8 output is read as either.
	explicit TStringConversion(const UTF8CHAR* Source)
		requires(std::is_same_v<FromType, ANSICHAR> && Kind == UE::Core::Private::EStringConvKind::Utf8ToUtf16)
		: TStringConversion(reinterpret_cast<const ANSICHAR*>(Source))
	{
	}
	TStringConversion(const UTF8CHAR* Source, int32 SourceLen)
		requires(std::is_same_v<FromType, ANSICHAR> && Kind == UE::Core::Private::EStringConvKind::Utf8ToUtf16)
		: TStringConversion(reinterpret_cast<const ANSICHAR*>(Source), SourceLen)
	{
	}

	TStringConversion(TStringConversion&&) = default;
	TStringConversion(const TStringConversion&) = delete;
	TStringConversion& operator=(const TStringConversion&) = delete;

	[[nodiscard]] const ToType* Get() const { return Buffer.Num() ? Buffer.GetData() : nullptr; }
	/** The length of the converted text in ToType units, without the terminator. */
	[[nodiscard]] int32 Length() const { return Buffer.Num() ? Buffer.Num() - 1 : 0; }

private:
	using StorageType = UE::Core::Private::TStorageChar<ToType>;

	void Convert(const FromType* Source, int32 SourceLen)
	{
		using namespace UE::Core::Private;
		using SourceStorage = TStorageChar<FromType>;
		const SourceStorage* Src = reinterpret_cast<const SourceStorage*>(Source);
		TArray<StorageType> Out;
		if constexpr (Kind == EStringConvKind::Copy)
		{
			Out.Append(Src, SourceLen);
		}
		else if constexpr (Kind == EStringConvKind::Utf16ToUtf8)
		{
			AppendUtf16AsUtf8(Src, SourceLen, Out);
		}
		else if constexpr (Kind == EStringConvKind::Utf8ToUtf16)
		{
			AppendUtf8AsUtf16(Src, SourceLen, Out);
		}
		else if constexpr (Kind == EStringConvKind::Utf16ToAnsi)
		{
			AppendUtf16AsAnsi(Src, SourceLen, Out);
		}
		else if constexpr (Kind == EStringConvKind::AnsiToUtf16)
		{
			AppendAnsiAsUtf16(Src, SourceLen, Out);
		}
		else if constexpr (Kind == EStringConvKind::Utf32ToUtf16)
		{
			AppendUtf32AsUtf16(Src, SourceLen, Out);
		}
		else
		{
			AppendUtf16AsUtf32(Src, SourceLen, Out);
		}
		Out.Add(StorageType(0));
		Buffer.SetNumUninitialized(Out.Num());
		for (int32 Index = 0; Index < Out.Num(); ++Index)
		{
			Buffer[Index] = static_cast<ToType>(Out[Index]);
		}
	}

	TArray<ToType> Buffer;
};

using FTCHARToUTF8 = TStringConversion<ANSICHAR, TCHAR, UE::Core::Private::EStringConvKind::Utf16ToUtf8>;
using FUTF8ToTCHAR = TStringConversion<TCHAR, ANSICHAR, UE::Core::Private::EStringConvKind::Utf8ToUtf16>;
using FTCHARToANSI = TStringConversion<ANSICHAR, TCHAR, UE::Core::Private::EStringConvKind::Utf16ToAnsi>;
using FANSIToTCHAR = TStringConversion<TCHAR, ANSICHAR, UE::Core::Private::EStringConvKind::AnsiToUtf16>;
using FTCHARToWChar = TStringConversion<WIDECHAR, TCHAR, UE::Core::Private::StringConvKindFor<WIDECHAR, TCHAR>()>;
using FWCharToTCHAR = TStringConversion<TCHAR, WIDECHAR, UE::Core::Private::StringConvKindFor<TCHAR, WIDECHAR>()>;

/** Converts Str (of Len characters, or terminated) to ToType text. */
template <typename ToType, typename FromType>
[[nodiscard]] auto StringCast(const FromType* Str)
{
	return TStringConversion<ToType, FromType, UE::Core::Private::StringConvKindFor<ToType, FromType>()>(Str);
}

template <typename ToType, typename FromType>
[[nodiscard]] auto StringCast(const FromType* Str, int32 Len)
{
	return TStringConversion<ToType, FromType, UE::Core::Private::StringConvKindFor<ToType, FromType>()>(Str, Len);
}

#define TCHAR_TO_ANSI(str) (ANSICHAR*)StringCast<ANSICHAR>(static_cast<const TCHAR*>(str)).Get()
#define ANSI_TO_TCHAR(str) (TCHAR*)StringCast<TCHAR>(static_cast<const ANSICHAR*>(str)).Get()
#define TCHAR_TO_UTF8(str) (ANSICHAR*)FTCHARToUTF8((const TCHAR*)(str)).Get()
#define UTF8_TO_TCHAR(str) (TCHAR*)FUTF8ToTCHAR((const ANSICHAR*)(str)).Get()
#define TCHAR_TO_WCHAR(str) (WIDECHAR*)StringCast<WIDECHAR>(static_cast<const TCHAR*>(str)).Get()
#define WCHAR_TO_TCHAR(str) (TCHAR*)StringCast<TCHAR>(static_cast<const WIDECHAR*>(str)).Get()
