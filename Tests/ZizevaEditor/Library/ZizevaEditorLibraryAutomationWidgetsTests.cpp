// The scripting library's automation of the editor's widgets, headless: a main editor window that shows the
// level toolbar above Sequencer (its toolbar, outliner and track area with the marker track's key handles), the
// rectangles the library finds by tag, label and marker index, the tags it lists, and the menus and dialogs it
// opens and closes.

// A public build has none of these functions; the public-build suite checks that they refuse.
#if !ZIZEVA_PUBLIC_BUILD
#include "Library/ZizevaEditorLibraryTestSupport.h"
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Framework/Docking/TabManager.h"
#include "LevelEditor.h"
#include "MovieScene.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInMenus.h"
#include "ToolMenus.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaSession.h"
#include "StandIn/StandInToolMenus.h"

using namespace ZizevaTrackEditorTest;

namespace
{
	const FVector2D MainPosition(100.0, 50.0);
	const FVector2D MainSize(1600.0, 900.0);

	std::string RectText(const FVector4& Rect)
	{
		return std::to_string(Rect.X) + "," + std::to_string(Rect.Y) + "," + std::to_string(Rect.Z) + "," + std::to_string(Rect.W);
	}

	FVector4 RectOf(const FSlateRect& Rect)
	{
		return FVector4(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
	}

	/** Where the last layout put the widget, on the desktop. */
	FVector4 PlacedRect(const TSharedPtr<SWidget>& Widget)
	{
		return Widget.IsValid() ? RectOf(Widget->GetCachedGeometry().GetLayoutBoundingRect()) : FVector4(0.0, 0.0, 0.0, 0.0);
	}

	const FVector4 Zero(0.0, 0.0, 0.0, 0.0);

	/** A tag and the widget whose placed rectangle it should give (none: the zero rectangle). */
	struct FTagCase
	{
		const TCHAR* Tag;
		TSharedPtr<SWidget> Expected;
	};

	/** The editor module started with its menus, two markers on the fixture's sequence, the sequence open in
	 *  Sequencer, and the main editor window showing the level toolbar above Sequencer's widget. */
	class FZizevaEditorLibraryAutomationWidgets : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FModuleManager::Get().LoadModule(FName(TEXT("LevelEditor")));
			FTrackEditorFixture::SetUp();
			// The level toolbar keeps module-wide caches stamped with the clock; an early clock keeps the stamps
			// these tests leave older than those of the toolbar's own tests in the same process.
			FStandInClock::SetSeconds(1000.0);
			FStandInToolMenus::Get();
			FStandInEngine::PostEngineInit();
			MovieScene->SetPlaybackRange(FFrameNumber(0), 60 * 24000);
			First = AddMarker(0, 5 * 24000, TEXT("Opening"));
			Second = AddMarker(5 * 24000, 10 * 24000, TEXT("Chase"));
			OpenEditor();
			ShowEditor();
			Log.Clear();
		}

		void TearDown() override
		{
			UZizevaEditorLibrary::DismissAll();
			if (Main.IsValid())
			{
				Main->DestroyWindowImmediately();
				Main.Reset();
			}
			FTrackEditorFixture::TearDown();
		}

		void ShowEditor()
		{
			const FName ToolBarName(TEXT("LevelEditor.LevelEditorToolBar.User"));
			if (!FStandInToolMenus::IsMenuRegistered(ToolBarName))
			{
				FStandInToolMenus::RegisterMenu(ToolBarName, NAME_None, EMultiBoxType::SlimHorizontalToolBar);
			}
			const TSharedRef<FUICommandList> Actions = FModuleManager::GetModuleChecked<FLevelEditorModule>(FName(TEXT("LevelEditor"))).GetGlobalLevelEditorActions();
			SequencerWidget = Sequencer->GetSequencerWidget();
			Main = SNew(SWindow).Title(FText::FromString(TEXT("Unreal Editor"))).ScreenPosition(MainPosition).ClientSize(MainSize)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[FStandInToolMenus::GenerateWidget(ToolBarName, FToolMenuContext(Actions))]
				+ SVerticalBox::Slot().FillHeight(1.0f)[SequencerWidget.ToSharedRef()]
			];
			FSlateApplication::Get().AddWindow(Main.ToSharedRef());
			FGlobalTabmanager::Get()->SetRootWindow(Main.ToSharedRef());
			Redraw();
		}

		/** Slate's next frame: Sequencer rebuilds after structural changes, the main window is laid out again. */
		void Redraw()
		{
			FStandInSequencer::Tick(Sequencer.ToSharedRef());
			FStandInSlate::DrawWindow(Main.ToSharedRef());
		}

		TSharedPtr<SWidget> Tagged(const TCHAR* Tag) const
		{
			return FStandInSlate::FindWidgetByTag(Main.ToSharedRef(), FName(Tag));
		}

		TSharedPtr<SWidget> KeyHandlesOf(UMovieSceneZizevaSection* Marker) const
		{
			return FStandInSequencer::GetSectionWidget(Sequencer.ToSharedRef(), Marker);
		}

		/** The warnings of the library since the last call, joined by " | ". */
		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		void SignIn()
		{
			Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1"));
		}

		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		TSharedPtr<SWindow> Main;
		TSharedPtr<SWidget> SequencerWidget;
		FStandInLogCapture Log;
	};
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, TheMainWindowIsTheRootWindowsClientArea)
{
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetMainWindowScreenRect()), RectText(FVector4(100.0, 50.0, 1700.0, 950.0)));
	FGlobalTabmanager::Get()->SetRootWindow(SNew(SWindow).ScreenPosition(FVector2D(-1920.0, 0.0)).ClientSize(FVector2D(1920.0, 1080.0)));
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetMainWindowScreenRect()), RectText(Zero)) << "a root window that has gone";
	FStandInSlate::ResetTabManager();
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetMainWindowScreenRect()), RectText(Zero));
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, TagsLabelsAndMarkerIndicesFindTheirWidgetsOnScreen)
{
	const TSharedPtr<SWidget> SessionCombo = Tagged(TEXT("ZizevaSession"));
	const TSharedPtr<SWidget> TrackAdd = Tagged(TEXT("ZizevaTrackAdd"));
	ASSERT_TRUE(SessionCombo.IsValid() && TrackAdd.IsValid());
	const TSharedPtr<SWidget> TrackRow = FStandInSlate::FindAncestorOfType(TrackAdd.ToSharedRef(), FName(TEXT("SSequencerOutlinerViewRow")));
	const TSharedPtr<SWidget> AddMarkerText = FStandInSlate::FindWidgetByText(Main.ToSharedRef(), TEXT("Add marker"));
	ASSERT_TRUE(TrackRow.IsValid() && AddMarkerText.IsValid());
	const TSharedPtr<SWidget> AddMarkerButton = FStandInSlate::FindAncestorOfType(AddMarkerText.ToSharedRef(), FName(TEXT("SButton")));
	const TSharedPtr<SWidget> SessionButton = StaticCastSharedPtr<SComboButton>(SessionCombo)->GetButton();

	const FTagCase Cases[] = {
		{TEXT("ZizevaSession"), SessionCombo},
		{TEXT("ZizevaTrackAdd"), TrackAdd},
		{TEXT("ZizevaTrack"), TrackRow},
		{TEXT("ZizevaNoSuchTag"), nullptr},
		{TEXT("ZizevaMarker.0"), KeyHandlesOf(First)},
		{TEXT("ZizevaMarker.1"), KeyHandlesOf(Second)},
		{TEXT("ZizevaMarker.1.9"), KeyHandlesOf(Second)},
		{TEXT("ZizevaMarker.2"), nullptr},
		{TEXT("ZizevaMarker.99"), nullptr},
		{TEXT("ZizevaMarker.-1"), nullptr},
		{TEXT("ZizevaMarker.4294967296"), nullptr},
		{TEXT("ZizevaMarker.first"), nullptr},
		{TEXT("ZizevaMarker."), nullptr},
		// A label gives the button that holds it; the prefix takes any case, the label only its own.
		{TEXT("Text:Zizeva"), SessionButton},
		{TEXT("tEXT:Add marker"), AddMarkerButton},
		{TEXT("Text:ADD KEY"), nullptr},
		{TEXT("Text: Add marker"), nullptr},
		{TEXT("Text:Opening"), nullptr},
	};
	ASSERT_TRUE(AddMarkerButton.IsValid() && SessionButton.IsValid());
	for (const FTagCase& Case : Cases)
	{
		const FVector4 Expected = Case.Expected.IsValid() ? PlacedRect(Case.Expected) : Zero;
		if (Case.Expected.IsValid())
		{
			EXPECT_GT(Expected.Z - Expected.X, 0.0) << Str(FString(Case.Tag)) << " is laid out";
		}
		EXPECT_EQ(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(Case.Tag))), RectText(Expected)) << Str(FString(Case.Tag));
	}
	EXPECT_GT(PlacedRect(KeyHandlesOf(Second)).X, PlacedRect(KeyHandlesOf(First)).X);
	EXPECT_GE(PlacedRect(KeyHandlesOf(First)).X, MainPosition.X + 300.0) << "the key handles sit in the track area, right of the outliner";
	EXPECT_EQ(Warnings(), "") << "lookups log nothing";

	// A marker scrolled out of Sequencer's view is not on screen; a collapsed Sequencer shows nothing.
	FStandInSequencer::SetViewRange(Sequencer.ToSharedRef(), TRange<double>(6.0, 30.0));
	Redraw();
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(TEXT("ZizevaMarker.0")))), RectText(Zero));
	EXPECT_NE(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(TEXT("ZizevaMarker.1")))), RectText(Zero));
	SequencerWidget->SetVisibility(EVisibility::Collapsed);
	for (const TCHAR* Tag : {TEXT("ZizevaMarker.1"), TEXT("ZizevaTrack"), TEXT("ZizevaSeqMore"), TEXT("Text:Add marker")})
	{
		EXPECT_EQ(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(Tag))), RectText(Zero)) << Str(FString(Tag));
	}
	EXPECT_NE(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(TEXT("ZizevaSession")))), RectText(Zero));
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, ALabelGivesAButtonOnlyWithinThreeLevelsAndATrackButtonOutsideARowGivesItself)
{
	// Sequencer hidden, so the track button below is the only one on screen.
	SequencerWidget->SetVisibility(EVisibility::Collapsed);
	TSharedPtr<SWidget> Near, Deep, DeepText, Check, Bare, Loose;
	const TSharedRef<SWindow> Panel = SNew(SWindow).ScreenPosition(FVector2D(300.0, 400.0)).ClientSize(FVector2D(400.0, 300.0))
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Near, SButton)[SNew(SBox)[SNew(SBox)[SNew(STextBlock).Text(FText::FromString(TEXT("Near label")))]]]]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Deep, SButton)[SNew(SBox)[SNew(SBox)[SNew(SBox)[SAssignNew(DeepText, STextBlock).Text(FText::FromString(TEXT("Deep label")))]]]]]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Check, SCheckBox)[SNew(STextBlock).Text(FText::FromString(TEXT("Check label")))]]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Bare, STextBlock).Text(FText::FromString(TEXT("Bare label")))]
		+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Loose, SButton).AddMetaData<FTagMetaData>(TEXT("ZizevaTrackAdd"))]
	];
	FSlateApplication::Get().AddWindow(Panel);
	FStandInSlate::DrawWindow(Panel);

	const FTagCase Cases[] = {
		{TEXT("Text:Near label"), Near},
		{TEXT("Text:Deep label"), DeepText},
		{TEXT("Text:Check label"), Check},
		{TEXT("Text:Bare label"), Bare},
		{TEXT("ZizevaTrack"), Loose},
		{TEXT("ZizevaTrackAdd"), Loose},
	};
	for (const FTagCase& Case : Cases)
	{
		EXPECT_EQ(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(Case.Tag))), RectText(PlacedRect(Case.Expected))) << Str(FString(Case.Tag));
	}
	EXPECT_GE(PlacedRect(Near).Y, 400.0) << "found in the second window, at its place on the desktop";
	Panel->DestroyWindowImmediately();
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, ListedTagsAreExactlyWhatResolvesNow)
{
	const TArray<FString> Tags = UZizevaEditorLibrary::ListWidgetTags();
	for (const TCHAR* Expected : {TEXT("ZizevaSession"), TEXT("ZizevaSendOptions"), TEXT("ZizevaSeqMore"), TEXT("ZizevaTrackAdd"), TEXT("ZizevaTrack"),
			 TEXT("ZizevaMarker.0"), TEXT("ZizevaMarker.1")})
	{
		EXPECT_TRUE(Tags.Contains(Expected)) << Str(FString(Expected));
	}
	TSet<FString> Seen;
	for (const FString& Tag : Tags)
	{
		EXPECT_FALSE(Seen.Contains(Tag)) << "listed twice: " << Str(Tag);
		Seen.Add(Tag);
		EXPECT_FALSE(Tag.StartsWith(TEXT("Text:"))) << Str(Tag);
		EXPECT_NE(RectText(UZizevaEditorLibrary::GetWidgetScreenRect(FName(Tag))), RectText(Zero)) << "listed but not found: " << Str(Tag);
	}
	EXPECT_FALSE(Tags.Contains(TEXT("ZizevaMarker.2")));

	// Without the first marker on screen its index is not listed; without the track's row neither track tag is.
	FStandInSequencer::SetViewRange(Sequencer.ToSharedRef(), TRange<double>(6.0, 30.0));
	Redraw();
	const TArray<FString> Scrolled = UZizevaEditorLibrary::ListWidgetTags();
	EXPECT_FALSE(Scrolled.Contains(TEXT("ZizevaMarker.0")));
	EXPECT_TRUE(Scrolled.Contains(TEXT("ZizevaMarker.1")));
	Tagged(TEXT("ZizevaTrackAdd"))->SetVisibility(EVisibility::Collapsed);
	const TArray<FString> NoRow = UZizevaEditorLibrary::ListWidgetTags();
	EXPECT_FALSE(NoRow.Contains(TEXT("ZizevaTrackAdd")));
	EXPECT_FALSE(NoRow.Contains(TEXT("ZizevaTrack")));
	EXPECT_EQ(Warnings(), "");
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, MenusOpenAtTheirTaggedButtonsAndDismissAllClosesThem)
{
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(Zero)) << "nothing opened yet";

	struct FCase
	{
		const TCHAR* Menu;
		const TCHAR* Tag;
	};
	const FCase Cases[] = {
		{TEXT("session"), TEXT("ZizevaSession")},
		{TEXT("send_options"), TEXT("ZizevaSendOptions")},
		{TEXT("sequencer_more"), TEXT("ZizevaSeqMore")},
		{TEXT("Session"), TEXT("ZizevaSession")},
	};
	TSharedPtr<SMenuAnchor> Previous;
	for (const FCase& Case : Cases)
	{
		const TSharedPtr<SMenuAnchor> Anchor = StaticCastSharedPtr<SMenuAnchor>(Tagged(Case.Tag));
		ASSERT_TRUE(Anchor.IsValid()) << Str(FString(Case.Tag));
		EXPECT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(Case.Menu))) << Str(FString(Case.Menu));
		EXPECT_TRUE(Anchor->IsOpen()) << Str(FString(Case.Menu));
		if (Previous.IsValid() && Previous != Anchor)
		{
			EXPECT_FALSE(Previous->IsOpen()) << "opening a menu closes the one opened before";
		}
		const TSharedPtr<SWindow> MenuWindow = Anchor->GetMenuWindow();
		ASSERT_TRUE(MenuWindow.IsValid());
		EXPECT_EQ(MenuWindow->GetType(), EWindowType::Menu);
		EXPECT_EQ(FSlateApplication::Get().FindWidgetWindow(MenuWindow->GetContent())->GetParentWindow(), Main) << "the menu's window is a child of the main window";
		const FVector4 Popup = UZizevaEditorLibrary::GetPopupScreenRect();
		EXPECT_EQ(RectText(Popup), RectText(RectOf(MenuWindow->GetRectInScreen()))) << Str(FString(Case.Menu));
		EXPECT_EQ(Popup.X, PlacedRect(Anchor).X) << "the menu opens below its button";
		EXPECT_EQ(Popup.Y, PlacedRect(Anchor).W);
		EXPECT_GT(Popup.Z, Popup.X);
		Previous = Anchor;
	}
	EXPECT_EQ(Warnings(), "");

	UZizevaEditorLibrary::DismissAll();
	EXPECT_FALSE(Previous->IsOpen());
	EXPECT_EQ(FStandInSlate::GetOpenMenus().Num(), 0);
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(Zero));

	// A menu a person closed leaves a record that resolves to nothing.
	ASSERT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("session"))));
	FSlateApplication::Get().DismissAllMenus();
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(Zero));
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, MenuRefusalsWarnReturnFalseAndStillCloseTheLibrarysMenus)
{
	const TSharedPtr<SMenuAnchor> Session = StaticCastSharedPtr<SMenuAnchor>(Tagged(TEXT("ZizevaSession")));
	struct FCase
	{
		const TCHAR* Menu;
		std::string Warning;
	};
	const FCase Cases[] = {
		{TEXT("nope"), "OpenMenu: unknown menu nope."},
		{TEXT("sequencer_send"), "OpenMenu: the Sequencer Send button has no menu. Its targets are the Send frame to section of sequencer_more."},
		{TEXT("marker"), "OpenMenu marker: Target must be a marker."},
	};
	for (const FCase& Case : Cases)
	{
		ASSERT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("session"))));
		EXPECT_FALSE(UZizevaEditorLibrary::OpenMenu(FName(Case.Menu))) << Str(FString(Case.Menu));
		EXPECT_EQ(Warnings(), Case.Warning);
		EXPECT_FALSE(Session->IsOpen()) << Str(FString(Case.Menu));
		EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(Zero));
	}

	// The Sequencer toolbar's button is gone with Sequencer: the warning names the tag, not the menu.
	SequencerWidget->SetVisibility(EVisibility::Collapsed);
	EXPECT_FALSE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("sequencer_more"))));
	EXPECT_EQ(Warnings(), "OpenMenu: no visible menu button tagged ZizevaSeqMore.");
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, TheMarkerMenuIsTheSectionMenuPushedAtTheKeyHandlesCentre)
{
	const TSharedPtr<SWidget> Handles = KeyHandlesOf(Second);
	ASSERT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("marker")), Second));
	EXPECT_EQ(Warnings(), "");
	const TArray<TSharedRef<IMenu>> Open = FStandInSlate::GetOpenMenus();
	ASSERT_EQ(Open.Num(), 1);
	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(Open[0]);
	const FVector4 HandlesRect = PlacedRect(Handles);
	EXPECT_EQ(Push.ParentWidget.Pin(), Handles);
	EXPECT_TRUE(Push.bOwnerPathValid);
	// Slate takes the location in single precision.
	EXPECT_NEAR(Push.SummonLocation.X, (HandlesRect.X + HandlesRect.Z) * 0.5, 1e-3);
	EXPECT_NEAR(Push.SummonLocation.Y, (HandlesRect.Y + HandlesRect.W) * 0.5, 1e-3);
	EXPECT_EQ(Push.SummonLocationSize, FVector2D(0.0, 0.0));
	EXPECT_EQ(Push.Transition, FPopupTransitionEffect::ContextMenu);
	EXPECT_TRUE(Push.bFocusImmediately);
	EXPECT_FALSE(Push.Method.IsSet());
	EXPECT_TRUE(Push.bIsCollapsedByParent);
	EXPECT_EQ(Push.FocusUserIndex, INDEX_NONE);

	// The same entries as Sequencer's right-click menu of that marker.
	TArray<FString> Shown;
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(Push.Content.ToSharedRef()))
	{
		Shown.Add(Entry.Label.ToString());
	}
	TArray<FString> RightClick;
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(FStandInSequencer::BuildSectionContextMenu(Sequencer.ToSharedRef(), Second)))
	{
		RightClick.Add(Entry.Label.ToString());
	}
	EXPECT_GT(Shown.Num(), 0);
	EXPECT_EQ(Shown, RightClick);

	const FVector4 Popup = UZizevaEditorLibrary::GetPopupScreenRect();
	EXPECT_EQ(RectText(Popup), RectText(RectOf(Open[0]->GetOwnedWindow()->GetRectInScreen())));
	EXPECT_NEAR(Popup.X, Push.SummonLocation.X, 1.0e-3) << "the menu's window opens at the centre";
	EXPECT_NEAR(Popup.Y, Push.SummonLocation.Y, 1.0e-3);

	UZizevaEditorLibrary::DismissAll();
	EXPECT_EQ(FStandInSlate::GetOpenMenus().Num(), 0);
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(Zero));
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, AMarkerOffScreenOrOfAnotherSequenceGetsNoMenu)
{
	FStandInSequencer::SetViewRange(Sequencer.ToSharedRef(), TRange<double>(6.0, 30.0));
	Redraw();
	EXPECT_FALSE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("marker")), First));
	EXPECT_EQ(Warnings(), "OpenMenu marker: Opening is not on screen in Sequencer.");
	EXPECT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("marker")), Second));
	EXPECT_EQ(Warnings(), "");

	ULevelSequence* Other = FStandInLevelSequences::Create(TEXT("/Game/Cine/NotOpen"));
	UMovieSceneZizevaTrack* OtherTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Other->GetMovieScene());
	UMovieSceneZizevaSection* Elsewhere = ZizevaCaptureTest::AddMarkerSection(OtherTrack, 0, 5 * 24000, TEXT("Elsewhere"));
	EXPECT_FALSE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("marker")), Elsewhere));
	EXPECT_EQ(Warnings(), "OpenMenu marker: Elsewhere is not on screen in Sequencer.");
	EXPECT_EQ(FStandInSlate::GetOpenMenus().Num(), 0) << "the refused call still closed the marker menu opened before";
}

TEST_F(FZizevaEditorLibraryAutomationWidgets, DialogsNeedASignInAndAFocusedSequence)
{
	EXPECT_FALSE(UZizevaEditorLibrary::OpenDialog(FName(TEXT("nope"))));
	EXPECT_EQ(Warnings(), "OpenDialog: unknown dialog nope.");
	EXPECT_FALSE(UZizevaEditorLibrary::OpenDialog(FName(TEXT("create_project"))));
	EXPECT_EQ(Warnings(), "OpenDialog: Sign in to Zizeva first.");

	SignIn();
	ASSERT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("session"))));
	const int32 WindowsBefore = Main->GetChildWindows().Num();
	ASSERT_TRUE(UZizevaEditorLibrary::OpenDialog(FName(TEXT("Create_Project"))));
	EXPECT_EQ(Warnings(), "");
	EXPECT_FALSE(StaticCastSharedPtr<SMenuAnchor>(Tagged(TEXT("ZizevaSession")))->IsOpen()) << "the dialog closed the library's menu";
	ASSERT_EQ(Main->GetChildWindows().Num(), WindowsBefore) << "the menu's window went, the dialog's came";
	const TSharedRef<SWindow> Dialog = Main->GetChildWindows().Last();
	EXPECT_EQ(Dialog->GetType(), EWindowType::Normal);
	EXPECT_FALSE(Dialog->IsModalWindow());
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(RectOf(Dialog->GetRectInScreen())));

	UZizevaEditorLibrary::DismissAll();
	FStandInSlate::Tick();
	EXPECT_TRUE(Dialog->IsBeingDestroyed());
	EXPECT_FALSE(FSlateApplication::Get().GetTopLevelWindows().Contains(Dialog));
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(Zero));

	// Without a focused sequence there is nothing to link.
	FStandInSequencer::CloseAll();
	EXPECT_FALSE(UZizevaEditorLibrary::OpenDialog(FName(TEXT("link_existing"))));
	EXPECT_EQ(Warnings(), "OpenDialog: open a Level Sequence first.");
}

#endif
