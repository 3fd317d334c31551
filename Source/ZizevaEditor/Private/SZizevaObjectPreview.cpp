/*
 * Builds the panel that shows a captured frame above a filterable tree of its object decisions,
 * and keeps filters, rows and selection in step. Controls write into Filter and call ApplyFilters,
 * which rebuilds FilteredRows, the counts and the RowShown flags from Rows; most labels are bound
 * and read the new state by themselves. Selection changes made in code run under bSettingSelection
 * and end in one call of OnTreeSelectionChanged. Construct registers with the editor's undo,
 * selection and settings events, and Detach has to undo that once, either called directly or from
 * the destructor.
 */
#include "SZizevaObjectPreview.h"

#include "Brushes/SlateRoundedBoxBrush.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Selection.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "Styling/StyleColors.h"
#include "UObject/UObjectBase.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Images/SThrobber.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Input/SSegmentedControl.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/Notifications/SProgressBar.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STreeView.h"
#include "ZizevaEditorServices.h"
#include "ZizevaProjectSettings.h"
#include "SZizevaDepthRange.h"
#include "SZizevaIdFrame.h"

#define LOCTEXT_NAMESPACE "SZizevaObjectPreview"

namespace
{
	/** The segmented-control style the band buttons borrow; the type's default when the style set has none. */
	const FSegmentedControlStyle& SegmentedStyle()
	{
		const ISlateStyle& Style = FAppStyle::Get();
		return Style.HasWidgetStyle<FSegmentedControlStyle>(TEXT("SegmentedControl")) ? Style.GetWidgetStyle<FSegmentedControlStyle>(TEXT("SegmentedControl"))
																					   : FSegmentedControlStyle::GetDefault();
	}
}

const TCHAR* SZizevaObjectPreview::SettingsSection = TEXT("Zizeva.ObjectIds");

TArrayView<const FName> SZizevaObjectPreview::GetColumnIds()
{
	// The position in this list is what SortColumn stores, and ApplyFilters casts that number
	// straight to EZizevaPreviewColumn. The order here therefore has to follow the enum's values;
	// the header's own order plays no part.
	static const FName Ids[] = {
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Id),
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Object),
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::OnScreen),
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Depth),
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Bounds),
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Reason),
		ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::DecidedBy),
	};
	return Ids;
}

SZizevaObjectPreview::SZizevaObjectPreview() = default;

SZizevaObjectPreview::~SZizevaObjectPreview()
{
	// Detach sets bClosed, so a panel that was detached earlier is not taken down twice.
	if (!bClosed)
	{
		Detach();
	}
}

void SZizevaObjectPreview::Construct(const FArguments& InArgs)
{
	// Has to come first: the header row takes HiddenColumns, the splitter reads FrameSplit, and
	// the end of this method tests bFollowPlayhead.
	LoadSettings();
	EmptyText = LOCTEXT("OpenSequence", "Open a sequence in Sequencer, then choose Refresh.");

	// Built before the tree, which takes the header as an argument. The member also lets
	// OnHiddenColumnsChanged ask it for its hidden columns.
	HeaderRow = MakeHeaderRow();

	TSharedRef<SOverlay> ListOverlay = SNew(SOverlay);
	ListOverlay->AddSlot()
		.Padding(MakeAttributeSP(this, &SZizevaObjectPreview::GetListPadding))
		[
			SAssignNew(TreeView, STreeView<FItemPtr>)
			.TreeItemsSource(&FilteredRows)
			.SelectionMode(ESelectionMode::Multi)
			.OnGenerateRow(this, &SZizevaObjectPreview::OnGenerateRow)
			.OnGetChildren(this, &SZizevaObjectPreview::GetChildRows)
			.OnSelectionChanged_Lambda([this](FItemPtr, ESelectInfo::Type)
				{
					// SetSelection and ApplyFilters change many items in a row under this flag and
					// call the handler themselves at the end, so it runs once per change and not
					// once per item.
					if (!bSettingSelection)
					{
						OnTreeSelectionChanged();
					}
				})
			.OnContextMenuOpening(this, &SZizevaObjectPreview::OnTreeContextMenu)
			.OnExpansionChanged(this, &SZizevaObjectPreview::OnRowExpansionChanged)
			.HeaderRow(HeaderRow)
		];
	// The selection bar floats over the bottom of the list. GetListPadding keeps the last rows
	// clear of it.
	ListOverlay->AddSlot()
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Bottom)
		.Padding(8.0f)
		[
			MakeSelectionBar()
		];

	ChildSlot
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			MakeToolbar()
		]
		+ SVerticalBox::Slot()
		.FillHeight(1.0f)
		[
			SNew(SSplitter)
			.Orientation(Orient_Vertical)
			+ SSplitter::Slot()
			.Value(TAttribute<float>::CreateLambda([this]() { return FrameSplit; }))
			.OnSlotResized_Lambda([this](float Value)
				{
					// Neither half can be dragged shut: a value of 0.95 becomes 0.9, and the lower
					// slot, bound to 1 minus FrameSplit, gets 0.1.
					FrameSplit = FMath::Clamp(Value, 0.1f, 0.9f);
					SaveSettings();
				})
			[
				SNew(SBorder)
				.BorderImage(FAppStyle::GetBrush("Brushes.Recessed"))
				.Padding(4.0f)
				[
					SNew(SOverlay)
					+ SOverlay::Slot()
					[
						SAssignNew(IdFrame, SZizevaIdFrame)
						.HoverText(this, &SZizevaObjectPreview::GetHoverText)
						.OnHoverPixel(this, &SZizevaObjectPreview::OnFrameHover)
						.OnClickPixel(this, &SZizevaObjectPreview::OnFrameClick)
						.OnAltClickPixel(this, &SZizevaObjectPreview::OnFrameAltClick)
						.OnBoxSelect(this, &SZizevaObjectPreview::OnFrameBoxSelect)
						.OnPixelContextMenu(this, &SZizevaObjectPreview::OnFrameContextMenu)
						.OnFocusSelection(this, &SZizevaObjectPreview::FrameSelection)
					]
					+ SOverlay::Slot()
					.HAlign(HAlign_Center)
					.VAlign(VAlign_Center)
					[
						SNew(STextBlock)
						.Text(this, &SZizevaObjectPreview::GetPlaceholderText)
						.Visibility_Lambda([this]() { return HasPicture() ? EVisibility::Collapsed : EVisibility::HitTestInvisible; })
					]
					+ SOverlay::Slot()
					.HAlign(HAlign_Right)
					.VAlign(VAlign_Top)
					.Padding(8.0f)
					[
						MakeFrameHeader()
					]
				]
			]
			+ SSplitter::Slot()
			.Value(TAttribute<float>::CreateLambda([this]() { return 1.0f - FrameSplit; }))
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(8.0f, 6.0f, 8.0f, 2.0f)
				[
					MakeFilterBar()
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(8.0f, 2.0f)
				[
					MakeDepthRow()
				]
				+ SVerticalBox::Slot()
				.FillHeight(1.0f)
				.Padding(0.0f, 2.0f, 0.0f, 0.0f)
				[
					ListOverlay
				]
			]
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(8.0f, 4.0f)
		[
			MakeFooter()
		]
	];

	// Every registration from here on has its counterpart in Detach; one added here needs one
	// there.
	if (GEditor)
	{
		GEditor->RegisterForUndo(this);
	}
	// The handles are kept because Detach needs them to remove these bindings from the global
	// events.
	SelectionChangedHandle = USelection::SelectionChangedEvent.AddSP(this, &SZizevaObjectPreview::OnLevelSelectionChanged);
	SelectNoneHandle = USelection::SelectNoneEvent.AddSP(this, &SZizevaObjectPreview::OnLevelSelectNone);
	// The events report later changes only, so the selection the level already has is marked by
	// hand.
	MarkLevelSelection(GetLevelSelectionPaths());
	SettingsChangedHandle = GetMutableDefault<UZizevaProjectSettings>()->OnSettingChanged().AddSP(this, &SZizevaObjectPreview::OnProjectSettingChanged);
	if (bFollowPlayhead)
	{
		StartFollowTimer();
	}
}

void SZizevaObjectPreview::SetServices(const TSharedPtr<FZizevaEditorServices>& InServices, const TSharedPtr<ISequencer>& InSequencer)
{
	Services = InServices;
	// A null sequencer leaves the cached one in place, whereas null services replace the old ones
	// and empty CaptureAspect.
	if (InSequencer.IsValid())
	{
		CachedSequencer = InSequencer;
	}
	CaptureAspect = InServices.IsValid() ? InServices->AspectRatio : FString();
}

void SZizevaObjectPreview::Detach()
{
	// Runs while the panel is still registered and before bClosed is set.
	CancelCapture();
	bClosed = true;
	if (GEditor)
	{
		GEditor->UnregisterForUndo(this);
	}
	// Each handle is tested and then reset, so a panel that never got as far as registering can be
	// detached too.
	if (SelectionChangedHandle.IsValid())
	{
		USelection::SelectionChangedEvent.Remove(SelectionChangedHandle);
		SelectionChangedHandle.Reset();
	}
	if (SelectNoneHandle.IsValid())
	{
		USelection::SelectNoneEvent.Remove(SelectNoneHandle);
		SelectNoneHandle.Reset();
	}
	if (SettingsChangedHandle.IsValid())
	{
		// The destructor can run during engine shutdown, when the object system and with it the
		// settings object are gone. The handle is then just dropped.
		if (UObjectInitialized())
		{
			GetMutableDefault<UZizevaProjectSettings>()->OnSettingChanged().Remove(SettingsChangedHandle);
		}
		SettingsChangedHandle.Reset();
	}
	// The panel holds the menu weakly, so one that has closed already pins to null and is skipped.
	if (const TSharedPtr<IMenu> Menu = GroupPromptMenu.Pin())
	{
		Menu->Dismiss();
	}
	GroupPromptMenu.Reset();
}

// ---- Layout ----

TSharedRef<SHeaderRow> SZizevaObjectPreview::MakeHeaderRow()
{
	// The arguments are filled by hand instead of with SNew, because the columns are added in a
	// loop.
	SHeaderRow::FArguments HeaderArgs;
	HeaderArgs.CanSelectGeneratedColumn(true);
	// Hands over the hidden columns the panel remembers; later changes come back through
	// OnHiddenColumnsChanged.
	HeaderArgs.HiddenColumnsList(HiddenColumns);
	HeaderArgs.OnHiddenColumnsListChanged(this, &SZizevaObjectPreview::OnHiddenColumnsChanged);

	// Width has two meanings: with bFill it is a share of the space left over, otherwise a fixed
	// width. Object at 0.38 and Decided by at 0.3 thus split the rest about 56 to 44, while Id
	// stays 64 wide.
	struct FColumnSpec
	{
		EZizevaPreviewColumn Column;
		FText Label;
		FText Tip;
		float Width;
		bool bFill;
		bool bRight;
	};
	const FColumnSpec Specs[] = {
		{EZizevaPreviewColumn::Id, LOCTEXT("ColumnId", "Id"), FText::GetEmpty(), 64.f, false, false},
		{EZizevaPreviewColumn::Object, LOCTEXT("ColumnObject", "Object"), FText::GetEmpty(), 0.38f, true, false},
		{EZizevaPreviewColumn::OnScreen, LOCTEXT("ColumnOnScreen", "On screen"), LOCTEXT("ColumnOnScreenTip", "The share of the frame it fills."), 76.f, false, true},
		{EZizevaPreviewColumn::Depth, LOCTEXT("ColumnDepth", "Depth"),
			LOCTEXT("ColumnDepthTip", "The distance of its visible pixels from the camera. \u2248 marks a distance read from its bounds."), 76.f, false, true},
		{EZizevaPreviewColumn::Bounds, LOCTEXT("ColumnBounds", "Bounds"), LOCTEXT("ColumnBoundsTip", "The share of the frame its bounds can cover."), 76.f, false, true},
		{EZizevaPreviewColumn::Reason, LOCTEXT("ColumnReason", "Reason"), FText::GetEmpty(), 92.f, false, false},
		{EZizevaPreviewColumn::DecidedBy, LOCTEXT("ColumnDecidedBy", "Decided by"), FText::GetEmpty(), 0.3f, true, false},
	};
	for (const FColumnSpec& Spec : Specs)
	{
		const FName Id = ZizevaObjectPreview::ColumnName(Spec.Column);
		SHeaderRow::FColumn::FArguments Column = SHeaderRow::Column(Id);
		Column.DefaultLabel(Spec.Label);
		if (!Spec.Tip.IsEmpty())
		{
			Column.DefaultTooltip(Spec.Tip);
		}
		if (Spec.bFill)
		{
			Column.FillWidth(Spec.Width);
		}
		else
		{
			Column.FixedWidth(Spec.Width);
		}
		if (Spec.bRight)
		{
			Column.HAlignHeader(HAlign_Right);
		}
		if (Spec.Column == EZizevaPreviewColumn::Object)
		{
			// The object column is always there: the header's menu does not offer to hide it.
			Column.ShouldGenerateWidget(true);
		}
		// Bound per column id, so the sort arrow follows SortColumn and bSortDescending without
		// the header being touched.
		Column.SortMode(MakeAttributeSP(this, &SZizevaObjectPreview::GetColumnSortMode, Id));
		Column.OnSort(this, &SZizevaObjectPreview::OnColumnSort);
		// The plus operator adds the column to the arguments; its result is not needed.
		HeaderArgs + Column;
	}
	return SArgumentNew(HeaderArgs, SHeaderRow);
}

TSharedRef<SWidget> SZizevaObjectPreview::MakeFilterBar()
{
	// The label is bound because its count changes with each run of ApplyFilters; the tip is
	// fixed.
	auto StatusSlot = [this](EZizevaIdStatus Status, FText Tip)
	{
		typename SSegmentedControl<EZizevaIdStatus>::FSlot::FSlotArguments Slot = SSegmentedControl<EZizevaIdStatus>::Slot(Status);
		if (Status == EZizevaIdStatus::Problem)
		{
			Slot.Icon(FAppStyle::GetBrush("Icons.Warning"));
		}
		Slot.Text(MakeAttributeSP(this, &SZizevaObjectPreview::StatusChipLabel, Status));
		Slot.ToolTip(Tip);
		return Slot;
	};

	return SNew(SWrapBox)
		.InnerSlotPadding(FVector2D(8.0, 4.0))
		.UseAllottedSize(true)
		+ SWrapBox::Slot()
		.VAlign(VAlign_Center)
		[
			SNew(SBox)
			.WidthOverride(220.0f)
			[
				SAssignNew(SearchBox, SSearchBox)
				.HintText(LOCTEXT("SearchHint", "Search labels and paths"))
				.OnTextChanged_Lambda([this](const FText& Text)
					{
						// Filters on each change of the text, without waiting for Enter.
						Filter.Search = Text.ToString();
						ApplyFilters();
					})
			]
		]
		+ SWrapBox::Slot()
		.VAlign(VAlign_Center)
		[
			SNew(SSegmentedControl<EZizevaIdStatus>)
			.Value_Lambda([this]() { return Filter.Status; })
			.OnValueChanged_Lambda([this](EZizevaIdStatus Value)
				{
					// The control reads its value back from Filter, so Filter.Status stays the
					// single place that holds the choice.
					Filter.Status = Value;
					ApplyFilters();
				})
			+ StatusSlot(EZizevaIdStatus::All, LOCTEXT("ChipAllTip", "Every object in the frame."))
			+ StatusSlot(EZizevaIdStatus::Own, LOCTEXT("ChipOwnTip", "Objects with an id of their own, 1 to 254."))
			+ StatusSlot(EZizevaIdStatus::NoId, LOCTEXT("ChipNoIdTip", "Objects that share id 255 or show nowhere: too small, ids ran out, hidden or not measured."))
			+ StatusSlot(EZizevaIdStatus::Never, LOCTEXT("ChipNeverTip", "Actors that never get an id."))
			+ StatusSlot(EZizevaIdStatus::Problem,
				LOCTEXT("ChipProblemTip", "Objects to check. These are Always actors and subjects without an own id, and actors whose id comes from a depth match."))
		]
		+ SWrapBox::Slot()
		.VAlign(VAlign_Center)
		[
			SNew(SComboButton)
			.ToolTipText(LOCTEXT("ReasonFilterTip", "Show or hide rows by reason."))
			.OnGetMenuContent(this, &SZizevaObjectPreview::MakeReasonsMenu)
			.ButtonContent()
			[
				SNew(STextBlock)
				.Text(this, &SZizevaObjectPreview::ReasonFilterLabel)
			]
		]
		+ SWrapBox::Slot()
		.VAlign(VAlign_Center)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(0.0f, 0.0f, 6.0f, 0.0f)
			[
				SNew(STextBlock).Text(LOCTEXT("Grouping", "Grouping"))
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				SNew(SSegmentedControl<EZizevaIdGrouping>)
				.Value_Lambda([this]() { return Filter.Grouping; })
				.OnValueChanged_Lambda([this](EZizevaIdGrouping Value)
					{
						Filter.Grouping = Value;
						ApplyFilters();
					})
				+ SSegmentedControl<EZizevaIdGrouping>::Slot(EZizevaIdGrouping::All)
				.Text(LOCTEXT("GroupingAll", "All"))
				+ SSegmentedControl<EZizevaIdGrouping>::Slot(EZizevaIdGrouping::Groups)
				.Text(LOCTEXT("GroupingGroups", "Groups"))
				.ToolTip(LOCTEXT("GroupingGroupsTip", "Only objects that group several actors."))
				+ SSegmentedControl<EZizevaIdGrouping>::Slot(EZizevaIdGrouping::Single)
				.Text(LOCTEXT("GroupingSingle", "Single"))
				.ToolTip(LOCTEXT("GroupingSingleTip", "Only objects of one actor."))
			]
		]
		+ SWrapBox::Slot()
		.VAlign(VAlign_Center)
		[
			SNew(SBox)
			.IsEnabled_Lambda([this]() { return bHasLevelSelection; })
			[
				MakeBarButton(FAppStyle::GetBrush("Icons.Level"), LOCTEXT("FromLevel", "From level"),
					LOCTEXT("FromLevelTip", "Select the rows of the actors that are selected in the level. This replaces the selection in this tab."),
					FOnClicked::CreateLambda([this]()
						{
							// Enabled through bHasLevelSelection, so the button is grey while the
							// level has nothing selected to look up.
							SelectRowsFromLevel();
							return FReply::Handled();
						}))
			]
		];
}

TSharedRef<SWidget> SZizevaObjectPreview::MakeDepthRow()
{
	// The band buttons are check boxes dressed as one segmented control. All of them can be off,
	// as when a dragged range matches no band.
	const FSegmentedControlStyle& Style = SegmentedStyle();
	// Each grid slot brings the left padding and the border adds the right one once, so gaps
	// between buttons are not doubled.
	const FMargin Uniform = Style.UniformPadding;
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(STextBlock).Text(LOCTEXT("Depth", "Depth"))
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 10.0f, 0.0f)
		[
			SNew(SBorder)
			.BorderImage(&Style.BackgroundBrush)
			.Padding(FMargin(0.0f, 0.0f, Uniform.Right, 0.0f))
			[
				SNew(SUniformGridPanel)
				.SlotPadding(FMargin(Uniform.Left, Uniform.Top, 0.0f, Uniform.Bottom))
				+ SUniformGridPanel::Slot(0, 0)
				[
					MakeBandButton(0, LOCTEXT("Foreground", "Foreground"))
				]
				+ SUniformGridPanel::Slot(1, 0)
				[
					MakeBandButton(1, LOCTEXT("Midground", "Midground"))
				]
				+ SUniformGridPanel::Slot(2, 0)
				[
					MakeBandButton(2, LOCTEXT("Background", "Background"))
				]
			]
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(STextBlock)
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Text_Lambda([this]() { return ZizevaObjectPreview::DepthText(Filter.Depth.bOpenNear ? FrameDepthNear : Filter.Depth.Near, false); })
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		.VAlign(VAlign_Center)
		[
			SAssignNew(DepthRange, SZizevaDepthRange)
			.ToolTipText(LOCTEXT("DepthRangeTip", "Drag a handle to show only the objects in a depth range. Double-click resets. Alt+click on the frame sets the far end."))
			.IsEnabled_Lambda([this]() { return HasValidDepthRange(); })
			.Range(this, &SZizevaObjectPreview::GetDepthRangeValue)
			.OnRangeChanged(this, &SZizevaObjectPreview::OnDepthRangeChanged)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(6.0f, 0.0f, 0.0f, 0.0f)
		[
			SNew(STextBlock)
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Text_Lambda([this]() { return ZizevaObjectPreview::DepthText(Filter.Depth.bOpenFar ? FrameDepthFar : Filter.Depth.Far, false); })
		];
}

TSharedRef<SWidget> SZizevaObjectPreview::MakeBandButton(int32 Band, FText Label)
{
	// Band is the button's place, 0 to 2, and not an index into DepthBands; BandEntry translates.
	// The outer places take the styles for the first and last segment. With two bands the middle
	// button is disabled, which matches BandEntry giving it no entry. The new check state is
	// ignored on click, since SelectDepthBand works out from the filter whether to set or clear
	// the band.
	const FSegmentedControlStyle& Style = SegmentedStyle();
	const FCheckBoxStyle* CheckStyle = Band == 0 ? &Style.FirstControlStyle : (Band == 2 ? &Style.LastControlStyle : &Style.ControlStyle);
	return SNew(SCheckBox)
		.HAlign(HAlign_Center)
		.Style(CheckStyle)
		.IsEnabled_Lambda([this, Band]() { return DepthBands.Num() == 3 || (DepthBands.Num() == 2 && Band != 1); })
		.IsChecked_Lambda([this, Band]() { return IsDepthBandActive(Band) ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; })
		.OnCheckStateChanged_Lambda([this, Band](ECheckBoxState) { SelectDepthBand(Band); })
		.ToolTipText(MakeAttributeSP(this, &SZizevaObjectPreview::BandTooltip, Band))
		[
			SNew(STextBlock)
			.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("SmallButtonText"))
			.Text(Label)
		];
}

FText SZizevaObjectPreview::BandTooltip(int32 Band) const
{
	// Asked again whenever the tip is read, as the bands belong to the frame shown and can change
	// with it.
	const int32 Entry = BandEntry(Band);
	if (Entry == INDEX_NONE)
	{
		return LOCTEXT("BandOffTip", "This frame has too few depths for this band.");
	}
	return FText::Format(LOCTEXT("BandTip", "Show the objects from {0} to {1}. Choose again to show every depth."),
		ZizevaObjectPreview::DepthText(DepthBands[Entry].X, false), ZizevaObjectPreview::DepthText(DepthBands[Entry].Y, false));
}

TSharedRef<SWidget> SZizevaObjectPreview::MakeBarSeparator()
{
	return SNew(SBox)
		.HeightOverride(16.0f)
		.Padding(FMargin(4.0f, 0.0f, 4.0f, 0.0f))
		[
			SNew(SSeparator)
			.Orientation(Orient_Vertical)
			.Thickness(1.0f)
		];
}

TSharedRef<SWidget> SZizevaObjectPreview::MakeFooter()
{
	// Takes a pointer to a member of FZizevaPreviewFooter and reads it through FooterTexts at each
	// update, so one helper serves every text. An empty text takes no space.
	auto TextItem = [this](FText FZizevaPreviewFooter::*Member, FText Tip)
	{
		return SNew(STextBlock)
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Text_Lambda([this, Member]() { return FooterTexts.*Member; })
			.Visibility_Lambda([this, Member]() { return (FooterTexts.*Member).IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible; })
			.ToolTipText(Tip);
	};
	// For texts that can be missing: the separator collapses together with its text, so no stray
	// line is left between two neighbors.
	auto LateSeparator = [this](FText FZizevaPreviewFooter::*Member)
	{
		return SNew(SBox)
			.Visibility_Lambda([this, Member]() { return (FooterTexts.*Member).IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible; })
			[
				MakeBarSeparator()
			];
	};
	const FText OwnIdsTip = LOCTEXT("FooterOwnIdsTip", "Objects with an own id, out of the 254 ids a frame has.");
	// Hidden and not Collapsed, so the footer keeps its height and the list above does not jump
	// when the first result arrives.
	return SNew(SHorizontalBox)
		.Visibility_Lambda([this]() { return ResultFrame.IsSet() ? EVisibility::Visible : EVisibility::Hidden; })
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(0.0f, 0.0f, 6.0f, 0.0f)
		[
			SNew(SBox)
			.WidthOverride(60.0f)
			.HeightOverride(6.0f)
			.ToolTipText(OwnIdsTip)
			[
				SNew(SProgressBar)
				.Percent_Lambda([this]() { return TOptional<float>(FooterTexts.OwnIdsFill); })
			]
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[TextItem(&FZizevaPreviewFooter::OwnIdsText, OwnIdsTip)]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeBarSeparator()]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			TextItem(&FZizevaPreviewFooter::SharedText, LOCTEXT("FooterSharedTip", "Objects that share id 255. Zizeva cannot tell them apart."))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[MakeBarSeparator()]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[TextItem(&FZizevaPreviewFooter::NeverText, LOCTEXT("FooterNeverTip", "Actors that never get an id."))]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[LateSeparator(&FZizevaPreviewFooter::UnclaimedText)]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			TextItem(&FZizevaPreviewFooter::UnclaimedText, LOCTEXT("FooterUnclaimedTip", "The share of the frame where geometry shows but no object claims it."))
		]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[LateSeparator(&FZizevaPreviewFooter::RenderTimeText)]
		+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)
		[
			TextItem(&FZizevaPreviewFooter::RenderTimeText, LOCTEXT("FooterRenderTimeTip", "How long the render of this frame took."))
		];
}

TSharedRef<SWidget> SZizevaObjectPreview::MakeFrameHeader()
{
	// One plate brush for every panel of the module's life.
	static const FSlateRoundedBoxBrush PlateBrush(FLinearColor(0.0f, 0.0f, 0.0f, 0.6f), 4.0f);
	// The plate itself lets the mouse through to the frame below, while the Fit button on it still
	// takes clicks.
	return SNew(SBorder)
		.BorderImage(&PlateBrush)
		.Padding(FMargin(8.0f, 2.0f, 2.0f, 2.0f))
		.Visibility_Lambda([this]() { return HasPicture() ? EVisibility::SelfHitTestInvisible : EVisibility::Collapsed; })
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(0.0f, 0.0f, 4.0f, 0.0f)
			[
				SNew(STextBlock)
				.Visibility(EVisibility::HitTestInvisible)
				.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("SmallText"))
				.ColorAndOpacity(FLinearColor(1.0f, 1.0f, 1.0f, 0.85f))
				.Text_Lambda([this]()
					{
						// Shows whole percents: a zoom of 1.25 reads 125%. Before the frame widget
						// exists, 100% stands in.
						FNumberFormattingOptions Options;
						Options.SetMaximumFractionalDigits(0);
						return FText::AsPercent(IdFrame.IsValid() ? IdFrame->Zoom : 1.0f, &Options);
					})
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			[
				SNew(SButton)
				.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
				.ContentPadding(FMargin(6.0f, 1.0f, 6.0f, 1.0f))
				.ToolTipText(LOCTEXT("FitTip", "Fit the frame to the view. F frames the selection. Wheel zooms, middle-drag pans."))
				.OnClicked_Lambda([this]()
					{
						if (IdFrame.IsValid())
						{
							IdFrame->ResetView();
						}
						return FReply::Handled();
					})
				[
					SNew(STextBlock)
					.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("SmallButtonText"))
					.Text(LOCTEXT("Fit", "Fit"))
				]
			]
		];
}

bool SZizevaObjectPreview::HasPicture() const
{
	// Decides between placeholder and frame header, so exactly one of the two shows at a time.
	return IdFrame.IsValid() && IdFrame->GetTexture() != nullptr;
}

// ---- Bound getters ----

FText SZizevaObjectPreview::StatusChipLabel(EZizevaIdStatus Status) const
{
	// The numbers come from the last ApplyFilters, which counts a row before it tests
	// MatchesStatusFilter. A chip can therefore show a number while its rows are filtered out of
	// the list.
	switch (Status)
	{
	case EZizevaIdStatus::All:
		return FText::Format(LOCTEXT("ChipAll", "All {0}"), FText::AsNumber(MatchCount));
	case EZizevaIdStatus::Own:
		return FText::Format(LOCTEXT("ChipOwn", "Own id {0}"), FText::AsNumber(OwnCount));
	case EZizevaIdStatus::NoId:
		return FText::Format(LOCTEXT("ChipNoId", "No id {0}"), FText::AsNumber(SharedCount));
	case EZizevaIdStatus::Never:
		return FText::Format(LOCTEXT("ChipNever", "Never {0}"), FText::AsNumber(NeverCount));
	default:
		// The Problem chip has a warning icon in place of a word, so the number alone is enough.
		return FText::AsNumber(LackingCount);
	}
}

FText SZizevaObjectPreview::ReasonFilterLabel() const
{
	if (Filter.HiddenReasons == 0)
	{
		return LOCTEXT("ReasonFilter", "Reason");
	}
	int32 Hidden = 0;
	// Each pass clears the lowest set bit, so the loop runs once per hidden reason: binary 1010
	// becomes 1000, then 0, which makes 2.
	for (uint32 Bits = Filter.HiddenReasons; Bits != 0; Bits &= Bits - 1)
	{
		++Hidden;
	}
	return FText::Format(LOCTEXT("ReasonFilterHidden", "Reason ({0} hidden)"), FText::AsNumber(Hidden));
}

FMargin SZizevaObjectPreview::GetListPadding() const
{
	if (TreeView.IsValid() && TreeView->GetNumItemsSelected() > 0 && SelectionBar.IsValid())
	{
		// The 16 covers the bar's padding of 8 above and below it. A bar 30 high reserves 46;
		// without a selection nothing is reserved.
		return FMargin(0.0f, 0.0f, 0.0f, float(SelectionBar->GetDesiredSize().Y) + 16.0f);
	}
	return FMargin(0.0f);
}

FVector2D SZizevaObjectPreview::GetDepthRangeValue() const
{
	// Without a valid depth range there is nothing to scale by, so the slider, which is disabled
	// then, shows its full width.
	if (!HasValidDepthRange())
	{
		return FVector2D(0.0, 1.0);
	}
	// An open end sits at exactly 0 or 1 and its stored depth is ignored. It thus stays at the
	// edge when another frame brings other near and far depths.
	const double Lo = Filter.Depth.bOpenNear ? 0.0 : ZizevaObjectPreview::DepthToUnit(Filter.Depth.Near, FrameDepthNear, FrameDepthFar);
	const double Hi = Filter.Depth.bOpenFar ? 1.0 : ZizevaObjectPreview::DepthToUnit(Filter.Depth.Far, FrameDepthNear, FrameDepthFar);
	return FVector2D(Lo, Hi);
}

// ---- Header and columns ----

void SZizevaObjectPreview::OnHiddenColumnsChanged()
{
	// Copies the list from the header, which has already applied the change, so that SaveSettings
	// stores the current one.
	HiddenColumns = HeaderRow.IsValid() ? HeaderRow->GetHiddenColumnIds() : TArray<FName>();
	SaveSettings();
}

void SZizevaObjectPreview::OnColumnSort(EColumnSortPriority::Type Priority, const FName& ColumnId, EColumnSortMode::Type NewMode)
{
	// An id that is not in GetColumnIds leaves sorting as it was.
	const int32 Index = GetColumnIds().IndexOfByKey(ColumnId);
	if (Index == INDEX_NONE)
	{
		return;
	}
	SortColumn = uint8(Index);
	// Anything but Descending sorts ascending, so there is no unsorted state.
	bSortDescending = NewMode == EColumnSortMode::Descending;
	ApplyFilters();
	SaveSettings();
}

EColumnSortMode::Type SZizevaObjectPreview::GetColumnSortMode(FName ColumnId) const
{
	const TArrayView<const FName> Ids = GetColumnIds();
	// SortColumn is a bare number, so it is checked before it is used as an index; one outside the
	// list puts no arrow on any column.
	if (Ids.IsValidIndex(SortColumn) && Ids[SortColumn] == ColumnId)
	{
		return bSortDescending ? EColumnSortMode::Descending : EColumnSortMode::Ascending;
	}
	return EColumnSortMode::None;
}

void SZizevaObjectPreview::OnRowExpansionChanged(FItemPtr Item, bool bExpanded)
{
	if (!Item.IsValid())
	{
		return;
	}
	// Expansion is remembered by key and not by item pointer. ApplyFilters computes the same key
	// to open a row again after it was filtered out and came back.
	const FString Key = RowKey(*Item);
	if (bExpanded)
	{
		ExpandedKeys.Add(Key);
	}
	else
	{
		ExpandedKeys.Remove(Key);
	}
}

// ---- Depth filter ----

void SZizevaObjectPreview::OnDepthRangeChanged(float Lo, float Hi, bool bCommit)
{
	// The conversions below need the frame's near and far depths, so input without a valid range
	// is dropped.
	if (!HasValidDepthRange())
	{
		return;
	}
	// An end within 0.001 of the edge counts as open, so a handle need not hit it exactly: 0.0005
	// opens the near end, 0.002 sets a limit.
	Filter.Depth.bOpenNear = Lo <= 0.001f;
	Filter.Depth.Near = ZizevaObjectPreview::UnitToDepth(Lo, FrameDepthNear, FrameDepthFar);
	Filter.Depth.bOpenFar = Hi >= 0.999f;
	Filter.Depth.Far = ZizevaObjectPreview::UnitToDepth(Hi, FrameDepthNear, FrameDepthFar);
	// Steps of a drag change Filter and the overlay but not the list. The rows are filtered and
	// sorted when the slider reports its final value.
	if (bCommit)
	{
		ApplyFilters();
	}
	UpdateOverlay();
}

int32 SZizevaObjectPreview::BandEntry(int32 Band) const
{
	// Turns a button's place into an index of DepthBands. With three bands both are the same.
	if (DepthBands.Num() == 3 && Band >= 0 && Band <= 2)
	{
		return Band;
	}
	// With two bands the middle one is missing, so Background, place 2, maps to entry 1 and
	// Midground to none.
	if (DepthBands.Num() == 2 && (Band == 0 || Band == 2))
	{
		return Band == 0 ? 0 : 1;
	}
	return INDEX_NONE;
}

bool SZizevaObjectPreview::IsDepthBandActive(int32 Band) const
{
	const int32 Entry = BandEntry(Band);
	if (Entry == INDEX_NONE)
	{
		return false;
	}
	const FVector2f& Range = DepthBands[Entry];
	const FZizevaDepthFilter& Depth = Filter.Depth;
	// The first band has to be open toward the camera and the last one open at the far end, as
	// SelectDepthBand sets them. Inner edges may differ by a thousandth: an edge at 2000 matches a
	// limit from 1998 to 2002. A range dragged close enough to a band therefore lights its button
	// as well.
	const bool bNear = Entry == 0 ? Depth.bOpenNear : (!Depth.bOpenNear && FMath::Abs(Depth.Near - Range.X) <= Range.X * 0.001f);
	const bool bFar = Entry == DepthBands.Num() - 1 ? Depth.bOpenFar : (!Depth.bOpenFar && FMath::Abs(Depth.Far - Range.Y) <= Range.Y * 0.001f);
	return bNear && bFar;
}

void SZizevaObjectPreview::SelectDepthBand(int32 Band)
{
	const int32 Entry = BandEntry(Band);
	if (Entry == INDEX_NONE)
	{
		return;
	}
	FZizevaDepthFilter& Depth = Filter.Depth;
	// Has to be asked before the filter changes, since it compares the filter with the band.
	// Choosing the active band again resets the depth filter.
	if (IsDepthBandActive(Band))
	{
		Depth = FZizevaDepthFilter();
	}
	else
	{
		Depth.Near = DepthBands[Entry].X;
		Depth.Far = DepthBands[Entry].Y;
		// The outer ends stay open, so the first band sets only a far limit and the last only a
		// near one. The middle one of three has both; a single inner edge separates two bands.
		Depth.bOpenNear = Entry == 0;
		Depth.bOpenFar = Entry == DepthBands.Num() - 1;
	}
	ApplyFilters();
	UpdateOverlay();
}

// ---- Filters and selection ----

void SZizevaObjectPreview::ApplyFilters()
{
	FilteredRows.Reset();
	MatchCount = OwnCount = SharedCount = NeverCount = LackingCount = 0;
	// One flag per entry of Rows, found by Item->Index and not by the position in the sorted list.
	// The selection check below depends on it.
	RowShown.Init(0, Rows.Num());

	for (const FItemPtr& Item : Rows)
	{
		// Rows that fail here are missing from the counts as well as from the list.
		if (!ZizevaObjectPreview::RowPassesFilter(Item->Object, Item->MemberLabels, Filter, true))
		{
			continue;
		}
		++MatchCount;
		switch (ZizevaObjectPreview::RowStatus(Item->Object))
		{
		case EZizevaIdStatus::Own:
			++OwnCount;
			break;
		case EZizevaIdStatus::Never:
			++NeverCount;
			break;
		// Every status other than Own and Never lands here, so the three counts always add up to
		// MatchCount.
		default:
			++SharedCount;
			break;
		}
		// Counted apart from the switch, because a problem row also has one of the statuses above.
		// Ten matches may be 6 own, 3 shared and 1 never, with 2 of them problems.
		if (ZizevaObjectPreview::IsProblem(Item->Object))
		{
			++LackingCount;
		}
		// Tested last, so the chosen chip narrows the list but not what was counted in this pass.
		if (ZizevaObjectPreview::MatchesStatusFilter(Item->Object, Filter.Status))
		{
			FilteredRows.Add(Item);
			if (RowShown.IsValidIndex(Item->Index))
			{
				RowShown[Item->Index] = 1;
			}
		}
	}

	// SortColumn can hold a number past the last column; it then sorts by DecidedBy instead of
	// casting to a value the enum lacks.
	const EZizevaPreviewColumn Column = EZizevaPreviewColumn(FMath::Min<uint8>(SortColumn, uint8(EZizevaPreviewColumn::DecidedBy)));
	const bool bDescending = bSortDescending;
	// Stable, so rows that compare equal keep the order they have in Rows and do not swap places
	// between refreshes.
	FilteredRows.StableSort([Column, bDescending](const FItemPtr& A, const FItemPtr& B) { return ZizevaObjectPreview::CompareRows(A->Object, B->Object, Column, bDescending); });

	// The rows and counts above are complete even without a tree; what follows only concerns the
	// widget.
	if (!TreeView.IsValid())
	{
		return;
	}
	for (const FItemPtr& Item : FilteredRows)
	{
		// Only opens rows. One whose key is missing is left as the tree has it.
		if (Item->Children.Num() > 0 && ExpandedKeys.Contains(RowKey(*Item)))
		{
			TreeView->SetItemExpansion(Item, true);
		}
	}
	// Needed because the tree watches the same FilteredRows array and does not notice by itself
	// that its content changed.
	TreeView->RequestTreeRefresh();

	bool bDeselected = false;
	{
		TGuardValue<bool> Guard(bSettingSelection, true);
		// GetSelectedItems returns a copy, so items can be deselected inside the loop.
		for (const FItemPtr& Item : TreeView->GetSelectedItems())
		{
			if (!Item.IsValid())
			{
				continue;
			}
			const FItemPtr Parent = Item->Parent.Pin();
			// A row with a MemberName is an actor inside a group and is shown or hidden with its
			// parent, so the parent's index counts. If the parent is gone, the index is invalid
			// and the row is deselected.
			const int32 Index = Item->MemberName.IsEmpty() ? Item->Index : (Parent.IsValid() ? Parent->Index : INDEX_NONE);
			if (!RowShown.IsValidIndex(Index) || RowShown[Index] == 0)
			{
				TreeView->SetItemSelection(Item, false, ESelectInfo::Direct);
				bDeselected = true;
			}
		}
	}
	// Called once, after the guard has ended, and only if a hidden row really lost its selection.
	if (bDeselected)
	{
		OnTreeSelectionChanged();
	}
}

void SZizevaObjectPreview::SetSelection(TArrayView<const FItemPtr> Items, bool bAdd, bool bDeselect)
{
	if (!TreeView.IsValid())
	{
		return;
	}
	{
		TGuardValue<bool> Guard(bSettingSelection, true);
		// With both flags false the items replace the selection. With bAdd they join it, and with
		// bDeselect they leave it, whatever bAdd says.
		if (!bAdd && !bDeselect)
		{
			TreeView->ClearSelection();
		}
		for (const FItemPtr& Item : Items)
		{
			// Null items are skipped, so callers may pass on lookups that found nothing.
			if (Item.IsValid())
			{
				TreeView->SetItemSelection(Item, !bDeselect, ESelectInfo::Direct);
			}
		}
	}
	// The guard silenced the tree's own callback, so the handler is called here, once for the
	// whole list and also when nothing changed.
	OnTreeSelectionChanged();
}

void SZizevaObjectPreview::ClearSelection()
{
	// An empty list with both flags false clears the tree and adds nothing, and the handler still
	// runs.
	SetSelection(TArrayView<const FItemPtr>(), false, false);
}

#undef LOCTEXT_NAMESPACE
