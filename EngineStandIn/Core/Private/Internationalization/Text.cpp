/*
 * Implements FText as a handle on a shared, constant FTextData block that holds the display
 * string, source string, flags and an optional namespace and key. Factories fill a new block and
 * wrap it, and operations that change a text build another, so copies can share a block. Numbers,
 * percentages and times are first rendered to a string, then wrapped through FromNumberString and
 * FromFormatted, which attach neither key nor flags. Format hands its pattern to FormatPattern
 * with a callback that looks up each argument. FFormatArgumentValue holds such arguments, and
 * FTextInspector exposes the fields of the block.
 */
#include "Internationalization/Text.h"

#include "TextPrivate.h"
#include "Misc/DateTime.h"

#include <ctime>

#include <cfloat>

using UE::Text::Private::FTextData;

namespace
{
	std::shared_ptr<const FTextData> MakeData(FString&& Display, uint32 Flags)
	{
		auto Data = std::make_shared<FTextData>();
		Data->Display = MoveTemp(Display);
		// Copied from Data->Display because the parameter has already been moved from.
		Data->Source = Data->Display;
		Data->Flags = Flags;
		return Data;
	}

	const std::shared_ptr<const FTextData>& EmptyData()
	{
		// One block serves the default-constructed texts, so these compare as identical by
		// pointer. A function-local static is built on first use, which also works for FText
		// objects created during static initialisation.
		static const std::shared_ptr<const FTextData> Empty = MakeData(FString(), 0);
		return Empty;
	}

	int32 CompareOrdinal(const FString& A, const FString& B, bool bIgnoreCase)
	{
		return A.Compare(B, bIgnoreCase ? ESearchCase::IgnoreCase : ESearchCase::CaseSensitive);
	}

	int32 Sign(int32 Value)
	{
		// Reduces the comparison result to -1, 0 or 1, so callers of CompareTo never depend on its
		// size.
		return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
	}
}

// ---------------------------------------------------------------------------------------------------------
// FNumberFormattingOptions

FNumberFormattingOptions::FNumberFormattingOptions()
	: AlwaysSign(false)
	, UseGrouping(true)
	, RoundingMode(ERoundingMode::HalfToEven)
	, MinimumIntegralDigits(1)
	, MaximumIntegralDigits(DBL_MAX_10_EXP + DBL_DIG + 1)
	, MinimumFractionalDigits(0)
	, MaximumFractionalDigits(3)
{
}

bool FNumberFormattingOptions::IsIdentical(const FNumberFormattingOptions& Other) const
{
	// Compares field by field, so an option added to the class has to be added here too.
	return AlwaysSign == Other.AlwaysSign
		&& UseGrouping == Other.UseGrouping
		&& RoundingMode == Other.RoundingMode
		&& MinimumIntegralDigits == Other.MinimumIntegralDigits
		&& MaximumIntegralDigits == Other.MaximumIntegralDigits
		&& MinimumFractionalDigits == Other.MinimumFractionalDigits
		&& MaximumFractionalDigits == Other.MaximumFractionalDigits;
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultWithGrouping()
{
	// Built once, on the first call, and then shared by reference, so it must stay constant.
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(true);
	return Options;
}

const FNumberFormattingOptions& FNumberFormattingOptions::DefaultNoGrouping()
{
	static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetUseGrouping(false);
	return Options;
}

// ---------------------------------------------------------------------------------------------------------
// FText

FText::FText()
	: Data(EmptyData())
{
}

// InData must not be null: the accessors dereference Data without testing it.
FText::FText(std::shared_ptr<const FTextData> InData)
	: Data(MoveTemp(InData))
{
}

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

const FString& FText::ToString() const
{
	// The reference points into the shared block, so it is valid only while some text still holds
	// that block. Assigning to this text may release it.
	return Data->Display;
}

FString FText::BuildSourceString() const
{
	return Data->Source;
}

bool FText::IsNumeric() const
{
	return Data->Display.IsNumeric();
}

bool FText::IsEmpty() const
{
	return Data->Display.IsEmpty();
}

bool FText::IsEmptyOrWhitespace() const
{
	const FString& Display = Data->Display;
	// An empty string never enters the loop and so counts as whitespace.
	for (int32 Index = 0; Index < Display.Len(); ++Index)
	{
		if (!IsWhitespace(Display[Index]))
		{
			return false;
		}
	}
	return true;
}

bool FText::IsTransient() const
{
	return (Data->Flags & ETextFlag::Transient) != 0;
}

bool FText::IsCultureInvariant() const
{
	return (Data->Flags & ETextFlag::CultureInvariant) != 0;
}

bool FText::IsInitializedFromString() const
{
	return (Data->Flags & ETextFlag::InitializedFromString) != 0;
}

bool FText::ShouldGatherForLocalization() const
{
	// A text is gathered only if it has a key to file it under and a source to translate, and is
	// neither culture invariant nor transient.
	return Data->bHasKey && !IsCultureInvariant() && !IsTransient() && !Data->Source.IsEmpty();
}

bool FText::EqualTo(const FText& Other, const ETextComparisonLevel::Type ComparisonLevel) const
{
	// Compares display strings only: two texts with different keys or flags are equal if they read
	// the same. IdenticalTo is the stricter test.
	return CompareTo(Other, ComparisonLevel) == 0;
}

bool FText::EqualToCaseIgnored(const FText& Other) const
{
	return CompareToCaseIgnored(Other) == 0;
}

int32 FText::CompareTo(const FText& Other, const ETextComparisonLevel::Type ComparisonLevel) const
{
	// The primary level ignores letter case; the finer levels tell it apart.
	const bool bIgnoreCase = ComparisonLevel == ETextComparisonLevel::Primary;
	return Sign(CompareOrdinal(ToString(), Other.ToString(), bIgnoreCase));
}

int32 FText::CompareToCaseIgnored(const FText& Other) const
{
	return Sign(CompareOrdinal(ToString(), Other.ToString(), true));
}

bool FText::IdenticalTo(const FText& Other, const ETextIdenticalModeFlags CompareModeFlags) const
{
	// Copies of one text share their block, which settles the common case without comparing
	// strings.
	if (Data == Other.Data)
	{
		return true;
	}
	const FTextData& Mine = *Data;
	const FTextData& Theirs = *Other.Data;
	// If both texts have keys, the answer is final here and the mode flags play no part. Display
	// strings are not compared.
	if (Mine.bHasKey && Theirs.bHasKey)
	{
		// The same literal from the same namespace and key shares its display string.
		return Mine.Namespace.Equals(Theirs.Namespace, ESearchCase::CaseSensitive)
			&& Mine.Key.Equals(Theirs.Key, ESearchCase::CaseSensitive)
			&& Mine.Source.Equals(Theirs.Source, ESearchCase::CaseSensitive);
	}
	// Runs before the deep comparison and returns its own answer, so with both modes set two
	// invariant texts are judged by display string alone.
	if ((CompareModeFlags & ETextIdenticalModeFlags::LexicalCompareInvariants) != ETextIdenticalModeFlags::None
		&& IsCultureInvariant() && Other.IsCultureInvariant())
	{
		return Mine.Display.Equals(Theirs.Display, ESearchCase::CaseSensitive);
	}
	// Flags must match as well: FromString("a") and AsCultureInvariant("a") have the same strings
	// but are not identical under this mode.
	if ((CompareModeFlags & ETextIdenticalModeFlags::DeepCompare) != ETextIdenticalModeFlags::None
		&& !Mine.bHasKey && !Theirs.bHasKey)
	{
		return Mine.Flags == Theirs.Flags
			&& Mine.Source.Equals(Theirs.Source, ESearchCase::CaseSensitive)
			&& Mine.Display.Equals(Theirs.Display, ESearchCase::CaseSensitive);
	}
	// Reached when just one text has a key, or when no requested mode applies.
	return false;
}

FText FText::FromString(const FString& String)
{
	// Copies the string explicitly so that the call picks the overload taking an rvalue; passing
	// String itself would call this overload again without end.
	return FromString(FString(String));
}

FText FText::FromString(FString&& String)
{
	return FText(MakeData(MoveTemp(String), ETextFlag::InitializedFromString));
}

FText FText::FromStringView(FStringView InString)
{
	return FromString(FString(InString));
}

FText FText::FromName(const FName& Val)
{
	return FromString(Val.ToString());
}

FText FText::AsCultureInvariant(const FString& String)
{
	return AsCultureInvariant(FString(String));
}

FText FText::AsCultureInvariant(FString&& String)
{
	return FText(MakeData(MoveTemp(String), ETextFlag::CultureInvariant));
}

FText FText::AsCultureInvariant(FText Text)
{
	// Works on a copy of the block, because other texts may share the original. Flags already set
	// are kept, while the key is dropped, so the result is no longer gathered for localization.
	auto Data = std::make_shared<FTextData>(*Text.Data);
	Data->Flags |= ETextFlag::CultureInvariant;
	Data->bHasKey = false;
	Data->Namespace.Empty();
	Data->Key.Empty();
	return FText(MoveTemp(Data));
}

FText FText::AsLocalizable_Advanced(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* String)
{
	// Builds three temporary strings; the last one, an rvalue, selects the overload below.
	return AsLocalizable_Advanced(FString(Namespace), FString(Key), FString(String));
}

FText FText::AsLocalizable_Advanced(const FString& Namespace, const FString& Key, FString&& String)
{
	auto Data = std::make_shared<FTextData>();
	Data->Display = MoveTemp(String);
	// Must follow the move into Display, since String no longer holds the text by then. No
	// translation is looked up: the text displays the string it was given.
	Data->Source = Data->Display;
	Data->Namespace = Namespace;
	Data->Key = Key;
	// Set even for an empty namespace or key, so having a key is judged by this flag and not by
	// the strings.
	Data->bHasKey = true;
	return FText(MoveTemp(Data));
}

FText FText::FromFormatted(FString&& Display, FString&& Source)
{
	// Sets neither key nor flags, so a formatted text is not gathered and does not report itself
	// as initialized from a string.
	auto Data = std::make_shared<FTextData>();
	Data->Display = MoveTemp(Display);
	Data->Source = MoveTemp(Source);
	return FText(MoveTemp(Data));
}

namespace
{
	const FNumberFormattingOptions& OptionsOrDefault(const FNumberFormattingOptions* Options)
	{
		// The result may refer to the caller's own object, so it is good only as long as that
		// object lives.
		return Options ? *Options : FNumberFormattingOptions::DefaultWithGrouping();
	}

	FString SignedNumber(int64 Val, const FNumberFormattingOptions* Options)
	{
		// Subtracting from zero in unsigned arithmetic avoids signed overflow: the lowest int64
		// gives 9223372036854775808.
		const uint64 Magnitude = Val < 0 ? uint64(0) - uint64(Val) : uint64(Val);
		return UE::Text::Private::FormatIntegral(Val < 0, Magnitude, OptionsOrDefault(Options));
	}

	FString UnsignedNumber(uint64 Val, const FNumberFormattingOptions* Options)
	{
		return UE::Text::Private::FormatIntegral(false, Val, OptionsOrDefault(Options));
	}

	/** Hundredths already multiplied out (in the value's own precision: a float percentage is a float). */
	FString PercentNumber(double Hundredths, const FNumberFormattingOptions* Options)
	{
		// English percent pattern "#,##0%": no fractional digits unless the options ask for them.
		static const FNumberFormattingOptions PercentDefaults = FNumberFormattingOptions().SetMaximumFractionalDigits(0);
		// The caller's options replace the percent defaults entirely. 0.125 arrives as 12.5 and
		// gives "12%" by default, a tie rounded to even, but "12.5%" with freshly constructed
		// options, which allow three fractional digits.
		FString Result = UE::Text::Private::FormatFractional(Hundredths, Options ? *Options : PercentDefaults);
		Result.AppendChar(TEXT('%'));
		return Result;
	}
}

FText FText::FromNumberString(FString&& Display)
{
	// The copy has to be made before Display is moved on.
	FString Source = Display;
	return FromFormatted(MoveTemp(Display), MoveTemp(Source));
}

FText FText::AsNumber(float Val, const FNumberFormattingOptions* const Options)
{
	// Widening a float to double is exact, so rounding works on the float's true value. 0.1f lies
	// slightly above 0.1 and still shows as "0.1" with the default three digits.
	return FromNumberString(UE::Text::Private::FormatFractional(double(Val), OptionsOrDefault(Options)));
}

FText FText::AsNumber(double Val, const FNumberFormattingOptions* const Options)
{
	return FromNumberString(UE::Text::Private::FormatFractional(Val, OptionsOrDefault(Options)));
}

FText FText::AsTime(const FDateTime& DateTime, const EDateTimeStyle::Type TimeStyle, const FString& TimeZone)
{
	// The input is UTC; "UTC" (or "GMT", "Etc/UTC") keeps it there, anything else shows the local time.
	const std::time_t Seconds = (std::time_t)DateTime.ToUnixTimestamp();
	std::tm Parts{};
	// Names are matched without regard to case. An empty or unknown zone name falls through to
	// local time, with no error.
	const bool bUtc = TimeZone.Equals(TEXT("UTC"), ESearchCase::IgnoreCase) || TimeZone.Equals(TEXT("GMT"), ESearchCase::IgnoreCase) || TimeZone.Equals(TEXT("Etc/UTC"), ESearchCase::IgnoreCase);
	if (bUtc)
	{
		// The _r functions write into Parts instead of a shared static buffer, so threads
		// formatting times do not overwrite each other's result.
		gmtime_r(&Seconds, &Parts);
	}
	else
	{
		localtime_r(&Seconds, &Parts);
	}
	// Hours 0 and 12 both show as 12: 00:05 is "12:05 AM" and 12:05 is "12:05 PM", while 13
	// becomes 1.
	const int32 Hour12 = Parts.tm_hour % 12 == 0 ? 12 : Parts.tm_hour % 12;
	const TCHAR* Meridiem = Parts.tm_hour < 12 ? TEXT("AM") : TEXT("PM");
	// Only the Short style leaves out the seconds: 13:05:09 gives "1:05 PM", and any other style
	// gives "1:05:09 PM".
	FString Display = TimeStyle == EDateTimeStyle::Short
		? FString::Printf(TEXT("%d:%02d %s"), Hour12, Parts.tm_min, Meridiem)
		: FString::Printf(TEXT("%d:%02d:%02d %s"), Hour12, Parts.tm_min, Parts.tm_sec, Meridiem);
	return FromNumberString(MoveTemp(Display));
}

// The narrower integer types widen to 64 bits without loss, so two helpers, one signed and one
// unsigned, serve the eight integer overloads.
FText FText::AsNumber(int8 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(SignedNumber(Val, Options)); }
FText FText::AsNumber(int16 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(SignedNumber(Val, Options)); }
FText FText::AsNumber(int32 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(SignedNumber(Val, Options)); }
FText FText::AsNumber(int64 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(SignedNumber(Val, Options)); }
FText FText::AsNumber(uint8 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(UnsignedNumber(Val, Options)); }
FText FText::AsNumber(uint16 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(UnsignedNumber(Val, Options)); }
FText FText::AsNumber(uint32 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(UnsignedNumber(Val, Options)); }
FText FText::AsNumber(uint64 Val, const FNumberFormattingOptions* const Options) { return FromNumberString(UnsignedNumber(Val, Options)); }

FText FText::AsPercent(float Val, const FNumberFormattingOptions* const Options)
{
	return FromNumberString(PercentNumber(double(Val * 100.0f), Options));
}

FText FText::AsPercent(double Val, const FNumberFormattingOptions* const Options)
{
	return FromNumberString(PercentNumber(Val * 100.0, Options));
}

FText FText::Format(FTextFormat Fmt, const FFormatNamedArguments& InArguments)
{
	const FString& Pattern = Fmt.GetSourceString();
	// The callback ignores the position and looks the argument up by name. It returns a pointer
	// into the caller's map, which stays alive and unchanged for the length of the call; a missing
	// name gives null.
	FString Result = UE::Text::Private::FormatPattern(Pattern, [&InArguments](const FString& Name, int32) -> const FFormatArgumentValue*
	{
		return InArguments.Find(Name);
	});
	FString Source = Result;
	return FromFormatted(MoveTemp(Result), MoveTemp(Source));
}

FText FText::Format(FTextFormat Fmt, FFormatNamedArguments&& InArguments)
{
	// The cast selects the const overload, so the arguments are only read, not moved from.
	return Format(MoveTemp(Fmt), static_cast<const FFormatNamedArguments&>(InArguments));
}

FText FText::Format(FTextFormat Fmt, const FFormatOrderedArguments& InArguments)
{
	const FString& Pattern = Fmt.GetSourceString();
	FString Result = UE::Text::Private::FormatPattern(Pattern, [&InArguments](const FString&, int32 Index) -> const FFormatArgumentValue*
	{
		// Here the name is ignored and the index decides. An index outside the array gives null
		// instead of reading past its end.
		return InArguments.IsValidIndex(Index) ? &InArguments[Index] : nullptr;
	});
	FString Source = Result;
	return FromFormatted(MoveTemp(Result), MoveTemp(Source));
}

FText FText::Format(FTextFormat Fmt, FFormatOrderedArguments&& InArguments)
{
	return Format(MoveTemp(Fmt), static_cast<const FFormatOrderedArguments&>(InArguments));
}

FText FText::Join(const FText& Delimiter, const TArray<FText>& Texts)
{
	FString Result;
	for (int32 Index = 0; Index < Texts.Num(); ++Index)
	{
		// Delimiters go between elements only, so "a", "b", "c" joined by ", " give "a, b, c".
		// Empty elements keep their delimiters, and an empty array gives an empty text.
		if (Index > 0)
		{
			Result += Delimiter.ToString();
		}
		Result += Texts[Index].ToString();
	}
	FString Source = Result;
	return FromFormatted(MoveTemp(Result), MoveTemp(Source));
}

namespace
{
	FText TrimmedText(const FText& InText, bool bStart, bool bEnd)
	{
		const FString& Display = InText.ToString();
		int32 Start = 0;
		int32 End = Display.Len();
		// Start stops at End and End stops at Start, so a string made up of whitespace shrinks to
		// length 0 and the indices never cross.
		while (bStart && Start < End && FText::IsWhitespace(Display[Start]))
		{
			++Start;
		}
		while (bEnd && End > Start && FText::IsWhitespace(Display[End - 1]))
		{
			--End;
		}
		// With nothing to trim, the original is returned with its key and flags. Otherwise the
		// result is a new text made by FromString, without the key.
		if (Start == 0 && End == Display.Len())
		{
			return InText;
		}
		return FText::FromString(Display.Mid(Start, End - Start));
	}
}

FText FText::TrimPreceding(const FText& InText)
{
	return TrimmedText(InText, true, false);
}

FText FText::TrimTrailing(const FText& InText)
{
	return TrimmedText(InText, false, true);
}

FText FText::TrimPrecedingAndTrailing(const FText& InText)
{
	return TrimmedText(InText, true, true);
}

FText FText::ToLower() const
{
	// Changing case gives a new text without key or flags, and its source is the lowered string,
	// not the original one.
	FString Lower = Data->Display.ToLower();
	FString Source = Lower;
	return FromFormatted(MoveTemp(Lower), MoveTemp(Source));
}

FText FText::ToUpper() const
{
	FString Upper = Data->Display.ToUpper();
	FString Source = Upper;
	return FromFormatted(MoveTemp(Upper), MoveTemp(Source));
}

bool FText::IsWhitespace(const TCHAR Char)
{
	switch (Char)
	{
	// The no-break space U+00A0 is not in the list, so trimming leaves it in place, as it does the
	// figure space excluded below.
	case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
	case 0x0085: case 0x1680: case 0x2028: case 0x2029: case 0x205F: case 0x3000:
		return true;
	default:
		// The typographic spaces, without the no-break figure space.
		return (Char >= 0x2000 && Char <= 0x200A && Char != 0x2007);
	}
}

// ---------------------------------------------------------------------------------------------------------
// FFormatArgumentValue

FFormatArgumentValue::FFormatArgumentValue()
	: Type(EFormatArgumentType::Text)
	, IntValue(0)
{
}

// Type records which value field was filled in, and readers must test it first. Both signed widths
// share the Int tag and both unsigned widths share UInt, so the original width is not kept.
FFormatArgumentValue::FFormatArgumentValue(const int32 Value)
	: Type(EFormatArgumentType::Int)
	, IntValue(Value)
{
}

FFormatArgumentValue::FFormatArgumentValue(const uint32 Value)
	: Type(EFormatArgumentType::UInt)
	, UIntValue(Value)
{
}

FFormatArgumentValue::FFormatArgumentValue(const int64 Value)
	: Type(EFormatArgumentType::Int)
	, IntValue(Value)
{
}

FFormatArgumentValue::FFormatArgumentValue(const uint64 Value)
	: Type(EFormatArgumentType::UInt)
	, UIntValue(Value)
{
}

FFormatArgumentValue::FFormatArgumentValue(const float Value)
	: Type(EFormatArgumentType::Float)
	, FloatValue(Value)
{
}

FFormatArgumentValue::FFormatArgumentValue(const double Value)
	: Type(EFormatArgumentType::Double)
	, DoubleValue(Value)
{
}

// The number is set to 0 although Type marks it as unused, so that it does not stay uninitialized.
FFormatArgumentValue::FFormatArgumentValue(const FText& Value)
	: Type(EFormatArgumentType::Text)
	, IntValue(0)
	, TextValue(Value)
{
}

FFormatArgumentValue::FFormatArgumentValue(FText&& Value)
	: Type(EFormatArgumentType::Text)
	, IntValue(0)
	, TextValue(MoveTemp(Value))
{
}

FFormatArgumentValue::FFormatArgumentValue(ETextGender Value)
	: Type(EFormatArgumentType::Gender)
	, GenderValue(Value)
{
}

FString FFormatArgumentValue::ToFormattedString() const
{
	// Numbers inside a pattern get the default options, so 1234.5 appears as "1,234.5". Other
	// options need the number turned into a text first, for example with AsNumber.
	const FNumberFormattingOptions& Options = FNumberFormattingOptions::DefaultWithGrouping();
	switch (Type)
	{
	case EFormatArgumentType::Int:
		return UE::Text::Private::FormatIntegral(IntValue < 0, IntValue < 0 ? uint64(0) - uint64(IntValue) : uint64(IntValue), Options);
	case EFormatArgumentType::UInt:
		return UE::Text::Private::FormatIntegral(false, UIntValue, Options);
	case EFormatArgumentType::Float:
		return UE::Text::Private::FormatFractional(double(FloatValue), Options);
	case EFormatArgumentType::Double:
		return UE::Text::Private::FormatFractional(DoubleValue, Options);
	case EFormatArgumentType::Text:
		// Only the display string is taken; the key and flags of the argument do not reach the
		// result.
		return TextValue.ToString();
	case EFormatArgumentType::Gender:
		// A gender has no printed form of its own, so it gives an empty string.
		break;
	}
	return FString();
}

// ---------------------------------------------------------------------------------------------------------
// FTextInspector

TOptional<FString> FTextInspector::GetNamespace(const FText& Text)
{
	// An unset result means the text has no key. A key with an empty namespace gives a set, empty
	// string, so callers can tell the two apart.
	if (Text.Data->bHasKey)
	{
		return Text.Data->Namespace;
	}
	return TOptional<FString>();
}

TOptional<FString> FTextInspector::GetKey(const FText& Text)
{
	if (Text.Data->bHasKey)
	{
		return Text.Data->Key;
	}
	return TOptional<FString>();
}

const FString* FTextInspector::GetSourceString(const FText& Text)
{
	// Never null, since it points at a member of the block. It is valid only while a text still
	// holds that block.
	return &Text.Data->Source;
}

const FString& FTextInspector::GetDisplayString(const FText& Text)
{
	return Text.Data->Display;
}

bool FTextInspector::ShouldGatherForLocalization(const FText& Text)
{
	return Text.ShouldGatherForLocalization();
}

uint32 FTextInspector::GetFlags(const FText& Text)
{
	// Returns the raw bits, which may be combined: making a FromString text culture invariant
	// leaves both flags set.
	return Text.Data->Flags;
}
