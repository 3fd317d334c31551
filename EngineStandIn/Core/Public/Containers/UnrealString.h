// FString: the engine's string of TCHARs (UTF-16). Comparison with == and hashing ignore case, so FString
// keys of TMap/TSet are case-insensitive unless the container's KeyFuncs say otherwise.
#pragma once

#include "CoreTypes.h"
#include "Containers/AllowShrinking.h"
#include "Containers/Array.h"
#include "Containers/StringFwd.h"
#include "Containers/StringView.h"
#include "Misc/CString.h"
#include "Misc/Char.h"
#include "Misc/Crc.h"
#include "Templates/TypeHash.h"

#include <cstdarg>
#include <type_traits>

namespace UE::Core::Private
{
	/** One argument of a printf-style call, captured with its type. */
	struct FPrintfArg
	{
		enum class EKind : uint8
		{
			None,
			Signed,
			Unsigned,
			Float,
			TcharString,
			AnsiString,
			Pointer,
		};

		EKind Kind = EKind::None;
		uint8 Size = 0;
		union
		{
			int64 Signed;
			uint64 Unsigned;
			double Float;
			const TCHAR* TcharString;
			const ANSICHAR* AnsiString;
			const void* Pointer;
		};

		constexpr FPrintfArg() : Unsigned(0) {}

		template <typename T>
		explicit FPrintfArg(T Value)
			: Unsigned(0)
		{
			if constexpr (std::is_enum_v<T>)
			{
				using U = std::underlying_type_t<T>;
				*this = FPrintfArg(static_cast<U>(Value));
			}
			else if constexpr (std::is_same_v<T, bool>)
			{
				Kind = EKind::Unsigned;
				Size = 4;
				Unsigned = Value ? 1u : 0u;
			}
			else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
			{
				Kind = EKind::Signed;
				Size = sizeof(T);
				Signed = Value;
			}
			else if constexpr (std::is_integral_v<T>)
			{
				Kind = EKind::Unsigned;
				Size = sizeof(T);
				Unsigned = Value;
			}
			else if constexpr (std::is_floating_point_v<T>)
			{
				Kind = EKind::Float;
				Size = sizeof(T);
				Float = static_cast<double>(Value);
			}
			else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, TCHAR>)
			{
				Kind = EKind::TcharString;
				Size = sizeof(T);
				TcharString = Value;
			}
			else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, ANSICHAR> || std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, UTF8CHAR>)
			{
				Kind = EKind::AnsiString;
				Size = sizeof(T);
				AnsiString = reinterpret_cast<const ANSICHAR*>(Value);
			}
			else if constexpr (std::is_null_pointer_v<T>)
			{
				Kind = EKind::Pointer;
				Size = sizeof(void*);
				Pointer = nullptr;
			}
			else
			{
				static_assert(std::is_pointer_v<T>, "Unsupported printf argument");
				Kind = EKind::Pointer;
				Size = sizeof(T);
				Pointer = reinterpret_cast<const void*>(Value);
			}
		}
	};

	template <typename T>
	inline constexpr bool TIsValidPrintfArg_V = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>;

	// What a conversion accepts, checked against the arguments' types when the format is a literal.
	enum class EPrintfArgClass : uint8
	{
		Integer,
		Float,
		TcharString,
		AnsiString,
		OtherPointer,
		Null,
		Invalid,
	};

	template <typename T>
	constexpr EPrintfArgClass PrintfArgClassOf()
	{
		using P = std::remove_cv_t<std::remove_pointer_t<T>>;
		if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
		{
			return EPrintfArgClass::Integer;
		}
		else if constexpr (std::is_floating_point_v<T>)
		{
			return EPrintfArgClass::Float;
		}
		else if constexpr (std::is_null_pointer_v<T>)
		{
			return EPrintfArgClass::Null;
		}
		else if constexpr (std::is_pointer_v<T> && std::is_same_v<P, TCHAR>)
		{
			return EPrintfArgClass::TcharString;
		}
		else if constexpr (std::is_pointer_v<T> && (std::is_same_v<P, ANSICHAR> || std::is_same_v<P, UTF8CHAR>))
		{
			return EPrintfArgClass::AnsiString;
		}
		else if constexpr (std::is_pointer_v<T>)
		{
			return EPrintfArgClass::OtherPointer;
		}
		else
		{
			return EPrintfArgClass::Invalid;
		}
	}

	// Not constexpr on purpose: reaching it while checking a format at compile time is the error.
	inline void PrintfFormatDoesNotMatchArguments() {}

	constexpr bool ValidatePrintfFormat(const TCHAR* Fmt, const EPrintfArgClass* Classes, int32 NumArgs)
	{
		int32 ArgIndex = 0;
		for (const TCHAR* P = Fmt; *P; ++P)
		{
			if (*P != u'%')
			{
				continue;
			}
			++P;
			if (*P == u'%')
			{
				continue;
			}
			while (*P == u'-' || *P == u'+' || *P == u' ' || *P == u'0' || *P == u'#')
			{
				++P;
			}
			if (*P == u'*')
			{
				if (ArgIndex >= NumArgs || Classes[ArgIndex] != EPrintfArgClass::Integer)
				{
					return false;
				}
				++ArgIndex;
				++P;
			}
			while (*P >= u'0' && *P <= u'9')
			{
				++P;
			}
			if (*P == u'.')
			{
				++P;
				if (*P == u'*')
				{
					if (ArgIndex >= NumArgs || Classes[ArgIndex] != EPrintfArgClass::Integer)
					{
						return false;
					}
					++ArgIndex;
					++P;
				}
				while (*P >= u'0' && *P <= u'9')
				{
					++P;
				}
			}
			bool bShort = false;
			while (*P == u'h' || *P == u'l' || *P == u'L' || *P == u'z' || *P == u'j' || *P == u't' || *P == u'q')
			{
				bShort = bShort || *P == u'h';
				++P;
			}
			if (*P == 0)
			{
				return false;
			}
			if (ArgIndex >= NumArgs)
			{
				return false;
			}
			const EPrintfArgClass Class = Classes[ArgIndex++];
			switch (*P)
			{
			case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c':
				if (Class != EPrintfArgClass::Integer) { return false; }
				break;
			case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
				if (Class != EPrintfArgClass::Float) { return false; }
				break;
			case u's': case u'S':
				if (bShort ? (Class != EPrintfArgClass::AnsiString && Class != EPrintfArgClass::Null) : (Class != EPrintfArgClass::TcharString && Class != EPrintfArgClass::Null))
				{
					return false;
				}
				break;
			case u'p':
				if (Class != EPrintfArgClass::TcharString && Class != EPrintfArgClass::AnsiString && Class != EPrintfArgClass::OtherPointer && Class != EPrintfArgClass::Null)
				{
					return false;
				}
				break;
			default:
				return false;
			}
		}
		return ArgIndex == NumArgs;
	}
}

namespace UE::Core
{
	/**
	 * A printf format literal checked at compile time against the argument types: %s takes a TCHAR string,
	 * %hs an ANSI/UTF-8 string, %d/%i/%u/%x/%c an integer, %f/%e/%g a floating-point value, %p a pointer.
	 */
	template <typename CharType, typename... ArgTypes>
	class TCheckedFormatString
	{
	public:
		template <std::size_t N>
		consteval TCheckedFormatString(const CharType (&InFormat)[N])
			: Format(InFormat)
		{
			constexpr UE::Core::Private::EPrintfArgClass Classes[] = {UE::Core::Private::PrintfArgClassOf<ArgTypes>()..., UE::Core::Private::EPrintfArgClass::Invalid};
			if (!UE::Core::Private::ValidatePrintfFormat(InFormat, Classes, static_cast<int32>(sizeof...(ArgTypes))))
			{
				UE::Core::Private::PrintfFormatDoesNotMatchArguments();
			}
		}

		[[nodiscard]] constexpr const CharType* Get() const { return Format; }

	private:
		const CharType* Format;
	};
}

class CORE_API FString
{
public:
	using ElementType = TCHAR;
	using AllocatorType = FDefaultAllocator;
	using DataType = TArray<TCHAR>;

	FString() = default;
	FString(const FString&) = default;
	FString(FString&&) = default;
	FString& operator=(const FString&) = default;
	FString& operator=(FString&& Other) noexcept = default;

	FString(const TCHAR* Str);
	/** Each byte widened to one character (Latin-1); use UTF8_TO_TCHAR for UTF-8 text. */
	FString(const ANSICHAR* Str);
	FString(const UTF8CHAR* Str);
#if !PLATFORM_WINDOWS // There WIDECHAR is TCHAR.
	FString(const WIDECHAR* Str);
#endif

	FString(int32 Count, const TCHAR* Str);
	FString(int32 Count, const ANSICHAR* Str);
	FString(int32 Count, const UTF8CHAR* Str);

	explicit FString(FStringView View);
	explicit FString(FAnsiStringView View);
	explicit FString(FUtf8StringView View);

	/** A string of Count characters from Str (which need not be terminated). */
	[[nodiscard]] static FString ConstructFromPtrSize(const TCHAR* Str, int32 Count) { return FString(Count, Str); }

	FString& operator=(const TCHAR* Str);

	// Size and characters

	[[nodiscard]] int32 Len() const { return Data.Num() ? Data.Num() - 1 : 0; }
	[[nodiscard]] bool IsEmpty() const { return Data.Num() <= 1; }
	[[nodiscard]] bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	[[nodiscard]] const TCHAR* operator*() const { return Data.Num() ? Data.GetData() : TEXT(""); }
	[[nodiscard]] TCHAR* GetCharArrayData() { return Data.GetData(); }
	/** The characters with their terminator (empty for an empty string). */
	[[nodiscard]] DataType& GetCharArray() { return Data; }
	[[nodiscard]] const DataType& GetCharArray() const { return Data; }
	[[nodiscard]] std::size_t GetAllocatedSize() const { return Data.GetAllocatedSize(); }

	[[nodiscard]] TCHAR& operator[](int32 Index)
	{
		checkf(IsValidIndex(Index), TEXT("String index out of bounds: Index %d from a string with a length of %d"), Index, Len());
		return Data.GetData()[Index];
	}
	[[nodiscard]] const TCHAR& operator[](int32 Index) const
	{
		checkf(IsValidIndex(Index), TEXT("String index out of bounds: Index %d from a string with a length of %d"), Index, Len());
		return Data.GetData()[Index];
	}

	void Empty(int32 Slack = 0) { Data.Empty(Slack ? Slack + 1 : 0); }
	void Reset(int32 NewReservedSize = 0) { Data.Reset(NewReservedSize ? NewReservedSize + 1 : 0); }
	void Shrink() { Data.Shrink(); }
	void Reserve(int32 CharacterCount) { Data.Reserve(CharacterCount + 1); }

	// Appending

	FString& Append(const TCHAR* Str, int32 Count);
	FString& Append(const TCHAR* Str) { return Append(Str, FCString::Strlen(Str)); }
	FString& Append(const FString& Str) { return Append(Str.Data.GetData(), Str.Len()); }
	FString& Append(FStringView View) { return Append(View.GetData(), View.Len()); }
	FString& AppendChar(TCHAR Char) { return Append(&Char, 1); }
	FString& AppendChars(const TCHAR* Str, int32 Count) { return Append(Str, Count); }
	void AppendInt(int32 Value);

	FString& operator+=(const TCHAR* Str) { return Append(Str); }
	FString& operator+=(const FString& Str) { return Append(Str); }
	FString& operator+=(FStringView View) { return Append(View); }
	FString& operator+=(TCHAR Char) { return AppendChar(Char); }
	FString& operator+=(ANSICHAR Char) { return AppendChar(static_cast<TCHAR>(static_cast<uint8>(Char))); }

	[[nodiscard]] friend FString operator+(const FString& Lhs, const FString& Rhs) { return Concat(*Lhs, Lhs.Len(), *Rhs, Rhs.Len()); }
	[[nodiscard]] friend FString operator+(FString&& Lhs, const FString& Rhs) { return std::move(Lhs.Append(Rhs)); }
	[[nodiscard]] friend FString operator+(const FString& Lhs, const TCHAR* Rhs) { return Concat(*Lhs, Lhs.Len(), Rhs, FCString::Strlen(Rhs)); }
	[[nodiscard]] friend FString operator+(FString&& Lhs, const TCHAR* Rhs) { return std::move(Lhs.Append(Rhs)); }
	[[nodiscard]] friend FString operator+(const TCHAR* Lhs, const FString& Rhs) { return Concat(Lhs, FCString::Strlen(Lhs), *Rhs, Rhs.Len()); }

	/** Path concatenation: joins with a single '/'. */
	FString& operator/=(const TCHAR* Str) { return PathAppend(Str, FCString::Strlen(Str)); }
	FString& operator/=(const FString& Str) { return PathAppend(*Str, Str.Len()); }
	[[nodiscard]] friend FString operator/(const FString& Lhs, const TCHAR* Rhs) { FString Result(Lhs); Result /= Rhs; return Result; }
	[[nodiscard]] friend FString operator/(const FString& Lhs, const FString& Rhs) { FString Result(Lhs); Result /= Rhs; return Result; }
	[[nodiscard]] friend FString operator/(const TCHAR* Lhs, const FString& Rhs) { FString Result(Lhs); Result /= Rhs; return Result; }
	FString& PathAppend(const TCHAR* Str, int32 StrLength);

	void InsertAt(int32 Index, TCHAR Character);
	void InsertAt(int32 Index, const FString& Characters);
	void RemoveAt(int32 Index, int32 Count = 1, EAllowShrinking AllowShrinking = EAllowShrinking::Default);
	void RemoveAt(int32 Index, int32 Count, bool bAllowShrinking) { RemoveAt(Index, Count, UE::Core::Private::AllowShrinkingFromBool(bAllowShrinking)); }

	// Comparison (== ignores case; Equals and Compare are case-sensitive unless told otherwise)

	[[nodiscard]] bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	[[nodiscard]] int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;

	[[nodiscard]] friend bool operator==(const FString& Lhs, const FString& Rhs) { return Lhs.Equals(Rhs, ESearchCase::IgnoreCase); }
	[[nodiscard]] friend bool operator==(const FString& Lhs, const TCHAR* Rhs) { return FCString::Stricmp(*Lhs, Rhs ? Rhs : TEXT("")) == 0; }
	[[nodiscard]] friend bool operator<(const FString& Lhs, const FString& Rhs) { return FCString::Stricmp(*Lhs, *Rhs) < 0; }
	[[nodiscard]] friend bool operator<(const FString& Lhs, const TCHAR* Rhs) { return FCString::Stricmp(*Lhs, Rhs) < 0; }
	[[nodiscard]] friend bool operator<(const TCHAR* Lhs, const FString& Rhs) { return FCString::Stricmp(Lhs, *Rhs) < 0; }
	[[nodiscard]] friend bool operator>(const FString& Lhs, const FString& Rhs) { return FCString::Stricmp(*Lhs, *Rhs) > 0; }
	[[nodiscard]] friend bool operator<=(const FString& Lhs, const FString& Rhs) { return FCString::Stricmp(*Lhs, *Rhs) <= 0; }
	[[nodiscard]] friend bool operator>=(const FString& Lhs, const FString& Rhs) { return FCString::Stricmp(*Lhs, *Rhs) >= 0; }

	/** Case-insensitive, matching operator==. */
	[[nodiscard]] friend uint32 GetTypeHash(const FString& S) { return FCrc::Strihash_DEPRECATED(S.Len(), *S); }

	// Searching (case-insensitive unless told otherwise)

	/**
	 * The index of SubStr, or INDEX_NONE. From the start, the search begins at StartPosition; from the end,
	 * the match must end at or before StartPosition.
	 */
	[[nodiscard]] int32 Find(const TCHAR* SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	[[nodiscard]] int32 Find(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const
	{
		return Find(*SubStr, SearchCase, SearchDir, StartPosition);
	}
	[[nodiscard]] bool Contains(const TCHAR* SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const
	{
		return Find(SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}
	[[nodiscard]] bool Contains(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const
	{
		return Find(*SubStr, SearchCase, SearchDir) != INDEX_NONE;
	}

	bool FindChar(TCHAR Char, int32& Index) const;
	bool FindLastChar(TCHAR Char, int32& Index) const;

	template <typename PredicateType>
	[[nodiscard]] int32 FindLastCharByPredicate(PredicateType Pred, int32 Count) const
	{
		check(Count >= 0 && Count <= Len());
		for (int32 Index = Count - 1; Index >= 0; --Index)
		{
			if (Pred(Data.GetData()[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}
	template <typename PredicateType>
	[[nodiscard]] int32 FindLastCharByPredicate(PredicateType Pred) const { return FindLastCharByPredicate(Pred, Len()); }

	[[nodiscard]] bool StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	[[nodiscard]] bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	[[nodiscard]] bool EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	[[nodiscard]] bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	/** Splits at the first (or last) occurrence of InS; false (outputs untouched) when it does not occur. */
	bool Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const;

	/** Matches with '*' (any run) and '?' (any one character). */
	[[nodiscard]] bool MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	// Substrings (counts are clamped)

	[[nodiscard]] FString Left(int32 Count) const { return FString(Clamp(Count, 0, Len()), **this); }
	[[nodiscard]] FString LeftChop(int32 Count) const { return FString(Clamp(Len() - Count, 0, Len()), **this); }
	[[nodiscard]] FString Right(int32 Count) const { return FString(**this + Len() - Clamp(Count, 0, Len())); }
	[[nodiscard]] FString RightChop(int32 Count) const { return FString(**this + Len() - Clamp(Len() - Count, 0, Len())); }
	[[nodiscard]] FString Mid(int32 Start, int32 Count = 0x7fffffff) const;

	void LeftInline(int32 Count, EAllowShrinking AllowShrinking = EAllowShrinking::Default);
	void LeftChopInline(int32 Count, EAllowShrinking AllowShrinking = EAllowShrinking::Default);
	void RightInline(int32 Count, EAllowShrinking AllowShrinking = EAllowShrinking::Default);
	void RightChopInline(int32 Count, EAllowShrinking AllowShrinking = EAllowShrinking::Default);
	void MidInline(int32 Start, int32 Count = 0x7fffffff, EAllowShrinking AllowShrinking = EAllowShrinking::Default);

	bool RemoveFromStart(const TCHAR* InPrefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromStart(const FString& InPrefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) { return RemoveFromStart(*InPrefix, SearchCase); }
	bool RemoveFromEnd(const TCHAR* InSuffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	bool RemoveFromEnd(const FString& InSuffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) { return RemoveFromEnd(*InSuffix, SearchCase); }

	// Transformations

	[[nodiscard]] FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	/** Replaces every occurrence in place; returns how many. An empty From replaces nothing. */
	int32 ReplaceInline(const TCHAR* SearchText, const TCHAR* ReplacementText, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);
	void ReplaceCharInline(TCHAR SearchChar, TCHAR ReplacementChar, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase);

	[[nodiscard]] FString ToUpper() const&;
	[[nodiscard]] FString ToUpper() &&;
	void ToUpperInline();
	[[nodiscard]] FString ToLower() const&;
	[[nodiscard]] FString ToLower() &&;
	void ToLowerInline();

	[[nodiscard]] FString TrimStart() const&;
	[[nodiscard]] FString TrimStart() &&;
	void TrimStartInline();
	[[nodiscard]] FString TrimEnd() const&;
	[[nodiscard]] FString TrimEnd() &&;
	void TrimEndInline();
	[[nodiscard]] FString TrimStartAndEnd() const&;
	[[nodiscard]] FString TrimStartAndEnd() &&;
	void TrimStartAndEndInline();
	/** Removes one pair of enclosing double quotes (or a leading/trailing one alone). */
	[[nodiscard]] FString TrimQuotes(bool* bQuotesRemoved = nullptr) const;
	void TrimQuotesInline(bool* bQuotesRemoved = nullptr);
	/** Removes CharacterToTrim from the start and end. */
	[[nodiscard]] FString TrimChar(TCHAR CharacterToTrim, bool* bCharRemoved = nullptr) const;

	[[nodiscard]] FString LeftPad(int32 ChCount) const;
	[[nodiscard]] FString RightPad(int32 ChCount) const;

	[[nodiscard]] FString Reverse() const;
	void ReverseString();

	// Splitting and joining

	/** Splits at each Delim (case-sensitive). With InCullEmpty, empty pieces are dropped. An empty string gives no piece. */
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delim, bool InCullEmpty = true) const;
	/** Splits at whichever delimiter of the list matches first at each position. */
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool InCullEmpty = true) const;
	/** Splits at spaces, tabs and line breaks (and ExtraDelim when given). */
	int32 ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* ExtraDelim = nullptr, bool InCullEmpty = true) const;
	/** Splits at "\r\n", "\r" and "\n". */
	int32 ParseIntoArrayLines(TArray<FString>& OutArray, bool InCullEmpty = true) const;

	/** Concatenates the elements (anything FString can append) with Separator between them. */
	template <typename RangeType>
	[[nodiscard]] static FString Join(const RangeType& Range, const TCHAR* Separator)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Element : Range)
		{
			if (!bFirst)
			{
				Result += Separator;
			}
			bFirst = false;
			Result += Element;
		}
		return Result;
	}

	template <typename RangeType, typename ProjectionType>
	[[nodiscard]] static FString JoinBy(const RangeType& Range, const TCHAR* Separator, ProjectionType Proj)
	{
		FString Result;
		bool bFirst = true;
		for (const auto& Element : Range)
		{
			if (!bFirst)
			{
				Result += Separator;
			}
			bFirst = false;
			Result += Proj(Element);
		}
		return Result;
	}

	// Numbers and characters

	[[nodiscard]] static FString FromInt(int32 Num);
	/** The value with "%f", trailing zeros removed down to InMinFractionalDigits ("1.0", "0.25", "-3.5"). */
	[[nodiscard]] static FString SanitizeFloat(double InFloat, int32 InMinFractionalDigits = 1);
	[[nodiscard]] static FString Chr(TCHAR Ch);
	[[nodiscard]] static FString ChrN(int32 NumCharacters, TCHAR Char);

	/** False for an empty string; otherwise an optional sign, digits and at most one '.'. */
	[[nodiscard]] bool IsNumeric() const;
	[[nodiscard]] bool ToBool() const { return FCString::ToBool(**this); }

	// Formatting

	/** printf with the engine's rules: %s takes a TCHAR string, %hs an ANSI string; the format must be a literal. */
	template <typename... Types>
	[[nodiscard]] static FString Printf(UE::Core::TCheckedFormatString<TCHAR, std::type_identity_t<Types>...> Fmt, Types... Args)
	{
		static_assert((UE::Core::Private::TIsValidPrintfArg_V<Types> && ...), "Invalid argument(s) passed to FString::Printf: pass *String for an FString");
		const UE::Core::Private::FPrintfArg ArgArray[] = {UE::Core::Private::FPrintfArg(Args)..., UE::Core::Private::FPrintfArg()};
		FString Result;
		Result.AppendfImpl(Fmt.Get(), ArgArray, static_cast<int32>(sizeof...(Types)));
		return Result;
	}

	template <typename... Types>
	FString& Appendf(UE::Core::TCheckedFormatString<TCHAR, std::type_identity_t<Types>...> Fmt, Types... Args)
	{
		static_assert((UE::Core::Private::TIsValidPrintfArg_V<Types> && ...), "Invalid argument(s) passed to FString::Appendf: pass *String for an FString");
		const UE::Core::Private::FPrintfArg ArgArray[] = {UE::Core::Private::FPrintfArg(Args)..., UE::Core::Private::FPrintfArg()};
		AppendfImpl(Fmt.Get(), ArgArray, static_cast<int32>(sizeof...(Types)));
		return *this;
	}

	/** Formats captured arguments; used by Printf and by the logging macros. */
	void AppendfImpl(const TCHAR* Fmt, const UE::Core::Private::FPrintfArg* Args, int32 NumArgs);
	/** Formats a C variable argument list (printf types: int, long long, double, TCHAR*, ...). */
	void AppendfV(const TCHAR* Fmt, va_list ArgPtr);

private:
	static int32 Clamp(int32 Value, int32 Min, int32 Max) { return Value < Min ? Min : (Value > Max ? Max : Value); }
	static FString Concat(const TCHAR* Lhs, int32 LhsLen, const TCHAR* Rhs, int32 RhsLen);

	DataType Data;
};

[[nodiscard]] inline const TCHAR* GetData(const FString& String)
{
	return *String;
}

[[nodiscard]] inline TCHAR* GetData(FString& String)
{
	return String.GetCharArray().GetData();
}

[[nodiscard]] inline int32 GetNum(const FString& String)
{
	return String.Len();
}

// Lex: conversions between values and their text.

[[nodiscard]] inline FString LexToString(const FString& Value) { return Value; }
[[nodiscard]] inline FString LexToString(FString&& Value) { return std::move(Value); }
[[nodiscard]] inline FString LexToString(const TCHAR* Value) { return FString(Value); }
[[nodiscard]] CORE_API FString LexToString(bool Value);
[[nodiscard]] CORE_API FString LexToString(float Value);
[[nodiscard]] CORE_API FString LexToString(double Value);
[[nodiscard]] CORE_API FString LexToString(int8 Value);
[[nodiscard]] CORE_API FString LexToString(int16 Value);
[[nodiscard]] CORE_API FString LexToString(int32 Value);
[[nodiscard]] CORE_API FString LexToString(long Value);
[[nodiscard]] CORE_API FString LexToString(long long Value);
[[nodiscard]] CORE_API FString LexToString(uint8 Value);
[[nodiscard]] CORE_API FString LexToString(uint16 Value);
[[nodiscard]] CORE_API FString LexToString(uint32 Value);
[[nodiscard]] CORE_API FString LexToString(unsigned long Value);
[[nodiscard]] CORE_API FString LexToString(unsigned long long Value);

/** A float or double with the precision needed to read back the same value. */
[[nodiscard]] CORE_API FString LexToSanitizedString(double Value);

CORE_API void LexFromString(int8& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(int16& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(int32& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(int64& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint8& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint16& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint32& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(uint64& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(float& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(double& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(bool& OutValue, const TCHAR* Buffer);
CORE_API void LexFromString(FString& OutValue, const TCHAR* Buffer);

/**
 * True when the whole text is a number that fits the type (integers take no fraction); OutValue is then set.
 * Booleans accept true/false, yes/no, on/off and numbers.
 */
CORE_API bool LexTryParseString(int8& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(int16& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(int32& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(int64& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(uint8& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(uint16& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(uint32& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(uint64& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(float& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(double& OutValue, const TCHAR* Buffer);
CORE_API bool LexTryParseString(bool& OutValue, const TCHAR* Buffer);

template <typename T>
inline void LexFromString(T& OutValue, const FString& Buffer) { LexFromString(OutValue, *Buffer); }
template <typename T>
inline bool LexTryParseString(T& OutValue, const FString& Buffer) { return LexTryParseString(OutValue, *Buffer); }

/** FStrings sort with operator<; this spelling sorts by exact characters. */
struct FStringCaseSensitiveLess
{
	bool operator()(const FString& A, const FString& B) const { return A.Compare(B, ESearchCase::CaseSensitive) < 0; }
};

// Bytes as hexadecimal text, two digits a byte, most significant nibble first.

/** Upper-case digits ("0A1B"). */
[[nodiscard]] CORE_API FString BytesToHex(const uint8* Bytes, int32 Count);
/** Lower-case digits ("0a1b"). */
[[nodiscard]] CORE_API FString BytesToHexLower(const uint8* Bytes, int32 Count);
