// SUniformGridPanel: children in a grid of equally sized cells (slot padding around each, at least the
// minimum desired slot width and height).
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

// Arranges children in cells that all share one size, so a large child affects the whole grid and
// not just its own row or column. Each slot carries its own column and row, and its position in
// Children does not decide its cell. ComputeGrid derives the grid's extent and cell size from the
// slots, the padding and the minimum sizes.
class SLATE_API SUniformGridPanel : public SPanel
{
public:
	class SLATE_API FSlot : public TBasicLayoutWidgetSlot<FSlot>
	{
	public:
		struct FSlotArguments : public TPaddingAlignmentSlotArguments<FSlotArguments, FSlot>
		{
		};

		FSlot() = default;
		// Lets a slot be created with its cell already set; the default constructor leaves it at
		// column 0, row 0.
		FSlot(int32 InColumn, int32 InRow) : Column(InColumn), Row(InRow) {}

		int32 GetColumn() const { return Column; }
		int32 GetRow() const { return Row; }
		// Moves the slot to another cell without touching its order in Children. Nothing here
		// checks whether that cell is already taken.
		void SetColumn(int32 InColumn) { Column = InColumn; }
		void SetRow(int32 InRow) { Row = InRow; }

		int32 Column = 0;
		int32 Row = 0;
	};

	static FSlot::FSlotArguments Slot(int32 Column, int32 Row)
	{
		// The cell is written into the slot held by the arguments, so the caller can go on
		// chaining padding, alignment and content.
		FSlot::FSlotArguments Arguments;
		Arguments.GetSlot()->Column = Column;
		Arguments.GetSlot()->Row = Row;
		return Arguments;
	}

	SLATE_BEGIN_ARGS(SUniformGridPanel)
		: _SlotPadding(FMargin(0.0f))
		, _MinDesiredSlotWidth(0.0f)
		, _MinDesiredSlotHeight(0.0f)
		{}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		SLATE_ATTRIBUTE(FMargin, SlotPadding)
		SLATE_ATTRIBUTE(float, MinDesiredSlotWidth)
		SLATE_ATTRIBUTE(float, MinDesiredSlotHeight)
	SLATE_END_ARGS()

	SUniformGridPanel();
	void Construct(const FArguments& InArgs);

	virtual FChildren* GetChildren() override { return &Children; }

	/** Adds a slot at the column and row (the programmatic form). */
	FSlot& AddSlot(int32 Column, int32 Row);
	// False means the widget was in none of the slots.
	bool RemoveSlot(const TSharedRef<SWidget>& SlotWidget) { return Children.Remove(SlotWidget) != INDEX_NONE; }
	void ClearChildren() { Children.Empty(); }
	int32 NumSlots() const { return Children.Num(); }
	// Index is the position in Children, from 0 to NumSlots() - 1, not a cell number.
	const FSlot& GetSlot(int32 Index) const { return Children[Index]; }

	FMargin GetSlotPadding() const { return SlotPadding.Get(); }
	float GetMinDesiredSlotWidth() const { return MinDesiredSlotWidth.Get(); }
	float GetMinDesiredSlotHeight() const { return MinDesiredSlotHeight.Get(); }
	void SetSlotPadding(TAttribute<FMargin> InSlotPadding) { SlotPadding = MoveTemp(InSlotPadding); }
	void SetMinDesiredSlotWidth(TAttribute<float> InValue) { MinDesiredSlotWidth = MoveTemp(InValue); }
	void SetMinDesiredSlotHeight(TAttribute<float> InValue) { MinDesiredSlotHeight = MoveTemp(InValue); }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	/** Columns and rows in use and the size of one cell (padding included). */
	void ComputeGrid(int32& OutColumns, int32& OutRows, FVector2D& OutCellSize) const;

	TPanelChildren<FSlot> Children;
	// Attributes, so a bound padding or minimum is evaluated at each read and can differ from one
	// to the next.
	TAttribute<FMargin> SlotPadding;
	TAttribute<float> MinDesiredSlotWidth;
	TAttribute<float> MinDesiredSlotHeight;
};
