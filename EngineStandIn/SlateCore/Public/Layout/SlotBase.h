// Slots: where a panel keeps a child widget with its layout settings. A slot's arguments (FSlotArguments)
// own the slot until the panel takes it; their setters chain, and operator[] puts the child in.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Children.h"
#include "Layout/Margin.h"
#include "Misc/Attribute.h"
#include "Templates/UniquePtr.h"
#include "Types/SlateEnums.h"
#include "Widgets/SNullWidget.h"

class SWidget;

class SLATECORE_API FSlotBase
{
public:
	FSlotBase();
	explicit FSlotBase(const TSharedRef<SWidget>& InWidget);
	virtual ~FSlotBase();

	FSlotBase(const FSlotBase&) = delete;
	FSlotBase& operator=(const FSlotBase&) = delete;

	const TSharedRef<SWidget>& GetWidget() const { return Widget; }
	/** Puts a child in the slot (the parent is assigned once the slot has an owner). */
	void AttachWidget(const TSharedRef<SWidget>& InWidget);
	/** Takes the child out; the slot holds the null widget again. */
	const TSharedPtr<SWidget> DetachWidget();
	/** The panel that owns the slot (set when the panel takes it). */
	void SetOwnerWidget(SWidget* InOwner);
	SWidget* GetOwnerWidget() const { return OwnerWidget; }

private:
	void AssignParent();

	SWidget* OwnerWidget = nullptr;
	TSharedRef<SWidget> Widget;
};

template <typename SlotType>
class TSlotBase : public FSlotBase
{
public:
	using FSlotBase::FSlotBase;

	/** Puts a child in the slot (the programmatic form: Panel->AddSlot()[Widget]). */
	SlotType& operator[](const TSharedRef<SWidget>& InChildWidget)
	{
		this->AttachWidget(InChildWidget);
		return static_cast<SlotType&>(*this);
	}

	SlotType& Expose(SlotType*& OutVarToInit)
	{
		OutVarToInit = static_cast<SlotType*>(this);
		return static_cast<SlotType&>(*this);
	}

	/** The arguments of a slot: they own the new slot until a panel takes it. */
	struct FSlotArguments
	{
		FSlotArguments() : Slot(MakeUnique<SlotType>()) {}
		explicit FSlotArguments(TUniquePtr<SlotType> InSlot) : Slot(MoveTemp(InSlot)) {}
		FSlotArguments(FSlotArguments&&) = default;
		FSlotArguments& operator=(FSlotArguments&&) = default;

		/** The slot, for its panel to take. */
		TUniquePtr<SlotType> StealSlot() { return MoveTemp(Slot); }
		SlotType* GetSlot() const { return Slot.Get(); }
		TSharedPtr<SWidget> GetAttachedWidget() const { return Slot.IsValid() ? TSharedPtr<SWidget>(Slot->GetWidget()) : TSharedPtr<SWidget>(); }

	protected:
		TUniquePtr<SlotType> Slot;
	};
};

/** Chaining helpers shared by every slot's arguments; Derived is the arguments type, SlotType its slot. */
template <typename Derived, typename SlotType>
struct TSlotArgumentsBase : public TSlotBase<SlotType>::FSlotArguments
{
	using TSlotBase<SlotType>::FSlotArguments::FSlotArguments;

	Derived& Me() { return static_cast<Derived&>(*this); }

	Derived& operator[](const TSharedRef<SWidget>& InChildWidget)
	{
		this->Slot->AttachWidget(InChildWidget);
		return Me();
	}

	Derived& Expose(SlotType*& OutVarToInit)
	{
		OutVarToInit = this->Slot.Get();
		return Me();
	}
};

/** Slot arguments with padding and alignment. */
template <typename Derived, typename SlotType>
struct TPaddingAlignmentSlotArguments : public TSlotArgumentsBase<Derived, SlotType>
{
	using TSlotArgumentsBase<Derived, SlotType>::TSlotArgumentsBase;

	Derived& Padding(TAttribute<FMargin> InPadding)
	{
		this->Slot->SetPadding(MoveTemp(InPadding));
		return this->Me();
	}
	Derived& Padding(float Uniform) { return Padding(TAttribute<FMargin>(FMargin(Uniform))); }
	Derived& Padding(float Horizontal, float Vertical) { return Padding(TAttribute<FMargin>(FMargin(Horizontal, Vertical))); }
	Derived& Padding(float Left, float Top, float Right, float Bottom) { return Padding(TAttribute<FMargin>(FMargin(Left, Top, Right, Bottom))); }
	Derived& HAlign(EHorizontalAlignment InHAlign)
	{
		this->Slot->SetHorizontalAlignment(InHAlign);
		return this->Me();
	}
	Derived& VAlign(EVerticalAlignment InVAlign)
	{
		this->Slot->SetVerticalAlignment(InVAlign);
		return this->Me();
	}
};

/** Padding and alignment of a child inside its slot. */
class SLATECORE_API FBasicLayoutSlotSettings
{
public:
	void SetPadding(TAttribute<FMargin> InPadding) { SlotPadding = MoveTemp(InPadding); }
	FMargin GetPadding() const { return SlotPadding.Get(); }
	void SetHorizontalAlignment(EHorizontalAlignment InHAlign) { HAlignment = InHAlign; }
	void SetVerticalAlignment(EVerticalAlignment InVAlign) { VAlignment = InVAlign; }
	EHorizontalAlignment GetHorizontalAlignment() const { return HAlignment; }
	EVerticalAlignment GetVerticalAlignment() const { return VAlignment; }

	TAttribute<FMargin> SlotPadding = FMargin(0);
	EHorizontalAlignment HAlignment = HAlign_Fill;
	EVerticalAlignment VAlignment = VAlign_Fill;
};

/** A slot with padding and alignment, the usual panel slot. */
template <typename SlotType>
class TBasicLayoutWidgetSlot : public TSlotBase<SlotType>, public FBasicLayoutSlotSettings
{
public:
	TBasicLayoutWidgetSlot() = default;
	TBasicLayoutWidgetSlot(EHorizontalAlignment InHAlign, EVerticalAlignment InVAlign)
	{
		HAlignment = InHAlign;
		VAlignment = InVAlign;
	}

	SlotType& Padding(TAttribute<FMargin> InPadding)
	{
		SetPadding(MoveTemp(InPadding));
		return static_cast<SlotType&>(*this);
	}
	SlotType& Padding(float Uniform) { return Padding(TAttribute<FMargin>(FMargin(Uniform))); }
	SlotType& Padding(float Horizontal, float Vertical) { return Padding(TAttribute<FMargin>(FMargin(Horizontal, Vertical))); }
	SlotType& Padding(float Left, float Top, float Right, float Bottom) { return Padding(TAttribute<FMargin>(FMargin(Left, Top, Right, Bottom))); }
	SlotType& HAlign(EHorizontalAlignment InHAlign)
	{
		SetHorizontalAlignment(InHAlign);
		return static_cast<SlotType&>(*this);
	}
	SlotType& VAlign(EVerticalAlignment InVAlign)
	{
		SetVerticalAlignment(InVAlign);
		return static_cast<SlotType&>(*this);
	}
};

/** The children of a panel: an ordered list of slots that the panel owns. */
template <typename SlotType>
class TPanelChildren : public FChildren
{
public:
	explicit TPanelChildren(SWidget* InOwner) : FChildren(InOwner) {}

	virtual int32 Num() const override { return Slots.Num(); }
	virtual TSharedRef<SWidget> GetChildAt(int32 Index) override { return Slots[Index]->GetWidget(); }
	virtual TSharedRef<const SWidget> GetChildAt(int32 Index) const override { return Slots[Index]->GetWidget(); }

	SlotType& operator[](int32 Index) { return *Slots[Index]; }
	const SlotType& operator[](int32 Index) const { return *Slots[Index]; }

	/** Takes the slot of the arguments; returns its index. */
	int32 AddSlot(typename SlotType::FSlotArguments&& SlotArguments)
	{
		return Insert(MoveTemp(SlotArguments), Slots.Num());
	}

	void AddSlots(TArray<typename SlotType::FSlotArguments> SlotArguments)
	{
		for (typename SlotType::FSlotArguments& Arguments : SlotArguments)
		{
			AddSlot(MoveTemp(Arguments));
		}
	}

	int32 Insert(typename SlotType::FSlotArguments&& SlotArguments, int32 Index)
	{
		TUniquePtr<SlotType> NewSlot = SlotArguments.StealSlot();
		NewSlot->SetOwnerWidget(Owner);
		Index = FMath::Clamp(Index, 0, Slots.Num());
		Slots.Insert(MoveTemp(NewSlot), Index);
		return Index;
	}

	int32 Add(TUniquePtr<SlotType> NewSlot)
	{
		NewSlot->SetOwnerWidget(Owner);
		return Slots.Add(MoveTemp(NewSlot));
	}

	void RemoveAt(int32 Index)
	{
		Slots[Index]->DetachWidget();
		Slots.RemoveAt(Index);
	}

	/** Removes the slot holding the widget; returns its index or INDEX_NONE. */
	int32 Remove(const TSharedRef<SWidget>& SlotWidget)
	{
		for (int32 Index = 0; Index < Slots.Num(); ++Index)
		{
			if (Slots[Index]->GetWidget() == SlotWidget)
			{
				RemoveAt(Index);
				return Index;
			}
		}
		return INDEX_NONE;
	}

	void Empty()
	{
		for (TUniquePtr<SlotType>& Slot : Slots)
		{
			Slot->DetachWidget();
		}
		Slots.Empty();
	}

	bool IsValidIndex(int32 Index) const { return Slots.IsValidIndex(Index); }

	/** The arguments of a panel's AddSlot: the slot joins the panel when they go out of scope, so that
	 *  Panel->AddSlot().Padding(2.0f)[Widget] adds a finished slot. */
	class FScopedWidgetSlotArguments final : public SlotType::FSlotArguments
	{
	public:
		FScopedWidgetSlotArguments(TUniquePtr<SlotType> InSlot, TPanelChildren<SlotType>& InChildren, int32 InIndex)
			: SlotType::FSlotArguments(MoveTemp(InSlot))
			, Children(InChildren)
			, Index(InIndex)
		{
		}
		FScopedWidgetSlotArguments(FScopedWidgetSlotArguments&&) = default;
		~FScopedWidgetSlotArguments()
		{
			if (this->GetSlot())
			{
				Children.Insert(MoveTemp(*this), Index == INDEX_NONE ? Children.Num() : Index);
			}
		}

	private:
		TPanelChildren<SlotType>& Children;
		int32 Index;
	};

private:
	TArray<TUniquePtr<SlotType>> Slots;
};
