#include "Containers/UnrealString.h"
#include "Math/UnrealMathUtility.h"
#include "Misc/CString.h"
#include "Misc/Char.h"
#include "Misc/Crc.h"
#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>
#include <zlib.h>

TEST(CStringTest, ComparisonAndSearch)
{
	EXPECT_EQ(FCString::Strlen(TEXT("abc")), 3);
	EXPECT_EQ(FCString::Strlen(static_cast<const TCHAR*>(nullptr)), 0);
	EXPECT_LT(FCString::Strcmp(TEXT("Abc"), TEXT("abc")), 0);
	EXPECT_EQ(FCString::Stricmp(TEXT("Abc"), TEXT("aBC")), 0);
	EXPECT_LT(FCString::Stricmp(TEXT("_"), TEXT("a")), 0) << "case folds to lower case, as the engine's";
	EXPECT_GT(FCString::Stricmp(TEXT("abcd"), TEXT("ABC")), 0);
	EXPECT_EQ(FCString::Strncmp(TEXT("abcX"), TEXT("abcY"), 3), 0);
	EXPECT_EQ(FCString::Strnicmp(TEXT("ABCx"), TEXT("abcy"), 3), 0);
	EXPECT_NE(FCString::Strnicmp(TEXT("ABCx"), TEXT("abcy"), 4), 0);
	const TCHAR* Text = TEXT("Hello World");
	EXPECT_EQ(FCString::Strstr(Text, TEXT("World")), Text + 6);
	EXPECT_EQ(FCString::Strstr(Text, TEXT("world")), nullptr);
	EXPECT_EQ(FCString::Stristr(Text, TEXT("WORLD")), Text + 6);
	EXPECT_EQ(FCString::Stristr(Text, TEXT("")), Text);
	EXPECT_EQ(FCString::Strchr(Text, TEXT('o')), Text + 4);
	EXPECT_EQ(FCString::Strrchr(Text, TEXT('o')), Text + 7);

	TCHAR Buffer[6];
	FCString::Strncpy(Buffer, TEXT("truncate me"), UE_ARRAY_COUNT(Buffer));
	EXPECT_EQ(FString(Buffer), TEXT("trunc"));
	FCString::Strcpy(Buffer, UE_ARRAY_COUNT(Buffer), TEXT("ab"));
	FCString::Strcat(Buffer, UE_ARRAY_COUNT(Buffer), TEXT("cdefgh"));
	EXPECT_EQ(FString(Buffer), TEXT("abcde"));
}

TEST(CStringTest, NumberParsing)
{
	struct FIntCase
	{
		const TCHAR* Text;
		int32 Atoi;
		int64 Atoi64;
	};
	const FIntCase Cases[] = {
		{TEXT("42"), 42, 42},
		{TEXT("  -17abc"), -17, -17},
		{TEXT("+8"), 8, 8},
		{TEXT("abc"), 0, 0},
		{TEXT(""), 0, 0},
		{TEXT("99999999999"), MAX_int32, 99999999999},
		{TEXT("-99999999999"), MIN_int32, -99999999999},
		{TEXT("99999999999999999999999"), MAX_int32, MAX_int64},
		{TEXT("12٣"), 12, 12},
	};
	for (const FIntCase& Case : Cases)
	{
		EXPECT_EQ(FCString::Atoi(Case.Text), Case.Atoi) << TCHAR_TO_UTF8(Case.Text);
		EXPECT_EQ(FCString::Atoi64(Case.Text), Case.Atoi64) << TCHAR_TO_UTF8(Case.Text);
	}
	EXPECT_EQ(FCString::Atod(TEXT("2.5e2xyz")), 250.0);
	EXPECT_EQ(FCString::Atof(TEXT("0.5")), 0.5f);
	EXPECT_EQ(FCString::Atod(TEXT("junk")), 0.0);

	TCHAR* End = nullptr;
	const TCHAR* Hex = TEXT("ff rest");
	EXPECT_EQ(FCString::Strtoi(Hex, &End, 16), 255);
	EXPECT_EQ(End, Hex + 2);
	EXPECT_EQ(FCString::Strtoui64(TEXT("18446744073709551615"), nullptr, 10), MAX_uint64);
	EXPECT_EQ(FCString::Strtoi64(TEXT("-9223372036854775808"), nullptr, 10), MIN_int64);

	EXPECT_TRUE(FCString::IsNumeric(TEXT("-12.5")));
	EXPECT_FALSE(FCString::IsNumeric(TEXT("12a")));
	EXPECT_TRUE(FCString::ToBool(TEXT("On")));
	EXPECT_FALSE(FCString::ToBool(TEXT("no")));
	EXPECT_TRUE(FCString::ToBool(TEXT("2")));
	EXPECT_FALSE(FCString::ToBool(TEXT("0")));
}

TEST(CStringTest, CharacterClasses)
{
	EXPECT_EQ(FChar::ToUpper(TEXT('a')), TEXT('A'));
	EXPECT_EQ(FChar::ToUpper(TEXT('{')), TEXT('{'));
	EXPECT_EQ(FChar::ToLower(TEXT('Z')), TEXT('z'));
	EXPECT_EQ(FChar::ToLower(TCHAR(0x00C9)), TCHAR(0x00C9)) << "only ASCII letters change case";
	EXPECT_TRUE(FChar::IsDigit(TEXT('7')));
	EXPECT_FALSE(FChar::IsDigit(TEXT('a')));
	EXPECT_TRUE(FChar::IsAlpha(TEXT('q')));
	EXPECT_TRUE(FChar::IsAlnum(TEXT('Q')));
	EXPECT_FALSE(FChar::IsAlnum(TEXT('-')));
	EXPECT_TRUE(FChar::IsHexDigit(TEXT('F')));
	EXPECT_FALSE(FChar::IsHexDigit(TEXT('g')));
	EXPECT_TRUE(FChar::IsUpper(TEXT('M')));
	EXPECT_TRUE(FChar::IsLower(TEXT('m')));
	EXPECT_TRUE(FChar::IsWhitespace(TEXT('\t')));
	EXPECT_TRUE(FChar::IsWhitespace(TCHAR(0x3000)));
	EXPECT_FALSE(FChar::IsWhitespace(TEXT('x')));
	EXPECT_FALSE(FCharAnsi::IsWhitespace(static_cast<ANSICHAR>(0xA0)));
}

TEST(CStringTest, CrcMatchesZlibAndStringHashes)
{
	const char* Inputs[] = {"", "a", "123456789", "The quick brown fox jumps over the lazy dog"};
	for (const char* Input : Inputs)
	{
		const int32 Len = static_cast<int32>(std::strlen(Input));
		const uint32 Expected = static_cast<uint32>(crc32(0, reinterpret_cast<const Bytef*>(Input), static_cast<uInt>(Len)));
		EXPECT_EQ(FCrc::MemCrc32(Input, Len), Expected) << Input;
		// Chaining matches one pass.
		if (Len > 1)
		{
			EXPECT_EQ(FCrc::MemCrc32(Input + 1, Len - 1, FCrc::MemCrc32(Input, 1)), Expected);
		}
	}
	EXPECT_EQ(FCrc::MemCrc32("123456789", 9), 0xCBF43926u);

	// StrCrc32 takes each character as four little-endian bytes.
	const uint8 Widened[] = {'a', 0, 0, 0, 0xE9, 0, 0, 0};
	EXPECT_EQ(FCrc::StrCrc32(TEXT("aé")), FCrc::MemCrc32(Widened, sizeof(Widened)));
	EXPECT_NE(FCrc::StrCrc32(TEXT("Key")), FCrc::StrCrc32(TEXT("key")));

	EXPECT_EQ(FCrc::Strihash_DEPRECATED(TEXT("Key")), FCrc::Strihash_DEPRECATED(TEXT("KEY")));
	EXPECT_EQ(FCrc::Strihash_DEPRECATED(3, TEXT("keyX")), FCrc::Strihash_DEPRECATED(TEXT("KEY")));
	EXPECT_NE(FCrc::Strihash_DEPRECATED(TEXT("key1")), FCrc::Strihash_DEPRECATED(TEXT("key2")));
}

TEST(MathTest, RoundingAndRandomRanges)
{
	struct FRoundCase
	{
		double Value;
		int64 Round;
		int64 Floor;
		int64 Ceil;
	};
	const FRoundCase Cases[] = {
		{2.5, 3, 2, 3}, {-2.5, -2, -3, -2}, {-0.5, 0, -1, 0}, {1.49, 1, 1, 2}, {-1.51, -2, -2, -1}, {3e10, 30000000000, 30000000000, 30000000000},
	};
	for (const FRoundCase& Case : Cases)
	{
		EXPECT_EQ(FMath::RoundToInt(Case.Value), Case.Round) << Case.Value;
		EXPECT_EQ(FMath::FloorToInt(Case.Value), Case.Floor) << Case.Value;
		EXPECT_EQ(FMath::CeilToInt(Case.Value), Case.Ceil) << Case.Value;
	}
	static_assert(std::is_same_v<decltype(FMath::RoundToInt(1.0)), int64>);
	static_assert(std::is_same_v<decltype(FMath::RoundToInt(1.0f)), int32>);
	EXPECT_EQ(FMath::RoundToInt(2.5f), 3);
	EXPECT_EQ(FMath::RoundToDouble(-2.5), -2.0);
	EXPECT_EQ(FMath::Clamp(15, 0, 10), 10);
	EXPECT_EQ(FMath::Clamp(-1.5, 0.0, 1.0), 0.0);
	EXPECT_EQ(FMath::DivideAndRoundUp(10, 3), 4);
	EXPECT_EQ(FMath::Fmod(7.5, 2.0), 1.5);
	EXPECT_EQ(FMath::Fmod(7.5, 0.0), 0.0);
	EXPECT_TRUE(FMath::IsNearlyEqual(0.1 + 0.2, 0.3));
	EXPECT_TRUE(FMath::IsNaN(std::nan("")));
	EXPECT_FALSE(FMath::IsFinite(std::numeric_limits<double>::infinity()));
	EXPECT_EQ(FMath::Lerp(10.0, 20.0, 0.25), 12.5);
	EXPECT_EQ(FMath::Sign(-3), -1);
	EXPECT_EQ(FMath::Square(4), 16);

	FMath::RandInit(7);
	bool bSeen[5] = {};
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		const int32 Value = FMath::RandRange(1, 5);
		ASSERT_GE(Value, 1);
		ASSERT_LE(Value, 5);
		bSeen[Value - 1] = true;
		const float Unit = FMath::FRand();
		ASSERT_GE(Unit, 0.0f);
		ASSERT_LE(Unit, 1.0f);
		const double Range = FMath::RandRange(2.0, 3.0);
		ASSERT_GE(Range, 2.0);
		ASSERT_LE(Range, 3.0);
	}
	for (bool bValue : bSeen)
	{
		EXPECT_TRUE(bValue) << "both ends of the range are reachable";
	}
	EXPECT_EQ(FMath::RandRange(4, 4), 4);
	EXPECT_EQ(FMath::RandHelper(0), 0);
}
