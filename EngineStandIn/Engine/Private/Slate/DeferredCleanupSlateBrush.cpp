#include "Slate/DeferredCleanupSlateBrush.h"

#include "Brushes/SlateImageBrush.h"
#include "Engine/Texture.h"

FDeferredCleanupSlateBrush::FDeferredCleanupSlateBrush(const FSlateBrush& Brush)
	: InternalBrush(Brush)
	, ResourceObject(Brush.GetResourceObject())
{
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(const FSlateBrush& Brush)
{
	return MakeShared<FDeferredCleanupSlateBrush>(Brush);
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(UTexture* InTexture, const FLinearColor& InTint, ESlateBrushTileType::Type InTiling,
	ESlateBrushImageType::Type InImageType, const FMargin& InMargin)
{
	const FVector2D Size = InTexture != nullptr ? FVector2D(InTexture->GetSurfaceWidth(), InTexture->GetSurfaceHeight()) : FVector2D(0.0, 0.0);
	return CreateBrush(InTexture, Size, InTint, InTiling, InImageType, InMargin);
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(UTexture* InTexture, const FVector2D& ImageSize, const FLinearColor& InTint,
	ESlateBrushTileType::Type InTiling, ESlateBrushImageType::Type InImageType, const FMargin& InMargin)
{
	FSlateImageBrush Brush(InTexture, ImageSize, FSlateColor(InTint), InTiling, InImageType);
	Brush.Margin = InMargin;
	return CreateBrush(Brush);
}
