// Key editing through the marker track editor: the scoped forms the router and scripts use, the editor forms
// that mark the marker for the sync, their undo steps, refusal texts, key labels and the dropped-keys warning.
#include "Track/ZizevaTrackEditorTestSupport.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	/** "Span" [24000, 120000) and "Other" [120000, 216000) with a key of "Span" at 48000, in an open Sequencer. */
	class FTrackEditorKeysTest : public FTrackEditorFixture
	{
	protected:
		// The base SetUp comes first because it loads the module and fills Services, which
		// OpenEditor needs. The markers and the key are made before the editor opens, so that
		// OpenEditor can then clear the undo steps, dirty markers and toasts they may have caused.
		// The tests therefore start from zero on all three.
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			Span = AddMarker(24000, 120000, TEXT("Span"));
			Other = AddMarker(120000, 216000, TEXT("Other"));
			AddKey(Span, 48000, &KeyId);
			// AddMarker leaves a still key on the marker's first frame, so the still of "Span" is
			// found at 24000.
			StillId = KeyAt(Span, 24000);
			OpenEditor();
		}

		UMovieSceneZizevaSection* Span = nullptr;
		UMovieSceneZizevaSection* Other = nullptr;
		FGuid KeyId;
		FGuid StillId;
	};
}

TEST_F(FTrackEditorKeysTest, MoveKeyToFrameIsOneUndoStepAndANoOpOpensNone)
{
	int32 OutFrame = 0;
	// At 24000 ticks a second and 24 fps a display frame is 1000 ticks, so 70400 lies 0.4 of a
	// frame past 70000 and the key lands on 70000. OutFrame returns the frame the key landed on,
	// not the one asked for, and the key keeps its id.
	EXPECT_EQ(Str(FZizevaTrackEditor::MoveKeyToFrame(Span, KeyId, FFrameNumber(70400), &OutFrame)), "");
	EXPECT_EQ(OutFrame, 70000);
	EXPECT_EQ(KeyAt(Span, 70000), KeyId);
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Move Zizeva Key"));
	EXPECT_TRUE(Dirty().IsEmpty()) << "the scoped form does not mark";

	// A single undo takes the key back to 48000, which shows that the snap and the move share one
	// step.
	ASSERT_TRUE(FStandInSequencer::Undo());
	EXPECT_EQ(KeyAt(Span, 48000), KeyId);
	ASSERT_TRUE(FStandInSequencer::Redo());
	EXPECT_EQ(KeyAt(Span, 70000), KeyId);

	const int32 Steps = UndoSteps();
	// 70200 also lands on 70000, where the key already is. That counts as success, with an empty
	// text and OutFrame filled, but the undo count must not grow.
	EXPECT_EQ(Str(FZizevaTrackEditor::MoveKeyToFrame(Span, KeyId, FFrameNumber(70200), &OutFrame)), "");
	EXPECT_EQ(OutFrame, 70000);
	EXPECT_EQ(UndoSteps(), Steps);

	// An unknown key id and a null section give the same refusal, and the out frame may be left
	// out.
	EXPECT_EQ(Str(FZizevaTrackEditor::MoveKeyToFrame(Span, FGuid::NewGuid(), FFrameNumber(70000))), "The key is gone.");
	EXPECT_EQ(Str(FZizevaTrackEditor::MoveKeyToFrame(nullptr, KeyId, FFrameNumber(70000))), "The key is gone.");
}

TEST_F(FTrackEditorKeysTest, AMovedKeyAsksForItsOwnCapture)
{
	// A recapture request names either the still, through bStill, or ordinary keys, through
	// KeyIds. The key's role in the section decides which: KeyId is listed by id, while StillId
	// sets the flag and leaves the list empty.
	const FZizevaRecapture ForKey = ZizevaTrackEditor::KeyMoveRecapture(Span, KeyId);
	EXPECT_FALSE(ForKey.bStill);
	EXPECT_EQ(ForKey.KeyIds, TArray<FGuid>({KeyId}));
	EXPECT_TRUE(ForKey.bByUser);
	const FZizevaRecapture ForStill = ZizevaTrackEditor::KeyMoveRecapture(Span, StillId);
	EXPECT_TRUE(ForStill.bStill);
	EXPECT_TRUE(ForStill.KeyIds.IsEmpty());
	EXPECT_TRUE(ForStill.bByUser);

	// The editor's move marks the marker with that request and remembers it as pending.
	EXPECT_EQ(Str(Editor->MoveKey(Span, KeyId, FFrameNumber(95400))), "");
	EXPECT_EQ(KeyAt(Span, 95000), KeyId);
	EXPECT_TRUE(Dirty().Contains(Span->MarkerId));
	EXPECT_TRUE(Editor->GetPendingMarkers().Contains(Span->MarkerId));
	// The forced keys map a key id to its marker id. FindRef gives a default guid for an absent
	// key, so equality with the marker's id also proves that the entry exists.
	EXPECT_EQ(FZizevaSyncServiceTestAccess::ForcedKeys(*Services->Sync).FindRef(KeyId), Span->MarkerId);

	// A move that lands where the key is marks nothing.
	ClearDirty();
	EXPECT_EQ(Str(Editor->MoveKey(Span, KeyId, FFrameNumber(95400))), "");
	EXPECT_TRUE(Dirty().IsEmpty());
}

TEST_F(FTrackEditorKeysTest, SetStillAndRemoveInTheirScopedForms)
{
	// The result tells whether the still changed. A marker has one still, so 48000 replaces 24000
	// in the list instead of joining it. Repeating the call, an unknown key and a null section all
	// return false.
	EXPECT_TRUE(FZizevaTrackEditor::SetStillScoped(Span, KeyId));
	EXPECT_EQ(StillFrames(Span), TArray<int32>({48000}));
	EXPECT_FALSE(FZizevaTrackEditor::SetStillScoped(Span, KeyId));
	EXPECT_FALSE(FZizevaTrackEditor::SetStillScoped(Span, FGuid::NewGuid()));
	EXPECT_FALSE(FZizevaTrackEditor::SetStillScoped(nullptr, KeyId));
	EXPECT_TRUE(Dirty().IsEmpty()) << "the scoped form does not mark";
	// One undo is enough to bring the still back to 24000, so the three calls that returned false
	// opened no steps of their own on top of the first.
	ASSERT_TRUE(FStandInSequencer::Undo());
	EXPECT_EQ(StillFrames(Span), TArray<int32>({24000}));

	EXPECT_EQ(Str(FZizevaTrackEditor::RemoveKeyScoped(Span, KeyId)), "");
	EXPECT_EQ(KeyFrames(Span), TArray<int32>({24000}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Remove Zizeva Key"));
	const int32 Steps = UndoSteps();
	// With the key at 48000 removed, the still is the last key left, and the refusal must not add
	// an undo step.
	EXPECT_EQ(Str(FZizevaTrackEditor::RemoveKeyScoped(Span, StillId)), "A marker keeps one key, its still.");
	EXPECT_EQ(UndoSteps(), Steps);

	// The menu's removal shows its refusal; setting the still through the editor marks the marker.
	Editor->RemoveKey(Span, StillId);
	// The list holds exactly one toast, so the scoped refusal above, with the same text, was
	// returned to its caller without being shown.
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("A marker keeps one key, its still.")}));
	// KeyId still names the removed key, so it is overwritten here with the id of the new one.
	AddKey(Span, 57000, &KeyId);
	Editor->SetStillOnKey(Span, KeyId);
	EXPECT_EQ(StillFrames(Span), TArray<int32>({57000}));
	EXPECT_TRUE(Dirty().Contains(Span->MarkerId));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Set Zizeva Still"));
}

TEST_F(FTrackEditorKeysTest, AddsAtThePlayheadOnlyInsideASpan)
{
	// Outside every span: nothing, no toast.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(300000)));
	const int32 Steps = UndoSteps();
	EXPECT_FALSE(Editor->CanAddKeyAtPlayhead());
	Editor->OnAddKeyAtPlayhead();
	EXPECT_EQ(UndoSteps(), Steps);
	EXPECT_TRUE(ToastTexts().IsEmpty());
	// The static form builds the text from a section and a frame, and here the section is null
	// because 300000 lies past the end of "Other" at 216000. The editor's own form below must
	// agree with it.
	EXPECT_EQ(Str(FZizevaTrackEditor::KeysNoSpanText(Editor->MarkerSectionAtPlayhead(), FFrameNumber(300000))), "Move the playhead inside a marker span first.");
	EXPECT_EQ(Str(Editor->AddKeyBlockedReasonAtPlayhead()), "Move the playhead inside a marker span first.");

	// Inside "Other": the key lands on the playhead's frame and the marker is marked.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(168400)));
	EXPECT_TRUE(Editor->CanAddKeyAtPlayhead());
	Editor->OnAddKeyAtPlayhead();
	// 168400 lands on 168000, the start of its display frame. The 120000 in the list is the still
	// that "Other" already had.
	EXPECT_EQ(KeyFrames(Other), TArray<int32>({120000, 168000}));
	EXPECT_EQ(GEditor->Trans->GetUndoContext().Title.ToString(), TEXT("Add Zizeva Key"));
	EXPECT_TRUE(Dirty().Contains(Other->MarkerId));
	EXPECT_TRUE(Editor->GetPendingMarkers().Contains(Other->MarkerId));
}

TEST_F(FTrackEditorKeysTest, RefusalsAreTextsAndLeaveNoUndoStep)
{
	// "Short" is 1000 ticks long, a single display frame that its still already takes. "Long" runs
	// for 144 frames, so it has room to spare and can only be refused for its number of keys.
	UMovieSceneZizevaSection* Short = AddMarker(400000, 401000, TEXT("Short"));
	UMovieSceneZizevaSection* Long = AddMarker(600000, 744000, TEXT("Long"));
	for (const int32 Frame : {624000, 648000, 672000, 696000})
	{
		ASSERT_EQ(AddKey(Long, Frame), EZizevaKeyEdit::Ok);
	}
	// Counted after the keys of "Long" are added, so that only the refused calls are measured.
	const int32 Steps = UndoSteps();
	struct FCase
	{
		const char* Name;
		UMovieSceneZizevaSection* Section;
		int32 Frame;
		const char* Text;
	};
	// Each case isolates one refusal. 720000 is free and inside "Long", so the limit of five
	// decides. 744000 is the exclusive end of "Long", and the span text wins there although the
	// marker is full as well. The null section is refused at 24000 even though "Span" covers that
	// frame, because the section passed in decides.
	const FCase Cases[] = {
		{"one display frame", Short, 400000, "No free frame inside this span. Each key takes a frame of its own."},
		{"five keys", Long, 720000, "This marker already holds 5 keys, its still included. Remove a key first."},
		{"outside the span", Long, 744000, "Move the playhead inside a marker span first."},
		{"no section", nullptr, 24000, "Move the playhead inside a marker span first."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Str(FZizevaTrackEditor::AddKeyAt(Case.Section, FFrameNumber(Case.Frame))), Case.Text);
	}
	EXPECT_EQ(UndoSteps(), Steps);
	EXPECT_EQ(Str(FZizevaTrackEditor::KeyBlockedReason(EZizevaKeyEdit::Ok)), "");
	EXPECT_EQ(Str(FZizevaTrackEditor::KeyBlockedReason(EZizevaKeyEdit::Missing)), "The key is gone.");
}

TEST_F(FTrackEditorKeysTest, KeyLabelsNameIndexSecondsAndFrame)
{
	// The key at 48000 would come before the new one, so it is removed first to make the new key
	// the second.
	FZizevaTrackEditor::RemoveKeyScoped(Span, KeyId);
	FGuid Second;
	AddKey(Span, 57120, &Second);
	const FZizevaSectionKey* Still = Span->FindKey(StillId);
	const FZizevaSectionKey* Key = Span->FindKey(Second);
	ASSERT_TRUE(Still && Key);
	// Seconds and frames count from the marker's start, not from the sequence's, so the still at
	// 24000 reads 0 s and frame 0. The key asked for at 57120 is 33120 ticks in: 33120 / 24000 =
	// 1.38 s, and 33.12 display frames show as 33.
	EXPECT_EQ(Str(Editor->StillKeyLabel(Span, *Still)), "Key 1 · 0 s · frame 0 (still)");
	EXPECT_EQ(Str(Editor->StillKeyLabel(Span, *Key)), "Key 2 · 1.38 s · frame 33");
}

// No fixture is needed, since the warning text is built from the arguments alone. A dropped key
// gives its id, its number in the label and a tick count, which the tick resolution turns into
// seconds: 33120 / 24000 = 1.38 and 60000 / 24000 = 2.5.
TEST(FTrackEditorTextsTest, DroppedKeysNameTheEditTheKeysAndTheMarker)
{
	const ZizevaSpanMath::FZizevaRational TickResolution(24000, 1);
	const FText Trim = FText::FromString(TEXT("Trim Section"));
	EXPECT_EQ(Str(FZizevaTrackEditor::ReportDroppedKeys(Trim, TEXT("Scene 3"), {{FGuid(), 2, 33120}}, TickResolution)),
		"Trim Section removed Key 2 (1.38 s) from Scene 3. Undo to restore.");
	EXPECT_EQ(Str(FZizevaTrackEditor::ReportDroppedKeys(Trim, TEXT("Scene 3"), {{FGuid(), 2, 33120}, {FGuid(), 3, 60000}}, TickResolution)),
		"Trim Section removed Key 2 (1.38 s), Key 3 (2.5 s) from Scene 3. Undo to restore.");
	// An empty edit name becomes "An edit" and an empty marker label becomes "Marker", so the
	// sentence stays whole.
	EXPECT_EQ(Str(FZizevaTrackEditor::ReportDroppedKeys(FText::GetEmpty(), FString(), {{FGuid(), 1, 0}}, TickResolution)),
		"An edit removed Key 1 (0 s) from Marker. Undo to restore.");
}

TEST(FTrackEditorTextsTest, SecondsHaveAtMostTwoDecimalsAndNoGrouping)
{
	// 1.375 is exact in binary, so this is a true tie at the third decimal and must go up to 1.38.
	// The other two values show that trailing zeros are dropped and that thousands get no
	// separator.
	EXPECT_EQ(Str(ZizevaTrackEditor::SecondsText(1.375)), "1.38 s");
	EXPECT_EQ(Str(ZizevaTrackEditor::SecondsText(4.0)), "4 s");
	EXPECT_EQ(Str(ZizevaTrackEditor::SecondsText(1234.5)), "1234.5 s");
}
