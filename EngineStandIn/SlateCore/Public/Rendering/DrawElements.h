// The elements painted into a window (FSlateWindowElementList), with the clipping in force for each.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Rendering/DrawElementTypes.h"

class SWindow;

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
