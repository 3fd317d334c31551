// Brushes drawn from an image file: full-colour images (PNG) and vector images (SVG).
#pragma once

#include "Styling/SlateBrush.h"
#include "Types/SlateVector2.h"

// Adds no fields to FSlateBrush, so copying one into a plain FSlateBrush loses nothing. The
// constructors differ in how the image is identified; each uses a zero margin and, unless told
// otherwise, a white tint that leaves the image's colours unchanged.
struct FSlateImageBrush : public FSlateBrush
{
	FSlateImageBrush(const FName& InImageName, const UE::Slate::FDeprecateVector2DParameter& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor(1, 1, 1, 1)),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Image, InImageName, FMargin(0), InTiling, InImageType, InImageSize, InTint)
	{
	}

	// The text is turned into an FName, so the caller's string need not outlive the brush. FName
	// comparison ignores case.
	FSlateImageBrush(const FString& InImageName, const UE::Slate::FDeprecateVector2DParameter& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor(1, 1, 1, 1)),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Image, FName(*InImageName), FMargin(0), InTiling, InImageType, InImageSize, InTint)
	{
	}

	// Matches a string literal exactly. Without it, a literal could convert to either FName or
	// FString and the call would be ambiguous.
	FSlateImageBrush(const TCHAR* InImageName, const UE::Slate::FDeprecateVector2DParameter& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor(1, 1, 1, 1)),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Image, FName(InImageName), FMargin(0), InTiling, InImageType, InImageSize, InTint)
	{
	}

	/** A brush drawing a texture or other resource object. */
	FSlateImageBrush(UObject* InResourceObject, const UE::Slate::FDeprecateVector2DParameter& InImageSize, const FSlateColor& InTint = FSlateColor(FLinearColor(1, 1, 1, 1)),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor)
		: FSlateBrush(ESlateBrushDrawType::Image, NAME_None, FMargin(0), InTiling, InImageType, InImageSize, InTint, InResourceObject)
	{
	}
};

// Differs from its base only in the image type it passes on, and adds no fields either.
struct FSlateVectorImageBrush : public FSlateImageBrush
{
	// Offers no image type parameter, so a brush built here starts out as Vector, in place of the
	// FullColor default of the base.
	FSlateVectorImageBrush(const FString& InImageName, const UE::Slate::FDeprecateVector2DParameter& InImageSize,
		const FSlateColor& InTint = FSlateColor(FLinearColor(1, 1, 1, 1)), ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile)
		: FSlateImageBrush(InImageName, InImageSize, InTint, InTiling, ESlateBrushImageType::Vector)
	{
	}
};
