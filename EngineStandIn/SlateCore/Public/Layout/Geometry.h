// Where a widget lies: its local size and how its local space maps to the window (a uniform scale and a
// translation; the stand-in has no render transforms).
#pragma once

#include "CoreMinimal.h"
#include "Layout/PaintGeometry.h"
#include "Layout/SlateRect.h"
#include "Rendering/SlateLayoutTransform.h"
#include "Types/SlateVector2.h"

class SWidget;
struct FArrangedWidget;

struct SLATECORE_API FGeometry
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
	FPaintGeometry ToPaintGeometry(const UE::Slate::FDeprecateVector2DParameter& InLocalSize, const FSlateLayoutTransform& InLayoutTransform) const;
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
