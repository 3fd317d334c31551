/*
 * Records draw calls as elements in a window's list and measures text with fixed metrics. The Make
 * functions drop input that would draw nothing, then call Add, which fills the common fields and
 * stamps the clip in force at that moment; each then sets the fields of its own type. Clips form a
 * stack on the list, so they must be pushed before the elements they cover and popped afterwards.
 * Text measuring is plain arithmetic on font size and character count, without loading a font.
 */
#include "Rendering/DrawElements.h"

#include "Fonts/FontMeasure.h"
#include "Styling/SlateBrush.h"

FSlateDrawElement& FSlateDrawElement::Add(FSlateWindowElementList& ElementList, EElementType InType, uint32 InLayer, const FPaintGeometry& PaintGeometry,
	ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	// The reference points into the array, so it is good only until the next element is added;
	// callers finish filling it first.
	FSlateDrawElement& Element = ElementList.Elements.AddDefaulted_GetRef();
	Element.ElementType = InType;
	Element.Layer = int32(InLayer);
	Element.Geometry = PaintGeometry;
	Element.DrawEffects = InDrawEffects;
	Element.Tint = InTint;
	// The clip is copied in, so later pushes and pops do not change elements already recorded.
	Element.ClippingRect = ElementList.GetCurrentClippingRect();
	return Element;
}

void FSlateDrawElement::MakeBox(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FSlateBrush* InBrush,
	ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	if (InBrush == nullptr || InBrush->DrawAs == ESlateBrushDrawType::NoDrawType)
	{
		return;
	}
	FSlateDrawElement& Element = Add(ElementList, EElementType::ET_Box, InLayer, PaintGeometry, InDrawEffects, InTint);
	// The brush is kept by pointer, so it must live as long as this pointer is used.
	Element.Brush = InBrush;
	Element.BrushResourceName = InBrush->GetResourceName();
	Element.BrushResourceObject = InBrush->GetResourceObject();
	Element.BrushDrawType = uint8(InBrush->DrawAs);
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FString& InText,
	const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	if (InText.IsEmpty())
	{
		return;
	}
	FSlateDrawElement& Element = Add(ElementList, EElementType::ET_Text, InLayer, PaintGeometry, InDrawEffects, InTint);
	Element.Text = InText;
	Element.Font = InFontInfo;
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, const FText& InText,
	const FSlateFontInfo& InFontInfo, ESlateDrawEffect InDrawEffects, const FLinearColor& InTint)
{
	MakeText(ElementList, InLayer, PaintGeometry, InText.ToString(), InFontInfo, InDrawEffects, InTint);
}

void FSlateDrawElement::MakeGradient(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, TArray<FSlateGradientStop> InGradientStops,
	EOrientation InGradientType, ESlateDrawEffect InDrawEffects, FVector4f CornerRadius)
{
	// The tint is white because the colours come from the gradient stops.
	FSlateDrawElement& Element = Add(ElementList, EElementType::ET_Gradient, InLayer, PaintGeometry, InDrawEffects, FLinearColor::White);
	Element.GradientStops = MoveTemp(InGradientStops);
	Element.GradientOrientation = InGradientType;
}

void FSlateDrawElement::MakeLines(FSlateWindowElementList& ElementList, uint32 InLayer, const FPaintGeometry& PaintGeometry, TArray<FVector2f> Points,
	ESlateDrawEffect InDrawEffects, const FLinearColor& InTint, bool bAntialias, float Thickness)
{
	// A line needs two points; fewer add no element.
	if (Points.Num() < 2)
	{
		return;
	}
	FSlateDrawElement& Element = Add(ElementList, EElementType::ET_Line, InLayer, PaintGeometry, InDrawEffects, InTint);
	Element.Points.Reserve(Points.Num());
	for (const FVector2f& Point : Points)
	{
		Element.Points.Add(FVector2D(Point));
	}
	Element.bAntialias = bAntialias;
	Element.Thickness = Thickness;
}

int32 FSlateWindowElementList::PushClip(const FSlateClippingZone& InClipZone)
{
	// Only the bounding box is kept, so a rotated zone clips as its enclosing upright rectangle.
	ClipStack.Add(InClipZone.GetBoundingBox());
	return ClipStack.Num() - 1;
}

void FSlateWindowElementList::PopClip()
{
	// A pop on an empty stack does nothing.
	if (ClipStack.Num() > 0)
	{
		ClipStack.Pop();
	}
}

FSlateRect FSlateWindowElementList::GetCurrentClippingRect() const
{
	// With nothing pushed, a default rectangle is returned.
	if (ClipStack.Num() == 0)
	{
		return FSlateRect();
	}
	// Nested clips can only narrow: x ranges 0 to 100 and 50 to 150 leave 50 to 100.
	FSlateRect Result = ClipStack[0];
	for (int32 Index = 1; Index < ClipStack.Num(); ++Index)
	{
		Result = Result.IntersectionWith(ClipStack[Index]);
	}
	return Result;
}

// Fixed font metrics.

namespace
{
	constexpr double CharacterWidthPerSize = 0.5;
	constexpr double LineHeightPerSize = 1.5;
}

UE::Slate::FDeprecateVector2DResult FSlateFontMeasure::Measure(FStringView Text, const FSlateFontInfo& InFontInfo, float FontScale) const
{
	return Measure(Text, 0, Text.Len(), InFontInfo, true, FontScale);
}

UE::Slate::FDeprecateVector2DResult FSlateFontMeasure::Measure(const FText& Text, const FSlateFontInfo& InFontInfo, float FontScale) const
{
	return Measure(FStringView(Text.ToString()), InFontInfo, FontScale);
}

UE::Slate::FDeprecateVector2DResult FSlateFontMeasure::Measure(FStringView Text, int32 StartIndex, int32 EndIndex, const FSlateFontInfo& InFontInfo, bool IncludeKerningWithPrecedingChar, float FontScale) const
{
	// The start is clamped first and then bounds the end, so a reversed range measures as empty.
	StartIndex = FMath::Clamp(StartIndex, 0, Text.Len());
	EndIndex = FMath::Clamp(EndIndex, StartIndex, Text.Len());
	// Counting starts at one line, so empty text has no width but still a full line's height.
	int32 Lines = 1;
	int32 LongestLine = 0;
	int32 CurrentLine = 0;
	for (int32 Index = StartIndex; Index < EndIndex; ++Index)
	{
		if (Text[Index] == TEXT('\n'))
		{
			++Lines;
			CurrentLine = 0;
			continue;
		}
		++CurrentLine;
		LongestLine = FMath::Max(LongestLine, CurrentLine);
	}
	const double Size = double(InFontInfo.Size) * FontScale;
	// "ab\ncde" at size 10 and scale 1 has a longest line of 3 and 2 lines, giving (15, 30).
	return FVector2D(LongestLine * Size * CharacterWidthPerSize, Lines * Size * LineHeightPerSize);
}

uint16 FSlateFontMeasure::GetMaxCharacterHeight(const FSlateFontInfo& InFontInfo, float FontScale) const
{
	// The cast drops the fraction: size 9 at scale 1 gives 13.5 and returns 13.
	return uint16(double(InFontInfo.Size) * FontScale * LineHeightPerSize);
}

int16 FSlateFontMeasure::GetBaseline(const FSlateFontInfo& InFontInfo, float FontScale) const
{
	// Negative, a quarter of the scaled size, and cut towards zero: size 10 gives -2.
	return int16(-double(InFontInfo.Size) * FontScale * 0.25);
}

int32 FSlateFontMeasure::FindLastWholeCharacterIndexBeforeOffset(const FString& Text, const FSlateFontInfo& InFontInfo, const int32 HorizontalOffset, float FontScale) const
{
	const double Advance = double(InFontInfo.Size) * FontScale * CharacterWidthPerSize;
	// A zero advance would divide by zero below; with no width, all the text fits.
	if (Advance <= 0.0)
	{
		return Text.Len() - 1;
	}
	const int32 Fitting = int32(HorizontalOffset / Advance);
	// Turns a count into an index: at size 10 and scale 1, offset 12 fits 2 characters and returns
	// 1. An offset narrower than one character returns -1.
	return FMath::Min(Fitting, Text.Len()) - 1;
}
