// FCoreStyle: Slate's core style set and its default fonts.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Styling/ISlateStyle.h"

class SLATECORE_API FCoreStyle
{
public:
	static const ISlateStyle& Get();
	static const FName& GetCoreStyleSetName();

	/** The default font family ("Roboto") in the typeface ("Regular", "Bold", "Italic"...) at the size. */
	static FSlateFontInfo GetDefaultFontStyle(const FName InTypefaceFontName, const float InSize, const FFontOutlineSettings& InOutlineSettings = FFontOutlineSettings());

	static const int32 RegularTextSize = 10;
	static const int32 SmallTextSize = 8;
};
