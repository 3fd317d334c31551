// Measures text in a font. The stand-in's metrics are fixed: every character is half the font size wide
// and a line is one and a half times the font size high (both times the scale), so sizes are predictable.
#pragma once

#include "CoreMinimal.h"
#include "Containers/StringView.h"
#include "Fonts/SlateFontInfo.h"
#include "Math/Vector2D.h"
#include "Types/SlateVector2.h"

class FSlateRenderer;

/** The renderer owns the one measure (FSlateRenderer::GetFontMeasureService). */
class SLATECORE_API FSlateFontMeasure
{
public:
	/** Width of the longest line and height of all lines; an empty text is one line high and 0 wide. */
	UE::Slate::FDeprecateVector2DResult Measure(FStringView Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	UE::Slate::FDeprecateVector2DResult Measure(const FText& Text, const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	/** Measures the characters from StartIndex to EndIndex (exclusive). */
	UE::Slate::FDeprecateVector2DResult Measure(FStringView Text, int32 StartIndex, int32 EndIndex, const FSlateFontInfo& InFontInfo, bool IncludeKerningWithPrecedingChar = true, float FontScale = 1.0f) const;

	uint16 GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;
	int16 GetBaseline(const FSlateFontInfo& InFontInfo, float FontScale = 1.0f) const;

	/** The index of the last character that fits in the width (the stand-in counts whole characters). */
	int32 FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& InFontInfo, const int32 HorizontalOffset, float FontScale = 1.0f) const;

private:
	friend class FSlateRenderer;
	FSlateFontMeasure() = default;
};
