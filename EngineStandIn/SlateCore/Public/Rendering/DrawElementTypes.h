// What a widget paints: each FSlateDrawElement::Make* call adds one element to the window's element list
// with its layer, window-space rectangle, brush, tint, text, font, lines or gradient and draw effects, so
// that a test can read back exactly what a widget painted.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/PaintGeometry.h"
#include "Layout/SlateRect.h"
#include "Math/Color.h"
#include "Math/Vector4.h"
#include "Rendering/RenderingCommon.h"
#include "Types/SlateEnums.h"

struct FSlateBrush;
class FSlateWindowElementList;
class UObject;

/** A colour at a position along a gradient. */
struct FSlateGradientStop
{
	FSlateGradientStop() = default;
	template <typename VectorType>
	FSlateGradientStop(const VectorType& InPosition, const FLinearColor InColor) : Position(FVector2f(InPosition)), Color(InColor) {}

	FVector2f Position = FVector2f(0.0f, 0.0f);
	FLinearColor Color;
};

class SLATECORE_API FSlateDrawElement
{
public:
	enum class EElementType : uint8
	{
		ET_Box,
		ET_Text,
		ET_Line,
		ET_Gradient,
	};

	static void MakeBox(class FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);

	static void MakeText(class FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FString& InText,
		const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);
	static void MakeText(class FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FText& InText,
		const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);

	static void MakeGradient(class FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, TArray<FSlateGradientStop> InGradientStops,
		EOrientation InGradientType, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, FVector4f CornerRadius = FVector4f(0.0f, 0.0f, 0.0f, 0.0f));

	static void MakeLines(class FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, TArray<FVector2f> Points,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White, bool bAntialias = true, float Thickness = 1.0f);

	EElementType GetElementType() const { return ElementType; }
	int32 GetLayer() const { return Layer; }
	/** Top-left corner in window space. */
	FVector2D GetPosition() const { return Geometry.DrawPosition; }
	/** Size in window space. */
	FVector2D GetSize() const { return Geometry.DrawSize; }
	FVector2D GetLocalSize() const { return Geometry.GetLocalSize(); }
	float GetScale() const { return Geometry.DrawScale; }
	const FPaintGeometry& GetPaintGeometry() const { return Geometry; }
	ESlateDrawEffect GetDrawEffects() const { return DrawEffects; }
	const FLinearColor& GetTint() const { return Tint; }
	/** The clipping rectangle in force when the element was made (invalid when none). */
	const FSlateRect& GetClippingRect() const { return ClippingRect; }

	/** Boxes: the brush's resource name (an object-drawing brush has NAME_None), object and draw type. */
	FName GetBrushResourceName() const { return BrushResourceName; }
	UObject* GetBrushResourceObject() const { return BrushResourceObject; }
	uint8 GetBrushDrawType() const { return BrushDrawType; }
	/** Boxes: the brush itself; valid only while the brush lives. */
	const FSlateBrush* GetBrush() const { return Brush; }

	/** Text elements. */
	const FString& GetText() const { return Text; }
	const FSlateFontInfo& GetFont() const { return Font; }

	/** Gradients. */
	const TArray<FSlateGradientStop>& GetGradientStops() const { return GradientStops; }
	EOrientation GetGradientOrientation() const { return GradientOrientation; }

	/** Lines, in the element's local space. */
	const TArray<FVector2D>& GetPoints() const { return Points; }
	bool IsAntialiased() const { return bAntialias; }
	float GetThickness() const { return Thickness; }

private:
	static FSlateDrawElement& Add(class FSlateWindowElementList& ElementList, EElementType InType, uint32 InLayer, const FPaintGeometry& PaintGeometry,
		ESlateDrawEffect InDrawEffects, const FLinearColor& InTint);

	EElementType ElementType = EElementType::ET_Box;
	int32 Layer = 0;
	FPaintGeometry Geometry;
	ESlateDrawEffect DrawEffects = ESlateDrawEffect::None;
	FLinearColor Tint = FLinearColor::White;
	FSlateRect ClippingRect;
	FName BrushResourceName;
	UObject* BrushResourceObject = nullptr;
	uint8 BrushDrawType = 0;
	const FSlateBrush* Brush = nullptr;
	FString Text;
	FSlateFontInfo Font;
	TArray<FSlateGradientStop> GradientStops;
	EOrientation GradientOrientation = Orient_Horizontal;
	TArray<FVector2D> Points;
	bool bAntialias = true;
	float Thickness = 1.0f;
};

