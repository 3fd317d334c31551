// Marker spans: the engine's move, trim and split of a marker with its keys and still, the normalisation,
// edge limits and rolls, body drags, new spans and removals that hand their time to a neighbour.
#include "Track/ZizevaMarkerTrackTestSupport.h"

using namespace ZizevaMarkerTest;

namespace
{
	// Drives marker sections and their track through the edits an editor makes, then compares
	// spans, key frames and key ids. Spans are half-open tick ranges; at 24000 ticks a second and
	// 24 fps a display frame is 1000 ticks, the 3 s minimum 72000, the 10 s maximum 240000 and the
	// half-second snap 12000. Section edits carry or renew the still, while track edits also weigh
	// the neighbours. Edits run through Edit, so one undo step reverts a whole change, and several
	// tests build on the spans left by their earlier steps.
	class FMarkerSpansTest : public FMarkerTrackFixture
	{
	protected:
		/** Moves the still as a key drag does (unpinning it when it leaves the marker frame). */
		void MoveStill(UMovieSceneZizevaSection* Section, int32 Frame)
		{
			// The id is copied before the edit because MoveKey finds its key by id. The section
			// must already have a still, as the result is dereferenced unchecked.
			const FGuid StillId = Section->FindStillKey()->Id;
			ASSERT_EQ(Edit(TEXT("Move Zizeva Key"), Section, [&]() { return Section->MoveKey(StillId, FFrameNumber(Frame)); }), EZizevaKeyEdit::Ok);
		}

		void Trim(UMovieSceneZizevaSection* Section, int32 Frame, bool bLeft)
		{
			// The last argument asks the engine not to delete keys, yet keys left outside the new
			// span still go, as the tests below show.
			Edit(TEXT("Trim Section"), Section, [&]() { Section->TrimSection(At(Frame), bLeft, false); });
		}

		/** The three spans [0, 96000), [96000, 216000), [300000, 396000) of an older asset, normalised. */
		void MakeThreeSpans()
		{
			// First and Middle share the edge at 96000, while 84000 ticks (3.5 s) lie free between
			// Middle and Last. The tests use both a shared edge and a free one.
			First = AddMarker(0, 96000, TEXT("First"));
			Middle = AddMarker(96000, 216000, TEXT("Middle"));
			Last = AddMarker(300000, 396000, TEXT("Last"));
			MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(480000)));
			Edit(TEXT("Normalize"), Track, [this]() { Track->NormalizeSpans(); });
		}

		// Null until MakeThreeSpans runs; tests that add their own markers don't use these.
		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Middle = nullptr;
		UMovieSceneZizevaSection* Last = nullptr;
	};
}

TEST_F(FMarkerSpansTest, MovesCarryKeysAndTheStill)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 96000);
	AddKey(Section, 48000);
	// MoveSection takes a distance: the span, the still at 0 and the key at 48000 all shift by
	// 24000.
	Edit(TEXT("Move Section"), Section, [Section]() { Section->MoveSection(FFrameNumber(24000)); });
	EXPECT_EQ(SpanOf(Section), TArray<int32>({24000, 120000}));
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({24000, 72000}));
	EXPECT_EQ(Section->CachedMarkerFrame, 0) << "a body move is not confirmed";

	// SetMarkerFrame takes a target frame instead. From 24000 to 48000 is a shift of 24000, so the
	// keys at 24000 and 72000 land on 48000 and 96000.
	EXPECT_EQ(Edit(TEXT("Move Zizeva Marker"), Section, [Section]() { return Section->SetMarkerFrame(FFrameNumber(48000)); }), 0);
	EXPECT_EQ(SpanOf(Section), TArray<int32>({48000, 144000}));
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({48000, 96000}));
	EXPECT_EQ(StillFrames(Section), TArray<int32>({48000}));
	EXPECT_EQ(Section->CachedMarkerFrame, 48000);

	// Undo restores the span and keys; the section confirms its marker frame and tells its listeners.
	TArray<UMovieSceneZizevaSection*> Undone;
	// The delegate is shared by all sections and the lambda refers to a local array, so the
	// handler is removed right after the undo.
	const FDelegateHandle Handle = UMovieSceneZizevaSection::OnPostEditUndo.AddLambda([&Undone](UMovieSceneZizevaSection* S) { Undone.Add(S); });
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Move Zizeva Marker")));
	UMovieSceneZizevaSection::OnPostEditUndo.Remove(Handle);
	EXPECT_EQ(Undone, TArray<UMovieSceneZizevaSection*>({Section}));
	EXPECT_EQ(SpanOf(Section), TArray<int32>({24000, 120000}));
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({24000, 72000}));
	// The cached frame was 0 before the undone edit, because the body move hadn't confirmed it.
	// Undo therefore sets it from the restored span and doesn't bring back the old value.
	EXPECT_EQ(Section->CachedMarkerFrame, 24000);
	ASSERT_TRUE(FStandInEditor::RedoStep(TEXT("Move Zizeva Marker")));
	EXPECT_EQ(Section->CachedMarkerFrame, 48000);

	// A locked section keeps its range, and its keys stay with it.
	Section->SetIsLocked(true);
	EXPECT_EQ(Section->SetMarkerFrame(FFrameNumber(0)), 0);
	// This span would leave both keys outside, so the lock has to stop the edit before any key is
	// dropped.
	EXPECT_EQ(Section->SetSpan(FFrameNumber(200000), FFrameNumber(300000)), 0);
	EXPECT_EQ(SpanOf(Section), TArray<int32>({48000, 144000}));
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({48000, 96000}));
	EXPECT_EQ(Section->CachedMarkerFrame, 48000);
	EXPECT_EQ(Section->DroppedKeys.Num(), 0);
}

TEST_F(FMarkerSpansTest, TrimsCarryOrRenewTheStillAndRecordDrops)
{
	// A right trim that leaves the dragged still outside: a new still on the marker frame.
	UMovieSceneZizevaSection* Right = AddMarker(144000, 240000);
	// The still goes to 216000, inside the span but past the coming trim at 192000, so the trim
	// takes away the only still.
	MoveStill(Right, 216000);
	const FGuid OldStill = Right->FindStillKey()->Id;
	Trim(Right, 192000, false);
	EXPECT_EQ(SpanOf(Right), TArray<int32>({144000, 192000}));
	EXPECT_EQ(KeyFrames(Right), TArray<int32>({144000}));
	EXPECT_EQ(StillFrames(Right), TArray<int32>({144000}));
	// The replacement is a new key with a new id, not the old still moved back.
	EXPECT_NE(Right->Keys[0].Id, OldStill);

	// A left trim carries the pinned still to the new start.
	UMovieSceneZizevaSection* Left = AddMarker(264000, 360000);
	AddKey(Left, 312000);
	const FGuid Pinned = Left->FindStillKey()->Id;
	// The still sits at 264000, outside the trimmed span, but because it is pinned it moves to
	// 288000 with the same id and isn't counted as dropped.
	Trim(Left, 288000, true);
	EXPECT_EQ(KeyFrames(Left), TArray<int32>({288000, 312000}));
	EXPECT_EQ(Left->FindStillKey()->Id, Pinned);
	EXPECT_EQ(Left->DroppedKeys.Num(), 0);

	// A still dragged off the marker frame stays where it is when the start moves.
	MoveStill(Left, 300000);
	// The start moves from 288000 to 276000. A pinned still would follow it, but this one was
	// unpinned by the drag and keeps frame 300000.
	Edit(TEXT("Resize Zizeva Marker"), Left, [Left]() { Left->SetSpan(FFrameNumber(276000), FFrameNumber(360000)); });
	EXPECT_EQ(Left->GetStillFrame(), FFrameNumber(300000));
	EXPECT_FALSE(Left->IsPinnedStill(*Left->FindStillKey()));
	EXPECT_EQ(KeyFrames(Left), TArray<int32>({300000, 312000}));

	// Drops: the key's id, its place before the edit and its offset from the marker frame.
	UMovieSceneZizevaSection* Dropping = AddMarker(24000, 120000);
	FGuid Late;
	AddKey(Dropping, 48000);
	AddKey(Dropping, 96000, &Late);
	EXPECT_EQ(Dropping->DroppedKeys.Num(), 0);
	// The keys are at 24000, 48000 and 96000, so a new end at 72000 drops only the last.
	Trim(Dropping, 72000, false);
	ASSERT_EQ(Dropping->DroppedKeys.Num(), 1);
	EXPECT_EQ(Dropping->DroppedKeys[0].Id, Late);
	// Places count from 1 and include the still, so the third key has place 3.
	EXPECT_EQ(Dropping->DroppedKeys[0].Place, 3);
	// The offset is 96000 - 24000 = 72000, measured from the marker frame; that it equals the trim
	// frame is chance.
	EXPECT_EQ(Dropping->DroppedKeys[0].Offset, 72000);
	EXPECT_EQ(KeyFrames(Dropping), TArray<int32>({24000, 48000}));
}

TEST_F(FMarkerSpansTest, SplitsMakeANewMarkerOfTheTail)
{
	// Keys lists what is added beside the still that comes with a marker, while HeadKeys and
	// TailKeys include the stills. StillMovedTo is -1 when the still stays on the start.
	struct FCase
	{
		const char* Name;
		TArray<int32> Span;
		TArray<int32> Keys;
		int32 StillMovedTo;
		int32 SplitAt;
		TArray<int32> HeadKeys;
		int32 HeadStill;
		bool bHeadStillRenewed;
		TArray<int32> TailKeys;
		int32 TailStill;
		bool bTailStillRenewed;
	};
	// A key exactly on the split frame belongs to the tail, since the head's end is exclusive. In
	// the last row the still was dragged to 504000, so the split at 490000 carries it into the
	// tail, where it stays the still off the split frame. The head is left without keys and gets a
	// new still on 480000.
	const FCase Cases[] = {
		{"a key on the split frame becomes the tail's still", {0, 240000}, {48000, 120000, 192000}, -1, 120000,
			{0, 48000}, 0, false, {120000, 192000}, 120000, false},
		{"no key in the tail: a new still on the split frame", {0, 120000}, {48000}, -1, 72000,
			{0, 48000}, 0, false, {72000}, 72000, true},
		{"five keys in the tail: the earliest is its still", {480000, 720000}, {540000, 600000, 660000, 696000}, 504000, 490000,
			{480000}, 480000, true, {504000, 540000, 600000, 660000, 696000}, 504000, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
		UMovieSceneZizevaSection* Head = AddMarker(Case.Span[0], Case.Span[1], TEXT("Opening"));
		for (const int32 Frame : Case.Keys)
		{
			AddKey(Head, Frame);
		}
		if (Case.StillMovedTo >= 0)
		{
			MoveStill(Head, Case.StillMovedTo);
		}
		// Gives the head a scene id, a camera hint and one synced pass per key, so the checks
		// below can see what the tail forgets and the head keeps.
		Edit(TEXT("Capture"), Head, [Head]()
		{
			Head->SceneId = TEXT("scene-1");
			Head->bHasCameraHint = true;
			for (FZizevaSectionKey& Key : Head->Keys)
			{
				Key.SyncedFrame = Key.Frame;
				Key.SyncedPasses.Add(TEXT("beauty"), TEXT("res-") + FString::FromInt(Key.Frame.Value));
			}
		});
		// The ids are noted after the still was dragged and before the split. Frames can serve as
		// map keys because no two keys of a case share one.
		TMap<int32, FGuid> IdsByFrame;
		for (const FZizevaSectionKey& Key : Head->Keys)
		{
			IdsByFrame.Add(Key.Frame.Value, Key.Id);
		}

		// The tail is the section that SplitSection returns; the head stays the same object with a
		// shorter span.
		UMovieSceneZizevaSection* Tail = Edit(TEXT("Split Section"), Head, [&]() { return Cast<UMovieSceneZizevaSection>(Head->SplitSection(At(Case.SplitAt), false)); });
		ASSERT_NE(Tail, nullptr);
		EXPECT_EQ(SpanOf(Head), TArray<int32>({Case.Span[0], Case.SplitAt}));
		EXPECT_EQ(SpanOf(Tail), TArray<int32>({Case.SplitAt, Case.Span[1]}));
		EXPECT_EQ(KeyFrames(Head), Case.HeadKeys);
		EXPECT_EQ(StillFrames(Head), TArray<int32>({Case.HeadStill}));
		EXPECT_EQ(KeyFrames(Tail), Case.TailKeys);
		EXPECT_EQ(StillFrames(Tail), TArray<int32>({Case.TailStill}));
		// Keys keep their ids wherever they went; a renewed still has a new one.
		EXPECT_EQ(IdsByFrame.Contains(Case.HeadStill) && Head->FindStillKey()->Id == IdsByFrame[Case.HeadStill], !Case.bHeadStillRenewed);
		// Contains must come first, because indexing a TMap with an absent key asserts. A still
		// renewed on a frame that had no key, such as 72000 in the second row, makes the left side
		// false, as expected.
		EXPECT_EQ(IdsByFrame.Contains(Case.TailStill) && Tail->FindStillKey()->Id == IdsByFrame[Case.TailStill], !Case.bTailStillRenewed);
		EXPECT_EQ(Head->DroppedKeys.Num(), 0) << "a split reports no dropped key";
		EXPECT_EQ(Tail->DroppedKeys.Num(), 0);

		// The tail is a new marker that forgets the head's scene and captures; the head keeps them.
		EXPECT_TRUE(Tail->MarkerId.IsValid());
		EXPECT_NE(Tail->MarkerId, Head->MarkerId);
		// The tail takes a new name and doesn't inherit "Opening".
		EXPECT_EQ(Tail->Name, TEXT("Scene 2"));
		EXPECT_TRUE(Tail->SceneId.IsEmpty());
		EXPECT_FALSE(Tail->bHasCameraHint);
		EXPECT_EQ(Tail->CachedMarkerFrame, Case.SplitAt);
		for (const FZizevaSectionKey& Key : Tail->Keys)
		{
			EXPECT_EQ(Key.SyncedPasses.Num(), 0);
			EXPECT_EQ(Key.SyncedFrame, FFrameNumber(0));
		}
		EXPECT_EQ(Head->SceneId, TEXT("scene-1"));
		// In the last row the head's only key is the renewed still, which was never captured. In
		// the other rows it is the key at 48000 with its one pass.
		EXPECT_EQ(Head->Keys[Head->Keys.Num() - 1].SyncedPasses.Num(), Case.bHeadStillRenewed ? 0 : 1);
		EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({Head, Tail}));

		// One undo takes the split back.
		ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Split Section")));
		EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({Head}));
		EXPECT_EQ(SpanOf(Head), Case.Span);
		// The added keys plus the still, so undo also removes a renewed still.
		EXPECT_EQ(Head->Keys.Num(), Case.Keys.Num() + 1);
	}
}

TEST_F(FMarkerSpansTest, NormalizeKeepsLegacyGapsAndFindsNeighbours)
{
	MakeThreeSpans();
	for (const UMovieSceneZizevaSection* Section : {First, Middle, Last})
	{
		EXPECT_TRUE(Section->GetBlendType().IsValid());
		EXPECT_EQ(Section->CachedMarkerFrame, Section->GetMarkerFrame().Value);
	}
	// 24000 ticks a second over 24 frames a second.
	EXPECT_EQ(ZizevaTrack::TicksPerDisplayFrame(Track), 1000);
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({96000, 216000})) << "a legacy gap stays";
	EXPECT_EQ(Track->CountGaps(), 1);
	// The track's end is where the last span ends, not the playback end at 480000.
	EXPECT_EQ(ZizevaTrackEditor::GetTrackEndFrame(Track), 396000);
	EXPECT_EQ(Track->FindNextSection(First), Middle);
	EXPECT_EQ(Track->FindNextSection(Last), nullptr);
	EXPECT_EQ(Track->FindNextSection(nullptr), nullptr);

	// An overlap is cut at the later start; the keys before the cut stay.
	AddKey(Middle, 120000);
	// Last now starts at 150000, inside Middle, which ends at 216000. NormalizeSpans shortens the
	// earlier span and leaves the later start alone.
	Edit(TEXT("Resize Zizeva Marker"), Last, [this]() { Last->SetSpan(FFrameNumber(150000), FFrameNumber(396000)); });
	Edit(TEXT("Normalize"), Track, [this]() { Track->NormalizeSpans(); });
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({96000, 150000}));
	EXPECT_EQ(KeyFrames(Middle), TArray<int32>({96000, 120000}));
	EXPECT_EQ(Track->CountGaps(), 0);

	// Every span keeps at least one display frame.
	UMovieSceneZizevaSection* Short = AddMarker(500000, 501000, TEXT("Short"));
	// One tick is far below a display frame, so normalising widens the span to 1000 ticks from the
	// same start.
	Edit(TEXT("Resize Zizeva Marker"), Short, [Short]() { Short->SetSpan(FFrameNumber(500000), FFrameNumber(500001)); });
	Edit(TEXT("Normalize"), Track, [this]() { Track->NormalizeSpans(); });
	EXPECT_EQ(SpanOf(Short), TArray<int32>({500000, 501000}));
}

TEST_F(FMarkerSpansTest, EdgeLimitsAndRolls)
{
	MakeThreeSpans();
	// Rolls: a shared edge moves both spans; each keeps 3 s.
	EXPECT_TRUE(Edit(TEXT("Resize Zizeva Marker"), Track, [this]() { return Track->MoveEndEdge(First, 120000, false); }));
	EXPECT_EQ(SpanOf(First), TArray<int32>({0, 120000}));
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({120000, 216000}));
	// Middle ends at 216000, so its start can't pass 216000 - 72000 = 144000, and First stops
	// there too.
	EXPECT_TRUE(Edit(TEXT("Resize Zizeva Marker"), Track, [this]() { return Track->MoveEndEdge(First, 200000, false); }));
	EXPECT_EQ(SpanOf(First), TArray<int32>({0, 144000})) << "the middle keeps 3 s";
	// First starts at 0, so the shared edge can't go below 72000. Middle grows to 6 s.
	EXPECT_TRUE(Edit(TEXT("Resize Zizeva Marker"), Track, [this]() { return Track->MoveStartEdge(Middle, 10000, false); }));
	EXPECT_EQ(SpanOf(First), TArray<int32>({0, 72000})) << "the first keeps 3 s";
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({72000, 216000}));
	EXPECT_EQ(StillFrames(Middle), TArray<int32>({72000})) << "the pinned still follows the start";
	// The one gap is still that between Middle and Last; a roll keeps First and Middle touching.
	EXPECT_EQ(Track->CountGaps(), 1);
	EXPECT_FALSE(Track->MoveEndEdge(nullptr, 0, false));
	// The false result lets a caller tell that nothing was changed.
	EXPECT_FALSE(Track->MoveStartEdge(Middle, 72000, false)) << "an edge that stays is no move";

	Track->SetShotEdges({130000});
	struct FCase
	{
		const char* Name;
		UMovieSceneZizevaSection* Section;
		bool bEnd;
		int64 Frame;
		bool bSnapToShots;
		int64 Expected;
	};
	// The rows start from First [0, 72000), Middle [72000, 216000) and Last [300000, 396000).
	// Middle's end could reach 312000 by the 10 s limit, but Last's start at 300000 comes first.
	// Last's end stops at 300000 + 240000 = 540000, past the playback end at 480000. The shot edge
	// at 130000 is 2000 ticks from 128000, well within the 12000 that pull.
	const FCase Cases[] = {
		{"a free end stops at the next start", Middle, true, 350000, false, 300000},
		{"an end keeps 3 s", Middle, true, 80000, false, 144000},
		{"an end snaps to a display frame", Last, true, 380400, false, 380000},
		{"the last end may pass the playback end up to 10 s", Last, true, 600000, false, 540000},
		{"the first start stays at 0", First, false, -5000, false, 0},
		{"a free start stops at the previous end", Last, false, 200000, false, 216000},
		{"a shot edge pulls within half a second", First, true, 128000, true, 130000},
		{"without snapping the frame stays", First, true, 128000, false, 128000},
	};
	for (const FCase& Case : Cases)
	{
		// The clamps only answer with a frame and move no span, so the rows don't depend on each
		// other.
		const int64 Result = Case.bEnd ? Track->ClampEndEdge(Case.Section, Case.Frame, Case.bSnapToShots, false)
									   : Track->ClampStartEdge(Case.Section, Case.Frame, Case.bSnapToShots);
		EXPECT_EQ(Result, Case.Expected) << Case.Name;
	}
	// Without a section there is nothing to limit, so the frame comes back as it was asked for.
	EXPECT_EQ(Track->ClampEndEdge(nullptr, 5, false, false), 5);
	// With the next start ignored, only the length counts: 72000 + 240000 = 312000.
	EXPECT_EQ(Track->ClampEndEdge(Middle, 350000, false, true), 312000) << "ignoring the next span: 10 s";
}

TEST_F(FMarkerSpansTest, EdgesStayClearOfKeysAndKeepLongSpans)
{
	// A 12 s span cannot grow but can shrink.
	UMovieSceneZizevaSection* Long = AddMarker(0, 288000);
	// A span already over 10 s is limited to its present length, so it isn't cut down by a drag
	// outwards.
	EXPECT_EQ(Track->ClampEndEdge(Long, 300000, false, false), 288000);
	EXPECT_EQ(Track->ClampEndEdge(Long, 200000, false, false), 200000);

	// An end stays after the last key, a start before the first unpinned key.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	UMovieSceneZizevaSection* Keyed = AddMarker(24000, 120000);
	AddKey(Keyed, 48000);
	AddKey(Keyed, 96000);
	// The end stays one display frame after the key at 96000. That gives 97000, stricter than the
	// 96000 of the 3 s minimum.
	EXPECT_EQ(Track->ClampEndEdge(Keyed, 30000, false, false), 97000);
	// The start stays one display frame before the key at 48000. The still at 24000 is pinned and
	// would move along, so it sets no limit.
	EXPECT_EQ(Track->ClampStartEdge(Keyed, 100000, false), 47000);

	// Rolls respect the neighbour's unpinned keys.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	// These locals hide the class's First and Middle, which stay null in this test.
	UMovieSceneZizevaSection* First = AddMarker(0, 96000);
	UMovieSceneZizevaSection* Middle = AddMarker(96000, 216000);
	EXPECT_TRUE(Edit(TEXT("Resize Zizeva Marker"), Track, [&]() { return Track->MoveStartEdge(Middle, 120000, false); }));
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({120000, 216000}));
	EXPECT_EQ(StillFrames(Middle), TArray<int32>({120000}));
	// The edge goes back past where it began, which shows that the pinned still follows the start
	// in both directions.
	EXPECT_TRUE(Edit(TEXT("Resize Zizeva Marker"), Track, [&]() { return Track->MoveStartEdge(Middle, 84000, false); }));
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({84000, 216000}));
	EXPECT_EQ(StillFrames(Middle), TArray<int32>({84000}));
	EXPECT_EQ(SpanOf(First), TArray<int32>({0, 84000}));

	AddKey(Middle, 120000);
	// The key at 120000 limits the start to 119000, before the 3 s minimum would at 144000.
	EXPECT_EQ(Track->ClampStartEdge(Middle, 200000, false), 119000);
	EXPECT_TRUE(Edit(TEXT("Resize Zizeva Marker"), Track, [&]() { return Track->MoveEndEdge(First, 96000, false); }));
	EXPECT_EQ(SpanOf(Middle), TArray<int32>({96000, 216000}));
	EXPECT_EQ(StillFrames(Middle), TArray<int32>({96000}));
	// First's end is also Middle's start, so Middle's key limits it in the same way as above.
	EXPECT_EQ(Track->ClampEndEdge(First, 200000, false, false), 119000);

	// Once dragged off the start the still counts as an ordinary key. At 108000 it comes before
	// the key at 120000, so both clamps drop to 107000.
	MoveStill(Middle, 108000);
	EXPECT_EQ(Track->ClampStartEdge(Middle, 200000, false), 107000);
	EXPECT_EQ(Track->ClampEndEdge(First, 200000, false, false), 107000);
}

TEST_F(FMarkerSpansTest, BodyDragsAreTakenBack)
{
	MakeThreeSpans();
	// The roll puts Middle's start at 72000, so the drags below must return to its latest place
	// and not to the 96000 it was made with.
	Edit(TEXT("Resize Zizeva Marker"), Track, [this]() { return Track->MoveStartEdge(Middle, 72000, false); });
	AddKey(Middle, 120000);
	struct FCase
	{
		const char* Name;
		int32 Delta;
		EPropertyChangeType::Type MoveType;
		EMovieSceneSectionMovedResult Expected;
	};
	// The deltas go both ways: the first pushes Middle into First, the second towards Last. The
	// result reports changed sections only on release.
	const FCase Cases[] = {
		{"while dragging", -20000, EPropertyChangeType::Interactive, EMovieSceneSectionMovedResult::None},
		{"released", 24000, EPropertyChangeType::ValueSet, EMovieSceneSectionMovedResult::SectionsChanged},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const EMovieSceneSectionMovedResult Result = Edit(TEXT("Move Section"), Middle, [&]()
		{
			// MoveSection has shifted the span and keys by the time the track is told, so
			// OnSectionMoved must put back both. The first row takes the keys to 52000 and 100000
			// before they return.
			Middle->MoveSection(FFrameNumber(Case.Delta));
			return Track->OnSectionMoved(*Middle, FMovieSceneSectionMovedParams(Case.MoveType));
		});
		EXPECT_EQ(Result, Case.Expected);
		EXPECT_EQ(SpanOf(Middle), TArray<int32>({72000, 216000}));
		EXPECT_EQ(KeyFrames(Middle), TArray<int32>({72000, 120000}));
	}

	// An Alt-drag leaves a copy on the marker's range: the copy goes, the dragged marker stays.
	UMovieSceneZizevaSection* Copy = Edit(TEXT("Duplicate Section"), Track, [this]()
	{
		UMovieSceneZizevaSection* Duplicate = DuplicateObject<UMovieSceneZizevaSection>(Middle, Track);
		// Duplicating only creates the object inside the track; it becomes one of the track's
		// sections through AddSection.
		Track->AddSection(*Duplicate);
		return Duplicate;
	});
	ASSERT_EQ(Track->GetAllSections().Num(), 4);
	const EMovieSceneSectionMovedResult Result = Edit(TEXT("Move Section"), Middle, [this]()
	{
		// No move is needed first: a second section on the same range is enough to make the track
		// remove it. Unlike the plain drag above, this interactive call reports a change, because
		// a section went away.
		return Track->OnSectionMoved(*Middle, FMovieSceneSectionMovedParams(EPropertyChangeType::Interactive));
	});
	EXPECT_EQ(Result, EMovieSceneSectionMovedResult::SectionsChanged);
	EXPECT_FALSE(Track->HasSection(*Copy));
	EXPECT_TRUE(Track->HasSection(*Middle));
	EXPECT_EQ(Track->GetAllSections().Num(), 3);
}

TEST_F(FMarkerSpansTest, NewSpansAndMarkerFrames)
{
	// Playback ends at 40 s, far enough out for the rows after the marker to get a full 5 s or be
	// cut by the playback end.
	MovieScene->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(960000)));
	AddMarker(300000, 396000);
	struct FCase
	{
		const char* Name;
		int64 MarkerFrame;
		int64 Expected;
	};
	// The default length is 120000 ticks. From 216000 it would reach 336000, so the next marker at
	// 300000 stops it, even when that leaves under 3 s as from 250000. From 900000 it would reach
	// 1020000 and is cut at 960000.
	const FCase Cases[] = {
		{"next marker 3.5 s away", 216000, 300000},
		{"under 3 s: stops at the next marker", 250000, 300000},
		{"next marker 12.5 s away: 5 s", 0, 120000},
		{"no next marker: 5 s", 800000, 920000},
		{"the playback end cuts it", 900000, 960000},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Track->DefaultSpanEnd(Case.MarkerFrame), Case.Expected) << Case.Name;
	}
	EXPECT_EQ(Track->SnapMarkerFrame(700400, false), 700000);
	Track->SetShotEdges({720000});
	// The edge is 720000 - 700400 = 19600 ticks away, over the 12000 limit, so only the display
	// frame snap applies.
	EXPECT_EQ(Track->SnapMarkerFrame(700400, true), 700000) << "a shot edge more than half a second away does not pull";
	// The distance is exactly 12000, so the limit is inclusive.
	EXPECT_EQ(Track->SnapMarkerFrame(708000, true), 720000) << "exactly half a second pulls";
}

TEST_F(FMarkerSpansTest, RemovedMarkersHandTheirTimeToANeighbour)
{
	// Edges holds the four borders of three touching spans; After holds the spans of the first and
	// last once the middle one is removed.
	struct FCase
	{
		const char* Name;
		TArray<int32> Edges;
		TArray<TArray<int32>> After;
		int32 Gaps;
	};
	// The previous span is tried first. In the second row it would reach 264000, 11 s, so the next
	// grows back to 216000 and lasts 5 s. In the third row the next would also last 11 s (480000 -
	// 216000), so both stay.
	const FCase Cases[] = {
		{"the previous span grows", {0, 96000, 192000, 288000}, {{0, 192000}, {192000, 288000}}, 0},
		{"the previous would pass 10 s: the next grows back", {0, 216000, 264000, 336000}, {{0, 216000}, {216000, 336000}}, 0},
		{"neither may grow: a gap stays", {0, 216000, 264000, 480000}, {{0, 216000}, {264000, 480000}}, 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
		UMovieSceneZizevaSection* A = AddMarker(Case.Edges[0], Case.Edges[1]);
		UMovieSceneZizevaSection* B = AddMarker(Case.Edges[1], Case.Edges[2]);
		UMovieSceneZizevaSection* C = AddMarker(Case.Edges[2], Case.Edges[3]);
		// RemoveSection hands over the time itself, so the removal and the neighbour's growth
		// share one undo step.
		Edit(TEXT("Delete Zizeva Marker"), Track, [&]() { Track->RemoveSection(*B); });
		EXPECT_FALSE(Track->HasSection(*B));
		EXPECT_EQ(SpanOf(A), Case.After[0]);
		EXPECT_EQ(SpanOf(C), Case.After[1]);
		// A next span that grows backwards takes its pinned still along to the new start.
		EXPECT_EQ(StillFrames(C), TArray<int32>({Case.After[1][0]}));
		EXPECT_EQ(Track->CountGaps(), Case.Gaps);

		// One undo brings the marker and its neighbours back.
		ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Delete Zizeva Marker")));
		// Undo puts the same section object back in the middle, so the pointer to B is valid for
		// the comparison.
		EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({A, B, C}));
		EXPECT_EQ(SpanOf(A), TArray<int32>({Case.Edges[0], Case.Edges[1]}));
		EXPECT_EQ(SpanOf(C), TArray<int32>({Case.Edges[2], Case.Edges[3]}));
	}

	// A removed span that overlaps another leaves everything as it was.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	UMovieSceneZizevaSection* A = AddMarker(0, 96000);
	UMovieSceneZizevaSection* B = AddMarker(48000, 144000);
	UMovieSceneZizevaSection* C = AddMarker(144000, 240000);
	// The range 48000 to 144000 runs into A, which ends at 96000, so it isn't free time and no
	// neighbour gets it.
	EXPECT_EQ(Track->GiveGapToNeighbour(48000, 144000, true), nullptr);
	// An empty range gives nothing to hand over either.
	EXPECT_EQ(Track->GiveGapToNeighbour(96000, 96000, true), nullptr);
	Edit(TEXT("Delete Zizeva Marker"), Track, [&]() { Track->RemoveSectionAt(1); });
	EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({A, C}));
	EXPECT_EQ(SpanOf(A), TArray<int32>({0, 96000})) << "B overlapped A";
	// C touched B's end but doesn't grow back, since the rule looks at the whole removed span, not
	// just its free part.
	EXPECT_EQ(SpanOf(C), TArray<int32>({144000, 240000}));
	// An index past the end is ignored, and both sections stay.
	Track->RemoveSectionAt(7);
	EXPECT_EQ(Track->GetAllSections().Num(), 2);
	EXPECT_FALSE(Track->HasSection(*B));
}
