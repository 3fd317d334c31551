// SOverlay: children stacked on top of each other, each filling the overlay with its padding and alignment.
// Later slots are drawn above earlier ones (a slot's ZOrder sorts them).
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

// Stacks child widgets in slots that share the overlay's area. Slots come either from the declared
// arguments at construction or from AddSlot later, whose temporary argument object hands its
// finished slot to AddOverlaySlot when it is destroyed. Both routes carry the stacking order
// inside the slot itself.
class SLATECORE_API SOverlay : public SPanel
{
public:
	class SLATECORE_API FOverlaySlot : public TBasicLayoutWidgetSlot<FOverlaySlot>
	{
	public:
		struct FSlotArguments : public TPaddingAlignmentSlotArguments<FSlotArguments, FOverlaySlot>
		{
			FSlotArguments& ZOrder(int32 InZOrder)
			{
				this->Slot->ZOrder = InZOrder;
				return *this;
			}
		};

		int32 GetZOrder() const { return ZOrder; }
		int32 ZOrder = 0;
	};

	// The default here is 0, while AddSlot defaults to INDEX_NONE, which is -1 and so takes the
	// negative case.
	static FOverlaySlot::FSlotArguments Slot(int32 ZOrder = 0)
	{
		FOverlaySlot::FSlotArguments Arguments;
		Arguments.ZOrder(ZOrder);
		return Arguments;
	}

	struct FScopedWidgetSlotArguments : public FOverlaySlot::FSlotArguments
	{
		FScopedWidgetSlotArguments(SOverlay& InOwner, int32 InZOrder) : Owner(InOwner) { ZOrder(InZOrder); }
		FScopedWidgetSlotArguments(FScopedWidgetSlotArguments&&) = default;
		// Adding waits for destruction so that chained calls can still change the slot:
		// AddSlot().ZOrder(2) replaces the initial -1 before the overlay sees it. An object kept
		// in a named variable adds its slot only at the end of its scope.
		~FScopedWidgetSlotArguments()
		{
			// Arguments whose slot was moved away add nothing, so one slot is not added twice.
			if (Slot.IsValid())
			{
				Owner.AddOverlaySlot(MoveTemp(*this));
			}
		}
		// A plain reference, so the overlay must outlive this object.
		SOverlay& Owner;
	};

	SLATE_BEGIN_ARGS(SOverlay) {}
		SLATE_SLOT_ARGUMENT(FOverlaySlot, Slots)
	SLATE_END_ARGS()

	SOverlay();
	void Construct(const FArguments& InArgs);

	virtual FChildren* GetChildren() override { return &Children; }

	/** Adds a slot; a negative ZOrder puts it above every slot. */
	FScopedWidgetSlotArguments AddSlot(int32 ZOrder = INDEX_NONE) { return FScopedWidgetSlotArguments(*this, ZOrder); }
	int32 GetNumWidgets() const { return Children.Num(); }
	bool RemoveSlot(TSharedRef<SWidget> Widget) { return Children.Remove(Widget) != INDEX_NONE; }
	void ClearChildren() { Children.Empty(); }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	void AddOverlaySlot(FOverlaySlot::FSlotArguments&& SlotArguments);

	TPanelChildren<FOverlaySlot> Children;
};
