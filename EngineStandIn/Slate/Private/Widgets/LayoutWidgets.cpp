/*
 * Lays out and paints the basic Slate containers: box, border, separator, grids, wrap box,
 * splitter and scroll box. Slate asks a widget for its desired size first, computed from the
 * children's desired sizes, and later calls OnArrangeChildren with the geometry actually allotted.
 * The two grids and the wrap box each share one private helper between both passes, so measuring
 * and placing follow the same rules. Grid, wrap box and scroll box hand each child's cell to
 * ArrangeInCell, while the uniform grid aligns with its panel-wide padding and the splitter fills
 * whole shares. Collapsed children take no space in the grids, wrap box and scroll box.
 */
#include "Layout/LayoutUtils.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SGridPanel.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/Layout/SWrapBox.h"

namespace
{
	/** Adds the slots of a panel's arguments to its children. */
	template <typename ChildrenType, typename SlotArgumentsType>
	void AddSlots(ChildrenType& Children, const TArray<SlotArgumentsType>& Slots)
	{
		// The arguments arrive const, but adding a slot moves it out of them, so the constness is
		// cast away. The array is used up afterwards and must not be added a second time.
		for (SlotArgumentsType& Arguments : const_cast<TArray<SlotArgumentsType>&>(Slots))
		{
			// Arguments whose slot is null, for example because it was already moved out, are
			// skipped.
			if (Arguments.GetSlot() != nullptr)
			{
				Children.AddSlot(MoveTemp(Arguments));
			}
		}
	}

	/** Places a child of a slot in a cell (padding and alignment) and adds it to the arranged children. */
	template <typename SlotType>
	void ArrangeInCell(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren, const SlotType& Slot, const FVector2D& CellOffset, const FVector2D& CellSize)
	{
		// CellSize includes the slot's padding, which the alignment helpers take off again. A
		// centred child that wants 40 units in a cell of 100 without padding gets offset 30 and
		// size 40; a filling child gets offset 0 and size 100.
		const TSharedRef<SWidget>& Child = Slot.GetWidget();
		const EVisibility ChildVisibility = Child->GetVisibility();
		// The arranged list has its own visibility filter, so which children are left out depends
		// on the caller's list and not just on Collapsed.
		if (!ArrangedChildren.Accepts(ChildVisibility))
		{
			return;
		}
		const FVector2D Desired = Child->GetDesiredSize();
		const AlignmentArrangeResult X = AlignChildHorizontally(float(CellSize.X), float(Desired.X), Slot.GetPadding(), Slot.GetHorizontalAlignment());
		const AlignmentArrangeResult Y = AlignChildVertically(float(CellSize.Y), float(Desired.Y), Slot.GetPadding(), Slot.GetVerticalAlignment());
		ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, CellOffset + FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size)));
	}
}

// SBox.

SBox::SBox()
{
}

void SBox::Construct(const FArguments& InArgs)
{
	WidthOverride = InArgs._WidthOverride;
	HeightOverride = InArgs._HeightOverride;
	MinDesiredWidth = InArgs._MinDesiredWidth;
	MinDesiredHeight = InArgs._MinDesiredHeight;
	MaxDesiredWidth = InArgs._MaxDesiredWidth;
	MaxDesiredHeight = InArgs._MaxDesiredHeight;
	// Alignment and padding live on the child slot, so the base class's desired size and
	// arrangement apply them without further code here.
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding)[InArgs._Content.Widget];
}

// Starts from the padded content size of the base class and then resolves width and height
// independently with the same rule.
FVector2D SBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	const FVector2D ContentSize = SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier);
	const auto Resolve = [](double Content, const FOptionalSize& Override, const FOptionalSize& Min, const FOptionalSize& Max) {
		// An override wins outright: the content, the minimum and the maximum are then ignored.
		// With override 30 and minimum 80 the result is 30.
		if (Override.IsSet())
		{
			return double(Override.Get());
		}
		double Size = Content;
		if (Min.IsSet())
		{
			Size = FMath::Max(Size, double(Min.Get()));
		}
		// The maximum is applied after the minimum, so it wins when the two conflict. Content 50
		// with minimum 80 and maximum 60 grows to 80 and is then cut to 60.
		if (Max.IsSet())
		{
			Size = FMath::Min(Size, double(Max.Get()));
		}
		return Size;
	};
	// The attributes are read on each call, so bound values can change the size from one layout
	// pass to the next.
	return FVector2D(Resolve(ContentSize.X, WidthOverride.Get(), MinDesiredWidth.Get(), MaxDesiredWidth.Get()),
		Resolve(ContentSize.Y, HeightOverride.Get(), MinDesiredHeight.Get(), MaxDesiredHeight.Get()));
}

// SBorder.

const FSlateBrush& SBorder::DefaultBorderBrush()
{
	// Returns a reference to the brush the core style holds, not a copy, so it must not be kept
	// beyond the life of that style.
	return *FCoreStyle::Get().GetBrush(FName(TEXT("Border")));
}

SBorder::SBorder()
{
}

void SBorder::Construct(const FArguments& InArgs)
{
	BorderImage = InArgs._BorderImage;
	BorderBackgroundColor = InArgs._BorderBackgroundColor;
	ShowDisabledEffect = InArgs._ShowEffectWhenDisabled;
	ColorAndOpacity = InArgs._ColorAndOpacity;
	ForegroundColor = InArgs._ForegroundColor;
	MouseButtonDownHandler = InArgs._OnMouseButtonDown;
	MouseButtonUpHandler = InArgs._OnMouseButtonUp;
	MouseMoveHandler = InArgs._OnMouseMove;
	MouseDoubleClickHandler = InArgs._OnMouseDoubleClick;
	ChildSlot.HAlign(InArgs._HAlign).VAlign(InArgs._VAlign).Padding(InArgs._Padding)[InArgs._Content.Widget];
}

// The four mouse handlers share one pattern: a bound delegate decides the reply. Without one the
// reply is Unhandled, which lets the event bubble on to the parent widgets.
FReply SBorder::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseButtonDownHandler.IsBound() ? MouseButtonDownHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SBorder::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseButtonUpHandler.IsBound() ? MouseButtonUpHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SBorder::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseMoveHandler.IsBound() ? MouseMoveHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

FReply SBorder::OnMouseButtonDoubleClick(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
	return MouseDoubleClickHandler.IsBound() ? MouseDoubleClickHandler.Execute(MyGeometry, MouseEvent) : FReply::Unhandled();
}

// Paints the brush on LayerId and the content one layer higher, so the border's background never
// covers its child.
int32 SBorder::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FSlateBrush* Brush = BorderImage.Get();
	const bool bEnabled = ShouldBeEnabled(bParentEnabled);
	// With no brush, or one marked NoDrawType, the background is skipped but the content is still
	// painted.
	if (Brush != nullptr && Brush->DrawAs != ESlateBrushDrawType::NoDrawType)
	{
		// The disabled look needs both a disabled border and ShowDisabledEffect. An unset
		// attribute counts as true.
		const ESlateDrawEffect Effects = bEnabled || !ShowDisabledEffect.Get(true) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
		// The inherited tint, the border's own colour and the brush's tint are multiplied, so a
		// zero alpha in any of them makes the background transparent.
		const FLinearColor Tint = InWidgetStyle.GetColorAndOpacityTint() * BorderBackgroundColor.Get().GetColor(InWidgetStyle) * Brush->GetTint(InWidgetStyle);
		FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Brush, Effects, Tint);
	}
	// The combined enabled state is passed down, so content inside a disabled border is painted as
	// disabled too.
	return SCompoundWidget::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bEnabled);
}

// SSeparator.

void SSeparator::Construct(const FArguments& InArgs)
{
	// A null image falls back to the application style's brush, looked up once at construction.
	// Only the pointer is kept, so the brush has to outlive the widget.
	SeparatorImage = InArgs._SeparatorImage != nullptr ? InArgs._SeparatorImage : FAppStyle::Get().GetBrush(FName(TEXT("Separator")));
	Orientation = InArgs._Orientation;
	Thickness = InArgs._Thickness;
	ColorAndOpacity = InArgs._ColorAndOpacity;
}

FVector2D SSeparator::ComputeDesiredSize(float) const
{
	return Orientation == Orient_Horizontal ? FVector2D(Thickness, Thickness) : FVector2D(Thickness, Thickness);
}

int32 SSeparator::OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
	int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const FVector2D LineSize = Orientation == Orient_Horizontal ? FVector2D(Size.X, Thickness) : FVector2D(Thickness, Size.Y);
	// Centres the line across its thickness: a horizontal line of thickness 2 in an area 20 high
	// starts at 9 and spans the full width.
	const FVector2D Offset = Orientation == Orient_Horizontal ? FVector2D(0.0, (Size.Y - Thickness) * 0.5) : FVector2D((Size.X - Thickness) * 0.5, 0.0);
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(LineSize, FSlateLayoutTransform(Offset)), SeparatorImage,
		ShouldBeEnabled(bParentEnabled) ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect,
		InWidgetStyle.GetColorAndOpacityTint() * ColorAndOpacity.Get().GetColor(InWidgetStyle));
	return LayerId;
}

// SUniformGridPanel.

SUniformGridPanel::SUniformGridPanel()
	: Children(this)
{
}

void SUniformGridPanel::Construct(const FArguments& InArgs)
{
	SlotPadding = InArgs._SlotPadding;
	MinDesiredSlotWidth = InArgs._MinDesiredSlotWidth;
	MinDesiredSlotHeight = InArgs._MinDesiredSlotHeight;
	AddSlots(Children, InArgs._Slots);
}

// Appends a slot and returns a reference to it for further setup. The slot is a heap object owned
// by Children, so the reference taken before the move remains valid after it.
SUniformGridPanel::FSlot& SUniformGridPanel::AddSlot(int32 Column, int32 Row)
{
	TUniquePtr<FSlot> NewSlot = MakeUnique<FSlot>(Column, Row);
	FSlot& Result = *NewSlot;
	Children.Add(MoveTemp(NewSlot));
	return Result;
}

// Finds the grid's extent and the one cell size that fits the largest child. Both layout passes
// call it, so they agree on the number of columns and rows.
void SUniformGridPanel::ComputeGrid(int32& OutColumns, int32& OutRows, FVector2D& OutCellSize) const
{
	OutColumns = 0;
	OutRows = 0;
	const FMargin Padding = SlotPadding.Get();
	// The minimum slot size is the starting value, so it holds even when the children are smaller.
	FVector2D Cell(MinDesiredSlotWidth.Get(), MinDesiredSlotHeight.Get());
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		// Column and Row count from zero, so a child in column 2 makes three columns even if
		// columns 0 and 1 are empty.
		OutColumns = FMath::Max(OutColumns, Slot.Column + 1);
		OutRows = FMath::Max(OutRows, Slot.Row + 1);
		Cell = Cell.ComponentMax(Slot.GetWidget()->GetDesiredSize());
	}
	// Padding is added once, after the maximum, so it comes on top of the minimum size. With
	// minimum 40, widest child 60 and 5 on either side, the cell is 70 wide.
	OutCellSize = Cell + Padding.GetDesiredSize();
}

FVector2D SUniformGridPanel::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	int32 Columns = 0;
	int32 Rows = 0;
	FVector2D Cell;
	ComputeGrid(Columns, Rows, Cell);
	return FVector2D(Cell.X * Columns, Cell.Y * Rows);
}

void SUniformGridPanel::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	int32 Columns = 0;
	int32 Rows = 0;
	FVector2D Cell;
	ComputeGrid(Columns, Rows, Cell);
	// With no child taking space there is nothing to place, and the division below would be by
	// zero.
	if (Columns == 0 || Rows == 0)
	{
		return;
	}
	// Cells divide the allotted area, not the desired one, so the grid stretches or shrinks to
	// fit. A width of 300 with three columns gives cells of 100, and column 2 starts at 200.
	const FVector2D CellSize = AllottedGeometry.GetLocalSize() / FVector2D(Columns, Rows);
	const FMargin Padding = SlotPadding.Get();
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		const TSharedRef<SWidget>& Child = Slot.GetWidget();
		const EVisibility ChildVisibility = Child->GetVisibility();
		if (!ArrangedChildren.Accepts(ChildVisibility))
		{
			continue;
		}
		const FVector2D Desired = Child->GetDesiredSize();
		// Unlike ArrangeInCell, this uses the panel's SlotPadding for every child, matching the
		// padding ComputeGrid added to the cell.
		const AlignmentArrangeResult X = AlignChildHorizontally(float(CellSize.X), float(Desired.X), Padding, Slot.GetHorizontalAlignment());
		const AlignmentArrangeResult Y = AlignChildVertically(float(CellSize.Y), float(Desired.Y), Padding, Slot.GetVerticalAlignment());
		const FVector2D CellOffset(CellSize.X * Slot.Column, CellSize.Y * Slot.Row);
		ArrangedChildren.AddWidget(ChildVisibility, AllottedGeometry.MakeChild(Child, CellOffset + FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size)));
	}
}

// SGridPanel.

SGridPanel::SGridPanel()
	: Children(this)
{
}

void SGridPanel::Construct(const FArguments& InArgs)
{
	ColumnFillCoefficients = InArgs.ColFillCoefficients;
	RowFillCoefficients = InArgs.RowFillCoefficients;
	AddSlots(Children, InArgs._Slots);
}

// The slot travels inside the returned arguments object. Slate adds it to Children when that
// object is destroyed, so settings chained onto the call are in place first. INDEX_NONE appends it
// at the end.
SGridPanel::FScopedWidgetSlotArguments SGridPanel::AddSlot(int32 Column, int32 Row, Layer InLayer)
{
	TUniquePtr<FSlot> NewSlot = MakeUnique<FSlot>();
	NewSlot->ColumnParam = Column;
	NewSlot->RowParam = Row;
	NewSlot->LayerParam = InLayer.TheLayer;
	return FScopedWidgetSlotArguments(MoveTemp(NewSlot), Children, INDEX_NONE);
}

// Pads the list with zeros up to the requested column, so the ones in between stay sized to their
// content. Setting column 3 on an empty list creates entries 0 to 3. ColumnId must not be
// negative.
void SGridPanel::SetColumnFill(int32 ColumnId, const TAttribute<float>& Coefficient)
{
	while (ColumnFillCoefficients.Num() <= ColumnId)
	{
		ColumnFillCoefficients.Add(0.0f);
	}
	ColumnFillCoefficients[ColumnId] = Coefficient;
}

void SGridPanel::SetRowFill(int32 RowId, const TAttribute<float>& Coefficient)
{
	while (RowFillCoefficients.Num() <= RowId)
	{
		RowFillCoefficients.Add(0.0f);
	}
	RowFillCoefficients[RowId] = Coefficient;
}

void SGridPanel::ClearFill()
{
	ColumnFillCoefficients.Reset();
	RowFillCoefficients.Reset();
}

// A column without an entry reports 0, which means it is sized to its content. The attribute is
// evaluated here, so a bound coefficient may change between layouts.
float SGridPanel::GetColumnFill(int32 ColumnId) const
{
	return ColumnFillCoefficients.IsValidIndex(ColumnId) ? ColumnFillCoefficients[ColumnId].Get() : 0.0f;
}

float SGridPanel::GetRowFill(int32 RowId) const
{
	return RowFillCoefficients.IsValidIndex(RowId) ? RowFillCoefficients[RowId].Get() : 0.0f;
}

// Gives each column and row the size its largest child needs. The arrays reach only as far as the
// last column and row covered by a child that is not collapsed, so a fill coefficient beyond that
// has no effect.
void SGridPanel::ComputeSizes(TArray<float>& OutColumns, TArray<float>& OutRows) const
{
	OutColumns.Reset();
	OutRows.Reset();
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		// Grow before writing, because the loops below index every column and row the slot spans.
		while (OutColumns.Num() < Slot.ColumnParam + Slot.ColumnSpanParam)
		{
			OutColumns.Add(0.0f);
		}
		while (OutRows.Num() < Slot.RowParam + Slot.RowSpanParam)
		{
			OutRows.Add(0.0f);
		}
		const FVector2D Size = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
		// A spanning child shares its size evenly among its columns and rows.
		for (int32 Column = 0; Column < Slot.ColumnSpanParam; ++Column)
		{
			// A child 100 wide over two columns asks 50 of each. A column already at 70 stays at
			// 70, so the child may end up with more room than it asked for.
			OutColumns[Slot.ColumnParam + Column] = FMath::Max(OutColumns[Slot.ColumnParam + Column], float(Size.X) / Slot.ColumnSpanParam);
		}
		for (int32 Row = 0; Row < Slot.RowSpanParam; ++Row)
		{
			OutRows[Slot.RowParam + Row] = FMath::Max(OutRows[Slot.RowParam + Row], float(Size.Y) / Slot.RowSpanParam);
		}
	}
}

// Fill coefficients play no part here: a fill column counts with its content size, and stretching
// happens only on arranging.
FVector2D SGridPanel::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	TArray<float> Columns;
	TArray<float> Rows;
	ComputeSizes(Columns, Rows);
	FVector2D Result(0.0, 0.0);
	for (float Column : Columns)
	{
		Result.X += Column;
	}
	for (float Row : Rows)
	{
		Result.Y += Row;
	}
	return Result;
}

// Works in three steps: content sizes, then redistribution to the fill columns and rows, then
// running start offsets from which each child's cell is cut.
void SGridPanel::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	TArray<float> Columns;
	TArray<float> Rows;
	ComputeSizes(Columns, Rows);
	const FVector2D LocalSize = AllottedGeometry.GetLocalSize();

	// Columns (rows) with a fill coefficient share the space their content leaves.
	const auto Distribute = [](TArray<float>& Sizes, float Allotted, const TFunctionRef<float(int32)>& Fill) {
		float Used = 0.0f;
		float FillTotal = 0.0f;
		for (int32 Index = 0; Index < Sizes.Num(); ++Index)
		{
			if (Fill(Index) > 0.0f)
			{
				FillTotal += Fill(Index);
			}
			else
			{
				Used += Sizes[Index];
			}
		}
		// Content-sized columns keep their size even when they exceed the allotted space; the fill
		// columns then get 0 rather than a negative width.
		const float Free = FMath::Max(0.0f, Allotted - Used);
		for (int32 Index = 0; Index < Sizes.Num(); ++Index)
		{
			if (Fill(Index) > 0.0f && FillTotal > 0.0f)
			{
				// The content size of a fill column is replaced, not added to. With 400 allotted,
				// one content column of 100 and coefficients 1 and 2, the 300 left over splits
				// into 100 and 200.
				Sizes[Index] = Free * Fill(Index) / FillTotal;
			}
		}
	};
	Distribute(Columns, float(LocalSize.X), [this](int32 Index) { return GetColumnFill(Index); });
	Distribute(Rows, float(LocalSize.Y), [this](int32 Index) { return GetRowFill(Index); });

	TArray<float> ColumnStart;
	TArray<float> RowStart;
	float Offset = 0.0f;
	for (float Column : Columns)
	{
		ColumnStart.Add(Offset);
		Offset += Column;
	}
	// The extra last entry is the end of the final column, so any span is the difference of two
	// starts. Widths 100 and 50 give 0, 100, 150.
	ColumnStart.Add(Offset);
	// The same running offset is reused for the rows and has to start from zero again.
	Offset = 0.0f;
	for (float Row : Rows)
	{
		RowStart.Add(Offset);
		Offset += Row;
	}
	RowStart.Add(Offset);

	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		// This skip has to match the one in ComputeSizes. A collapsed slot may lie beyond the
		// measured columns, and its index would be used below before ArrangeInCell could filter
		// the child out.
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		// Index of the entry where the span ends, limited to the closing entry of the start array.
		const int32 LastColumn = FMath::Min(Slot.ColumnParam + Slot.ColumnSpanParam, ColumnStart.Num() - 1);
		const int32 LastRow = FMath::Min(Slot.RowParam + Slot.RowSpanParam, RowStart.Num() - 1);
		const FVector2D CellOffset(ColumnStart[Slot.ColumnParam], RowStart[Slot.RowParam]);
		const FVector2D CellSize(ColumnStart[LastColumn] - ColumnStart[Slot.ColumnParam], RowStart[LastRow] - RowStart[Slot.RowParam]);
		ArrangeInCell(AllottedGeometry, ArrangedChildren, Slot, CellOffset, CellSize);
	}
}

// SWrapBox.

SWrapBox::SWrapBox()
	: Children(this)
{
}

void SWrapBox::Construct(const FArguments& InArgs)
{
	PreferredSize = InArgs._PreferredSize;
	InnerSlotPadding = InArgs._InnerSlotPadding;
	bUseAllottedSize = InArgs._UseAllottedSize;
	Orientation = InArgs._Orientation;
	AddSlots(Children, InArgs._Slots);
}

SWrapBox::FScopedWidgetSlotArguments SWrapBox::AddSlot()
{
	return FScopedWidgetSlotArguments(MakeUnique<FSlot>(), Children, INDEX_NONE);
}

// Walks the children once, filling lines from left to right, and calls Place with the offset and
// padded size of each. Returns the width of the widest line and the total height. Measuring passes
// an empty callback and arranging one that places the child.
FVector2D SWrapBox::LayOutLines(float Width, const TFunctionRef<void(int32 Index, const FVector2D& Offset, const FVector2D& Size)>& Place) const
{
	FVector2D Cursor(0.0, 0.0);
	double LineHeight = 0.0;
	double MaxWidth = 0.0;
	bool bLineHasChildren = false;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D Size = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
		// The first child of a line never wraps, so one wider than Width still gets placed instead
		// of leaving an empty line before it. At width 100 with gap 10, children of 40, 40 and 30
		// put the third on a new line, because 90 + 10 + 30 exceeds 100.
		const bool bWrap = bLineHasChildren && (Slot.bSlotForceNewLine || Cursor.X + InnerSlotPadding.X + Size.X > Width);
		if (bWrap)
		{
			// The next line starts below the tallest child of the finished one, plus the vertical
			// gap.
			Cursor = FVector2D(0.0, Cursor.Y + LineHeight + InnerSlotPadding.Y);
			LineHeight = 0.0;
			bLineHasChildren = false;
		}
		// The gap goes only between neighbours, so a line neither starts nor ends with one, and
		// MaxWidth does not include a trailing gap.
		if (bLineHasChildren)
		{
			Cursor.X += InnerSlotPadding.X;
		}
		Place(Index, Cursor, Size);
		Cursor.X += Size.X;
		MaxWidth = FMath::Max(MaxWidth, Cursor.X);
		LineHeight = FMath::Max(LineHeight, Size.Y);
		bLineHasChildren = true;
	}
	// The last line is never closed by a wrap, so its height is added here. Without children the
	// result is zero in both directions.
	return FVector2D(MaxWidth, Cursor.Y + LineHeight);
}

FVector2D SWrapBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	// The allotted width is unknown while measuring, so the one from the previous arrangement
	// stands in. Until a positive width has been recorded, PreferredSize is used.
	const float Width = bUseAllottedSize && LastAllottedWidth > 0.0f ? LastAllottedWidth : PreferredSize.Get();
	return LayOutLines(Width, [](int32, const FVector2D&, const FVector2D&) {});
}

void SWrapBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const float Width = bUseAllottedSize ? float(AllottedGeometry.GetLocalSize().X) : PreferredSize.Get();
	// Arranging is const in Slate, yet the width has to be remembered for the next
	// ComputeDesiredSize, hence the cast. After a resize the desired height therefore follows one
	// layout pass later.
	const_cast<SWrapBox*>(this)->LastAllottedWidth = float(AllottedGeometry.GetLocalSize().X);
	LayOutLines(Width, [&](int32 Index, const FVector2D& Offset, const FVector2D& Size) { ArrangeInCell(AllottedGeometry, ArrangedChildren, Children[Index], Offset, Size); });
}

// SSplitter.

SSplitter::SSplitter()
	: Children(this)
{
}

void SSplitter::Construct(const FArguments& InArgs)
{
	Orientation = InArgs._Orientation;
	PhysicalSplitterHandleSize = InArgs._PhysicalSplitterHandleSize;
	OnSplitterFinishedResizing = InArgs._OnSplitterFinishedResizing;
	AddSlots(Children, InArgs._Slots);
}

SSplitter::FSlot& SSplitter::AddSlot(int32 AtIndex)
{
	FSlot::FSlotArguments Arguments;
	// The reference is taken before the arguments are moved into Children: the move hands over
	// ownership of the slot, while the slot object stays where it is.
	FSlot& Result = *Arguments.GetSlot();
	Children.Insert(MoveTemp(Arguments), AtIndex == INDEX_NONE ? Children.Num() : AtIndex);
	return Result;
}

// Moves the handle between a slot and its successor. Only these two change and their sum is kept,
// so the other slots hold their share.
void SSplitter::DragHandle(int32 SlotIndex, float NewValue)
{
	// The last slot has no handle after it, so its index is rejected along with those out of
	// range.
	if (!Children.IsValidIndex(SlotIndex) || !Children.IsValidIndex(SlotIndex + 1))
	{
		return;
	}
	FSlot& Before = Children[SlotIndex];
	FSlot& After = Children[SlotIndex + 1];
	// The sum is read before any handler runs, since a handler may change the values GetSizeValue
	// returns. For sizes 1 and 3, a new value of 2.5 leaves 1.5 for the second slot; a value of 5
	// is clamped to 4 and leaves 0.
	const float Total = Before.GetSizeValue() + After.GetSizeValue();
	const float First = FMath::Clamp(NewValue, 0.0f, Total);
	// A bound handler takes over storing the size, so SizeValue is left alone in that case.
	if (Before.OnSlotResizedHandler.IsBound())
	{
		Before.OnSlotResizedHandler.Execute(First);
	}
	else
	{
		Before.SizeValue = First;
	}
	if (After.OnSlotResizedHandler.IsBound())
	{
		After.OnSlotResizedHandler.Execute(Total - First);
	}
	else
	{
		After.SizeValue = Total - First;
	}
	// Runs after both slots are updated, so a listener sees the final sizes.
	OnSplitterFinishedResizing.ExecuteIfBound();
}

// Adds up the children along the splitter's direction and takes the largest across it. Each child
// after the first also brings one handle.
FVector2D SSplitter::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	FVector2D Result(0.0, 0.0);
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FVector2D Size = Children[Index].GetWidget()->GetDesiredSize();
		if (Orientation == Orient_Horizontal)
		{
			Result.X += Size.X + (Index > 0 ? PhysicalSplitterHandleSize : 0.0f);
			Result.Y = FMath::Max(Result.Y, Size.Y);
		}
		else
		{
			Result.Y += Size.Y + (Index > 0 ? PhysicalSplitterHandleSize : 0.0f);
			Result.X = FMath::Max(Result.X, Size.X);
		}
	}
	return Result;
}

void SSplitter::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D LocalSize = AllottedGeometry.GetLocalSize();
	const bool bHorizontal = Orientation == Orient_Horizontal;
	const int32 NumSlots = Children.Num();
	// Handles lie only between slots, so three slots with handles of 5 reserve 10.
	const float Handles = NumSlots > 1 ? PhysicalSplitterHandleSize * (NumSlots - 1) : 0.0f;
	const float Available = FMath::Max(0.0f, float(bHorizontal ? LocalSize.X : LocalSize.Y) - Handles);
	float Total = 0.0f;
	for (int32 Index = 0; Index < NumSlots; ++Index)
	{
		// Negative values count as 0, both here and in the share below, so the shares add up to
		// the available space.
		Total += FMath::Max(0.0f, Children[Index].GetSizeValue());
	}
	float Offset = 0.0f;
	for (int32 Index = 0; Index < NumSlots; ++Index)
	{
		const FSlot& Slot = Children[Index];
		// Size values are relative weights. With 400 available, weights 1, 1 and 2 give 100, 100
		// and 200, which start at 0, 105 and 210 with handles of 5. When all weights are 0, the
		// slots share equally.
		const float Share = Total > 0.0f ? Available * FMath::Max(0.0f, Slot.GetSizeValue()) / Total : Available / NumSlots;
		const FVector2D ChildOffset = bHorizontal ? FVector2D(Offset, 0.0) : FVector2D(0.0, Offset);
		const FVector2D ChildSize = bHorizontal ? FVector2D(Share, LocalSize.Y) : FVector2D(LocalSize.X, Share);
		ArrangedChildren.AddWidget(Slot.GetWidget()->GetVisibility(), AllottedGeometry.MakeChild(Slot.GetWidget(), ChildOffset, ChildSize));
		Offset += Share + PhysicalSplitterHandleSize;
	}
}

// SScrollBox.

SScrollBox::SScrollBox()
	: Children(this)
{
}

void SScrollBox::Construct(const FArguments& InArgs)
{
	Orientation = InArgs._Orientation;
	AddSlots(Children, InArgs._Slots);
}

SScrollBox::FSlot& SScrollBox::AddSlot()
{
	TUniquePtr<FSlot> NewSlot = MakeUnique<FSlot>();
	FSlot& Result = *NewSlot;
	Children.Add(MoveTemp(NewSlot));
	return Result;
}

void SScrollBox::ScrollDescendantIntoView(const TSharedPtr<SWidget>& WidgetToFind, bool InAnimateScroll)
{
	LastScrolledIntoView = WidgetToFind;
}

// Reports the full length of the content, regardless of the scroll offset.
FVector2D SScrollBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	FVector2D Result(0.0, 0.0);
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D Size = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
		if (Orientation == Orient_Vertical)
		{
			Result.Y += Size.Y;
			Result.X = FMath::Max(Result.X, Size.X);
		}
		else
		{
			Result.X += Size.X;
			Result.Y = FMath::Max(Result.Y, Size.Y);
		}
	}
	return Result;
}

void SScrollBox::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const FVector2D LocalSize = AllottedGeometry.GetLocalSize();
	// Starting at the negative scroll offset shifts all content back. With an offset of 30, two
	// children 50 high are placed at -30 and 20.
	float Offset = -ScrollOffset;
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSlot& Slot = Children[Index];
		if (Slot.GetWidget()->GetVisibility() == EVisibility::Collapsed)
		{
			continue;
		}
		const FVector2D Size = Slot.GetWidget()->GetDesiredSize() + Slot.GetPadding().GetDesiredSize();
		if (Orientation == Orient_Vertical)
		{
			// Each child gets its own desired length along the scroll direction and the box's full
			// extent across it, so its alignment only has an effect across.
			ArrangeInCell(AllottedGeometry, ArrangedChildren, Slot, FVector2D(0.0, Offset), FVector2D(LocalSize.X, Size.Y));
			Offset += float(Size.Y);
		}
		else
		{
			ArrangeInCell(AllottedGeometry, ArrangedChildren, Slot, FVector2D(Offset, 0.0), FVector2D(Size.X, LocalSize.Y));
			Offset += float(Size.X);
		}
	}
}
