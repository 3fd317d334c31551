// The Sequencer toolbar: the status chip's rules, the section each Sequencer shows, its buttons and chords,
// the chip read through its widgets, and the Zizeva, link, project and sync menus.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInPlatform.h"
#include "ToolMenus.h"
#include "CoreGlobals.h"
#include "HAL/FileManager.h"
#include "Misc/ConfigCacheIni.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaLink.h"
#include "Send/ZizevaSend.h"
#include "ObjectPreview/SZizevaObjectPreview.h"
#include "Framework/Docking/TabManager.h"
#include "Widgets/Docking/SDockTab.h"
#include "ZizevaSequenceLease.h"
#include "Toolbars/ZizevaSequencerCommands.h"
#include "Toolbars/ZizevaSequencerToolbar.h"
#include "StandIn/StandInToolMenus.h"

using namespace ZizevaTrackEditorTest;
using namespace ZizevaSequencerToolbar;

namespace
{
	const TCHAR* StateName(EZizevaChipState State)
	{
		static const TCHAR* const Names[] = {TEXT("Running"), TEXT("Lease"), TEXT("Problem"), TEXT("Gaps"), TEXT("ToSync"), TEXT("Synced"), TEXT("NotLinked")};
		return Names[static_cast<uint8>(State)];
	}
}

TEST(FZizevaSequencerToolbarRules, TheChipStateFollowsItsPrecedence)
{
	struct FRow
	{
		bool bRunning, bLease, bLinked, bProblem;
		int32 Gaps, ToSync;
		EZizevaChipState Expected;
	};
	const FRow Rows[] = {
		{true, true, true, true, 2, 3, EZizevaChipState::Running},
		{true, false, true, false, 0, 0, EZizevaChipState::Running},
		{false, true, true, true, 2, 3, EZizevaChipState::Lease},
		{false, true, false, false, 0, 0, EZizevaChipState::Lease},
		{false, false, true, true, 2, 3, EZizevaChipState::Problem},
		{false, false, true, false, 2, 3, EZizevaChipState::Gaps},
		{false, false, true, false, 0, 3, EZizevaChipState::ToSync},
		{false, false, true, false, 0, 0, EZizevaChipState::Synced},
		{false, false, true, false, 0, -1, EZizevaChipState::Synced},
		// Gaps show without a link; a problem and markers to sync only with one.
		{false, false, false, false, 1, 0, EZizevaChipState::Gaps},
		{false, false, false, true, 0, 0, EZizevaChipState::NotLinked},
		{false, false, false, false, 0, 3, EZizevaChipState::NotLinked},
	};
	for (const FRow& Row : Rows)
	{
		const EZizevaChipState State = ChipStateFor(Row.bRunning, Row.bLease, Row.bLinked, Row.bProblem, Row.Gaps, Row.ToSync);
		EXPECT_EQ(Str(FString(StateName(State))), Str(FString(StateName(Row.Expected))))
			<< Row.bRunning << Row.bLease << Row.bLinked << Row.bProblem << " gaps " << Row.Gaps << " to sync " << Row.ToSync;
	}
}

TEST(FZizevaSequencerToolbarRules, TheChipDotAndClickFollowTheState)
{
	struct FRow
	{
		EZizevaChipState State;
		EZizevaPaletteColor Dot;
		EZizevaChipClick Unlinked;
		EZizevaChipClick Linked;
	};
	const FRow Rows[] = {
		{EZizevaChipState::Running, EZizevaPaletteColor::Accent, EZizevaChipClick::Stop, EZizevaChipClick::Stop},
		{EZizevaChipState::Lease, EZizevaPaletteColor::Muted, EZizevaChipClick::LinkMenu, EZizevaChipClick::Sync},
		{EZizevaChipState::Problem, EZizevaPaletteColor::Error, EZizevaChipClick::LinkMenu, EZizevaChipClick::Sync},
		{EZizevaChipState::Gaps, EZizevaPaletteColor::Pending, EZizevaChipClick::LinkMenu, EZizevaChipClick::Sync},
		{EZizevaChipState::ToSync, EZizevaPaletteColor::Pending, EZizevaChipClick::LinkMenu, EZizevaChipClick::Sync},
		{EZizevaChipState::Synced, EZizevaPaletteColor::Synced, EZizevaChipClick::LinkMenu, EZizevaChipClick::Sync},
		{EZizevaChipState::NotLinked, EZizevaPaletteColor::Muted, EZizevaChipClick::LinkMenu, EZizevaChipClick::Sync},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Str(FString(StateName(Row.State))));
		EXPECT_EQ(static_cast<uint8>(ChipDotFor(Row.State)), static_cast<uint8>(Row.Dot));
		EXPECT_EQ(static_cast<uint8>(ChipClickFor(Row.State, false)), static_cast<uint8>(Row.Unlinked));
		EXPECT_EQ(static_cast<uint8>(ChipClickFor(Row.State, true)), static_cast<uint8>(Row.Linked));
	}
}

TEST(FZizevaSequencerToolbarRules, TheProgressTextNamesThePhaseWithItsCounts)
{
	struct FRow
	{
		const TCHAR* Phase;
		int32 Captured, Done, Total;
		const TCHAR* Expected;
	};
	const FRow Rows[] = {
		{TEXT("capturing"), 12, 0, 39, TEXT("Capturing 12/39")},
		{TEXT("Capturing"), 0, 0, 2, TEXT("Capturing 0/2")},
		{TEXT("uploading"), 39, 30, 39, TEXT("Uploading 30/39")},
		{TEXT("UPLOADING"), 1, 0, 1, TEXT("Uploading 0/1")},
		{TEXT("syncing"), 39, 39, 39, TEXT("Syncing")},
		{TEXT("capturing"), 0, 0, 0, TEXT("Syncing")},
		{TEXT("uploading"), 0, 0, 0, TEXT("Syncing")},
		{TEXT(""), 3, 3, 5, TEXT("Syncing")},
	};
	for (const FRow& Row : Rows)
	{
		FZizevaSyncProgress Progress;
		Progress.Phase = Row.Phase;
		Progress.Captured = Row.Captured;
		Progress.Done = Row.Done;
		Progress.Total = Row.Total;
		EXPECT_EQ(Str(ProgressText(Progress)), Str(FString(Row.Expected))) << Str(FString(Row.Phase));
	}
}

namespace
{
	/** The module started with its menus, the fixture's sequence (with its marker track) open in Sequencer. */
	class FZizevaSequencerToolbarTest : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			FStandInToolMenus::Get();
			FStandInEngine::PostEngineInit();
			OpenEditor();
			Toolbar = Editor;
		}

		void TearDown() override
		{
			Toolbar.Reset();
			FTrackEditorFixture::TearDown();
		}

		/** Signed in; the sync service's reaction to the sign-in (against a service that answers nothing) is
		 *  forgotten. */
		void SignIn()
		{
			Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1"));
			FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Idle);
		}

		/** Every marker of the track synced: none waits in the editor or the sync service. */
		void SettleMarkers()
		{
			for (const UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(Track))
			{
				Editor->HandleMarkerSynced(Section->MarkerId, FZizevaMarkerStatus());
			}
			ClearDirty();
		}

		void LinkTo(const TCHAR* ProjectId)
		{
			Services->Link->SetLink(ProjectId, Sequence->GetPathName(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
		}

		/** The visible entries of the Sequencer's toolbar section: "name:label" (name alone without a label). */
		static TArray<FString> VisibleEntries(const TSharedRef<SWidget>& ToolBar)
		{
			TArray<FString> Names;
			for (const FStandInMenuEntry& Entry : FStandInMenus::Read(ToolBar))
			{
				if (Entry.bVisible && Entry.SectionName == FName(TEXT("Zizeva")) && Entry.Type != EMultiBlockType::Heading)
				{
					Names.Add(Entry.Label.IsEmpty() ? Entry.Name.ToString() : Entry.Name.ToString() + TEXT(":") + Entry.Label.ToString());
				}
			}
			return Names;
		}

		static FStandInMenuEntry EntryNamed(const TSharedRef<SWidget>& ToolBar, const TCHAR* Name)
		{
			for (const FStandInMenuEntry& Entry : FStandInMenus::Read(ToolBar))
			{
				if (Entry.Name == FName(Name))
				{
					return Entry;
				}
			}
			return FStandInMenuEntry();
		}

		/** The chip widget of a toolbar. */
		static TSharedPtr<SWidget> ChipOf(const TSharedRef<SWidget>& ToolBar) { return EntryNamed(ToolBar, TEXT("ZizevaDirty")).Widget; }

		/** The chip's button (its first button, visible or not). */
		static TSharedPtr<SWidget> ChipButton(const TSharedRef<SWidget>& ToolBar)
		{
			return FStandInSlate::FindWidgetByType(ChipOf(ToolBar).ToSharedRef(), FName(TEXT("SButton")), false);
		}

		static FString ChipTextOf(const TSharedRef<SWidget>& ToolBar)
		{
			const TSharedPtr<SWidget> Chip = ChipOf(ToolBar);
			const TArray<TSharedRef<SWidget>> Texts = FStandInSlate::FindWidgetsByType(Chip.ToSharedRef(), FName(TEXT("STextBlock")), false);
			return Texts.IsEmpty() ? FString() : FStandInSlate::GetWidgetText(Texts[0]).ToString();
		}

		/** The labels of a dropdown's entries, "--" for separators, "[section]" for headings. */
		static TArray<FString> Describe(const TSharedPtr<SWidget>& Menu) { return Menu.IsValid() ? FStandInMenus::Describe(Menu.ToSharedRef()) : TArray<FString>(); }

		FToolbarRef Toolbar;
	};

	std::string Joined(const TArray<FString>& Items)
	{
		return Str(FString::Join(Items, TEXT(" | ")));
	}
}

TEST_F(FZizevaSequencerToolbarTest, TheSectionSwitchesToTheFullSetOnceAddTrackOnlyAddsTheTrack)
{
	ULevelSequence* Bare = FStandInLevelSequences::Create(TEXT("/Game/Cine/Bare"), FFrameRate(24000, 1), FFrameRate(24, 1));
	const TSharedRef<ISequencer> BareSequencer = Open(Bare);
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(BareSequencer);

	// Without the track: the Send button, the chip's entry with the chip collapsed, and the link drop-down.
	EXPECT_EQ(Joined(VisibleEntries(ToolBar)), "ZizevaSend:Send | ZizevaDirty | ZizevaLink:Link to Zizeva");
	EXPECT_FALSE(FStandInSlate::IsVisibleInTree(ChipOf(ToolBar).ToSharedRef()));
	const FStandInMenuEntry Link = EntryNamed(ToolBar, TEXT("ZizevaLink"));
	EXPECT_EQ(Link.TutorialHighlightName, FName(TEXT("ZizevaSeqLink")));
	EXPECT_EQ(Link.StyleNameOverride, FName(TEXT("CalloutToolbar")));
	EXPECT_FALSE(Link.bSimpleComboBox);
	EXPECT_EQ(Str(Link.ToolTip), "Link this sequence to a Zizeva project, or add the Zizeva marker track only.");

	const TSharedPtr<SWidget> LinkMenu = FStandInMenus::OpenSubMenu(ToolBar, Link.Index);
	ASSERT_TRUE(LinkMenu.IsValid());
	EXPECT_EQ(Joined(Describe(LinkMenu)).find("-- | Add track only") != std::string::npos, true) << Joined(Describe(LinkMenu));
	const int32 StepsBefore = UndoSteps();
	EXPECT_TRUE(FStandInMenus::RunEntry(LinkMenu.ToSharedRef(), TEXT("Add track only")));
	EXPECT_EQ(UndoSteps(), StepsBefore + 1);
	EXPECT_NE(ZizevaTrackEditor::FindZizevaTrack(Bare->GetMovieScene()), nullptr);
	EXPECT_FALSE(Services->Link->IsLinked());

	// The same toolbar widgets follow at once.
	EXPECT_EQ(Joined(VisibleEntries(ToolBar)),
		"ZizevaMore:Zizeva | ZizevaMoreEnd | ZizevaMarker:Add marker | ZizevaKey:Add key | ZizevaSend:Send | ZizevaMarkersEnd | ZizevaDirty");
	EXPECT_TRUE(FStandInSlate::IsVisibleInTree(ChipOf(ToolBar).ToSharedRef()));

	// Running "Add track only" again adds no second track.
	const TSharedPtr<SWidget> Again = FStandInMenus::OpenSubMenu(ToolBar, Link.Index);
	ASSERT_TRUE(Again.IsValid());
	FStandInMenus::RunEntry(Again.ToSharedRef(), TEXT("Add track only"));
	int32 Tracks = 0;
	for (UMovieSceneTrack* Each : Bare->GetMovieScene()->GetTracks())
	{
		Tracks += ZizevaTrackEditor::IsZizevaTrack(Each) ? 1 : 0;
	}
	EXPECT_EQ(Tracks, 1);
}

TEST_F(FZizevaSequencerToolbarTest, TheEntriesCarryTheirNamesStylesTagsAndCommands)
{
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	struct FRow
	{
		const TCHAR* Name;
		const TCHAR* Style;
		const TCHAR* Tag;
		const TCHAR* Command;
		const TCHAR* Icon;
	};
	const FRow Rows[] = {
		{TEXT("ZizevaMore"), TEXT("SequencerToolbar"), TEXT("ZizevaSeqMore"), TEXT(""), TEXT("Zizeva.Icon.SignedOut")},
		{TEXT("ZizevaMoreEnd"), TEXT("SequencerToolbar"), TEXT(""), TEXT(""), TEXT("")},
		{TEXT("ZizevaMarker"), TEXT("SequencerToolbar"), TEXT("ZizevaSeqMarker"), TEXT("AddMarkerAtPlayhead"), TEXT("Zizeva.Icon.AddMarker")},
		{TEXT("ZizevaKey"), TEXT("SequencerToolbar"), TEXT("ZizevaSeqKey"), TEXT("AddKeyAtPlayhead"), TEXT("Zizeva.Icon.AddKey")},
		{TEXT("ZizevaSend"), TEXT("CalloutToolbar"), TEXT("ZizevaSeqSend"), TEXT("SendFrame"), TEXT("Zizeva.Icon.Send")},
		{TEXT("ZizevaMarkersEnd"), TEXT("SequencerToolbar"), TEXT(""), TEXT(""), TEXT("")},
		{TEXT("ZizevaDirty"), TEXT("SequencerToolbar"), TEXT("ZizevaSeqStatus"), TEXT(""), TEXT("")},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Str(FString(Row.Name)));
		const FStandInMenuEntry Entry = EntryNamed(ToolBar, Row.Name);
		ASSERT_NE(Entry.Index, INDEX_NONE);
		EXPECT_EQ(Entry.StyleNameOverride, FName(Row.Style));
		EXPECT_EQ(Entry.TutorialHighlightName, FName(Row.Tag));
		EXPECT_EQ(Entry.CommandName, FName(Row.Command));
		EXPECT_EQ(Entry.Icon.GetStyleName(), FName(Row.Icon));
		EXPECT_EQ(Entry.Icon.GetStyleSetName(), *Row.Icon ? FZizevaStyle::GetStyleSetName() : FName());
	}
	// The Add marker button falls back to its command's description; Zizeva's icon follows the session state.
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaMarker")).ToolTip), "Cut the span under the playhead into a new Zizeva scene.");
	SignIn();
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Error, TEXT("failed"));
	EXPECT_EQ(EntryNamed(ToolBar, TEXT("ZizevaMore")).Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.Error")));
}

TEST_F(FZizevaSequencerToolbarTest, ButtonsAndChordsShareTheirCommandsEnabledState)
{
	UMovieSceneZizevaSection* Marker = AddMarker(24000, 48000, TEXT("One"));
	ClearDirty();
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	auto Enabled = [&ToolBar](const TCHAR* Name) { return EntryNamed(ToolBar, Name).bEnabled; };

	// The playhead outside every span: Add key is off by button and by chord, and its tooltip says why.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(60000)));
	EXPECT_FALSE(Enabled(TEXT("ZizevaKey")));
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaKey")).ToolTip), "Move the playhead inside a marker span first.");
	EXPECT_FALSE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::K, EModifierKey::Shift));
	EXPECT_EQ(Marker->Keys.Num(), 1);

	// Inside a span it is on, and the tooltip is the command's description.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(36000)));
	EXPECT_TRUE(Enabled(TEXT("ZizevaKey")));
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaKey")).ToolTip), "Capture the frame under the playhead as a keyframe of the marker's scene.");

	// Signed out: add marker stays on; recapture, send and sync are off.
	EXPECT_TRUE(Enabled(TEXT("ZizevaMarker")));
	EXPECT_FALSE(Enabled(TEXT("ZizevaSend")));
	const TSharedPtr<FUICommandList> Bindings = Sequencer->GetCommandBindings();
	const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
	EXPECT_TRUE(Bindings->CanExecuteAction(Commands.AddMarkerAtPlayhead.ToSharedRef()));
	EXPECT_FALSE(Bindings->CanExecuteAction(Commands.RecaptureMarker.ToSharedRef()));
	EXPECT_FALSE(Bindings->CanExecuteAction(Commands.SendFrame.ToSharedRef()));
	EXPECT_FALSE(Bindings->CanExecuteAction(Commands.SyncNow.ToSharedRef()));
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaSend")).Label), "Send");
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaSend")).ToolTip), "Sign in and pick a Zizeva project in the level toolbar Send menu, or link this sequence.");

	// Signed in and linked, the marker under the playhead: recapture and sync are on, until a sync runs.
	SignIn();
	LinkTo(TEXT("project-1"));
	EXPECT_TRUE(Bindings->CanExecuteAction(Commands.RecaptureMarker.ToSharedRef()));
	EXPECT_TRUE(Bindings->CanExecuteAction(Commands.SyncNow.ToSharedRef()));
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Syncing);
	EXPECT_FALSE(Bindings->CanExecuteAction(Commands.SyncNow.ToSharedRef()));
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Idle);

	// An orphaned marker under the playhead, nothing selected: no recapture.
	Marker->bOrphaned = true;
	EXPECT_FALSE(Bindings->CanExecuteAction(Commands.RecaptureMarker.ToSharedRef()));
	Marker->bOrphaned = false;
}

TEST_F(FZizevaSequencerToolbarTest, AChordActsInItsOwnSequencerOnly)
{
	UMovieSceneZizevaSection* Marker = AddMarker(24000, 48000, TEXT("One"));
	ULevelSequence* Other = FStandInLevelSequences::Create(TEXT("/Game/Cine/Other"), FFrameRate(24000, 1), FFrameRate(24, 1));
	const TSharedRef<ISequencer> OtherSequencer = Open(Other);
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(36000)));
	OtherSequencer->SetLocalTime(FFrameTime(FFrameNumber(36000)));

	// Shift+K in the other Sequencer finds no marker there; in this one it keys the marker.
	EXPECT_FALSE(FStandInSequencer::PressKey(OtherSequencer, EKeys::K, EModifierKey::Shift));
	EXPECT_EQ(Marker->Keys.Num(), 1);
	EXPECT_TRUE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::K, EModifierKey::Shift));
	EXPECT_EQ(Marker->Keys.Num(), 2);

	// Each toolbar shows its own sequence: the other one has no track yet.
	EXPECT_EQ(Joined(VisibleEntries(FStandInSequencer::GenerateMainToolBar(OtherSequencer))), "ZizevaSend:Send | ZizevaDirty | ZizevaLink:Link to Zizeva");
	EXPECT_EQ(VisibleEntries(FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef())).Num(), 7);
}

TEST_F(FZizevaSequencerToolbarTest, TheChipReadsTheLinkTheSyncAndItsFailures)
{
	AddMarker(0, 24000, TEXT("One"));
	UMovieSceneZizevaSection* Second = AddMarker(24000, 48000, TEXT("Two"));
	SettleMarkers();
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	const TSharedRef<SWidget> Button = ChipButton(ToolBar).ToSharedRef();
	auto Tip = [&Button]() { return Str(FStandInSlate::GetToolTipText(Button)); };

	// Not linked: the link line alone.
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "Not linked");
	EXPECT_EQ(Tip(), "Click to link this sequence to a Zizeva project.");

	// Linked while signed out: the click line names what blocks the sync, and a click does nothing.
	LinkTo(TEXT("project-1"));
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "Synced");
	EXPECT_EQ(Tip(), "Every marker is synced to Zizeva.\nSign in to Zizeva first.");
	FStandInNotifications::Reset();
	EXPECT_TRUE(FStandInSlate::Click(Button));
	EXPECT_FALSE(Services->Sync->IsRunning());
	EXPECT_TRUE(FStandInNotifications::GetAllToasts().IsEmpty());

	// Signed in with a marker waiting.
	SignIn();
	Editor->MarkMarkerDirty(Second, FZizevaRecapture());
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "1 to sync");
	EXPECT_EQ(Tip(), "Markers waiting to reach Zizeva.\nClick to queue every marker and sync them to Zizeva.");

	// A running sync of this Sequencer shows its progress and a click stops it.
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, true);
	FZizevaSyncProgress& Progress = FZizevaSyncServiceTestAccess::MutableProgress(*Services->Sync);
	Progress.Phase = TEXT("capturing");
	Progress.Captured = 1;
	Progress.Total = 2;
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "Capturing 1/2");
	EXPECT_EQ(Tip(), "A sync is running.\nClick to stop the sync.");
	EXPECT_EQ(GetChipState(Toolbar), EZizevaChipState::Running);
	// One that waits on the upload store says so, in the sync's own words.
	FZizevaSyncServiceTestAccess::SetStoreAwayAnswer(*Services->Sync, TEXT("Upload PUT failed (503)"));
	EXPECT_EQ(Tip(), "A sync is running: the upload store is unreachable, Upload PUT failed (503).\nClick to stop the sync.");
	FZizevaSyncServiceTestAccess::SetStoreAwayAnswer(*Services->Sync, FString());
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, false);

	// A failed sync reads "Sync failed" with the error and its code.
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Error, TEXT("The service said no."), TEXT("LINK_STALE"));
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "Sync failed");
	EXPECT_EQ(Tip(), "The service said no.\nError code LINK_STALE\nClick to queue every marker and sync them to Zizeva.");

	// A warning counts at least one marker to sync even when nothing waits here; no code, no code line.
	Editor->HandleMarkerSynced(Second->MarkerId, FZizevaMarkerStatus());
	FZizevaSyncServiceTestAccess::MutablePending(*Services->Sync).Empty();
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Warning, TEXT("2 pictures did not upload."));
	EXPECT_EQ(UnsyncedCount(Toolbar), 1);
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "1 to sync");
	EXPECT_EQ(ChipDotFor(GetChipState(Toolbar)), EZizevaPaletteColor::Error);
	EXPECT_EQ(Tip(), "2 pictures did not upload.\nClick to queue every marker and sync them to Zizeva.");

	// The same failure without a link reads "Not linked"; a click opens the two-entry link menu at the chip.
	Services->Link->Clear();
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "Not linked");
	EXPECT_EQ(Tip(), "Click to link this sequence to a Zizeva project.");
	const int32 Pushed = FStandInSlate::GetPushedMenus().Num();
	EXPECT_TRUE(FStandInSlate::Click(Button));
	const TArray<TSharedRef<IMenu>> Menus = FStandInSlate::GetPushedMenus();
	ASSERT_EQ(Menus.Num(), Pushed + 1);
	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(Menus.Last());
	EXPECT_EQ(Push.ParentWidget.Pin(), ChipOf(ToolBar));
	EXPECT_EQ(Joined(Describe(Push.Content)), "Create project… | Link to existing project…");
}

TEST_F(FZizevaSequencerToolbarTest, GapsShowWithAndWithoutALinkAndASyncClickQueuesEveryMarker)
{
	AddMarker(0, 24000, TEXT("One"));
	AddMarker(48000, 72000, TEXT("Two"));
	SettleMarkers();
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	const TSharedRef<SWidget> Button = ChipButton(ToolBar).ToSharedRef();
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "1 gap");
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Button)),
		"The markers leave 1 gap. Close gaps in the Zizeva menu fills them.\nClick to link this sequence to a Zizeva project.");

	SignIn();
	LinkTo(TEXT("project-1"));
	EXPECT_EQ(Str(ChipTextOf(ToolBar)), "1 gap");
	EXPECT_TRUE(FStandInSlate::Click(Button));
	// The click queued both markers for one sync.
	EXPECT_EQ(Dirty().Num(), 2);
}

TEST_F(FZizevaSequencerToolbarTest, ARunningSyncAndTheLeaseBelongToTheActiveSequencerOnly)
{
	ULevelSequence* Other = FStandInLevelSequences::Create(TEXT("/Game/Cine/Another"), FFrameRate(24000, 1), FFrameRate(24, 1));
	ZizevaTrackEditor::FindOrAddZizevaTrack(Other->GetMovieScene());
	const TSharedRef<ISequencer> OtherSequencer = Open(Other);
	const FToolbarRef OtherToolbar = EditorOf(OtherSequencer);
	SignIn();
	LinkTo(TEXT("project-1"));
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, true);

	Services->Sequencer = Sequencer;
	EXPECT_TRUE(GetRunningSync(Toolbar).IsValid());
	EXPECT_TRUE(GetLease(Toolbar).IsValid());
	EXPECT_FALSE(GetRunningSync(OtherToolbar).IsValid());
	EXPECT_FALSE(GetLease(OtherToolbar).IsValid());
	EXPECT_NE(GetChipState(OtherToolbar), EZizevaChipState::Running);

	// The Sync section of this Sequencer holds only "Stop sync"; the other's holds the two others.
	auto SyncSection = [](const FToolbarRef& Ref)
	{
		FMenuBuilder MenuBuilder(true, Ref.Pin()->GetSequencer()->GetCommandBindings());
		BuildSyncMenu(MenuBuilder, Ref);
		TArray<FString> Labels;
		for (const FStandInMenuEntry& Entry : FStandInMenus::Read(MenuBuilder.MakeWidget()))
		{
			if (Entry.bVisible && Entry.Type != EMultiBlockType::Heading)
			{
				Labels.Add(Entry.Label.ToString());
			}
		}
		return Joined(Labels);
	};
	EXPECT_EQ(SyncSection(Toolbar), "Stop sync");
	EXPECT_EQ(SyncSection(OtherToolbar), "Sync now | Recapture all markers");

	// A chip click in the other Sequencer does not stop this one's sync.
	const TSharedRef<SWidget> OtherBar = FStandInSequencer::GenerateMainToolBar(OtherSequencer);
	FStandInSlate::Click(ChipButton(OtherBar).ToSharedRef());
	EXPECT_TRUE(Services->Sync->IsRunning());
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, false);
}

TEST_F(FZizevaSequencerToolbarTest, TheZizevaMenuListsItsSectionsInOrder)
{
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	const FStandInMenuEntry More = EntryNamed(ToolBar, TEXT("ZizevaMore"));
	const TSharedPtr<SWidget> Menu = FStandInMenus::OpenSubMenu(ToolBar, More.Index);
	ASSERT_TRUE(Menu.IsValid());
	TArray<FString> Sections;
	TArray<FString> Labels;
	TArray<FString> MarkerEntries;
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(Menu.ToSharedRef()))
	{
		if (Entry.Type == EMultiBlockType::Heading)
		{
			Sections.Add(Entry.Label.ToString());
		}
		else if (Entry.SectionName == FName(TEXT("ZizevaMarkers")))
		{
			MarkerEntries.Add(Entry.Label.ToString());
		}
		Labels.Add(Entry.Label.ToString());
	}
	EXPECT_EQ(Joined(Sections), "Project | Sync | Markers | Capture | Send frame to | Object ids");
	EXPECT_EQ(Joined(MarkerEntries), "Markers from camera cuts | Close gaps | Render all clips to Zizeva");
	for (const TCHAR* Playhead : {TEXT("Add marker at playhead"), TEXT("Add key at playhead"), TEXT("Fit to voiceover")})
	{
		EXPECT_FALSE(Labels.Contains(Playhead)) << Str(FString(Playhead));
	}
	// Unlinked: the Project section offers the two link entries and no "Add track only".
	EXPECT_TRUE(Labels.Contains(TEXT("Create project…")));
	EXPECT_TRUE(Labels.Contains(TEXT("Link to existing project…")));
	EXPECT_FALSE(Labels.Contains(TEXT("Add track only")));
	// Signed out, "Sync now" names the reason.
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("Sync now")).ToolTip), "Sign in to Zizeva first.");
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu.ToSharedRef(), TEXT("Sync now")).bEnabled);
}

TEST_F(FZizevaSequencerToolbarTest, TheProjectSectionOfALinkedSequenceOpensReconcilesAndUnlinks)
{
	TArray<FString> Launched;
	FStandInPlatform::SetLaunchURLHandler([&Launched](const FString& Url, const FString&)
		{
			Launched.Add(Url);
			return FString();
		});
	LinkTo(TEXT("project-1"));
	FMenuBuilder MenuBuilder(true, nullptr);
	BuildProjectMenu(MenuBuilder, Toolbar);
	const TSharedRef<SWidget> Menu = MenuBuilder.MakeWidget();
	EXPECT_EQ(Joined(Describe(Menu)), "[Project] | Open in Zizeva | Reconcile with Zizeva | Unlink…");

	// Linked but signed out: Reconcile is off and says why; it follows the sign-in while the menu is open.
	FStandInMenuEntry Reconcile = FStandInMenus::FindEntry(Menu, TEXT("Reconcile with Zizeva"));
	EXPECT_FALSE(Reconcile.bEnabled);
	EXPECT_EQ(Str(Reconcile.ToolTip), "Sign in to Zizeva first.");
	SignIn();
	EXPECT_TRUE(FStandInMenus::FindEntry(Menu, TEXT("Reconcile with Zizeva")).bEnabled);

	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Open in Zizeva")));
	ASSERT_EQ(Launched.Num(), 1);
	EXPECT_TRUE(Launched[0].EndsWith(TEXT("/editor/project-1"))) << Str(Launched[0]);
	FStandInPlatform::SetLaunchURLHandler(nullptr);
}

TEST_F(FZizevaSequencerToolbarTest, AClosedSequencerLeavesEveryQueryNeutral)
{
	SignIn();
	LinkTo(TEXT("project-1"));
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	Editor.Reset();
	FStandInSequencer::Close(Sequencer.ToSharedRef());
	Sequencer.Reset();

	EXPECT_FALSE(Toolbar.IsValid());
	EXPECT_FALSE(PinServices(Toolbar).IsValid());
	EXPECT_FALSE(IsLinked(Toolbar));
	EXPECT_FALSE(HasZizevaTrack(Toolbar));
	EXPECT_EQ(GapCount(Toolbar), 0);
	EXPECT_EQ(UnsyncedCount(Toolbar), 0);
	EXPECT_EQ(LeaseAction(Toolbar), EZizevaLeaseAction::None);
	EXPECT_TRUE(LeaseLine(Toolbar).IsEmpty());
	EXPECT_EQ(Str(ChipText(Toolbar)), "Not linked");
	EXPECT_EQ(Str(EntryNamed(ToolBar, TEXT("ZizevaSend")).Label), "Send");
	EXPECT_EQ(Joined(VisibleEntries(ToolBar)), "ZizevaSend:Send | ZizevaDirty | ZizevaLink:Link to Zizeva");
	EXPECT_EQ(Str(KeyTooltip(Toolbar)), "Capture the frame under the playhead as a keyframe of the marker's scene.");
	FMenuBuilder MenuBuilder(true, nullptr);
	BuildZizevaMenu(MenuBuilder, Toolbar);
	EXPECT_TRUE(FStandInMenus::Read(MenuBuilder.MakeWidget()).IsEmpty());
	RunLeaseAction(Toolbar);
	EXPECT_EQ(OnStatusChipClicked(Toolbar, MakeShared<TWeakPtr<SWidget>>()).IsEventHandled(), true);
}

TEST_F(FZizevaSequencerToolbarTest, TheSendButtonNamesWhereTheFrameLands)
{
	UZizevaEditorPreferences* Preferences = GetMutableDefault<UZizevaEditorPreferences>();
	const FString SavedId = Preferences->SendProjectId;
	const FString SavedName = Preferences->SendProjectName;
	Preferences->SendProjectId.Reset();
	ASSERT_TRUE(Services->Send.IsValid());
	FZizevaSend& Send = *Services->Send;

	UMovieSceneZizevaSection* Marker = AddMarker(24000, 48000, TEXT("One"));
	SettleMarkers();
	Marker->SceneId = TEXT("scene-1");
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(60000)));
	const TSharedRef<SWidget> ToolBar = FStandInSequencer::GenerateMainToolBar(Sequencer.ToSharedRef());
	auto Button = [&ToolBar]() { return EntryNamed(ToolBar, TEXT("ZizevaSend")); };
	const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
	const TSharedPtr<FUICommandList> Bindings = Sequencer->GetCommandBindings();

	// Signed in with neither a link nor a picked project: nothing to send to.
	SignIn();
	EXPECT_FALSE(Button().bEnabled);
	EXPECT_EQ(Str(Button().Label), "Send");
	EXPECT_EQ(Str(Button().ToolTip), "Sign in and pick a Zizeva project in the level toolbar Send menu, or link this sequence.");

	// A picked project enables sending without a link; with no browser known the frame goes to the gallery.
	Send.SetSendProject(TEXT("project-9"), TEXT("Nine"));
	EXPECT_TRUE(Button().bEnabled);
	EXPECT_TRUE(Bindings->CanExecuteAction(Commands.SendFrame.ToSharedRef()));
	EXPECT_EQ(Str(Button().Label), "Send → Gallery");
	EXPECT_EQ(Str(Button().ToolTip), "Capture the frame under the playhead and drop it into Gallery. Pick another target in the Zizeva menu.");

	// The browser shows the gallery.
	Send.SetRemoteView(TEXT("gallery"), FString(), FString(), false, false, FVector2D(0.0, 0.0));
	EXPECT_EQ(Str(Button().ToolTip), "Capture the frame under the playhead and drop it where the browser is: Gallery. Pick another target in the Zizeva menu.");
	Send.ResetTarget();

	// The last place a picture landed.
	Send.ReportSendResult(true, FString(), Send.MakeOrder(ZizevaSend::MakeGalleryTarget()));
	EXPECT_EQ(Str(Button().Label), "Send → Gallery (last)");
	EXPECT_EQ(Str(Button().ToolTip), "Capture the frame under the playhead and drop it into Gallery, the last place a picture landed. Pick another target in the Zizeva menu.");

	// The marker under the playhead is bound to a scene: the frame becomes its still, and no list entry is checked.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(36000)));
	EXPECT_EQ(GetSendTarget(Toolbar).Default.Kind, EZizevaSendTargetKind::Scene);
	EXPECT_TRUE(Str(Button().ToolTip).rfind("Capture the frame under the playhead and make it the still of", 0) == 0) << Str(Button().ToolTip);
	FMenuBuilder MenuBuilder(true, nullptr);
	BuildSendFrameMenu(MenuBuilder, Toolbar);
	const TSharedRef<SWidget> Menu = MenuBuilder.MakeWidget();
	EXPECT_EQ(Joined(Describe(Menu)), "[Send frame to] | Gallery | Refresh list | Send with render graph");
	// Without a render graph in the project settings the graph send says what it needs.
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Send with render graph")).bEnabled);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, TEXT("Send with render graph")).ToolTip), "Pick a render graph in Project Settings > Plugins > Zizeva.");
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).CheckState, ECheckBoxState::Unchecked);
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).ActionType, EUserInterfaceActionType::RadioButton);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).ToolTip), "Capture the frame under the playhead and drop it into Gallery.");
	// Off the marker the gallery is the target again, and its entry follows while the menu stays open.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(60000)));
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).CheckState, ECheckBoxState::Checked);

	// Signed out, every target is off and says what sending needs.
	Services->Session->SignOut();
	ZizevaTest::StepVirtual(0.1);
	EXPECT_FALSE(FStandInMenus::FindEntry(Menu, TEXT("Gallery")).bEnabled);
	EXPECT_FALSE(Button().bEnabled);

	Preferences->SendProjectId = SavedId;
	Preferences->SendProjectName = SavedName;
	GConfig->UnloadFile(GEditorPerProjectIni);
	IFileManager::Get().Delete(*GEditorPerProjectIni, false, true, true);
}

TEST_F(FZizevaSequencerToolbarTest, ObjectIdsOpensThePreviewTabUnlessAPlaySessionOrAClosedSequencerStopsIt)
{
	FMenuBuilder MenuBuilder(true, nullptr);
	BuildObjectIdsSection(MenuBuilder, Toolbar);
	const TSharedRef<SWidget> Menu = MenuBuilder.MakeWidget();
	EXPECT_EQ(Joined(Describe(Menu)), "[Object ids] | Object ids…");
	auto Entry = [&Menu]() { return FStandInMenus::FindEntry(Menu, TEXT("Object ids…")); };
	EXPECT_TRUE(Entry().bEnabled);
	EXPECT_EQ(Str(Entry().ToolTip), "Open the Zizeva Object Ids tab and render the object ids at the playhead. Nothing syncs or uploads.");

	// A play session waiting to start: the entry is off and says why, while the menu stays open.
	FStandInEditor::QueuePlaySession();
	EXPECT_FALSE(Entry().bEnabled);
	EXPECT_EQ(Str(Entry().ToolTip), "Stop the play session first.");
	FStandInEditor::EndPlaySession();
	EXPECT_TRUE(Entry().bEnabled);

	// The entry opens the Object Ids tab for this Sequencer.
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Object ids…")));
	EXPECT_TRUE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(ZizevaObjectPreview::ObjectIdsTabId)).IsValid());

	// Once the Sequencer is closed, nothing is open to render.
	Editor.Reset();
	FStandInSequencer::Close(Sequencer.ToSharedRef());
	Sequencer.Reset();
	EXPECT_FALSE(Entry().bEnabled);
	EXPECT_EQ(Str(Entry().ToolTip), "Open a sequence in Sequencer first.");
	EXPECT_FALSE(FStandInMenus::RunEntry(Menu, TEXT("Object ids…")));
}
