// Painting records: each FSlateDrawElement::Make* call adds one element to the window's element list with
// its layer, window-space rectangle, brush, tint, text, font, lines or gradient and draw effects, so that
// a test can read back exactly what a widget painted.
#pragma once

#include "CoreMinimal.h"
#include "Fonts/SlateFontInfo.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Math/Color.h"
#include "Rendering/RenderingCommon.h"
#include "Types/SlateEnums.h"

struct FSlateBrush;
class SWindow;
class UObject;

struct FSlateGradientStop
{
	FSlateGradientStop() = default;
	FSlateGradientStop(const FVector2D& InPosition, const FLinearColor& InColor) : Position(InPosition), Color(InColor) {}

	FVector2D Position = FVector2D(0.0, 0.0);
	FLinearColor Color;
};

/** A clipping rectangle in window space. */
class FSlateClippingZone
{
public:
	explicit FSlateClippingZone(const FSlateRect& InRect) : Rect(InRect) {}
	explicit FSlateClippingZone(const FGeometry& BoundingGeometry) : Rect(BoundingGeometry.GetLayoutBoundingRect()) {}
	const FSlateRect& GetBoundingBox() const { return Rect; }

private:
	FSlateRect Rect;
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
		EOrientation InGradientType, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None);

	static void MakeLines(class FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, TArray<FVector2D> Points,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White, bool bAntialias = true, float Thickness = 1.0f);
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

/** The elements painted into one window, in paint order, with the clipping stack. */
class SLATECORE_API FSlateWindowElementList
{
public:
	FSlateWindowElementList() = default;
	explicit FSlateWindowElementList(const TSharedPtr<SWindow>& InPaintWindow) : PaintWindow(InPaintWindow) {}

	const TArray<FSlateDrawElement>& GetUncachedDrawElements() const { return Elements; }
	TSharedPtr<SWindow> GetPaintWindow() const { return PaintWindow.Pin(); }

	int32 PushClip(const FSlateClippingZone& InClipZone);
	void PopClip();
	int32 GetClippingIndex() const { return ClipStack.Num() - 1; }
	/** The clipping rectangle in force: the intersection of the pushed ones (invalid when none). */
	FSlateRect GetCurrentClippingRect() const;

	void ResetElementList()
	{
		Elements.Reset();
		ClipStack.Reset();
	}

private:
	friend class FSlateDrawElement;

	TWeakPtr<SWindow> PaintWindow;
	TArray<FSlateDrawElement> Elements;
	TArray<FSlateRect> ClipStack;
};
