// FGuid's text forms (with their letter case), parsing, and new GUIDs.
#include "PlatformTestSupport.h"

#include "Containers/Set.h"
#include "Misc/Guid.h"

#include <gtest/gtest.h>

using namespace PlatformTest;

namespace
{
	const FGuid GSample(0x0123ABCD, 0x4567EF89, 0xDEADBEEF, 0x0BADF00D);

	struct FFormatCase
	{
		EGuidFormats Format;
		const char* Text;
	};

	const FFormatCase GFormatCases[] = {
		{EGuidFormats::Digits, "0123ABCD4567EF89DEADBEEF0BADF00D"},
		{EGuidFormats::DigitsLower, "0123abcd4567ef89deadbeef0badf00d"},
		{EGuidFormats::DigitsWithHyphens, "0123ABCD-4567-EF89-DEAD-BEEF0BADF00D"},
		{EGuidFormats::DigitsWithHyphensLower, "0123abcd-4567-ef89-dead-beef0badf00d"},
		{EGuidFormats::DigitsWithHyphensInBraces, "{0123ABCD-4567-EF89-DEAD-BEEF0BADF00D}"},
		{EGuidFormats::DigitsWithHyphensInParentheses, "(0123ABCD-4567-EF89-DEAD-BEEF0BADF00D)"},
		{EGuidFormats::HexValuesInBraces, "{0x0123ABCD,0x4567,0xEF89,{0xDE,0xAD,0xBE,0xEF,0x0B,0xAD,0xF0,0x0D}}"},
		{EGuidFormats::UniqueObjectGuid, "0123ABCD-4567EF89-DEADBEEF-0BADF00D"},
		{EGuidFormats::Short, "zasjAYnvZ0Xvvq3eDfCtCw"},
		{EGuidFormats::Base36Encoded, "02FF0YC47H6G2KBVC7FDEL8GD"},
	};
}

TEST(Guid, WritesEachFormatInTheEngineLetterCaseAndReadsItBack)
{
	for (const FFormatCase& Case : GFormatCases)
	{
		EXPECT_EQ(U8(GSample.ToString(Case.Format)), Case.Text);

		FGuid Parsed;
		EXPECT_TRUE(FGuid::Parse(FString(UTF8_TO_TCHAR(Case.Text)), Parsed)) << Case.Text;
		EXPECT_EQ(Parsed, GSample) << Case.Text;
		FGuid Exact;
		EXPECT_TRUE(FGuid::ParseExact(FString(UTF8_TO_TCHAR(Case.Text)), Case.Format, Exact)) << Case.Text;
		EXPECT_EQ(Exact, GSample) << Case.Text;
	}

	EXPECT_EQ(U8(GSample.ToString()), "0123ABCD4567EF89DEADBEEF0BADF00D") << "ToString defaults to Digits";
	FString Appended(TEXT("id:"));
	GSample.AppendString(Appended);
	EXPECT_EQ(U8(Appended), "id:0123ABCD-4567-EF89-DEAD-BEEF0BADF00D") << "AppendString defaults to DigitsWithHyphens";
	EXPECT_EQ((int32)EGuidFormats::DigitsWithHyphens, 2);
	EXPECT_EQ(U8(FGuid().ToString(EGuidFormats::Base36Encoded)), "0000000000000000000000000");
	EXPECT_EQ(U8(FGuid(~0u, ~0u, ~0u, ~0u).ToString(EGuidFormats::Base36Encoded)), "F5LXX1ZZ5PNORYNQGLHZMSP33");
}

TEST(Guid, RejectsMalformedText)
{
	const TCHAR* const Bad[] = {
		TEXT(""),
		TEXT("0123ABCD4567EF89DEADBEEF0BADF00"),
		TEXT("0123ABCD4567EF89DEADBEEF0BADF00G"),
		TEXT("0123ABCD-4567-EF89-DEADBEEF-0BADF00D"),
		TEXT("0123ABCD 4567 EF89 DEAD BEEF0BADF00D"),
		TEXT("{0123ABCD-4567-EF89-DEAD-BEEF0BADF00D)"),
		TEXT("[0123ABCD-4567-EF89-DEAD-BEEF0BADF00D]"),
		TEXT("{0x0123ABCD,0x4567,0xEF89,{0xDE,0xAD,0xBE,0xEF,0x0B,0xAD,0xF0,0xZZ}}"),
		TEXT("zasjAYnvZ0Xvvq3eDfCtC*"),
		TEXT("ZZZZZZZZZZZZZZZZZZZZZZZZZ"),
	};
	for (const TCHAR* Text : Bad)
	{
		FGuid Parsed(1, 2, 3, 4);
		EXPECT_FALSE(FGuid::Parse(FString(Text), Parsed)) << FString(Text);
	}
	FGuid Parsed;
	EXPECT_FALSE(FGuid::ParseExact(TEXT("0123ABCD-4567-EF89-DEAD-BEEF0BADF00D"), EGuidFormats::Digits, Parsed));
	EXPECT_TRUE(FGuid::ParseExact(TEXT("0123abcd-4567-ef89-dead-beef0badf00d"), EGuidFormats::DigitsWithHyphens, Parsed)) << "either letter case reads";
	EXPECT_FALSE(FGuid(FString(TEXT("nonsense"))).IsValid());
}

TEST(Guid, NewGuidsAreValidAndDistinctAndDeterministicOnesAreStable)
{
	TSet<FGuid> Seen;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		const FGuid Guid = FGuid::NewGuid();
		EXPECT_TRUE(Guid.IsValid());
		bool bAlreadyThere = false;
		Seen.Add(Guid, &bAlreadyThere);
		EXPECT_FALSE(bAlreadyThere);
	}

	const FString Marker = GSample.ToString(EGuidFormats::DigitsWithHyphens);
	const uint64 Seed = 0x5354494C4C4B4559ull;
	const FGuid First = FGuid::NewDeterministicGuid(Marker, Seed);
	EXPECT_EQ(First, FGuid::NewDeterministicGuid(Marker, Seed));
	EXPECT_TRUE(First.IsValid());
	EXPECT_NE(First, FGuid::NewDeterministicGuid(Marker, Seed + 1));
	EXPECT_NE(First, FGuid::NewDeterministicGuid(FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), Seed));

	FGuid Copy = GSample;
	EXPECT_EQ(GetTypeHash(Copy), GetTypeHash(GSample));
	EXPECT_TRUE(FGuid(0, 0, 0, 1) < FGuid(0, 0, 1, 0));
	EXPECT_EQ(Copy[2], 0xDEADBEEFu);
	Copy.Invalidate();
	EXPECT_FALSE(Copy.IsValid());
}
