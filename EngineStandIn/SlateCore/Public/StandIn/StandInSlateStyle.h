// Test controls of the theme: the colour table that FStyleColors resolves through.
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"
#include "Styling/StyleColors.h"

struct SLATECORE_API FStandInSlateStyle
{
	/** Replaces one colour of the theme's table (style colours read it when resolved). */
	static void SetStyleColor(EStyleColor Color, const FLinearColor& Value);
	/** Puts the whole table back to the stand-in's default theme. */
	static void ResetStyleColors();
	/** The default theme's value of a colour. */
	static FLinearColor GetDefaultStyleColor(EStyleColor Color);
};
