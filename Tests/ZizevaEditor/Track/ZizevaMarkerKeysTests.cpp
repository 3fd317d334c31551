// The keys of a marker: where adds and moves land on the display grid, the one-still rule, the five-key
// limit and the refusals, the time base behind the grid.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "UObject/Package.h"

using namespace ZizevaMarkerTest;

namespace
{
	class FMarkerKeysTest : public FMarkerTrackFixture
	{
	};

	// The edits that a step of the table below can ask for.
	enum class EKeyOp
	{
		Add,
		Move,
		Remove,
		SetStill,
	};
}

TEST_F(FMarkerKeysTest, KeyEditsLandOnFreeDisplayFramesInsideTheSpan)
{
	UMovieSceneZizevaSection* Section = AddMarker(24000, 120000);
	// A new span holds one key: its pinned still on the marker frame.
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({24000}));
	// The still is pinned to the marker's start, so there is no unpinned key to find yet.
	EXPECT_EQ(Section->GetStillFrame(), FFrameNumber(24000));
	EXPECT_EQ(Section->FirstUnpinnedKey(), nullptr);
	EXPECT_EQ(Section->CanAddKey(FFrameNumber(24000)), EZizevaKeyEdit::Ok) << "the add would go to the next frame";

	// Each step picks its key by the frame it sits on (-1: an id no key holds) and edits it as the key editing does.
	struct FStep
	{
		const char* Name;
		EKeyOp Op;
		// This is the frame the key sits on before the step. Add steps put 0 here, and the id
		// looked up from it goes unused.
		int32 KeyFrame;
		int32 Frame;
		EZizevaKeyEdit Expected;
		// The full list in frame order after the step, so a stray change to another key shows up
		// as well.
		TArray<int32> KeysAfter;
		int32 StillAfter;
	};
	// The steps run in order on one section, and each starts from the previous step's KeysAfter,
	// so adding or moving a row changes the ones below it. A display frame is 1000 ticks: 57120
	// snaps to 57000. A second add on 57000 finds 56000 and 58000 equally near and takes 56000.
	// The move to 95800 finds 96000 taken and picks 95000, 800 ticks away, over 97000 at 1200. A
	// move to 24000 can only go later, since 23000 is outside the span.
	const FStep Steps[] = {
		{"add snaps down", EKeyOp::Add, 0, 96400, EZizevaKeyEdit::Ok, {24000, 96000}, 24000},
		{"add snaps to the nearest frame", EKeyOp::Add, 0, 57120, EZizevaKeyEdit::Ok, {24000, 57000, 96000}, 24000},
		{"add on a taken frame: the tie goes to the earlier", EKeyOp::Add, 0, 57000, EZizevaKeyEdit::Ok, {24000, 56000, 57000, 96000}, 24000},
		{"remove frees its frame", EKeyOp::Remove, 56000, 0, EZizevaKeyEdit::Ok, {24000, 57000, 96000}, 24000},
		{"move snaps", EKeyOp::Move, 57000, 70400, EZizevaKeyEdit::Ok, {24000, 70000, 96000}, 24000},
		{"move next to another key", EKeyOp::Move, 70000, 95800, EZizevaKeyEdit::Ok, {24000, 95000, 96000}, 24000},
		{"move to the span end", EKeyOp::Move, 95000, 120000, EZizevaKeyEdit::Ok, {24000, 96000, 119000}, 24000},
		{"move onto the still", EKeyOp::Move, 119000, 24000, EZizevaKeyEdit::Ok, {24000, 25000, 96000}, 24000},
		{"move of an unknown id", EKeyOp::Move, -1, 50000, EZizevaKeyEdit::Missing, {24000, 25000, 96000}, 24000},
		{"move back", EKeyOp::Move, 25000, 50000, EZizevaKeyEdit::Ok, {24000, 50000, 96000}, 24000},
		{"still flag moves", EKeyOp::SetStill, 96000, 0, EZizevaKeyEdit::Ok, {24000, 50000, 96000}, 96000},
		{"still flag on an unknown id", EKeyOp::SetStill, -1, 0, EZizevaKeyEdit::Missing, {24000, 50000, 96000}, 96000},
		{"remove the still: the earliest key takes it", EKeyOp::Remove, 96000, 0, EZizevaKeyEdit::Ok, {24000, 50000}, 24000},
		{"remove an unknown id", EKeyOp::Remove, -1, 0, EZizevaKeyEdit::Missing, {24000, 50000}, 24000},
		{"remove", EKeyOp::Remove, 50000, 0, EZizevaKeyEdit::Ok, {24000}, 24000},
		{"the only key stays", EKeyOp::Remove, 24000, 0, EZizevaKeyEdit::Last, {24000}, 24000},
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Name);
		// A fresh id stands for a key the section does not hold, which the edits must answer with
		// Missing.
		const FGuid KeyId = Step.KeyFrame < 0 ? FGuid::NewGuid() : KeyAt(Section, Step.KeyFrame);
		EZizevaKeyEdit Result = EZizevaKeyEdit::Ok;
		switch (Step.Op)
		{
		case EKeyOp::Add:
			Result = AddKey(Section, Step.Frame);
			break;
		case EKeyOp::Move:
		{
			FFrameNumber Landing;
			// The check runs before the edit because it has to see the keys as the move will find
			// them.
			const EZizevaKeyEdit Check = Section->CanMoveKey(KeyId, FFrameNumber(Step.Frame), Landing);
			Result = Edit(TEXT("Move Zizeva Key"), Section, [&]() { return Section->MoveKey(KeyId, FFrameNumber(Step.Frame)); });
			EXPECT_EQ(Check, Result) << "the check answers as the move does";
			break;
		}
		case EKeyOp::Remove:
			Result = Edit(TEXT("Remove Zizeva Key"), Section, [&]() { return Section->RemoveKey(KeyId); });
			break;
		case EKeyOp::SetStill:
			// SetStillKey answers with a bool, so false is mapped to Missing to compare with the
			// same Expected column as the other edits.
			Result = Edit(TEXT("Set Zizeva Still"), Section, [&]() { return Section->SetStillKey(KeyId); }) ? EZizevaKeyEdit::Ok : EZizevaKeyEdit::Missing;
			break;
		}
		EXPECT_EQ(Result, Step.Expected);
		EXPECT_EQ(KeyFrames(Section), Step.KeysAfter);
		EXPECT_EQ(StillFrames(Section), TArray<int32>({Step.StillAfter})) << "exactly one still";
		if (Step.Op == EKeyOp::SetStill && Result == EZizevaKeyEdit::Ok)
		{
			// The frame is written out because a single step of the table sets the still
			// successfully. Another such step would need its own value here.
			EXPECT_EQ(Section->GetStillFrame(), FFrameNumber(96000));
			// The assertion ends the test before the next line could dereference null.
			ASSERT_NE(Section->FirstUnpinnedKey(), nullptr);
			EXPECT_EQ(Section->FirstUnpinnedKey()->Frame, FFrameNumber(24000)) << "an unpinned still leaves the earliest key unpinned";
		}
	}
}

TEST_F(FMarkerKeysTest, RefusedAddsAndTheKeyLimit)
{
	// A span one display frame long holds only its still.
	UMovieSceneZizevaSection* OneFrame = AddMarker(400000, 401000);
	// The span is 1000 ticks, a single display frame, and the still occupies it, so the search for
	// a free neighbour finds none.
	EXPECT_EQ(OneFrame->CanAddKey(FFrameNumber(400000)), EZizevaKeyEdit::NoFrame);
	// The id starts out valid, so the check below proves that a refused add resets it.
	FGuid Id = FGuid::NewGuid();
	EXPECT_EQ(AddKey(OneFrame, 400000, &Id), EZizevaKeyEdit::NoFrame);
	EXPECT_FALSE(Id.IsValid());
	EXPECT_EQ(KeyFrames(OneFrame), TArray<int32>({400000}));

	UMovieSceneZizevaSection* TwoFrames = AddMarker(430000, 432000);
	// 432000 is the exclusive end, so the key goes to the last frame inside, 431000. With the
	// still on 430000 both frames are then taken.
	EXPECT_EQ(AddKey(TwoFrames, 432000, &Id), EZizevaKeyEdit::Ok);
	EXPECT_EQ(TwoFrames->FindKey(Id)->Frame, FFrameNumber(431000));
	EXPECT_EQ(TwoFrames->CanAddKey(FFrameNumber(431000)), EZizevaKeyEdit::NoFrame);

	// The still and four more.
	UMovieSceneZizevaSection* Full = AddMarker(216000, 360000);
	for (const int32 Frame : {240000, 264000, 288000, 312000})
	{
		EXPECT_EQ(AddKey(Full, Frame), EZizevaKeyEdit::Ok) << Frame;
	}
	// Free frames remain here; the refusal comes from the count alone. Id still holds the key
	// added to TwoFrames, so this also shows the reset.
	EXPECT_EQ(AddKey(Full, 336000, &Id), EZizevaKeyEdit::Full);
	EXPECT_FALSE(Id.IsValid());
	EXPECT_EQ(Full->CanAddKey(FFrameNumber(336000)), EZizevaKeyEdit::Full);
	// Moving one of the five is still allowed.
	FFrameNumber Landing;
	// The count limit applies to adds only. The check reports where the key would land and leaves
	// it on 312000, which the resize below relies on.
	EXPECT_EQ(Full->CanMoveKey(KeyAt(Full, 312000), FFrameNumber(336000), Landing), EZizevaKeyEdit::Ok);
	EXPECT_EQ(Landing, FFrameNumber(336000));

	// Shortening the span drops the keys on or past the new end.
	const int32 Dropped = Edit(TEXT("Resize Zizeva Marker"), Full, [Full]() { return Full->SetSpan(FFrameNumber(216000), FFrameNumber(288000)); });
	// The new end, 288000, is exclusive, so the key exactly on it goes along with the one on
	// 312000.
	EXPECT_EQ(Dropped, 2);
	EXPECT_EQ(KeyFrames(Full), TArray<int32>({216000, 240000, 264000}));
	EXPECT_EQ(StillFrames(Full), TArray<int32>({216000}));
	ASSERT_EQ(Full->DroppedKeys.Num(), 2);
	// Offset counts from the marker's start: 288000 - 216000 = 72000. Place is the key's position
	// from 1 before the cut, so the key on 312000 was the fifth.
	EXPECT_EQ(Full->DroppedKeys[0].Offset, 72000);
	EXPECT_EQ(Full->DroppedKeys[1].Place, 5);
}

TEST_F(FMarkerKeysTest, KeysFollowTheDisplayGridOfTheSequence)
{
	// A key saved off the grid stays there until a span change re-seats it; keys on the grid stay put.
	UMovieSceneZizevaSection* Section = AddMarker(24000, 120000);
	AddKey(Section, 96000);
	// The key is written straight into the array because AddKey would snap it. Frame order then
	// has to be restored by hand, and the reference must not be used for this key after the sort,
	// which moves elements between slots.
	Edit(TEXT("Import"), Section, [Section]()
	{
		FZizevaSectionKey& Key = Section->Keys.AddDefaulted_GetRef();
		Key.Id = FGuid::NewGuid();
		Key.Frame = FFrameNumber(48300);
		Section->Keys.Sort([](const FZizevaSectionKey& A, const FZizevaSectionKey& B) { return A.Frame < B.Frame; });
	});
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({24000, 48300, 96000}));
	// The span is set to the values it already has. Even so the key on 48300 is seated on 48000,
	// and nothing is dropped.
	EXPECT_EQ(Edit(TEXT("Resize Zizeva Marker"), Section, [Section]() { return Section->SetSpan(FFrameNumber(24000), FFrameNumber(120000)); }), 0);
	EXPECT_EQ(KeyFrames(Section), TArray<int32>({24000, 48000, 96000}));

	// At 30000/1001 frames a second a display frame starts where the 24 fps grid had none.
	MakeSequence(FFrameRate(24000, 1), FFrameRate(30000, 1001));
	// The same span had no free frame at 24 fps. Here a display frame is 800.8 ticks, so frame 500
	// starts at 400400. Its neighbours, near 399599 and 401201, fall outside the span, and the
	// still on 400000 does not occupy it.
	UMovieSceneZizevaSection* Ntsc = AddMarker(400000, 401000);
	FGuid Id;
	EXPECT_EQ(AddKey(Ntsc, 400000, &Id), EZizevaKeyEdit::Ok);
	EXPECT_EQ(Ntsc->FindKey(Id)->Frame, FFrameNumber(400400));
}

TEST_F(FMarkerKeysTest, TicksPerDisplayFrame)
{
	struct FCase
	{
		const char* Name;
		FFrameRate TickResolution;
		FFrameRate DisplayRate;
		int64 Expected;
	};
	// The result is tick rate over display rate, rounded and never below 1: 24000 * 1001 / 30000 =
	// 800.8 gives 801. In the fine case 2400000 * 1001 is above the 32-bit limit, so the product
	// needs 64 bits. 24 ticks at 48 fps would be half a tick and becomes 1, as does a rate with a
	// zero in it, so callers can divide by the result.
	const FCase Cases[] = {
		{"24 fps", FFrameRate(24000, 1), FFrameRate(24, 1), 1000},
		{"30000/1001: 800.8 rounds up", FFrameRate(24000, 1), FFrameRate(30000, 1001), 801},
		{"a fine resolution with 1001 does not overflow", FFrameRate(2400000, 1), FFrameRate(30000, 1001), 80080},
		{"a display rate finer than the ticks", FFrameRate(24, 1), FFrameRate(48, 1), 1},
		{"display numerator 0", FFrameRate(24000, 1), FFrameRate(0, 1), 1},
		{"tick denominator 0", FFrameRate(24000, 0), FFrameRate(24, 1), 1},
	};
	for (const FCase& Case : Cases)
	{
		// This sets the rate without converting frame numbers already stored, which is enough here
		// because only the ratio is read.
		MovieScene->SetTickResolutionDirectly(Case.TickResolution);
		MovieScene->SetDisplayRate(Case.DisplayRate);
		EXPECT_EQ(ZizevaTrack::TicksPerDisplayFrame(Track), Case.Expected) << Case.Name;
	}
	// Without a movie scene: one tick, no seconds, and keys only checked against the span.
	UMovieSceneZizevaTrack* Loose = NewObject<UMovieSceneZizevaTrack>(GetTransientPackage());
	EXPECT_EQ(ZizevaTrack::TicksPerDisplayFrame(Loose), 1);
	EXPECT_EQ(ZizevaTrack::TicksPerDisplayFrame(nullptr), 1);
	// Without a tick resolution there is no scale for seconds, so the conversion gives 0.
	EXPECT_EQ(Loose->SecondsToTicks(5.0), 0);
	UMovieSceneZizevaSection* Section = CastChecked<UMovieSceneZizevaSection>(Loose->CreateNewSection());
	Section->SetSpan(FFrameNumber(100), FFrameNumber(200));
	FGuid Id;
	EXPECT_EQ(Section->CanAddKey(FFrameNumber(150)), EZizevaKeyEdit::Ok);
	// With no display grid the add does not look for a free neighbour: 101 is free, yet the answer
	// is NoFrame. On the grid, the same request on the still's frame is Ok.
	EXPECT_EQ(Section->CanAddKey(FFrameNumber(100)), EZizevaKeyEdit::NoFrame) << "the still holds it";
	EXPECT_EQ(Section->CanAddKey(FFrameNumber(200)), EZizevaKeyEdit::NoFrame) << "the span end";
	Id = Section->AddKey(FFrameNumber(150));
	EXPECT_EQ(Section->FindKey(Id)->Frame, FFrameNumber(150));
}
