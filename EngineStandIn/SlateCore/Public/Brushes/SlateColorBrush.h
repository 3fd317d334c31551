// A brush that fills its area with one colour.
#pragma once

#include "Styling/SlateBrush.h"

// Both constructors fix the size at 16 by 16 without margin or tiling, so only the tint varies.
struct FSlateColorBrush : public FSlateBrush
{
	FSlateColorBrush(const FLinearColor& InColor)
		: FSlateBrush(ESlateBrushDrawType::Image, FName(TEXT("ColorBrush")), FMargin(0), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, FVector2D(16.0, 16.0), InColor)
	{
	}

	// Accepts a tint that may depend on the widget style at paint time.
	FSlateColorBrush(const FSlateColor& InColor)
		: FSlateBrush(ESlateBrushDrawType::Image, FName(TEXT("ColorBrush")), FMargin(0), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, FVector2D(16.0, 16.0), InColor)
	{
	}
};
