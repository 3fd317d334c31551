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
	ESlateBrushImageType::Type InImageType, ESlateBrushDrawType::Type InDrawType, const FMargin& InMargin)
{
	const FVector2D Size = InTexture != nullptr ? FVector2D(InTexture->GetSurfaceWidth(), InTexture->GetSurfaceHeight()) : FVector2D(0.0, 0.0);
	return CreateBrush(InTexture, Size, InTint, InTiling, InImageType, InDrawType, InMargin);
}

TSharedRef<FDeferredCleanupSlateBrush> FDeferredCleanupSlateBrush::CreateBrush(UObject* InResource, const FVector2D& InImageSize, const FLinearColor& InTint,
	ESlateBrushTileType::Type InTiling, ESlateBrushImageType::Type InImageType, ESlateBrushDrawType::Type InDrawType, const FMargin& InMargin)
{
	FSlateImageBrush Brush(InResource, InImageSize, FSlateColor(InTint), InTiling, InImageType);
	Brush.DrawAs = InDrawType;
	Brush.Margin = InMargin;
	return CreateBrush(Brush);
}
