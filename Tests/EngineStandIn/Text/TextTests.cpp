// FText: number formatting (grouping, digit limits, rounding modes), argument formatting with ordered and
// named arguments, plural and ordinal forms, escapes, and the text's identity and comparisons.
#include "CoreMinimal.h"
#include "Internationalization/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// LOCTEXT takes its namespace from this macro, so it must be defined before the first use. The
// identity test expects this exact string back from GetNamespace.
#define LOCTEXT_NAMESPACE "TextTests"

namespace
{
	// Encodes the string as UTF-8 by hand so that results can be compared with narrow literals and
	// printed readably by the test framework. U+00B7, for example, falls in the two-byte range and
	// becomes the bytes C2 B7.
	std::string Utf8(const FString& String)
	{
		std::string Out;
		for (int32 Index = 0; Index < String.Len(); ++Index)
		{
			uint32 CodePoint = String[Index];
			// Joins a UTF-16 surrogate pair into one code point. The length test keeps the
			// lookahead inside the string; a high surrogate in last place goes on to the
			// three-byte branch as it is.
			if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF && Index + 1 < String.Len())
			{
				// The increment inside the index consumes the second unit, so the loop does not
				// encode it again. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
				CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (uint32(String[++Index]) - 0xDC00);
			}
			if (CodePoint < 0x80)
			{
				Out.push_back(char(CodePoint));
			}
			else if (CodePoint < 0x800)
			{
				// The lead byte carries the bits above the lowest six, and each following byte
				// carries six bits behind the marker 10. The longer forms below repeat this with
				// more following bytes.
				Out.push_back(char(0xC0 | (CodePoint >> 6)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else if (CodePoint < 0x10000)
			{
				Out.push_back(char(0xE0 | (CodePoint >> 12)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
			else
			{
				Out.push_back(char(0xF0 | (CodePoint >> 18)));
				Out.push_back(char(0x80 | ((CodePoint >> 12) & 0x3F)));
				Out.push_back(char(0x80 | ((CodePoint >> 6) & 0x3F)));
				Out.push_back(char(0x80 | (CodePoint & 0x3F)));
			}
		}
		return Out;
	}

	std::string Utf8(const FText& Text)
	{
		return Utf8(Text.ToString());
	}

	// Min and Max are passed on unchecked, so a caller can also ask for a minimum above the
	// maximum, as one case below does.
	FNumberFormattingOptions Fraction(int32 Min, int32 Max)
	{
		return FNumberFormattingOptions().SetMinimumFractionalDigits(Min).SetMaximumFractionalDigits(Max);
	}

	// The default of zero fractional digits rounds to a whole number, which leaves the rounding
	// mode as the one thing that decides the result.
	FNumberFormattingOptions Rounding(ERoundingMode Mode, int32 MaxFraction = 0)
	{
		return FNumberFormattingOptions().SetRoundingMode(Mode).SetMaximumFractionalDigits(MaxFraction);
	}
}

TEST(StandInText, NumbersFollowEnglishGroupingAndDigitLimits)
{
	struct FCase
	{
		const char* Name;
		// The text is formatted while the table is being built, so the option objects whose
		// addresses are passed must be declared before the table.
		FText Actual;
		const char* Expected;
	};
	const FNumberFormattingOptions Defaults;
	const FNumberFormattingOptions TwoDigitsNoGrouping = FNumberFormattingOptions().SetMinimumIntegralDigits(2).SetUseGrouping(false);
	// Grouping stays on here, so the padding zeros get separators as well: 12 is padded to 00012
	// and shown as 00,012.
	const FNumberFormattingOptions PaddedAndGrouped = FNumberFormattingOptions().SetMinimumIntegralDigits(5);
	// The limit cuts digits from the front, not the end: 12345 becomes 345.
	const FNumberFormattingOptions AtMostThreeIntegral = FNumberFormattingOptions().SetMaximumIntegralDigits(3);
	const FNumberFormattingOptions AlwaysSign = FNumberFormattingOptions().SetAlwaysSign(true);
	const FNumberFormattingOptions TwoFixed = Fraction(2, 2);
	// A contradictory pair: at least two digits but at most zero. The minimum is expected to win,
	// so 1.5 shows as 1.50 and is not rounded to 2.
	const FNumberFormattingOptions MinAboveMax = Fraction(2, 0);
	// The extremes guard the integer path: the magnitude of the int64 minimum does not fit in an
	// int64, and the uint64 maximum would turn negative if it passed through a signed type. The
	// carry cases check that rounding happens before grouping: 9999.9996 at three digits rounds up
	// to 10000, which then needs a separator that the unrounded number would have in another
	// place.
	const FCase Cases[] = {
		{ "zero", FText::AsNumber(0), "0" },
		{ "below a thousand", FText::AsNumber(999), "999" },
		{ "a thousand", FText::AsNumber(1000), "1,000" },
		{ "millions", FText::AsNumber(1234567), "1,234,567" },
		{ "negative millions", FText::AsNumber(-1234567), "-1,234,567" },
		{ "int64 minimum", FText::AsNumber(std::numeric_limits<int64>::min()), "-9,223,372,036,854,775,808" },
		{ "uint64 maximum", FText::AsNumber(std::numeric_limits<uint64>::max()), "18,446,744,073,709,551,615" },
		{ "uint8", FText::AsNumber(uint8(255)), "255" },
		{ "explicit default options", FText::AsNumber(4321, &Defaults), "4,321" },
		{ "no grouping", FText::AsNumber(1234567, &FNumberFormattingOptions::DefaultNoGrouping()), "1234567" },
		{ "with grouping", FText::AsNumber(1234567, &FNumberFormattingOptions::DefaultWithGrouping()), "1,234,567" },
		{ "three fractional digits by default", FText::AsNumber(1234.5678), "1,234.568" },
		{ "integral double has no fraction", FText::AsNumber(2.0), "2" },
		{ "trailing zeros dropped", FText::AsNumber(0.5), "0.5" },
		{ "float", FText::AsNumber(0.1f), "0.1" },
		{ "negative fraction", FText::AsNumber(-0.25), "-0.25" },
		{ "large double", FText::AsNumber(1.0e20), "100,000,000,000,000,000,000" },
		{ "carry into a new group", FText::AsNumber(9999.9996), "10,000" },
		{ "carry from the fraction", FText::AsNumber(0.9999), "1" },
		{ "minimum two integral digits", FText::AsNumber(5, &TwoDigitsNoGrouping), "05" },
		{ "minimum integral digits keep larger numbers", FText::AsNumber(123, &TwoDigitsNoGrouping), "123" },
		{ "padding zeros are grouped", FText::AsNumber(12, &PaddedAndGrouped), "00,012" },
		{ "maximum integral digits keep the lowest", FText::AsNumber(12345, &AtMostThreeIntegral), "345" },
		{ "always sign", FText::AsNumber(5, &AlwaysSign), "+5" },
		{ "always sign on a negative", FText::AsNumber(-5, &AlwaysSign), "-5" },
		{ "integer with fixed fraction", FText::AsNumber(5, &TwoFixed), "5.00" },
		{ "double with fixed fraction", FText::AsNumber(1.5, &TwoFixed), "1.50" },
		{ "fixed fraction rounds", FText::AsNumber(0.3123, &TwoFixed), "0.31" },
		{ "minimum fraction wins over a smaller maximum", FText::AsNumber(1.5, &MinAboveMax), "1.50" },
		{ "not a number", FText::AsNumber(std::nan("")), "NaN" },
	};
	for (const FCase& Case : Cases)
	{
		// The case name is added to the message because all rows fail on this same line.
		EXPECT_EQ(Utf8(Case.Actual), Case.Expected) << Case.Name;
	}
}

TEST(StandInText, RoundingModesWorkOnTheExactDecimalValue)
{
	struct FCase
	{
		const char* Name;
		// Held as a double because the stored binary value decides whether a number is a tie. 2.5
		// and 0.125 are stored exactly and are real ties at the tested precision.
		double Value;
		FNumberFormattingOptions Options;
		const char* Expected;
	};
	// Directed modes are tried with both signs, since one sign cannot tell them apart: FromZero
	// and ToPositiveInfinity both turn 2.1 into 3, but for negative input the first gives -3 for
	// -2.1 while the second gives -2 for -2.9. With the default three digits, 0.0625 lies midway
	// between 0.062 and 0.063 and goes to the even last digit, 2.
	const FCase Cases[] = {
		// Ties go to the even neighbour by default.
		{ "2.5 half to even", 2.5, Rounding(HalfToEven), "2" },
		{ "3.5 half to even", 3.5, Rounding(HalfToEven), "4" },
		{ "-2.5 half to even", -2.5, Rounding(HalfToEven), "-2" },
		{ "0.125 to two digits, half to even", 0.125, Rounding(HalfToEven, 2), "0.12" },
		{ "0.375 to two digits, half to even", 0.375, Rounding(HalfToEven, 2), "0.38" },
		{ "default options are half to even", 0.0625, FNumberFormattingOptions(), "0.062" },
		// 2.675 is stored just below the tie, 1.005 as well: both round down whatever the tie rule.
		{ "2.675 lies below the tie", 2.675, Rounding(HalfFromZero, 2), "2.67" },
		{ "1.005 lies below the tie", 1.005, Rounding(HalfFromZero, 2), "1" },
		{ "2.5 half from zero", 2.5, Rounding(HalfFromZero), "3" },
		{ "-2.5 half from zero", -2.5, Rounding(HalfFromZero), "-3" },
		{ "2.5 half to zero", 2.5, Rounding(HalfToZero), "2" },
		{ "2.6 half to zero", 2.6, Rounding(HalfToZero), "3" },
		{ "2.1 from zero", 2.1, Rounding(FromZero), "3" },
		{ "-2.1 from zero", -2.1, Rounding(FromZero), "-3" },
		{ "2.9 to zero", 2.9, Rounding(ToZero), "2" },
		{ "-2.9 to zero", -2.9, Rounding(ToZero), "-2" },
		{ "-2.1 to negative infinity", -2.1, Rounding(ToNegativeInfinity), "-3" },
		{ "2.9 to negative infinity", 2.9, Rounding(ToNegativeInfinity), "2" },
		{ "2.1 to positive infinity", 2.1, Rounding(ToPositiveInfinity), "3" },
		{ "-2.9 to positive infinity", -2.9, Rounding(ToPositiveInfinity), "-2" },
		{ "exact values are not moved", 3.0, Rounding(FromZero), "3" },
	};
	for (const FCase& Case : Cases)
	{
		// The options are passed by address from the table row, which outlives the call.
		EXPECT_EQ(Utf8(FText::AsNumber(Case.Value, &Case.Options)), Case.Expected) << Case.Name;
	}
}

TEST(StandInText, PercentMultipliesByAHundred)
{
	const FNumberFormattingOptions TwoFixed = Fraction(2, 2);
	const FNumberFormattingOptions OneFixed = Fraction(1, 1);
	const FNumberFormattingOptions NoFraction = FNumberFormattingOptions().SetMaximumFractionalDigits(0);
	EXPECT_EQ(Utf8(FText::AsPercent(0.1234, &TwoFixed)), "12.34%");
	// The fraction limit applies after scaling: 0.0001 becomes 0.01, which two digits can still
	// show. Rounding before the multiplication would give 0.00%.
	EXPECT_EQ(Utf8(FText::AsPercent(0.0001, &TwoFixed)), "0.01%");
	EXPECT_EQ(Utf8(FText::AsPercent(0.03, &TwoFixed)), "3.00%");
	// A float input carries its own representation error, which must not show up at one fractional
	// digit.
	EXPECT_EQ(Utf8(FText::AsPercent(0.004f, &OneFixed)), "0.4%");
	EXPECT_EQ(Utf8(FText::AsPercent(1.0)), "100%");
	EXPECT_EQ(Utf8(FText::AsPercent(1.0f, &NoFraction)), "100%");
	// Without options no fractional digits are shown, and the tie goes to the even neighbour.
	EXPECT_EQ(Utf8(FText::AsPercent(0.125)), "12%");
	// The scaled value is grouped like any other number: 12.5 becomes 1250 and then 1,250.
	EXPECT_EQ(Utf8(FText::AsPercent(12.5)), "1,250%");
	EXPECT_EQ(Utf8(FText::AsPercent(-0.5)), "-50%");
}

TEST(StandInText, FormatFillsOrderedAndNamedArguments)
{
	FFormatNamedArguments Named;
	Named.Add(TEXT("Name"), FText::FromString(TEXT("Rock")));
	// Added as a number and not as text, so the same argument can be printed and can also select a
	// plural form.
	Named.Add(TEXT("Count"), 2);

	// Ordered arguments get their index from the order of the Add calls, so "a" fills {0} and "b"
	// fills {1}.
	FFormatOrderedArguments Ordered;
	Ordered.Add(FText::FromString(TEXT("a")));
	Ordered.Add(FText::FromString(TEXT("b")));

	struct FCase
	{
		const char* Name;
		FText Actual;
		const char* Expected;
	};
	// Besides plain substitution, the rows fix what happens to input that cannot be filled: a
	// placeholder without a matching argument, an unclosed brace and empty braces all come out as
	// written, while the rest of the pattern is still formatted. A backtick escapes a brace or
	// another backtick; before an ordinary letter, as in a`b, it is kept as text.
	const FCase Cases[] = {
		{ "ordered", FText::Format(LOCTEXT("Ordered", "{0} of {1}"), 6, 7), "6 of 7" },
		{ "arguments reused and reordered", FText::Format(LOCTEXT("Reordered", "{1}-{0}-{1}"), FText::FromString(TEXT("x")), FText::FromString(TEXT("y"))), "y-x-y" },
		{ "integers are grouped", FText::Format(LOCTEXT("Grouped", "{0} frames"), 1234567), "1,234,567 frames" },
		{ "doubles keep three fractional digits", FText::Format(LOCTEXT("Double", "{0} s"), 1234.5678), "1,234.568 s" },
		{ "floats", FText::Format(LOCTEXT("Float", "{0}"), 0.25f), "0.25" },
		{ "unsigned", FText::Format(LOCTEXT("Unsigned", "{0}"), uint64(18446744073709551615ull)), "18,446,744,073,709,551,615" },
		{ "pre-formatted number text", FText::Format(LOCTEXT("Text", "{0} selected"), FText::AsNumber(5)), "5 selected" },
		{ "ordered array", FText::Format(LOCTEXT("OrderedArray", "{0}{1}"), Ordered), "ab" },
		{ "named", FText::Format(LOCTEXT("Named", "{Name} has {Count} {Count}|plural(one=item,other=items)"), Named), "Rock has 2 items" },
		{ "named lookup ignores case", FText::Format(LOCTEXT("NamedCase", "{name}"), Named), "Rock" },
		{ "format named", FText::FormatNamed(LOCTEXT("FormatNamed", "{A}+{B}"), TEXT("A"), 1, TEXT("B"), FText::FromString(TEXT("two"))), "1+two" },
		{ "format ordered", FText::FormatOrdered(LOCTEXT("FormatOrdered", "{0}/{1}"), 3, 4), "3/4" },
		{ "missing ordered argument stays as written", FText::Format(LOCTEXT("Missing", "{0} and {1}"), 1), "1 and {1}" },
		{ "named pattern with ordered arguments", FText::Format(LOCTEXT("NameOrdered", "{Name}"), 1), "{Name}" },
		{ "escaped braces", FText::Format(LOCTEXT("Escaped", "`{0`} is {0}"), 5), "{0} is 5" },
		{ "escaped backtick", FText::Format(LOCTEXT("Backtick", "``{0}"), 5), "`5" },
		{ "lone backtick", FText::Format(LOCTEXT("LoneBacktick", "a`b"), 5), "a`b" },
		{ "unterminated argument is text", FText::Format(LOCTEXT("Open", "{0} {1"), 5, 6), "5 {1" },
		{ "empty braces are text", FText::Format(LOCTEXT("Empty", "{}{0}"), 5), "{}5" },
		{ "joined sentences", FText::Format(LOCTEXT("Joined", "{0} {1}"), FText::FromString(TEXT("Closed 3 gaps.")), FText::FromString(TEXT("1 gap needs a manual fix."))), "Closed 3 gaps. 1 gap needs a manual fix." },
		{ "line break", FText::Format(LOCTEXT("Lines", "{0}\n{1}"), 1, 2), "1\n2" },
		{ "non-ASCII literal", FText::Format(LOCTEXT("Dot", "{0} \u00B7 id {1}"), FText::FromString(TEXT("Wall")), 12), "Wall \u00B7 id 12" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(Case.Actual), Case.Expected) << Case.Name;
	}
}

TEST(StandInText, PluralAndOrdinalFormsFollowEnglishRules)
{
	// The argument is used twice, once for display and once for the choice of form. With 1001 the
	// display is grouped to 1,001, while the form is chosen from the value.
	const FText Unsynced = LOCTEXT("Unsynced", "{0} unsynced {0}|plural(one=change,other=changes).");
	const FText Added = LOCTEXT("Added", "Added {0} {0}|plural(one=marker,other=markers). Ctrl+Z undoes {0}|plural(one=it,other=them).");
	// The modifier reads {1}, so the form follows the second argument and the number inside the
	// sentence passed as {0} has no influence.
	const FText Gaps = LOCTEXT("Gaps", "{0} {1} {1}|plural(one=gap needs,other=gaps need) a manual fix.");
	// Supplies all six keywords, although English cardinal rules use just one and other. That way
	// 0 and 2 show that the zero and two forms are ignored even when they are present.
	const FText AllKeywords = LOCTEXT("AllKeywords", "{0}|plural(zero=none,one=single,two=pair,few=few,many=many,other=some)");
	// Without the quotes, the comma and the closing parenthesis in the forms would be taken as the
	// end of a form or of the modifier.
	const FText Quoted = LOCTEXT("Quoted", "{0}|plural(one=\"a, b\", other=\"c (d)\")");
	// The chosen form is itself formatted: 3 selects "{0} cats", whose placeholder is then filled
	// to give "3 cats".
	const FText Nested = LOCTEXT("Nested", "{0}|plural(one=one cat,other={0} cats)");
	// The brackets make the empty result visible: with 2 there is no matching form, and what
	// remains is "[]".
	const FText NoOther = LOCTEXT("NoOther", "[{0}|plural(one=x)]");
	// The suffix depends on the last two digits. 21 and 101 take st, but 11 and 111 take th, and
	// likewise 12 and 13 differ from 2 and 3.
	const FText Ordinal = LOCTEXT("Ordinal", "{0}{0}|ordinal(one=st,two=nd,few=rd,other=th)");
	const FText Stills = LOCTEXT("Stills", "{0} {0}|plural(one=still,other=stills), {1} {1}|plural(one=key,other=keys)");

	struct FCase
	{
		const char* Name;
		FText Actual;
		const char* Expected;
	};
	// Numeric types are varied because the form must depend on the value and not on the type: 1,
	// uint32 1, int64 1 and 1.0 all select the singular, while 1.5 and -1 select the plural.
	const FCase Cases[] = {
		{ "one", FText::Format(Unsynced, 1), "1 unsynced change." },
		{ "zero is other", FText::Format(Unsynced, 0), "0 unsynced changes." },
		{ "many", FText::Format(Unsynced, 3), "3 unsynced changes." },
		{ "negative one is other", FText::Format(Unsynced, -1), "-1 unsynced changes." },
		{ "grouped count", FText::Format(Unsynced, 1001), "1,001 unsynced changes." },
		{ "unsigned one", FText::Format(Unsynced, uint32(1)), "1 unsynced change." },
		{ "int64 one", FText::Format(Unsynced, int64(1)), "1 unsynced change." },
		{ "double one", FText::Format(Unsynced, 1.0), "1 unsynced change." },
		{ "double one and a half", FText::Format(Unsynced, 1.5), "1.5 unsynced changes." },
		{ "float one", FText::Format(Unsynced, 1.0f), "1 unsynced change." },
		{ "two modifiers on one argument", FText::Format(Added, 1), "Added 1 marker. Ctrl+Z undoes it." },
		{ "two modifiers, plural", FText::Format(Added, 3), "Added 3 markers. Ctrl+Z undoes them." },
		{ "plural follows the second argument", FText::Format(Gaps, FText::FromString(TEXT("Added 2 markers.")), 1), "Added 2 markers. 1 gap needs a manual fix." },
		{ "two plural arguments", FText::Format(Stills, 11, 28), "11 stills, 28 keys" },
		{ "two plural arguments, singular", FText::Format(Stills, 1, 1), "1 still, 1 key" },
		{ "English has no zero form", FText::Format(AllKeywords, 0), "some" },
		{ "English has no two form", FText::Format(AllKeywords, 2), "some" },
		{ "English one form", FText::Format(AllKeywords, 1), "single" },
		{ "quoted forms keep commas", FText::Format(Quoted, 1), "a, b" },
		{ "quoted forms keep parentheses", FText::Format(Quoted, 2), "c (d)" },
		{ "forms hold arguments", FText::Format(Nested, 3), "3 cats" },
		{ "forms hold arguments, singular", FText::Format(Nested, 1), "one cat" },
		{ "missing other form writes nothing", FText::Format(NoOther, 2), "[]" },
		{ "1st", FText::Format(Ordinal, 1), "1st" },
		{ "2nd", FText::Format(Ordinal, 2), "2nd" },
		{ "3rd", FText::Format(Ordinal, 3), "3rd" },
		{ "4th", FText::Format(Ordinal, 4), "4th" },
		{ "11th", FText::Format(Ordinal, 11), "11th" },
		{ "12th", FText::Format(Ordinal, 12), "12th" },
		{ "13th", FText::Format(Ordinal, 13), "13th" },
		{ "21st", FText::Format(Ordinal, 21), "21st" },
		{ "22nd", FText::Format(Ordinal, 22), "22nd" },
		{ "101st", FText::Format(Ordinal, 101), "101st" },
		{ "111th", FText::Format(Ordinal, 111), "111th" },
		{ "named plural", FText::FormatNamed(LOCTEXT("NamedPlural", "{N} {N}|plural(one=actor,other=actors)"), TEXT("N"), 7), "7 actors" },
		{ "plural of a missing argument stays as written", FText::Format(LOCTEXT("MissingPlural", "{1}|plural(one=a,other=b)"), 1), "{1}|plural(one=a,other=b)" },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(Case.Actual), Case.Expected) << Case.Name;
	}
}

TEST(StandInText, FormatPatternsReportTheirArgumentsAndValidity)
{
	TArray<FString> Names;
	// Names are listed once each, in order of first appearance. {B} occurs twice, the second time
	// with a modifier, yet it yields one entry, so the list is B, 0, A.
	FTextFormat(LOCTEXT("Names", "{B} {0} {B}|plural(one=x,other=y) {A}")).GetFormatArgumentNames(Names);
	// Fatal on a mismatch, because the lines below index the array.
	ASSERT_EQ(Names.Num(), 3);
	EXPECT_EQ(Utf8(Names[0]), "B");
	EXPECT_EQ(Utf8(Names[1]), "0");
	EXPECT_EQ(Utf8(Names[2]), "A");

	// The brace at the end is escaped, so it does not count as an argument left open.
	EXPECT_TRUE(FTextFormat(LOCTEXT("Valid", "{0} {0}|plural(one=a,other=b) `{")).IsValid());
	// Validity is reported apart from formatting: the Format test shows that an unclosed argument
	// is still printed as text.
	EXPECT_FALSE(FTextFormat(LOCTEXT("Unterminated", "{0")).IsValid());
	EXPECT_FALSE(FTextFormat(LOCTEXT("BadModifier", "{0}|plural(one=a")).IsValid());
	// The syntax is complete here; the pattern fails because "single" is not a plural keyword.
	EXPECT_FALSE(FTextFormat(LOCTEXT("UnknownForm", "{0}|plural(single=a)")).IsValid());
	EXPECT_EQ(Utf8(FTextFormat::FromString(TEXT("{0}!")).GetSourceString()), "{0}!");
	EXPECT_EQ(Utf8(FText::Format(FTextFormat::FromString(TEXT("{0}!")), 3)), "3!");
}

TEST(StandInText, TextsKnowTheirIdentityAndCompare)
{
	// All the texts in this group display Hello, so differences in the checks below come from
	// namespace, key and origin, not from the characters.
	const FText Localized = LOCTEXT("Key", "Hello");
	const FText SameLiteral = LOCTEXT("Key", "Hello");
	const FText OtherNamespace = NSLOCTEXT("Elsewhere", "Key", "Hello");
	const FText FromString = FText::FromString(TEXT("Hello"));
	const FText FromStringAgain = FText::FromString(TEXT("Hello"));
	const FText Invariant = INVTEXT("Hello");
	// A copy keeps the identity of its source, unlike FromStringAgain, which is made by a second
	// call with the same characters.
	const FText Copy = FromString;

	EXPECT_EQ(Utf8(*FTextInspector::GetNamespace(Localized)), "TextTests");
	EXPECT_EQ(Utf8(*FTextInspector::GetKey(Localized)), "Key");
	EXPECT_EQ(Utf8(*FTextInspector::GetNamespace(OtherNamespace)), "Elsewhere");
	// A text made from a string has no key, so the optional result is unset and must not be
	// dereferenced as the lines above do.
	EXPECT_FALSE(FTextInspector::GetKey(FromString).IsSet());
	EXPECT_TRUE(Localized.ShouldGatherForLocalization());
	EXPECT_FALSE(FromString.ShouldGatherForLocalization());
	EXPECT_TRUE(Invariant.IsCultureInvariant());
	EXPECT_FALSE(Localized.IsCultureInvariant());
	EXPECT_TRUE(FText::AsCultureInvariant(Localized).IsCultureInvariant());
	EXPECT_TRUE(FromString.IsInitializedFromString());

	EXPECT_TRUE(Localized.IdenticalTo(SameLiteral));
	// The key and the string agree; the namespace alone makes the two texts different.
	EXPECT_FALSE(Localized.IdenticalTo(OtherNamespace));
	EXPECT_TRUE(FromString.IdenticalTo(Copy));
	EXPECT_FALSE(FromString.IdenticalTo(FromStringAgain));
	// By default, two separate texts from strings are not identical; DeepCompare looks at their
	// content and accepts them.
	EXPECT_TRUE(FromString.IdenticalTo(FromStringAgain, ETextIdenticalModeFlags::DeepCompare));
	EXPECT_TRUE(Invariant.IdenticalTo(INVTEXT("Hello"), ETextIdenticalModeFlags::LexicalCompareInvariants));
	EXPECT_TRUE(FText().IdenticalTo(FText::GetEmpty()));

	// EqualTo compares what is displayed, so a localized text equals a plain one, although
	// IdenticalTo separates texts by identity.
	EXPECT_TRUE(Localized.EqualTo(FromString));
	EXPECT_FALSE(Localized.EqualTo(FText::FromString(TEXT("hello"))));
	EXPECT_TRUE(Localized.EqualToCaseIgnored(FText::FromString(TEXT("hELLO"))));
	EXPECT_LT(FText::FromString(TEXT("a")).CompareTo(FText::FromString(TEXT("b"))), 0);
	EXPECT_EQ(Utf8(FText::FromName(FName(TEXT("SomeName")))), "SomeName");
	// The view covers 3 of the 6 characters, so the conversion has to respect its length and not
	// read on to the terminator.
	EXPECT_EQ(Utf8(FText::FromStringView(FStringView(TEXT("abcdef"), 3))), "abc");
}

TEST(StandInText, EmptinessAndWhitespace)
{
	struct FCase
	{
		const char* Name;
		FText Text;
		bool bEmpty;
		// Kept apart from bEmpty because a text of blanks has length but no visible content. An
		// empty text counts as true for both.
		bool bEmptyOrWhitespace;
	};
	// U+3000 counts as whitespace but U+00A0 does not, so a text holding just a no-break space is
	// treated as having content.
	const FCase Cases[] = {
		{ "default", FText(), true, true },
		{ "GetEmpty", FText::GetEmpty(), true, true },
		{ "empty string", FText::FromString(FString()), true, true },
		{ "spaces and line breaks", FText::FromString(TEXT(" \t\r\n")), false, true },
		{ "ideographic space", FText::FromString(TEXT("\u3000")), false, true },
		{ "no-break space is content", FText::FromString(TEXT("\u00A0")), false, false },
		{ "letter", FText::FromString(TEXT(" a ")), false, false },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Case.Text.IsEmpty(), Case.bEmpty) << Case.Name;
		EXPECT_EQ(Case.Text.IsEmptyOrWhitespace(), Case.bEmptyOrWhitespace) << Case.Name;
	}

	// Trimming works on the ends alone; the space between a and b stays.
	EXPECT_EQ(Utf8(FText::TrimPrecedingAndTrailing(FText::FromString(TEXT("  a b \r\n")))), "a b");
	EXPECT_EQ(Utf8(FText::TrimPreceding(FText::FromString(TEXT("  a ")))), "a ");
	EXPECT_EQ(Utf8(FText::TrimTrailing(FText::FromString(TEXT("  a ")))), "  a");

	TArray<FText> Parts;
	Parts.Add(FText::FromString(TEXT("a")));
	Parts.Add(FText::FromString(TEXT("b")));
	// The separator goes between parts, so two parts need one and none follows the last.
	EXPECT_EQ(Utf8(FText::Join(FText::FromString(TEXT(", ")), Parts)), "a, b");
}

#undef LOCTEXT_NAMESPACE
