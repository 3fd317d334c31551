#include "Shared/ZizevaSearch.h"

TArray<FString> ZizevaSearch::SplitWords(const FString& Text)
{
	TArray<FString> Words;
	Text.ParseIntoArrayWS(Words, nullptr, true);
	return Words;
}

bool ZizevaSearch::MatchesAllWords(const TArray<FString>& Words, const TArray<FString>& Fields)
{
	for (const FString& Word : Words)
	{
		if (!MatchesAnyField(Word, Fields))
		{
			return false;
		}
	}
	return true;
}

bool ZizevaSearch::MatchesAnyField(const FString& Word, const TArray<FString>& Fields)
{
	for (const FString& Field : Fields)
	{
		if (Field.Find(Word, ESearchCase::IgnoreCase, ESearchDir::FromStart) != INDEX_NONE)
		{
			return true;
		}
	}
	return false;
}
