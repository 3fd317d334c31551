// SSplitter: children side by side (or stacked) whose shares of the space are the slots' values; a drag
// of a handle resizes two neighbouring slots and reports each new value through OnSlotResized.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

DECLARE_DELEGATE_OneParam(FOnSlotResized, float);

class SLATE_API SSplitter : public SPanel
{
public:
	enum ESizeRule
	{
		SizeToContent,
		FractionOfParent,
	};

	class SLATE_API FSlot : public TSlotBase<FSlot>
	{
	public:
		struct FSlotArguments : public TSlotArgumentsBase<FSlotArguments, FSlot>
		{
			FSlotArguments& Value(TAttribute<float> InValue) { this->Slot->SizeValue = MoveTemp(InValue); return *this; }
			FSlotArguments& SizeRule(TAttribute<ESizeRule> InRule) { this->Slot->SizingRule = MoveTemp(InRule); return *this; }
			FSlotArguments& MinSize(float InMinSize) { this->Slot->MinSizeValue = InMinSize; return *this; }
			FSlotArguments& OnSlotResized(const FOnSlotResized& InDelegate) { this->Slot->OnSlotResizedHandler = InDelegate; return *this; }
			template <typename FunctorType>
			FSlotArguments& OnSlotResized_Lambda(FunctorType&& InFunctor)
			{
				this->Slot->OnSlotResizedHandler = FOnSlotResized::CreateLambda(std::forward<FunctorType>(InFunctor));
				return *this;
			}
		};

		float GetSizeValue() const { return SizeValue.Get(); }
		ESizeRule GetSizingRule() const { return SizingRule.Get(); }
		void SetSizeValue(TAttribute<float> InValue) { SizeValue = MoveTemp(InValue); }
		FOnSlotResized& OnSlotResized() { return OnSlotResizedHandler; }

		TAttribute<float> SizeValue = 1.0f;
		TAttribute<ESizeRule> SizingRule = FractionOfParent;
		float MinSizeValue = 0.0f;
		FOnSlotResized OnSlotResizedHandler;
	};

	static FSlot::FSlotArguments Slot() { return FSlot::FSlotArguments(); }

	SLATE_BEGIN_ARGS(SSplitter)
		: _Orientation(Orient_Horizontal)
		, _PhysicalSplitterHandleSize(5.0f)
		, _HitDetectionSplitterHandleSize(5.0f)
		{}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ARGUMENT(EOrientation, Orientation)
		SLATE_ARGUMENT(float, PhysicalSplitterHandleSize)
		SLATE_ARGUMENT(float, HitDetectionSplitterHandleSize)
		SLATE_EVENT(FSimpleDelegate, OnSplitterFinishedResizing)
	SLATE_END_ARGS()

	SSplitter();
	void Construct(const FArguments& InArgs);

	virtual FChildren* GetChildren() override { return &Children; }

	FSlot& AddSlot(int32 AtIndex = INDEX_NONE);
	FSlot& SlotAt(int32 SlotIndex) { return Children[SlotIndex]; }
	int32 NumSlots() const { return Children.Num(); }
	EOrientation GetOrientation() const { return Orientation; }

	/** A drag of the handle after the slot: the slot takes NewValue of the two slots' combined value, its
	 *  neighbour the rest; OnSlotResized reports both new values, then OnSplitterFinishedResizing runs. */
	void DragHandle(int32 SlotIndex, float NewValue);

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	TPanelChildren<FSlot> Children;
	EOrientation Orientation = Orient_Horizontal;
	float PhysicalSplitterHandleSize = 5.0f;
	FSimpleDelegate OnSplitterFinishedResizing;
};
