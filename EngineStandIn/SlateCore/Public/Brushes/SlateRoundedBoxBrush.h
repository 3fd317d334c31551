// A brush drawn as a box with rounded corners, a fill and an optional outline.
#pragma once

#include "Styling/SlateBrush.h"

struct FSlateRoundedBoxBrush : public FSlateBrush
{
	/** A filled box with corners rounded to half its height. */
	FSlateRoundedBoxBrush(const FSlateColor& InFillColor, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateBrush(ESlateBrushDrawType::RoundedBox, NAME_None, FMargin(0), ESlateBrushTileType::NoTile, ESlateBrushImageType::NoImage, InImageSize, InFillColor)
	{
	}

	/** A filled box with a fixed corner radius and no outline. */
	FSlateRoundedBoxBrush(const FSlateColor& InFillColor, float InRadius, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateRoundedBoxBrush(InFillColor, InImageSize)
	{
		OutlineSettings = FSlateBrushOutlineSettings(InRadius);
	}

	/** A filled box with a fixed corner radius and an outline of the given colour and width. */
	FSlateRoundedBoxBrush(const FSlateColor& InFillColor, float InRadius, const FSlateColor& InOutlineColor, float InOutlineWidth, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateRoundedBoxBrush(InFillColor, InImageSize)
	{
		OutlineSettings = FSlateBrushOutlineSettings(InRadius, InOutlineColor, InOutlineWidth);
	}

	/** A filled box with corners rounded to half its height and an outline. */
	FSlateRoundedBoxBrush(const FSlateColor& InFillColor, const FSlateColor& InOutlineColor, float InOutlineWidth, const FVector2D& InImageSize = FVector2D(0.0, 0.0))
		: FSlateRoundedBoxBrush(InFillColor, InImageSize)
	{
		OutlineSettings.Color = InOutlineColor;
		OutlineSettings.Width = InOutlineWidth;
	}
};
