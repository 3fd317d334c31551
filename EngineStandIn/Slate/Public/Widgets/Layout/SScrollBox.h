// SScrollBox: children stacked along an orientation inside a scrollable area.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

// Stacks its slots along Orientation and keeps the scroll position as a single offset. Scrolling
// calls only record state: an offset, a request to go to the end, or the last widget asked for.
// Layout happens separately, in ComputeDesiredSize and OnArrangeChildren.
class SLATE_API SScrollBox : public SPanel
{
public:
	class SLATE_API FSlot : public TBasicLayoutWidgetSlot<FSlot>
	{
	public:
		struct FSlotArguments : public TPaddingAlignmentSlotArguments<FSlotArguments, FSlot>
		{
		};
	};

	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(); }

	SLATE_BEGIN_ARGS(SScrollBox)
		: _Orientation(Orient_Vertical)
		{}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ARGUMENT(EOrientation, Orientation)
	SLATE_END_ARGS()

	SScrollBox();
	void Construct(const FArguments& InArgs);

	virtual FChildren* GetChildren() override { return &Children; }

	FSlot& AddSlot();
	void RemoveSlot(const TSharedRef<SWidget>& WidgetToRemove) { Children.Remove(WidgetToRemove); }
	void ClearChildren() { Children.Empty(); }
	int32 NumSlots() const { return Children.Num(); }

	float GetScrollOffset() const { return ScrollOffset; }
	// Only the lower end is clamped: -20 becomes 0, while a value beyond the content is stored as
	// it is.
	void SetScrollOffset(float NewScrollOffset) { ScrollOffset = FMath::Max(0.0f, NewScrollOffset); }
	void ScrollToStart() { ScrollOffset = 0.0f; }
	// Sets a flag and leaves ScrollOffset alone, so GetScrollOffset() called right after still
	// returns the old position.
	void ScrollToEnd() { bScrollToEndRequested = true; }
	/** Scrolls so that the descendant is shown (recorded; the stand-in does not clip scrolled content). */
	void ScrollDescendantIntoView(const TSharedPtr<SWidget>& WidgetToFind, bool InAnimateScroll = true);
	TWeakPtr<SWidget> GetLastScrolledIntoView() const { return LastScrolledIntoView; }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	TPanelChildren<FSlot> Children;
	EOrientation Orientation = Orient_Vertical;
	float ScrollOffset = 0.0f;
	bool bScrollToEndRequested = false;
	// Weak, so remembering the widget does not keep it alive; Pin() gives null once it is
	// destroyed.
	TWeakPtr<SWidget> LastScrolledIntoView;
};
