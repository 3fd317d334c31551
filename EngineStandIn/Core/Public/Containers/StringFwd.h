// Forward declarations of the string types.
#pragma once

#include "CoreTypes.h"

class FString;

// Contiguous-range access to FString's characters (declared early so that string views see them).
[[nodiscard]] inline const TCHAR* GetData(const FString& String);
[[nodiscard]] inline TCHAR* GetData(FString& String);
[[nodiscard]] inline int32 GetNum(const FString& String);
template <typename CharType> class TStringView;
template <typename CharType> class TStringBuilderBase;
template <typename CharType, int32 BufferSize> class TStringBuilderWithBuffer;

using FStringView = TStringView<TCHAR>;
using FAnsiStringView = TStringView<ANSICHAR>;
using FWideStringView = TStringView<WIDECHAR>;
using FUtf8StringView = TStringView<UTF8CHAR>;
using FUtf16StringView = TStringView<UTF16CHAR>;

using FStringBuilderBase = TStringBuilderBase<TCHAR>;
using FAnsiStringBuilderBase = TStringBuilderBase<ANSICHAR>;
using FUtf8StringBuilderBase = TStringBuilderBase<UTF8CHAR>;

template <int32 BufferSize> using TStringBuilder = TStringBuilderWithBuffer<TCHAR, BufferSize>;
template <int32 BufferSize> using TAnsiStringBuilder = TStringBuilderWithBuffer<ANSICHAR, BufferSize>;
template <int32 BufferSize> using TUtf8StringBuilder = TStringBuilderWithBuffer<UTF8CHAR, BufferSize>;
