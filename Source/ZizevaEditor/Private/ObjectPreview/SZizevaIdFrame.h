// The picture of the object-id panel: one rendered frame (the overlay already composed into its pixels by the
// owner) that the user zooms, pans, hovers, clicks, Alt-clicks, box-selects and right-clicks, with a hover
// label by the cursor and F to frame the selection. Everything it reports is in image pixels; the owner maps
// pixels to objects, builds the hover text and the menu and decides what a click selects.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericApplication.h"
#include "Math/Box2D.h"
#include "Math/IntRect.h"
#include "Styling/SlateBrush.h"
#include "UObject/StrongObjectPtr.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

class UTexture2D;

DECLARE_DELEGATE_OneParam(FOnZizevaHoverPixel, TOptional<FIntPoint> /*Pixel*/);
DECLARE_DELEGATE_TwoParams(FOnZizevaClickPixel, TOptional<FIntPoint> /*Pixel*/, const FModifierKeysState& /*Modifiers*/);
DECLARE_DELEGATE_OneParam(FOnZizevaAltClickPixel, TOptional<FIntPoint> /*Pixel*/);
DECLARE_DELEGATE_ThreeParams(FOnZizevaBoxSelect, const FIntRect& /*Box*/, const FModifierKeysState& /*Modifiers*/, bool /*bFinal*/);
DECLARE_DELEGATE_RetVal_OneParam(TSharedPtr<SWidget>, FOnZizevaPixelContextMenu, TOptional<FIntPoint> /*Pixel*/);

class ZIZEVAEDITOR_API SZizevaIdFrame : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SZizevaIdFrame) {}
		/** The label by the cursor; empty hides it. */
		SLATE_ATTRIBUTE(FText, HoverText)
		/** The pixel under the cursor, unset off the image or after leaving. */
		SLATE_EVENT(FOnZizevaHoverPixel, OnHoverPixel)
		/** A left click without Alt that did not become a rubber band. */
		SLATE_EVENT(FOnZizevaClickPixel, OnClickPixel)
		/** A left click with Alt. */
		SLATE_EVENT(FOnZizevaAltClickPixel, OnAltClickPixel)
		/** A rubber band's pixel rectangle while dragging (bFinal false) and on release (bFinal true). */
		SLATE_EVENT(FOnZizevaBoxSelect, OnBoxSelect)
		/** The menu of a right click; null opens nothing. */
		SLATE_EVENT(FOnZizevaPixelContextMenu, OnPixelContextMenu)
		/** What F does; unbound, F resets the view. */
		SLATE_EVENT(FSimpleDelegate, OnFocusSelection)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** Shows the pixels (row by row, W x H); a frame that does not fit its size clears the picture. */
	void SetFrame(const TArray<FColor>& Pixels, FIntPoint Size);
	/** Drops the picture; zoom and centre stay. */
	void ClearFrame();
	/** The whole image fits the widget. */
	void ResetView();
	/** Frames the pixel rectangle at 80 % of the widget, zoom at most 16. */
	void FocusOnPixelRect(const FIntRect& Rect);

	/** 1 shows the whole image letterboxed. */
	float Zoom = 1.f;

	FVector2D GetCentre() const { return Centre; }
	FIntPoint GetImageSize() const { return ImageSize; }
	UTexture2D* GetTexture() const { return Texture.Get(); }
	const FSlateBrush& GetBrush() const { return Brush; }
	bool IsPanning() const { return bPanning; }
	bool IsRubberBandActive() const { return bRubberBand; }

	/** The most a wheel zooms in. */
	static constexpr float MaxZoom = 16.f;

	// SWidget
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FCursorReply OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const override;
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual bool SupportsKeyboardFocus() const override { return true; }
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	FVector2D LocalPoint(const FGeometry& Geometry, const FPointerEvent& Event) const;
	/** Where the image is drawn in the widget; invalid without an image or without a size. */
	FBox2D ImageRect(const FVector2D& ViewSize) const;
	TOptional<FIntPoint> PixelAt(const FVector2D& ViewSize, const FVector2D& Point) const;
	/** Stores the cursor point, reports the pixel under it and repaints. */
	void UpdateHover(const FVector2D& ViewSize, const TOptional<FVector2D>& Point);
	/** The pixels between the press point and the cursor point, clamped to the image; Max exclusive. */
	FIntRect RubberBandRect(const FVector2D& ViewSize) const;

	TAttribute<FText> HoverText;
	FOnZizevaHoverPixel OnHoverPixel;
	FOnZizevaClickPixel OnClickPixel;
	FOnZizevaAltClickPixel OnAltClickPixel;
	FOnZizevaBoxSelect OnBoxSelect;
	FOnZizevaPixelContextMenu OnPixelContextMenu;
	FSimpleDelegate OnFocusSelection;

	TStrongObjectPtr<UTexture2D> Texture;
	FSlateBrush Brush;
	FIntPoint ImageSize = FIntPoint(0, 0);
	FVector2D Centre = FVector2D(0.5, 0.5);
	TOptional<FVector2D> CursorPoint;
	bool bLeftDown = false;
	bool bRubberBand = false;
	bool bPanning = false;
	FVector2D PressPoint = FVector2D(0.0, 0.0);
	FVector2D LastPanPoint = FVector2D(0.0, 0.0);
};
