/*
 * Pins down how FName treats text: case is ignored for equality, hashing and container keys, while
 * ToString returns the spelling that was registered first. Names live in one table shared by the
 * whole process, so results can depend on which construction of a name ran first. The second test
 * builds the same names on several threads and expects them to compare equal.
 */
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "StandIn/StandInStringPrinters.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <thread>

TEST(NameTest, CaseInsensitiveAndKeepsTheFirstSpelling)
{
	// Has to be built before Second and Third, since its spelling is the one ToString must return
	// later.
	const FName First(TEXT("NameTestMixedCase"));
	const FName Second(TEXT("nametestmixedcase"));
	const FName Third(FString(TEXT("NAMETESTMIXEDCASE")));
	EXPECT_EQ(First, Second);
	EXPECT_EQ(First, Third);
	EXPECT_EQ(GetTypeHash(First), GetTypeHash(Second));
	// FString equality ignores case, so this line alone would accept either spelling; the
	// case-sensitive Equals below settles it.
	EXPECT_EQ(Second.ToString(), TEXT("NameTestMixedCase"));
	EXPECT_TRUE(Second.ToString().Equals(TEXT("NameTestMixedCase"), ESearchCase::CaseSensitive)) << "the first spelling wins";
	EXPECT_TRUE(First == TEXT("NAMETESTMIXEDCASE"));
	EXPECT_TRUE(First == "nameTESTmixedCASE");
	EXPECT_FALSE(First == TEXT("NameTestMixedCase2"));
	EXPECT_NE(First, FName(TEXT("NameTestOther")));

	struct FNoneCase
	{
		FName Name;
		bool bNone;
	};
	const FNoneCase NoneCases[] = {
		{FName(), true},
		{FName(NAME_None), true},
		{FName(TEXT("")), true},
		{FName(TEXT("None")), true},
		{FName(TEXT("none")), true},
		{FName(static_cast<const TCHAR*>(nullptr)), true},
		{FName(TEXT("Nonex")), false},
		{FName(TEXT(" ")), false},
	};
	for (const FNoneCase& Case : NoneCases)
	{
		EXPECT_EQ(Case.Name.IsNone(), Case.bNone) << TCHAR_TO_UTF8(*Case.Name.ToString());
		EXPECT_EQ(Case.Name == NAME_None, Case.bNone);
	}
	EXPECT_EQ(FName().ToString(), TEXT("None"));
	EXPECT_TRUE(FName() == TEXT(""));

	// FNAME_Find looks a name up without adding it, so this literal must not be registered
	// anywhere else in the process.
	EXPECT_TRUE(FName(TEXT("NameTestNeverAdded"), FNAME_Find).IsNone());
	EXPECT_EQ(FName(TEXT("nametestmixedcase"), FNAME_Find), First);
	EXPECT_EQ(FName(TEXT("gzip")), NAME_Gzip);
	EXPECT_EQ(FName(NAME_Zlib).ToString(), TEXT("Zlib"));

	// Lexical order ignores case.
	EXPECT_TRUE(FName(TEXT("NameTestApple")).LexicalLess(FName(TEXT("nametestbanana"))));
	EXPECT_FALSE(FName(TEXT("NameTestBanana")).LexicalLess(FName(TEXT("nametestapple"))));
	EXPECT_EQ(FName(TEXT("NameTestApple")).Compare(FName(TEXT("NAMETESTAPPLE"))), 0);

	TMap<FName, int32> Map;
	Map.Add(TEXT("NameTestKey"), 1);
	EXPECT_EQ(Map.FindRef(TEXT("NAMETESTKEY")), 1);
	TSet<FName> Set = {FName(TEXT("NameTestA")), FName(TEXT("nametesta"))};
	EXPECT_EQ(Set.Num(), 1);
}

TEST(NameTest, ConcurrentCreationAgrees)
{
	TArray<FName> Results[4];
	TArray<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < 4; ++ThreadIndex)
	{
		Threads.Emplace([&Results, ThreadIndex]() {
			for (int32 Index = 0; Index < 500; ++Index)
			{
				// Odd and even threads use different spellings of the same name, so either may be
				// registered first.
				const FString Text = ThreadIndex % 2 ? FString::Printf(TEXT("NameTestConcurrent%d"), Index) : FString::Printf(TEXT("NAMETESTCONCURRENT%d"), Index);
				Results[ThreadIndex].Add(FName(*Text));
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		// Results may be read only after the joins.
		Thread.join();
	}
	for (int32 ThreadIndex = 1; ThreadIndex < 4; ++ThreadIndex)
	{
		EXPECT_EQ(Results[ThreadIndex], Results[0]);
	}
}
