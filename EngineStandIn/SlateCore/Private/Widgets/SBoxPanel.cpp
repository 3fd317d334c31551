/*
 * Lays out box panels and overlays, paints overlays and images, and runs the life cycle of
 * windows. Layout works in two steps: desired sizes are computed from the children's own desired
 * sizes, then the allotted space is divided and each child gets an offset and a size. Collapsed
 * children take no part in either step. Windows form a tree in which a parent holds strong
 * references to its children and a child refers back weakly, so closing a window has to take its
 * children down and unlink it from its parent.
 */
#include "Widgets/SBoxPanel.h"

#include "Application/SlateApplicationBase.h"
#include "Layout/LayoutUtils.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SWindow.h"

// Boxes.

int32 SBoxPanel::FBoxChildren::Remove(const TSharedRef<SWidget>& SlotWidget)
{
	for (int32 Index = 0; Index < Slots.Num(); ++Index)
	{
		// Compares widget identity, so the first slot that holds this very widget goes. The
		// returned index is its position before the removal, and INDEX_NONE means that nothing was
		// changed.
		if (Slots[Index]->GetWidget() == SlotWidget)
		{
			Slots[Index]->DetachWidget();
			Slots.RemoveAt(Index);
			return Index;
		}
	}
	return INDEX_NONE;
}

void SBoxPanel::FBoxChildren::Empty()
{
	// Widgets are detached while their slots still exist; emptying the array destroys the slots.
	for (TUniquePtr<FSlot>& Slot : Slots)
	{
		Slot->DetachWidget();
	}
	Slots.Empty();
}

SBoxPanel::SBoxPanel(EOrientation InOrientation)
	: Children(this)
	, Orientation(InOrientation)
{
}

// Sums the children along the orientation and takes the largest one across it. Horizontal children
// of 40 by 20 and 60 by 30 without padding give 100 by 30.
FVector2D SBoxPanel::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	FVector2D Result(0.0, 0.0);
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		const TSharedRef<SWidget>& Child = Slot.GetWidget();
		if (Child->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		FVector2D ChildSize = Child->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
		const float MaxSize = Slot.GetMaxSize();
		if (Orientation == Orient_Horizontal)
		{
			// A maximum of zero or less means that there is no limit.
			if (MaxSize > 0.0f)
			{
				ChildSize.X = FMath::Min(ChildSize.X, double(MaxSize));
			}
			Result.X += ChildSize.X;
			Result.Y = FMath::Max(Result.Y, ChildSize.Y);
		}
		else
		{
			if (MaxSize > 0.0f)
			{
				ChildSize.Y = FMath::Min(ChildSize.Y, double(MaxSize));
			}
			Result.Y += ChildSize.Y;
			Result.X = FMath::Max(Result.X, ChildSize.X);
		}
	}
	return Result;
}

// Needs two passes, because the share of a stretching slot depends on the fixed sizes and stretch
// values of all the slots. With a width of 300, an auto slot of 100 and two stretching slots of
// values 1 and 3, the remaining 200 is split into 50 and 150.
void SBoxPanel::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const FVector2D LocalSize = AllottedGeometry.GetLocalSize();
	const float AlongSize = float(bHorizontal ? LocalSize.X : LocalSize.Y);
	const float AcrossSize = float(bHorizontal ? LocalSize.Y : LocalSize.X);

	// Space the fixed slots and the padding take; shares of the stretching slots.
	float FixedTotal = 0.0f;
	float StretchTotal = 0.0f;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FMargin Padding = Slot.GetPadding();
		// Padding counts as fixed for stretching slots too, so what is shared out later is pure
		// content space.
		FixedTotal += bHorizontal ? Padding.Left + Padding.Right : Padding.Top + Padding.Bottom;
		if (Slot.GetSizeRule() == ESizeRule::SizeRule_Auto)
		{
			const FVector2D Desired = Slot.GetWidget()->GetDesiredSize();
			float ChildSize = float(bHorizontal ? Desired.X : Desired.Y);
			if (Slot.GetMaxSize() > 0.0f)
			{
				ChildSize = FMath::Min(ChildSize, Slot.GetMaxSize());
			}
			FixedTotal += ChildSize;
		}
		else
		{
			StretchTotal += Slot.GetSizeValue();
		}
	}
	// When the fixed parts exceed the panel, stretching slots shrink to zero instead of going
	// negative. Auto slots keep their size and may run past the edge.
	const float StretchSpace = FMath::Max(0.0f, AlongSize - FixedTotal);

	float Offset = 0.0f;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		const TSharedRef<SWidget>& Child = Slot.GetWidget();
		const EVisibility ChildVisibility = Child->GetVisibility();
		if (ChildVisibility == EVisibility::Collapsed)
		{
			continue;
		}
		const FMargin Padding = Slot.GetPadding();
		const FVector2D Desired = Child->GetDesiredSize();
		float SlotAlong = 0.0f;
		if (Slot.GetSizeRule() == ESizeRule::SizeRule_Auto)
		{
			SlotAlong = float(bHorizontal ? Desired.X : Desired.Y);
		}
		else if (StretchTotal > 0.0f)
		{
			SlotAlong = StretchSpace * Slot.GetSizeValue() / StretchTotal;
		}
		// Applied after the shares are worked out, so space that a capped stretching slot gives up
		// is not passed on to the others.
		if (Slot.GetMaxSize() > 0.0f)
		{
			SlotAlong = FMath::Min(SlotAlong, Slot.GetMaxSize());
		}
		const float PaddingAlong = bHorizontal ? Padding.Left + Padding.Right : Padding.Top + Padding.Bottom;
		// The aligners take the whole cell and subtract the padding themselves, so it has to be
		// added back here.
		const float CellAlong = SlotAlong + PaddingAlong;

		FVector2D ChildOffset;
		FVector2D ChildSize;
		if (bHorizontal)
		{
			const AlignmentArrangeResult X = AlignChildHorizontally(CellAlong, float(Desired.X), Padding, Slot.GetHorizontalAlignment());
			const AlignmentArrangeResult Y = AlignChildVertically(AcrossSize, float(Desired.Y), Padding, Slot.GetVerticalAlignment());
			// The running offset applies along the panel's orientation alone; across it, the child
			// is aligned within the panel's full extent.
			ChildOffset = FVector2D(Offset + X.Offset, Y.Offset);
			ChildSize = FVector2D(X.Size, Y.Size);
		}
		else
		{
			const AlignmentArrangeResult X = AlignChildHorizontally(AcrossSize, float(Desired.X), Padding, Slot.GetHorizontalAlignment());
			const AlignmentArrangeResult Y = AlignChildVertically(CellAlong, float(Desired.Y), Padding, Slot.GetVerticalAlignment());
			ChildOffset = FVector2D(X.Offset, Offset + Y.Offset);
			ChildSize = FVector2D(X.Size, Y.Size);
		}
		ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, ChildOffset, ChildSize));
		// Advances for each child that is not collapsed, so a hidden one still keeps its place.
		Offset += CellAlong;
	}
}

// Overlay.

SOverlay::SOverlay()
	: Children(this)
{
}

void SOverlay::Construct(const FArguments& InArgs)
{
	// The const_cast is needed because AddOverlaySlot moves from the slot arguments. The slots in
	// InArgs are used up by this, so the same arguments cannot build a second overlay.
	for (FOverlaySlot::FSlotArguments& Arguments : const_cast<FArguments&>(InArgs)._Slots)
	{
		AddOverlaySlot(MoveTemp(Arguments));
	}
}

// Keeps Children sorted by ascending ZOrder, which is also the paint order. ZOrder has to be
// settled before the arguments are moved into Children, since the insert position depends on it.
void SOverlay::AddOverlaySlot(FOverlaySlot::FSlotArguments&& SlotArguments)
{
	FOverlaySlot* NewSlot = SlotArguments.GetSlot();
	if (NewSlot == nullptr)
	{
		return;
	}
	// A negative ZOrder asks for automatic placement: with slots at 0 and 5 the new one gets 6,
	// and in an empty overlay it gets 0.
	if (NewSlot->ZOrder < 0)
	{
		// Above every slot.
		int32 MaxZOrder = 0;
		for (int32 Index = 0; Index < Children.Num(); ++Index)
		{
			MaxZOrder = FMath::Max(MaxZOrder, Children[Index].ZOrder + 1);
		}
		NewSlot->ZOrder = MaxZOrder;
	}
	int32 InsertIndex = Children.Num();
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		// The strict comparison puts a new slot behind those of equal order, so the later one
		// paints on top. Adding order 1 to 0, 1, 3 inserts at index 2.
		if (Children[Index].ZOrder > NewSlot->ZOrder)
		{
			InsertIndex = Index;
			break;
		}
	}
	Children.Insert(MoveTemp(SlotArguments), InsertIndex);
}

FVector2D SOverlay::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	FVector2D Result(0.0, 0.0);
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FOverlaySlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		// Children share the same area, so each axis takes its own maximum: 100 by 20 and 40 by 60
		// give 100 by 60.
		Result = Result.ComponentMax(Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize());
	}
	return Result;
}

void SOverlay::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FOverlaySlot& Slot = Children[Index];
		const TSharedRef<SWidget>& Child = Slot.GetWidget();
		const EVisibility ChildVisibility = Child->GetVisibility();
		if (!ArrangedChildren.Accepts(ChildVisibility))
		{
			continue;
		}
		const FVector2D Desired = Child->GetDesiredSize();
		// Each child is aligned within the overlay's full size; siblings do not affect one
		// another.
		const AlignmentArrangeResult X = AlignChildHorizontally(float(Size.X), float(Desired.X), Slot.GetPadding(), Slot.GetHorizontalAlignment());
		const AlignmentArrangeResult Y = AlignChildVertically(float(Size.Y), float(Desired.Y), Slot.GetPadding(), Slot.GetVerticalAlignment());
		ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size)));
	}
}

int32 SOverlay::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Each slot paints above everything painted before it.
	FArrangedChildren ArrangedChildren(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, ArrangedChildren);
	int32 MaxLayerId = LayerId;
	for (int32 Index = 0; Index < ArrangedChildren.Num(); ++Index)
	{
		const FArrangedWidget& Child = ArrangedChildren[Index];
		// Paint returns the highest layer the child used, and the next child starts one above it.
		// From layer 5 the first child paints at 6; if it returns 8, the second starts at 9. With
		// no children the incoming layer is returned.
		MaxLayerId = Child.Widget->Paint(Args, Child.Geometry, MyCullingRect, OutDrawElements, MaxLayerId + 1, InWidgetStyle, ShouldBeEnabled(bParentEnabled));
	}
	return MaxLayerId;
}

// Image.

SImage::SImage()
{
}

void SImage::Construct(const FArguments& InArgs)
{
	// The image, colour and size override are read through Get() again on each measure or paint,
	// so a bound value can change without a new Construct.
	Image = InArgs._Image;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	DesiredSizeOverride = InArgs._DesiredSizeOverride;
	OnMouseButtonDownHandler = InArgs._OnMouseButtonDown;
}

FReply SImage::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	if (OnMouseButtonDownHandler.IsBound())
	{
		return OnMouseButtonDownHandler.Execute(MyGeometry, MouseEvent);
	}
	// An unhandled reply lets the click go on to the parent widgets.
	return FReply::Unhandled();
}

FVector2D SImage::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const TOptional<FVector2D> Override = DesiredSizeOverride.Get();
	// A set override wins even when it is zero or when there is no brush.
	if (Override.IsSet())
	{
		return Override.GetValue();
	}
	const FSlateBrush* Brush = Image.Get();
	return Brush != nullptr ? FVector2D(Brush->ImageSize) : FVector2D(0.0, 0.0);
}

int32 SImage::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateBrush* Brush = Image.Get();
	if (Brush != nullptr && Brush->DrawAs != ESlateBrushDrawType::NoDrawType)
	{
		const ESlateDrawEffect DrawEffects = ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
		// The three colours multiply per channel, alpha included: opacities of 0.5, 0.5 and 1 give
		// 0.25.
		const FLinearColor FinalColor = InWidgetStyle.GetColorAndOpacityTint() * ColorAndOpacity.Get().GetColor(InWidgetStyle) * Brush->GetTint(InWidgetStyle);
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Brush, DrawEffects, FinalColor);
	}
	return LayerId;
}

// Window.

SWindow::SWindow()
{
}

void SWindow::Construct(const FArguments& InArgs)
{
	Type = InArgs._Type;
	Title = InArgs._Title;
	AutoCenterRule = InArgs._AutoCenter;
	ScreenPosition = InArgs._ScreenPosition;
	ClientSize = InArgs._ClientSize;
	SizingRule = InArgs._SizingRule;
	bHasMaximizeButton = InArgs._SupportsMaximize;
	bHasMinimizeButton = InArgs._SupportsMinimize;
	bHasCloseButton = InArgs._HasCloseButton;
	bIsTopmostWindow = InArgs._IsTopmostWindow;
	bIsMaximized = InArgs._IsInitiallyMaximized;
	bIsPopupWindow = InArgs._IsPopupWindow;
	Transparency = InArgs._SupportsTransparency.Value;
	Opacity = InArgs._InitialOpacity;
	ChildSlot[InArgs._Content.Widget];
}

void SWindow::SetContent(TSharedRef<SWidget> InContent)
{
	ChildSlot.AttachWidget(InContent);
}

FVector2D SWindow::GetClientSizeInScreen() const
{
	// A fixed-size window without a client size is measured from its content like an autosized
	// one. The prepass has to come first, because GetDesiredSize returns the result of the last
	// prepass.
	if (SizingRule == ESizingRule::Autosized || ClientSize.IsZero())
	{
		const_cast<SWindow*>(this)->SlatePrepass();
		return GetDesiredSize();
	}
	return ClientSize;
}

FVector2D SWindow::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// The exact opposite of the test in GetClientSizeInScreen. The two must stay in step, or the
	// prepass run there would not measure the content.
	if (SizingRule != ESizingRule::Autosized && !ClientSize.IsZero())
	{
		return ClientSize;
	}
	return SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier);
}

// A bound override replaces the whole request, so the window stays open unless the handler closes
// it. Otherwise the application gets the request, and without an application the window is torn
// down directly.
void SWindow::RequestDestroyWindow()
{
	if (RequestDestroyWindowOverride.IsBound())
	{
		RequestDestroyWindowOverride.Execute(SharedThis(this));
	}
	else if (FSlateApplicationBase::IsInitialized())
	{
		FSlateApplicationBase::Get().RequestDestroyWindow(SharedThis(this));
	}
	else
	{
		DestroyWindowImmediately();
	}
}

void SWindow::DestroyWindowImmediately()
{
	if (FSlateApplicationBase::IsInitialized())
	{
		FSlateApplicationBase::Get().DestroyWindowImmediately(SharedThis(this));
	}
	else
	{
		NotifyWindowBeingDestroyed();
	}
}

void SWindow::NotifyWindowBeingDestroyed()
{
	// Set before any other work below, this flag stops a second teardown when a child, the parent
	// or the closed handler leads back here.
	if (bDestroyed)
	{
		return;
	}
	bDestroyed = true;
	bIsVisible = false;
	NativeWindow.Reset();
	// Keeps the window alive to the end of the function, since the parent's list may hold the last
	// other reference. The window must already be owned by a shared pointer.
	const TSharedRef<SWindow> Self = SharedThis(this);
	// Iterates over a copy, because a child that is destroyed removes itself from ChildWindows
	// through RemoveChildWindow.
	const TArray<TSharedRef<SWindow>> Children = ChildWindows;
	for (const TSharedRef<SWindow>& Child : Children)
	{
		Child->DestroyWindowImmediately();
	}
	if (TSharedPtr<SWindow> Parent = ParentWindowPtr.Pin())
	{
		Parent->RemoveChildWindow(Self);
	}
	// The delegate is copied and unbound before it runs, so it fires at most once and its handler
	// can safely rebind or drop OnWindowClosed.
	FOnWindowClosed Closed = OnWindowClosed;
	OnWindowClosed.Unbind();
	Closed.ExecuteIfBound(Self);
}

void SWindow::BringToFront(bool bForce)
{
	// Counts the call and marks the window visible; the order of windows is not changed here.
	++BringToFrontCount;
	bIsVisible = true;
}

void SWindow::HACK_ForceToFront()
{
	++ForceToFrontCount;
	bIsVisible = true;
}

void SWindow::AddChildWindow(const TSharedRef<SWindow>& ChildWindow)
{
	// The old link has to go before the new one is set, because RemoveChildWindow clears the
	// child's parent pointer. Adding a child to its current parent again moves it to the end of
	// the list.
	if (TSharedPtr<SWindow> OldParent = ChildWindow->ParentWindowPtr.Pin())
	{
		OldParent->RemoveChildWindow(ChildWindow);
	}
	ChildWindow->ParentWindowPtr = SharedThis(this);
	ChildWindows.AddUnique(ChildWindow);
}

void SWindow::RemoveChildWindow(const TSharedRef<SWindow>& ChildWindow)
{
	ChildWindows.Remove(ChildWindow);
	// The pointer is cleared only if it names this window, so a call on a window that is not the
	// parent leaves the real link intact.
	if (ChildWindow->ParentWindowPtr.Pin().Get() == this)
	{
		ChildWindow->ParentWindowPtr.Reset();
	}
}
