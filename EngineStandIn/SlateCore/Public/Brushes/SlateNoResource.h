// A brush that draws nothing.
#pragma once

#include "Styling/SlateBrush.h"

// The draw type suppresses drawing, while a nonzero image size remains readable by layout code.
struct FSlateNoResource : public FSlateBrush
{
	FSlateNoResource(const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateBrush(ESlateBrushDrawType::NoDrawType, NAME_None, FMargin(0), ESlateBrushTileType::NoTile, ESlateBrushImageType::NoImage, InImageSize, FLinearColor::White)
	{
	}
};
