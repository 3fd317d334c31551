// The search boxes' matcher: splitting the typed text into words, and a row matching when every word is
// found, ignoring case, somewhere in its fields.
#include "CoreMinimal.h"
#include "Shared/ZizevaSearch.h"

#include <gtest/gtest.h>

TEST(ZizevaSearchTest, EveryWordMustOccurInSomeFieldIgnoringCase)
{
	const TArray<FString> Fields = {TEXT("Seq_Intro"), TEXT("Forest Short"), TEXT("Main")};
	struct FRow
	{
		const char* Name;
		const TCHAR* Query;
		int32 Words;
		bool bMatches;
	};
	const FRow Rows[] = {
		{"spaces and a tab around and between two words", TEXT("  intro \t forest "), 2, true},
		{"whitespace only: no words, every row matches", TEXT("   "), 0, true},
		{"empty text", TEXT(""), 0, true},
		{"line breaks separate words", TEXT("intro\r\nmain\n"), 2, true},
		{"case does not matter", TEXT("INTRO"), 1, true},
		{"each word in a different field", TEXT("intro main"), 2, true},
		{"every word must match", TEXT("intro desert"), 2, false},
		{"a word inside a field", TEXT("est"), 1, true},
		{"a word found in no field", TEXT("desert"), 1, false},
		{"a word spanning two fields is not found", TEXT("introforest"), 1, false},
		{"inner punctuation is kept", TEXT("seq_intro"), 1, true},
		{"punctuation that no field holds", TEXT("seq-intro"), 1, false},
		{"word order does not matter", TEXT("short forest seq"), 3, true},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		const TArray<FString> Words = ZizevaSearch::SplitWords(Row.Query);
		EXPECT_EQ(Words.Num(), Row.Words);
		for (const FString& Word : Words)
		{
			EXPECT_FALSE(Word.IsEmpty());
		}
		EXPECT_EQ(ZizevaSearch::MatchesAllWords(Words, Fields), Row.bMatches);
	}

	EXPECT_EQ(ZizevaSearch::SplitWords(TEXT(" Forest\tShort ")), TArray<FString>({TEXT("Forest"), TEXT("Short")})) << "words keep their case";
	EXPECT_FALSE(ZizevaSearch::MatchesAnyField(TEXT("intro"), TArray<FString>())) << "no fields hold nothing";
	EXPECT_FALSE(ZizevaSearch::MatchesAllWords({TEXT("intro")}, TArray<FString>()));
	EXPECT_TRUE(ZizevaSearch::MatchesAllWords(TArray<FString>(), TArray<FString>()));
}
