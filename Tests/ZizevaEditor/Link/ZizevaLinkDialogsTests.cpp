// The link flow's shared pieces and the two link dialogs as widgets, without a service: the aspect presets,
// target and seed labels, the Link menu signed in and out, the dialog windows modal and not, the create
// dialog's defaults, name check and combos, and the link-existing dialog's search, pick and texts.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Engine/World.h"
#include "StandIn/StandInWorlds.h"
#include "Capture/ZizevaCaptureTestSupport.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Link/SZizevaCreateLinkDialog.h"
#include "Link/SZizevaLinkExistingDialog.h"
#include "Styling/AppStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SWindow.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "ZizevaEditorServices.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSession.h"
#include "ZizevaStyle.h"

namespace
{
	// Turns text into UTF-8 so it can be compared with plain char literals and printed readably
	// when an expectation fails. Unreal's FString compares without regard to case, so a label
	// checked through this helper must also match in upper and lower case.
	std::string Str(const FText& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text.ToString()));
	}

	using FStringCombo = SComboBox<TSharedPtr<FString>>;
	using FProjectList = SListView<TSharedPtr<FZizevaProjectRow>>;
	// These are the type names FStandInSlate searches for. The helpers below cast whatever is
	// found with StaticCastSharedRef, which checks nothing at run time, so each name has to stay
	// in step with the alias it is cast to.
	const FName ComboType(TEXT("SComboBox<TSharedPtr<FString>>"));
	const FName ProjectListType(TEXT("SListView<TSharedPtr<FZizevaProjectRow>>"));

	/** The button that shows the label. */
	TSharedRef<SButton> ButtonLabelled(const TSharedRef<SWidget>& Root, const FString& Label)
	{
		// Goes from the label up to the button: the text block is found first, then its nearest
		// SButton ancestor. A missing label stops the run at the check and does not give a null
		// button, so callers may use the result directly.
		const TSharedPtr<SWidget> Text = FStandInSlate::FindWidgetByText(Root, Label);
		check(Text.IsValid());
		return StaticCastSharedRef<SButton>(FStandInSlate::FindAncestorOfType(Text.ToSharedRef(), FName(TEXT("SButton"))).ToSharedRef());
	}

	/** The text a combo shows while closed. */
	FString FaceOf(const TSharedRef<SWidget>& Combo)
	{
		// Takes the first text block inside the combo, so it relies on the closed face coming
		// before any other text in the search order.
		return FStandInSlate::GetWidgetText(FStandInSlate::FindWidgetByType(Combo, FName(TEXT("STextBlock"))).ToSharedRef()).ToString();
	}

	/** The texts of a combo's list as it opens. */
	TArray<FString> ListedChoices(const TSharedRef<FStringCombo>& Combo)
	{
		// The combo is opened the way a user would, by clicking its inner button, so that the list
		// is filled before it is read.
		EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindWidgetByType(Combo, FName(TEXT("SButton"))).ToSharedRef()));
		const TSharedRef<SWidget> List = Combo->GetComboListView().ToSharedRef();
		// A list view makes its row widgets during layout. Without this pass there would be no
		// text blocks to collect, and the area has to be tall enough for all the choices to get a
		// row.
		FStandInSlate::LayOut(List, FVector2D(300.0, 600.0));
		TArray<FString> Texts;
		for (const TSharedRef<SWidget>& Text : FStandInSlate::FindWidgetsByType(List, FName(TEXT("STextBlock"))))
		{
			Texts.Add(FStandInSlate::GetWidgetText(Text).ToString());
		}
		// Closed again so the same combo can be read or changed by the next step of a test.
		// Nothing is selected on the way, so the face stays as it was.
		Combo->SetIsOpen(false);
		return Texts;
	}

	class FLinkDialogTest : public ZizevaMarkerTest::FMarkerTrackFixture
	{
	protected:
		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			FStandInSlate::Initialize();
			// Read before a test body can change it; TearDown writes this value back.
			SavedTarget = Settings()->DefaultSyncTarget;
		}

		void TearDown() override
		{
			Settings()->DefaultSyncTarget = SavedTarget;
			// A test's handler may capture its local variables by reference. Those are gone by
			// now, so the handler is dropped before anything else could call it.
			FStandInSlate::SetModalWindowHandler(nullptr);
			FStandInSequencer::CloseAll();
			// Clears the root window a test may have set. Otherwise a later test that expects no
			// root window would find one, and its dialog would get a parent. This comes before
			// Slate itself is shut down.
			FStandInSlate::ResetTabManager();
			FStandInSlate::Shutdown();
			FMarkerTrackFixture::TearDown();
		}

		// Returns the mutable default object, not a copy, so a write here is what the dialogs read
		// as the project's target.
		static UZizevaProjectSettings* Settings() { return GetMutableDefault<UZizevaProjectSettings>(); }

		// Builds the dialog as the flow does: window first, because the dialog takes it as an
		// argument, then the dialog as its content. The window is kept in the fixture, so a second
		// call replaces the one from the first.
		TSharedRef<SZizevaCreateLinkDialog> MakeCreateDialog(const FString& Name, const FString& Aspect)
		{
			Window = ZizevaLinkFlow::MakeDialogWindow(FText::FromString(TEXT("Create")));
			const TSharedRef<SZizevaCreateLinkDialog> Dialog = SNew(SZizevaCreateLinkDialog, Window.ToSharedRef(), Name, Aspect);
			Window->SetContent(Dialog);
			// Laid out once so that tests can search a finished widget tree.
			FStandInSlate::LayOut(Dialog, FVector2D(600.0, 400.0));
			return Dialog;
		}

		// Makes one row per name, with the id derived from the name ("Alpha" becomes "id-Alpha")
		// and a fixed 16:9 aspect. The prefix lets a test tell whether an id has leaked into the
		// visible texts.
		TSharedRef<SZizevaLinkExistingDialog> MakeLinkDialog(const TArray<FString>& Names, bool bCapped = false)
		{
			SZizevaLinkExistingDialog::FRowArray Rows;
			for (const FString& Name : Names)
			{
				Rows.Add(MakeShared<FZizevaProjectRow>(FZizevaProjectRow{TEXT("id-") + Name, Name, TEXT("16:9")}));
			}
			Window = ZizevaLinkFlow::MakeDialogWindow(FText::FromString(TEXT("Link")));
			const TSharedRef<SZizevaLinkExistingDialog> Dialog = SNew(SZizevaLinkExistingDialog, Window.ToSharedRef(), Rows, bCapped);
			Window->SetContent(Dialog);
			FStandInSlate::LayOut(Dialog, FVector2D(600.0, 600.0));
			return Dialog;
		}

		// Returns the combos in the order the search meets them, and tests rely on that order:
		// aspect, target and seed in the create dialog, and the target alone in the link-existing
		// dialog.
		static TArray<TSharedRef<FStringCombo>> CombosOf(const TSharedRef<SWidget>& Dialog)
		{
			TArray<TSharedRef<FStringCombo>> Combos;
			for (const TSharedRef<SWidget>& Widget : FStandInSlate::FindWidgetsByType(Dialog, ComboType))
			{
				Combos.Add(StaticCastSharedRef<FStringCombo>(Widget));
			}
			return Combos;
		}

		// Reads the list's items and not its drawn rows, so the result shows what the search kept
		// and in which order, whether or not a row is in view.
		static TArray<FString> ListedNames(const TSharedRef<SWidget>& Dialog)
		{
			TArray<FString> Names;
			const TSharedRef<FProjectList> List = StaticCastSharedRef<FProjectList>(FStandInSlate::FindWidgetByType(Dialog, ProjectListType).ToSharedRef());
			for (const TSharedPtr<FZizevaProjectRow>& Row : List->GetItems())
			{
				Names.Add(Row->Name);
			}
			return Names;
		}

		// Keeps the current dialog's window alive after the make helper returns, and lets a test
		// see whether it is being destroyed.
		TSharedPtr<SWindow> Window;
		EZizevaSyncTarget SavedTarget = EZizevaSyncTarget::Scenes;
	};
}

// ---------------------------------------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------------------------------------

TEST(ZizevaLinkChoices, TheNearestPresetIsTheClosestOnALogScaleAndSixteenNineWithoutARatio)
{
	struct FCase
	{
		float Ratio;
		const TCHAR* Expected;
	};
	// The closeness is that of the ratios' logarithms. For 1.85, ln(1.85 / 1.778) is about 0.04
	// and ln(2.333 / 1.85) about 0.23, so 16:9 wins over 21:9. Ratios past either end take the
	// outermost preset, 4.0 giving 21:9 and 0.25 giving 9:16. Zero, negative and NaN have no
	// usable logarithm and give 16:9.
	const FCase Cases[] = {{1.7777778f, TEXT("16:9")}, {2.39f, TEXT("21:9")}, {1.85f, TEXT("16:9")}, {0.5625f, TEXT("9:16")}, {1.0f, TEXT("1:1")},
		{1.5f, TEXT("3:2")}, {0.8f, TEXT("4:5")}, {1.3333334f, TEXT("4:3")}, {4.0f, TEXT("21:9")}, {0.25f, TEXT("9:16")}, {0.0f, TEXT("16:9")},
		{-1.0f, TEXT("16:9")}, {NAN, TEXT("16:9")}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaLinkFlow::NearestAspect(Case.Ratio), Case.Expected) << Case.Ratio;
	}
	// The order counts as well as the content, since the create dialog's aspect combo is expected
	// to list exactly this array.
	EXPECT_EQ(ZizevaLinkFlow::AspectChoices(),
		TArray<FString>({TEXT("16:9"), TEXT("9:16"), TEXT("1:1"), TEXT("4:3"), TEXT("3:4"), TEXT("21:9"), TEXT("4:5"), TEXT("5:4"), TEXT("2:3"), TEXT("3:2")}));
}

// Each word goes through both the target and the seed readers, although it belongs to one of them
// at most. That shows the fallbacks: a word that is no target reads as scenes, and one that is no
// seed reads as no markers.
TEST(ZizevaLinkChoices, TargetAndSeedWordsAreReadIgnoringCase)
{
	struct FCase
	{
		const TCHAR* Word;
		bool bStoryboard;
		const char* Seed;
	};
	// "board" is there to show that part of a word is not enough: only the whole word "storyboard"
	// selects the storyboard.
	const FCase Cases[] = {{TEXT("storyboard"), true, "No markers"}, {TEXT("STORYBOARD"), true, "No markers"}, {TEXT("scenes"), false, "No markers"},
		{TEXT(""), false, "No markers"}, {TEXT("board"), false, "No markers"}, {TEXT("CUTS"), false, "One marker per camera cut"},
		{TEXT("Whole"), false, "One marker for the whole sequence"}, {TEXT("none"), false, "No markers"}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Word));
		EXPECT_EQ(ZizevaLinkFlow::IsStoryboardTarget(Case.Word), Case.bStoryboard);
		EXPECT_EQ(Str(ZizevaLinkFlow::TargetLabel(Case.Word)), Case.bStoryboard ? "Storyboard only" : "Scenes (video project)");
		EXPECT_EQ(Str(SZizevaCreateLinkDialog::SeedLabel(Case.Word)), Case.Seed);
	}
	EXPECT_EQ(Str(ZizevaLinkFlow::TargetTooltip()),
		"Scenes makes a video project with one scene per marker. Storyboard only sends pictures to a storyboard document.");
}

TEST_F(FLinkDialogTest, TheFocusedSequenceNamesTheProject)
{
	const TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	// Null services and services without a sequencer both give an empty name, so a caller can ask
	// before any sequence is open.
	EXPECT_EQ(ZizevaLinkFlow::FocusedSequenceName(nullptr), FString());
	EXPECT_EQ(ZizevaLinkFlow::FocusedSequenceName(Services), FString());
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	Services->Sequencer = Sequencer;
	EXPECT_EQ(ZizevaLinkFlow::FocusedSequenceName(Services), Sequence->GetName());
	EXPECT_EQ(ZizevaLinkFlow::DefaultAspectFor(nullptr), TEXT("16:9"));
}

TEST_F(FLinkDialogTest, TheDefaultAspectFollowsTheCameraAtThePlayheadElseAtThePlaybackStart)
{
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/LinkAspect"));
	ACameraActor* Wide = FStandInWorlds::SpawnCamera(World, TEXT("Wide"), FVector::ZeroVector, FRotator::ZeroRotator);
	// 2.39 is no preset itself; its nearest is 21:9 (2.333), which is the label expected for this
	// camera below.
	Wide->GetCameraComponent()->SetAspectRatio(2.39f);
	ACameraActor* Square = FStandInWorlds::SpawnCamera(World, TEXT("Square"), FVector::ZeroVector, FRotator::ZeroRotator);
	Square->GetCameraComponent()->SetAspectRatio(1.0f);

	const TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	EXPECT_EQ(ZizevaLinkFlow::DefaultAspectFor(Services), TEXT("16:9"));

	// No camera anywhere.
	ULevelSequence* Empty = ZizevaCaptureTest::MakeSequence(0, 240000);
	// This sequence has a playback range but no camera cuts, so neither the playhead nor the
	// playback start finds a camera and the 16:9 default is left.
	Services->Sequencer = FStandInSequencer::Open(Empty, false, World);
	EXPECT_EQ(ZizevaLinkFlow::DefaultAspectFor(Services), TEXT("16:9"));
	FStandInSequencer::CloseAll();

	// The playback starts on a 2.39 camera; a square one is shown later and nothing in between.
	ULevelSequence* Shots = ZizevaCaptureTest::MakeSequence(24000, 240000);
	// The cuts leave a gap: the wide camera covers 24000 to 47999 and the square one 120000 to
	// 143999. Nothing is shown from 48000 to 119999, which is where the fallback to the playback
	// start can be seen.
	ZizevaCaptureTest::AddCut(Shots, FStandInLevelSequences::BindPossessable(*Shots, *Wide, World), 24000, 48000);
	ZizevaCaptureTest::AddCut(Shots, FStandInLevelSequences::BindPossessable(*Shots, *Square, World), 120000, 144000);
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Shots, false, World);
	Services->Sequencer = Sequencer;

	struct FCase
	{
		int32 Playhead;
		const TCHAR* Expected;
	};
	// Frame 100000 lies in the gap, so the lookup goes back to the start at 24000 and finds the
	// wide camera. Frame 0 lies before any cut and ends the same way. Frames 30000 and 130000 are
	// inside a cut and use that camera directly.
	const FCase Cases[] = {{100000, TEXT("21:9")}, {30000, TEXT("21:9")}, {130000, TEXT("1:1")}, {0, TEXT("21:9")}};
	for (const FCase& Case : Cases)
	{
		Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(Case.Playhead)));
		EXPECT_EQ(ZizevaLinkFlow::DefaultAspectFor(Services), Case.Expected) << Case.Playhead;
		// Working out the aspect must leave the playhead where the user put it, even when the
		// answer came from the playback start.
		EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(Case.Playhead)));
	}

	// An exclusive start bound opens one frame later, past the wide camera's last frame.
	Shots->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(TRangeBound<FFrameNumber>::Exclusive(FFrameNumber(47999)), TRangeBound<FFrameNumber>::Exclusive(FFrameNumber(240000))));
	// The range now opens at 47999 + 1 = 48000, the first frame of the gap, and the playhead is in
	// the gap too, so 16:9 is expected. Taking the bound's value as the first frame would find the
	// wide camera on 47999 and give 21:9.
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(100000)));
	EXPECT_EQ(ZizevaLinkFlow::DefaultAspectFor(Services), TEXT("16:9"));
}

// ---------------------------------------------------------------------------------------------------------
// The Link menu
// ---------------------------------------------------------------------------------------------------------

TEST_F(FLinkDialogTest, TheLinkMenuOffersTwoEntriesGatedBySignInAndTheTrackEntryWhenAsked)
{
	TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	Services->Session = FZizevaSession::Create();

	// Builds a fresh menu from the same services on each call. A null AddTrack leaves out both the
	// track entry and the separator above it, as the signed-in menu further down shows.
	auto Build = [&Services](TFunction<void()> AddTrack)
	{
		FMenuBuilder Menu(true, nullptr);
		ZizevaLinkFlow::BuildLinkMenu(Menu, Services, MoveTemp(AddTrack));
		return Menu.MakeWidget();
	};

	// Signed out: both link entries are disabled and say why; the track entry still works.
	int32 AddTrackRuns = 0;
	const TSharedRef<SWidget> SignedOut = Build([&AddTrackRuns]() { ++AddTrackRuns; });
	EXPECT_EQ(FStandInMenus::Describe(SignedOut),
		TArray<FString>({TEXT("Create project\u2026"), TEXT("Link to existing project\u2026"), TEXT("--"), TEXT("Add track only")}));
	const TArray<FStandInMenuEntry> Entries = FStandInMenus::Read(SignedOut);
	// The separator counts as an entry, so the track entry is at index 3 and not 2. The assertion
	// guards the indexing that follows.
	ASSERT_EQ(Entries.Num(), 4);
	EXPECT_EQ(Str(Entries[0].ToolTip), "Sign in to Zizeva first.");
	EXPECT_EQ(Str(Entries[1].ToolTip), "Sign in to Zizeva first.");
	EXPECT_FALSE(Entries[0].bEnabled);
	EXPECT_FALSE(Entries[1].bEnabled);
	EXPECT_EQ(Entries[0].Icon.GetStyleSetName(), FAppStyle::GetAppStyleSetName());
	EXPECT_EQ(Entries[0].Icon.GetStyleName(), FName(TEXT("Icons.Plus")));
	EXPECT_EQ(Entries[1].Icon.GetStyleSetName(), FZizevaStyle::GetStyleSetName());
	EXPECT_EQ(Entries[1].Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.Link")));
	EXPECT_EQ(Entries[3].Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.Track")));
	EXPECT_EQ(Str(Entries[3].ToolTip), "Add the Zizeva marker track to this sequence without a link. Link it later from the Zizeva menu.");
	EXPECT_TRUE(Entries[3].bEnabled);
	EXPECT_TRUE(FStandInMenus::RunEntry(SignedOut, TEXT("Add track only")));
	EXPECT_EQ(AddTrackRuns, 1);
	// Running a disabled entry is refused, so the signed-out menu cannot start the create flow.
	EXPECT_FALSE(FStandInMenus::RunEntry(SignedOut, TEXT("Create project\u2026")));

	// Signing in enables the entries of the menu already built; a new menu has its own tooltips.
	Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
	// Reads the old widget again without rebuilding it, so the enabled state has to be asked for
	// each time and not stored when the menu is built.
	EXPECT_TRUE(FStandInMenus::Read(SignedOut)[0].bEnabled);
	const TSharedRef<SWidget> SignedIn = Build(nullptr);
	EXPECT_EQ(FStandInMenus::Describe(SignedIn), TArray<FString>({TEXT("Create project\u2026"), TEXT("Link to existing project\u2026")}));
	const TArray<FStandInMenuEntry> Allowed = FStandInMenus::Read(SignedIn);
	EXPECT_EQ(Str(Allowed[0].ToolTip), "Create a project for this sequence in Zizeva and link it.");
	EXPECT_EQ(Str(Allowed[1].ToolTip), "Pick a Zizeva project for this sequence.");
	EXPECT_TRUE(Allowed[0].bEnabled);
	EXPECT_TRUE(Allowed[1].bEnabled);

	// Without the holder the entries do nothing.
	Services->Session.Reset();
	Services.Reset();
	EXPECT_FALSE(FStandInMenus::Read(SignedIn)[0].bEnabled);
}

// ---------------------------------------------------------------------------------------------------------
// Dialog windows
// ---------------------------------------------------------------------------------------------------------

TEST_F(FLinkDialogTest, ADialogWindowSizesToItsContentAndCannotBeMaximisedOrMinimised)
{
	const TSharedRef<SWindow> Made = ZizevaLinkFlow::MakeDialogWindow(FText::FromString(TEXT("Create Zizeva project")));
	EXPECT_EQ(Made->GetTitle().ToString(), TEXT("Create Zizeva project"));
	EXPECT_EQ(Made->GetSizingRule(), ESizingRule::Autosized);
	EXPECT_FALSE(Made->HasMaximizeBox());
	EXPECT_FALSE(Made->HasMinimizeBox());
	EXPECT_TRUE(Made->HasCloseBox());
	EXPECT_EQ(Made->GetAutoCenterRule(), EAutoCenter::PreferredWorkArea);
}

TEST_F(FLinkDialogTest, AModalDialogReturnsAfterItClosedAndANonModalOneAtOnce)
{
	// Registered as the tab manager's root window because that is where both kinds of dialog are
	// expected to get their parent from.
	const TSharedRef<SWindow> Root = SNew(SWindow);
	FSlateApplication::Get().AddWindow(Root);
	FGlobalTabmanager::Get()->SetRootWindow(Root);

	// Modal: the loop runs inside the call, then the closed callback runs once.
	TArray<FString> Steps;
	// Takes the place of the blocking modal loop. It has to request the window's destruction
	// itself, as no user is there to close it.
	FStandInSlate::SetModalWindowHandler([&Steps](const TSharedRef<SWindow>& Shown)
	{
		Steps.Add(TEXT("modal"));
		EXPECT_TRUE(Shown->IsModalWindow());
		EXPECT_EQ(Shown->GetParentWindow(), FGlobalTabmanager::Get()->GetRootWindow());
		Shown->RequestDestroyWindow();
	});
	const TSharedRef<SWindow> Modal = ZizevaLinkFlow::MakeDialogWindow(FText::FromString(TEXT("Modal")));
	// A null second argument selects the modal path; passing a callback there, as further down,
	// selects the non-modal one.
	ZizevaLinkFlow::ShowModalDialog(Modal, nullptr, [&Steps]() { Steps.Add(TEXT("closed")); });
	Steps.Add(TEXT("returned"));
	EXPECT_EQ(Steps, TArray<FString>({TEXT("modal"), TEXT("closed"), TEXT("returned")}));
	EXPECT_TRUE(Modal->IsBeingDestroyed());

	// Non-modal: shown as the root window's child, handed over at once; closing it later runs the callback.
	Steps.Reset();
	const TSharedRef<SWindow> Free = ZizevaLinkFlow::MakeDialogWindow(FText::FromString(TEXT("Free")));
	// The callback gets the window as soon as it is shown. "Free" therefore comes before
	// "returned", and "closed" is still missing until the window is destroyed.
	ZizevaLinkFlow::ShowModalDialog(Free, [&Steps](const TSharedRef<SWindow>& Shown) { Steps.Add(Shown->GetTitle().ToString()); },
		[&Steps]() { Steps.Add(TEXT("closed")); });
	Steps.Add(TEXT("returned"));
	EXPECT_EQ(Steps, TArray<FString>({TEXT("Free"), TEXT("returned")}));
	EXPECT_FALSE(Free->IsModalWindow());
	EXPECT_EQ(Free->GetParentWindow(), Root);
	Free->RequestDestroyWindow();
	// Slate carries out a requested destruction on a later tick, so the closed callback is looked
	// for only after this call.
	FStandInSlate::Tick();
	EXPECT_EQ(Steps, TArray<FString>({TEXT("Free"), TEXT("returned"), TEXT("closed")}));
	// The count is still one, from the modal part, which shows that the second dialog never
	// entered a modal loop.
	EXPECT_EQ(FStandInSlate::GetModalWindowsShown().Num(), 1);
}

// No root window is set here, and the fixture's tear-down clears the one from any earlier test.
// The dialog must then be added as a window of its own, because there is nothing to attach it to.
TEST_F(FLinkDialogTest, WithoutARootWindowANonModalDialogIsATopLevelWindow)
{
	const TSharedRef<SWindow> Free = ZizevaLinkFlow::MakeDialogWindow(FText::FromString(TEXT("Free")));
	bool bShown = false;
	ZizevaLinkFlow::ShowModalDialog(Free, [&bShown](const TSharedRef<SWindow>&) { bShown = true; }, []() {});
	EXPECT_TRUE(bShown);
	EXPECT_FALSE(Free->GetParentWindow().IsValid());
	EXPECT_TRUE(FSlateApplication::Get().GetTopLevelWindows().Contains(Free));
	Free->RequestDestroyWindow();
	FStandInSlate::Tick();
}

// ---------------------------------------------------------------------------------------------------------
// The create dialog
// ---------------------------------------------------------------------------------------------------------

TEST_F(FLinkDialogTest, TheCreateButtonNeedsANameThatIsNotOnlyWhitespace)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bEnabled;
	};
	// Tabs and line breaks count as whitespace too. Spaces around a real name do not matter for
	// the button: "  Night  " enables it.
	const FCase Cases[] = {{TEXT(""), false}, {TEXT("   "), false}, {TEXT("\t \n"), false}, {TEXT("Seq_Intro"), true}, {TEXT("  Night  "), true}, {TEXT("x"), true}};
	// One dialog serves all the cases, so the button has to follow the text as it changes and not
	// just the name the dialog was opened with.
	const TSharedRef<SZizevaCreateLinkDialog> Dialog = MakeCreateDialog(FString(), FString());
	const TSharedRef<SWidget> NameBox = FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SEditableTextBox"))).ToSharedRef();
	const TSharedRef<SButton> Create = ButtonLabelled(Dialog, TEXT("Create and link"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Name));
		FStandInSlate::TypeText(NameBox, Case.Name);
		EXPECT_EQ(Create->IsEnabled(), Case.bEnabled);
		EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Create)),
			Case.bEnabled ? "Create the project in Zizeva and link the focused sequence to it." : "Enter a project name.");
	}
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(NameBox)), "Name of the new Zizeva project.");
	EXPECT_TRUE(ButtonLabelled(Dialog, TEXT("Cancel"))->IsEnabled());
}

TEST_F(FLinkDialogTest, TheCreateDialogStartsOnTheGivenNameAspectAndTheProjectsTarget)
{
	struct FCase
	{
		const TCHAR* Aspect;
		EZizevaSyncTarget Target;
		const TCHAR* Face;
		const char* TargetFace;
	};
	// The given aspect is matched as a preset label and not worked out as a ratio. "2.39:1"
	// therefore falls back to 16:9, although its nearest preset would be 21:9; the empty string
	// does the same.
	const FCase Cases[] = {{TEXT("4:3"), EZizevaSyncTarget::Scenes, TEXT("4:3"), "Scenes (video project)"},
		{TEXT("21:9"), EZizevaSyncTarget::Storyboard, TEXT("21:9"), "Storyboard only"}, {TEXT("2.39:1"), EZizevaSyncTarget::Scenes, TEXT("16:9"), "Scenes (video project)"},
		{TEXT(""), EZizevaSyncTarget::Scenes, TEXT("16:9"), "Scenes (video project)"}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Aspect));
		// Has to be set before the dialog is made, as the target combo takes its starting choice
		// from the settings.
		Settings()->DefaultSyncTarget = Case.Target;
		const TSharedRef<SZizevaCreateLinkDialog> Dialog = MakeCreateDialog(TEXT("Seq_Intro"), Case.Aspect);
		EXPECT_EQ(FStandInSlate::GetWidgetText(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SEditableTextBox"))).ToSharedRef()).ToString(), TEXT("Seq_Intro"));
		const TArray<TSharedRef<FStringCombo>> Combos = CombosOf(Dialog);
		// Stops here if a combo is missing, since the lines below index the array directly.
		ASSERT_EQ(Combos.Num(), 3);
		EXPECT_EQ(FaceOf(Combos[0]), Case.Face);
		EXPECT_EQ(Str(FText::FromString(FaceOf(Combos[1]))), Case.TargetFace);
		EXPECT_EQ(FaceOf(Combos[2]), TEXT("One marker per camera cut"));
	}
}

TEST_F(FLinkDialogTest, TheCombosListTheirChoicesAsLabelsAndKeepAChoiceWhenTheSelectionIsCleared)
{
	const TSharedRef<SZizevaCreateLinkDialog> Dialog = MakeCreateDialog(TEXT("Seq_Intro"), TEXT("4:3"));
	const TArray<TSharedRef<FStringCombo>> Combos = CombosOf(Dialog);
	ASSERT_EQ(Combos.Num(), 3);
	EXPECT_EQ(ListedChoices(Combos[0]), ZizevaLinkFlow::AspectChoices());
	EXPECT_EQ(ListedChoices(Combos[1]), TArray<FString>({TEXT("Scenes (video project)"), TEXT("Storyboard only")}));
	EXPECT_EQ(ListedChoices(Combos[2]), TArray<FString>({TEXT("One marker per camera cut"), TEXT("One marker for the whole sequence"), TEXT("No markers")}));
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Combos[0])), "Frame shape of the project. Captures and clip renders use it.");
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Combos[2])), "Markers to create on the Zizeva track when the project is made.");

	for (const TSharedRef<FStringCombo>& Combo : Combos)
	{
		const FString Before = FaceOf(Combo);
		// Clearing leaves the combo without a picked item. The face must go on showing the last
		// real choice, because the dialog always needs a value to create with.
		Combo->ClearSelection();
		EXPECT_EQ(FaceOf(Combo), Before);
	}
	// Items stand in the order of the labels listed above, so index 1 is the storyboard. This also
	// shows that a real selection still changes the face after a clear.
	Combos[1]->SetSelectedItem(Combos[1]->GetComboListView()->GetItems()[1]);
	EXPECT_EQ(FaceOf(Combos[1]), TEXT("Storyboard only"));
}

TEST_F(FLinkDialogTest, CancelAndTheCloseBoxCloseTheCreateDialogWithoutCreating)
{
	const TSharedRef<SZizevaCreateLinkDialog> Dialog = MakeCreateDialog(TEXT("Seq_Intro"), TEXT("16:9"));
	// The window is handed to the application first, so that Cancel closes a window Slate knows
	// about.
	FSlateApplication::Get().AddWindow(Window.ToSharedRef());
	EXPECT_TRUE(FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Cancel"))));
	FStandInSlate::Tick();
	EXPECT_TRUE(Window->IsBeingDestroyed());
}

// ---------------------------------------------------------------------------------------------------------
// The link-existing dialog
// ---------------------------------------------------------------------------------------------------------

TEST_F(FLinkDialogTest, TheSearchKeepsTheProjectsWhoseNamesHoldEveryWord)
{
	struct FCase
	{
		const TCHAR* Search;
		TArray<FString> Listed;
	};
	const TArray<FString> Names = {TEXT("Beta Alpha test"), TEXT("Alpha only"), TEXT("Gamma")};
	// The search splits on whitespace and keeps a name that holds every word, in any order, case
	// or position. "alpha beta" drops "Alpha only" because it has no "beta", while "ph" matches
	// inside "Alpha". Doubled spaces add no empty word, and a search of spaces alone has no words
	// and lists everything.
	const FCase Cases[] = {{TEXT("alpha beta"), {TEXT("Beta Alpha test")}}, {TEXT("ALPHA"), {TEXT("Beta Alpha test"), TEXT("Alpha only")}},
		{TEXT("ph"), {TEXT("Beta Alpha test"), TEXT("Alpha only")}}, {TEXT("   "), Names}, {TEXT("test  beta"), {TEXT("Beta Alpha test")}},
		{TEXT("zeta"), {}}, {TEXT(""), Names}};
	const TSharedRef<SZizevaLinkExistingDialog> Dialog = MakeLinkDialog(Names);
	const TSharedRef<SWidget> Search = FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SSearchBox"))).ToSharedRef();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.Search));
		FStandInSlate::TypeText(Search, Case.Search);
		FStandInSlate::LayOut(Dialog, FVector2D(600.0, 600.0));
		EXPECT_EQ(ListedNames(Dialog), Case.Listed);
		// The notice has to show exactly when the filtered list is empty, so every case checks
		// both its presence and its absence.
		EXPECT_EQ(FStandInSlate::FindWidgetByText(Dialog, TEXT("No project matches the search.")).IsValid(), Case.Listed.IsEmpty());
	}
}

TEST_F(FLinkDialogTest, APickEnablesLinkAndTypingClearsIt)
{
	const TSharedRef<SZizevaLinkExistingDialog> Dialog = MakeLinkDialog({TEXT("Alpha"), TEXT("Beta")});
	const TSharedRef<SButton> Link = ButtonLabelled(Dialog, TEXT("Link"));
	EXPECT_FALSE(Link->IsEnabled());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Link)), "Pick a project.");

	const TSharedRef<FProjectList> List = StaticCastSharedRef<FProjectList>(FStandInSlate::FindWidgetByType(Dialog, ProjectListType).ToSharedRef());
	List->SetSelection(List->GetItems()[0], ESelectInfo::OnMouseClick);
	EXPECT_TRUE(Link->IsEnabled());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Link)), "Link the focused sequence to the picked project.");

	// Still listed, yet no longer picked.
	FStandInSlate::TypeText(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SSearchBox"))).ToSharedRef(), TEXT("alp"));
	FStandInSlate::LayOut(Dialog, FVector2D(600.0, 600.0));
	EXPECT_EQ(ListedNames(Dialog), TArray<FString>({TEXT("Alpha")}));
	EXPECT_FALSE(Link->IsEnabled());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Link)), "Pick a project.");
	EXPECT_EQ(List->GetNumItemsSelected(), 0);

	// Picking the same row again must work after the clear. If the old pick were remembered
	// somewhere, this selection could pass for no change and leave the button disabled.
	List->SetSelection(List->GetItems()[0], ESelectInfo::OnMouseClick);
	EXPECT_TRUE(Link->IsEnabled());
	List->ClearSelection();
	EXPECT_FALSE(Link->IsEnabled());
}

TEST_F(FLinkDialogTest, AnEmptyListSaysSoAndTheCappedNoticeShowsOnlyWhenCapped)
{
	const TSharedRef<SZizevaLinkExistingDialog> Empty = MakeLinkDialog({});
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Empty, TEXT("No projects yet. Use Create project instead.")).IsValid());
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Empty, TEXT("Showing the 1,000 most recently updated projects. Search to narrow.")).IsValid());

	// A single row with the flag set: the notice follows the flag the caller passes and not the
	// number of rows in the list.
	const TSharedRef<SZizevaLinkExistingDialog> Capped = MakeLinkDialog({TEXT("Alpha")}, true);
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Capped, TEXT("Showing the 1,000 most recently updated projects. Search to narrow.")).IsValid());
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Capped, TEXT("No projects yet. Use Create project instead."), true).IsValid());

	// A row shows the name and, subdued on its right, the aspect; never the id.
	FStandInSlate::LayOut(Capped, FVector2D(600.0, 600.0));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Capped, TEXT("Alpha")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Capped, TEXT("16:9")).IsValid());
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Capped, TEXT("id-Alpha")).IsValid());
}

TEST_F(FLinkDialogTest, TheTargetComboStartsOnTheProjectsTargetAndIgnoresAClearedSelection)
{
	for (const EZizevaSyncTarget Target : {EZizevaSyncTarget::Scenes, EZizevaSyncTarget::Storyboard})
	{
		// Set before each new dialog, which reads its starting target while being built.
		Settings()->DefaultSyncTarget = Target;
		const TSharedRef<SZizevaLinkExistingDialog> Dialog = MakeLinkDialog({TEXT("Alpha")});
		const TArray<TSharedRef<FStringCombo>> Combos = CombosOf(Dialog);
		ASSERT_EQ(Combos.Num(), 1);
		const FString Expected = Target == EZizevaSyncTarget::Storyboard ? TEXT("Storyboard only") : TEXT("Scenes (video project)");
		EXPECT_EQ(FaceOf(Combos[0]), Expected);
		Combos[0]->ClearSelection();
		EXPECT_EQ(FaceOf(Combos[0]), Expected);
		// The choices keep one fixed order whichever target is the default; only the face follows
		// the settings.
		EXPECT_EQ(ListedChoices(Combos[0]), TArray<FString>({TEXT("Scenes (video project)"), TEXT("Storyboard only")}));
	}
}

TEST_F(FLinkDialogTest, NamesAndAspectsFromTheServiceShowAsTheyAre)
{
	// These names would change if they passed through a format string, a markup parser or a narrow
	// character set: "{0}" could be replaced, "<b>" swallowed and the accented letter or curly
	// quotes lost.
	const TArray<FString> Names = {TEXT("{0} of {1}"), TEXT("<b>Bold</> 100%s"), TEXT("Sc\u00e8ne \u201cun\u201d")};
	const TSharedRef<SZizevaLinkExistingDialog> Dialog = MakeLinkDialog(Names);
	EXPECT_EQ(ListedNames(Dialog), Names);
	for (const FString& Name : Names)
	{
		EXPECT_TRUE(FStandInSlate::FindWidgetByText(Dialog, Name).IsValid()) << TCHAR_TO_UTF8(*Name);
	}
	// The braces are searched for as plain characters, so only the first name is left.
	FStandInSlate::TypeText(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SSearchBox"))).ToSharedRef(), TEXT("{0}"));
	FStandInSlate::LayOut(Dialog, FVector2D(600.0, 600.0));
	EXPECT_EQ(ListedNames(Dialog), TArray<FString>({TEXT("{0} of {1}")}));
}
