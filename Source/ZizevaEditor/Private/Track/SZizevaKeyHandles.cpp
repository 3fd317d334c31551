#include "Track/SZizevaKeyHandles.h"

#include "Framework/Application/MenuStack.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Input/Events.h"
#include "InputCoreTypes.h"
#include "Layout/WidgetPath.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaNotifications.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaKeyHandles"

namespace
{
	/** The squared distance a press must travel before it becomes a drag (5 px). */
	constexpr float DragStartDistanceSquared = 25.0f;

	FVector2f LocalPositionOf(const FGeometry& Geometry, const FPointerEvent& Event)
	{
		const FVector2D Local = Geometry.AbsoluteToLocal(FVector2D(Event.GetScreenSpacePosition()));
		return FVector2f(static_cast<float>(Local.X), static_cast<float>(Local.Y));
	}

	FVector2f LocalSizeOf(const FGeometry& Geometry)
	{
		const FVector2D Size = FVector2D(Geometry.GetLocalSize());
		return FVector2f(static_cast<float>(Size.X), static_cast<float>(Size.Y));
	}
}

SZizevaKeyHandles::SZizevaKeyHandles() = default;

SZizevaKeyHandles::~SZizevaKeyHandles() = default;

void SZizevaKeyHandles::Construct(const FArguments& InArgs, UMovieSceneZizevaSection* InSection, TWeakPtr<FZizevaTrackEditor> InTrackEditor)
{
	Section = InSection;
	TrackEditor = MoveTemp(InTrackEditor);
	SetToolTipText(MakeAttributeSP(this, &SZizevaKeyHandles::GetKeyToolTipText));
}

float SZizevaKeyHandles::GetKeySize(const FZizevaSectionKey& Key)
{
	return Key.bCover ? 14.0f : 10.0f;
}

float SZizevaKeyHandles::FrameToLocalX(int64 Start, int64 End, float Width, int64 Frame)
{
	if (End <= Start)
	{
		return 0.0f;
	}
	return static_cast<float>(static_cast<double>(Frame - Start) * static_cast<double>(Width) / static_cast<double>(End - Start));
}

int64 SZizevaKeyHandles::LocalXToFrame(int64 Start, int64 End, float Width, float LocalX)
{
	if (Width <= 0.0f)
	{
		return Start;
	}
	const double Offset = static_cast<double>(End - Start) * static_cast<double>(LocalX) / static_cast<double>(Width);
	return Start + static_cast<int64>(FMath::FloorToDouble(Offset + 0.5));
}

float SZizevaKeyHandles::GetKeyCentreX(int64 Start, int64 End, float Width, int64 Frame, float Size)
{
	const float Half = Size * 0.5f;
	if (End <= Start)
	{
		return Half;
	}
	return FMath::Clamp(FrameToLocalX(Start, End, Width, Frame), Half, FMath::Max(Half, Width - Half));
}

FGuid SZizevaKeyHandles::HitTestKey(const UMovieSceneZizevaSection* InSection, FVector2f LocalPosition, FVector2f LocalSize)
{
	if (InSection == nullptr)
	{
		return FGuid();
	}
	const int64 Start = InSection->GetMarkerFrame().Value;
	const int64 End = InSection->GetSpanEnd().Value;
	const float RowY = LocalSize.Y * 0.5f;
	FGuid Best;
	float BestDistance = TNumericLimits<float>::Max();
	for (const FZizevaSectionKey& Key : InSection->Keys)
	{
		const float Half = GetKeySize(Key) * 0.5f;
		const float CentreX = GetKeyCentreX(Start, End, LocalSize.X, Key.Frame.Value, 2.0f * Half);
		const float Distance = FMath::Abs(LocalPosition.X - CentreX);
		if (FMath::Abs(LocalPosition.Y - RowY) <= Half && Distance <= Half && Distance <= BestDistance)
		{
			Best = Key.Id;
			BestDistance = Distance;
		}
	}
	return Best;
}

bool SZizevaKeyHandles::ResolveDragFrame(const UMovieSceneZizevaSection* InSection, const FGuid KeyId, float LocalX, float Width, int32& OutFrame)
{
	if (InSection == nullptr)
	{
		return false;
	}
	const int64 Raw = LocalXToFrame(InSection->GetMarkerFrame().Value, InSection->GetSpanEnd().Value, Width, LocalX);
	FFrameNumber Landing;
	if (InSection->CanMoveKey(KeyId, FFrameNumber(static_cast<int32>(FMath::Clamp<int64>(Raw, MIN_int32, MAX_int32))), Landing) != EZizevaKeyEdit::Ok)
	{
		return false;
	}
	OutFrame = Landing.Value;
	return true;
}

int32 SZizevaKeyHandles::GetDisplayedFrame(const FZizevaSectionKey& Key) const
{
	return bDragMoved && Key.Id == DraggedKey ? DragFrame : Key.Frame.Value;
}

FText SZizevaKeyHandles::GetKeyToolTipText() const
{
	const FGuid& ShownKey = DraggedKey.IsValid() ? DraggedKey : HoveredKey;
	const UMovieSceneZizevaSection* Marker = Section.Get();
	const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
	const FZizevaSectionKey* Key = Marker != nullptr ? Marker->FindKey(ShownKey) : nullptr;
	if (Key == nullptr || !Editor.IsValid())
	{
		return FText::GetEmpty();
	}
	return FText::Format(LOCTEXT("KeyHandleTip",
		"{0}\nDrag to move the key. It snaps to the nearest free frame inside the span. Click to select it and press Delete to remove it. Right-click for key actions."),
		Editor->StillKeyLabel(Marker, *Key));
}

UMovieSceneZizevaSection* SZizevaKeyHandles::EditableSection() const
{
	UMovieSceneZizevaSection* Marker = Section.Get();
	return Marker != nullptr && !Marker->IsReadOnly() ? Marker : nullptr;
}

bool SZizevaKeyHandles::FinishDrag(bool bCommit)
{
	const bool bMoved = bDragMoved && DragFrame != DragStartFrame;
	const FGuid KeyId = DraggedKey;
	DraggedKey.Invalidate();
	bDragMoved = false;
	UMovieSceneZizevaSection* Marker = Section.Get();
	const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
	if (bCommit && bMoved && Marker != nullptr && Editor.IsValid())
	{
		const FText Refusal = Editor->MoveKey(Marker, KeyId, FFrameNumber(DragFrame));
		if (!Refusal.IsEmpty())
		{
			ZizevaNotifications::ShowWarning(Refusal);
		}
	}
	return bMoved;
}

void SZizevaKeyHandles::OnFocusLost(const FFocusEvent& InFocusEvent)
{
	SLeafWidget::OnFocusLost(InFocusEvent);
	SelectedKey.Invalidate();
}

FReply SZizevaKeyHandles::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	const FKey Key = InKeyEvent.GetKey();
	if (Key == EKeys::Escape && (DraggedKey.IsValid() || SelectedKey.IsValid()))
	{
		SelectedKey.Invalidate();
		if (!DraggedKey.IsValid())
		{
			return FReply::Handled();
		}
		DraggedKey.Invalidate();
		bDragMoved = false;
		return FReply::Handled().ReleaseMouseCapture();
	}
	if ((Key == EKeys::Delete || Key == EKeys::BackSpace) && SelectedKey.IsValid() && !DraggedKey.IsValid())
	{
		UMovieSceneZizevaSection* Marker = EditableSection();
		const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
		if (Marker != nullptr && Editor.IsValid())
		{
			const FText Refusal = Editor->RemoveSelectedKey(Marker, SelectedKey);
			if (Refusal.IsEmpty())
			{
				SelectedKey.Invalidate();
			}
			else
			{
				ZizevaNotifications::ShowWarning(Refusal);
			}
		}
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

FReply SZizevaKeyHandles::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (DraggedKey.IsValid() || MenuKey.IsValid())
	{
		return FReply::Handled();
	}
	const FKey Button = MouseEvent.GetEffectingButton();
	const bool bLeft = Button == EKeys::LeftMouseButton;
	if (!bLeft && Button != EKeys::RightMouseButton)
	{
		return FReply::Unhandled();
	}
	const UMovieSceneZizevaSection* Marker = EditableSection();
	if (Marker == nullptr)
	{
		return FReply::Unhandled();
	}
	const FVector2f Local = LocalPositionOf(MyGeometry, MouseEvent);
	const FZizevaSectionKey* Key = Marker->FindKey(HitTestKey(Marker, Local, LocalSizeOf(MyGeometry)));
	if (Key == nullptr)
	{
		if (bLeft)
		{
			SelectedKey.Invalidate();
		}
		return FReply::Unhandled();
	}
	SelectedKey = Key->Id;
	HoveredKey = Key->Id;
	if (bLeft)
	{
		DraggedKey = Key->Id;
		PressPosition = Local;
		bDragMoved = false;
		DragStartFrame = Key->Frame.Value;
		DragFrame = DragStartFrame;
	}
	else
	{
		MenuKey = Key->Id;
	}
	return FReply::Handled().CaptureMouse(SharedThis(this)).SetUserFocus(SharedThis(this), EFocusCause::Mouse);
}

FReply SZizevaKeyHandles::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	const FKey Button = MouseEvent.GetEffectingButton();
	if (MenuKey.IsValid())
	{
		if (Button != EKeys::RightMouseButton)
		{
			return FReply::Handled();
		}
		const FGuid PressedKey = MenuKey;
		MenuKey.Invalidate();
		UMovieSceneZizevaSection* Marker = Section.Get();
		const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
		if (Marker != nullptr && Editor.IsValid() && HitTestKey(Marker, LocalPositionOf(MyGeometry, MouseEvent), LocalSizeOf(MyGeometry)) == PressedKey)
		{
			FSlateApplication::Get().PushMenu(SharedThis(this), FWidgetPath(), Editor->MakeKeyMenuWidget(Marker, PressedKey),
				FVector2D(MouseEvent.GetScreenSpacePosition()), FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu), true, FVector2D(0.0, 0.0),
				TOptional<EPopupMethod>(), true);
		}
		return FReply::Handled().ReleaseMouseCapture();
	}
	if (!DraggedKey.IsValid())
	{
		return FReply::Unhandled();
	}
	if (Button != EKeys::LeftMouseButton)
	{
		return FReply::Handled();
	}
	FinishDrag(true);
	return FReply::Handled().ReleaseMouseCapture();
}

FReply SZizevaKeyHandles::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (MenuKey.IsValid())
	{
		return FReply::Handled();
	}
	const FVector2f Local = LocalPositionOf(MyGeometry, MouseEvent);
	if (!DraggedKey.IsValid())
	{
		const UMovieSceneZizevaSection* Marker = EditableSection();
		HoveredKey = Marker != nullptr ? HitTestKey(Marker, Local, LocalSizeOf(MyGeometry)) : FGuid();
		return FReply::Unhandled();
	}
	const UMovieSceneZizevaSection* Marker = Section.Get();
	if (Marker == nullptr)
	{
		DraggedKey.Invalidate();
		bDragMoved = false;
		return FReply::Handled().ReleaseMouseCapture();
	}
	if (!bDragMoved && (Local - PressPosition).SizeSquared() < DragStartDistanceSquared)
	{
		return FReply::Handled();
	}
	bDragMoved = true;
	int32 Landing = DragFrame;
	if (ResolveDragFrame(Marker, DraggedKey, Local.X, LocalSizeOf(MyGeometry).X, Landing))
	{
		DragFrame = Landing;
	}
	return FReply::Handled();
}

void SZizevaKeyHandles::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	SLeafWidget::OnMouseLeave(MouseEvent);
	if (!DraggedKey.IsValid() && !MenuKey.IsValid())
	{
		HoveredKey.Invalidate();
	}
}

FCursorReply SZizevaKeyHandles::OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const
{
	if (DraggedKey.IsValid())
	{
		return FCursorReply::Cursor(EMouseCursor::GrabHandClosed);
	}
	const UMovieSceneZizevaSection* Marker = EditableSection();
	if (Marker != nullptr && HitTestKey(Marker, LocalPositionOf(MyGeometry, CursorEvent), LocalSizeOf(MyGeometry)).IsValid())
	{
		return FCursorReply::Cursor(EMouseCursor::GrabHand);
	}
	return FCursorReply::Unhandled();
}

FVector2D SZizevaKeyHandles::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	return FVector2D(0.0, 0.0);
}

bool SZizevaKeyHandles::SupportsKeyboardFocus() const
{
	return true;
}

void SZizevaKeyHandles::OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent)
{
	SLeafWidget::OnMouseCaptureLost(CaptureLostEvent);
	DraggedKey.Invalidate();
	MenuKey.Invalidate();
	bDragMoved = false;
}

int32 SZizevaKeyHandles::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	return LayerId;
}

#undef LOCTEXT_NAMESPACE
