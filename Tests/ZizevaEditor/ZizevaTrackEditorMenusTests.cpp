// The marker track editor's "Markers" menu in its places (track menus, outliner button, and without command
// entries as the Sequencer toolbar shows it), its enabled states and tooltips, the Sequencer chords, the
// targets of the marker commands and the refined-state texts.
#include "ZizevaTrackEditorTestSupport.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInMenus.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	class FTrackEditorMenusTest : public FTrackEditorFixture
	{
	protected:
		// Builds the menu anew on each call, so a test that moves the playhead or adds a marker
		// must call this again to see the new state.
		TSharedRef<SWidget> ContextMenu() const
		{
			return FStandInSequencer::BuildTrackContextMenu(Sequencer.ToSharedRef(), Track);
		}

	};
}

TEST_F(FTrackEditorMenusTest, TheMarkersMenuWithAndWithoutCommandEntries)
{
	AddMarker(0, 96000, TEXT("A"));
	OpenEditor();
	const TArray<FString> Full = {TEXT("[Markers]"), TEXT("Add marker at playhead"), TEXT("Add key at playhead"), TEXT("Markers from camera cuts"),
		TEXT("Close gaps"), TEXT("Fit to voiceover"), TEXT("Render all clips to Zizeva")};
	// Joining the entries into one string makes the check cover their order and number too, and a
	// failure prints the whole menu.
	EXPECT_EQ(Str(FString::Join(FStandInMenus::Describe(ContextMenu()), TEXT(" | "))), Str(FString::Join(Full, TEXT(" | "))));
	EXPECT_EQ(Str(FString::Join(FStandInMenus::Describe(FStandInSequencer::BuildTrackSidebarMenu(Sequencer.ToSharedRef(), Track)), TEXT(" | "))),
		Str(FString::Join(Full, TEXT(" | "))));

	FMenuBuilder Builder(true, nullptr);
	// With false, the menu loses the two playhead entries and also "Fit to voiceover"; the other
	// entries keep their order.
	Editor->BuildMarkersMenu(Builder, false);
	EXPECT_EQ(Str(FString::Join(FStandInMenus::Describe(Builder.MakeWidget()), TEXT(" | "))), "[Markers] | Markers from camera cuts | Close gaps | Render all clips to Zizeva");

	const FStandInMenuEntry AddMarkerEntry = FStandInMenus::FindEntry(ContextMenu(), TEXT("Add marker at playhead"));
	EXPECT_EQ(Str(AddMarkerEntry.ToolTip), "Cut the span under the playhead into a new Zizeva scene.");
	EXPECT_EQ(AddMarkerEntry.Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.AddMarker")));
	EXPECT_EQ(FStandInMenus::FindEntry(ContextMenu(), TEXT("Close gaps")).Icon.GetStyleName(), FName(TEXT("Icons.Merge")));
}

TEST_F(FTrackEditorMenusTest, EntriesFollowThePlayheadAndTheGaps)
{
	AddMarker(0, 96000, TEXT("A"));
	AddMarker(96000, 192000, TEXT("B"));
	OpenEditor();
	struct FCase
	{
		const char* Name;
		int32 Playhead;
		// Both an input and an expectation: it adds the marker that leaves a gap, and it is the
		// enabled state expected of "Close gaps".
		bool bGap;
		bool bAddKeyEnabled;
		const char* AddKeyTip;
		const char* CloseGapsTip;
	};
	// The gap case has to stay last, because the marker it adds remains on the track for any case
	// after it. The second case also shows that empty time after the last marker is no gap: 300000
	// lies past B's end at 192000, yet "Close gaps" stays disabled.
	const FCase Cases[] = {
		{"inside a span, spans touch", 24000, false, true, "Capture the frame under the playhead as a keyframe of the marker's scene.", "The markers leave no gap."},
		{"outside every span", 300000, false, false, "Move the playhead inside a marker span first.", "The markers leave no gap."},
		{"a gap", 24000, true, true, "Capture the frame under the playhead as a keyframe of the marker's scene.",
			"Fill every gap between markers. A gap of 3 s or more gets new markers. A shorter one goes to the marker before it, or to the marker after it."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (Case.bGap)
		{
			// B ends at 192000 and C starts at 360000, so the span between them is the gap. The
			// playhead at 24000 is still inside A, which keeps "Add key at playhead" enabled.
			AddMarker(360000, 456000, TEXT("C"));
		}
		Sequencer->SetLocalTime(FFrameTime(FFrameNumber(Case.Playhead)));
		const FStandInMenuEntry AddKey = FStandInMenus::FindEntry(ContextMenu(), TEXT("Add key at playhead"));
		EXPECT_EQ(AddKey.bEnabled, Case.bAddKeyEnabled);
		EXPECT_EQ(Str(AddKey.ToolTip), Case.AddKeyTip);
		const FStandInMenuEntry CloseGaps = FStandInMenus::FindEntry(ContextMenu(), TEXT("Close gaps"));
		EXPECT_EQ(CloseGaps.bEnabled, Case.bGap);
		EXPECT_EQ(Str(CloseGaps.ToolTip), Case.CloseGapsTip);
	}

	// A full marker keeps the entry enabled; its tooltip explains the refusal.
	UMovieSceneZizevaSection* A = Track->GetMarkerSections()[0];
	// These four keys and the marker's still make the five that the tooltip counts.
	for (const int32 Frame : {24000, 48000, 60000, 72000})
	{
		AddKey(A, Frame);
	}
	// 84000 is inside A's span of 0 to 96000 but on none of its keys, so the refusal comes from
	// the full marker and not from the playhead's place.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(84000)));
	const FStandInMenuEntry Full = FStandInMenus::FindEntry(ContextMenu(), TEXT("Add key at playhead"));
	EXPECT_TRUE(Full.bEnabled);
	EXPECT_EQ(Str(Full.ToolTip), "This marker already holds 5 keys, its still included. Remove a key first.");
}

TEST_F(FTrackEditorMenusTest, ChordsRunTheMappedActions)
{
	AddMarker(0, 96000, TEXT("A"));
	OpenEditor();
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(48400)));
	EXPECT_TRUE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::K, EModifierKey::Shift));
	// The playhead stood at 48400 but the key lands on 48000, so the chord snaps the frame. The 0
	// in the list is the marker's own start.
	EXPECT_EQ(KeyFrames(Track->GetMarkerSections()[0]), TArray<int32>({0, 48000}));

	// 168000 is past A's end at 96000, so the chord adds a second marker and leaves A whole.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(168000)));
	EXPECT_TRUE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::M, EModifierKey::Shift));
	ASSERT_EQ(Track->GetMarkerSections().Num(), 2);
	EXPECT_EQ(Track->GetMarkerSections()[1]->GetMarkerFrame().Value, 168000);

	// Signed out, nothing to send and nothing to sync: those chords do not run.
	EXPECT_FALSE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::Y, EModifierKey::Control | EModifierKey::Alt));
	EXPECT_FALSE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::F, EModifierKey::Control | EModifierKey::Alt));
	EXPECT_FALSE(FStandInSequencer::PressKey(Sequencer.ToSharedRef(), EKeys::R, EModifierKey::Control | EModifierKey::Alt));
}

TEST_F(FTrackEditorMenusTest, CommandTargetsPreferTheSelection)
{
	UMovieSceneZizevaSection* A = AddMarker(0, 96000, TEXT("A"));
	UMovieSceneZizevaSection* B = AddMarker(96000, 192000, TEXT("B"));
	UMovieSceneZizevaSection* C = AddMarker(192000, 288000, TEXT("C"));
	UMovieSceneZizevaSection* Orphan = AddMarker(288000, 384000, TEXT("Orphan"));
	Orphan->bOrphaned = true;
	UMovieSceneZizevaSection* EndMarker = AddMarker(384000, 480000, TEXT("End"));
	EndMarker->bIsEndMarker = true;
	UMovieSceneSection* Other = NewObject<UMovieSceneSubSection>(MovieScene);
	struct FCase
	{
		const char* Name;
		// Holds plain sections, as a Sequencer selection can mix marker sections with other types.
		TArray<UMovieSceneSection*> Selected;
		UMovieSceneZizevaSection* AtPlayhead;
		TArray<FString> Targets;
	};
	// Targets come back as A, C even when C was selected first. A selected orphan yields nothing
	// and does not fall back to B at the playhead, so a command never acts on a marker the user
	// did not pick. Sub-sections and end markers are dropped from a mixed selection, which leaves
	// B.
	const FCase Cases[] = {
		{"two selected, in any order", {C, A}, B, {TEXT("A"), TEXT("C")}},
		{"one selected", {C}, B, {TEXT("C")}},
		{"no selection", {}, B, {TEXT("B")}},
		{"only an orphan selected", {Orphan}, B, {}},
		{"an orphan at the playhead", {}, Orphan, {}},
		{"nothing at all", {}, nullptr, {}},
		{"other sections in the selection", {Other, EndMarker, B}, A, {TEXT("B")}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<FString> Names;
		for (const UMovieSceneZizevaSection* Section : FZizevaTrackEditor::CommandTargets(Case.Selected, Case.AtPlayhead))
		{
			Names.Add(Section->Name);
		}
		EXPECT_EQ(Str(FString::Join(Names, TEXT(","))), Str(FString::Join(Case.Targets, TEXT(","))));
	}

	// Through Sequencer: the selection, else the marker at the playhead.
	OpenEditor();
	// 120000 falls in B's span of 96000 to 192000, so B is the target while nothing is selected.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(120000)));
	EXPECT_EQ(Editor->CommandMarkerIds(), TArray<FGuid>({B->MarkerId}));
	// Selected in reverse order on purpose: the ids must still come back A first, and B drops out
	// although the playhead has not moved.
	Sequencer->SelectSection(C);
	Sequencer->SelectSection(A);
	EXPECT_EQ(Editor->CommandMarkerIds(), TArray<FGuid>({A->MarkerId, C->MarkerId}));
}

TEST(FTrackEditorTextsTest, RefinedStateTexts)
{
	// The first argument decides whether there is a text at all: with false the result is empty
	// whatever the second says. The second picks the "Changed since the last capture" wording.
	EXPECT_EQ(Str(FZizevaTrackEditor::HoldText(true, true)), "Changed since the last capture. Zizeva keeps the refines. Recapture to send the new frames.");
	EXPECT_EQ(Str(FZizevaTrackEditor::HoldText(true, false)),
		"Refined in Zizeva. A sync sends the timing and new keys only. A recapture replaces a refined still or keyframe.");
	EXPECT_EQ(Str(FZizevaTrackEditor::HoldText(false, false)), "");
	EXPECT_EQ(Str(FZizevaTrackEditor::HoldText(false, true)), "");
	const FText Tip = FText::FromString(TEXT("Recapture the marker."));
	EXPECT_EQ(Str(FZizevaTrackEditor::RecaptureRefinedTip(Tip, false)), "Recapture the marker.");
	// For a refined marker the warning is appended to the given tip on a new line; otherwise the
	// tip comes back unchanged.
	EXPECT_EQ(Str(FZizevaTrackEditor::RecaptureRefinedTip(Tip, true)),
		"Recapture the marker.\nIn Zizeva, a new capture replaces its refined still or keyframe. A refined clip stays. The scene history keeps the refines.");
}
