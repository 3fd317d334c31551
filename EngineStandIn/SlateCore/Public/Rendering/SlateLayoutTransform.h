// A uniform scale followed by a translation: how a child's local space maps into its parent's.
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// Maps a point by scaling it first and translating it second, so the translation is measured in
// the parent's units; Inverse and Concatenate give results in the same form.
class FSlateLayoutTransform
{
public:
	FSlateLayoutTransform() = default;
	explicit FSlateLayoutTransform(float InScale) : Scale(InScale) {}
	explicit FSlateLayoutTransform(const FVector2D& InTranslation) : Translation(InTranslation) {}
	explicit FSlateLayoutTransform(const FVector2f& InTranslation) : Translation(InTranslation.X, InTranslation.Y) {}
	FSlateLayoutTransform(float InScale, const FVector2D& InTranslation) : Scale(InScale), Translation(InTranslation) {}

	float GetScale() const { return Scale; }
	FVector2D GetTranslation() const { return Translation; }

	FVector2D TransformPoint(const FVector2D& Point) const { return Point * Scale + Translation; }
	// Leaves the translation out, so it suits sizes and offsets, not positions.
	FVector2D TransformVector(const FVector2D& Vector) const { return Vector * Scale; }
	// Scale 2 with translation (10, 0) inverts to scale 0.5 with translation (-5, 0). The scale
	// must not be zero.
	FSlateLayoutTransform Inverse() const { return FSlateLayoutTransform(1.0f / Scale, -Translation / Scale); }

	/** This transform applied first, then Other. */
	FSlateLayoutTransform Concatenate(const FSlateLayoutTransform& Other) const
	{
		// Scale 2, translation (10, 0), followed by scale 3, translation (1, 0), gives scale 6,
		// translation (31, 0).
		return FSlateLayoutTransform(Scale * Other.Scale, Other.TransformPoint(Translation));
	}

	bool operator==(const FSlateLayoutTransform& Other) const { return Scale == Other.Scale && Translation == Other.Translation; }

private:
	float Scale = 1.0f;
	FVector2D Translation = FVector2D(0.0, 0.0);
};
