// SHeaderRow: the column header of a multi-column list or tree. Each column has an id, a label, a width
// and a sort mode; a click on a sortable column asks for the other direction (Ascending after anything but
// Ascending). Columns that are not always generated can be hidden, which reports the hidden-columns change.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Styling/SlateTypes.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"

namespace EColumnSortMode
{
	enum Type : uint8
	{
		None,
		Ascending,
		Descending,
	};
}

namespace EColumnSortPriority
{
	enum Type : uint8
	{
		None,
		Primary,
		Secondary,
		Max,
	};
}

namespace EColumnSizeMode
{
	enum Type : uint8
	{
		Fill,
		Fixed,
		Manual,
		FillSized,
	};
}

DECLARE_DELEGATE_ThreeParams(FOnSortModeChanged, EColumnSortPriority::Type, const FName&, EColumnSortMode::Type);

class SLATE_API SHeaderRow : public SCompoundWidget
{
public:
	DECLARE_EVENT_OneParam(SHeaderRow, FColumnsChanged, const TSharedRef<SHeaderRow>&);

	/** One column of the header. */
	class SLATE_API FColumn
	{
	public:
		SLATE_BEGIN_ARGS(FColumn)
			: _ColumnId()
			, _DefaultLabel()
			, _DefaultTooltip()
			, _FillWidth(1.0f)
			, _FixedWidth()
			, _HAlignHeader(HAlign_Fill)
			, _VAlignHeader(VAlign_Fill)
			, _HAlignCell(HAlign_Fill)
			, _VAlignCell(VAlign_Fill)
			, _SortMode(EColumnSortMode::None)
			, _SortPriority(EColumnSortPriority::Primary)
			, _ShouldGenerateWidget()
			{}
			SLATE_ARGUMENT(FName, ColumnId)
			SLATE_ATTRIBUTE(FText, DefaultLabel)
			SLATE_ATTRIBUTE(FText, DefaultTooltip)
			SLATE_ATTRIBUTE(float, FillWidth)
			SLATE_ARGUMENT(TOptional<float>, FixedWidth)
			SLATE_ATTRIBUTE(float, ManualWidth)
			SLATE_ARGUMENT(EHorizontalAlignment, HAlignHeader)
			SLATE_ARGUMENT(EVerticalAlignment, VAlignHeader)
			SLATE_ARGUMENT(EHorizontalAlignment, HAlignCell)
			SLATE_ARGUMENT(EVerticalAlignment, VAlignCell)
			SLATE_ATTRIBUTE(EColumnSortMode::Type, SortMode)
			SLATE_ATTRIBUTE(EColumnSortPriority::Type, SortPriority)
			SLATE_EVENT(FOnSortModeChanged, OnSort)
			SLATE_ARGUMENT(TOptional<bool>, ShouldGenerateWidget)
			SLATE_NAMED_SLOT(FArguments, HeaderContent)
			SLATE_EVENT(FOnGetContent, OnGetMenuContent)
		SLATE_END_ARGS()

		FColumn(const FArguments& InArgs);

		FName ColumnId;
		TAttribute<FText> DefaultText;
		TAttribute<FText> DefaultTooltip;
		TAttribute<float> Width;
		EColumnSizeMode::Type SizeRule = EColumnSizeMode::Fill;
		TSharedRef<SWidget> HeaderContent;
		EHorizontalAlignment HeaderHAlignment = HAlign_Fill;
		EVerticalAlignment HeaderVAlignment = VAlign_Fill;
		EHorizontalAlignment CellHAlignment = HAlign_Fill;
		EVerticalAlignment CellVAlignment = VAlign_Fill;
		TAttribute<EColumnSortMode::Type> SortMode;
		TAttribute<EColumnSortPriority::Type> SortPriority;
		FOnSortModeChanged OnSortModeChanged;
		FOnGetContent OnGetMenuContent;
		/** True: always generated and never hidden by the user. */
		TOptional<bool> ShouldGenerateWidget;
		bool bIsVisible = true;

		/** Whether the column asks for its cells (shown). */
		bool ShouldGenerate() const { return ShouldGenerateWidget.Get(bIsVisible); }
		bool SupportsSorting() const { return OnSortModeChanged.IsBound(); }
		float GetWidth() const { return Width.Get(); }
	};

	/** A column's arguments for the declarative syntax: + SHeaderRow::Column("Name").DefaultLabel(...). */
	static FColumn::FArguments Column(const FName& InColumnId)
	{
		FColumn::FArguments NewArgs;
		NewArgs._ColumnId = InColumnId;
		return NewArgs;
	}

	SLATE_BEGIN_ARGS(SHeaderRow)
		: _Style(&FHeaderRowStyle::GetDefault())
		, _CanSelectGeneratedColumn(false)
		{}
		SLATE_STYLE_ARGUMENT(FHeaderRowStyle, Style)
		SLATE_ARGUMENT(bool, CanSelectGeneratedColumn)
		SLATE_ARGUMENT(TArray<FName>, HiddenColumnsList)
		SLATE_EVENT(FSimpleDelegate, OnHiddenColumnsListChanged)

		TArray<FColumn::FArguments> Slots;
		WidgetArgsType& operator+(const FColumn::FArguments& ColumnArgs)
		{
			Slots.Add(ColumnArgs);
			return *this;
		}
	SLATE_END_ARGS()

	SHeaderRow();
	void Construct(const FArguments& InArgs);

	const TArray<FColumn>& GetColumns() const { return Columns; }
	void AddColumn(const FColumn::FArguments& NewColumnArgs);
	void InsertColumn(const FColumn::FArguments& NewColumnArgs, int32 InsertIdx);
	void RemoveColumn(const FName& InColumnId);
	void ClearColumns();

	/** Shows or hides a column the user may hide; reports the change of the hidden list. */
	void SetShowGeneratedColumn(const FName& ColumnId, bool InShow = true);
	bool IsColumnVisible(const FName& ColumnId) const;
	bool IsColumnGenerated(const FName& ColumnId) const;
	/** The ids of the hidden columns, in column order. */
	TArray<FName> GetHiddenColumnIds() const;
	bool CanSelectGeneratedColumn() const { return bCanSelectGeneratedColumn; }

	/** A click on a column's title: asks the column for the next sort mode. */
	void ClickColumn(const FName& ColumnId);

	FColumnsChanged* OnColumnsChanged() { return &ColumnsChanged; }
	/** Grows each time the set of shown columns changes (rows rebuild their cells when it does). */
	int32 GetColumnsVersion() const { return ColumnsVersion; }

private:
	void RegenerateWidgets();
	void NotifyColumnsChanged();

	TArray<FColumn> Columns;
	FColumnsChanged ColumnsChanged;
	FSimpleDelegate OnHiddenColumnsListChanged;
	TSharedPtr<SHorizontalBox> ColumnBox;
	int32 ColumnsVersion = 0;
	bool bCanSelectGeneratedColumn = false;
};
