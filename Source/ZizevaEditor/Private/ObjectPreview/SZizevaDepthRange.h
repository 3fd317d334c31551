// The slim band under the object-id frame: how the frame's depths spread, as bars along a depth axis, with a
// near and a far handle that choose a depth band. It knows only unit positions 0..1 along the axis; the
// owner converts depths to units, feeds the bars, supplies the band through Range and takes every change
// through OnRangeChanged (the widget keeps no band of its own).
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SLeafWidget.h"

struct FSlateBrush;

DECLARE_DELEGATE_ThreeParams(FOnZizevaDepthRangeChanged, float /*Near*/, float /*Far*/, bool /*bFinal*/);

/** A handle of the band. */
enum class EZizevaDepthHandle : uint8
{
	None = 0,
	Near = 1,
	Far = 2,
};

class ZIZEVAEDITOR_API SZizevaDepthRange : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SZizevaDepthRange) {}
		/** X the near handle's unit, Y the far handle's; (0, 1) when unset. */
		SLATE_ATTRIBUTE(FVector2D, Range)
		/** A new band in units; bFinal when the gesture ends. */
		SLATE_EVENT(FOnZizevaDepthRangeChanged, OnRangeChanged)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The bars: one value 0..1 per bin, evenly spaced along the axis. */
	void SetDepths(TArray<float>&& InBins);

	EZizevaDepthHandle GetDragHandle() const { return DragHandle; }
	EZizevaDepthHandle GetHoverHandle() const { return HoverHandle; }

	// SWidget
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	virtual FCursorReply OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const override;
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

	/** The margin left free at each end of the axis. */
	static constexpr float Margin = 5.f;
	/** How near a handle the cursor grabs or hovers it. */
	static constexpr float GrabDistance = 6.f;

	/** The track width of a widget that wide. */
	static float TrackWidth(float Width);
	/** The x of a unit on that track. */
	static float UnitToX(float Unit, float Width);
	/** The unit under an x, clamped to 0..1. */
	static float XToUnit(float X, float Width);

private:
	FVector2D CurrentRange() const;
	float LocalX(const FGeometry& Geometry, const FPointerEvent& Event) const;
	/** The handle within the grab distance of x, the nearer one; on a tie Far at or right of the near handle. */
	EZizevaDepthHandle HandleAt(float X, float Width) const;
	/** Moves the dragged handle to the unit (never past the other one) and reports the band. */
	void ApplyDrag(float Unit, bool bFinal);
	/** The rounded brush every instance paints its track, band and knobs with. */
	static const FSlateBrush* RoundedBrush();

	TAttribute<FVector2D> Range;
	FOnZizevaDepthRangeChanged OnRangeChanged;
	TArray<float> Bins;
	EZizevaDepthHandle DragHandle = EZizevaDepthHandle::None;
	EZizevaDepthHandle HoverHandle = EZizevaDepthHandle::None;
};
