// Measures text in a font. The stand-in's metrics are fixed: every character is half the font size wide
// and a line is one and a half times the font size high (both times the scale), so sizes are predictable.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Math/Vector2D.h"

class SLATECORE_API FSlateFontMeasure
{
public:
	static TSharedRef<FSlateFontMeasure> Create();

	/** Width of the longest line and height of all lines; an empty text is one line high and 0 wide. */
	FVector2D Measure(const FString& Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	FVector2D Measure(const FText& Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	/** Measures the characters from StartIndex to EndIndex (exclusive). */
	FVector2D Measure(const FString& Text, int32 StartIndex, int32 EndIndex, const FSlateFontInfo& InFontInfo, bool IncludeKerningWithPrecedingChar = true, float FontScale = 1.0f) const;

	uint16 GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	int16 GetBaseline(const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;

	/** The index of the last character that fits in the width (the stand-in counts whole characters). */
	int32 FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& InFontInfo, const int32 HorizontalOffset, float FontScale = 1.0f) const;
};
