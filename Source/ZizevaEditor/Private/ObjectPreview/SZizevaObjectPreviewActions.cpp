// The panel's commands: the toolbar row, the reasons menu, the object-id menu of the tree and the frame, the
// selection bar with its tag actions, the group-name prompt and the panel's keyboard shortcuts.
#include "ObjectPreview/SZizevaObjectPreview.h"

#include "Brushes/SlateRoundedBoxBrush.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "GameFramework/Actor.h"
#include "InputCoreTypes.h"
#include "Layout/WidgetPath.h"
#include "Styling/AppStyle.h"
#include "Styling/StyleColors.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Images/SThrobber.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Input/SSegmentedControl.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STreeView.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "ObjectIds/ZizevaObjectChoiceMenu.h"
#include "ObjectIds/ZizevaObjectRules.h"

// Turns clicks and keys into calls on the panel: each command changes a setting, the selection or
// the id tags of actors, and then has the result drawn again. Display settings such as opacity and
// isolate go through UpdateOverlay and SaveSettings without a new render, while tag changes go
// through ZizevaObjectRules and end in RefreshAtPlayhead. The tree's selection is the shared state
// behind the bar, the menus and the prompt, and it is read when a command runs, not when its
// widget is built. Naming a group takes two steps: PromptGroupName gathers a name and
// ApplyGroupName checks and writes it.
#define LOCTEXT_NAMESPACE "SZizevaObjectPreview"

namespace
{
	/** The menu icon of each reason, indexed by the reason's value. */
	const TCHAR* ReasonIcon(EZizevaIdReason Reason)
	{
		// Always, Never and Group have no case here and would yield null, because ReasonMenuIcon
		// answers them before it asks this function. A new reason needs a case in one of the two
		// switches, or it reaches the menu without an icon name.
		switch (Reason)
		{
		case EZizevaIdReason::Subject:
			return TEXT("Icons.SkeletalMesh");
		case EZizevaIdReason::Measured:
			return TEXT("Icons.Fullscreen");
		case EZizevaIdReason::BelowMin:
			return TEXT("Icons.MinusCircle");
		case EZizevaIdReason::Shared:
			return TEXT("Icons.AlertCircle");
		case EZizevaIdReason::NotMeasured:
			return TEXT("Icons.Help");
		case EZizevaIdReason::NoPixels:
			return TEXT("Icons.XCircle");
		default:
			return nullptr;
		}
	}

	// Picks a reason's icon from one of two sources. Reasons that match an id choice borrow that
	// choice's icon, so the reasons menu and the object-id menu show the same picture for the same
	// idea; the others are looked up by name in the app style.
	FSlateIcon ReasonMenuIcon(EZizevaIdReason Reason)
	{
		switch (Reason)
		{
		case EZizevaIdReason::Always:
			return ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Always);
		case EZizevaIdReason::Never:
			return ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Never);
		case EZizevaIdReason::Group:
			return ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Group);
		default:
			return FSlateIcon(FAppStyle::GetAppStyleSetName(), ReasonIcon(Reason));
		}
	}

	/** The opacity box shows whole percents with a unit and reads a typed number with or without it. */
	struct FOpacityTypeInterface : TDefaultNumericTypeInterface<float>
	{
		// Shares the formatter with OpacityDisplayText, so the text in the box and the text other
		// callers get from that function cannot drift apart.
		virtual FString ToString(const float& Value) const override { return SZizevaObjectPreview::OpacityDisplayText(Value).ToString(); }
		virtual TOptional<float> FromString(const FString& InString, const float& ExistingValue) override
		{
			// Trims twice because a space can stand on either side of the unit: " 45 % " becomes
			// "45 %", then "45 " once the sign is gone, then "45" for the base parser. Without
			// this step the box could not read back the text that ToString writes.
			FString Text = InString.TrimStartAndEnd();
			Text.RemoveFromEnd(TEXT("%"));
			return TDefaultNumericTypeInterface<float>::FromString(Text.TrimStartAndEnd(), ExistingValue);
		}
	};

	bool IsVisibleKind(EVisibility Visibility)
	{
		// The two hit-test-invisible kinds still draw on screen, so they count as visible here; a
		// plain comparison with Visible would reject them.
		return Visibility != EVisibility::Hidden && Visibility != EVisibility::Collapsed;
	}
}

// ---- Toolbar ----

TSharedRef<SWidget> SZizevaObjectPreview::MakeToolbar()
{
	FToolBarBuilder Toolbar(nullptr, FMultiBoxCustomization::None, nullptr, false);
	// Disabled while a render runs, so the button cannot ask for a second one on top of it.
	Toolbar.AddToolBarButton(FUIAction(FExecuteAction::CreateSP(this, &SZizevaObjectPreview::RefreshAtPlayhead),
								 FCanExecuteAction::CreateLambda([this]() { return !bRendering; })),
		NAME_None, LOCTEXT("Refresh", "Refresh"), LOCTEXT("RefreshTip", "Render the object ids again at the playhead."),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.Refresh"));
	Toolbar.AddToolBarButton(FUIAction(FExecuteAction::CreateLambda([this]()
											 {
												 bFollowPlayhead = !bFollowPlayhead;
												 // Cleared on switching on as well as off, so a frame
												 // remembered from an earlier period of following
												 // does not carry over into the next one. This has to
												 // come before the timer starts.
												 FollowFrame.Reset();
												 // Switching off just clears the flag; no call here
												 // stops a timer that is already running.
												 if (bFollowPlayhead)
												 {
													 StartFollowTimer();
												 }
												 SaveSettings();
											 }),
								 FCanExecuteAction(), FIsActionChecked::CreateLambda([this]() { return bFollowPlayhead; })),
		NAME_None, LOCTEXT("Follow", "Follow playhead"), LOCTEXT("FollowTip", "Render again when the playhead stops on another frame for 0.4 s."),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "EditorViewport.ToggleRealTime"), EUserInterfaceActionType::ToggleButton);
	Toolbar.AddSeparator();
	Toolbar.AddWidget(
		SNew(SBox)
		.VAlign(VAlign_Center)
		[
			SNew(SSegmentedControl<EZizevaIdOverlay>)
			.Value_Lambda([this]() { return OverlayMode; })
			.OnValueChanged_Lambda([this](EZizevaIdOverlay Value)
				{
					// The mode must be stored before UpdateOverlay, which takes no argument and so
					// has to work from the panel's state. The same order holds for opacity and
					// isolate below.
					OverlayMode = Value;
					UpdateOverlay();
					SaveSettings();
				})
			+ SSegmentedControl<EZizevaIdOverlay>::Slot(EZizevaIdOverlay::Off)
			.Text(LOCTEXT("OverlayOff", "Off"))
			.ToolTip(LOCTEXT("OverlayOffTip", "Show the frame without ids."))
			+ SSegmentedControl<EZizevaIdOverlay>::Slot(EZizevaIdOverlay::Tint)
			.Text(LOCTEXT("OverlayTint", "Tint"))
			.ToolTip(LOCTEXT("OverlayTintTip", "Tint every id in its own color."))
			+ SSegmentedControl<EZizevaIdOverlay>::Slot(EZizevaIdOverlay::IdMap)
			.Text(LOCTEXT("OverlayIdMap", "Id map"))
			.ToolTip(LOCTEXT("OverlayIdMapTip", "Show only the flat id colors, without the frame: what Zizeva receives."))
		]);
	// Opacity is kept as a fraction from 0 to 1 while the box works in percent, so each callback
	// converts. The read side rounds to the nearest whole percent: a stored 0.294 gives 29.4, then
	// 29.9 after adding a half, and shows as 29. The box is enabled for Tint alone, as the other
	// modes do not use the strength.
	Toolbar.AddWidget(
		SNew(SBox)
		.VAlign(VAlign_Center)
		.Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))
		.ToolTipText(LOCTEXT("OpacityTip", "The strength of the Tint overlay."))
		[
			SNew(SSpinBox<float>)
			.MinDesiredWidth(56.0f)
			.MinValue(0.0f)
			.MaxValue(100.0f)
			.Delta(1.0f)
			.MinFractionalDigits(0)
			.MaxFractionalDigits(0)
			.Value_Lambda([this]() { return FMath::FloorToFloat(Opacity * 100.0f + 0.5f); })
			.TypeInterface(MakeShared<FOpacityTypeInterface>())
			.IsEnabled_Lambda([this]() { return OverlayMode == EZizevaIdOverlay::Tint; })
			.OnValueChanged_Lambda([this](float Value)
				{
					// Runs for every step while the user drags, so it updates the picture but
					// leaves the settings unsaved; the commit handler below saves once at the end.
					// A value of 45 is stored as 0.45.
					Opacity = FMath::Clamp(Value * 0.01f, 0.0f, 1.0f);
					UpdateOverlay();
				})
			.OnValueCommitted_Lambda([this](float Value, ETextCommit::Type)
				{
					// Repeats the conversion instead of relying on an earlier change event, so the
					// committed value is the one that gets saved.
					Opacity = FMath::Clamp(Value * 0.01f, 0.0f, 1.0f);
					UpdateOverlay();
					SaveSettings();
				})
		]);
	Toolbar.AddToolBarButton(FUIAction(FExecuteAction::CreateLambda([this]()
											 {
												 bIsolate = !bIsolate;
												 UpdateOverlay();
												 SaveSettings();
											 }),
								 FCanExecuteAction(), FIsActionChecked::CreateLambda([this]() { return bIsolate; })),
		NAME_None, LOCTEXT("Isolate", "Isolate"), LOCTEXT("IsolateTip", "Dim every object outside the selection, so the selection stands out (I)."),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Sequencer.TrackIsolate"), EUserInterfaceActionType::ToggleButton);

	return SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush("Brushes.Panel"))
		.Padding(0.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			.VAlign(VAlign_Center)
			[
				Toolbar.MakeWidget()
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.MaxWidth(420.0f)
			.VAlign(VAlign_Center)
			.Padding(8.0f, 0.0f)
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot()
				.AutoWidth()
				.VAlign(VAlign_Center)
				.Padding(0.0f, 0.0f, 6.0f, 0.0f)
				[
					SNew(SCircularThrobber)
					.Radius(7.0f)
					.Visibility_Lambda([this]() { return bRendering ? EVisibility::Visible : EVisibility::Collapsed; })
				]
				+ SHorizontalBox::Slot()
				.FillWidth(1.0f)
				.VAlign(VAlign_Center)
				[
					SNew(STextBlock)
					.OverflowPolicy(ETextOverflowPolicy::Ellipsis)
					.Text(this, &SZizevaObjectPreview::GetStatusText)
					.ToolTipText(this, &SZizevaObjectPreview::GetStatusText)
					.ColorAndOpacity_Lambda([this]()
						{
							// The error color needs both a problem text and no render in progress.
							// While a new render runs, a problem left from the previous one is not
							// painted as an error.
							return bRendering || ProblemText.IsEmpty() ? FSlateColor::UseSubduedForeground() : FSlateColor(FStyleColors::Error);
						})
				]
			]
		];
}

// Expects percent, not the stored fraction: 45.0 gives "45 %", whereas 0.45 would round down to "0
// %".
FText SZizevaObjectPreview::OpacityDisplayText(float Value)
{
	return FText::Format(LOCTEXT("OpacityValue", "{0} %"), FText::AsNumber(FMath::RoundToInt(Value)));
}

// ---- Menus ----

TSharedRef<SWidget> SZizevaObjectPreview::MakeReasonsMenu()
{
	// The first argument keeps the menu open after a click, so several reasons can be switched in
	// one visit.
	FMenuBuilder Menu(false, nullptr, nullptr, false, &FAppStyle::Get(), true);
	Menu.BeginSection("ZizevaReasons", LOCTEXT("ReasonsSection", "Show reasons"));
	// The entries hold a weak pointer because an open menu is a separate popup and must not keep
	// the panel alive or call into one that is gone. Each action pins it and does nothing if that
	// fails.
	const TWeakPtr<SZizevaObjectPreview> WeakPanel = StaticCastSharedRef<SZizevaObjectPreview>(AsShared());
	for (const EZizevaIdReason Reason : ZizevaObjectPreview::ReasonOrder())
	{
		// Each reason owns one bit of HiddenReasons, at the position of its enum value: value 3
		// gives 1 << 3, which is 8. The mask keeps the shift inside 32 bits, so the values must
		// stay below 32 for two reasons not to share a bit.
		const uint32 Bit = 1u << (uint8(Reason) & 31);
		Menu.AddMenuEntry(ZizevaObjectPreview::ReasonLabel(Reason), ZizevaObjectPreview::ReasonWhy(Reason), ReasonMenuIcon(Reason),
			FUIAction(FExecuteAction::CreateLambda([WeakPanel, Bit]()
						  {
							  if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
							  {
								  // Exclusive-or flips this one bit and leaves the other reasons
								  // alone: a mask of 8 with bit 8 becomes 0, and the next click
								  // makes it 8 again.
								  Panel->Filter.HiddenReasons ^= Bit;
								  Panel->ApplyFilters();
							  }
						  }),
				FCanExecuteAction(), FIsActionChecked::CreateLambda([WeakPanel, Bit]()
										 {
											 const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin();
											 // The mask stores what is hidden, so the check mark
											 // is the inverse: a clear bit means the rows are
											 // shown. A mask of zero therefore shows every reason.
											 return Panel.IsValid() && (Panel->Filter.HiddenReasons & Bit) == 0;
										 })),
			NAME_None, EUserInterfaceActionType::ToggleButton);
	}
	Menu.EndSection();
	Menu.AddMenuSeparator();
	Menu.AddMenuEntry(LOCTEXT("ShowAllReasons", "Show all"), LOCTEXT("ShowAllReasonsTip", "Show the rows of every reason."),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.Check"),
		FUIAction(FExecuteAction::CreateLambda([WeakPanel]()
					  {
						  if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
						  {
							  Panel->Filter.HiddenReasons = 0;
							  Panel->ApplyFilters();
						  }
					  }),
			FCanExecuteAction::CreateLambda([WeakPanel]()
				{
					// Enabled when at least one bit is set, as there is nothing to show again
					// otherwise.
					const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin();
					return Panel.IsValid() && Panel->Filter.HiddenReasons != 0;
				})),
		NAME_None, EUserInterfaceActionType::Button);
	return Menu.MakeWidget();
}

// Builds one menu for both the tree and the frame. Its actions work on the tree's selection, so a
// caller has to make sure the wanted rows are selected before calling.
TSharedRef<SWidget> SZizevaObjectPreview::MakeObjectIdMenu()
{
	const TWeakPtr<SZizevaObjectPreview> WeakPanel = StaticCastSharedRef<SZizevaObjectPreview>(AsShared());
	// A function instead of a ready list: the actors are looked up when an entry needs them, so no
	// raw actor pointers are stored in the menu while it is open.
	const FZizevaActorSource Actors = [WeakPanel]()
	{
		const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin();
		return Panel.IsValid() ? Panel->GetSelectedRowActors() : TArray<AActor*>();
	};
	const TFunction<void()> Refresh = [WeakPanel]()
	{
		if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
		{
			Panel->RefreshAtPlayhead();
		}
	};
	// Stays true when every selected row has a member name, and a single row without one turns it
	// off. It would also stay true for an empty selection, but both callers make or require a
	// selection first. It is worked out once, as the menu is built.
	bool bAllMembers = true;
	if (TreeView.IsValid())
	{
		for (const FItemPtr& Item : TreeView->GetSelectedItems())
		{
			bAllMembers &= Item.IsValid() && !Item->MemberName.IsEmpty();
		}
	}

	FMenuBuilder Menu(true, nullptr, nullptr, false, &FAppStyle::Get(), true);
	Menu.BeginSection("ZizevaObjectId", LOCTEXT("ObjectIdSection", "Object id"));
	for (const FZizevaObjectChoice& Choice : ZizevaObjectChoiceMenu::GetChoices())
	{
		// Just the wording depends on the selection. The entry still applies the Single choice,
		// with the same icon, tooltip and id.
		const FText Label = Choice.Choice == EZizevaIdChoice::Single && bAllMembers ? LOCTEXT("RemoveFromGroup", "Remove from group") : Choice.Label;
		Menu.AddMenuEntry(Label, Choice.Tooltip, ZizevaObjectChoiceMenu::ChoiceIcon(Choice.Choice),
			ZizevaObjectChoiceMenu::MakeChoiceAction(Actors, Choice.Choice, FString(), Refresh), Choice.Id, EUserInterfaceActionType::RadioButton);
	}
	Menu.AddMenuEntry(LOCTEXT("GroupMenu", "Group\u2026"), LOCTEXT("GroupMenuTip", "Name a group for the selected objects (Ctrl+G)."),
		ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Group),
		FUIAction(FExecuteAction::CreateLambda([WeakPanel]()
			{
				const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin();
				if (!Panel.IsValid())
				{
					return;
				}
				// The prompt opens once the menu has closed, at the cursor.
				Panel->RegisterActiveTimer(0.0f, FWidgetActiveTimerDelegate::CreateLambda([WeakPanel](double, float)
					{
						// Pinned again because this runs on a later tick than the click, when the
						// panel may be gone. No anchor is passed, so the prompt falls back to the
						// cursor position.
						if (const TSharedPtr<SZizevaObjectPreview> Later = WeakPanel.Pin())
						{
							Later->PromptGroupName(nullptr);
						}
						// Stops after the first run; continuing would open the prompt again on
						// every tick.
						return EActiveTimerReturnType::Stop;
					}));
			})),
		NAME_None, EUserInterfaceActionType::Button);
	// The delegate runs when the submenu is opened, after this function has returned, so it
	// captures Actors and Refresh by value.
	Menu.AddSubMenu(ZizevaObjectChoiceMenu::GroupAsLabel(), ZizevaObjectChoiceMenu::GroupAsTooltip(),
		FNewMenuDelegate::CreateLambda([Actors, Refresh](FMenuBuilder& SubMenu) { ZizevaObjectChoiceMenu::BuildGroupAsMenu(SubMenu, Actors, Refresh); }), false,
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.GroupActors"), true);
	Menu.EndSection();

	Menu.BeginSection("ZizevaObjectSelection", LOCTEXT("LevelSelectionSection", "Level selection"));
	Menu.AddMenuEntry(LOCTEXT("SelectInLevel", "Select in level"),
		LOCTEXT("SelectInLevelTip", "Select the actors of the selected rows in the level. This replaces the level selection."),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.SelectInViewport"), FUIAction(FExecuteAction::CreateLambda([WeakPanel]()
																					  {
																						  if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
																						  {
																							  Panel->SelectRowsInLevel();
																						  }
																					  })),
		NAME_None, EUserInterfaceActionType::Button);
	Menu.AddMenuEntry(LOCTEXT("FromLevel", "From level"),
		LOCTEXT("FromLevelTip", "Select the rows of the actors that are selected in the level. This replaces the selection in this tab."),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), "Icons.Level"),
		FUIAction(FExecuteAction::CreateLambda([WeakPanel]()
					  {
						  if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
						  {
							  Panel->SelectRowsFromLevel();
						  }
					  }),
			FCanExecuteAction::CreateLambda([WeakPanel]()
				{
					// Greyed out without a level selection, since the action replaces the rows
					// selected in this tab.
					const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin();
					return Panel.IsValid() && Panel->bHasLevelSelection;
				})),
		NAME_None, EUserInterfaceActionType::Button);
	Menu.EndSection();
	return Menu.MakeWidget();
}

TSharedPtr<SWidget> SZizevaObjectPreview::OnTreeContextMenu()
{
	if (TreeView.IsValid() && TreeView->GetNumItemsSelected() > 0)
	{
		return MakeObjectIdMenu();
	}
	// A null widget tells the tree view to open no menu, here for a right-click with nothing
	// selected.
	return nullptr;
}

TSharedPtr<SWidget> SZizevaObjectPreview::OnFrameContextMenu(TOptional<FIntPoint> Pixel)
{
	// Goes from the pixel to an object number and from there to a tree row. A pixel that leads to
	// no row, such as one outside every listed object, opens no menu.
	const FItemPtr Row = RowForObjectNumber(RowNumberAt(Pixel));
	if (!Row.IsValid())
	{
		return nullptr;
	}
	// Right-clicking a row that is already selected keeps the whole selection; any other row
	// replaces it. With three rows selected, a click on one of them opens a menu for all three,
	// while a click on a fourth opens it for that one alone.
	if (!TreeView.IsValid() || !TreeView->IsItemSelected(Row))
	{
		SetSelection(TArray<FItemPtr>{Row}, false, false);
	}
	return MakeObjectIdMenu();
}

// ---- Selection bar and tag actions ----

TSharedRef<SWidget> SZizevaObjectPreview::MakeSelectionBar()
{
	// Static because the border keeps a pointer to the brush and not a copy, so the brush has to
	// outlive the bar.
	static const FSlateRoundedBoxBrush BarBrush(FStyleColors::Dropdown, 4.0f, FStyleColors::DropdownOutline, 1.0f);
	auto ChoiceButton = [this](FText Label, FText Tip, EZizevaIdChoice Choice)
	{
		return MakeBarButton(nullptr, Label, Tip, FOnClicked::CreateLambda([this, Choice]()
			{
				ApplyChoiceToSelection(Choice);
				return FReply::Handled();
			}));
	};

	// Kept in a member because the Ctrl+G shortcut also opens the prompt at this button. The click
	// handler reads the member when it runs, by which time it has been assigned.
	GroupButton = MakeBarButton(ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Group).GetIcon(), LOCTEXT("GroupButton", "Group\u2026"),
		LOCTEXT("GroupButtonTip", "List the selected objects as one object with one id (Ctrl+G)."), FOnClicked::CreateLambda([this]()
			{
				PromptGroupName(GroupButton);
				return FReply::Handled();
			}));

	// The bar is Hidden, not Collapsed, without a selection, so it keeps its space and the layout
	// around it does not jump. Its wrap width follows the tree's last laid-out width less 32, but
	// never under 160: a tree 500 wide gives 468, one 150 wide gives 160.
	SelectionBar = SNew(SBorder)
		.BorderImage(&BarBrush)
		.Padding(FMargin(8.0f, 4.0f))
		.Visibility_Lambda([this]() { return TreeView.IsValid() && TreeView->GetNumItemsSelected() > 0 ? EVisibility::Visible : EVisibility::Hidden; })
		[
			SNew(SWrapBox)
			.InnerSlotPadding(FVector2D(4.0, 4.0))
			.PreferredSize_Lambda([this]() { return TreeView.IsValid() ? FMath::Max(float(TreeView->GetCachedGeometry().GetLocalSize().X) - 32.0f, 160.0f) : 160.0f; })
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock).Text(this, &SZizevaObjectPreview::SelectedCountText)
			]
			+ SWrapBox::Slot().VAlign(VAlign_Center)[MakeBarSeparator()]
			+ SWrapBox::Slot().VAlign(VAlign_Center)[GroupButton.ToSharedRef()]
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				ChoiceButton(LOCTEXT("Ungroup", "Ungroup"),
					LOCTEXT("UngroupTip",
						"List each selected actor on its own. Adds the tag Zizeva.Single. Group rules, folder groups and environment groups skip these actors. Always and Never rules still apply."),
					EZizevaIdChoice::Single)
			]
			+ SWrapBox::Slot().VAlign(VAlign_Center)[MakeBarSeparator()]
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				ChoiceButton(LOCTEXT("Always", "Always"), LOCTEXT("AlwaysTip", "Always give the selected actors an id. Adds the tag Zizeva.Always."), EZizevaIdChoice::Always)
			]
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				ChoiceButton(LOCTEXT("Never", "Never"), LOCTEXT("NeverTip", "Never give the selected actors an id. Adds the tag Zizeva.Never."), EZizevaIdChoice::Never)
			]
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				ChoiceButton(LOCTEXT("Automatic", "Automatic"), LOCTEXT("AutomaticTip", "Remove the Zizeva id tags. The capture and the project rules decide."),
					EZizevaIdChoice::Automatic)
			]
			+ SWrapBox::Slot().VAlign(VAlign_Center)[MakeBarSeparator()]
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				MakeBarButton(FAppStyle::GetBrush("Icons.SelectInViewport"), LOCTEXT("SelectInLevel", "Select in level"),
					LOCTEXT("SelectInLevelTip", "Select the actors of the selected rows in the level. This replaces the level selection."), FOnClicked::CreateLambda([this]()
						{
							SelectRowsInLevel();
							return FReply::Handled();
						}))
			]
			+ SWrapBox::Slot()
			.VAlign(VAlign_Center)
			[
				MakeBarButton(FAppStyle::GetBrush("Icons.X"), FText::GetEmpty(), LOCTEXT("ClearSelectionTip", "Clear the selection (Esc)."), FOnClicked::CreateLambda([this]()
					{
						ClearSelection();
						return FReply::Handled();
					}))
			]
		];
	return SelectionBar.ToSharedRef();
}

// Either part may be left out: a null icon makes a text button and an empty label an icon button.
// The image holds on to the brush pointer, so the brush must live as long as the button.
TSharedRef<SWidget> SZizevaObjectPreview::MakeBarButton(const FSlateBrush* Icon, FText Label, FText Tip, FOnClicked OnClicked)
{
	const TSharedRef<SHorizontalBox> Content = SNew(SHorizontalBox);
	if (Icon != nullptr)
	{
		// The gap to the right of the icon exists to separate it from the label, so it drops to
		// zero when there is no label and the icon stays centered.
		Content->AddSlot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(0.0f, 0.0f, Label.IsEmpty() ? 0.0f : 4.0f, 0.0f)
			[
				SNew(SImage)
				.Image(Icon)
				.ColorAndOpacity(FSlateColor::UseForeground())
			];
	}
	if (!Label.IsEmpty())
	{
		Content->AddSlot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>("SmallButtonText"))
				.Text(Label)
			];
	}
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("SimpleButton"))
		.ContentPadding(FMargin(4.0f, 2.0f))
		.ToolTipText(Tip)
		.OnClicked(OnClicked)
		[
			Content
		];
}

FText SZizevaObjectPreview::SelectedCountText() const
{
	const int32 Items = TreeView.IsValid() ? TreeView->GetNumItemsSelected() : 0;
	// Rows and actors are counted separately because the numbers can differ. Two rows with five
	// actors read "2 selected · 5 actors", and a count of one picks the singular word.
	return FText::Format(LOCTEXT("SelectedCount", "{0} selected \u00b7 {1} {1}|plural(one=actor,other=actors)"), FText::AsNumber(Items), CountSelectedActors());
}

void SZizevaObjectPreview::ApplyChoiceToSelection(EZizevaIdChoice Choice)
{
	const TArray<AActor*> Actors = GetSelectedRowActors();
	// An empty selection ends here, before any tag is written and before a render is started for
	// nothing.
	if (Actors.IsEmpty())
	{
		return;
	}
	// The name is empty because the choices that come through here are not groups; a group goes
	// through ApplyGroupName, which supplies one. The render follows the write, so that the
	// picture and the rows reflect the new tags.
	ZizevaObjectRules::SetObjectIdChoice(Actors, Choice, FString());
	RefreshAtPlayhead();
}

namespace
{
	/** The group name the prompt offers for actors: from the groups they are in, their labels and their folders. */
	FString SuggestedGroupNameFor(const TArray<AActor*>& Actors)
	{
		// Labels and Folders get one entry per actor, but GroupNames gets one just for actors
		// tagged into a group. Its indexes therefore do not line up with the other two. Repeated
		// names are kept.
		TArray<FString> GroupNames;
		TArray<FString> Labels;
		TArray<FString> Folders;
		for (const AActor* Actor : Actors)
		{
			FString GroupName;
			// One call does two jobs: it reports the choice the tags stand for and fills in the
			// group name, which is used when that choice is Group.
			if (ZizevaObjectRules::ChoiceFromTags(Actor->Tags, &GroupName) == EZizevaIdChoice::Group)
			{
				GroupNames.Add(GroupName);
			}
			Labels.Add(Actor->GetActorLabel());
			// An actor in no outliner folder gives no folder (not the text of an empty name).
			const FName Folder = Actor->GetFolderPath();
			Folders.Add(Folder.IsNone() ? FString() : Folder.ToString());
		}
		return ZizevaObjectPreview::SuggestGroupName(GroupNames, Labels, Folders);
	}
}

// Builds the prompt, opens it as a popup and returns at once; the answer arrives later through
// Accept. The actors read here serve the suggestion and the count in the text, while
// ApplyGroupName reads the selection again at confirmation.
void SZizevaObjectPreview::PromptGroupName(TSharedPtr<SWidget> Anchor)
{
	const TArray<AActor*> Actors = GetSelectedRowActors();
	if (Actors.IsEmpty() || !FSlateApplication::IsInitialized())
	{
		return;
	}
	const FString Suggested = SuggestedGroupNameFor(Actors);
	// Without an editor there is no world to list, and a null world is passed on instead.
	const TArray<FString> Existing = ZizevaObjectRules::ListGroupNames(GEditor != nullptr ? GEditor->GetEditorWorldContext().World() : nullptr);
	// The text box and the Group button share this string through their lambdas, and it has to
	// survive the return from this function. Starting it at the suggestion lets the user confirm
	// without typing.
	const TSharedRef<FString> Name = MakeShared<FString>(Suggested);
	const TWeakPtr<SZizevaObjectPreview> WeakPanel = StaticCastSharedRef<SZizevaObjectPreview>(AsShared());
	auto Accept = [WeakPanel](const FString& Chosen)
	{
		if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
		{
			Panel->ApplyGroupName(Chosen);
		}
	};

	const TSharedRef<SWrapBox> ExistingBox = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(4.0, 4.0));
	for (const FString& Group : Existing)
	{
		ExistingBox->AddSlot()
		[
			SNew(SButton)
			.ToolTipText(FText::Format(LOCTEXT("JoinGroupTip", "Add the selected actors to {0}."), FText::FromString(Group)))
			.OnClicked_Lambda([Accept, Group]()
				{
					// Joins the group named on the button directly, whatever the text box holds at
					// that moment.
					Accept(Group);
					return FReply::Handled();
				})
			[
				SNew(STextBlock).Text(FText::FromString(Group))
			]
		];
	}

	// Remembered so that the box can take the keyboard focus once the popup is open.
	TSharedPtr<SEditableTextBox> NameBox;
	const TSharedRef<SWidget> Content = SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush("Menu.Background"))
		.Padding(10.0f)
		[
			SNew(SBox)
			.WidthOverride(320.0f)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot()
				.AutoHeight()
				[
					SNew(STextBlock)
					.AutoWrapText(true)
					.Text(FText::Format(LOCTEXT("GroupPrompt", "List {0} {0}|plural(one=actor,other=actors) as one object with one id. Adds the tag Zizeva.Group.<name>."),
						Actors.Num()))
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(0.0f, 8.0f, 0.0f, 8.0f)
				[
					SAssignNew(NameBox, SEditableTextBox)
					.Text(FText::FromString(Suggested))
					.HintText(LOCTEXT("GroupHint", "Group name"))
					.SelectAllTextWhenFocused(true)
					.OnTextChanged_Lambda([Name](const FText& Text) { *Name = Text.ToString(); })
					.OnTextCommitted_Lambda([Name, Accept](const FText& Text, ETextCommit::Type Commit)
						{
							*Name = Text.ToString();
							// A text box also commits when it loses focus, for example when the
							// user clicks Cancel. Accepting any commit would then create the group
							// anyway, so just Enter counts.
							if (Commit == ETextCommit::OnEnter)
							{
								Accept(*Name);
							}
						})
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(0.0f, 0.0f, 0.0f, 4.0f)
				[
					SNew(STextBlock)
					.Text(LOCTEXT("ExistingGroups", "Existing groups"))
					.ColorAndOpacity(FSlateColor::UseSubduedForeground())
					.Visibility(Existing.IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible)
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				[
					ExistingBox
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.HAlign(HAlign_Right)
				.Padding(0.0f, 10.0f, 0.0f, 0.0f)
				[
					SNew(SHorizontalBox)
					+ SHorizontalBox::Slot()
					.AutoWidth()
					.Padding(0.0f, 0.0f, 6.0f, 0.0f)
					[
						SNew(SButton)
						.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>("PrimaryButton"))
						.IsEnabled_Lambda([Name]() { return ZizevaObjectChoiceMenu::CanConfirmGroupName(*Name); })
						.ToolTipText_Lambda([Name]() { return ZizevaObjectChoiceMenu::GroupNameRefusal(*Name); })
						.OnClicked_Lambda([Name, Accept]()
							{
								Accept(*Name);
								return FReply::Handled();
							})
						[
							SNew(STextBlock).Text(LOCTEXT("GroupApply", "Group"))
						]
					]
					+ SHorizontalBox::Slot()
					.AutoWidth()
					[
						SNew(SButton)
						.OnClicked_Lambda([WeakPanel]()
							{
								if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
								{
									// The panel holds the menu weakly, so a prompt that has
									// already closed makes this a no-op.
									if (const TSharedPtr<IMenu> Menu = Panel->GroupPromptMenu.Pin())
									{
										Menu->Dismiss();
									}
								}
								return FReply::Handled();
							})
						[
							SNew(STextBlock).Text(LOCTEXT("GroupCancel", "Cancel"))
						]
					]
				]
			]
		];

	FSlateApplication& Slate = FSlateApplication::Get();
	// Starts with the cursor and an empty size as the fallback. The anchor replaces them when it
	// is visible and has a width; a button that has never been laid out has a cached width of zero
	// and no usable position. The size goes to PushMenu as well, so that the popup can be placed
	// around the button instead of over it.
	FVector2D Location = Slate.GetCursorPos();
	FVector2D Size(0.0, 0.0);
	if (Anchor.IsValid() && IsVisibleKind(Anchor->GetVisibility()) && Anchor->GetCachedGeometry().GetLocalSize().X > 0.0)
	{
		Location = FVector2D(Anchor->GetCachedGeometry().GetAbsolutePosition());
		Size = FVector2D(Anchor->GetCachedGeometry().GetAbsoluteSize());
	}
	GroupPromptMenu = Slate.PushMenu(AsShared(), FWidgetPath(), Content, Location, FPopupTransitionEffect(FPopupTransitionEffect::TypeInPopup), true, Size);
	// Has to follow PushMenu, because a widget can take focus once it is part of a window. The box
	// selects its text on focus, so the first key typed replaces the suggestion.
	Slate.SetKeyboardFocus(NameBox, EFocusCause::SetDirectly);
}

// The common end for the Group button, the Enter key and the existing-group buttons. It trims
// first, so " Car " is checked and written as "Car". The name is tested again here because Enter
// and the existing-group buttons do not pass through the enabled state of the Group button.
void SZizevaObjectPreview::ApplyGroupName(const FString& InName)
{
	const FString Name = InName.TrimStartAndEnd();
	// A name too long for a group tag is refused like a blank one: nothing is written and the prompt stays.
	if (!ZizevaObjectChoiceMenu::CanConfirmGroupName(Name))
	{
		return;
	}
	ZizevaObjectRules::SetObjectIdChoice(GetSelectedRowActors(), EZizevaIdChoice::Group, Name);
	// The pin fails harmlessly when the prompt is already closed, and the render below still runs.
	if (const TSharedPtr<IMenu> Menu = GroupPromptMenu.Pin())
	{
		Menu->Dismiss();
	}
	RefreshAtPlayhead();
}

// ---- Keys ----

bool SZizevaObjectPreview::IsTyping() const
{
	// The search box is tested with its descendants because the focus sits on the editable text
	// inside it, not on the box itself.
	if (SearchBox.IsValid() && SearchBox->HasAnyUserFocusOrFocusedDescendants())
	{
		return true;
	}
	if (!FSlateApplication::IsInitialized())
	{
		return false;
	}
	const TSharedPtr<SWidget> Focused = FSlateApplication::Get().GetKeyboardFocusedWidget();
	return Focused.IsValid() && Focused->GetType() == FName(TEXT("SEditableText"));
}

// Key events rise from the focused widget to its parents, so a child that handles a key keeps it
// from arriving here. Whatever is left unhandled goes on to the panel's own parents.
FReply SZizevaObjectPreview::OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	const FKey Key = InKeyEvent.GetKey();
	// The Command key counts like Ctrl, so the shortcuts also work with the usual key on a Mac.
	const bool bModifier = InKeyEvent.IsControlDown() || InKeyEvent.IsCommandDown();
	const bool bAltOrShift = InKeyEvent.IsAltDown() || InKeyEvent.IsShiftDown();
	// Escape is claimed when there is a selection to clear and nobody is typing. Otherwise it
	// passes through, so text boxes and parent widgets keep their own use of it.
	if (Key == EKeys::Escape && !bModifier && !IsTyping() && TreeView.IsValid() && TreeView->GetNumItemsSelected() > 0)
	{
		ClearSelection();
		return FReply::Handled();
	}
	if (bModifier && !bAltOrShift)
	{
		if (Key == EKeys::A)
		{
			// Takes the filtered rows, so rows hidden by a filter are left out of the selection
			// and out of the commands that follow.
			SetSelection(FilteredRows, false, false);
			return FReply::Handled();
		}
		// Without a search box the key falls through, and since the plain F branch below demands
		// no modifier, it ends up unhandled.
		if (Key == EKeys::F && SearchBox.IsValid())
		{
			FSlateApplication::Get().SetKeyboardFocus(SearchBox, EFocusCause::SetDirectly);
			return FReply::Handled();
		}
		if (Key == EKeys::G)
		{
			// Reported as handled even when the prompt declines to open for lack of selected
			// actors, so the shortcut does not go on to a parent.
			PromptGroupName(GroupButton);
			return FReply::Handled();
		}
	}
	// Single letters need the typing test that the Ctrl shortcuts above go without, because here a
	// letter could be part of a word. Excluding Alt and Shift leaves those combinations to others.
	if (!bModifier && !bAltOrShift && !IsTyping())
	{
		if (Key == EKeys::F)
		{
			FrameSelection();
			return FReply::Handled();
		}
		if (Key == EKeys::I)
		{
			// Performs the same steps as the toolbar's Isolate button, so a change to one has to
			// be made in the other too.
			bIsolate = !bIsolate;
			UpdateOverlay();
			SaveSettings();
			return FReply::Handled();
		}
	}
	return FReply::Unhandled();
}

#undef LOCTEXT_NAMESPACE
