// The search boxes' matcher: the typed text is split into words, and a row matches when every word occurs,
// ignoring case, inside at least one of the row's text fields.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaSearch
{
	/** The words of the text, split at spaces, tabs, carriage returns and line feeds; no word is empty. */
	TArray<FString> SplitWords(const FString& Text);

	/** Every word occurs in some field (each word in any field); true for no words. */
	bool MatchesAllWords(const TArray<FString>& Words, const TArray<FString>& Fields);

	/** The word occurs inside at least one field, ignoring case; false for no fields. */
	bool MatchesAnyField(const FString& Word, const TArray<FString>& Fields);
}
