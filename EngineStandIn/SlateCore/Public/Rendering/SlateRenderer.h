// The renderer's services that widgets use: the font measure.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/FontMeasure.h"

class SLATECORE_API FSlateRenderer
{
public:
	FSlateRenderer() : FontMeasure(MakeShareable(new FSlateFontMeasure())) {}
	virtual ~FSlateRenderer() = default;

	TSharedRef<FSlateFontMeasure> GetFontMeasureService() const { return FontMeasure; }

private:
	TSharedRef<FSlateFontMeasure> FontMeasure;
};
