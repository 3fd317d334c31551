/*
 * Checks printf-style formatting into FString and into fixed buffers. The tables format each row
 * while it is being built and hand the finished strings to ExpectAll, which compares them. FormatV
 * and GetVarArgsInto turn C variable arguments into a va_list, so the functions that take such a
 * list can be driven with ordinary calls.
 */
#include "Containers/StringConv.h"
#include "Containers/UnrealString.h"
#include "Math/NumericLimits.h"
#include "Misc/CString.h"
#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

#include <cstdarg>

namespace
{
	// Actual is already formatted when a row is created, so a crash in formatting happens before
	// ExpectAll runs; What names the row in a failure message.
	struct FCase
	{
		const char* What;
		FString Actual;
		const TCHAR* Expected;
	};

	// Compares twice because FString equality ignores case: the first check prints both strings on
	// failure, and the second catches "beef" where "BEEF" is expected.
	void ExpectAll(std::initializer_list<FCase> Cases)
	{
		for (const FCase& Case : Cases)
		{
			EXPECT_EQ(Case.Actual, FString(Case.Expected)) << Case.What;
			EXPECT_TRUE(Case.Actual.Equals(Case.Expected, ESearchCase::CaseSensitive)) << Case.What;
		}
	}

	// Red is 2, not the default 0, so the printed digit proves that the underlying value was read.
	enum class EColor : uint8
	{
		Red = 2,
	};

	// Formats through AppendfV onto an empty string. Arguments undergo C promotion here, so a
	// float arrives as double and a small integer as int. Fmt must remain the last named
	// parameter, as va_start depends on it.
	FString FormatV(const TCHAR* Fmt, ...)
	{
		va_list Args;
		va_start(Args, Fmt);
		FString Result;
		Result.AppendfV(Fmt, Args);
		va_end(Args);
		return Result;
	}

	// Returns the number of characters written, without the terminator, or -1 when the text does
	// not fit in DestSize characters.
	int32 GetVarArgsInto(TCHAR* Dest, SIZE_T DestSize, const TCHAR* Fmt, ...)
	{
		va_list Args;
		va_start(Args, Fmt);
		const int32 Result = FCString::GetVarArgs(Dest, DestSize, Fmt, Args);
		va_end(Args);
		return Result;
	}
}

TEST(PrintfTest, StringsCharactersAndWidths)
{
	const FString Name = TEXT("Zoë");
	// A typed variable makes the argument a TCHAR pointer; a bare nullptr would have its own type.
	const TCHAR* Null = nullptr;
	// Width is a minimum that pads and does not cut, while precision cuts. In the last row
	// "UnaryRequest" has 12 characters, so %-22s adds 10 spaces, and the space in the format makes
	// 11 before "status". The byte \xe9 widened by %hs becomes U+00E9, which shows that %hs does
	// not decode UTF-8.
	ExpectAll({
		{"%s takes a TCHAR string", FString::Printf(TEXT("[%s]"), TEXT("abc")), TEXT("[abc]")},
		{"%s of an FString through operator*", FString::Printf(TEXT("%s!"), *Name), TEXT("Zoë!")},
		{"%hs takes an ANSI string", FString::Printf(TEXT("%hs"), "narrow"), TEXT("narrow")},
		{"%hs widens each byte", FString::Printf(TEXT("%hs"), "caf\xe9"), TEXT("café")},
		{"%hs of UTF-8 converted text", FString::Printf(TEXT("%hs"), TCHAR_TO_UTF8(TEXT("plain"))), TEXT("plain")},
		{"%s of a null pointer", FString::Printf(TEXT("%s"), Null), TEXT("(null)")},
		{"right-aligned width", FString::Printf(TEXT("[%6s]"), TEXT("ab")), TEXT("[    ab]")},
		{"left-aligned width", FString::Printf(TEXT("[%-6s]"), TEXT("ab")), TEXT("[ab    ]")},
		{"width narrower than the text", FString::Printf(TEXT("[%-2s]"), TEXT("abcd")), TEXT("[abcd]")},
		{"precision cuts a string", FString::Printf(TEXT("[%.2s]"), TEXT("abcd")), TEXT("[ab]")},
		{"star width", FString::Printf(TEXT("[%*s]"), 4, TEXT("x")), TEXT("[   x]")},
		{"%c of a TCHAR", FString::Printf(TEXT("%c%c"), TEXT('o'), TEXT('k')), TEXT("ok")},
		{"%c of a non-ASCII TCHAR", FString::Printf(TEXT("%c"), TCHAR(0x00E9)), TEXT("é")},
		{"%c with width", FString::Printf(TEXT("[%3c]"), TEXT('z')), TEXT("[  z]")},
		{"%%", FString::Printf(TEXT("100%%")), TEXT("100%")},
		{"no arguments", FString::Printf(TEXT("plain text")), TEXT("plain text")},
		{"the log line shape", FString::Printf(TEXT("  #%llu [%s] %-4s %-22s status=%d"), uint64(7), TEXT("connect"), TEXT("IN"), TEXT("UnaryRequest"), 200),
			TEXT("  #7 [connect] IN   UnaryRequest           status=200")},
	});
}

TEST(PrintfTest, Integers)
{
	// The conversion decides how the argument's bits are read: -1 under %u is 4294967295, yet -5
	// passed as an int32 under %lld stays -5, so the value is widened with its sign. With %05d the
	// sign counts towards the width, giving "-0042" for -42.
	ExpectAll({
		{"%d", FString::Printf(TEXT("%d"), -42), TEXT("-42")},
		{"%i", FString::Printf(TEXT("%i"), 42), TEXT("42")},
		{"%u", FString::Printf(TEXT("%u"), 4000000000u), TEXT("4000000000")},
		{"%u of a negative int32 reads it as 32-bit unsigned", FString::Printf(TEXT("%u"), -1), TEXT("4294967295")},
		{"%x", FString::Printf(TEXT("%x"), 255), TEXT("ff")},
		{"%X", FString::Printf(TEXT("%X"), 0xBEEF), TEXT("BEEF")},
		{"%08X", FString::Printf(TEXT("%08X"), 0x1234ABu), TEXT("001234AB")},
		{"%x of a negative int32", FString::Printf(TEXT("%x"), -1), TEXT("ffffffff")},
		{"%02x of a byte", FString::Printf(TEXT("%02x"), uint8(7)), TEXT("07")},
		{"%5d", FString::Printf(TEXT("[%5d]"), 42), TEXT("[   42]")},
		{"%-5d", FString::Printf(TEXT("[%-5d]"), 42), TEXT("[42   ]")},
		{"%05d", FString::Printf(TEXT("%05d"), -42), TEXT("-0042")},
		{"%+d", FString::Printf(TEXT("%+d"), 42), TEXT("+42")},
		{"% d", FString::Printf(TEXT("% d"), 42), TEXT(" 42")},
		{"%d of int32 min", FString::Printf(TEXT("%d"), MIN_int32), TEXT("-2147483648")},
		{"%lld of int64 min", FString::Printf(TEXT("%lld"), MIN_int64), TEXT("-9223372036854775808")},
		{"%lld of int64 max", FString::Printf(TEXT("%lld"), MAX_int64), TEXT("9223372036854775807")},
		{"%llu of uint64 max", FString::Printf(TEXT("%llu"), MAX_uint64), TEXT("18446744073709551615")},
		{"%llx of uint64 max", FString::Printf(TEXT("%llx"), MAX_uint64), TEXT("ffffffffffffffff")},
		{"%lld of a small int32", FString::Printf(TEXT("%lld"), -5), TEXT("-5")},
		{"%d of an enum class", FString::Printf(TEXT("%d"), EColor::Red), TEXT("2")},
		{"%d of a bool", FString::Printf(TEXT("%d%d"), true, false), TEXT("10")},
		{"%d of an int8", FString::Printf(TEXT("%d"), int8(-128)), TEXT("-128")},
		{"%u of a uint16", FString::Printf(TEXT("%u"), uint16(65535)), TEXT("65535")},
		{"%zu of a size", FString::Printf(TEXT("%zu"), SIZE_T(12)), TEXT("12")},
	});
}

TEST(PrintfTest, FloatingPointAndPointers)
{
	// 2.675 has no exact double and is stored slightly below, hence "2.67"; 2.5 is exact, and the
	// tie goes to the even digit, "2". In %8.3f the sign and point count towards the width:
	// "-3.142" has 6 characters and gets 2 spaces. Seventeen significant digits are enough to
	// restore a double exactly, which is why 0.1 shows its rounding tail.
	ExpectAll({
		{"%f", FString::Printf(TEXT("%f"), 1.5), TEXT("1.500000")},
		{"%f of a float", FString::Printf(TEXT("%f"), 0.25f), TEXT("0.250000")},
		{"%.2f rounds", FString::Printf(TEXT("%.2f"), 2.675), TEXT("2.67")},
		{"%.0f", FString::Printf(TEXT("%.0f"), 2.5), TEXT("2")},
		{"%8.3f", FString::Printf(TEXT("[%8.3f]"), -3.14159), TEXT("[  -3.142]")},
		{"%-8.1f", FString::Printf(TEXT("[%-8.1f]"), 3.14159), TEXT("[3.1     ]")},
		{"%+.1f", FString::Printf(TEXT("%+.1f"), 3.0), TEXT("+3.0")},
		{"%e", FString::Printf(TEXT("%e"), 12345.678), TEXT("1.234568e+04")},
		{"%g", FString::Printf(TEXT("%g"), 0.0001), TEXT("0.0001")},
		{"%g large", FString::Printf(TEXT("%g"), 1e20), TEXT("1e+20")},
		{"%.17g of 0.1", FString::Printf(TEXT("%.17g"), 0.1), TEXT("0.10000000000000001")},
		{"%.17g of an integer value", FString::Printf(TEXT("%.17g"), 3.0), TEXT("3")},
		{"%.17g of a large value", FString::Printf(TEXT("%.17g"), 1.7976931348623157e308), TEXT("1.7976931348623157e+308")},
		{"%.*f", FString::Printf(TEXT("%.*f"), 3, 1.0), TEXT("1.000")},
		{"%f of infinity", FString::Printf(TEXT("%f"), std::numeric_limits<double>::infinity()), TEXT("inf")},
		{"%p of null", FString::Printf(TEXT("%p"), static_cast<void*>(nullptr)), TEXT("(nil)")},
	});
	// The address differs from run to run, so the prefix is all that can be compared.
	int32 Value = 0;
	const FString Pointer = FString::Printf(TEXT("%p"), &Value);
	EXPECT_TRUE(Pointer.StartsWith(TEXT("0x"))) << Pointer;
}

TEST(PrintfTest, AppendfAndVariableArgumentLists)
{
	FString Text = TEXT("a");
	Text.Appendf(TEXT("-%d-%s"), 1, TEXT("b"));
	EXPECT_EQ(Text, TEXT("a-1-b"));

	// C variable argument lists follow the C promotion rules: %s takes TCHAR*, %hs char*, %lld long long.
	EXPECT_EQ(FormatV(TEXT("%s|%hs|%d|%lld|%u|%c|%.2f|%%"), TEXT("w"), "n", -3, (long long)MIN_int64, 7u, int(TEXT('q')), 0.5),
		TEXT("w|n|-3|-9223372036854775808|7|q|0.50|%"));

	// Holds seven characters and a terminator: "1234" fits and returns 4, while the longer text is
	// cut after "too lon" and returns -1.
	TCHAR Buffer[8];
	EXPECT_EQ(GetVarArgsInto(Buffer, UE_ARRAY_COUNT(Buffer), TEXT("%d"), 1234), 4);
	EXPECT_EQ(FString(Buffer), TEXT("1234"));
	EXPECT_EQ(GetVarArgsInto(Buffer, UE_ARRAY_COUNT(Buffer), TEXT("%s"), TEXT("too long to fit")), -1) << "truncation is reported";
	EXPECT_EQ(FString(Buffer), TEXT("too lon")) << "and the buffer stays terminated";

	// Malformed or hostile formats are formatted without running past the text or allocating without bound.
	EXPECT_EQ(FormatV(TEXT("50%")), TEXT("50%"));
	// An unknown conversion is copied to the output unchanged.
	EXPECT_EQ(FormatV(TEXT("%y")), TEXT("%y"));
	// The requested width is capped at 1 << 16, so the result has 65536 characters, not 999999999.
	EXPECT_EQ(FormatV(TEXT("%999999999d"), 1).Len(), 1 << 16);
}
