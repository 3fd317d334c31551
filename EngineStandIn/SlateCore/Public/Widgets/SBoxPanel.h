// SHorizontalBox and SVerticalBox: children in a row or a column. A slot is sized to its content
// (AutoWidth/AutoHeight) or takes a share of the space left (FillWidth/FillHeight, 1 by default), can be
// capped (MaxWidth/MaxHeight), and places its child with padding and alignment.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

class SLATECORE_API SBoxPanel : public SPanel
{
public:
	enum class ESizeRule : uint8
	{
		SizeRule_Auto,
		SizeRule_Stretch,
	};

	/** A slot of a box: sizing rule, share, cap, padding and alignment. */
	class SLATECORE_API FSlot : public TBasicLayoutWidgetSlot<FSlot>
	{
	public:
		FSlot() = default;

		ESizeRule GetSizeRule() const { return SizeRule; }
		float GetSizeValue() const { return SizeValue.Get(); }
		float GetMaxSize() const { return MaxSize.Get(); }
		void SetSizeToContent()
		{
			SizeRule = ESizeRule::SizeRule_Auto;
		}
		void SetSizeParam(ESizeRule InRule, TAttribute<float> InValue)
		{
			SizeRule = InRule;
			SizeValue = MoveTemp(InValue);
		}
		void SetMaxSize(TAttribute<float> InMaxSize) { MaxSize = MoveTemp(InMaxSize); }

		FSlot& AutoWidth() { SetSizeToContent(); return *this; }
		FSlot& AutoHeight() { SetSizeToContent(); return *this; }
		FSlot& FillWidth(const TAttribute<float>& Value) { SetSizeParam(ESizeRule::SizeRule_Stretch, Value); return *this; }
		FSlot& FillHeight(const TAttribute<float>& Value) { SetSizeParam(ESizeRule::SizeRule_Stretch, Value); return *this; }
		FSlot& MaxWidth(const TAttribute<float>& Value) { SetMaxSize(Value); return *this; }
		FSlot& MaxHeight(const TAttribute<float>& Value) { SetMaxSize(Value); return *this; }

	private:
		ESizeRule SizeRule = ESizeRule::SizeRule_Stretch;
		TAttribute<float> SizeValue = 1.0f;
		TAttribute<float> MaxSize = 0.0f;
	};

	virtual FChildren* GetChildren() override { return &Children; }

	int32 NumSlots() const { return Children.Num(); }
	bool IsValidSlotIndex(int32 Index) const { return Children.IsValidIndex(Index); }
	FSlot& GetSlot(int32 SlotIndex) { return Children[SlotIndex]; }
	const FSlot& GetSlot(int32 SlotIndex) const { return Children[SlotIndex]; }
	/** Removes the slot that holds the widget; returns its index or INDEX_NONE. */
	int32 RemoveSlot(const TSharedRef<SWidget>& SlotWidget) { return Children.Remove(SlotWidget); }
	void ClearChildren() { Children.Empty(); }

	/** Adds a slot built by a derived box at the index (at the end for INDEX_NONE). */
	template <typename DerivedSlotType>
	DerivedSlotType& AddDerivedSlot(TUniquePtr<DerivedSlotType> NewSlot, int32 Index = INDEX_NONE)
	{
		DerivedSlotType& Result = *NewSlot;
		NewSlot->SetOwnerWidget(this);
		Children.Insert(MoveTemp(NewSlot), Index == INDEX_NONE ? Children.Num() : Index);
		return Result;
	}

protected:
	explicit SBoxPanel(EOrientation InOrientation);

	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

	/** Adds the slots declared with the box's arguments, in order. */
	template <typename SlotArgumentsType>
	void AddSlotsFromArguments(TArray<SlotArgumentsType>& SlotArguments)
	{
		for (SlotArgumentsType& Arguments : SlotArguments)
		{
			if (auto NewSlot = Arguments.StealSlot())
			{
				AddDerivedSlot(MoveTemp(NewSlot));
			}
		}
	}


	class FBoxChildren : public FChildren
	{
	public:
		explicit FBoxChildren(SWidget* InOwner) : FChildren(InOwner) {}
		virtual int32 Num() const override { return Slots.Num(); }
		virtual TSharedRef<SWidget> GetChildAt(int32 Index) override { return Slots[Index]->GetWidget(); }
		virtual TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return Slots[Index]->GetWidget(); }
		FSlot& operator[](int32 Index) { return *Slots[Index]; }
		const FSlot& operator[](int32 Index) const { return *Slots[Index]; }
		bool IsValidIndex(int32 Index) const { return Slots.IsValidIndex(Index); }
		void Insert(TUniquePtr<FSlot> NewSlot, int32 Index) { Slots.Insert(MoveTemp(NewSlot), FMath::Clamp(Index, 0, Slots.Num())); }
		int32 Remove(const TSharedRef<SWidget>& SlotWidget);
		void Empty();

	private:
		TArray<TUniquePtr<FSlot>> Slots;
	};

	FBoxChildren Children;
	EOrientation Orientation;
};

/** The arguments of a box slot, for the declarative syntax: + SHorizontalBox::Slot().AutoWidth()[ ... ]. */
template <typename SlotType>
struct TBoxSlotArguments : public TPaddingAlignmentSlotArguments<TBoxSlotArguments<SlotType>, SlotType>
{
	TBoxSlotArguments& AutoWidth() { this->Slot->SetSizeToContent(); return *this; }
	TBoxSlotArguments& AutoHeight() { this->Slot->SetSizeToContent(); return *this; }
	TBoxSlotArguments& FillWidth(TAttribute<float> Value) { this->Slot->SetSizeParam(SBoxPanel::ESizeRule::SizeRule_Stretch, MoveTemp(Value)); return *this; }
	TBoxSlotArguments& FillHeight(TAttribute<float> Value) { this->Slot->SetSizeParam(SBoxPanel::ESizeRule::SizeRule_Stretch, MoveTemp(Value)); return *this; }
	TBoxSlotArguments& MaxWidth(TAttribute<float> Value) { this->Slot->SetMaxSize(MoveTemp(Value)); return *this; }
	TBoxSlotArguments& MaxHeight(TAttribute<float> Value) { this->Slot->SetMaxSize(MoveTemp(Value)); return *this; }
};

/** The arguments of AddSlot and InsertSlot: the slot is added when they go out of scope, so that
 *  Box->AddSlot().AutoWidth()[ ... ] adds a finished slot. */
template <typename SlotType>
struct TBoxScopedSlotArguments : public TBoxSlotArguments<SlotType>
{
	TBoxScopedSlotArguments(SBoxPanel& InOwner, int32 InIndex) : Owner(InOwner), Index(InIndex) {}
	TBoxScopedSlotArguments(TBoxScopedSlotArguments&&) = default;
	~TBoxScopedSlotArguments()
	{
		if (TUniquePtr<SlotType> NewSlot = this->StealSlot())
		{
			Owner.AddDerivedSlot(MoveTemp(NewSlot), Index);
		}
	}

	SBoxPanel& Owner;
	int32 Index;
};

/** What the row and the column share: their slot type and the adding of slots. */
template <typename BoxType>
class TBoxPanel : public SBoxPanel
{
public:
	class FSlot : public SBoxPanel::FSlot
	{
	public:
		using FSlotArguments = TBoxSlotArguments<FSlot>;
	};
	using FScopedWidgetSlotArguments = TBoxScopedSlotArguments<FSlot>;

	static typename FSlot::FSlotArguments Slot() { return typename FSlot::FSlotArguments(); }

	FScopedWidgetSlotArguments AddSlot() { return FScopedWidgetSlotArguments(*this, INDEX_NONE); }
	FScopedWidgetSlotArguments InsertSlot(int32 Index = INDEX_NONE) { return FScopedWidgetSlotArguments(*this, Index); }

protected:
	explicit TBoxPanel(EOrientation InOrientation) : SBoxPanel(InOrientation) {}
};

class SLATECORE_API SHorizontalBox : public TBoxPanel<SHorizontalBox>
{
public:
	SLATE_BEGIN_ARGS(SHorizontalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	SHorizontalBox() : TBoxPanel(Orient_Horizontal) {}
	void Construct(const FArguments& InArgs) { AddSlotsFromArguments(const_cast<FArguments&>(InArgs)._Slots); }
};

class SLATECORE_API SVerticalBox : public TBoxPanel<SVerticalBox>
{
public:
	SLATE_BEGIN_ARGS(SVerticalBox) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
	SLATE_END_ARGS()

	SVerticalBox() : TBoxPanel(Orient_Vertical) {}
	void Construct(const FArguments& InArgs) { AddSlotsFromArguments(const_cast<FArguments&>(InArgs)._Slots); }
};
