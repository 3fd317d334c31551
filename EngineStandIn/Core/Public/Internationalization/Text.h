// FText: display text with its localization identity, and the culture-aware number and argument
// formatting that builds it. The only culture is English ("en"): ',' groups digits in threes, '.' is the
// decimal point and '-' the sign; plural and ordinal forms follow the English rules.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/UnrealString.h"
#include "Misc/Optional.h"
#include "UObject/NameTypes.h"

#include <memory>

class FText;
class FTextFormat;
class FFormatArgumentValue;
struct FDateTime;

namespace EDateTimeStyle
{
	enum Type : uint8
	{
		Default,
		Short,
		Medium,
		Long,
		Full,
		Custom,
	};
}

namespace ETextFlag
{
	enum Type
	{
		Transient = (1 << 0),
		CultureInvariant = (1 << 1),
		ConvertedProperty = (1 << 2),
		Immutable = (1 << 3),
		InitializedFromString = (1 << 4),
	};
}

namespace ETextComparisonLevel
{
	enum Type
	{
		Default,
		Primary,
		Secondary,
		Tertiary,
		Quaternary,
		Quinary
	};
}

enum class ETextIdenticalModeFlags : uint8
{
	None = 0,
	/** Compare how the texts were built (source string, namespace and key, formatting inputs). */
	DeepCompare = (1 << 0),
	/** Culture-invariant texts compare by their strings. */
	LexicalCompareInvariants = (1 << 1),
};
inline constexpr ETextIdenticalModeFlags operator|(ETextIdenticalModeFlags A, ETextIdenticalModeFlags B) { return ETextIdenticalModeFlags(uint8(A) | uint8(B)); }
inline constexpr ETextIdenticalModeFlags operator&(ETextIdenticalModeFlags A, ETextIdenticalModeFlags B) { return ETextIdenticalModeFlags(uint8(A) & uint8(B)); }

enum class ETextGender : uint8
{
	Masculine,
	Feminine,
	Neuter,
};

enum class EFormatArgumentType : uint8
{
	Int,
	UInt,
	Float,
	Double,
	Text,
	Gender,
};

/** How a number is rounded to the digits it keeps. */
enum ERoundingMode
{
	/** Rounds to the nearest place, equidistant ties go to the value which is closest to an even value: 1.5 becomes 2, 0.5 becomes 0 */
	HalfToEven,
	/** Rounds to nearest place, equidistant ties go to the value which is further from zero: -0.5 becomes -1.0, 0.5 becomes 1.0 */
	HalfFromZero,
	/** Rounds to nearest place, equidistant ties go to the value which is closer to zero: -0.5 becomes 0, 0.5 becomes 0. */
	HalfToZero,
	/** Rounds to the value which is further from zero, "larger" in absolute value: 0.1 becomes 1, -0.1 becomes -1 */
	FromZero,
	/** Rounds to the value which is closer to zero, "smaller" in absolute value: 0.1 becomes 0, -0.1 becomes 0 */
	ToZero,
	/** Rounds to the value which is more negative: 0.1 becomes 0, -0.1 becomes -1 */
	ToNegativeInfinity,
	/** Rounds to the value which is more positive: 0.1 becomes 1, -0.1 becomes 0 */
	ToPositiveInfinity,
};

struct CORE_API FNumberFormattingOptions
{
	FNumberFormattingOptions();

	/** Show a '+' in front of positive numbers as well. */
	bool AlwaysSign;
	FNumberFormattingOptions& SetAlwaysSign(bool InValue) { AlwaysSign = InValue; return *this; }

	/** Separate groups of three integral digits with ','. */
	bool UseGrouping;
	FNumberFormattingOptions& SetUseGrouping(bool InValue) { UseGrouping = InValue; return *this; }

	ERoundingMode RoundingMode;
	FNumberFormattingOptions& SetRoundingMode(ERoundingMode InValue) { RoundingMode = InValue; return *this; }

	/** Integral digits are padded with leading zeros up to this count. */
	int32 MinimumIntegralDigits;
	FNumberFormattingOptions& SetMinimumIntegralDigits(int32 InValue) { MinimumIntegralDigits = InValue; return *this; }

	/** Only the lowest integral digits up to this count are shown. */
	int32 MaximumIntegralDigits;
	FNumberFormattingOptions& SetMaximumIntegralDigits(int32 InValue) { MaximumIntegralDigits = InValue; return *this; }

	/** Fractional digits are padded with trailing zeros up to this count. */
	int32 MinimumFractionalDigits;
	FNumberFormattingOptions& SetMinimumFractionalDigits(int32 InValue) { MinimumFractionalDigits = InValue; return *this; }

	/** The value is rounded (by RoundingMode) to this many fractional digits; trailing zeros beyond the minimum are dropped. */
	int32 MaximumFractionalDigits;
	FNumberFormattingOptions& SetMaximumFractionalDigits(int32 InValue) { MaximumFractionalDigits = InValue; return *this; }

	bool IsIdentical(const FNumberFormattingOptions& Other) const;

	/** The defaults: grouping on, half-to-even rounding, 1 to 324 integral and 0 to 3 fractional digits. */
	static const FNumberFormattingOptions& DefaultWithGrouping();
	/** The defaults with grouping off. */
	static const FNumberFormattingOptions& DefaultNoGrouping();
};

typedef TMap<FString, FFormatArgumentValue> FFormatNamedArguments;
typedef TArray<FFormatArgumentValue> FFormatOrderedArguments;

namespace UE::Text::Private
{
	/** The shared, immutable state behind an FText. */
	struct FTextData;
}

class CORE_API FText
{
public:
	/** An empty text (it shares the state of GetEmpty, so it is identical to it). */
	FText();
	FText(const FText&) = default;
	FText(FText&&) = default;
	FText& operator=(const FText&) = default;
	FText& operator=(FText&&) = default;
	~FText() = default;

	static const FText& GetEmpty();

	/** The display string. */
	const FString& ToString() const;
	/** The source string (for a formatted text, the result of formatting the sources). */
	FString BuildSourceString() const;

	bool IsNumeric() const;
	bool IsEmpty() const;
	bool IsEmptyOrWhitespace() const;
	bool IsTransient() const;
	bool IsCultureInvariant() const;
	bool IsInitializedFromString() const;
	bool ShouldGatherForLocalization() const;

	/** Compares the display strings; the default level tells letter case apart. */
	bool EqualTo(const FText& Other, const ETextComparisonLevel::Type ComparisonLevel = ETextComparisonLevel::Default) const;
	bool EqualToCaseIgnored(const FText& Other) const;
	int32 CompareTo(const FText& Other, const ETextComparisonLevel::Type ComparisonLevel = ETextComparisonLevel::Default) const;
	int32 CompareToCaseIgnored(const FText& Other) const;

	/** Whether the two texts share their state: copies of one text, or the same namespace, key and source. */
	bool IdenticalTo(const FText& Other, const ETextIdenticalModeFlags CompareModeFlags = ETextIdenticalModeFlags::None) const;

	static FText FromString(const FString& String);
	static FText FromString(FString&& String);
	static FText FromStringView(FStringView InString);
	static FText FromName(const FName& Val);
	static FText AsCultureInvariant(const FString& String);
	static FText AsCultureInvariant(FString&& String);
	static FText AsCultureInvariant(FText Text);

	/** What LOCTEXT and NSLOCTEXT make: a localizable text with its namespace, key and source string. */
	static FText AsLocalizable_Advanced(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* String);
	static FText AsLocalizable_Advanced(const FString& Namespace, const FString& Key, FString&& String);

	static FText AsNumber(float Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(double Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int8 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int16 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int32 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(int64 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint8 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint16 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint32 Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsNumber(uint64 Val, const FNumberFormattingOptions* const Options = nullptr);

	/**
	 * The time of day of a UTC date and time, in the time zone named by TimeZone (empty: the local zone),
	 * English style: Short "2:02 PM", the other styles with seconds "2:02:05 PM".
	 */
	static FText AsTime(const FDateTime& DateTime, const EDateTimeStyle::Type TimeStyle = EDateTimeStyle::Default, const FString& TimeZone = FString());

	/** The value times 100 with a '%' sign; without options no fractional digits are shown. */
	static FText AsPercent(float Val, const FNumberFormattingOptions* const Options = nullptr);
	static FText AsPercent(double Val, const FNumberFormattingOptions* const Options = nullptr);

	static FText Format(FTextFormat Fmt, const FFormatNamedArguments& InArguments);
	static FText Format(FTextFormat Fmt, FFormatNamedArguments&& InArguments);
	static FText Format(FTextFormat Fmt, const FFormatOrderedArguments& InArguments);
	static FText Format(FTextFormat Fmt, FFormatOrderedArguments&& InArguments);

	/** Format with ordered arguments: {0} is the first. */
	template <typename... ArgTypes>
	static FText Format(FTextFormat Fmt, ArgTypes... Args);

	/** Format with named arguments given as name, value pairs. */
	template <typename... ArgTypes>
	static FText FormatNamed(FTextFormat Fmt, ArgTypes&&... Args);

	/** Format with ordered arguments: {0} is the first. */
	template <typename... ArgTypes>
	static FText FormatOrdered(FTextFormat Fmt, ArgTypes&&... Args);

	/** The texts with the delimiter between them. */
	static FText Join(const FText& Delimiter, const TArray<FText>& Texts);

	static FText TrimPreceding(const FText& InText);
	static FText TrimTrailing(const FText& InText);
	static FText TrimPrecedingAndTrailing(const FText& InText);

	FText ToLower() const;
	FText ToUpper() const;

	/** Whether the character is white space as the text functions see it (Unicode spaces and line breaks). */
	static bool IsWhitespace(const TCHAR Char);

private:
	friend class FTextInspector;
	friend class FTextFormat;
	explicit FText(std::shared_ptr<const UE::Text::Private::FTextData> InData);

	static FText FromFormatted(FString&& Display, FString&& Source);
	static FText FromNumberString(FString&& Display);

	std::shared_ptr<const UE::Text::Private::FTextData> Data;
};

/** One argument of FText::Format: a number, a text or a grammatical gender. */
class CORE_API FFormatArgumentValue
{
public:
	FFormatArgumentValue();
	FFormatArgumentValue(const int32 Value);
	FFormatArgumentValue(const uint32 Value);
	FFormatArgumentValue(const int64 Value);
	FFormatArgumentValue(const uint64 Value);
	FFormatArgumentValue(const float Value);
	FFormatArgumentValue(const double Value);
	FFormatArgumentValue(const FText& Value);
	FFormatArgumentValue(FText&& Value);
	FFormatArgumentValue(ETextGender Value);

	EFormatArgumentType GetType() const { return Type; }
	int64 GetIntValue() const { return IntValue; }
	uint64 GetUIntValue() const { return UIntValue; }
	float GetFloatValue() const { return FloatValue; }
	double GetDoubleValue() const { return DoubleValue; }
	const FText& GetTextValue() const { return TextValue; }
	ETextGender GetGenderValue() const { return GenderValue; }

	/** The argument as the formatter writes it: numbers with the default (grouping) options, texts as their display string. */
	FString ToFormattedString() const;

private:
	EFormatArgumentType Type;
	union
	{
		int64 IntValue;
		uint64 UIntValue;
		float FloatValue;
		double DoubleValue;
		ETextGender GenderValue;
	};
	FText TextValue;
};

/** A compiled format pattern for FText::Format. Made from a text (implicitly) or from a string. */
class CORE_API FTextFormat
{
public:
	FTextFormat();
	FTextFormat(const FText& InText);
	static FTextFormat FromString(const FString& InString);
	static FTextFormat FromString(FString&& InString);

	/** A pattern is valid when every argument and modifier in it is well formed. */
	bool IsValid() const;
	FText GetSourceText() const { return SourceText; }
	const FString& GetSourceString() const { return SourceText.ToString(); }
	/** The argument names in order of first use ("0", "Name", ...). */
	void GetFormatArgumentNames(TArray<FString>& OutArgumentNames) const;

private:
	FText SourceText;
};

/** Read access to how a text was made. */
class CORE_API FTextInspector
{
public:
	static TOptional<FString> GetNamespace(const FText& Text);
	static TOptional<FString> GetKey(const FText& Text);
	static const FString* GetSourceString(const FText& Text);
	static const FString& GetDisplayString(const FText& Text);
	static bool ShouldGatherForLocalization(const FText& Text);
	static uint32 GetFlags(const FText& Text);
};

namespace UE::Text::Private
{
	inline void AddNamedArguments(FFormatNamedArguments&)
	{
	}

	template <typename NameType, typename ValueType, typename... RestTypes>
	void AddNamedArguments(FFormatNamedArguments& OutArguments, NameType&& Name, ValueType&& Value, RestTypes&&... Rest)
	{
		OutArguments.Add(FString(Name), FFormatArgumentValue(Value));
		AddNamedArguments(OutArguments, static_cast<RestTypes&&>(Rest)...);
	}
}

template <typename... ArgTypes>
FText FText::Format(FTextFormat Fmt, ArgTypes... Args)
{
	return FormatOrdered(static_cast<FTextFormat&&>(Fmt), static_cast<ArgTypes&&>(Args)...);
}

template <typename... ArgTypes>
FText FText::FormatNamed(FTextFormat Fmt, ArgTypes&&... Args)
{
	static_assert(sizeof...(Args) % 2 == 0, "FormatNamed takes name, value pairs");
	FFormatNamedArguments Arguments;
	UE::Text::Private::AddNamedArguments(Arguments, static_cast<ArgTypes&&>(Args)...);
	return Format(static_cast<FTextFormat&&>(Fmt), static_cast<FFormatNamedArguments&&>(Arguments));
}

template <typename... ArgTypes>
FText FText::FormatOrdered(FTextFormat Fmt, ArgTypes&&... Args)
{
	FFormatOrderedArguments Arguments;
	Arguments.Reserve(sizeof...(Args));
	(Arguments.Add(FFormatArgumentValue(static_cast<ArgTypes&&>(Args))), ...);
	return Format(static_cast<FTextFormat&&>(Fmt), static_cast<FFormatOrderedArguments&&>(Arguments));
}

/** A localizable text in the namespace LOCTEXT_NAMESPACE (defined by the including file). */
#define LOCTEXT(InKey, InTextLiteral) FText::AsLocalizable_Advanced(TEXT(LOCTEXT_NAMESPACE), TEXT(InKey), TEXT(InTextLiteral))
/** A localizable text in the given namespace. */
#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) FText::AsLocalizable_Advanced(TEXT(InNamespace), TEXT(InKey), TEXT(InTextLiteral))
/** A culture-invariant text that is never localized. */
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(TEXT(InTextLiteral))
