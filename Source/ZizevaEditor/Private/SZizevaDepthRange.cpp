/*
 * Draws a slider with two handles over a row of histogram bars and turns mouse input into a near
 * and a far value between 0 and 1. Painting, hit tests and drags all read the Range attribute
 * anew, and a drag reports through OnRangeChanged without storing anything, so the owner has to
 * write each reported value back to where Range reads it. A press chooses DragHandle, moves feed
 * it, and the release reports once more as final. HoverHandle matters between drags, for the
 * highlight and the cursor.
 */
#include "SZizevaDepthRange.h"

#include "Brushes/SlateRoundedBoxBrush.h"
#include "Rendering/DrawElements.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateColor.h"
#include "ZizevaStyle.h"

namespace
{
	// A negative Alpha keeps the opacity the theme color came with; 0 or more replaces it.
	FLinearColor Themed(const FSlateColor& Color, float Alpha = -1.f)
	{
		const FLinearColor Linear = FZizevaStyle::ColorFromTable(Color);
		return Alpha < 0.f ? Linear : Linear.CopyWithNewOpacity(Alpha);
	}
}

void SZizevaDepthRange::Construct(const FArguments& InArgs)
{
	Range = InArgs._Range;
	OnRangeChanged = InArgs._OnRangeChanged;
}

void SZizevaDepthRange::SetDepths(TArray<float>&& InBins)
{
	Bins = MoveTemp(InBins);
	Invalidate(EInvalidateWidgetReason::Paint);
}

float SZizevaDepthRange::TrackWidth(float Width)
{
	// At least 1, so XToUnit can divide by it even when the widget is narrower than its two
	// margins.
	return FMath::Max(Width - 2.f * Margin, 1.f);
}

float SZizevaDepthRange::UnitToX(float Unit, float Width)
{
	return Margin + Unit * TrackWidth(Width);
}

float SZizevaDepthRange::XToUnit(float X, float Width)
{
	// Reverses UnitToX. A position beyond either end of the track is clamped, so a drag that
	// leaves the widget stops at 0 or 1, and NaN is caught before the clamp.
	const float Unit = (X - Margin) / TrackWidth(Width);
	return FMath::IsNaN(Unit) ? 0.f : FMath::Clamp(Unit, 0.f, 1.f);
}

FVector2D SZizevaDepthRange::CurrentRange() const
{
	// An attribute that was never given counts as the full range.
	return Range.IsSet() || Range.IsBound() ? Range.Get() : FVector2D(0.0, 1.0);
}

float SZizevaDepthRange::LocalX(const FGeometry& Geometry, const FPointerEvent& Event) const
{
	return float(Geometry.AbsoluteToLocal(Event.GetScreenSpacePosition()).X);
}

EZizevaDepthHandle SZizevaDepthRange::HandleAt(float X, float Width) const
{
	// Compares in local units, not in shares of the track, so the grab zone stays equally wide at
	// every widget width.
	const FVector2D Band = CurrentRange();
	const float NearX = UnitToX(float(Band.X), Width);
	const float FarX = UnitToX(float(Band.Y), Width);
	const float ToNear = FMath::Abs(X - NearX);
	const float ToFar = FMath::Abs(X - FarX);
	if (ToNear > GrabDistance && ToFar > GrabDistance)
	{
		return EZizevaDepthHandle::None;
	}
	// Both handles are equally far, as when they lie on top of each other. The side of the pointer
	// decides, so a closed band can be opened either way.
	if (ToNear == ToFar)
	{
		return X >= NearX ? EZizevaDepthHandle::Far : EZizevaDepthHandle::Near;
	}
	return ToNear < ToFar ? EZizevaDepthHandle::Near : EZizevaDepthHandle::Far;
}

void SZizevaDepthRange::ApplyDrag(float Unit, bool bFinal)
{
	const FVector2D Band = CurrentRange();
	float Near = float(Band.X);
	float Far = float(Band.Y);
	if (DragHandle == EZizevaDepthHandle::Near)
	{
		// A handle stops at the other one: in a band of 0.2 to 0.6, dragging the near end to 0.8
		// reports 0.6 and 0.6.
		Near = FMath::Min(Far, Unit);
	}
	else if (DragHandle == EZizevaDepthHandle::Far)
	{
		Far = FMath::Max(Near, Unit);
	}
	OnRangeChanged.ExecuteIfBound(Near, Far, bFinal);
}

FReply SZizevaDepthRange::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	const float Unit = XToUnit(LocalX(MyGeometry, MouseEvent), float(MyGeometry.GetLocalSize().X));
	const FVector2D Band = CurrentRange();
	// GrabDistance plays no part in a press: the nearer handle jumps to the pointer from anywhere.
	// In a band of 0.2 to 0.6, a press at 0.3 moves the near end.
	const float ToNear = FMath::Abs(Unit - float(Band.X));
	const float ToFar = FMath::Abs(Unit - float(Band.Y));
	if (ToNear == ToFar)
	{
		DragHandle = Unit >= float(Band.X) ? EZizevaDepthHandle::Far : EZizevaDepthHandle::Near;
	}
	else
	{
		DragHandle = ToNear < ToFar ? EZizevaDepthHandle::Near : EZizevaDepthHandle::Far;
	}
	ApplyDrag(Unit, false);
	// The capture keeps moves and the release coming here when the pointer leaves the widget.
	return FReply::Handled().CaptureMouse(SharedThis(this));
}

FReply SZizevaDepthRange::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const float Width = float(MyGeometry.GetLocalSize().X);
	const float X = LocalX(MyGeometry, MouseEvent);
	if (DragHandle != EZizevaDepthHandle::None)
	{
		ApplyDrag(XToUnit(X, Width), false);
		return FReply::Handled();
	}
	// Repaints just when the hovered handle changes, not on each move.
	const EZizevaDepthHandle NewHover = IsEnabled() ? HandleAt(X, Width) : EZizevaDepthHandle::None;
	if (NewHover != HoverHandle)
	{
		HoverHandle = NewHover;
		Invalidate(EInvalidateWidgetReason::Paint);
	}
	return FReply::Unhandled();
}

FReply SZizevaDepthRange::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || DragHandle == EZizevaDepthHandle::None)
	{
		return FReply::Unhandled();
	}
	const float Width = float(MyGeometry.GetLocalSize().X);
	const float X = LocalX(MyGeometry, MouseEvent);
	// Must run before DragHandle is cleared, as ApplyDrag looks there for the end to move.
	ApplyDrag(XToUnit(X, Width), true);
	DragHandle = EZizevaDepthHandle::None;
	// Moves during a drag leave HoverHandle alone, so it is worked out again from where the
	// pointer was released.
	HoverHandle = HandleAt(X, Width);
	Invalidate(EInvalidateWidgetReason::Paint);
	return FReply::Handled().ReleaseMouseCapture();
}

FReply SZizevaDepthRange::OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MouseEvent.GetEffectingButton() != EKeys::LeftMouseButton || !IsEnabled())
	{
		return FReply::Unhandled();
	}
	// With no handle held, the button release that follows a double-click is not handled and
	// cannot overwrite the reset.
	DragHandle = EZizevaDepthHandle::None;
	OnRangeChanged.ExecuteIfBound(0.f, 1.f, true);
	return FReply::Handled();
}

void SZizevaDepthRange::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SLeafWidget::OnMouseLeave(MouseEvent);
	// During a drag the hover state stays; OnMouseButtonUp settles it.
	if (DragHandle == EZizevaDepthHandle::None && HoverHandle != EZizevaDepthHandle::None)
	{
		HoverHandle = EZizevaDepthHandle::None;
		Invalidate(EInvalidateWidgetReason::Paint);
	}
}

FCursorReply SZizevaDepthRange::OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const
{
	if (DragHandle != EZizevaDepthHandle::None || HoverHandle != EZizevaDepthHandle::None)
	{
		return FCursorReply::Cursor(EMouseCursor::ResizeLeftRight);
	}
	return FCursorReply::Unhandled();
}

FVector2D SZizevaDepthRange::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	return FVector2D(160.0, 24.0);
}

const FSlateBrush* SZizevaDepthRange::RoundedBrush()
{
	// Created on first use and never freed, so the pointer stays valid for every widget and draw
	// element that uses it.
	static const FSlateRoundedBoxBrush* const Brush = new FSlateRoundedBoxBrush(FLinearColor::White, 2.0f);
	return Brush;
}

int32 SZizevaDepthRange::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const float Width = float(Size.X);
	const float Height = float(Size.Y);
	const float Track = TrackWidth(Width);
	const FVector2D Band = CurrentRange();
	const float NearX = UnitToX(float(Band.X), Width);
	const float FarX = UnitToX(float(Band.Y), Width);
	const bool bEnabled = ShouldBeEnabled(bParentEnabled);
	// A full band hides nothing, so it gets no band box and the bars take a neutral tint.
	const bool bFullBand = Band.X <= 0.0 && Band.Y >= 1.0;
	const FSlateBrush* Rounded = RoundedBrush();

	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(FVector2D(Track, Height), FSlateLayoutTransform(FVector2D(Margin, 0.0))), Rounded,
		ESlateDrawEffect::None, Themed(FStyleColors::Recessed));

	if (bEnabled && !bFullBand)
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1,
			AllottedGeometry.ToPaintGeometry(FVector2D(FMath::Max(FarX - NearX, 0.f), Height), FSlateLayoutTransform(FVector2D(NearX, 0.0))),
			Rounded, ESlateDrawEffect::None, Themed(FStyleColors::Primary, 0.16f));
	}

	if (Bins.Num() > 0)
	{
		const float BinWidth = Track / float(Bins.Num());
		const float Tallest = FMath::Max(Height - 4.f, 0.f);
		const FSlateBrush* White = FAppStyle::GetBrush(TEXT("WhiteBrush"));
		for (int32 Index = 0; Index < Bins.Num(); ++Index)
		{
			const float Value = FMath::IsNaN(Bins[Index]) ? 0.f : FMath::Clamp(Bins[Index], 0.f, 1.f);
			// The square root lifts small bins: at a height of 24 the tallest bar is 20, and a
			// value of 0.01 still gives 2 instead of 0.2.
			const float BarHeight = FMath::Sqrt(Value) * Tallest;
			if (BarHeight <= 0.f)
			{
				continue;
			}
			const float Left = Margin + float(Index) * BinWidth;
			// The middle of a bar decides whether it counts as inside the band, so a bar is never
			// tinted in two parts.
			const float Centre = Left + BinWidth / 2.f;
			FLinearColor Tint;
			if (!bEnabled)
			{
				Tint = Themed(FStyleColors::Foreground, 0.12f);
			}
			else if (bFullBand)
			{
				Tint = Themed(FStyleColors::Foreground, 0.32f);
			}
			else if (Centre >= NearX && Centre <= FarX)
			{
				Tint = Themed(FStyleColors::Primary, 0.7f);
			}
			else
			{
				Tint = Themed(FStyleColors::Foreground, 0.2f);
			}
			FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 2,
				AllottedGeometry.ToPaintGeometry(FVector2D(FMath::Max(BinWidth - 1.f, 1.f), BarHeight), FSlateLayoutTransform(FVector2D(Left, Height - 2.f - BarHeight))), White,
				ESlateDrawEffect::None, Tint);
		}
	}

	const FLinearColor Shadow = FZizevaStyle::GetPaletteColor(EZizevaPaletteColor::Black).CopyWithNewOpacity(0.5f);
	// The shadow is 10 by 16 behind a knob of 8 by 14, which leaves a rim of 1 on each side.
	for (const float HandleX : {NearX - 4.f, FarX - 4.f})
	{
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 3,
			AllottedGeometry.ToPaintGeometry(FVector2D(10.0, 16.0), FSlateLayoutTransform(FVector2D(HandleX - 1.f, Height / 2.f - 8.f))),
			Rounded, ESlateDrawEffect::None, Shadow);
	}
	const auto IsHighlighted = [this](EZizevaDepthHandle Handle)
	{
		// While one handle is dragged, the other is not highlighted, whatever HoverHandle says.
		return DragHandle == Handle || (DragHandle == EZizevaDepthHandle::None && HoverHandle == Handle);
	};
	const struct
	{
		float X;
		EZizevaDepthHandle Handle;
	} Knobs[] = {{NearX - 4.f, EZizevaDepthHandle::Near}, {FarX - 4.f, EZizevaDepthHandle::Far}};
	for (const auto& Knob : Knobs)
	{
		const FLinearColor Tint = !bEnabled ? Themed(FStyleColors::Foreground, 0.3f)
			: (IsHighlighted(Knob.Handle) ? Themed(FStyleColors::ForegroundHover) : Themed(FStyleColors::Foreground));
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 4,
			AllottedGeometry.ToPaintGeometry(FVector2D(8.0, 14.0), FSlateLayoutTransform(FVector2D(Knob.X, Height / 2.f - 7.f))),
			Rounded, ESlateDrawEffect::None, Tint);
	}
	// The highest layer used above, so that later widgets can paint on top of the knobs.
	return LayerId + 4;
}
