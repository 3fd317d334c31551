// The rectangle an element is drawn into, in window space, as painting records it.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateVector2.h"

/** The rectangle an element is drawn into, in window space. */
struct FPaintGeometry
{
	FPaintGeometry() = default;
	FPaintGeometry(const FVector2D& InDrawPosition, const FVector2D& InDrawSize, float InDrawScale)
		: DrawPosition(InDrawPosition)
		, DrawSize(InDrawSize)
		, DrawScale(InDrawScale)
	{
	}

	/** Top-left corner in window space. */
	FVector2D DrawPosition = FVector2D(0.0, 0.0);
	/** Size in window space (local size times scale). */
	FVector2D DrawSize = FVector2D(0.0, 0.0);
	float DrawScale = 1.0f;

	UE::Slate::FDeprecateVector2DResult GetLocalSize() const { return DrawScale != 0.0f ? DrawSize / DrawScale : DrawSize; }
};
