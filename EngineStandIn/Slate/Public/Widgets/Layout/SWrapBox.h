// SWrapBox: children in lines that wrap at the preferred size (or the allotted width when
// UseAllottedSize is set), with inner padding between slots.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

// Flows children into lines and starts a new one when the width runs out. The limit comes from
// PreferredSize, or from the allotted width when bUseAllottedSize is set. LayOutLines does the
// line breaking and hands each position to a callback, which keeps the wrapping rule apart from
// what is done with the result. Slots can influence the flow through their own flags.
class SLATE_API SWrapBox : public SPanel
{
public:
	class SLATE_API FSlot : public TBasicLayoutWidgetSlot<FSlot>
	{
	public:
		struct FSlotArguments : public TPaddingAlignmentSlotArguments<FSlotArguments, FSlot>
		{
			using TPaddingAlignmentSlotArguments<FSlotArguments, FSlot>::TPaddingAlignmentSlotArguments;

			FSlotArguments& FillEmptySpace(bool bInFill) { this->Slot->bSlotFillEmptySpace = bInFill; return *this; }
			FSlotArguments& ForceNewLine(bool bInForce) { this->Slot->bSlotForceNewLine = bInForce; return *this; }
			// Takes a TOptional so that "no threshold" differs from a threshold of 0; the slot
			// starts without one.
			FSlotArguments& FillLineWhenSizeLessThan(TOptional<float> InSize) { this->Slot->SlotFillLineWhenSizeLessThan = InSize; return *this; }
		};

		bool bSlotFillEmptySpace = false;
		bool bSlotForceNewLine = false;
		TOptional<float> SlotFillLineWhenSizeLessThan;
	};

	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(); }

	// A box built without arguments prefers 100 units and ignores the allotted width, so set
	// PreferredSize or UseAllottedSize when it should be wider.
	SLATE_BEGIN_ARGS(SWrapBox)
		: _PreferredSize(100.0f)
		, _HAlign(HAlign_Left)
		, _InnerSlotPadding(FVector2D(0.0, 0.0))
		, _UseAllottedSize(false)
		, _Orientation(Orient_Horizontal)
		{}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ATTRIBUTE(float, PreferredSize)
		SLATE_ARGUMENT(EHorizontalAlignment, HAlign)
		SLATE_ARGUMENT(FVector2D, InnerSlotPadding)
		SLATE_ARGUMENT(bool, UseAllottedSize)
		SLATE_ARGUMENT(EOrientation, Orientation)
	SLATE_END_ARGS()

	SWrapBox();
	void Construct(const FArguments& InArgs);

	virtual FChildren* GetChildren() override { return &Children; }

	using FScopedWidgetSlotArguments = TPanelChildren<FSlot>::FScopedWidgetSlotArguments;
	// As with other scoped slot arguments in Slate, the slot is added when the returned object is
	// destroyed, so NumSlots() does not count it before then.
	FScopedWidgetSlotArguments AddSlot();
	// Returns the index the widget had, or INDEX_NONE when it was not found. Do not test the
	// result as a bool: index 0 is a successful removal.
	int32 RemoveSlot(const TSharedRef<SWidget>& SlotWidget) { return Children.Remove(SlotWidget); }
	void ClearChildren() { Children.Empty(); }
	int32 NumSlots() const { return Children.Num(); }

	float GetPreferredSize() const { return PreferredSize.Get(); }
	void SetPreferredSize(TAttribute<float> InPreferredSize) { PreferredSize = MoveTemp(InPreferredSize); }
	FVector2D GetInnerSlotPadding() const { return InnerSlotPadding; }
	bool GetUseAllottedSize() const { return bUseAllottedSize; }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	/** Lays the children out in lines no wider than Width; calls Place for each shown child. */
	FVector2D LayOutLines(float Width, const TFunctionRef<void(int32 Index, const FVector2D& Offset, const FVector2D& Size)>& Place) const;

	TPanelChildren<FSlot> Children;
	TAttribute<float> PreferredSize;
	// A plain value, unlike PreferredSize, so it cannot be bound to a delegate.
	FVector2D InnerSlotPadding = FVector2D(0.0, 0.0);
	float LastAllottedWidth = 0.0f;
	bool bUseAllottedSize = false;
	EOrientation Orientation = Orient_Horizontal;
};
