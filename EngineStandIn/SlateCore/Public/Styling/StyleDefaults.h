// What a style lookup gives for a name the style set does not hold.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Margin.h"
#include "Math/Color.h"

struct FSlateBrush;

class SLATECORE_API FStyleDefaults
{
public:
	/** The brush drawn for an unknown brush name: "Default", a 16 x 16 image tiled both ways. */
	static const FSlateBrush* GetNoBrush();
	static float GetFloat() { return 0.0f; }
	static FVector2D GetVector2D() { return FVector2D(0.0, 0.0); }
	static const FLinearColor& GetColor();
	static const FMargin& GetMargin();
	/** The regular default font at the regular text size (10). */
	static const FSlateFontInfo& GetFontInfo();
};
