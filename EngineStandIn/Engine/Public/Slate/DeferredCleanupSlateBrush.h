// A shared Slate brush over a texture (or a copy of a brush) that keeps its texture alive while the brush
// lives, so widgets can hold it by shared pointer.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Styling/SlateBrush.h"
#include "UObject/StrongObjectPtr.h"

class UTexture;

class ENGINE_API FDeferredCleanupSlateBrush : public TSharedFromThis<FDeferredCleanupSlateBrush>
{
public:
	/** A brush copied from another; a resource object it names is kept alive. */
	static TSharedRef<FDeferredCleanupSlateBrush> CreateBrush(const FSlateBrush& Brush);
	/** A brush over the texture at the texture's surface size. */
	static TSharedRef<FDeferredCleanupSlateBrush> CreateBrush(UTexture* InTexture, const FLinearColor& InTint = FLinearColor(1, 1, 1, 1),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor,
		ESlateBrushDrawType::Type InDrawType = ESlateBrushDrawType::Image, const FMargin& InMargin = FMargin(0.0f));
	/** A brush over the resource (a texture) at the given size. */
	static TSharedRef<FDeferredCleanupSlateBrush> CreateBrush(UObject* InResource, const FVector2D& InImageSize, const FLinearColor& InTint = FLinearColor(1, 1, 1, 1),
		ESlateBrushTileType::Type InTiling = ESlateBrushTileType::NoTile, ESlateBrushImageType::Type InImageType = ESlateBrushImageType::FullColor,
		ESlateBrushDrawType::Type InDrawType = ESlateBrushDrawType::Image, const FMargin& InMargin = FMargin(0.0f));

	const FSlateBrush* GetSlateBrush() const { return &InternalBrush; }

	explicit FDeferredCleanupSlateBrush(const FSlateBrush& Brush);

private:
	FSlateBrush InternalBrush;
	TStrongObjectPtr<UObject> ResourceObject;
};
