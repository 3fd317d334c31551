// SGridPanel: children at columns and rows (with spans); columns and rows take their content's size, and
// those given a fill coefficient share the space left.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SPanel.h"

// Places children in cells addressed by zero-based column and row, with optional spans and a layer
// per slot. Slots come from the declarative Slot() or from AddSlot(), and both kinds end up in
// Children. Fill coefficients are kept apart from the slots, in one array for columns and one for
// rows, indexed by column or row id. ComputeSizes yields the two lists of track sizes from this
// state.
class SLATE_API SGridPanel : public SPanel
{
public:
	class SLATE_API FSlot : public TBasicLayoutWidgetSlot<FSlot>
	{
	public:
		struct FSlotArguments : public TPaddingAlignmentSlotArguments<FSlotArguments, FSlot>
		{
			using TPaddingAlignmentSlotArguments<FSlotArguments, FSlot>::TPaddingAlignmentSlotArguments;

			// A span is at least 1, so 0 or -3 is stored as 1 and a slot always covers its own
			// cell. Writing ColumnSpanParam directly bypasses this clamp.
			FSlotArguments& ColumnSpan(int32 InSpan) { this->Slot->ColumnSpanParam = FMath::Max(1, InSpan); return *this; }
			FSlotArguments& RowSpan(int32 InSpan) { this->Slot->RowSpanParam = FMath::Max(1, InSpan); return *this; }
			FSlotArguments& Layer(int32 InLayer) { this->Slot->LayerParam = InLayer; return *this; }
		};

		FSlot() = default;

		int32 GetColumn() const { return ColumnParam; }
		int32 GetRow() const { return RowParam; }
		int32 GetColumnSpan() const { return ColumnSpanParam; }
		int32 GetRowSpan() const { return RowSpanParam; }
		int32 GetLayer() const { return LayerParam; }

		FSlot& ColumnSpan(int32 InSpan) { ColumnSpanParam = FMath::Max(1, InSpan); return *this; }
		FSlot& RowSpan(int32 InSpan) { RowSpanParam = FMath::Max(1, InSpan); return *this; }

		int32 ColumnParam = 0;
		int32 RowParam = 0;
		int32 ColumnSpanParam = 1;
		int32 RowSpanParam = 1;
		int32 LayerParam = 0;
	};

	/** The layer of a slot: slots on higher layers are drawn over the others in their cell. */
	class Layer
	{
	public:
		// Explicit, so a bare integer cannot stand in for a layer: write Slot(0, 1, Layer(2)), not
		// Slot(0, 1, 2).
		explicit Layer(int32 InLayer) : TheLayer(InLayer) {}
		int32 TheLayer;
	};

	static FSlot::FSlotArguments Slot(int32 Column, int32 Row, Layer InLayer = Layer(0))
	{
		FSlot::FSlotArguments Arguments;
		// Column and row are stored without the clamp that spans get.
		Arguments.GetSlot()->ColumnParam = Column;
		Arguments.GetSlot()->RowParam = Row;
		Arguments.GetSlot()->LayerParam = InLayer.TheLayer;
		return Arguments;
	}

	SLATE_BEGIN_ARGS(SGridPanel) {}
		SLATE_SLOT_ARGUMENT(FSlot, Slots)
		TArray<TAttribute<float>> ColFillCoefficients;
		TArray<TAttribute<float>> RowFillCoefficients;
		/** Gives a column a share of the space left. */
		WidgetArgsType& FillColumn(int32 ColumnId, const TAttribute<float>& Coefficient)
		{
			// Pads with 0 until the index exists, so ids can be given in any order. On an empty
			// array, FillColumn(2, 1.0f) leaves {0, 0, 1}; a later FillColumn(0, 0.5f) adds
			// nothing and gives {0.5, 0, 1}. ColumnId must not be negative: the loop would not run
			// and the index below would be invalid.
			while (ColFillCoefficients.Num() <= ColumnId)
			{
				ColFillCoefficients.Add(0.0f);
			}
			ColFillCoefficients[ColumnId] = Coefficient;
			return *this;
		}
		WidgetArgsType& FillRow(int32 RowId, const TAttribute<float>& Coefficient)
		{
			while (RowFillCoefficients.Num() <= RowId)
			{
				RowFillCoefficients.Add(0.0f);
			}
			RowFillCoefficients[RowId] = Coefficient;
			return *this;
		}
	SLATE_END_ARGS()

	SGridPanel();
	void Construct(const FArguments& InArgs);

	virtual FChildren* GetChildren() override { return &Children; }

	using FScopedWidgetSlotArguments = TPanelChildren<FSlot>::FScopedWidgetSlotArguments;
	// In Slate the slot joins the panel when the returned scoped object is destroyed, normally at
	// the end of the statement, so do not keep that object around.
	FScopedWidgetSlotArguments AddSlot(int32 Column, int32 Row, Layer InLayer = Layer(0));
	// Remove() yields an index, which is turned into whether the widget was found.
	bool RemoveSlot(const TSharedRef<SWidget>& SlotWidget) { return Children.Remove(SlotWidget) != INDEX_NONE; }
	void ClearChildren() { Children.Empty(); }
	int32 NumSlots() const { return Children.Num(); }
	const FSlot& GetSlot(int32 Index) const { return Children[Index]; }

	/** Gives a column (row) a share of the space left. */
	void SetColumnFill(int32 ColumnId, const TAttribute<float>& Coefficient);
	void SetRowFill(int32 RowId, const TAttribute<float>& Coefficient);
	void ClearFill();
	float GetColumnFill(int32 ColumnId) const;
	float GetRowFill(int32 RowId) const;

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	void ComputeSizes(TArray<float>& OutColumns, TArray<float>& OutRows) const;

	TPanelChildren<FSlot> Children;
	// Indexed by column id, not by slot, so removing slots leaves the coefficients in place.
	TArray<TAttribute<float>> ColumnFillCoefficients;
	TArray<TAttribute<float>> RowFillCoefficients;
};
