#include "Containers/UnrealString.h"

#include "Containers/StringConv.h"

#include <cmath>
#include <cstdio>
#include <string>

using UE::Core::Private::FPrintfArg;

namespace
{
	// Widths and precisions beyond this are clamped, so that a hostile format cannot ask for gigabytes.
	constexpr int32 MaxFieldWidth = 1 << 16;

	struct FFormatSpec
	{
		bool bLeftAlign = false;
		bool bPlus = false;
		bool bSpace = false;
		bool bZeroPad = false;
		bool bAlternate = false;
		int32 Width = -1;
		int32 Precision = -1;
		int32 LengthBytes = 0; // from h/hh/l/ll/z/j/t: 1, 2, 8; 0 when none
		bool bShortString = false; // %hs
		TCHAR Conversion = 0;
	};

	// Typed arguments captured by Printf.
	class FArraySource
	{
	public:
		FArraySource(const FPrintfArg* InArgs, int32 InNum) : Args(InArgs), NumArgs(InNum) {}

		FPrintfArg Next(const FFormatSpec&)
		{
			return Index < NumArgs ? Args[Index++] : FPrintfArg();
		}
		int32 NextInt()
		{
			const FPrintfArg Arg = Index < NumArgs ? Args[Index++] : FPrintfArg();
			return Arg.Kind == FPrintfArg::EKind::Signed ? static_cast<int32>(Arg.Signed) : static_cast<int32>(Arg.Unsigned);
		}

	private:
		const FPrintfArg* Args;
		int32 NumArgs;
		int32 Index = 0;
	};

	// A C variable argument list, read with the types the conversions imply.
	class FVaListSource
	{
	public:
		explicit FVaListSource(va_list InArgs) { va_copy(Args, InArgs); }
		~FVaListSource() { va_end(Args); }
		FVaListSource(const FVaListSource&) = delete;
		FVaListSource& operator=(const FVaListSource&) = delete;

		FPrintfArg Next(const FFormatSpec& Spec)
		{
			switch (Spec.Conversion)
			{
			case u'd': case u'i':
				if (Spec.LengthBytes == 8) { return FPrintfArg(static_cast<int64>(va_arg(Args, long long))); }
				if (Spec.LengthBytes == 2) { return FPrintfArg(static_cast<int16>(va_arg(Args, int))); }
				if (Spec.LengthBytes == 1) { return FPrintfArg(static_cast<int8>(va_arg(Args, int))); }
				return FPrintfArg(static_cast<int32>(va_arg(Args, int)));
			case u'u': case u'x': case u'X': case u'o':
				if (Spec.LengthBytes == 8) { return FPrintfArg(static_cast<uint64>(va_arg(Args, unsigned long long))); }
				if (Spec.LengthBytes == 2) { return FPrintfArg(static_cast<uint16>(va_arg(Args, unsigned int))); }
				if (Spec.LengthBytes == 1) { return FPrintfArg(static_cast<uint8>(va_arg(Args, unsigned int))); }
				return FPrintfArg(static_cast<uint32>(va_arg(Args, unsigned int)));
			case u'c':
				return FPrintfArg(static_cast<TCHAR>(va_arg(Args, int)));
			case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A':
				return FPrintfArg(va_arg(Args, double));
			case u's': case u'S':
				if (Spec.bShortString) { return FPrintfArg(va_arg(Args, const ANSICHAR*)); }
				return FPrintfArg(va_arg(Args, const TCHAR*));
			case u'p':
				return FPrintfArg(va_arg(Args, const void*));
			default:
				return FPrintfArg();
			}
		}
		int32 NextInt() { return va_arg(Args, int); }

	private:
		va_list Args;
	};

	void AppendAscii(TArray<TCHAR>& Out, const char* Text, std::size_t Len)
	{
		for (std::size_t Index = 0; Index < Len; ++Index)
		{
			Out.Add(static_cast<TCHAR>(static_cast<uint8>(Text[Index])));
		}
	}

	void AppendPadded(TArray<TCHAR>& Out, const TCHAR* Text, int32 Len, const FFormatSpec& Spec)
	{
		const int32 Pad = Spec.Width > Len ? Spec.Width - Len : 0;
		if (!Spec.bLeftAlign)
		{
			for (int32 Index = 0; Index < Pad; ++Index)
			{
				Out.Add(TEXT(' '));
			}
		}
		Out.Append(Text, Len);
		if (Spec.bLeftAlign)
		{
			for (int32 Index = 0; Index < Pad; ++Index)
			{
				Out.Add(TEXT(' '));
			}
		}
	}

	// Formats one numeric conversion with the C library, from a format rebuilt with resolved width and precision.
	template <typename ValueType>
	void AppendWithSnprintf(TArray<TCHAR>& Out, const FFormatSpec& Spec, const char* Length, char Conversion, ValueType Value)
	{
		std::string Fmt = "%";
		if (Spec.bLeftAlign) { Fmt += '-'; }
		if (Spec.bPlus) { Fmt += '+'; }
		if (Spec.bSpace) { Fmt += ' '; }
		if (Spec.bZeroPad) { Fmt += '0'; }
		if (Spec.bAlternate) { Fmt += '#'; }
		if (Spec.Width >= 0) { Fmt += std::to_string(Spec.Width); }
		if (Spec.Precision >= 0) { Fmt += '.'; Fmt += std::to_string(Spec.Precision); }
		Fmt += Length;
		Fmt += Conversion;

		char Small[128];
		const int Needed = std::snprintf(Small, sizeof(Small), Fmt.c_str(), Value);
		if (Needed < 0)
		{
			return;
		}
		if (static_cast<std::size_t>(Needed) < sizeof(Small))
		{
			AppendAscii(Out, Small, static_cast<std::size_t>(Needed));
			return;
		}
		std::string Big(static_cast<std::size_t>(Needed) + 1, '\0');
		std::snprintf(Big.data(), Big.size(), Fmt.c_str(), Value);
		AppendAscii(Out, Big.data(), static_cast<std::size_t>(Needed));
	}

	int64 AsSigned(const FPrintfArg& Arg)
	{
		switch (Arg.Kind)
		{
		case FPrintfArg::EKind::Signed:
			return Arg.Signed;
		case FPrintfArg::EKind::Unsigned:
			// Read at the argument's own width, as a signed value of that width.
			switch (Arg.Size)
			{
			case 1: return static_cast<int8>(Arg.Unsigned);
			case 2: return static_cast<int16>(Arg.Unsigned);
			case 4: return static_cast<int32>(Arg.Unsigned);
			default: return static_cast<int64>(Arg.Unsigned);
			}
		case FPrintfArg::EKind::Float:
			return static_cast<int64>(Arg.Float);
		default:
			return 0;
		}
	}

	uint64 AsUnsigned(const FPrintfArg& Arg)
	{
		switch (Arg.Kind)
		{
		case FPrintfArg::EKind::Unsigned:
			return Arg.Unsigned;
		case FPrintfArg::EKind::Signed:
			switch (Arg.Size)
			{
			case 1: return static_cast<uint8>(Arg.Signed);
			case 2: return static_cast<uint16>(Arg.Signed);
			case 4: return static_cast<uint32>(Arg.Signed);
			default: return static_cast<uint64>(Arg.Signed);
			}
		case FPrintfArg::EKind::Float:
			return static_cast<uint64>(Arg.Float);
		default:
			return 0;
		}
	}

	template <typename SourceType>
	void FormatInto(TArray<TCHAR>& Out, const TCHAR* Fmt, SourceType& Source)
	{
		if (!Fmt)
		{
			return;
		}
		const TCHAR* P = Fmt;
		while (*P)
		{
			if (*P != TEXT('%'))
			{
				const TCHAR* RunStart = P;
				while (*P && *P != TEXT('%'))
				{
					++P;
				}
				Out.Append(RunStart, static_cast<int32>(P - RunStart));
				continue;
			}

			const TCHAR* SpecStart = P;
			++P;
			if (*P == TEXT('%'))
			{
				Out.Add(TEXT('%'));
				++P;
				continue;
			}

			FFormatSpec Spec;
			for (;; ++P)
			{
				if (*P == TEXT('-')) { Spec.bLeftAlign = true; }
				else if (*P == TEXT('+')) { Spec.bPlus = true; }
				else if (*P == TEXT(' ')) { Spec.bSpace = true; }
				else if (*P == TEXT('0')) { Spec.bZeroPad = true; }
				else if (*P == TEXT('#')) { Spec.bAlternate = true; }
				else { break; }
			}
			if (*P == TEXT('*'))
			{
				Spec.Width = Source.NextInt();
				if (Spec.Width < 0)
				{
					Spec.bLeftAlign = true;
					Spec.Width = Spec.Width == INT32_MIN ? MaxFieldWidth : -Spec.Width;
				}
				++P;
			}
			else if (*P >= TEXT('0') && *P <= TEXT('9'))
			{
				Spec.Width = 0;
				for (; *P >= TEXT('0') && *P <= TEXT('9'); ++P)
				{
					Spec.Width = Spec.Width < MaxFieldWidth ? Spec.Width * 10 + (*P - TEXT('0')) : MaxFieldWidth;
				}
			}
			if (Spec.Width > MaxFieldWidth)
			{
				Spec.Width = MaxFieldWidth;
			}
			if (*P == TEXT('.'))
			{
				++P;
				Spec.Precision = 0;
				if (*P == TEXT('*'))
				{
					Spec.Precision = Source.NextInt();
					if (Spec.Precision < 0)
					{
						Spec.Precision = -1;
					}
					++P;
				}
				else
				{
					for (; *P >= TEXT('0') && *P <= TEXT('9'); ++P)
					{
						Spec.Precision = Spec.Precision < MaxFieldWidth ? Spec.Precision * 10 + (*P - TEXT('0')) : MaxFieldWidth;
					}
				}
				if (Spec.Precision > MaxFieldWidth)
				{
					Spec.Precision = MaxFieldWidth;
				}
			}
			for (;; ++P)
			{
				if (*P == TEXT('h'))
				{
					Spec.LengthBytes = Spec.LengthBytes == 2 ? 1 : 2;
					Spec.bShortString = true;
				}
				else if (*P == TEXT('l') || *P == TEXT('z') || *P == TEXT('j') || *P == TEXT('t') || *P == TEXT('q') || *P == TEXT('L'))
				{
					Spec.LengthBytes = 8;
				}
				else
				{
					break;
				}
			}
			if (*P == 0)
			{
				// A dangling '%' at the end: keep it as text.
				Out.Append(SpecStart, static_cast<int32>(P - SpecStart));
				break;
			}
			Spec.Conversion = *P++;

			switch (Spec.Conversion)
			{
			case u'd':
			case u'i':
			{
				const FPrintfArg Arg = Source.Next(Spec);
				if (Arg.Kind != FPrintfArg::EKind::None)
				{
					AppendWithSnprintf(Out, Spec, "ll", 'd', static_cast<long long>(AsSigned(Arg)));
				}
				break;
			}
			case u'u':
			case u'x':
			case u'X':
			case u'o':
			{
				const FPrintfArg Arg = Source.Next(Spec);
				if (Arg.Kind != FPrintfArg::EKind::None)
				{
					AppendWithSnprintf(Out, Spec, "ll", static_cast<char>(Spec.Conversion), static_cast<unsigned long long>(AsUnsigned(Arg)));
				}
				break;
			}
			case u'c':
			{
				const FPrintfArg Arg = Source.Next(Spec);
				if (Arg.Kind != FPrintfArg::EKind::None)
				{
					const TCHAR Char = static_cast<TCHAR>(AsUnsigned(Arg));
					AppendPadded(Out, &Char, 1, Spec);
				}
				break;
			}
			case u'f':
			case u'F':
			case u'e':
			case u'E':
			case u'g':
			case u'G':
			case u'a':
			case u'A':
			{
				const FPrintfArg Arg = Source.Next(Spec);
				if (Arg.Kind != FPrintfArg::EKind::None)
				{
					const double Value = Arg.Kind == FPrintfArg::EKind::Float ? Arg.Float
						: Arg.Kind == FPrintfArg::EKind::Signed ? static_cast<double>(Arg.Signed)
						: static_cast<double>(Arg.Unsigned);
					AppendWithSnprintf(Out, Spec, "", static_cast<char>(Spec.Conversion), Value);
				}
				break;
			}
			case u's':
			case u'S':
			{
				const FPrintfArg Arg = Source.Next(Spec);
				if (Arg.Kind == FPrintfArg::EKind::None)
				{
					break;
				}
				TArray<TCHAR> Text;
				if (Arg.Kind == FPrintfArg::EKind::TcharString && Arg.TcharString)
				{
					Text.Append(Arg.TcharString, FCString::Strlen(Arg.TcharString));
				}
				else if (Arg.Kind == FPrintfArg::EKind::AnsiString && Arg.AnsiString)
				{
					// ANSI text: each byte is one character, as the engine widens it.
					UE::Core::Private::AppendAnsiAsUtf16(Arg.AnsiString, FCStringAnsi::Strlen(Arg.AnsiString), Text);
				}
				else if (Arg.Kind == FPrintfArg::EKind::TcharString || Arg.Kind == FPrintfArg::EKind::AnsiString || Arg.Kind == FPrintfArg::EKind::Pointer)
				{
					Text.Append(TEXT("(null)"), 6);
				}
				else
				{
					Text.Append(TEXT("(invalid)"), 9);
				}
				const int32 Len = Spec.Precision >= 0 && Spec.Precision < Text.Num() ? Spec.Precision : Text.Num();
				AppendPadded(Out, Text.GetData(), Len, Spec);
				break;
			}
			case u'p':
			{
				const FPrintfArg Arg = Source.Next(Spec);
				if (Arg.Kind != FPrintfArg::EKind::None)
				{
					const void* Pointer = Arg.Kind == FPrintfArg::EKind::Pointer ? Arg.Pointer
						: Arg.Kind == FPrintfArg::EKind::TcharString ? static_cast<const void*>(Arg.TcharString)
						: Arg.Kind == FPrintfArg::EKind::AnsiString ? static_cast<const void*>(Arg.AnsiString)
						: nullptr;
					AppendWithSnprintf(Out, Spec, "", 'p', Pointer);
				}
				break;
			}
			default:
				// Unknown conversion: keep the text as written.
				Out.Append(SpecStart, static_cast<int32>(P - SpecStart));
				break;
			}
		}
	}

	bool MatchesAt(const TCHAR* Text, const TCHAR* Find, int32 FindLen, ESearchCase::Type SearchCase)
	{
		return SearchCase == ESearchCase::CaseSensitive ? FCString::Strncmp(Text, Find, FindLen) == 0 : FCString::Strnicmp(Text, Find, FindLen) == 0;
	}
}

int32 UE::Core::Private::GetVarArgsTchar(TCHAR* Dest, SIZE_T DestSize, const TCHAR* Fmt, va_list ArgPtr)
{
	TArray<TCHAR> Out;
	FVaListSource Source(ArgPtr);
	FormatInto(Out, Fmt, Source);
	if (DestSize == 0)
	{
		return -1;
	}
	const bool bFits = static_cast<SIZE_T>(Out.Num()) < DestSize;
	const int32 Count = bFits ? Out.Num() : static_cast<int32>(DestSize - 1);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Dest[Index] = Out[Index];
	}
	Dest[Count] = 0;
	return bFits ? Count : -1;
}

// Construction

FString::FString(const TCHAR* Str)
{
	if (Str && *Str)
	{
		const int32 Len = FCString::Strlen(Str);
		Data.Reserve(Len + 1);
		Data.Append(Str, Len);
		Data.Add(0);
	}
}

FString::FString(const ANSICHAR* Str)
	: FString(Str ? FCStringAnsi::Strlen(Str) : 0, Str)
{
}

FString::FString(const UTF8CHAR* Str)
	: FString(Str ? FCStringUtf8::Strlen(Str) : 0, Str)
{
}

FString::FString(const WIDECHAR* Str)
{
	if (Str && *Str)
	{
		UE::Core::Private::AppendUtf32AsUtf16(reinterpret_cast<const char32_t*>(Str), FCStringWide::Strlen(Str), Data);
		Data.Add(0);
	}
}

FString::FString(int32 Count, const TCHAR* Str)
{
	// Exactly Count characters, U+0000 included: a length-delimited text keeps what follows an embedded NUL.
	if (Str && Count > 0)
	{
		Data.Reserve(Count + 1);
		Data.Append(Str, Count);
		Data.Add(0);
	}
}

FString::FString(int32 Count, const ANSICHAR* Str)
{
	if (Str && Count > 0)
	{
		UE::Core::Private::AppendAnsiAsUtf16(Str, Count, Data);
		Data.Add(0);
	}
}

FString::FString(int32 Count, const UTF8CHAR* Str)
{
	if (Str && Count > 0)
	{
		UE::Core::Private::AppendUtf8AsUtf16(reinterpret_cast<const ANSICHAR*>(Str), Count, Data);
		if (Data.Num() > 0)
		{
			Data.Add(0);
		}
	}
}

FString::FString(FStringView View)
	: FString(View.Len(), View.GetData())
{
}

FString::FString(FAnsiStringView View)
	: FString(View.Len(), View.GetData())
{
}

FString::FString(FUtf8StringView View)
	: FString(View.Len(), View.GetData())
{
}

FString& FString::operator=(const TCHAR* Str)
{
	if (Str != **this)
	{
		FString Copy(Str);
		*this = std::move(Copy);
	}
	return *this;
}

// Appending

FString& FString::Append(const TCHAR* Str, int32 Count)
{
	check(Count >= 0);
	if (!Str || Count <= 0)
	{
		return *this;
	}
	if (Data.Num() > 0 && Str >= Data.GetData() && Str < Data.GetData() + Data.Num())
	{
		// Appending part of this string: copy it first, the storage may move.
		const TArray<TCHAR> Copy(Str, Count);
		return Append(Copy.GetData(), Count);
	}
	const int32 OldLen = Len();
	const int32 Needed = OldLen + Count + 1;
	if (Needed > Data.Max())
	{
		// Grow geometrically so that appending piece by piece stays linear.
		Data.Reserve(Needed > Data.Max() * 2 ? Needed : Data.Max() * 2);
	}
	if (Data.Num() > 0)
	{
		Data.RemoveAt(OldLen, 1, EAllowShrinking::No); // the terminator
	}
	Data.Append(Str, Count);
	Data.Add(0);
	return *this;
}

void FString::AppendInt(int32 Value)
{
	*this += FromInt(Value);
}

FString FString::Concat(const TCHAR* Lhs, int32 LhsLen, const TCHAR* Rhs, int32 RhsLen)
{
	FString Result;
	if (LhsLen + RhsLen > 0)
	{
		Result.Data.Reserve(LhsLen + RhsLen + 1);
		Result.Data.Append(Lhs, LhsLen);
		Result.Data.Append(Rhs, RhsLen);
		Result.Data.Add(0);
	}
	return Result;
}

FString& FString::PathAppend(const TCHAR* Str, int32 StrLength)
{
	const int32 OldLen = Len();
	if (StrLength == 0)
	{
		if (OldLen > 0 && Data[OldLen - 1] != TEXT('/') && Data[OldLen - 1] != TEXT('\\'))
		{
			AppendChar(TEXT('/'));
		}
		return *this;
	}
	if (OldLen > 0 && Data[OldLen - 1] != TEXT('/') && Data[OldLen - 1] != TEXT('\\') && Str[0] != TEXT('/'))
	{
		AppendChar(TEXT('/'));
	}
	return Append(Str, StrLength);
}

void FString::InsertAt(int32 Index, TCHAR Character)
{
	InsertAt(Index, Chr(Character));
}

void FString::InsertAt(int32 Index, const FString& Characters)
{
	checkf(Index >= 0 && Index <= Len(), TEXT("InsertAt index %d out of bounds (length %d)"), Index, Len());
	if (Characters.IsEmpty())
	{
		return;
	}
	if (Data.Num() == 0)
	{
		*this = Characters;
		return;
	}
	Data.Insert(Characters.Data.GetData(), Characters.Len(), Index);
}

void FString::RemoveAt(int32 Index, int32 Count, EAllowShrinking AllowShrinking)
{
	checkf(Index >= 0 && Count >= 0 && Index + Count <= Len(), TEXT("RemoveAt out of bounds: index %d, count %d, length %d"), Index, Count, Len());
	if (Count == 0)
	{
		return;
	}
	Data.RemoveAt(Index, Count, AllowShrinking);
	if (Data.Num() == 1)
	{
		Data.Empty();
	}
}

// Comparison

bool FString::Equals(const FString& Other, ESearchCase::Type SearchCase) const
{
	return Len() == Other.Len() && Compare(Other, SearchCase) == 0;
}

int32 FString::Compare(const FString& Other, ESearchCase::Type SearchCase) const
{
	// Over every character of both lengths, so that text after an embedded NUL still counts.
	const TCHAR* A = **this;
	const TCHAR* B = *Other;
	const int32 Common = Len() < Other.Len() ? Len() : Other.Len();
	for (int32 Index = 0; Index < Common; ++Index)
	{
		const uint32 CharA = SearchCase == ESearchCase::CaseSensitive ? uint32(A[Index]) : uint32(TChar<TCHAR>::ToLower(A[Index]));
		const uint32 CharB = SearchCase == ESearchCase::CaseSensitive ? uint32(B[Index]) : uint32(TChar<TCHAR>::ToLower(B[Index]));
		if (CharA != CharB)
		{
			return CharA < CharB ? -1 : 1;
		}
	}
	return Len() == Other.Len() ? 0 : (Len() < Other.Len() ? -1 : 1);
}

// Searching

int32 FString::Find(const TCHAR* SubStr, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir, int32 StartPosition) const
{
	if (!SubStr)
	{
		return INDEX_NONE;
	}
	const int32 SubLen = FCString::Strlen(SubStr);
	const int32 MyLen = Len();
	if (SearchDir == ESearchDir::FromStart)
	{
		int32 Start = 0;
		if (StartPosition != INDEX_NONE && MyLen > 0)
		{
			Start = Clamp(StartPosition, 0, MyLen - 1);
		}
		for (int32 Index = Start; Index + SubLen <= MyLen; ++Index)
		{
			if (MatchesAt(**this + Index, SubStr, SubLen, SearchCase))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	// From the end: the match must end at or before StartPosition.
	int32 End = MyLen;
	if (StartPosition >= 0 && StartPosition < MyLen)
	{
		End = StartPosition;
	}
	for (int32 Index = End - (SubLen > 0 ? SubLen : 1); Index >= 0; --Index)
	{
		if (MatchesAt(**this + Index, SubStr, SubLen, SearchCase))
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

bool FString::FindChar(TCHAR Char, int32& Index) const
{
	for (int32 I = 0; I < Len(); ++I)
	{
		if (Data[I] == Char)
		{
			Index = I;
			return true;
		}
	}
	Index = INDEX_NONE;
	return false;
}

bool FString::FindLastChar(TCHAR Char, int32& Index) const
{
	for (int32 I = Len() - 1; I >= 0; --I)
	{
		if (Data[I] == Char)
		{
			Index = I;
			return true;
		}
	}
	Index = INDEX_NONE;
	return false;
}

bool FString::StartsWith(const TCHAR* Prefix, ESearchCase::Type SearchCase) const
{
	if (!Prefix || !*Prefix)
	{
		return false;
	}
	const int32 PrefixLen = FCString::Strlen(Prefix);
	return PrefixLen <= Len() && MatchesAt(**this, Prefix, PrefixLen, SearchCase);
}

bool FString::StartsWith(const FString& Prefix, ESearchCase::Type SearchCase) const
{
	return !Prefix.IsEmpty() && StartsWith(*Prefix, SearchCase);
}

bool FString::EndsWith(const TCHAR* Suffix, ESearchCase::Type SearchCase) const
{
	if (!Suffix || !*Suffix)
	{
		return false;
	}
	const int32 SuffixLen = FCString::Strlen(Suffix);
	return SuffixLen <= Len() && MatchesAt(**this + Len() - SuffixLen, Suffix, SuffixLen, SearchCase);
}

bool FString::EndsWith(const FString& Suffix, ESearchCase::Type SearchCase) const
{
	return !Suffix.IsEmpty() && EndsWith(*Suffix, SearchCase);
}

bool FString::Split(const FString& InS, FString* LeftS, FString* RightS, ESearchCase::Type SearchCase, ESearchDir::Type SearchDir) const
{
	const int32 InPos = Find(InS, SearchCase, SearchDir);
	if (InPos < 0)
	{
		return false;
	}
	// Copy first: an output may be this string.
	const FString Left = FString(InPos, **this);
	const FString Right = FString(**this + InPos + InS.Len());
	if (LeftS)
	{
		*LeftS = Left;
	}
	if (RightS)
	{
		*RightS = Right;
	}
	return true;
}

namespace
{
	bool WildcardMatch(const TCHAR* Text, int32 TextLen, const TCHAR* Pattern, int32 PatternLen, ESearchCase::Type SearchCase)
	{
		// Iterative matcher with backtracking to the last '*'.
		int32 T = 0;
		int32 P = 0;
		int32 StarP = -1;
		int32 StarT = 0;
		while (T < TextLen)
		{
			if (P < PatternLen && Pattern[P] == TEXT('*'))
			{
				StarP = P++;
				StarT = T;
			}
			else if (P < PatternLen && (Pattern[P] == TEXT('?') || (SearchCase == ESearchCase::CaseSensitive ? Pattern[P] == Text[T] : FChar::ToLower(Pattern[P]) == FChar::ToLower(Text[T]))))
			{
				++P;
				++T;
			}
			else if (StarP >= 0)
			{
				P = StarP + 1;
				T = ++StarT;
			}
			else
			{
				return false;
			}
		}
		while (P < PatternLen && Pattern[P] == TEXT('*'))
		{
			++P;
		}
		return P == PatternLen;
	}
}

bool FString::MatchesWildcard(const FString& Wildcard, ESearchCase::Type SearchCase) const
{
	return WildcardMatch(**this, Len(), *Wildcard, Wildcard.Len(), SearchCase);
}

// Substrings

FString FString::Mid(int32 Start, int32 Count) const
{
	const int32 MyLen = Len();
	const int32 From = Clamp(Start, 0, MyLen);
	int64 End = static_cast<int64>(From) + (Count < 0 ? 0 : Count);
	if (Start < 0 && Count >= 0)
	{
		// A negative start eats into the count, as the engine's clamping of [Start, Start + Count).
		End = static_cast<int64>(Start) + Count;
		if (End < From)
		{
			End = From;
		}
	}
	if (End > MyLen)
	{
		End = MyLen;
	}
	return FString(static_cast<int32>(End - From), **this + From);
}

void FString::LeftInline(int32 Count, EAllowShrinking AllowShrinking)
{
	const int32 MyLen = Len();
	const int32 NewLen = Clamp(Count, 0, MyLen);
	if (NewLen < MyLen)
	{
		RemoveAt(NewLen, MyLen - NewLen, AllowShrinking);
	}
}

void FString::LeftChopInline(int32 Count, EAllowShrinking AllowShrinking)
{
	LeftInline(Len() - Count, AllowShrinking);
}

void FString::RightInline(int32 Count, EAllowShrinking AllowShrinking)
{
	const int32 MyLen = Len();
	const int32 Keep = Clamp(Count, 0, MyLen);
	if (Keep < MyLen)
	{
		RemoveAt(0, MyLen - Keep, AllowShrinking);
	}
}

void FString::RightChopInline(int32 Count, EAllowShrinking AllowShrinking)
{
	const int32 MyLen = Len();
	const int32 Remove = Clamp(Count, 0, MyLen);
	if (Remove > 0)
	{
		RemoveAt(0, Remove, AllowShrinking);
	}
}

void FString::MidInline(int32 Start, int32 Count, EAllowShrinking AllowShrinking)
{
	*this = Mid(Start, Count);
	if (AllowShrinking == EAllowShrinking::Yes)
	{
		Shrink();
	}
}

bool FString::RemoveFromStart(const TCHAR* InPrefix, ESearchCase::Type SearchCase)
{
	if (!InPrefix || !*InPrefix || !StartsWith(InPrefix, SearchCase))
	{
		return false;
	}
	RemoveAt(0, FCString::Strlen(InPrefix));
	return true;
}

bool FString::RemoveFromEnd(const TCHAR* InSuffix, ESearchCase::Type SearchCase)
{
	if (!InSuffix || !*InSuffix || !EndsWith(InSuffix, SearchCase))
	{
		return false;
	}
	LeftChopInline(FCString::Strlen(InSuffix));
	return true;
}

// Transformations

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase::Type SearchCase) const
{
	FString Result(*this);
	Result.ReplaceInline(From, To, SearchCase);
	return Result;
}

int32 FString::ReplaceInline(const TCHAR* SearchText, const TCHAR* ReplacementText, ESearchCase::Type SearchCase)
{
	if (IsEmpty() || !SearchText || !*SearchText)
	{
		return 0;
	}
	const int32 SearchLen = FCString::Strlen(SearchText);
	// The replacement may point into this string: copy it first.
	const FString Replacement(ReplacementText ? ReplacementText : TEXT(""));
	const int32 MyLen = Len();
	TArray<TCHAR> Result;
	int32 NumReplacements = 0;
	int32 Index = 0;
	while (Index < MyLen)
	{
		if (Index + SearchLen <= MyLen && MatchesAt(**this + Index, SearchText, SearchLen, SearchCase))
		{
			Result.Append(*Replacement, Replacement.Len());
			Index += SearchLen;
			++NumReplacements;
		}
		else
		{
			Result.Add(Data[Index]);
			++Index;
		}
	}
	if (NumReplacements > 0)
	{
		if (Result.Num() > 0)
		{
			Result.Add(0);
		}
		Data = std::move(Result);
	}
	return NumReplacements;
}

void FString::ReplaceCharInline(TCHAR SearchChar, TCHAR ReplacementChar, ESearchCase::Type SearchCase)
{
	const bool bIgnoreCase = SearchCase == ESearchCase::IgnoreCase && FChar::IsAlpha(SearchChar);
	for (int32 Index = 0; Index < Len(); ++Index)
	{
		const TCHAR Char = Data[Index];
		if (Char == SearchChar || (bIgnoreCase && FChar::ToLower(Char) == FChar::ToLower(SearchChar)))
		{
			Data[Index] = ReplacementChar;
		}
	}
}

FString FString::ToUpper() const&
{
	FString Result(*this);
	Result.ToUpperInline();
	return Result;
}

FString FString::ToUpper() &&
{
	ToUpperInline();
	return std::move(*this);
}

void FString::ToUpperInline()
{
	for (int32 Index = 0; Index < Len(); ++Index)
	{
		Data[Index] = FChar::ToUpper(Data[Index]);
	}
}

FString FString::ToLower() const&
{
	FString Result(*this);
	Result.ToLowerInline();
	return Result;
}

FString FString::ToLower() &&
{
	ToLowerInline();
	return std::move(*this);
}

void FString::ToLowerInline()
{
	for (int32 Index = 0; Index < Len(); ++Index)
	{
		Data[Index] = FChar::ToLower(Data[Index]);
	}
}

void FString::TrimStartInline()
{
	int32 Pos = 0;
	while (Pos < Len() && FChar::IsWhitespace(Data[Pos]))
	{
		++Pos;
	}
	RemoveAt(0, Pos);
}

FString FString::TrimStart() const&
{
	FString Result(*this);
	Result.TrimStartInline();
	return Result;
}

FString FString::TrimStart() &&
{
	TrimStartInline();
	return std::move(*this);
}

void FString::TrimEndInline()
{
	int32 End = Len();
	while (End > 0 && FChar::IsWhitespace(Data[End - 1]))
	{
		--End;
	}
	LeftInline(End, EAllowShrinking::No);
}

FString FString::TrimEnd() const&
{
	FString Result(*this);
	Result.TrimEndInline();
	return Result;
}

FString FString::TrimEnd() &&
{
	TrimEndInline();
	return std::move(*this);
}

void FString::TrimStartAndEndInline()
{
	TrimEndInline();
	TrimStartInline();
}

FString FString::TrimStartAndEnd() const&
{
	FString Result(*this);
	Result.TrimStartAndEndInline();
	return Result;
}

FString FString::TrimStartAndEnd() &&
{
	TrimStartAndEndInline();
	return std::move(*this);
}

void FString::TrimQuotesInline(bool* bQuotesRemoved)
{
	bool bRemoved = false;
	if (Len() > 0 && Data[0] == TEXT('"'))
	{
		RemoveAt(0, 1);
		bRemoved = true;
	}
	if (Len() > 0 && Data[Len() - 1] == TEXT('"'))
	{
		LeftChopInline(1);
		bRemoved = true;
	}
	if (bQuotesRemoved)
	{
		*bQuotesRemoved = bRemoved;
	}
}

FString FString::TrimQuotes(bool* bQuotesRemoved) const
{
	FString Result(*this);
	Result.TrimQuotesInline(bQuotesRemoved);
	return Result;
}

FString FString::TrimChar(TCHAR CharacterToTrim, bool* bCharRemoved) const
{
	FString Result(*this);
	bool bRemoved = false;
	if (Result.Len() > 0 && Result.Data[0] == CharacterToTrim)
	{
		Result.RemoveAt(0, 1);
		bRemoved = true;
	}
	if (Result.Len() > 0 && Result.Data[Result.Len() - 1] == CharacterToTrim)
	{
		Result.LeftChopInline(1);
		bRemoved = true;
	}
	if (bCharRemoved)
	{
		*bCharRemoved = bRemoved;
	}
	return Result;
}

FString FString::LeftPad(int32 ChCount) const
{
	const int32 Pad = ChCount - Len();
	return Pad > 0 ? ChrN(Pad, TEXT(' ')) + *this : *this;
}

FString FString::RightPad(int32 ChCount) const
{
	const int32 Pad = ChCount - Len();
	return Pad > 0 ? *this + ChrN(Pad, TEXT(' ')) : *this;
}

FString FString::Reverse() const
{
	FString Result(*this);
	Result.ReverseString();
	return Result;
}

void FString::ReverseString()
{
	for (int32 A = 0, B = Len() - 1; A < B; ++A, --B)
	{
		std::swap(Data[A], Data[B]);
	}
}

// Splitting

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delim, bool InCullEmpty) const
{
	OutArray.Reset();
	const int32 DelimLen = FCString::Strlen(Delim);
	if (IsEmpty() || DelimLen == 0)
	{
		return OutArray.Num();
	}
	const TCHAR* Start = **this;
	while (const TCHAR* At = FCString::Strstr(Start, Delim))
	{
		if (!InCullEmpty || At > Start)
		{
			OutArray.Emplace(static_cast<int32>(At - Start), Start);
		}
		Start = At + DelimLen;
	}
	if (!InCullEmpty || *Start)
	{
		OutArray.Emplace(Start);
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArray(TArray<FString>& OutArray, const TCHAR* const* DelimArray, int32 NumDelims, bool InCullEmpty) const
{
	OutArray.Reset();
	if (IsEmpty())
	{
		return 0;
	}
	const TCHAR* Start = **this;
	const int32 MyLen = Len();
	int32 SubstringBegin = 0;
	for (int32 Index = 0; Index < MyLen;)
	{
		int32 MatchedLen = 0;
		for (int32 DelimIndex = 0; DelimIndex < NumDelims; ++DelimIndex)
		{
			const int32 DelimLen = FCString::Strlen(DelimArray[DelimIndex]);
			// An empty delimiter would match everywhere without advancing; it is ignored.
			if (DelimLen > 0 && FCString::Strncmp(Start + Index, DelimArray[DelimIndex], DelimLen) == 0)
			{
				MatchedLen = DelimLen;
				break;
			}
		}
		if (MatchedLen > 0)
		{
			if (!InCullEmpty || Index > SubstringBegin)
			{
				OutArray.Emplace(Index - SubstringBegin, Start + SubstringBegin);
			}
			SubstringBegin = Index + MatchedLen;
			Index = SubstringBegin;
		}
		else
		{
			++Index;
		}
	}
	if (!InCullEmpty || MyLen > SubstringBegin)
	{
		OutArray.Emplace(MyLen - SubstringBegin, Start + SubstringBegin);
	}
	return OutArray.Num();
}

int32 FString::ParseIntoArrayWS(TArray<FString>& OutArray, const TCHAR* ExtraDelim, bool InCullEmpty) const
{
	const TCHAR* Delims[] = {TEXT(" "), TEXT("\t"), TEXT("\r"), TEXT("\n"), ExtraDelim};
	const int32 NumDelims = ExtraDelim && *ExtraDelim ? 5 : 4;
	return ParseIntoArray(OutArray, Delims, NumDelims, InCullEmpty);
}

int32 FString::ParseIntoArrayLines(TArray<FString>& OutArray, bool InCullEmpty) const
{
	const TCHAR* Delims[] = {TEXT("\r\n"), TEXT("\r"), TEXT("\n")};
	return ParseIntoArray(OutArray, Delims, 3, InCullEmpty);
}

// Numbers

FString FString::FromInt(int32 Num)
{
	return Printf(TEXT("%d"), Num);
}

FString FString::SanitizeFloat(double InFloat, int32 InMinFractionalDigits)
{
	if (InFloat == 0.0)
	{
		InFloat = 0.0; // no "-0"
	}
	FString Result = Printf(TEXT("%f"), InFloat);
	if (!Result.IsNumeric())
	{
		return Result; // inf, nan
	}
	int32 DotIndex = INDEX_NONE;
	if (Result.FindChar(TEXT('.'), DotIndex))
	{
		int32 NewLen = Result.Len();
		while (NewLen > DotIndex && (Result[NewLen - 1] == TEXT('0') || NewLen - 1 == DotIndex))
		{
			--NewLen;
		}
		Result.LeftInline(NewLen, EAllowShrinking::No);
	}
	if (InMinFractionalDigits > 0)
	{
		int32 NumFractional = 0;
		if (Result.FindChar(TEXT('.'), DotIndex))
		{
			NumFractional = Result.Len() - DotIndex - 1;
		}
		else
		{
			Result.AppendChar(TEXT('.'));
		}
		for (; NumFractional < InMinFractionalDigits; ++NumFractional)
		{
			Result.AppendChar(TEXT('0'));
		}
	}
	return Result;
}

FString FString::Chr(TCHAR Ch)
{
	FString Result;
	if (Ch != 0)
	{
		Result.Data.Add(Ch);
		Result.Data.Add(0);
	}
	return Result;
}

FString FString::ChrN(int32 NumCharacters, TCHAR Char)
{
	FString Result;
	if (NumCharacters > 0 && Char != 0)
	{
		Result.Data.Init(Char, NumCharacters + 1);
		Result.Data[NumCharacters] = 0;
	}
	return Result;
}

bool FString::IsNumeric() const
{
	return !IsEmpty() && FCString::IsNumeric(**this);
}

// Formatting

void FString::AppendfImpl(const TCHAR* Fmt, const FPrintfArg* Args, int32 NumArgs)
{
	TArray<TCHAR> Out;
	FArraySource Source(Args, NumArgs);
	FormatInto(Out, Fmt, Source);
	Append(Out.GetData(), Out.Num());
}

void FString::AppendfV(const TCHAR* Fmt, va_list ArgPtr)
{
	TArray<TCHAR> Out;
	FVaListSource Source(ArgPtr);
	FormatInto(Out, Fmt, Source);
	Append(Out.GetData(), Out.Num());
}

// Lex

FString LexToString(bool Value) { return Value ? FString(TEXT("true")) : FString(TEXT("false")); }
FString LexToString(float Value) { return FString::SanitizeFloat(Value); }
FString LexToString(double Value) { return FString::SanitizeFloat(Value); }
FString LexToString(int8 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(int16 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(int32 Value) { return FString::Printf(TEXT("%d"), Value); }
FString LexToString(long Value) { return FString::Printf(TEXT("%lld"), Value); }
FString LexToString(long long Value) { return FString::Printf(TEXT("%lld"), Value); }
FString LexToString(uint8 Value) { return FString::Printf(TEXT("%u"), Value); }
FString LexToString(uint16 Value) { return FString::Printf(TEXT("%u"), Value); }
FString LexToString(uint32 Value) { return FString::Printf(TEXT("%u"), Value); }
FString LexToString(unsigned long Value) { return FString::Printf(TEXT("%llu"), Value); }
FString LexToString(unsigned long long Value) { return FString::Printf(TEXT("%llu"), Value); }

FString LexToSanitizedString(double Value)
{
	// The shortest of the usual precisions that reads back the same value.
	for (int32 Precision = 1; Precision < 17; ++Precision)
	{
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), "%.*g", Precision, Value);
		if (std::strtod(Buffer, nullptr) == Value)
		{
			return FString(Buffer);
		}
	}
	return FString::Printf(TEXT("%.17g"), Value);
}

void LexFromString(int8& OutValue, const TCHAR* Buffer) { OutValue = static_cast<int8>(FCString::Atoi(Buffer)); }
void LexFromString(int16& OutValue, const TCHAR* Buffer) { OutValue = static_cast<int16>(FCString::Atoi(Buffer)); }
void LexFromString(int32& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atoi(Buffer); }
void LexFromString(int64& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atoi64(Buffer); }
void LexFromString(uint8& OutValue, const TCHAR* Buffer) { OutValue = static_cast<uint8>(FCString::Atoi(Buffer)); }
void LexFromString(uint16& OutValue, const TCHAR* Buffer) { OutValue = static_cast<uint16>(FCString::Atoi(Buffer)); }
void LexFromString(uint32& OutValue, const TCHAR* Buffer) { OutValue = static_cast<uint32>(FCString::Atoi64(Buffer)); }
void LexFromString(uint64& OutValue, const TCHAR* Buffer) { OutValue = FCString::Strtoui64(Buffer, nullptr, 10); }
void LexFromString(float& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atof(Buffer); }
void LexFromString(double& OutValue, const TCHAR* Buffer) { OutValue = FCString::Atod(Buffer); }
void LexFromString(bool& OutValue, const TCHAR* Buffer) { OutValue = FCString::ToBool(Buffer); }
void LexFromString(FString& OutValue, const TCHAR* Buffer) { OutValue = Buffer; }

namespace
{
	// Whole-text integer parse: optional sign, digits only, within [Min, Max].
	template <typename IntType>
	bool TryParseInteger(IntType& OutValue, const TCHAR* Buffer)
	{
		if (!Buffer)
		{
			return false;
		}
		const TCHAR* P = Buffer;
		bool bNegative = false;
		if (*P == TEXT('-') || *P == TEXT('+'))
		{
			bNegative = *P == TEXT('-');
			++P;
		}
		if (!*P)
		{
			return false;
		}
		unsigned __int128 Magnitude = 0;
		for (; *P; ++P)
		{
			if (!FChar::IsDigit(*P))
			{
				return false;
			}
			Magnitude = Magnitude * 10 + static_cast<unsigned>(*P - TEXT('0'));
			if (Magnitude > (static_cast<unsigned __int128>(1) << 65))
			{
				return false;
			}
		}
		const __int128 Value = bNegative ? -static_cast<__int128>(Magnitude) : static_cast<__int128>(Magnitude);
		if (Value < static_cast<__int128>(std::numeric_limits<IntType>::min()) || Value > static_cast<__int128>(std::numeric_limits<IntType>::max()))
		{
			return false;
		}
		OutValue = static_cast<IntType>(Value);
		return true;
	}

	template <typename FloatType>
	bool TryParseFloat(FloatType& OutValue, const TCHAR* Buffer)
	{
		if (!Buffer || !*Buffer)
		{
			return false;
		}
		// Plain decimal text only, with an optional exponent; no hex, inf or nan.
		const std::string Text = UE::Core::Private::NarrowNumberText(Buffer);
		if (static_cast<int32>(Text.size()) != FCString::Strlen(Buffer))
		{
			return false;
		}
		std::size_t Pos = 0;
		if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
		{
			++Pos;
		}
		bool bDigits = false;
		while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') { ++Pos; bDigits = true; }
		if (Pos < Text.size() && Text[Pos] == '.')
		{
			++Pos;
			while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') { ++Pos; bDigits = true; }
		}
		if (!bDigits)
		{
			return false;
		}
		if (Pos < Text.size() && (Text[Pos] == 'e' || Text[Pos] == 'E'))
		{
			++Pos;
			if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-'))
			{
				++Pos;
			}
			bool bExpDigits = false;
			while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') { ++Pos; bExpDigits = true; }
			if (!bExpDigits)
			{
				return false;
			}
		}
		if (Pos != Text.size())
		{
			return false;
		}
		OutValue = static_cast<FloatType>(std::strtod(Text.c_str(), nullptr));
		return true;
	}
}

bool LexTryParseString(int8& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(int16& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(int32& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(int64& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(uint8& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(uint16& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(uint32& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(uint64& OutValue, const TCHAR* Buffer) { return TryParseInteger(OutValue, Buffer); }
bool LexTryParseString(float& OutValue, const TCHAR* Buffer) { return TryParseFloat(OutValue, Buffer); }
bool LexTryParseString(double& OutValue, const TCHAR* Buffer) { return TryParseFloat(OutValue, Buffer); }

bool LexTryParseString(bool& OutValue, const TCHAR* Buffer)
{
	if (!Buffer)
	{
		return false;
	}
	if (FCString::Stricmp(Buffer, TEXT("true")) == 0 || FCString::Stricmp(Buffer, TEXT("yes")) == 0 || FCString::Stricmp(Buffer, TEXT("on")) == 0)
	{
		OutValue = true;
		return true;
	}
	if (FCString::Stricmp(Buffer, TEXT("false")) == 0 || FCString::Stricmp(Buffer, TEXT("no")) == 0 || FCString::Stricmp(Buffer, TEXT("off")) == 0)
	{
		OutValue = false;
		return true;
	}
	double Number = 0.0;
	if (TryParseFloat(Number, Buffer))
	{
		OutValue = Number != 0.0;
		return true;
	}
	return false;
}

namespace
{
	FString BytesToHexWithDigits(const uint8* Bytes, int32 Count, const char* Digits)
	{
		if (!Bytes || Count <= 0)
		{
			return FString();
		}
		TArray<TCHAR> Chars;
		Chars.SetNumUninitialized(Count * 2);
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Chars[Index * 2] = static_cast<TCHAR>(Digits[Bytes[Index] >> 4]);
			Chars[Index * 2 + 1] = static_cast<TCHAR>(Digits[Bytes[Index] & 0x0F]);
		}
		return FString::ConstructFromPtrSize(Chars.GetData(), Chars.Num());
	}
}

FString BytesToHex(const uint8* Bytes, int32 Count)
{
	return BytesToHexWithDigits(Bytes, Count, "0123456789ABCDEF");
}

FString BytesToHexLower(const uint8* Bytes, int32 Count)
{
	return BytesToHexWithDigits(Bytes, Count, "0123456789abcdef");
}
