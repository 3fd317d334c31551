// Where a widget lies: its local size and how its local space maps to the window (a uniform scale and a
// translation; the stand-in has no render transforms). FPaintGeometry is the same rectangle as painting
// records it.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlateRect.h"
#include "Rendering/SlateLayoutTransform.h"
#include "Types/SlateVector2.h"

class SWidget;
struct FArrangedWidget;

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

class SLATECORE_API FGeometry
{
public:
	FGeometry() = default;

	/** A root geometry: the given local size at an absolute position and scale. */
	static FGeometry MakeRoot(const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform = FSlateLayoutTransform());

	/** A child at an offset (in this geometry's local space) with its own local size and scale. */
	FGeometry MakeChild(const FVector2D& InLocalOffset, const FVector2D& InLocalSize, float InChildScale = 1.0f) const;
	FGeometry MakeChild(const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const;
	FArrangedWidget MakeChild(const TSharedRef<SWidget>& ChildWidget, const FVector2D& InLocalOffset, const FVector2D& InLocalSize, float InChildScale = 1.0f) const;
	FArrangedWidget MakeChild(const TSharedRef<SWidget>& ChildWidget, const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const;

	/** The whole geometry as a paint rectangle. */
	FPaintGeometry ToPaintGeometry() const;
	/** A rectangle of the given local size placed by the transform, inside this geometry. */
	FPaintGeometry ToPaintGeometry(const FVector2D& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const;
	/** A rectangle at a local offset with a local size (the older form). */
	FPaintGeometry ToPaintGeometry(const FVector2D& InLocalOffset, const FVector2D& InLocalSize, float InLocalScale = 1.0f) const;
	/** A rectangle inflated by a margin on each side. */
	FPaintGeometry ToInflatedPaintGeometry(const FVector2D& InflateAmount) const;

	FVector2D AbsoluteToLocal(const FVector2D& AbsoluteCoordinate) const;
	FVector2D LocalToAbsolute(const FVector2D& LocalCoordinate) const;
	/** Whether an absolute point lies inside (edges included). */
	bool IsUnderLocation(const FVector2D& AbsoluteCoordinate) const;

	UE::Slate::FDeprecateVector2DResult GetLocalSize() const { return Size; }
	UE::Slate::FDeprecateVector2DResult GetAbsolutePosition() const { return AbsolutePosition; }
	UE::Slate::FDeprecateVector2DResult GetAbsoluteSize() const { return Size * Scale; }
	/** The absolute point at normalised local coordinates (0..1 along each side). */
	UE::Slate::FDeprecateVector2DResult GetAbsolutePositionAtCoordinates(const FVector2D& NormalCoordinates) const;
	FSlateLayoutTransform GetAccumulatedLayoutTransform() const { return FSlateLayoutTransform(Scale, AbsolutePosition); }
	/** The rectangle in window space. */
	FSlateRect GetLayoutBoundingRect() const;
	FSlateRect GetRenderBoundingRect() const { return GetLayoutBoundingRect(); }

	bool operator==(const FGeometry& Other) const { return Size == Other.Size && AbsolutePosition == Other.AbsolutePosition && Position == Other.Position && Scale == Other.Scale; }
	bool operator!=(const FGeometry& Other) const { return !(*this == Other); }

	FString ToString() const;

	/** Local size. */
	FVector2D Size = FVector2D(0.0, 0.0);
	/** Accumulated scale of the local space. */
	float Scale = 1.0f;
	/** Top-left corner in window space. */
	FVector2D AbsolutePosition = FVector2D(0.0, 0.0);
	/** Offset from the parent, in the parent's local space. */
	FVector2D Position = FVector2D(0.0, 0.0);
};
