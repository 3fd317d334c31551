/*
 * Prepares text for display on one line, and measures or cuts text by whole characters. OneLine
 * limits by TCHAR units, whereas NumCharacters and LeftCharacters count a surrogate pair as one
 * character.
 */
#include "ZizevaOutsideText.h"

bool ZizevaOutsideText::IsShownAsIs(TCHAR Char)
{
	// Rejects control codes, line and paragraph separators, and the marks that change text
	// direction.
	const uint32 Code = uint32(Char);
	return !(Code < 0x20 || (Code >= 0x7F && Code <= 0x9F) || Code == 0x2028 || Code == 0x2029 || Code == 0x061C || Code == 0x200E || Code == 0x200F
		|| (Code >= 0x202A && Code <= 0x202E) || (Code >= 0x2066 && Code <= 0x2069));
}

FString ZizevaOutsideText::OneLine(const FString& Text, int32 MaxChars)
{
	int32 Kept = FMath::Clamp(MaxChars, 0, Text.Len());
	// A cut between the two halves of a pair would leave half a character.
	if (Kept < Text.Len() && Kept > 0 && uint32(Text[Kept - 1]) >= 0xD800 && uint32(Text[Kept - 1]) <= 0xDBFF)
	{
		--Kept;
	}
	FString Out;
	Out.Reserve(Kept + 3);
	for (int32 Index = 0; Index < Kept; ++Index)
	{
		const TCHAR Char = Text[Index];
		Out.AppendChar(IsShownAsIs(Char) ? Char : TEXT('?'));
	}
	// The dots come on top of the limit: ten plain letters with MaxChars 4 give four letters plus
	// "...", seven in all.
	if (Text.Len() > MaxChars)
	{
		Out += TEXT("...");
	}
	return Out;
}

int32 ZizevaOutsideText::NumCharacters(const FString& Text)
{
	// One letter followed by one surrogate pair has Len 3 and one pair, so the result is 2. An
	// unpaired half counts as a character.
	int32 Pairs = 0;
	for (int32 Index = 0; Index + 1 < Text.Len(); ++Index)
	{
		if (uint32(Text[Index]) >= 0xD800 && uint32(Text[Index]) <= 0xDBFF && uint32(Text[Index + 1]) >= 0xDC00 && uint32(Text[Index + 1]) <= 0xDFFF)
		{
			++Pairs;
			++Index;
		}
	}
	return Text.Len() - Pairs;
}

FString ZizevaOutsideText::LeftCharacters(const FString& Text, int32 MaxChars)
{
	int32 Characters = 0;
	int32 Index = 0;
	while (Index < Text.Len() && Characters < MaxChars)
	{
		const bool bPair = uint32(Text[Index]) >= 0xD800 && uint32(Text[Index]) <= 0xDBFF && Index + 1 < Text.Len() && uint32(Text[Index + 1]) >= 0xDC00
			&& uint32(Text[Index + 1]) <= 0xDFFF;
		Index += bPair ? 2 : 1;
		++Characters;
	}
	return Index == Text.Len() ? Text : Text.Left(Index);
}
