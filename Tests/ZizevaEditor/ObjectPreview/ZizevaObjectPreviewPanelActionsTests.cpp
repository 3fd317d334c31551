// The object-id panel's commands: the toolbar, the reasons menu, the object-id menu of the tree and the frame,
// the selection bar's tag actions, the group-name prompt, the panel's keys, and the exchange of selections with
// the level. The rows stand for real actors of the editor's level.
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Framework/Application/SlateApplication.h"
#include "Selection.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInStringPrinters.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/StyleColors.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaEditorTestTypes.h"
#include "ObjectPreview/ZizevaObjectPreviewPanelTestSupport.h"
#include "ObjectIds/ZizevaObjectRules.h"
#include "StandIn/StandInSelection.h"

using namespace ZizevaPanelTest;
using FItemPtr = SZizevaObjectPreview::FItemPtr;

namespace
{
	std::string U8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	FZizevaPreviewObject ActorObject(AActor* Actor, int32 Id, EZizevaIdReason Reason = EZizevaIdReason::Measured)
	{
		FZizevaPreviewObject Result = Object(*Actor->GetActorLabel(), Id, Reason);
		Result.Path = Actor->GetPathName();
		return Result;
	}

	TArray<FString> TagsOf(const AActor* Actor)
	{
		TArray<FString> Result;
		for (const FName& Tag : Actor->Tags)
		{
			Result.Add(Tag.ToString());
		}
		return Result;
	}

	/** Rows: Crate (own id, columns 0-1 of a 6 x 2 frame), Wall (own id, columns 2-3), and the group Doors of
	 *  Door_L and Door_R (columns 4-5 of the top row; sky under it). */
	class SZizevaObjectPreviewActionTest : public FPanelTest
	{
	protected:
		void SetUp() override
		{
			FPanelTest::SetUp();
			FStandInNotifications::Reset();
			DoorL = FStandInWorlds::SpawnBox(World, TEXT("Door_L"), FVector(100, -100, 100), FVector(20.0));
			DoorR = FStandInWorlds::SpawnBox(World, TEXT("Door_R"), FVector(100, 100, 100), FVector(20.0));
			MakePanel();
			FeedRows();
		}

		void FeedRows()
		{
			FZizevaPreviewObject Doors = Object(TEXT("Doors"), 3, EZizevaIdReason::Group);
			Doors.MemberPaths = {DoorL->GetPathName(), DoorR->GetPathName()};
			Feed(Payload(FIntPoint(6, 2), {ActorObject(Crate, 1), ActorObject(Wall, 2), Doors}, {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 0, 0}, FIntPoint(6, 2),
				{1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 0, 0}));
		}

		FItemPtr RowOf(const FString& Label) const
		{
			for (const FItemPtr& Row : Panel->Rows)
			{
				if (Row->Label == Label)
				{
					return Row;
				}
			}
			return FItemPtr();
		}

		void Select(std::initializer_list<FItemPtr> Items) { Panel->SetSelection(TArray<FItemPtr>(Items), false, false); }

		TArray<FString> SelectedLabels() const
		{
			TArray<FString> Result;
			for (const FItemPtr& Selected : Panel->TreeView->GetSelectedItems())
			{
				Result.Add(Selected->Label);
			}
			Result.Sort();
			return Result;
		}

		TSharedRef<SWidget> Toolbar() const
		{
			const TSharedPtr<SWidget> Found = FStandInSlate::FindWidget(Panel.ToSharedRef(), [](const TSharedRef<SWidget>& Widget)
				{ return FStandInMenus::FindEntry(Widget, TEXT("Refresh")).Type != EMultiBlockType::None; }, false);
			check(Found.IsValid());
			return Found.ToSharedRef();
		}

		TSharedPtr<SWidget> BarButton(const TCHAR* Label) const
		{
			const TSharedPtr<SWidget> Text = FStandInSlate::FindWidgetByText(Panel->SelectionBar.ToSharedRef(), Label, false);
			return Text.IsValid() ? FStandInSlate::FindAncestorOfType(Text.ToSharedRef(), TEXT("SButton")) : nullptr;
		}

		/** The open group-name prompt's content, or null. */
		TSharedPtr<SWidget> Prompt() const
		{
			const TSharedPtr<IMenu> Menu = Panel->GroupPromptMenu.Pin();
			return Menu.IsValid() && FStandInSlate::GetOpenMenus().Contains(Menu.ToSharedRef()) ? Menu->GetContent() : nullptr;
		}

		TSharedPtr<SEditableTextBox> PromptBox() const
		{
			return StaticCastSharedPtr<SEditableTextBox>(FStandInSlate::FindWidgetByType(Prompt().ToSharedRef(), TEXT("SEditableTextBox"), false));
		}

		/** The prompt's button with that label (the name box may show the same text). */
		TSharedPtr<SWidget> PromptButton(const TCHAR* Label) const
		{
			for (const TSharedRef<SWidget>& Widget : FStandInSlate::FindAllWidgets(Prompt().ToSharedRef(), [Label](const TSharedRef<SWidget>& Candidate)
					 { return Candidate->GetType() == FName(TEXT("STextBlock")) && FStandInSlate::GetWidgetText(Candidate).ToString() == Label; }, false))
			{
				if (const TSharedPtr<SWidget> Button = FStandInSlate::FindAncestorOfType(Widget, TEXT("SButton")))
				{
					return Button;
				}
			}
			return nullptr;
		}

		bool Press(const FKey& Key, bool bControl = false, bool bShift = false)
		{
			FStandInSlate::SetModifierKeys(bShift, bControl, false);
			const bool bHandled = Panel->OnKeyDown(FGeometry(), FKeyEvent(Key, FModifierKeysState(bShift, false, bControl, false, false, false, false, false, false), 0, false, 0, 0)).IsEventHandled();
			FStandInSlate::SetModifierKeys(false, false, false);
			return bHandled;
		}

		TArray<FString> ToastTexts() const
		{
			TArray<FString> Result;
			for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
			{
				Result.Add(FStandInNotifications::GetText(Toast).ToString());
			}
			return Result;
		}

		AStaticMeshActor* DoorL = nullptr;
		AStaticMeshActor* DoorR = nullptr;
	};
}

// ---- Toolbar ----

TEST_F(SZizevaObjectPreviewActionTest, RefreshIsDisabledWhileRendering)
{
	EXPECT_TRUE(FStandInMenus::FindEntry(Toolbar(), TEXT("Refresh")).bEnabled);
	ASSERT_TRUE(FStandInMenus::RunEntry(Toolbar(), TEXT("Refresh")));
	EXPECT_TRUE(Panel->bRendering);
	EXPECT_FALSE(FStandInMenus::FindEntry(Toolbar(), TEXT("Refresh")).bEnabled);
	const TSharedPtr<SWidget> Throbber = FStandInSlate::FindWidgetByType(Panel.ToSharedRef(), TEXT("SCircularThrobber"), false);
	ASSERT_TRUE(Throbber.IsValid());
	EXPECT_EQ(Throbber->GetVisibility(), EVisibility::Visible);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	EXPECT_TRUE(FStandInMenus::FindEntry(Toolbar(), TEXT("Refresh")).bEnabled);
	EXPECT_EQ(Throbber->GetVisibility(), EVisibility::Collapsed);
}

TEST_F(SZizevaObjectPreviewActionTest, TheStatusLineIsQuietUnlessAMessageIsShown)
{
	// The status text block is the one that ellipsises.
	const TSharedPtr<SWidget> Found = FStandInSlate::FindWidget(Panel.ToSharedRef(), [](const TSharedRef<SWidget>& Widget)
		{ return Widget->GetType() == FName(TEXT("STextBlock")) && StaticCastSharedRef<STextBlock>(Widget)->GetOverflowPolicy().IsSet(); }, false);
	ASSERT_TRUE(Found.IsValid());
	const TSharedRef<STextBlock> Status = StaticCastSharedRef<STextBlock>(Found.ToSharedRef());
	EXPECT_EQ(Status->GetText().ToString(), Panel->GetStatusText().ToString());
	EXPECT_EQ(FStandInSlate::GetToolTipText(Found.ToSharedRef()).ToString(), Panel->GetStatusText().ToString());
	EXPECT_EQ(Status->GetColorAndOpacity(), FSlateColor::UseSubduedForeground());
	Panel->RefreshAtPlayhead();
	EXPECT_EQ(Status->GetText().ToString(), TEXT("Rendering the frame at the playhead\u2026"));
	EXPECT_EQ(Status->GetColorAndOpacity(), FSlateColor::UseSubduedForeground());
	Panel->OnCaptureDone(Panel->RenderSerial, false, FZizevaCapturePayload(), TEXT("Cam"), FString());
	EXPECT_EQ(Status->GetText().ToString(), TEXT("The capture failed."));
	EXPECT_EQ(Status->GetColorAndOpacity(), FSlateColor(FStyleColors::Error));
}

TEST_F(SZizevaObjectPreviewActionTest, FollowAndIsolateAreSaved)
{
	bool bSaved = false;
	ASSERT_TRUE(FStandInMenus::RunEntry(Toolbar(), TEXT("Follow playhead")));
	EXPECT_TRUE(Panel->bFollowPlayhead);
	EXPECT_TRUE(Panel->bFollowTimerActive);
	EXPECT_EQ(FStandInMenus::FindEntry(Toolbar(), TEXT("Follow playhead")).CheckState, ECheckBoxState::Checked);
	ASSERT_TRUE(GConfig->GetBool(SZizevaObjectPreview::SettingsSection, TEXT("FollowPlayhead"), bSaved, GEditorPerProjectIni));
	EXPECT_TRUE(bSaved);
	ASSERT_TRUE(FStandInMenus::RunEntry(Toolbar(), TEXT("Follow playhead")));
	ASSERT_TRUE(GConfig->GetBool(SZizevaObjectPreview::SettingsSection, TEXT("FollowPlayhead"), bSaved, GEditorPerProjectIni));
	EXPECT_FALSE(bSaved);

	// Isolate without a selection changes nothing in the picture; with one it darkens the rest further.
	const TArray<FColor> Before = Panel->OverlayPixels;
	ASSERT_TRUE(FStandInMenus::RunEntry(Toolbar(), TEXT("Isolate")));
	EXPECT_TRUE(Panel->bIsolate);
	EXPECT_EQ(Panel->OverlayPixels, Before);
	ASSERT_TRUE(GConfig->GetBool(SZizevaObjectPreview::SettingsSection, TEXT("Isolate"), bSaved, GEditorPerProjectIni));
	EXPECT_TRUE(bSaved);
	Select({RowOf(TEXT("Crate"))});
	const TArray<FColor> Isolated = Panel->OverlayPixels;
	ASSERT_TRUE(FStandInMenus::RunEntry(Toolbar(), TEXT("Isolate")));
	EXPECT_FALSE(Panel->bIsolate);
	EXPECT_GT(Panel->OverlayPixels[2].R, Isolated[2].R);
}

TEST_F(SZizevaObjectPreviewActionTest, TheOpacityBoxShowsPercentsAndSavesOnCommit)
{
	const TSharedPtr<SSpinBox<float>> Box = StaticCastSharedPtr<SSpinBox<float>>(FStandInSlate::FindWidgetByType(Panel.ToSharedRef(), TEXT("SSpinBox<float>"), false));
	ASSERT_TRUE(Box.IsValid());
	EXPECT_EQ(Box->GetValueAsText().ToString(), TEXT("60 %"));
	Panel->Opacity = 0.125f;
	EXPECT_EQ(Box->GetValueAsText().ToString(), TEXT("13 %"));

	const struct
	{
		const TCHAR* Typed;
		float Stored;
	} Cases[] = {{TEXT("150"), 1.0f}, {TEXT("-5"), 0.0f}, {TEXT("40 %"), 0.4f}};
	for (const auto& Case : Cases)
	{
		Box->TypeAndCommit(Case.Typed);
		EXPECT_FLOAT_EQ(Panel->Opacity, Case.Stored) << U8(Case.Typed);
		float Saved = -1.f;
		ASSERT_TRUE(GConfig->GetFloat(SZizevaObjectPreview::SettingsSection, TEXT("Opacity"), Saved, GEditorPerProjectIni));
		EXPECT_FLOAT_EQ(Saved, Case.Stored) << U8(Case.Typed);
	}

	// Dragging changes the picture at once and saves only at the end.
	Box->DragTo(30.f);
	EXPECT_FLOAT_EQ(Panel->Opacity, 0.3f);
	float Saved = -1.f;
	GConfig->GetFloat(SZizevaObjectPreview::SettingsSection, TEXT("Opacity"), Saved, GEditorPerProjectIni);
	EXPECT_FLOAT_EQ(Saved, 0.4f);
	Box->EndDrag();
	GConfig->GetFloat(SZizevaObjectPreview::SettingsSection, TEXT("Opacity"), Saved, GEditorPerProjectIni);
	EXPECT_FLOAT_EQ(Saved, 0.3f);

	// Only the Tint overlay has a strength.
	for (const EZizevaIdOverlay Mode : {EZizevaIdOverlay::Off, EZizevaIdOverlay::IdMap, EZizevaIdOverlay::Tint})
	{
		Panel->OverlayMode = Mode;
		EXPECT_EQ(Box->IsEnabled(), Mode == EZizevaIdOverlay::Tint);
	}
}

// ---- Menus ----

TEST_F(SZizevaObjectPreviewActionTest, TheReasonsMenuHidesRowsAndStaysOpen)
{
	FZizevaPreviewObject Glass = Object(TEXT("Glass"), 0, EZizevaIdReason::Never);
	Feed(Payload(FIntPoint(6, 2), {ActorObject(Crate, 1), ActorObject(Wall, 2), Glass}));
	const TSharedRef<SWidget> Menu = Panel->MakeReasonsMenu();
	TArray<FString> Described = FStandInMenus::Describe(Menu);
	EXPECT_EQ(Described, (TArray<FString>{TEXT("[Show reasons]"), TEXT("Always"), TEXT("Subject"), TEXT("Group"), TEXT("Size"), TEXT("Too small"), TEXT("Hidden"),
							 TEXT("Ids ran out"), TEXT("Not measured"), TEXT("Never"), TEXT("--"), TEXT("Show all")}))
		<< U8(FString::Join(Described, TEXT("|")));
	const FStandInMenuEntry Never = FStandInMenus::FindEntry(Menu, TEXT("Never"));
	EXPECT_EQ(Never.CheckState, ECheckBoxState::Checked);
	EXPECT_FALSE(Never.bShouldCloseWindowAfterMenuSelection);
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Show all")).bEnabled);

	ASSERT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Never")));
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Never")).CheckState, ECheckBoxState::Unchecked);
	EXPECT_EQ(Panel->FilteredRows.Num(), 2);
	EXPECT_EQ(Panel->ReasonFilterLabel().ToString(), TEXT("Reason (1 hidden)"));
	EXPECT_TRUE(FStandInMenus::FindEntry(Menu, TEXT("Show all")).bEnabled);
	for (const TCHAR* Label : {TEXT("Always"), TEXT("Subject"), TEXT("Group"), TEXT("Size"), TEXT("Too small"), TEXT("Hidden"), TEXT("Ids ran out"), TEXT("Not measured")})
	{
		FStandInMenus::RunEntry(Menu, Label);
	}
	EXPECT_EQ(Panel->ReasonFilterLabel().ToString(), TEXT("Reason (9 hidden)"));
	EXPECT_TRUE(Panel->FilteredRows.IsEmpty());
	ASSERT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Show all")));
	EXPECT_EQ(Panel->FilteredRows.Num(), 3);
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Show all")).bEnabled);
}

TEST_F(SZizevaObjectPreviewActionTest, TheObjectIdMenuOfTheTreeAndTheFrame)
{
	EXPECT_FALSE(Panel->OnTreeContextMenu().IsValid());
	const FItemPtr Doors = RowOf(TEXT("Doors"));
	Panel->TreeView->SetItemExpansion(Doors, true);
	Select({Doors->Children[0], Doors->Children[1]});
	TSharedPtr<SWidget> Menu = Panel->OnTreeContextMenu();
	ASSERT_TRUE(Menu.IsValid());
	EXPECT_EQ(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("Remove from group")).Name, FName(TEXT("ZizevaIdSingle")));
	EXPECT_EQ(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("Ungroup")).Type, EMultiBlockType::None);
	Select({Doors->Children[0], RowOf(TEXT("Crate"))});
	Menu = Panel->OnTreeContextMenu();
	EXPECT_NE(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("Ungroup")).Type, EMultiBlockType::None);
	EXPECT_TRUE(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("Select in level")).bEnabled);
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("From level")).bEnabled);

	// A right click on an unselected row's pixels selects it alone; on a selected row it keeps the selection.
	EXPECT_TRUE(Panel->OnFrameContextMenu(FIntPoint(2, 0)).IsValid());
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Wall")}));
	Select({RowOf(TEXT("Wall")), RowOf(TEXT("Crate"))});
	EXPECT_TRUE(Panel->OnFrameContextMenu(FIntPoint(0, 1)).IsValid());
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Crate"), TEXT("Wall")}));
	// The sky, a filtered row and an unset pixel open nothing.
	EXPECT_FALSE(Panel->OnFrameContextMenu(FIntPoint(5, 1)).IsValid());
	EXPECT_FALSE(Panel->OnFrameContextMenu(TOptional<FIntPoint>()).IsValid());
	Panel->Filter.Grouping = EZizevaIdGrouping::Single;
	Panel->ApplyFilters();
	EXPECT_FALSE(Panel->OnFrameContextMenu(FIntPoint(4, 0)).IsValid());
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Crate"), TEXT("Wall")}));

	// "Group…" opens the prompt one tick later, at the cursor.
	Menu = Panel->OnTreeContextMenu();
	FSlateApplication::Get().SetCursorPos(FVector2D(321.0, 123.0));
	ASSERT_TRUE(FStandInMenus::RunEntry(Menu.ToSharedRef(), TEXT("Group\u2026")));
	EXPECT_FALSE(Prompt().IsValid());
	Tick();
	ASSERT_TRUE(Prompt().IsValid());
	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(Panel->GroupPromptMenu.Pin().ToSharedRef());
	EXPECT_EQ(Push.SummonLocation, FVector2D(321.0, 123.0));
	EXPECT_EQ(Push.SummonLocationSize, FVector2D(0.0, 0.0));
}

// ---- Tag actions and the group prompt ----

TEST_F(SZizevaObjectPreviewActionTest, AChoiceWritesEveryActorInOneStepThenRendersOnce)
{
	Crate->Tags = {TEXT("Keep"), TEXT("Zizeva.Never"), TEXT("Zizeva.Group.Old")};
	Select({RowOf(TEXT("Crate")), RowOf(TEXT("Doors"))});
	LayOut();
	const int32 Before = Panel->RenderSerial;
	EXPECT_EQ(Panel->SelectedCountText().ToString(), TEXT("2 selected \u00b7 3 actors"));
	ASSERT_TRUE(FStandInSlate::Click(BarButton(TEXT("Always")).ToSharedRef()));
	EXPECT_EQ(TagsOf(Crate), (TArray<FString>{TEXT("Keep"), TEXT("Zizeva.Always")}));
	EXPECT_EQ(TagsOf(DoorL), (TArray<FString>{TEXT("Zizeva.Always")}));
	EXPECT_EQ(TagsOf(DoorR), (TArray<FString>{TEXT("Zizeva.Always")}));
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), (TArray<FString>{TEXT("Set Zizeva object id")}));
	EXPECT_TRUE(Panel->bRendering);
	EXPECT_EQ(Panel->RenderSerial, Before + 1);

	// Only the member: Ungroup moves that actor alone.
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	FeedRows();
	Panel->TreeView->SetItemExpansion(RowOf(TEXT("Doors")), true);
	Select({RowOf(TEXT("Doors"))->Children[1]});
	EXPECT_EQ(Panel->SelectedCountText().ToString(), TEXT("1 selected \u00b7 1 actor"));
	ASSERT_TRUE(FStandInSlate::Click(BarButton(TEXT("Ungroup")).ToSharedRef()));
	EXPECT_EQ(TagsOf(DoorR), (TArray<FString>{TEXT("Zizeva.Single")}));
	EXPECT_EQ(TagsOf(DoorL), (TArray<FString>{TEXT("Zizeva.Always")}));

	// Rows whose actors are gone write nothing and render nothing.
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	const int32 Serial = Panel->RenderSerial;
	Feed(Payload(FIntPoint(2, 1), {Object(TEXT("Gone"), 4, EZizevaIdReason::Measured)}));
	Select({Panel->Rows[0]});
	Panel->ApplyChoiceToSelection(EZizevaIdChoice::Never);
	EXPECT_EQ(Panel->RenderSerial, Serial);
	EXPECT_EQ(FStandInEditor::GetUndoTitles().Num(), 2);
}

TEST_F(SZizevaObjectPreviewActionTest, TheGroupPromptTrimsRefusesAndJoins)
{
	Wall->Tags = {TEXT("Zizeva.Group.Gates")};
	DoorL->Tags = {TEXT("Zizeva.Group.Doors")};
	Select({RowOf(TEXT("Crate")), RowOf(TEXT("Wall"))});
	LayOut();
	ASSERT_TRUE(FStandInSlate::Click(BarButton(TEXT("Group\u2026")).ToSharedRef()));
	ASSERT_TRUE(Prompt().IsValid());
	// The one group of the selection is offered, and the level's groups once each.
	EXPECT_EQ(FStandInSlate::GetWidgetText(PromptBox().ToSharedRef()).ToString(), TEXT("Gates"));
	EXPECT_TRUE(PromptButton(TEXT("Doors")).IsValid());
	EXPECT_TRUE(PromptButton(TEXT("Gates")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Prompt().ToSharedRef(), TEXT("List 2 actors as one object with one id. Adds the tag Zizeva.Group.<name>."), false).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Prompt().ToSharedRef(), TEXT("Existing groups"), false).IsValid());
	EXPECT_TRUE(PromptBox()->HasAnyUserFocusOrFocusedDescendants());

	// Spaces only: Group stays disabled and Enter leaves the prompt open.
	FStandInSlate::TypeText(PromptBox().ToSharedRef(), TEXT("   "));
	EXPECT_FALSE(PromptButton(TEXT("Group"))->IsEnabled());
	FStandInSlate::CommitText(PromptBox().ToSharedRef(), ETextCommit::OnEnter);
	EXPECT_TRUE(Prompt().IsValid());
	// A name too long for a group tag is refused, and the button says why.
	FStandInSlate::TypeText(PromptBox().ToSharedRef(), FString::ChrN(ZizevaObjectRules::MaxGroupNameLength + 1, TEXT('x')));
	EXPECT_FALSE(PromptButton(TEXT("Group"))->IsEnabled());
	EXPECT_FALSE(FStandInSlate::GetToolTipText(PromptButton(TEXT("Group")).ToSharedRef()).IsEmpty());
	Panel->ApplyGroupName(FString::ChrN(ZizevaObjectRules::MaxGroupNameLength + 1, TEXT('x')));
	EXPECT_TRUE(Prompt().IsValid());
	EXPECT_EQ(TagsOf(Crate), TArray<FString>());
	// Typing, then leaving the box, commits nothing.
	FStandInSlate::TypeText(PromptBox().ToSharedRef(), TEXT(" Gates "));
	FStandInSlate::CommitText(PromptBox().ToSharedRef(), ETextCommit::OnUserMovedFocus);
	EXPECT_TRUE(Prompt().IsValid());
	EXPECT_EQ(TagsOf(Crate), TArray<FString>());

	// " Doors " groups as "Doors", closes the prompt and renders.
	FStandInSlate::TypeText(PromptBox().ToSharedRef(), TEXT(" Doors "));
	ASSERT_TRUE(FStandInSlate::Click(PromptButton(TEXT("Group")).ToSharedRef()));
	EXPECT_EQ(TagsOf(Crate), (TArray<FString>{TEXT("Zizeva.Group.Doors")}));
	EXPECT_EQ(TagsOf(Wall), (TArray<FString>{TEXT("Zizeva.Group.Doors")}));
	EXPECT_FALSE(Prompt().IsValid());
	EXPECT_TRUE(Panel->bRendering);

	// Joining an existing group takes its name from its button; Cancel only closes.
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	FeedRows();
	Select({RowOf(TEXT("Crate"))});
	Panel->PromptGroupName(nullptr);
	ASSERT_TRUE(Prompt().IsValid());
	ASSERT_TRUE(FStandInSlate::Click(PromptButton(TEXT("Cancel")).ToSharedRef()));
	EXPECT_FALSE(Prompt().IsValid());
	Panel->PromptGroupName(nullptr);
	ASSERT_TRUE(Prompt().IsValid());
	// Wall left Gates for Doors: only Doors is left in the level.
	EXPECT_FALSE(PromptButton(TEXT("Gates")).IsValid());
	ASSERT_TRUE(PromptButton(TEXT("Doors")).IsValid());
	Crate->Tags.Reset();
	ASSERT_TRUE(FStandInSlate::Click(PromptButton(TEXT("Doors")).ToSharedRef()));
	EXPECT_EQ(TagsOf(Crate), (TArray<FString>{TEXT("Zizeva.Group.Doors")}));
	EXPECT_FALSE(Prompt().IsValid());

	// Nothing selected: no prompt.
	Panel->ClearSelection();
	Panel->PromptGroupName(nullptr);
	EXPECT_FALSE(Prompt().IsValid());
}

TEST_F(SZizevaObjectPreviewActionTest, AnActorInNoFolderSuggestsNoFolderName)
{
	DoorL->SetFolderPath(TEXT("GEO/Street/Props"));
	Select({RowOf(TEXT("Doors"))});
	Panel->PromptGroupName(nullptr);
	ASSERT_TRUE(Prompt().IsValid());
	// Door_L and Door_R share the stem "Door"; with labels that share none, one actor outside every folder
	// leaves no common folder, so the name falls back to "Group".
	EXPECT_EQ(FStandInSlate::GetWidgetText(PromptBox().ToSharedRef()).ToString(), TEXT("Door"));
	Panel->GroupPromptMenu.Pin()->Dismiss();
	DoorR->SetActorLabel(TEXT("Bin"));
	DoorL->SetActorLabel(TEXT("Bush"));
	Panel->PromptGroupName(nullptr);
	EXPECT_EQ(FStandInSlate::GetWidgetText(PromptBox().ToSharedRef()).ToString(), TEXT("Group"));
	Panel->GroupPromptMenu.Pin()->Dismiss();
	DoorR->SetFolderPath(TEXT("GEO/Street/Props/Small"));
	Panel->PromptGroupName(nullptr);
	EXPECT_EQ(FStandInSlate::GetWidgetText(PromptBox().ToSharedRef()).ToString(), TEXT("Props"));
}

// ---- Keys ----

TEST_F(SZizevaObjectPreviewActionTest, KeyboardShortcuts)
{
	EXPECT_FALSE(Press(EKeys::Escape));
	Select({RowOf(TEXT("Crate"))});
	// Escape while typing in the search box is the box's.
	FSlateApplication::Get().SetKeyboardFocus(Panel->SearchBox, EFocusCause::SetDirectly);
	EXPECT_FALSE(Press(EKeys::Escape));
	EXPECT_FALSE(Press(EKeys::I));
	EXPECT_FALSE(Panel->bIsolate);
	FSlateApplication::Get().SetKeyboardFocus(Panel, EFocusCause::SetDirectly);
	EXPECT_TRUE(Press(EKeys::Escape));
	EXPECT_TRUE(SelectedLabels().IsEmpty());

	EXPECT_TRUE(Press(EKeys::A, true));
	EXPECT_EQ(SelectedLabels().Num(), 3);
	EXPECT_FALSE(Press(EKeys::G, true, true));
	EXPECT_FALSE(Prompt().IsValid());
	EXPECT_TRUE(Press(EKeys::G, true));
	EXPECT_TRUE(Prompt().IsValid());
	Panel->GroupPromptMenu.Pin()->Dismiss();
	FSlateApplication::Get().SetKeyboardFocus(Panel, EFocusCause::SetDirectly);

	EXPECT_TRUE(Press(EKeys::I));
	EXPECT_TRUE(Panel->bIsolate);
	bool bSaved = false;
	ASSERT_TRUE(GConfig->GetBool(SZizevaObjectPreview::SettingsSection, TEXT("Isolate"), bSaved, GEditorPerProjectIni));
	EXPECT_TRUE(bSaved);
	EXPECT_TRUE(Press(EKeys::F, true));
	EXPECT_TRUE(Panel->SearchBox->HasAnyUserFocusOrFocusedDescendants());
}

// ---- Level selection ----

TEST_F(SZizevaObjectPreviewActionTest, SelectInLevelReportsWhatTheLevelRefused)
{
	AZizevaTestPickActor* Parent = World->SpawnActor<AZizevaTestPickActor>();
	Parent->SetActorLabel(TEXT("LI_Town"));
	AZizevaTestPickActor* Child = World->SpawnActor<AZizevaTestPickActor>();
	Child->SetActorLabel(TEXT("BP_PathSpline"));
	Child->SelectionParent = Parent;
	AZizevaTestPickActor* Fx = World->SpawnActor<AZizevaTestPickActor>();
	Fx->SetActorLabel(TEXT("BP_Fx"));
	Fx->bPickable = false;
	AZizevaTestPickActor* Fx2 = World->SpawnActor<AZizevaTestPickActor>();
	Fx2->SetActorLabel(TEXT("BP_Fx2"));
	Fx2->bPickable = false;
	ULevel* Sub = FStandInWorlds::AddSubLevel(World, TEXT("/Game/Maps/PanelLocked"));
	Sub->bLocked = true;
	FActorSpawnParameters InSub;
	InSub.OverrideLevel = Sub;
	AZizevaTestPickActor* Rock = World->SpawnActor<AZizevaTestPickActor>(InSub);
	Rock->SetActorLabel(TEXT("SM_Rock"));

	Feed(Payload(FIntPoint(2, 1), {ActorObject(Crate, 1), ActorObject(Child, 2), ActorObject(Rock, 3), ActorObject(Fx, 4), ActorObject(Fx2, 5)}));
	StandInSelection::Select(GEditor->GetSelectedActors(), Wall);
	Panel->SetSelection(Panel->Rows, false, false);
	int32 Broadcasts = 0;
	const FDelegateHandle Handle = USelection::SelectionChangedEvent.AddLambda([&Broadcasts](UObject*) { ++Broadcasts; });
	Panel->SelectRowsInLevel();
	USelection::SelectionChangedEvent.Remove(Handle);
	EXPECT_EQ(Broadcasts, 1);
	USelection* Level = GEditor->GetSelectedActors();
	EXPECT_TRUE(StandInSelection::IsSelected(Level, Crate));
	EXPECT_TRUE(StandInSelection::IsSelected(Level, Parent));
	EXPECT_FALSE(StandInSelection::IsSelected(Level, Wall));
	EXPECT_FALSE(StandInSelection::IsSelected(Level, Child));
	// The tab keeps its selection; the marks follow the level.
	EXPECT_EQ(Panel->TreeView->GetNumItemsSelected(), 5);
	EXPECT_EQ(Panel->Rows[0]->InLevel, 2);

	const TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
	ASSERT_EQ(Toasts.Num(), 1);
	EXPECT_EQ(FStandInNotifications::GetText(Toasts[0]).ToString(), TEXT("Selected 1 of 5 actors in the level."));
	EXPECT_EQ(FStandInNotifications::GetSubText(Toasts[0]).ToString(),
		TEXT("BP_PathSpline: selected its parent LI_Town.\nSM_Rock: its level is locked.\nBP_Fx: you cannot select it in the level.\nAnd 1 more."));

	// Nothing resolvable: nothing happens.
	Feed(Payload(FIntPoint(2, 1), {Object(TEXT("Gone"), 1, EZizevaIdReason::Measured)}));
	Panel->SetSelection(Panel->Rows, false, false);
	Panel->SelectRowsInLevel();
	EXPECT_TRUE(StandInSelection::IsSelected(Level, Crate));
	EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), 1);
}

TEST_F(SZizevaObjectPreviewActionTest, FromLevelSelectsTheRowsOfTheLevelSelection)
{
	// Half of a group: the group opens and that member is selected.
	GEditor->SelectActor(DoorL, true, true);
	EXPECT_TRUE(Panel->bHasLevelSelection);
	EXPECT_EQ(RowOf(TEXT("Doors"))->InLevel, 1);
	EXPECT_EQ(RowOf(TEXT("Doors"))->Children[0]->InLevel, 2);
	EXPECT_TRUE(Panel->TreeView->GetSelectedItems().IsEmpty());
	Panel->SelectRowsFromLevel();
	EXPECT_TRUE(Panel->TreeView->IsItemExpanded(RowOf(TEXT("Doors"))));
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Door_L")}));

	// The whole group: the group row itself.
	GEditor->SelectActor(DoorR, true, true);
	EXPECT_EQ(RowOf(TEXT("Doors"))->InLevel, 2);
	Panel->SelectRowsFromLevel();
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Doors")}));

	// Matches only in rows the filters hide, and no matches at all: a toast, the selection stays.
	Panel->Filter.Grouping = EZizevaIdGrouping::Single;
	Panel->ApplyFilters();
	Select({RowOf(TEXT("Wall"))});
	Panel->SelectRowsFromLevel();
	GEditor->SelectNone(true, true);
	EXPECT_FALSE(Panel->bHasLevelSelection);
	EXPECT_EQ(RowOf(TEXT("Doors"))->InLevel, 0);
	GEditor->SelectActor(Camera, true, true);
	Panel->SelectRowsFromLevel();
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Wall")}));
	EXPECT_EQ(ToastTexts(), (TArray<FString>{TEXT("The filters hide the selected actors."), TEXT("None of the selected actors is in this frame.")}));
	for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
	{
		EXPECT_TRUE(FStandInNotifications::GetSubText(Toast).IsEmpty());
	}
}

TEST_F(SZizevaObjectPreviewActionTest, AStaleCompletionChangesNothing)
{
	Panel->RefreshAtPlayhead();
	const int32 Serial = Panel->RenderSerial;
	Panel->OnCaptureDone(Serial - 1, true, Payload(FIntPoint(2, 1), {Object(TEXT("Old"), 1, EZizevaIdReason::Measured)}), TEXT("Cam"), FString());
	EXPECT_TRUE(Panel->bRendering);
	EXPECT_EQ(Panel->Rows.Num(), 3);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
}

// ---- The synthetic scene ----

TEST_F(SZizevaObjectPreviewActionTest, GroupsFromTheBarUndoesAndCarriesTheSelectionBothWays)
{
	RenderNow();
	LayOut();
	const FItemPtr CrateRow = RowOf(TEXT("Crate"));
	const FItemPtr WallRow = RowOf(TEXT("Wall"));
	ASSERT_TRUE(CrateRow.IsValid() && WallRow.IsValid());
	Select({CrateRow, WallRow});
	LayOut();
	ASSERT_TRUE(FStandInSlate::Click(BarButton(TEXT("Group\u2026")).ToSharedRef()));
	FStandInSlate::TypeText(PromptBox().ToSharedRef(), TEXT("Props"));
	FStandInSlate::CommitText(PromptBox().ToSharedRef(), ETextCommit::OnEnter);
	EXPECT_EQ(TagsOf(Crate), (TArray<FString>{TEXT("Zizeva.Group.Props")}));
	EXPECT_EQ(TagsOf(Wall), (TArray<FString>{TEXT("Zizeva.Group.Props")}));
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	EXPECT_TRUE(RowOf(TEXT("Props")).IsValid());

	// Undo brings the tags back and renders again by itself.
	const int32 Serial = Panel->RenderSerial;
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Set Zizeva object id")));
	EXPECT_TRUE(TagsOf(Crate).IsEmpty());
	ASSERT_TRUE(TickUntil([this, Serial]() { return Panel->RenderSerial == Serial + 1 && !Panel->bRendering; }));
	ASSERT_TRUE(RowOf(TEXT("Crate")).IsValid());

	// To the level and back.
	Select({RowOf(TEXT("Crate"))});
	Panel->SelectRowsInLevel();
	EXPECT_TRUE(StandInSelection::IsSelected(GEditor->GetSelectedActors(), Crate));
	EXPECT_EQ(RowOf(TEXT("Crate"))->InLevel, 2);
	Panel->ClearSelection();
	Panel->SelectRowsFromLevel();
	EXPECT_EQ(SelectedLabels(), (TArray<FString>{TEXT("Crate")}));
}
