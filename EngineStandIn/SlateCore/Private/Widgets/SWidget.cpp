/*
 * Holds the shared behaviour widgets inherit: links between slot, child and parent, measuring,
 * arranging, painting and default answers to input. SlatePrepass runs first and from the leaves
 * up, caching a desired size in each widget it measures; arranging reads those cached sizes. Paint
 * then prepares geometry, clipping and opacity and calls the virtual OnPaint, where panels and
 * compound widgets arrange their children and call Paint on them, handing back the highest layer
 * used. Empty slots hold one shared null widget instead of a null pointer. Focus, capture and
 * timers go through the application object, which is tested for existence before use.
 */
#include "Widgets/SWidget.h"

#include "Application/SlateApplicationBase.h"
#include "Layout/LayoutUtils.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SPanel.h"
#include "Widgets/SToolTip.h"

// The null widget.

namespace
{
	// Takes no room and returns the layer it was given, so an empty slot can be measured and
	// painted like a filled one.
	class SNullWidgetContent : public SLeafWidget
	{
	public:
		SNullWidgetContent() { SetWidgetTypeName(FName(TEXT("SNullWidget"))); }

	protected:
		virtual FVector2D ComputeDesiredSize(float) const override { return FVector2D(0.0, 0.0); }
		virtual int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override
		{
			return LayerId;
		}
	};
}

// Slots recognise emptiness by comparing with this exact instance. Replacing it at run time would
// make slots that are already empty look filled.
TSharedRef<SWidget> SNullWidget::NullWidget = MakeShared<SNullWidgetContent>();

FNoChildren FNoChildren::NoChildrenInstance;

TSharedRef<SWidget> FNoChildren::GetChildAt(int32 Index)
{
	// There is no valid index here. The return below matters where checks are compiled out,
	// because a shared reference cannot be null.
	checkf(false, TEXT("A widget without children has no child %d"), Index);
	return SNullWidget::NullWidget;
}

TSharedRef<const SWidget> FNoChildren::GetChildAt(int32 Index) const
{
	checkf(false, TEXT("A widget without children has no child %d"), Index);
	return SNullWidget::NullWidget;
}

// Slots.

FSlotBase::FSlotBase()
	: Widget(SNullWidget::NullWidget)
{
}

FSlotBase::FSlotBase(const TSharedRef<SWidget>& InWidget)
	: Widget(InWidget)
{
}

// Clears the child's link to the owner when a slot goes away before its owner. If the owner itself
// is being destroyed, the child's weak link no longer pins, so the call leaves it alone and it
// simply reads as expired.
FSlotBase::~FSlotBase()
{
	if (OwnerWidget != nullptr && Widget != SNullWidget::NullWidget)
	{
		Widget->ConditionallyDetatchParentWidget(OwnerWidget);
	}
}

void FSlotBase::AttachWidget(const TSharedRef<SWidget>& InWidget)
{
	// The old child must be detached before Widget is overwritten, since the slot's reference may
	// be the last one. Attaching the same widget again skips this and just renews the parent link.
	if (OwnerWidget != nullptr && Widget != SNullWidget::NullWidget && Widget != InWidget)
	{
		Widget->ConditionallyDetatchParentWidget(OwnerWidget);
	}
	Widget = InWidget;
	AssignParent();
}

// Empties the slot and hands the child to the caller. An empty slot gives a null pointer rather
// than the null widget, so callers can test the result.
const TSharedPtr<SWidget> FSlotBase::DetachWidget()
{
	if (Widget == SNullWidget::NullWidget)
	{
		return TSharedPtr<SWidget>();
	}
	// This extra reference keeps the child alive while the slot is reset to the null widget.
	TSharedRef<SWidget> Detached = Widget;
	if (OwnerWidget != nullptr)
	{
		Detached->ConditionallyDetatchParentWidget(OwnerWidget);
	}
	Widget = SNullWidget::NullWidget;
	return Detached;
}

// Stores the owner before linking, so a child placed while the slot had no owner gets its parent
// now.
void FSlotBase::SetOwnerWidget(SWidget* InOwner)
{
	OwnerWidget = InOwner;
	AssignParent();
}

void FSlotBase::AssignParent()
{
	// AsShared needs a shared pointer that already controls the owner. While the owner's
	// constructor runs there is none, so the link is skipped and has to come from a later
	// AttachWidget or SetOwnerWidget.
	if (OwnerWidget != nullptr && Widget != SNullWidget::NullWidget && OwnerWidget->DoesSharedInstanceExist())
	{
		Widget->AssignParentWidget(OwnerWidget->AsShared());
	}
}

// SWidget.

SWidget::SWidget()
	: TypeOfWidget(TEXT("SWidget"))
{
}

SWidget::~SWidget()
{
	// A widget can outlive the application, and Get dereferences the application pointer without a
	// test.
	if (FSlateApplicationBase::IsInitialized())
	{
		for (const TSharedRef<FActiveTimerHandle>& Timer : ActiveTimers)
		{
			// Calls the application directly rather than the widget's own UnRegisterActiveTimer,
			// which would remove entries from ActiveTimers during this loop.
			FSlateApplicationBase::Get().UnRegisterActiveTimer(Timer);
		}
	}
}

// Copies the declarative arguments shared by all widgets. Attributes are copied as attributes, so
// a bound value stays bound.
void SWidget::SWidgetConstruct(const FSlateBaseNamedArgs& Args)
{
	EnabledState = Args._IsEnabled;
	Visibility = Args._Visibility;
	RenderOpacity = Args._RenderOpacity;
	Clipping = Args._Clipping;
	Tag = Args._Tag;
	Cursor = Args._Cursor;
	// An explicit tooltip wins over tooltip text. With neither set, the current tooltip is kept.
	if (Args._ToolTip.IsSet())
	{
		ToolTip = Args._ToolTip;
	}
	else if (Args._ToolTipText.IsSet())
	{
		SetToolTipText(Args._ToolTipText);
	}
	// Appends, so metadata added before construction survives.
	MetaData.Append(Args.MetaData);
}

void SWidget::AssignParentWidget(TSharedPtr<SWidget> InParent)
{
	// The null widget sits in many slots at once, so it cannot have one parent.
	if (this == &SNullWidget::NullWidget.Get())
	{
		return;
	}
	ParentWidgetPtr = InParent;
}

// Clears the parent only if it is still the expected one. When a child is attached to a new slot
// before the old slot lets go, the late detach finds another parent, returns false and keeps the
// new link. A null argument matches a widget without a live parent and gives true.
bool SWidget::ConditionallyDetatchParentWidget(SWidget* InExpectedParent)
{
	TSharedPtr<SWidget> Parent = ParentWidgetPtr.Pin();
	if (Parent.Get() == InExpectedParent)
	{
		ParentWidgetPtr.Reset();
		return true;
	}
	return false;
}

FString SWidget::ToString() const
{
	return FString::Printf(TEXT("%s"), *TypeOfWidget.ToString());
}

// Walks up to the root, so one disabled ancestor disables the whole subtree. The cost grows with
// the depth of the widget.
bool SWidget::IsEnabledInTree() const
{
	for (const SWidget* Widget = this; Widget != nullptr;)
	{
		if (!Widget->IsEnabled())
		{
			return false;
		}
		TSharedPtr<SWidget> Parent = Widget->GetParentWidget();
		Widget = Parent.Get();
	}
	return true;
}

void SWidget::SetToolTipText(const TAttribute<FText>& ToolTipText)
{
	// An unset attribute removes the tooltip instead of creating an empty one.
	if (!ToolTipText.IsSet())
	{
		ToolTip = TSharedPtr<IToolTip>();
		return;
	}
	TSharedRef<SToolTip> NewToolTip = SNew(SToolTip).Text(ToolTipText);
	ToolTip = TSharedPtr<IToolTip>(NewToolTip);
}

// The attribute built here counts as set even for empty text, so this creates a tooltip whose
// IsEmpty is true rather than clearing the old one.
void SWidget::SetToolTipText(const FText& InToolTipText)
{
	SetToolTipText(TAttribute<FText>(InToolTipText));
}

// Measures the subtree. Children go first because ComputeDesiredSize may read their cached
// DesiredSize.
void SWidget::SlatePrepass(float InLayoutScaleMultiplier)
{
	if (FChildren* MyChildren = GetChildren())
	{
		for (int32 Index = 0; Index < MyChildren->Num(); ++Index)
		{
			const TSharedRef<SWidget> Child = MyChildren->GetChildAt(Index);
			// A collapsed child is skipped with its whole subtree and keeps its old DesiredSize.
			// Parents must therefore test visibility before using that size, as
			// SCompoundWidget::ComputeDesiredSize does.
			if (Child->GetVisibility() != EVisibility::Collapsed)
			{
				Child->SlatePrepass(InLayoutScaleMultiplier);
			}
		}
	}
	// The collapsed case here serves a widget on which prepass is called directly, since the loop
	// above skips collapsed children.
	DesiredSize = GetVisibility() == EVisibility::Collapsed ? FVector2D(0.0, 0.0) : ComputeDesiredSize(InLayoutScaleMultiplier);
}

void SWidget::ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren, bool bUpdateVisibilityAttributes) const
{
	OnArrangeChildren(AllottedGeometry, ArrangedChildren);
}

int32 SWidget::Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// Stored before the visibility test, so a hidden widget that is asked to paint also records
	// its latest geometry. The cast is needed because painting is const.
	const_cast<SWidget*>(this)->PersistentGeometry = AllottedGeometry;
	if (!GetVisibility().IsVisible())
	{
		return LayerId;
	}

	const bool bClips = Clipping == EWidgetClipping::ClipToBounds || Clipping == EWidgetClipping::ClipToBoundsAlways || Clipping == EWidgetClipping::ClipToBoundsWithoutIntersecting;
	if (bClips)
	{
		OutDrawElements.PushClip(FSlateClippingZone(AllottedGeometry));
	}
	FWidgetStyle ContentStyle = InWidgetStyle;
	// Opacity multiplies into the tint passed down, so nesting compounds: 0.5 inside a parent of
	// 0.5 gives an alpha of 0.25.
	ContentStyle.BlendColorAndOpacityTint(FLinearColor(1.0f, 1.0f, 1.0f, RenderOpacity));
	// Narrows the culling area to match the clip, so content sees the region that can actually
	// show.
	const FSlateRect CullingRect = bClips ? MyCullingRect.IntersectionWith(AllottedGeometry.GetLayoutBoundingRect()) : MyCullingRect;
	const int32 Result = OnPaint(Args.WithNewParent(this), AllottedGeometry, CullingRect, OutDrawElements, LayerId, ContentStyle, bParentEnabled);
	if (bClips)
	{
		// Must balance the PushClip above. Leaving between the two would keep this clip active for
		// widgets painted later.
		OutDrawElements.PopClip();
	}
	return Result;
}

// Creates a timer first due one full period from now: a period of 0.5 at clock time 10.0 is due at
// 10.5. Without an application the handle is kept in the widget but not scheduled. With one,
// AsShared requires the widget to be owned by a shared pointer already, so do not call this from a
// constructor.
TSharedRef<FActiveTimerHandle> SWidget::RegisterActiveTimer(float TickPeriod, FWidgetActiveTimerDelegate TickFunction)
{
	const double Now = FSlateApplicationBase::IsInitialized() ? FSlateApplicationBase::Get().GetCurrentTime() : FPlatformTime::Seconds();
	TSharedRef<FActiveTimerHandle> Handle = MakeShared<FActiveTimerHandle>(TickPeriod, MoveTemp(TickFunction), Now + TickPeriod);
	ActiveTimers.Add(Handle);
	if (FSlateApplicationBase::IsInitialized())
	{
		FSlateApplicationBase::Get().RegisterActiveTimer(AsShared(), Handle);
	}
	return Handle;
}

// Removes the handle from the widget's list as well as the application's; otherwise the destructor
// would unregister it again. A handle absent from the widget's list is no error there.
void SWidget::UnRegisterActiveTimer(const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle)
{
	ActiveTimers.Remove(ActiveTimerHandle);
	if (FSlateApplicationBase::IsInitialized())
	{
		FSlateApplicationBase::Get().UnRegisterActiveTimer(ActiveTimerHandle);
	}
}

// Like the other default handlers that return Unhandled, this declines the event so that another
// widget may take it. Subclasses override just the events they need.
FReply SWidget::OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FReply SWidget::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

// An override that does not call this base method leaves bIsHovered unchanged; the same holds for
// OnMouseLeave.
void SWidget::OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	bIsHovered = true;
}

void SWidget::OnMouseLeave(const FPointerEvent& MouseEvent)
{
	bIsHovered = false;
}

FReply SWidget::OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return FReply::Unhandled();
}

FCursorReply SWidget::OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const
{
	// The attribute is read on each query, so a bound cursor can change while the pointer stays
	// put. An unset value leaves the choice to the parent.
	const TOptional<EMouseCursor::Type> TheCursor = Cursor.Get();
	return TheCursor.IsSet() ? FCursorReply::Cursor(TheCursor.GetValue()) : FCursorReply::Unhandled();
}

FReply SWidget::OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent)
{
	return FReply::Unhandled();
}

bool SWidget::HasKeyboardFocus() const
{
	// Compares identity, so focus on a child does not count; HasFocusedDescendants answers that
	// question.
	return FSlateApplicationBase::IsInitialized() && FSlateApplicationBase::Get().GetKeyboardFocusedWidget().Get() == this;
}

bool SWidget::HasFocusedDescendants() const
{
	return FSlateApplicationBase::IsInitialized() && FSlateApplicationBase::Get().HasFocusedDescendants(AsShared());
}

bool SWidget::HasMouseCapture() const
{
	return FSlateApplicationBase::IsInitialized() && FSlateApplicationBase::Get().GetMouseCaptor().Get() == this;
}

// SLeafWidget.

FChildren* SLeafWidget::GetChildren()
{
	// Returns the shared empty list rather than null, so callers can loop without a special case.
	return &FNoChildren::NoChildrenInstance;
}

// SPanel.

int32 SPanel::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	// The filter keeps children that are not visible out of the list, so they use up no layers.
	FArrangedChildren ArrangedChildren(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, ArrangedChildren);
	return PaintArrangedChildren(Args, ArrangedChildren, MyCullingRect, OutDrawElements, LayerId, InWidgetStyle, bParentEnabled);
}

// Puts each child one layer above the highest used so far, so later children cover earlier ones.
// From layer 5, the first child paints at 6; if it returns 8, the next starts at 9. With no
// children the incoming layer comes back unchanged.
int32 SPanel::PaintArrangedChildren(const FPaintArgs& Args, const FArrangedChildren& ArrangedChildren, const FSlateRect& MyCullingRect,
	FSlateWindowElementList& OutDrawElements, int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	int32 MaxLayerId = LayerId;
	const bool bChildrenEnabled = ShouldBeEnabled(bParentEnabled);
	for (int32 Index = 0; Index < ArrangedChildren.Num(); ++Index)
	{
		const FArrangedWidget& Child = ArrangedChildren[Index];
		const int32 ChildLayer = Child.Widget->Paint(Args, Child.Geometry, MyCullingRect, OutDrawElements, MaxLayerId + 1, InWidgetStyle, bChildrenEnabled);
		MaxLayerId = FMath::Max(MaxLayerId, ChildLayer);
	}
	return MaxLayerId;
}

// SCompoundWidget.

SCompoundWidget::SCompoundWidget()
	: ChildSlot(this)
{
}

// Adds the slot padding to the child's size: a 100 by 20 child with 5 on each side asks for 110 by
// 30. A collapsed child drops the padding as well.
FVector2D SCompoundWidget::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const TSharedRef<SWidget>& Child = ChildSlot.GetWidget();
	if (Child->GetVisibility() == EVisibility::Collapsed)
	{
		return FVector2D(0.0, 0.0);
	}
	return Child->GetDesiredSize() + ChildSlot.GetPadding().GetDesiredSize();
}

void SCompoundWidget::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const TSharedRef<SWidget>& Child = ChildSlot.GetWidget();
	const EVisibility ChildVisibility = Child->GetVisibility();
	if (!ArrangedChildren.Accepts(ChildVisibility))
	{
		return;
	}
	const FMargin Padding = ChildSlot.GetPadding();
	const FVector2D ChildDesired = Child->GetDesiredSize();
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	// Each axis is resolved separately, so a child can fill the width yet be centred in height.
	const AlignmentArrangeResult X = AlignChildHorizontally(float(Size.X), float(ChildDesired.X), Padding, ChildSlot.GetHorizontalAlignment());
	const AlignmentArrangeResult Y = AlignChildVertically(float(Size.Y), float(ChildDesired.Y), Padding, ChildSlot.GetVerticalAlignment());
	ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size)));
}

int32 SCompoundWidget::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	FArrangedChildren ArrangedChildren(EVisibility::Visible);
	ArrangeChildren(AllottedGeometry, ArrangedChildren);
	if (ArrangedChildren.Num() == 0)
	{
		return LayerId;
	}
	FWidgetStyle CompoundedWidgetStyle = InWidgetStyle;
	CompoundedWidgetStyle.BlendColorAndOpacityTint(ColorAndOpacity.Get());
	const FSlateColor Foreground = ForegroundColor.Get();
	// The inheriting rule leaves the parent's foreground in place. Other rules are resolved
	// against the incoming style and replace it for the child.
	if (Foreground.GetColorUseRule() != ESlateColorStylingMode::UseColor_Foreground)
	{
		CompoundedWidgetStyle.SetForegroundColor(Foreground.GetColor(InWidgetStyle));
	}
	const FArrangedWidget& Child = ArrangedChildren[0];
	// The child gets LayerId itself, not the next layer, because nothing was drawn beneath it
	// here. A subclass that paints a background first has to pass a higher layer.
	return Child.Widget->Paint(Args, Child.Geometry, MyCullingRect, OutDrawElements, LayerId, CompoundedWidgetStyle, ShouldBeEnabled(bParentEnabled));
}

// SToolTip.

void SToolTip::Construct(const FArguments& InArgs)
{
	TextContent = InArgs._Text;
	// Recorded separately because the slot always holds some widget, even when no content was
	// given.
	bHasContentWidget = InArgs._Content.Widget != SNullWidget::NullWidget;
	ChildSlot[InArgs._Content.Widget];
}

// A content widget counts as content whatever the text says. Otherwise the text attribute is read
// at each call, so the answer can change.
bool SToolTip::IsEmpty() const
{
	return !bHasContentWidget && TextContent.Get().IsEmpty();
}
