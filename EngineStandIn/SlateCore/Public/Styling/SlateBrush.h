// A brush: how an image, box, border or rounded box is drawn (resource name or object, size, margin, tint,
// outline). Brushes are looked up by name in style sets and recorded by name when painted.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Margin.h"
#include "Math/Vector2D.h"
#include "Styling/SlateColor.h"
#include "Types/SlateVector2.h"

// Holds the description of how a rectangle is painted as plain values, so style sets and widget
// styles can copy and compare brushes freely. The enums choose the drawing mode, the tiling and
// the kind of image, and the outline settings add corner radii and a border. The resource object
// is the exception to plain values: it is a raw pointer that copies of a brush share.
class UObject;

namespace ESlateBrushDrawType
{
	enum Type : uint8
	{
		NoDrawType,
		Box,
		Border,
		Image,
		RoundedBox,
	};
}

namespace ESlateBrushTileType
{
	enum Type : uint8
	{
		NoTile,
		Horizontal,
		Vertical,
		Both,
	};
}

namespace ESlateBrushImageType
{
	enum Type : uint8
	{
		NoImage,
		FullColor,
		Linear,
		Vector,
	};
}

enum class ESlateBrushRoundingType : uint8
{
	FixedRadius,
	HalfHeightRadius,
};

/** Corner radii of a rounded box: top left, top right, bottom right, bottom left. */
struct FSlateBrushCornerRadii
{
	float X = 0.0f;
	float Y = 0.0f;
	float Z = 0.0f;
	float W = 0.0f;

	FSlateBrushCornerRadii() = default;
	// Explicit, so a lone float does not turn into radii unnoticed.
	explicit FSlateBrushCornerRadii(float Uniform) : X(Uniform), Y(Uniform), Z(Uniform), W(Uniform) {}
	FSlateBrushCornerRadii(float InX, float InY, float InZ, float InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
	bool operator==(const FSlateBrushCornerRadii& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z && W == Other.W; }
};

// Giving a radius to a constructor selects FixedRadius, while a default-constructed value keeps
// HalfHeightRadius. Code that assigns CornerRadii afterwards has to set RoundingType as well if it
// wants fixed radii.
struct FSlateBrushOutlineSettings
{
	FSlateBrushOutlineSettings() = default;
	// Not explicit, so a plain float converts: 4.0f gives four radii of 4, with a transparent
	// outline of width 0.
	FSlateBrushOutlineSettings(float InUniformRadius) : CornerRadii(InUniformRadius), RoundingType(ESlateBrushRoundingType::FixedRadius) {}
	FSlateBrushOutlineSettings(float InUniformRadius, const FSlateColor& InColor, float InWidth)
		: CornerRadii(InUniformRadius), Color(InColor), Width(InWidth), RoundingType(ESlateBrushRoundingType::FixedRadius)
	{
	}

	FSlateBrushCornerRadii CornerRadii;
	FSlateColor Color = FLinearColor::Transparent;
	float Width = 0.0f;
	ESlateBrushRoundingType RoundingType = ESlateBrushRoundingType::HalfHeightRadius;
	bool bUseBrushTransparency = false;
};

struct SLATECORE_API FSlateBrush
{
	FSlateBrush();
	// Virtual, so a brush of a derived type can be deleted through an FSlateBrush pointer, as an
	// owning style set holds it.
	virtual ~FSlateBrush() = default;

	FVector2D ImageSize = FVector2D(32.0, 32.0);
	FMargin Margin;
	FSlateColor TintColor = FLinearColor::White;
	FSlateBrushOutlineSettings OutlineSettings;

	ESlateBrushDrawType::Type DrawAs = ESlateBrushDrawType::Image;
	ESlateBrushTileType::Type Tiling = ESlateBrushTileType::NoTile;
	ESlateBrushImageType::Type ImageType = ESlateBrushImageType::NoImage;

	const FName GetResourceName() const { return ResourceName; }
	void SetResourceName(FName InResourceName) { ResourceName = InResourceName; }
	UObject* GetResourceObject() const { return ResourceObject; }
	void SetResourceObject(UObject* InResourceObject) { ResourceObject = InResourceObject; }

	UE::Slate::FDeprecateVector2DResult GetImageSize() const { return ImageSize; }
	void SetImageSize(const FVector2D& InImageSize) { ImageSize = InImageSize; }
	ESlateBrushDrawType::Type GetDrawType() const { return DrawAs; }
	ESlateBrushImageType::Type GetImageType() const { return ImageType; }
	ESlateBrushTileType::Type GetTiling() const { return Tiling; }
	const FMargin& GetMargin() const { return Margin; }
	// Needs the widget style because TintColor may stand for the inherited foreground, which is
	// known only for the widget being painted.
	FLinearColor GetTint(const class FWidgetStyle& InWidgetStyle) const;
	bool HasUObject() const { return ResourceObject != nullptr; }

	bool operator==(const FSlateBrush& Other) const;
	bool operator!=(const FSlateBrush& Other) const { return !(*this == Other); }

protected:
	// Protected: derived brush types fill everything in one call, while other code
	// default-constructs a brush and assigns its fields.
	FSlateBrush(ESlateBrushDrawType::Type InDrawType, const FName InResourceName, const FMargin& InMargin, ESlateBrushTileType::Type InTiling,
		ESlateBrushImageType::Type InImageType, const FVector2D& InImageSize, const FSlateColor& InTint, UObject* InObjectResource = nullptr);

	FName ResourceName;
	// Nothing in this struct keeps the object alive, so whoever sets it must see that it outlives
	// the brush's use.
	UObject* ResourceObject = nullptr;
};
