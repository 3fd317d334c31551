/*
 * Shows one frame as a texture in a zoomable, pannable view and turns mouse gestures into
 * image-pixel reports. SetFrame fills the texture; Zoom, Centre and ImageSize then determine
 * ImageRect, which painting, hit testing and panning share, so what is drawn and what is reported
 * agree. A press sets a gesture flag, moves update the gesture, and the release clears the flag
 * and reports the result. CursorPoint, kept in widget units, feeds the rubber band and the hover
 * label alike.
 */
#include "ObjectPreview/SZizevaIdFrame.h"

#include "Engine/Texture2D.h"
#include "RHITypes.h"
#include "HAL/UnrealMemory.h"
#include "Framework/Application/MenuStack.h"
#include "Framework/Application/SlateApplication.h"
#include "Layout/WidgetPath.h"
#include "Rendering/DrawElements.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "ObjectPreview/ZizevaObjectPreview.h"
#include "ZizevaStyle.h"

namespace
{
	/** The squared travel after which a left drag becomes a rubber band (4 units). */
	constexpr double RubberBandStartSquared = 16.0;
	constexpr float WheelStep = 1.25f;

	FLinearColor Palette(EZizevaPaletteColor Color, float Alpha)
	{
		return FZizevaStyle::GetPaletteColor(Color).CopyWithNewOpacity(Alpha);
	}
}

void SZizevaIdFrame::Construct(const FArguments& InArgs)
{
	HoverText = InArgs._HoverText;
	OnHoverPixel = InArgs._OnHoverPixel;
	OnClickPixel = InArgs._OnClickPixel;
	OnAltClickPixel = InArgs._OnAltClickPixel;
	OnBoxSelect = InArgs._OnBoxSelect;
	OnPixelContextMenu = InArgs._OnPixelContextMenu;
	OnFocusSelection = InArgs._OnFocusSelection;
	// At higher zoom the image rectangle grows past the widget, so without clipping it would paint
	// over its neighbours.
	SetClipping(EWidgetClipping::ClipToBounds);
}

// ---------------------------------------------------------------------------------------------------------
// Frame and view
// ---------------------------------------------------------------------------------------------------------

void SZizevaIdFrame::SetFrame(const TArray<FColor>& Pixels, FIntPoint Size)
{
	// The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and match
	// an empty array.
	if (Size.X <= 0 || Size.Y <= 0 || int64(Pixels.Num()) != int64(Size.X) * int64(Size.Y))
	{
		ClearFrame();
		return;
	}
	const int64 Bytes = int64(Pixels.Num()) * int64(sizeof(FColor));
	// A frame of the same size reuses the texture and leaves brush, zoom and centre alone, so
	// repeated renders do not disturb the user's view.
	if (Texture.IsValid() && ImageSize == Size)
	{
		// The texture uploads later; the copy and the region belong to the update and its clean-up frees them.
		uint8* Copy = new uint8[Bytes];
		FMemory::Memcpy(Copy, Pixels.GetData(), Bytes);
		FUpdateTextureRegion2D* Region = new FUpdateTextureRegion2D(0, 0, 0, 0, uint32(Size.X), uint32(Size.Y));
		// One region covers the whole top mip. The source pitch is the width times 4 bytes, so a
		// 1920-pixel row takes 7680 bytes.
		Texture->UpdateTextureRegions(0, 1, Region, uint32(Size.X) * 4u, 4u, Copy, [](uint8* SrcData, const FUpdateTextureRegion2D* Regions)
		{
			delete[] SrcData;
			delete Regions;
		});
		Invalidate(EInvalidateWidgetReason::Paint);
		return;
	}

	UTexture2D* NewTexture = UTexture2D::CreateTransient(Size.X, Size.Y, PF_B8G8R8A8);
	if (!NewTexture || !NewTexture->GetPlatformData() || NewTexture->GetPlatformData()->Mips.Num() == 0)
	{
		ClearFrame();
		return;
	}
	FByteBulkData& BulkData = NewTexture->GetPlatformData()->Mips[0].BulkData;
	void* Destination = BulkData.Lock(LOCK_READ_WRITE);
	if (!Destination || BulkData.GetBulkDataSize() < Bytes)
	{
		BulkData.Unlock();
		ClearFrame();
		return;
	}
	FMemory::Memcpy(Destination, Pixels.GetData(), Bytes);
	BulkData.Unlock();
	// The resource is built from the mip's bulk data, so this has to follow the copy and the
	// unlock.
	NewTexture->UpdateResource();
	// The strong pointer keeps the texture from garbage collection while the brush below draws it.
	Texture.Reset(NewTexture);

	// A new size makes the old view meaningless, so the whole image is shown again. ClearFrame
	// zeroes ImageSize, so the first frame after it also takes this path.
	if (Size != ImageSize)
	{
		Zoom = 1.f;
		Centre = FVector2D(0.5, 0.5);
	}
	ImageSize = Size;
	Brush = FSlateBrush();
	Brush.SetResourceObject(NewTexture);
	Brush.ImageSize = FVector2D(Size.X, Size.Y);
	Brush.DrawAs = ESlateBrushDrawType::Image;
	Invalidate(EInvalidateWidgetReason::Paint);
}

void SZizevaIdFrame::ClearFrame()
{
	Texture.Reset();
	Brush = FSlateBrush();
	ImageSize = FIntPoint(0, 0);
	Invalidate(EInvalidateWidgetReason::Paint);
}

void SZizevaIdFrame::ResetView()
{
	Zoom = 1.f;
	Centre = FVector2D(0.5, 0.5);
	Invalidate(EInvalidateWidgetReason::Paint);
}

// No geometry is passed in, so the view is computed for the size the widget had when it was last
// laid out.
void SZizevaIdFrame::FocusOnPixelRect(const FIntRect& Rect)
{
	const FZizevaViewFocus Focus = ZizevaObjectPreview::FocusViewOnRect(GetCachedGeometry().GetLocalSize(), ImageSize, Rect, 0.8f, MaxZoom);
	Zoom = Focus.Zoom;
	Centre = Focus.Centre;
	Invalidate(EInvalidateWidgetReason::Paint);
}

FBox2D SZizevaIdFrame::ImageRect(const FVector2D& ViewSize) const
{
	return ZizevaObjectPreview::ImageRectInView(ViewSize, ImageSize, Zoom, Centre);
}

TOptional<FIntPoint> SZizevaIdFrame::PixelAt(const FVector2D& ViewSize, const FVector2D& Point) const
{
	return ZizevaObjectPreview::PixelAtPoint(Point, ImageRect(ViewSize), ImageSize);
}

FVector2D SZizevaIdFrame::LocalPoint(const FGeometry& Geometry, const FPointerEvent& Event) const
{
	return Geometry.AbsoluteToLocal(Event.GetScreenSpacePosition());
}

// Reports on every call, even when the pixel has not changed. A point off the image still becomes
// the cursor point, but the reported pixel is unset.
void SZizevaIdFrame::UpdateHover(const FVector2D& ViewSize, const TOptional<FVector2D>& Point)
{
	CursorPoint = Point;
	const TOptional<FIntPoint> Pixel = Point.IsSet() ? PixelAt(ViewSize, Point.GetValue()) : TOptional<FIntPoint>();
	OnHoverPixel.ExecuteIfBound(Pixel);
	Invalidate(EInvalidateWidgetReason::Paint);
}

// Converts both corners with the current view, so the result depends on the zoom and centre at the
// time of the call. Without a picture or a cursor point it is an empty rectangle.
FIntRect SZizevaIdFrame::RubberBandRect(const FVector2D& ViewSize) const
{
	const FBox2D Rect = ImageRect(ViewSize);
	if (!Rect.bIsValid || !CursorPoint.IsSet())
	{
		return FIntRect();
	}
	const FVector2D Drawn = Rect.GetSize();
	const auto ToImage = [&Rect, &Drawn, this](const FVector2D& Point)
	{
		return FVector2D((Point.X - Rect.Min.X) / Drawn.X * ImageSize.X, (Point.Y - Rect.Min.Y) / Drawn.Y * ImageSize.Y);
	};
	const FVector2D A = ToImage(PressPoint);
	const FVector2D B = ToImage(CursorPoint.GetValue());
	const auto Edge = [](double Value, int32 Limit)
	{
		return int32(FMath::Clamp(Value, 0.0, double(Limit)));
	};
	// The low edge rounds down and the high edge up, so partly covered pixels count. For an image
	// 100 pixels wide drawn 200 units wide from x = 10, a drag from 31 to 75 maps to 10.5 and
	// 32.5, giving edges 10 and 33, that is columns 10 to 32. The min and max make the drag
	// direction irrelevant.
	return FIntRect(Edge(FMath::FloorToDouble(FMath::Min(A.X, B.X)), ImageSize.X), Edge(FMath::FloorToDouble(FMath::Min(A.Y, B.Y)), ImageSize.Y),
		Edge(FMath::CeilToDouble(FMath::Max(A.X, B.X)), ImageSize.X), Edge(FMath::CeilToDouble(FMath::Max(A.Y, B.Y)), ImageSize.Y));
}

// ---------------------------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------------------------

FReply SZizevaIdFrame::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FKey Button = MouseEvent.GetEffectingButton();
	if (Button == EKeys::LeftMouseButton)
	{
		// A press is only a candidate click; OnMouseMove may promote it to a rubber band, and the
		// release decides. Capture keeps the moves and the release coming when the cursor leaves
		// the widget, and focus lets OnKeyDown receive F.
		bLeftDown = true;
		bRubberBand = false;
		PressPoint = LocalPoint(MyGeometry, MouseEvent);
		return FReply::Handled().CaptureMouse(SharedThis(this)).SetUserFocus(SharedThis(this), EFocusCause::Mouse);
	}
	if (Button == EKeys::MiddleMouseButton)
	{
		bPanning = true;
		LastPanPoint = LocalPoint(MyGeometry, MouseEvent);
		return FReply::Handled().CaptureMouse(SharedThis(this)).SetUserFocus(SharedThis(this), EFocusCause::Mouse);
	}
	if (Button == EKeys::RightMouseButton)
	{
		// The press is consumed without capture or focus; the menu opens on release.
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SZizevaIdFrame::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FVector2D ViewSize = MyGeometry.GetLocalSize();
	const FVector2D Point = LocalPoint(MyGeometry, MouseEvent);
	// Panning is tested first, so while it runs no hover or box report is sent, even with the left
	// button down.
	if (bPanning)
	{
		const FBox2D Rect = ImageRect(ViewSize);
		if (Rect.bIsValid)
		{
			const FVector2D Drawn = Rect.GetSize();
			// Dividing by the drawn size turns widget units into image fractions. Dragging right
			// by 50 over an image drawn 200 wide lowers Centre.X by 0.25, so the picture follows
			// the cursor.
			const FVector2D Moved(Centre.X - (Point.X - LastPanPoint.X) / Drawn.X, Centre.Y - (Point.Y - LastPanPoint.Y) / Drawn.Y);
			Centre = ZizevaObjectPreview::ClampViewCentre(ViewSize, ImageSize, Zoom, Moved);
		}
		// Each move is measured from the previous one, so this must advance even when there is no
		// image to pan.
		LastPanPoint = Point;
		CursorPoint = Point;
		Invalidate(EInvalidateWidgetReason::Paint);
		return FReply::Handled();
	}
	if (bLeftDown)
	{
		CursorPoint = Point;
		if (!bRubberBand)
		{
			// A move of (2, 3) has a squared length of 13 and stays a click; (0, 4) gives 16 and
			// starts the band. Once started, the band stays on even if the cursor returns to the
			// press point.
			if ((Point - PressPoint).SizeSquared() < RubberBandStartSquared)
			{
				return FReply::Handled();
			}
			bRubberBand = true;
			// Hover is cleared once as the band starts, and the moves that follow report boxes
			// instead.
			OnHoverPixel.ExecuteIfBound(TOptional<FIntPoint>());
		}
		OnBoxSelect.ExecuteIfBound(RubberBandRect(ViewSize), MouseEvent.GetModifierKeys(), false);
		Invalidate(EInvalidateWidgetReason::Paint);
		return FReply::Handled();
	}
	UpdateHover(ViewSize, Point);
	return FReply::Unhandled();
}

FReply SZizevaIdFrame::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FKey Button = MouseEvent.GetEffectingButton();
	const FVector2D ViewSize = MyGeometry.GetLocalSize();
	const FVector2D Point = LocalPoint(MyGeometry, MouseEvent);
	if (Button == EKeys::LeftMouseButton && bLeftDown)
	{
		// The flag is copied because the gesture state is cleared before the delegates run, so a
		// handler that queries the widget sees the drag as finished.
		const bool bWasBand = bRubberBand;
		bLeftDown = false;
		bRubberBand = false;
		// RubberBandRect reads CursorPoint, so the release position has to be stored before the
		// final box is reported.
		CursorPoint = Point;
		// A band wins over Alt: an Alt-drag ends as a box select, with Alt visible to the handler
		// in the modifiers.
		if (bWasBand)
		{
			OnBoxSelect.ExecuteIfBound(RubberBandRect(ViewSize), MouseEvent.GetModifierKeys(), true);
		}
		else if (MouseEvent.IsAltDown())
		{
			OnAltClickPixel.ExecuteIfBound(PixelAt(ViewSize, Point));
		}
		else
		{
			OnClickPixel.ExecuteIfBound(PixelAt(ViewSize, Point), MouseEvent.GetModifierKeys());
		}
		// Starting a band unset the hovered pixel, so hover is reported afresh for the release
		// position.
		UpdateHover(ViewSize, Point);
		return FReply::Handled().ReleaseMouseCapture();
	}
	if (Button == EKeys::MiddleMouseButton && bPanning)
	{
		bPanning = false;
		return FReply::Handled().ReleaseMouseCapture();
	}
	if (Button == EKeys::RightMouseButton)
	{
		if (!OnPixelContextMenu.IsBound())
		{
			return FReply::Unhandled();
		}
		const TSharedPtr<SWidget> Menu = OnPixelContextMenu.Execute(PixelAt(ViewSize, Point));
		if (Menu.IsValid() && FSlateApplication::IsInitialized())
		{
			const FWidgetPath* EventPath = MouseEvent.GetEventPath();
			FSlateApplication::Get().PushMenu(SharedThis(this), EventPath ? *EventPath : FWidgetPath(), Menu.ToSharedRef(), MouseEvent.GetScreenSpacePosition(),
				FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu), true);
		}
		// A null menu opens nothing, yet the click still counts as handled.
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SZizevaIdFrame::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (!Texture.IsValid())
	{
		return FReply::Unhandled();
	}
	const FVector2D ViewSize = MyGeometry.GetLocalSize();
	const FVector2D Point = LocalPoint(MyGeometry, MouseEvent);
	// The step is exponential, so equal turns in and out cancel unless a limit is hit: from 1, two
	// notches in give 1.5625, and two back return to 1. From 15, one notch gives 18.75, held to
	// 16.
	const float Stepped = Zoom * FMath::Pow(WheelStep, MouseEvent.GetWheelDelta());
	// An extreme delta can overflow the power. Positive infinity becomes the maximum zoom, while
	// NaN fails the comparison and falls back to 1.
	const float NewZoom = FMath::IsFinite(Stepped) ? FMath::Clamp(Stepped, 1.f, MaxZoom) : (Stepped > 0.f ? MaxZoom : 1.f);
	// This call needs both the old and the new zoom, so Zoom is overwritten only afterwards.
	Centre = ZizevaObjectPreview::ZoomAtPoint(ViewSize, ImageSize, Zoom, Centre, NewZoom, Point);
	Zoom = NewZoom;
	UpdateHover(ViewSize, Point);
	return FReply::Handled();
}

FReply SZizevaIdFrame::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	// F with a modifier is left unhandled, so such shortcuts can be taken elsewhere.
	if (InKeyEvent.GetKey() == EKeys::F && !InKeyEvent.IsShiftDown() && !InKeyEvent.IsControlDown() && !InKeyEvent.IsAltDown() && !InKeyEvent.IsCommandDown())
	{
		if (OnFocusSelection.IsBound())
		{
			OnFocusSelection.Execute();
		}
		else
		{
			ResetView();
		}
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

void SZizevaIdFrame::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SLeafWidget::OnMouseLeave(MouseEvent);
	// During a captured drag the cursor may leave the widget while moves keep arriving. The point
	// is kept then, because the band is still measured and drawn from it.
	if (!bLeftDown && !bPanning)
	{
		CursorPoint.Reset();
		OnHoverPixel.ExecuteIfBound(TOptional<FIntPoint>());
		Invalidate(EInvalidateWidgetReason::Paint);
	}
}

FCursorReply SZizevaIdFrame::OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const
{
	if (bPanning)
	{
		return FCursorReply::Cursor(EMouseCursor::GrabHandClosed);
	}
	return FCursorReply::Cursor(bRubberBand ? EMouseCursor::Crosshairs : EMouseCursor::Default);
}

FVector2D SZizevaIdFrame::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// The size does not depend on the image, so loading or clearing a frame leaves the requested
	// layout space unchanged.
	return FVector2D(480.0, 270.0);
}

// ---------------------------------------------------------------------------------------------------------
// Paint
// ---------------------------------------------------------------------------------------------------------

int32 SZizevaIdFrame::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FVector2D ViewSize = AllottedGeometry.GetLocalSize();
	// Paints in up to three layers: the picture at LayerId, then a fill or label box, then an
	// outline or text. The highest layer used is returned so that later elements land on top.
	const FBox2D Rect = ImageRect(ViewSize);
	if (Texture.IsValid() && Rect.bIsValid)
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
			AllottedGeometry.ToPaintGeometry(Rect.GetSize(), FSlateLayoutTransform(Rect.Min)), &Brush, ESlateDrawEffect::None, FLinearColor::White);
	}

	// The band is drawn straight from widget points, not from the rounded pixel rectangle that is
	// reported. Returning here also suppresses the hover label during a box select.
	if (bRubberBand && CursorPoint.IsSet())
	{
		const FVector2D Pointer = CursorPoint.GetValue();
		const FVector2D Min(FMath::Min(PressPoint.X, Pointer.X), FMath::Min(PressPoint.Y, Pointer.Y));
		const FVector2D Max(FMath::Max(PressPoint.X, Pointer.X), FMath::Max(PressPoint.Y, Pointer.Y));
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1,
			AllottedGeometry.ToPaintGeometry(Max - Min, FSlateLayoutTransform(Min)), FAppStyle::GetBrush(TEXT("WhiteBrush")),
			ESlateDrawEffect::None, Palette(EZizevaPaletteColor::Highlight, 0.12f));
		const FVector2f Low(Min), High(Max);
		// The first corner is repeated as the fifth point to close the outline.
		TArray<FVector2f> Outline = {Low, FVector2f(High.X, Low.Y), High, FVector2f(Low.X, High.Y), Low};
		FSlateDrawElement::MakeLines(OutDrawElements, LayerId + 2, AllottedGeometry.ToPaintGeometry(), MoveTemp(Outline), ESlateDrawEffect::None,
			Palette(EZizevaPaletteColor::Highlight, 0.9f), false, 1.0f);
		return LayerId + 2;
	}

	const FText Label = HoverText.Get(FText::GetEmpty());
	if (CursorPoint.IsSet() && !Label.IsEmpty() && !bPanning && FSlateApplication::IsInitialized())
	{
		const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle(TEXT("Regular"), 10);
		const FVector2D TextSize = FZizevaStyle::MeasureText(Label, Font);
		const FVector2D BoxSize(TextSize.X + 12.0, TextSize.Y + 6.0);
		const FVector2D Pointer = CursorPoint.GetValue();
		// The label sits 14 units right of and below the cursor, pushed back at the edges. In a
		// view 480 wide, a 100-wide box for a cursor at x = 450 would start at 464 and is moved to
		// 380. The outer max pins a box larger than the view to the left or top edge, so its text
		// start stays visible.
		const FVector2D Corner(FMath::Max(0.0, FMath::Min(ViewSize.X - BoxSize.X, Pointer.X + 14.0)), FMath::Max(0.0, FMath::Min(ViewSize.Y - BoxSize.Y, Pointer.Y + 14.0)));
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1,
			AllottedGeometry.ToPaintGeometry(BoxSize, FSlateLayoutTransform(Corner)), FAppStyle::GetBrush(TEXT("WhiteBrush")),
			ESlateDrawEffect::None, Palette(EZizevaPaletteColor::Black, 0.75f));
		// The offset is half the padding added to BoxSize, which centres the text in its box.
		FSlateDrawElement::MakeText(OutDrawElements, LayerId + 2, AllottedGeometry.ToPaintGeometry(TextSize, FSlateLayoutTransform(Corner + FVector2D(6.0, 3.0))),
			Label, Font, ESlateDrawEffect::None, FLinearColor::White);
		return LayerId + 2;
	}
	return LayerId;
}
