// The marker section's right-click menu: which markers its entries act on, the recreate candidates, the
// entries for one-key markers and storyboard links, the key menus, opening a scene that never synced,
// recreating scenes and what follows a deleted marker without the service.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "StandIn/StandInMenus.h"
#include "StandIn/StandInMessageDialog.h"
#include "StandIn/StandInPlatform.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	// Carries the steps the section menu tests share. A test adds its markers, opens the editor,
	// and then signs in or selects as needed before it builds a menu, because the entries depend
	// on the link, the selection and the clicked marker.
	class FSectionMenuTest : public FTrackEditorFixture
	{
	protected:
		// Builds a new menu on each call, so the entries match the selection and link of that
		// moment. The clicked marker is passed apart from the selection and need not be part of
		// it.
		TSharedRef<SWidget> Menu(UMovieSceneZizevaSection* Clicked) const
		{
			return FStandInSequencer::BuildSectionContextMenu(Sequencer.ToSharedRef(), Clicked);
		}

		// Replaces the selection instead of adding to it: it is emptied first, so nothing carries
		// over from an earlier step, and an empty list leaves nothing selected.
		void Select(std::initializer_list<UMovieSceneZizevaSection*> Sections) const
		{
			Sequencer->EmptySelection();
			for (UMovieSceneZizevaSection* Section : Sections)
			{
				Sequencer->SelectSection(Section);
			}
		}

		// Sets both the session tokens and a link to the fixture's own sequence. A later call with
		// another target replaces the first, which the deletion test uses to go from a storyboard
		// to scenes.
		void SignInAndLink(EZizevaSyncTarget Target)
		{
			Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), TEXT("00000000-0000-0000-0000-000000000001"), Target);
		}

		// Joins the names in the order given, so a comparison checks the order of the markers as
		// well as which ones came back. No sections give an empty text.
		static FString Names(const TArray<UMovieSceneZizevaSection*>& Sections)
		{
			TArray<FString> Result;
			for (const UMovieSceneZizevaSection* Section : Sections)
			{
				Result.Add(Section->Name);
			}
			return FString::Join(Result, TEXT(","));
		}
	};
}

TEST_F(FSectionMenuTest, TargetsAndRecreateCandidates)
{
	UMovieSceneZizevaSection* A = AddMarker(0, 96000, TEXT("A"));
	UMovieSceneZizevaSection* B = AddMarker(96000, 192000, TEXT("B"));
	UMovieSceneZizevaSection* C = AddMarker(192000, 288000, TEXT("C"));
	UMovieSceneZizevaSection* O = AddMarker(288000, 384000, TEXT("O"));
	// The orphan flag is what moves O from the targets of the other entries to the recreate
	// candidates.
	O->bOrphaned = true;
	OpenEditor();
	struct FCase
	{
		const char* Name;
		UMovieSceneZizevaSection* Clicked;
		TArray<UMovieSceneZizevaSection*> Selected;
		const TCHAR* Targets;
		// The plural wording follows the selection, not the number of targets: with O and C
		// selected and O clicked, C is the one target left, yet the flag is true.
		bool bPlural;
		const TCHAR* Recreate;
	};
	// The selection counts when the clicked marker is in it; otherwise the clicked marker stands
	// alone. Selecting C, O, B, A and clicking B gives A,B,C, so the result does not keep the
	// order of selection, and O goes to the recreate list.
	const FCase Cases[] = {
		{"no selection", B, {}, TEXT("B"), false, TEXT("")},
		{"a selection without the clicked", B, {A, C}, TEXT("B"), false, TEXT("")},
		{"the clicked alone selected", B, {B}, TEXT("B"), false, TEXT("")},
		{"the clicked among others", B, {C, O, B, A}, TEXT("A,B,C"), true, TEXT("O")},
		{"an orphan clicked among others", O, {O, C}, TEXT("C"), true, TEXT("O")},
		{"an orphan clicked alone", O, {}, TEXT(""), false, TEXT("O")},
		{"nothing clicked", nullptr, {A, B}, TEXT(""), false, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<UMovieSceneSection*> Selected;
		for (UMovieSceneZizevaSection* Section : Case.Selected)
		{
			Selected.Add(Section);
		}
		// Starts as the opposite of the expected value, so a call that left the flag unwritten
		// would fail. MenuTargets has to run before the flag is compared.
		bool bPlural = !Case.bPlural;
		EXPECT_EQ(Str(Names(FZizevaTrackEditor::MenuTargets(Case.Clicked, Selected, bPlural))), Str(Case.Targets));
		EXPECT_EQ(bPlural, Case.bPlural);
		EXPECT_EQ(Str(Names(FZizevaTrackEditor::RecreateTargets(Case.Clicked, Selected))), Str(Case.Recreate));
	}

	Select({C, B, A});
	// B is clicked with all three selected, so the labels count three markers. None of them is an
	// orphan, so there is no recreate entry.
	EXPECT_EQ(FStandInMenus::Describe(Menu(B)), TArray<FString>({TEXT("[Zizeva marker]"), TEXT("Open scene in Zizeva"), TEXT("Recapture 3 stills"),
		TEXT("Keys"), TEXT("Render 3 clips to Zizeva"), TEXT("Fit 3 markers to voiceover")}));
	Select({});
	// An orphan clicked alone leaves no targets, so the recapture and render entries are absent
	// and the recreate entry appears.
	EXPECT_EQ(FStandInMenus::Describe(Menu(O)), TArray<FString>({TEXT("[Zizeva marker]"), TEXT("Open scene in Zizeva"), TEXT("Keys"),
		TEXT("Fit to voiceover"), TEXT("Recreate scene")}));
}

TEST_F(FSectionMenuTest, AOneKeyMarkerAndItsKeyMenu)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000, TEXT("A"));
	OpenEditor();
	SignInAndLink(EZizevaSyncTarget::Scenes);
	const TSharedRef<SWidget> SectionMenu = Menu(Section);
	EXPECT_FALSE(FStandInMenus::Describe(SectionMenu).Contains(TEXT("Recapture keys (0)")));
	const TSharedPtr<SWidget> Keys = FStandInMenus::OpenSubMenu(SectionMenu, TEXT("Keys"));
	// Stops the test here if the submenu did not open, since ToSharedRef below needs a valid
	// pointer.
	ASSERT_TRUE(Keys.IsValid());
	const TArray<FStandInMenuEntry> KeyEntries = FStandInMenus::Read(Keys.ToSharedRef());
	ASSERT_EQ(KeyEntries.Num(), 1);
	// The marker starts at 0 and its one key sits there, hence 0 s and frame 0. That key is also
	// the still, which the label says in brackets.
	EXPECT_EQ(Str(KeyEntries[0].Label), "Key 1 \u00B7 0 s \u00B7 frame 0 (still)");
	EXPECT_EQ(Str(KeyEntries[0].ToolTip), "Recapture, move or remove this key, or make it the still.");
	const TSharedPtr<SWidget> KeyMenu = FStandInMenus::OpenSubMenu(Keys.ToSharedRef(), 0);
	ASSERT_TRUE(KeyMenu.IsValid());
	// "Set as still" is missing because the marker's one key already is the still.
	EXPECT_EQ(FStandInMenus::Describe(KeyMenu.ToSharedRef()), TArray<FString>({TEXT("Recapture"), TEXT("Move key to playhead"), TEXT("Remove key")}));
	const FStandInMenuEntry Remove = FStandInMenus::FindEntry(KeyMenu.ToSharedRef(), TEXT("Remove key"));
	// The entry stays visible but disabled, and its tooltip gives the reason, so a marker cannot
	// lose its last key from this menu.
	EXPECT_FALSE(Remove.bEnabled);
	EXPECT_EQ(Str(Remove.ToolTip), "A marker keeps one key, its still.");
}

TEST_F(FSectionMenuTest, AKeyedMarkerOnScenesAndOnAStoryboardLink)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000, TEXT("A"));
	AddKey(Section, 48000);
	AddKey(Section, 72000);
	OpenEditor();
	SignInAndLink(EZizevaSyncTarget::Scenes);
	// The marker holds three keys, its still at 0 and the two added ones. The count in the label
	// leaves the still out, hence 2.
	EXPECT_TRUE(FStandInMenus::Describe(Menu(Section)).Contains(TEXT("Recapture keys (2)")));
	// Index 1 is the key at 48000, the first one that is not the still, so its menu offers both
	// "Set as still" and an enabled "Remove key".
	const TSharedPtr<SWidget> KeyMenu = FStandInMenus::OpenSubMenu(FStandInMenus::OpenSubMenu(Menu(Section), TEXT("Keys")).ToSharedRef(), 1);
	ASSERT_TRUE(KeyMenu.IsValid());
	EXPECT_EQ(FStandInMenus::Describe(KeyMenu.ToSharedRef()),
		TArray<FString>({TEXT("Recapture"), TEXT("Move key to playhead"), TEXT("Set as still"), TEXT("Remove key")}));
	EXPECT_TRUE(FStandInMenus::FindEntry(KeyMenu.ToSharedRef(), TEXT("Remove key")).bEnabled);
	// 300000 lies outside the span of 0 to 120000, so the key cannot move there. The menu already
	// open is asked again, which shows that the enabled state is worked out when asked and not
	// when the menu is built.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(300000)));
	EXPECT_FALSE(FStandInMenus::FindEntry(KeyMenu.ToSharedRef(), TEXT("Move key to playhead")).bEnabled);
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(24000)));
	EXPECT_TRUE(FStandInMenus::FindEntry(KeyMenu.ToSharedRef(), TEXT("Move key to playhead")).bEnabled);
	EXPECT_TRUE(FStandInMenus::RunEntry(KeyMenu.ToSharedRef(), TEXT("Move key to playhead")));
	// The key moved from 48000 to 24000 is still between the still at 0 and the key at 72000, so
	// it keeps index 1.
	EXPECT_EQ(Section->Keys[1].Frame.Value, 24000);

	// With a storyboard as the target, recapture goes from the section menu, from the key's
	// tooltip and from the key's own menu, while moving and removing remain.
	Services->Link->SetSyncTarget(EZizevaSyncTarget::Storyboard);
	const TSharedRef<SWidget> StoryboardMenu = Menu(Section);
	EXPECT_FALSE(FStandInMenus::Describe(StoryboardMenu).Contains(TEXT("Recapture keys (2)")));
	const TSharedPtr<SWidget> Keys = FStandInMenus::OpenSubMenu(StoryboardMenu, TEXT("Keys"));
	EXPECT_EQ(Str(FStandInMenus::Read(Keys.ToSharedRef())[0].ToolTip), "Move or remove this key, or make it the still.");
	EXPECT_FALSE(FStandInMenus::Describe(FStandInMenus::OpenSubMenu(Keys.ToSharedRef(), 0).ToSharedRef()).Contains(TEXT("Recapture")));
}

TEST_F(FSectionMenuTest, OpeningTheSceneOfANeverSyncedMarkerShowsAnError)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000, TEXT("A"));
	OpenEditor();
	SignInAndLink(EZizevaSyncTarget::Scenes);
	// The entry runs although the marker has no scene id; the missing scene is reported by the
	// toast and not by a disabled entry.
	EXPECT_TRUE(FStandInMenus::RunEntry(Menu(Section), TEXT("Open scene in Zizeva")));
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("This marker has no scene yet. Sync first.")}));
	// A double click on the span does the same.
	FStandInNotifications::Reset();
	EXPECT_TRUE(FStandInSequencer::DoubleClickSection(Sequencer.ToSharedRef(), Section, FVector2D(400.0, 42.0), FVector2D(200.0, 10.0)).IsEventHandled());
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("This marker has no scene yet. Sync first.")}));
}

TEST_F(FSectionMenuTest, ASequencerLeftOpenAfterTheModuleShutDownOpensNoScene)
{
	// The editor module goes while Sequencer stays open: the track editor keeps the services, and with them the
	// API holder the module shut down. Opening a marker's scene, from the menu or by a double click, then does
	// nothing.
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000, TEXT("A"));
	// With a scene id the marker gets past the "no scene yet" error, so the missing toast at the
	// end comes from the API holder having shut down.
	Section->SceneId = TEXT("scene_a");
	OpenEditor();
	SignInAndLink(EZizevaSyncTarget::Scenes);
	// Built before the module is unloaded, so that the entry run later belongs to a menu opened
	// while the services still worked.
	const TSharedRef<SWidget> SectionMenu = Menu(Section);
	FModuleManager::Get().UnloadModule(FName(TEXT("ZizevaEditor")));
	ASSERT_TRUE(Services->Api->IsShutDown());

	TArray<FString> Launched;
	FStandInPlatform::SetLaunchURLHandler([&Launched](const FString& Url, const FString&) { Launched.Add(Url); return FString(); });
	EXPECT_TRUE(FStandInMenus::RunEntry(SectionMenu, TEXT("Open scene in Zizeva")));
	EXPECT_TRUE(FStandInSequencer::DoubleClickSection(Sequencer.ToSharedRef(), Section, FVector2D(400.0, 42.0), FVector2D(200.0, 10.0)).IsEventHandled());
	EXPECT_TRUE(Launched.IsEmpty());
	EXPECT_TRUE(ToastTexts().IsEmpty());
	// The handler holds a reference to the local array, so it is removed before the array goes out
	// of scope.
	FStandInPlatform::SetLaunchURLHandler(nullptr);
}

TEST_F(FSectionMenuTest, RecreatingScenesUnbindsTheOrphansInOneUndoStep)
{
	UMovieSceneZizevaSection* A = AddMarker(0, 96000, TEXT("A"));
	UMovieSceneZizevaSection* B = AddMarker(96000, 192000, TEXT("B"));
	for (UMovieSceneZizevaSection* Section : {A, B})
	{
		// Puts both markers in the state of a synced marker whose scene is gone: a scene id such
		// as scene_A, a dirty reason and a synced pass. Each must be cleared below.
		Section->bOrphaned = true;
		Section->SceneId = FString::Printf(TEXT("scene_%s"), *Section->Name);
		Section->DirtyReasons = {TEXT("still_changed")};
		Section->Keys[0].SyncedPasses.Add(TEXT("beauty"), TEXT("res_1"));
	}
	OpenEditor();
	Select({A, B});
	const TSharedRef<SWidget> SectionMenu = Menu(A);
	EXPECT_EQ(Str(FStandInMenus::FindEntry(SectionMenu, TEXT("Recreate 2 scenes")).ToolTip), "Sync each selected marker whose scene is gone as a new Zizeva scene.");
	EXPECT_TRUE(FStandInMenus::RunEntry(SectionMenu, TEXT("Recreate 2 scenes")));
	for (UMovieSceneZizevaSection* Section : {A, B})
	{
		EXPECT_TRUE(Section->SceneId.IsEmpty());
		EXPECT_FALSE(Section->bOrphaned);
		EXPECT_TRUE(Section->DirtyReasons.IsEmpty());
		EXPECT_TRUE(Section->Keys[0].SyncedPasses.IsEmpty());
		// Clearing the old binding is not enough; the markers are marked dirty too, so that they
		// count as changed for the next sync.
		EXPECT_TRUE(Dirty().Contains(Section->MarkerId));
	}
	// Two markers were changed but one step was recorded, so a single undo covers both.
	EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(FSectionMenuTest, ADeletedMarkerIsNotAskedAboutOnAStoryboardOrWithoutAScene)
{
	AddMarker(0, 120000, TEXT("A"));
	OpenEditor();
	FStandInMessageDialog::Reset();
	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::Yes; });
	SignInAndLink(EZizevaSyncTarget::Storyboard);
	// The marker id belongs to no section, as after a real deletion; the scene id therefore comes
	// in as an argument. Here the scene id is present but the target is a storyboard.
	Editor->OnMarkerDeleted(FGuid::NewGuid(), TEXT("scene_a"));
	SignInAndLink(EZizevaSyncTarget::Scenes);
	Editor->OnMarkerDeleted(FGuid::NewGuid(), TEXT(""));
	EXPECT_TRUE(FStandInMessageDialog::GetQuestions().IsEmpty());
	// Both conditions hold now, a scenes target and a scene id, so one question appears. This
	// shows that the silence before was not caused by the setup.
	Editor->OnMarkerDeleted(FGuid::NewGuid(), TEXT("scene_a"));
	ASSERT_EQ(FStandInMessageDialog::GetQuestions().Num(), 1);
	EXPECT_EQ(Str(FStandInMessageDialog::GetQuestions()[0].Message), "The marker is gone. Delete its Zizeva scene as well?");
	// The dialog's handler and recorded questions are reached through static calls, so they are
	// cleared here and not left for a later test.
	FStandInMessageDialog::Reset();
}
