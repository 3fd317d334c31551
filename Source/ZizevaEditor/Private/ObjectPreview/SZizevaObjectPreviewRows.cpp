// The panel's object tree: the items built from a frame's objects, the reset of the shown result, and the
// row widget with its cells and level-selection stripe.
#include "ObjectPreview/SZizevaObjectPreview.h"

#include "Editor.h"
#include "Engine/Engine.h"
#include "GameFramework/Actor.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateIconFinder.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/SExpanderArrow.h"
#include "Widgets/Views/STreeView.h"
#include "ObjectPreview/SZizevaDepthRange.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "Commands/ZizevaCommandRouter.h"
#include "ZizevaProjectSettings.h"

// Turns the current frame's objects into a two-level tree, one item per object with a child item
// per member path, and draws each item as a table row. RebuildItems keeps the index as the link
// between the data: object i has its item at Rows[i] and its colour at ObjectColors[i + 1], and
// RowForObjectNumber relies on that. ClearResult drops the items and the frame data but leaves the
// selected keys in place. The row widget reads its cells from the item once, when they are built,
// while the stripe for the level selection keeps reading the item's InLevel.
#define LOCTEXT_NAMESPACE "SZizevaObjectPreview"

namespace
{
	/** The tint of objects without an own id in the overlay's object colours. */
	const FColor NoIdColor(255, 200, 40, 255);

	/** The editor's selection colour, read from the engine; its default without one. */
	FLinearColor SelectionColor()
	{
		return GEngine != nullptr ? GEngine->GetSelectedMaterialColor() : FLinearColor(0.828f, 0.364f, 0.003f, 1.0f);
	}
}

// ---- Items ----

FString SZizevaObjectPreview::RowKey(const FItem& Item)
{
	// An empty MemberName marks an object item, a filled one a member item; the row widget uses
	// the same test. The prefix keeps the two apart when their paths are equal: path P gives "r:P"
	// for the object and "m:P" for the member.
	return Item.MemberName.IsEmpty() ? TEXT("r:") + Item.Object.Path : TEXT("m:") + Item.MemberName;
}

// Takes the text after the last dot, so "Map.Level.Rock_2" gives "Rock_2". A path with no dot, or
// whose last dot is its first character, comes back whole; a path that ends in a dot gives an
// empty string.
FString SZizevaObjectPreview::ShortNameFromPath(const FString& Path)
{
	int32 Dot = INDEX_NONE;
	if (Path.FindLastChar(TEXT('.'), Dot) && Dot > 0)
	{
		return Path.Mid(Dot + 1);
	}
	return Path;
}

// Builds new items for all of Objects, unfiltered and in their order; FilteredRows and RowShown
// are not written here. Item pointers from an earlier build no longer belong to the tree
// afterwards, so anything that must outlast a rebuild has to go by the item's string key.
void SZizevaObjectPreview::RebuildItems()
{
	Rows.Reset();
	ItemsByKey.Reset();
	// The view does not own the rules, so the settings' array must not be resized while the loop
	// runs.
	const TArrayView<const FZizevaObjectRule> Rules = UZizevaProjectSettings::Get()->Rules;
	// Entry 0 belongs to no object, hence the extra one: 3 objects give 4 entries, and object 0
	// uses entry 1. All entries start as the no-id colour, and the loop overwrites those of
	// objects with an own id.
	ObjectColors.Init(NoIdColor, Objects.Num() + 1);

	for (int32 Index = 0; Index < Objects.Num(); ++Index)
	{
		const FZizevaPreviewObject& Object = Objects[Index];
		const FItemPtr Row = MakeShared<FItem>();
		Row->Index = Index;
		Row->Object = Object;
		Row->Label = Object.Label;
		Row->DecidedBy = ZizevaObjectPreview::DecidedByText(Object, Rules);

		AActor* FirstMember = nullptr;
		for (const FString& Path : Object.MemberPaths)
		{
			AActor* Actor = FZizevaCommandRouter::FindActorByPath(Path);
			// Keeps the first member that resolves to an actor. Paths that resolve to nothing, A
			// and B leave A here.
			FirstMember = FirstMember != nullptr ? FirstMember : Actor;
			const FItemPtr Member = MakeShared<FItem>();
			Member->Index = Index;
			Member->MemberName = Path;
			// A path whose actor is not found still gets an item, with a name cut from the path
			// and the general actor icon, so the children match the member paths one for one.
			Member->Label = Actor != nullptr ? Actor->GetActorLabel() : ShortNameFromPath(Path);
			Member->Icon = FSlateIconFinder::FindIconForClass(Actor != nullptr ? Actor->GetClass() : AActor::StaticClass());
			Member->Parent = Row;
			Row->MemberLabels.Add(Member->Label);
			Row->Children.Add(Member);
			ItemsByKey.Add(RowKey(*Member), Member);
		}

		// An object without members shows its own actor's class icon. An Environment group borrows
		// the icon of its first resolved member; if none resolved, it falls through to the group
		// icon below.
		if (Object.MemberPaths.IsEmpty())
		{
			const AActor* Actor = FZizevaCommandRouter::FindActorByPath(Object.Path);
			Row->Icon = FSlateIconFinder::FindIconForClass(Actor != nullptr ? Actor->GetClass() : AActor::StaticClass());
		}
		else if (Object.DecidedBy == EZizevaIdSource::Environment && FirstMember != nullptr)
		{
			Row->Icon = FSlateIconFinder::FindIconForClass(FirstMember->GetClass());
		}
		else
		{
			Row->Icon = FSlateIcon(FAppStyle::GetAppStyleSetName(), Object.DecidedBy == EZizevaIdSource::Folder ? "Icons.FolderClosed" : "ClassIcon.GroupActor");
		}

		Rows.Add(Row);
		ItemsByKey.Add(RowKey(*Row), Row);
		if (ZizevaObjectPreview::HasOwnId(Object))
		{
			ObjectColors[Index + 1] = ZizevaObjectPreview::IdColor(Object.ObjectId);
		}
	}
	// The items are new and carry no marks from the previous ones, so the level selection is
	// applied again, after all rows exist.
	MarkLevelSelection(GetLevelSelectionPaths());
}

void SZizevaObjectPreview::ClearResult()
{
	FramePixels.Reset();
	FrameSize = FIntPoint(0, 0);
	IdPixels.Reset();
	ObjectMap.Reset();
	DepthPixels.Reset();
	ObjectPixelCounts.Reset();
	SharedIdShare = 0.f;
	UnclaimedShare.Reset();
	FrameDepthNear = FrameDepthFar = 0.f;
	DepthHistogram.Reset();
	DepthBands.Reset();
	Objects.Reset();
	FrameCounts = FZizevaPreviewCounts();
	MatchCount = OwnCount = SharedCount = NeverCount = LackingCount = 0;
	ResultFrame.Reset();
	RenderSeconds.Reset();
	// Object numbers start at 1, so 0 means that no object is hovered.
	HoveredObject = 0;
	HoveredPixel.Reset();
	BoxObjects.Reset();

	// Clearing the tree's selection notifies its listeners, which could change SelectedKeys. The
	// copy is taken first and put back afterwards, so the selection by key survives although the
	// items are gone.
	const TArray<FString> Keys = SelectedKeys;
	if (TreeView.IsValid())
	{
		// The flag marks the change as made by code, and the guard restores its former value at
		// the end of this block.
		TGuardValue<bool> Guard(bSettingSelection, true);
		TreeView->ClearSelection();
	}
	SelectedKeys = Keys;

	Rows.Reset();
	FilteredRows.Reset();
	ItemsByKey.Reset();
	RowShown.Reset();
	if (TreeView.IsValid())
	{
		// This only requests a refresh; the tree drops its old row widgets on a later tick, and
		// until then each one holds on to its item itself.
		TreeView->RequestTreeRefresh();
	}
	if (DepthRange.IsValid())
	{
		DepthRange->SetDepths(TArray<float>());
	}
	Highlights.Reset();
	// Comes last so that the overlay is updated from the emptied state.
	UpdateOverlay();
}

TSharedRef<ITableRow> SZizevaObjectPreview::OnGenerateRow(FItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	return SNew(SZizevaObjectRow, OwnerTable).Item(Item);
}

// Member items get no children in RebuildItems, so the tree ends at the second level. A null item
// leaves OutChildren as it was.
void SZizevaObjectPreview::GetChildRows(FItemPtr Item, TArray<FItemPtr>& OutChildren)
{
	if (Item.IsValid())
	{
		OutChildren = Item->Children;
	}
}

// Maps a 1-based object number to its row: 3 reads Rows[2], while 0 becomes index -1 and gives
// null. A row that the filter hides gives null too. RowShown has its own length check because
// RebuildItems fills Rows without touching it.
SZizevaObjectPreview::FItemPtr SZizevaObjectPreview::RowForObjectNumber(int32 ObjectNumber) const
{
	const int32 Index = ObjectNumber - 1;
	if (Index >= 0 && Index < Rows.Num() && Index < RowShown.Num() && RowShown[Index] != 0)
	{
		return Rows[Index];
	}
	return FItemPtr();
}

// Call it only for an object that IsProblem accepts, as MakeObjectCell does; any other object
// would still get the priority text. When both causes apply, the depth match is the one reported.
FText SZizevaObjectPreview::RowProblemText(const FZizevaPreviewObject& Object)
{
	if (Object.bDepthMatch)
	{
		return LOCTEXT("ProblemDepthMatch", "This actor writes no custom depth. Its id comes from a depth match.");
	}
	return FText::Format(LOCTEXT("ProblemPriority", "It should get an id ahead of larger props, but it has none. {0}"), ZizevaObjectPreview::ReasonWhy(Object.Reason));
}

// ---- The row widget ----

void SZizevaObjectRow::Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& OwnerTable)
{
	// Must be set before the base Construct, which builds the children and the column cells, and
	// both read Item.
	Item = InArgs._Item;
	const ISlateStyle& AppStyle = FAppStyle::Get();
	// The row keeps this pointer, so it has to refer to a style that outlives the row: the one in
	// the style set, or the static default when the set lacks that name.
	const FTableRowStyle* RowStyle = AppStyle.HasWidgetStyle<FTableRowStyle>(TEXT("TableView.AlternatingRow")) ? &AppStyle.GetWidgetStyle<FTableRowStyle>(TEXT("TableView.AlternatingRow"))
																											 : &FTableRowStyle::GetDefault();
	SMultiColumnTableRow<SZizevaObjectPreview::FItemPtr>::Construct(FSuperRowType::FArguments().Style(RowStyle), OwnerTable);
}

void SZizevaObjectRow::ConstructChildren(ETableViewMode::Type InOwnerTableMode, const TAttribute<FMargin>& InPadding, const TSharedRef<SWidget>& InContent)
{
	// The lambdas below run whenever Slate reads the attributes, so the stripe follows InLevel
	// without a new row. They hold the item weakly, and a released item reads as level 0, which
	// hides the stripe.
	const TWeakPtr<SZizevaObjectPreview::FItem> WeakItem = Item;
	auto InLevelOf = [WeakItem]() -> uint8
	{
		const SZizevaObjectPreview::FItemPtr Pinned = WeakItem.Pin();
		return Pinned.IsValid() ? Pinned->InLevel : 0;
	};
	// The stripe lies over the content and takes no width from the columns. Level 1 insets it by 5
	// units at the top and bottom, level 2 fills the row's height. Its colour is read once, so a
	// changed selection colour shows when the row is next generated.
	const TSharedRef<SOverlay> Overlay = SNew(SOverlay)
		+ SOverlay::Slot()
		[
			InContent
		]
		+ SOverlay::Slot()
		.HAlign(HAlign_Left)
		.VAlign(VAlign_Fill)
		[
			SNew(SBox)
			.WidthOverride(3.0f)
			.Padding_Lambda([InLevelOf]() { return InLevelOf() == 1 ? FMargin(0.0f, 5.0f, 0.0f, 5.0f) : FMargin(0.0f); })
			[
				SNew(SImage)
				.Image(FAppStyle::GetBrush("WhiteBrush"))
				.ColorAndOpacity(SelectionColor())
				.Visibility_Lambda([InLevelOf]() { return InLevelOf() != 0 ? EVisibility::Visible : EVisibility::Hidden; })
				.ToolTipText_Lambda([InLevelOf]()
					{
						return InLevelOf() == 2 ? LOCTEXT("InLevelTip", "Selected in the level.") : LOCTEXT("PartlyInLevelTip", "Some of its actors are selected in the level.");
					})
			]
		];
	STableRow<SZizevaObjectPreview::FItemPtr>::ConstructChildren(InOwnerTableMode, InPadding, Overlay);
}

// Item must be valid here; GenerateWidgetForColumn checks that before it calls.
FSlateColor SZizevaObjectRow::RowColor() const
{
	const bool bSubdued = !Item->MemberName.IsEmpty() || Item->Object.Reason == EZizevaIdReason::Never;
	return bSubdued ? FSlateColor::UseSubduedForeground() : FSlateColor::UseForeground();
}

TSharedRef<SWidget> SZizevaObjectRow::GenerateWidgetForColumn(const FName& ColumnName)
{
	if (!Item.IsValid())
	{
		return SNullWidget::NullWidget;
	}
	const FSlateColor Color = RowColor();
	if (ColumnName == ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Object))
	{
		return MakeObjectCell(Color);
	}
	// RebuildItems leaves a member's Object at its defaults, so this return has to stay ahead of
	// the cells that read Object. Members therefore fill the Object column only.
	if (!Item->MemberName.IsEmpty())
	{
		return SNullWidget::NullWidget;
	}
	if (ColumnName == ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Id))
	{
		return MakeIdCell(Color);
	}
	return MakeTextCell(ColumnName, Color);
}

TSharedRef<SWidget> SZizevaObjectRow::MakeObjectCell(const FSlateColor& Color)
{
	const bool bProblem = Item->MemberName.IsEmpty() && ZizevaObjectPreview::IsProblem(Item->Object);
	FText Tip;
	// A member shows its full path, a group its size, such as "3 actors", and a single object its
	// own path.
	if (!Item->MemberName.IsEmpty())
	{
		Tip = FText::FromString(Item->MemberName);
	}
	else if (!Item->Object.MemberPaths.IsEmpty())
	{
		Tip = FText::Format(LOCTEXT("GroupActors", "{0} actors"), FText::AsNumber(Item->Object.MemberPaths.Num()));
	}
	else
	{
		Tip = FText::FromString(Item->Object.Path);
	}
	// The arrow indents by 14 units per tree level, which sets members in from their object. The
	// warning icon is collapsed when there is no problem, so the label closes the gap.
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		[
			SNew(SExpanderArrow, SharedThis(this))
			.IndentAmount(14.0f)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 4.0f, 0.0f)
		[
			SNew(SBox)
			.WidthOverride(14.0f)
			.HeightOverride(14.0f)
			[
				SNew(SImage)
				.Image(Item->Icon.GetIcon())
				.DesiredSizeOverride(FVector2D(14.0, 14.0))
				.ColorAndOpacity(Color)
			]
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 4.0f, 0.0f)
		[
			SNew(SImage)
			.Image(FAppStyle::GetBrush("Icons.Warning"))
			.ColorAndOpacity(FStyleColors::Warning)
			.DesiredSizeOverride(FVector2D(14.0, 14.0))
			.Visibility(bProblem ? EVisibility::Visible : EVisibility::Collapsed)
			.ToolTipText(bProblem ? SZizevaObjectPreview::RowProblemText(Item->Object) : FText::GetEmpty())
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		.VAlign(VAlign_Center)
		[
			SNew(STextBlock)
			.Text(FText::FromString(Item->Label))
			.ToolTipText(Tip)
			.ColorAndOpacity(Color)
		];
}

TSharedRef<SWidget> SZizevaObjectRow::MakeIdCell(const FSlateColor& Color)
{
	const FZizevaPreviewObject& Object = Item->Object;
	// The shared id 255 gets a swatch as well, since the test is above 0 and not IsOwnId. Without
	// one the box is hidden rather than collapsed, which keeps its width and lets the id texts
	// line up.
	const bool bSwatch = Object.Reason != EZizevaIdReason::Never && Object.ObjectId > 0;
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(4.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(SBox)
			.WidthOverride(12.0f)
			.HeightOverride(12.0f)
			.Visibility(bSwatch ? EVisibility::Visible : EVisibility::Hidden)
			[
				SNew(SBorder)
				.BorderImage(FAppStyle::GetBrush("WhiteBrush"))
				.BorderBackgroundColor(FLinearColor(0.0f, 0.0f, 0.0f, 0.8f))
				.Padding(1.0f)
				[
					SNew(SImage)
					.Image(FAppStyle::GetBrush("WhiteBrush"))
					.ColorAndOpacity(FLinearColor(ZizevaObjectPreview::IdColor(Object.ObjectId)))
				]
			]
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		.VAlign(VAlign_Center)
		[
			SNew(STextBlock)
			.Text(ZizevaObjectPreview::IdCellText(Object))
			.ColorAndOpacity(Color)
		];
}

TSharedRef<SWidget> SZizevaObjectRow::MakeTextCell(const FName& ColumnName, const FSlateColor& Color)
{
	const FZizevaPreviewObject& Object = Item->Object;
	FText Text;
	FText Tip;
	EHorizontalAlignment Align = HAlign_Right;
	const TOptional<EZizevaPreviewColumn> Column = ZizevaObjectPreview::ColumnFromName(ColumnName);
	// Id and Object are handled before this method is reached. A name that is no known column
	// falls back to DecidedBy and so shows that text.
	switch (Column.Get(EZizevaPreviewColumn::DecidedBy))
	{
	case EZizevaPreviewColumn::OnScreen:
		// The same two reasons make this cell blank in IsBlankCell, so the rows without a text
		// here are the ones sorted last. Change both together; the same goes for Bounds.
		if (Object.Reason != EZizevaIdReason::Never && Object.Reason != EZizevaIdReason::NotMeasured)
		{
			Text = ZizevaObjectPreview::PercentText(Object.ScreenShare);
		}
		break;
	case EZizevaPreviewColumn::Depth:
		Text = ZizevaObjectPreview::DepthText(Object.Depth, Object.bDepthFromBounds);
		if (Object.bDepthFromBounds)
		{
			Tip = LOCTEXT("DepthFromBoundsTip", "No pixel of it shows. The depth is the nearest point of its bounds.");
		}
		break;
	case EZizevaPreviewColumn::Bounds:
		if (Object.Reason != EZizevaIdReason::Never)
		{
			Text = ZizevaObjectPreview::PercentText(Object.BoundsShare);
		}
		break;
	case EZizevaPreviewColumn::Reason:
		Text = ZizevaObjectPreview::ReasonLabel(Object.Reason);
		Tip = ZizevaObjectPreview::ReasonWhy(Object.Reason);
		Align = HAlign_Left;
		break;
	default:
		Text = Item->DecidedBy;
		Align = HAlign_Left;
		break;
	}
	return SNew(SBox)
		.HAlign(Align)
		.VAlign(VAlign_Center)
		.Padding(FMargin(4.0f, 0.0f, 4.0f, 0.0f))
		[
			SNew(STextBlock)
			.Text(Text)
			.ToolTipText(Tip)
			.ColorAndOpacity(Color)
		];
}

#undef LOCTEXT_NAMESPACE
