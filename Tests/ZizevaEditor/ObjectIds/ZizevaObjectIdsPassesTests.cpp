// Object-id passes: the first pass's ids, measuring a pass, ranking and planning a further pass, packing the
// final ids with their reasons, pixel owners, the depth match and its claim, candidate depths and renaming
// a stencil map to the final ids.
#include "StandIn/StandInStringPrinters.h"
#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ObjectIds/ZizevaObjectIdsPasses.h"
#include "ObjectIds/ZizevaObjectIdsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ZizevaObjectIdsTest;

namespace
{
	using EK = EZizevaIdKind;
	using ER = EZizevaIdReason;

	struct FIdAndReason
	{
		const TCHAR* Path;
		int32 Id;
		EZizevaIdReason Reason;
	};

	// Looks candidates up by path, so the order of either list does not matter. Candidates missing
	// from the expected list are not checked, and a path that is not found ends the helper before
	// the entries after it.
	void ExpectPacked(const TArray<FZizevaIdCandidate>& Candidates, std::initializer_list<FIdAndReason> Expected)
	{
		for (const FIdAndReason& Entry : Expected)
		{
			const FZizevaIdCandidate* Found = Candidates.FindByPredicate([&Entry](const FZizevaIdCandidate& C) { return C.Path == Entry.Path; });
			ASSERT_NE(Found, nullptr) << TCHAR_TO_UTF8(Entry.Path);
			EXPECT_EQ(Found->ObjectId, Entry.Id) << TCHAR_TO_UTF8(Entry.Path);
			EXPECT_EQ(Found->Reason, Entry.Reason) << TCHAR_TO_UTF8(Entry.Path);
		}
	}

	// The speck and the echo have the same 50 pixels and differ in kind, so any difference in
	// their ids comes from the kind alone. The two hidden entries have a priority kind but no
	// pixels.
	TArray<FZizevaIdCandidate> PackingSet()
	{
		return {
			Measured(TEXT("/speck"), EK::Automatic, 50),
			Measured(TEXT("/always"), EK::Always, 20),
			Measured(TEXT("/stairs"), EK::Automatic, 200000),
			Measured(TEXT("/mountain"), EK::Automatic, 0),
			Candidate(TEXT("/unseen"), EK::Automatic, 0.3f),
			Measured(TEXT("/echo"), EK::Subject, 50),
			Measured(TEXT("/hidden_always"), EK::Always, 0),
			Measured(TEXT("/hidden_subject"), EK::Subject, 0),
		};
	}

	/**
	 * A 64 x 27 grid at 1,000 cm with a stencil map of one pixel per cell whose left 21 columns a pass
	 * claimed, and four unmeasured candidates: a big one over columns 21..41, a small one inside it, one
	 * behind the grid's depth and one over the claimed columns.
	 */
	class FZizevaObjectIdsNextPassTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			TArray<float> Depth;
			Depth.Init(1000.f, 64 * 27);
			// Picture and grid have the same size, so one pixel is one cell and pixel counts can
			// be read as cell counts.
			Grid = ZizevaObjectIds::BuildDepthGrid(Depth, FIntPoint(64, 27), 64, 27);
			StencilMap.SetNumZeroed(64 * 27);
			for (int32 Row = 0; Row < 27; ++Row)
			{
				for (int32 Column = 0; Column < 21; ++Column)
				{
					// Any nonzero value marks the pixel as claimed; the zeroed rest is still open.
					StencilMap[Row * 64 + Column] = 1;
				}
			}
			// Edges written as n / 64 and n / 27 fall on cell borders, so no cell is partly
			// covered. The big shape covers 21 * 27 = 567 cells and the small one 3 * 3 = 9, while
			// the range 900..1100 encloses the grid's 1,000 cm.
			Candidates = {
				WithShape(Candidate(TEXT("/big")), Shape(21 / 64.0, 0, 42 / 64.0, 1, 900, 1100)),
				WithShape(Candidate(TEXT("/small")), Shape(25 / 64.0, 5 / 27.0, 28 / 64.0, 8 / 27.0, 900, 1100)),
				WithShape(Candidate(TEXT("/behind")), Shape(21 / 64.0, 0, 42 / 64.0, 1, 5000, 5100)),
				WithShape(Candidate(TEXT("/claimed")), Shape(0, 0, 21 / 64.0, 1, 900, 1100)),
			};
		}

		static FZizevaIdCandidate WithShape(FZizevaIdCandidate In, const FZizevaIdShape& InShape)
		{
			In.Shapes.Add(InShape);
			return In;
		}

		// Computed anew from the current candidates on each call, so a test that changes the
		// candidates has to do so before calling it.
		TArray<int32> Weights() const { return ZizevaObjectIds::UnclaimedWeights(StencilMap, FIntPoint(64, 27), Grid, Candidates); }

		FZizevaDepthGrid Grid;
		TArray<uint8> StencilMap;
		TArray<FZizevaIdCandidate> Candidates;
	};

	int32 Sum(const TArray<int32>& Values)
	{
		int32 Total = 0;
		for (const int32 Value : Values)
		{
			Total += Value;
		}
		return Total;
	}
}

TEST(ZizevaObjectIdsPasses, FirstPassOrdersByClassPriorAndPath)
{
	const TArray<FZizevaIdCandidate> Candidates = {
		Candidate(TEXT("/b"), EK::Automatic, 0.1f),
		Candidate(TEXT("/Subject"), EK::Subject, 0.01f),
		Candidate(TEXT("/A"), EK::Automatic, 0.1f),
		Candidate(TEXT("/always"), EK::Always, 0.f),
		Candidate(TEXT("/c"), EK::Automatic, 0.3f),
	};
	// The result runs parallel to the candidates and holds the id of each. Always comes first even
	// with a prior of 0, then the subject, then priors from large to small; the tie at 0.1 is
	// settled by path, so /A gets 4 and /b gets 5.
	EXPECT_EQ(ZizevaObjectIds::FirstPassIds(Candidates, true), TArray<int32>({5, 2, 4, 1, 3}));
	// Without subjects first the subject ranks by its prior of 0.01 alone and drops to the last
	// id, while the Always entry keeps id 1.
	EXPECT_EQ(ZizevaObjectIds::FirstPassIds(Candidates, false), TArray<int32>({4, 5, 3, 1, 2}));
	EXPECT_TRUE(ZizevaObjectIds::FirstPassIds({}, true).IsEmpty());

	TArray<FZizevaIdCandidate> Many;
	for (int32 Index = 0; Index < 300; ++Index)
	{
		Many.Add(Candidate(*FString::Printf(TEXT("/prop_%03d"), Index), EK::Automatic, (Index + 1) / 1000.f));
	}
	const TArray<int32> Ids = ZizevaObjectIds::FirstPassIds(Many, true);
	// Largest prior first: the 254th in order is index 46, the 255th index 45.
	EXPECT_EQ(Ids[299], 1);
	// Only ids 1..254 are handed out in a pass. Priors grow with the index, so index 46 is number
	// 300 - 46 = 254 and the next one down gets 0, meaning no id.
	EXPECT_EQ(Ids[46], 254);
	EXPECT_EQ(Ids[45], 0);
	EXPECT_EQ(Ids[0], 0);
}

TEST(ZizevaObjectIdsPasses, PriorityFollowsKindAndSubjectsFirst)
{
	// An Always candidate has priority whatever the flag says, while a Subject has it only with
	// the flag set.
	EXPECT_TRUE(ZizevaObjectIds::IsPriority(Candidate(TEXT("/a"), EK::Always), true));
	EXPECT_TRUE(ZizevaObjectIds::IsPriority(Candidate(TEXT("/a"), EK::Always), false));
	EXPECT_TRUE(ZizevaObjectIds::IsPriority(Candidate(TEXT("/s"), EK::Subject), true));
	EXPECT_FALSE(ZizevaObjectIds::IsPriority(Candidate(TEXT("/s"), EK::Subject), false));
	EXPECT_FALSE(ZizevaObjectIds::IsPriority(Candidate(TEXT("/p"), EK::Automatic), true));
	// A kind outside the enum's known values must count as ordinary rather than gain priority.
	EXPECT_FALSE(ZizevaObjectIds::IsPriority(Candidate(TEXT("/x"), static_cast<EK>(9)), true));
}

TEST(ZizevaObjectIdsPasses, APassMeasuresWhatItDrewOnce)
{
	TArray<FZizevaIdCandidate> Candidates = {Candidate(TEXT("/four")), Candidate(TEXT("/none")), Candidate(TEXT("/shared")), Candidate(TEXT("/beyond"))};
	TArray<int32> Histogram;
	Histogram.SetNumZeroed(256);
	// Bin 4 belongs to a single candidate. Bin 255 also has pixels, yet a candidate with pass id
	// 255 must stay unmeasured.
	Histogram[4] = 50;
	Histogram[255] = 7;

	// Too short a histogram, or no pixels, measures nothing.
	ZizevaObjectIds::MeasurePass(Candidates, {4, 0, 255, 4}, MakeArrayView(Histogram.GetData(), 255), 1000);
	// The histogram needs all 256 bins and the pixel count is the divisor of the share, so 255
	// bins or a count of 0 leave the candidates untouched.
	ZizevaObjectIds::MeasurePass(Candidates, {4, 0, 255, 4}, Histogram, 0);
	EXPECT_FALSE(Candidates[0].bMeasured);

	// Pass ids shorter than the candidates: the last one is not in this pass.
	ZizevaObjectIds::MeasurePass(Candidates, {4, 0, 255}, Histogram, 1000);
	EXPECT_TRUE(Candidates[0].bMeasured);
	EXPECT_EQ(Candidates[0].Pixels, 50);
	// The share is the bin over the pixel count, 50 / 1000 = 0.05.
	EXPECT_FLOAT_EQ(Candidates[0].Share, 0.05f);
	// Pass id 0 means the candidate was not drawn in this pass. It stays unmeasured instead of
	// being measured with 0 pixels, so a further pass can still pick it.
	EXPECT_FALSE(Candidates[1].bMeasured);
	EXPECT_FALSE(Candidates[2].bMeasured);
	EXPECT_FALSE(Candidates[3].bMeasured);

	// A later pass does not measure it again.
	Histogram[9] = 400;
	ZizevaObjectIds::MeasurePass(Candidates, {9, 0, 0}, Histogram, 1000);
	// The first measurement stands: bin 9 offers 400 pixels, but the candidate keeps its 50.
	EXPECT_EQ(Candidates[0].Pixels, 50);
}

TEST_F(FZizevaObjectIdsNextPassTest, UnclaimedPixelsAreThoseAnUnmeasuredCandidateCanStillDraw)
{
	// The local variable hides the method of the same name within its own initializer, so the call
	// needs this->.
	const TArray<int32> Weights = this->Weights();
	ASSERT_EQ(Weights.Num(), 64 * 27);
	// The sum is 21 columns by 27 rows. The small shape inside the big one adds nothing twice, the
	// one at 5,000 cm is hidden behind 1,000 cm, and the last one lies over claimed pixels only.
	EXPECT_EQ(Sum(Weights), 567);
	EXPECT_EQ(Weights[21], 1);
	// Column 20 is the last claimed one and column 42 the first past the big shape, so these
	// checks pin both borders.
	EXPECT_EQ(Weights[20], 0);
	EXPECT_EQ(Weights[42], 0);

	// The picks are candidate indices, not ids. The big shape wins with 567 open pixels against 9.
	// With room for ten there are still only two picks, because the other two candidates have no
	// open pixel to draw.
	EXPECT_EQ(ZizevaObjectIds::RankNextPassPicks(Candidates, Grid, Weights, 1), TArray<int32>({0}));
	EXPECT_EQ(ZizevaObjectIds::RankNextPassPicks(Candidates, Grid, Weights, 10), TArray<int32>({0, 1}));

	// Unfit input: no weights, no picks.
	EXPECT_TRUE(ZizevaObjectIds::UnclaimedWeights(MakeArrayView(StencilMap.GetData(), 64 * 27 - 1), FIntPoint(64, 27), Grid, Candidates).IsEmpty());
	EXPECT_TRUE(ZizevaObjectIds::UnclaimedWeights(StencilMap, FIntPoint(64, 27), FZizevaDepthGrid(), Candidates).IsEmpty());
	EXPECT_TRUE(ZizevaObjectIds::UnclaimedWeights(StencilMap, FIntPoint(0, 27), Grid, Candidates).IsEmpty());
	EXPECT_TRUE(ZizevaObjectIds::RankNextPassPicks(Candidates, Grid, Weights, 0).IsEmpty());
	// The weights must cover all 1,728 cells; 100 of them give no picks, as do a limit of 0 and an
	// empty grid.
	EXPECT_TRUE(ZizevaObjectIds::RankNextPassPicks(Candidates, Grid, MakeArrayView(Weights.GetData(), 100), 5).IsEmpty());
	EXPECT_TRUE(ZizevaObjectIds::RankNextPassPicks(Candidates, FZizevaDepthGrid(), Weights, 5).IsEmpty());
}

TEST_F(FZizevaObjectIdsNextPassTest, ANextPassFreesTheIdsOfWhatShowedTooLittle)
{
	// Inserted ahead of the fixture's four, so the indices become 0 kept, 1 nothing, 2 tiny, 3
	// big, 4 small, 5 behind and 6 claimed.
	Candidates.Insert(Measured(TEXT("/kept"), EK::Automatic, 300000), 0);
	Candidates.Insert(Measured(TEXT("/nothing"), EK::Automatic, 0), 1);
	Candidates.Insert(Measured(TEXT("/tiny"), EK::Automatic, 10), 2);
	const TArray<int32> Weights = this->Weights();

	TArray<int32> PassIds = {1, 2, 3, 0, 0, 0, 0};
	// The pass ids are updated in place, and the return value tells whether another pass is worth
	// drawing.
	EXPECT_TRUE(ZizevaObjectIds::PlanNextPass(Candidates, Grid, Weights, true, 0.0001f, PassIds));
	// The candidate with enough pixels keeps id 1. Ids 2 and 3 are freed by the ones with no
	// pixels and too few, and go to the big and the small shape in the order of their picks.
	EXPECT_EQ(PassIds, TArray<int32>({1, 0, 0, 2, 3, 0, 0}));

	// Out-of-range pass ids are cleared; nothing left unmeasured ends the passes.
	for (FZizevaIdCandidate& Each : Candidates)
	{
		// With each candidate measured and above the minimum share, nothing is left to pick.
		Each.bMeasured = true;
		Each.Pixels = 5000;
		Each.Share = 0.005f;
	}
	TArray<int32> Stale = {1, 300, -2, 255, 2, 0, 0};
	EXPECT_FALSE(ZizevaObjectIds::PlanNextPass(Candidates, Grid, Weights, true, 0.0001f, Stale));
	// Usable pass ids are 1..254, so 300, -2 and 255 become 0 while 1 and 2 survive. The clearing
	// happens even though the call returns false.
	EXPECT_EQ(Stale, TArray<int32>({1, 0, 0, 0, 2, 0, 0}));
}

TEST(ZizevaObjectIdsPasses, PackingWithAndWithoutSubjectsFirst)
{
	TArray<FZizevaIdCandidate> First = PackingSet();
	FZizevaIdCandidate Doors = Measured(TEXT("/doors"), EK::Automatic, 50000);
	// The group flag changes only the reported reason; the rank still follows from the 50,000
	// pixels.
	Doors.bGroup = true;
	First.Add(Doors);
	// Copied before the first packing, because PackIds writes ids and reasons into the array it is
	// given.
	TArray<FZizevaIdCandidate> Second = First;

	ZizevaObjectIds::PackIds(First, true, 0.0001f);
	// Priority kinds come first and are exempt from the minimum share, so 20 and 50 pixels are
	// enough for ids 1 and 2. They still need a pixel: the hidden ones end at the shared id 255.
	// The unseen one does too despite its prior of 0.3, since the others were measured.
	ExpectPacked(First, {
		{TEXT("/always"), 1, ER::Always},
		{TEXT("/echo"), 2, ER::Subject},
		{TEXT("/stairs"), 3, ER::Measured},
		{TEXT("/doors"), 4, ER::Group},
		{TEXT("/speck"), 255, ER::BelowMin},
		{TEXT("/mountain"), 255, ER::NoPixels},
		{TEXT("/unseen"), 255, ER::NotMeasured},
		{TEXT("/hidden_always"), 255, ER::NoPixels},
		{TEXT("/hidden_subject"), 255, ER::NoPixels},
	});

	ZizevaObjectIds::PackIds(Second, false, 0.0001f);
	// The echo now has to meet the minimum share like any automatic candidate and fails with its
	// 50 pixels, so the stairs and the doors each move up by one.
	ExpectPacked(Second, {
		{TEXT("/always"), 1, ER::Always},
		{TEXT("/stairs"), 2, ER::Measured},
		{TEXT("/doors"), 3, ER::Group},
		{TEXT("/echo"), 255, ER::BelowMin},
	});
}

TEST(ZizevaObjectIdsPasses, PackingIsIndependentOfInputOrder)
{
	TArray<FZizevaIdCandidate> Candidates;
	for (int32 Index = 1; Index <= 300; ++Index)
	{
		// All pixel counts differ, so the ranking has no ties here and the result depends on the
		// sizes alone.
		Candidates.Add(Measured(*FString::Printf(TEXT("/prop_%03d"), Index), EK::Automatic, Index * 1000));
	}
	TArray<FZizevaIdCandidate> Reversed;
	for (int32 Index = Candidates.Num() - 1; Index >= 0; --Index)
	{
		Reversed.Add(Candidates[Index]);
	}

	ZizevaObjectIds::PackIds(Candidates, true, 0.0001f);
	ZizevaObjectIds::PackIds(Reversed, true, 0.0001f);
	// There are 254 ids of their own to give. Number 254 from the top is 300 - 253 = 47; from 46
	// downwards the props share 255, even though they are large enough.
	ExpectPacked(Candidates, {{TEXT("/prop_300"), 1, ER::Measured}, {TEXT("/prop_047"), 254, ER::Measured}, {TEXT("/prop_046"), 255, ER::Shared}, {TEXT("/prop_001"), 255, ER::Shared}});
	for (const FZizevaIdCandidate& Candidate : Candidates)
	{
		// The arrays run in opposite order, so the twin is found by path and not by index.
		const FZizevaIdCandidate* Twin = Reversed.FindByPredicate([&Candidate](const FZizevaIdCandidate& C) { return C.Path == Candidate.Path; });
		ASSERT_NE(Twin, nullptr);
		EXPECT_EQ(Twin->ObjectId, Candidate.ObjectId) << TCHAR_TO_UTF8(*Candidate.Path);
	}
}

TEST(ZizevaObjectIdsPasses, PackingWithoutMeasurementUsesThePriors)
{
	// A prior of 0 along with a shape means the shape was found to cover nothing, unlike a prior
	// of 0 with no shape to judge by.
	FZizevaIdCandidate Behind = Candidate(TEXT("/behind"), EK::Automatic, 0.f);
	Behind.Shapes.Add(Shape(0.1, 0.1, 0.2, 0.2, 100, 200));
	TArray<FZizevaIdCandidate> Candidates = {
		Candidate(TEXT("/low"), EK::Automatic, 0.01f),
		Behind,
		Candidate(TEXT("/high"), EK::Automatic, 0.2f),
		Candidate(TEXT("/lead"), EK::Subject, 0.001f),
		Candidate(TEXT("/shapeless"), EK::Automatic, 0.f),
	};
	ZizevaObjectIds::PackIds(Candidates, true, 0.0001f);
	// With no candidate measured at all, the priors decide: 0.2 ranks before 0.01. The shapeless
	// candidate still gets an id of its own, as nothing says it is hidden, while the one whose
	// shape has no share falls to 255. The reason is NotMeasured for both.
	ExpectPacked(Candidates, {
		{TEXT("/lead"), 1, ER::Subject},
		{TEXT("/high"), 2, ER::NotMeasured},
		{TEXT("/low"), 3, ER::NotMeasured},
		{TEXT("/shapeless"), 4, ER::NotMeasured},
		{TEXT("/behind"), 255, ER::NotMeasured},
	});
}

TEST(ZizevaObjectIdsPasses, OwnersOfLaterPassesFillOnlyUnownedPixels)
{
	TArray<uint16> Owners;
	// An owner is the candidate's index plus one, with 0 for nobody. Stencil value 1 is the pass
	// id of index 1 and gives owner 2, value 2 gives owner 1, and value 9 matches no candidate.
	ZizevaObjectIds::AddPassOwners(Owners, TArray<uint8>({0, 1, 2, 0, 9}), {2, 1, 0});
	EXPECT_EQ(Owners, TArray<uint16>({0, 2, 1, 0, 0}));
	// The pass ids may change between passes because owners are stored as indices. Only pixels 0,
	// 3 and 4 are still unowned, and they become 3, 4 and 3.
	ZizevaObjectIds::AddPassOwners(Owners, TArray<uint8>({1, 0, 0, 3, 1}), {0, 0, 1, 3});
	EXPECT_EQ(Owners, TArray<uint16>({3, 2, 1, 4, 3}));

	// A map of another size starts over; pass ids outside 1..255 name nobody.
	ZizevaObjectIds::AddPassOwners(Owners, TArray<uint8>({5, 0, 255}), {-5, 256, 5, 255});
	// Three pixels after five drop the old owners. Pass id 255 is accepted here and names index 3,
	// hence owner 4.
	EXPECT_EQ(Owners, TArray<uint16>({3, 0, 4}));
}

TEST(ZizevaObjectIdsPasses, DepthMatchesGoToDrawlessPriorityCandidatesLargestPriorFirst)
{
	TArray<FZizevaIdCandidate> Candidates = {
		Measured(TEXT("/cloth"), EK::Subject, 0, 0.02f),
		Measured(TEXT("/hidden_prop"), EK::Automatic, 0, 0.3f),
		Measured(TEXT("/drawn"), EK::Subject, 40, 0.1f),
		Measured(TEXT("/speck"), EK::Subject, 0, 0.0004f),
		Candidate(TEXT("/unmeasured"), EK::Always, 0.2f),
		Measured(TEXT("/always"), EK::Always, 0, 0.05f),
	};
	// A candidate qualifies when it was measured, drew no pixel, has a priority kind and has a
	// large enough prior. The other four each miss one of these: kind, empty count, prior or
	// measurement.
	EXPECT_EQ(ZizevaObjectIds::DepthMatchCandidates(Candidates), TArray<int32>({5, 0}));

	for (int32 Index = 1; Index <= 12; ++Index)
	{
		Candidates.Add(Measured(*FString::Printf(TEXT("/subject_%02d"), Index), EK::Subject, 0, Index / 1000.f));
	}
	// The list stops at eight. The new subjects sit at indices 6..17 with priors rising to 0.012,
	// so after 0.05 and 0.02 the six largest follow, from index 17 down to 12.
	EXPECT_EQ(ZizevaObjectIds::DepthMatchCandidates(Candidates), TArray<int32>({5, 0, 17, 16, 15, 14, 13, 12}));
}

TEST(ZizevaObjectIdsPasses, ASoloSurfaceClaimsWhereItIsTheNearest)
{
	// The pairs bracket the allowed gap: at 1,000 cm a difference of 1.9 claims and 2.1 does not,
	// at 100 cm 0.9 claims and 1.1 does not. Pixels 4 and 5 have background on one side, pixel 6
	// lies 20 cm behind the scene, and pixel 7 matches exactly.
	const TArray<float> Scene = {1000.f, 1000.f, 100.f, 100.f, 500.f, 2000000.f, 800.f, 800.f};
	const TArray<float> Solo = {1001.9f, 1002.1f, 100.9f, 101.1f, 2000000.f, 700.f, 820.f, 800.f};
	TBitArray<> Taken;
	// Taken is read and written: it grows to the picture's length, and each claimed pixel is
	// marked there so that a later surface cannot claim it as well.
	const TBitArray<> Claim = ZizevaObjectIds::DepthMatch(Solo, Scene, Taken);
	ASSERT_EQ(Claim.Num(), 8);
	for (int32 Pixel = 0; Pixel < 8; ++Pixel)
	{
		const bool bExpected = Pixel == 0 || Pixel == 2 || Pixel == 7;
		EXPECT_EQ(Claim[Pixel], bExpected) << Pixel;
		EXPECT_EQ(Taken[Pixel], bExpected) << Pixel;
	}
	// The same surface claims nothing the second time, as all of its matching pixels are already
	// taken.
	EXPECT_FALSE(ZizevaObjectIds::DepthMatch(Solo, Scene, Taken).Contains(true));

	// The shorter picture sets the claim's length; NaN solo depths claim nothing.
	TBitArray<> Fresh;
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const TBitArray<> Short = ZizevaObjectIds::DepthMatch({NaN, 800.f}, {NaN, 800.f, 300.f}, Fresh);
	ASSERT_EQ(Short.Num(), 2);
	EXPECT_FALSE(Short[0]);
	EXPECT_TRUE(Short[1]);
	EXPECT_EQ(Fresh.Num(), 2);
}

TEST(ZizevaObjectIdsPasses, MasksResampleFromTheSourcePixelUnderEachCentre)
{
	TBitArray<> Wide(false, 8);
	// In a mask four wide, bits 1 and 5 are column 1 of both rows.
	Wide[1] = true;
	Wide[5] = true;
	const TBitArray<> Small = ZizevaObjectIds::ResampleMask(Wide, FIntPoint(4, 2), FIntPoint(2, 1));
	ASSERT_EQ(Small.Num(), 2);
	// The centre of new pixel 0 is at 0.5 * 4 / 2 = 1 across and 0.5 * 2 / 1 = 1 down, which is
	// source bit 5. Pixel 1 lands on column 3, where no bit is set.
	EXPECT_TRUE(Small[0]);
	EXPECT_FALSE(Small[1]);

	TBitArray<> Tiny(false, 2);
	Tiny[0] = true;
	const TBitArray<> Large = ZizevaObjectIds::ResampleMask(Tiny, FIntPoint(2, 1), FIntPoint(4, 2));
	ASSERT_EQ(Large.Num(), 8);
	for (int32 Bit = 0; Bit < 8; ++Bit)
	{
		// Enlarged twofold, the centres of columns 0 and 1 fall at 0.25 and 0.75, both in source
		// column 0, and both rows read the single source row.
		EXPECT_EQ(Large[Bit], Bit == 0 || Bit == 1 || Bit == 4 || Bit == 5) << Bit;
	}

	EXPECT_EQ(ZizevaObjectIds::ResampleMask(Wide, FIntPoint(4, 2), FIntPoint(4, 2)), Wide);
	// A mask shorter than its size, or an empty new size, gives clear or no bits.
	EXPECT_FALSE(ZizevaObjectIds::ResampleMask(Tiny, FIntPoint(4, 2), FIntPoint(2, 1)).Contains(true));
	EXPECT_EQ(ZizevaObjectIds::ResampleMask(Wide, FIntPoint(4, 2), FIntPoint(-3, 2)).Num(), 0);
	EXPECT_EQ(ZizevaObjectIds::ResampleMask(Wide, FIntPoint(4, 2), FIntPoint(3, 0)).Num(), 0);
}

TEST(ZizevaObjectIdsPasses, AClaimTakesPixelsFromTheirStencilOwner)
{
	TArray<FZizevaIdCandidate> Candidates = {Measured(TEXT("/wall"), EK::Automatic, 6), Measured(TEXT("/cloth"), EK::Subject, 0)};
	// Set by hand to suit the ten-pixel stencil map below, where the wall owns six pixels.
	Candidates[0].Share = 0.6f;
	const TArray<uint8> Stencil = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0};
	const TArray<int32> PassIds = {1, 0};
	TBitArray<> Claim(false, 10);
	// Pixels 0 and 1 belong to the wall and pixel 6 to nobody, so the claim covers both cases.
	Claim[0] = true;
	Claim[1] = true;
	Claim[6] = true;

	ZizevaObjectIds::ApplyDepthClaim(Candidates, 1, Claim, Stencil, PassIds);
	EXPECT_TRUE(Candidates[1].bMeasured);
	EXPECT_TRUE(Candidates[1].bDepthMatched);
	// The claimant gets all three pixels, 3 / 10 of the map. The wall loses only the two that its
	// pass id 1 had drawn and goes from 6 to 4, so no pixel is counted for both.
	EXPECT_EQ(Candidates[1].Pixels, 3);
	EXPECT_FLOAT_EQ(Candidates[1].Share, 0.3f);
	EXPECT_EQ(Candidates[0].Pixels, 4);
	EXPECT_FLOAT_EQ(Candidates[0].Share, 0.4f);

	ZizevaObjectIds::ApplyDepthClaim(Candidates, 0, TBitArray<>(false, 10), Stencil, PassIds);
	// An empty claim must not mark the candidate as depth matched.
	EXPECT_FALSE(Candidates[0].bDepthMatched);
	EXPECT_TRUE(Candidates[0].bMeasured);

	// Out of range or an empty map: nothing changes.
	const TArray<FZizevaIdCandidate> Before = Candidates;
	ZizevaObjectIds::ApplyDepthClaim(Candidates, 2, Claim, Stencil, PassIds);
	ZizevaObjectIds::ApplyDepthClaim(Candidates, -1, Claim, Stencil, PassIds);
	ZizevaObjectIds::ApplyDepthClaim(Candidates, 1, Claim, {}, PassIds);
	EXPECT_EQ(Candidates[1].Pixels, Before[1].Pixels);
	EXPECT_EQ(Candidates[0].Pixels, Before[0].Pixels);
}

TEST(ZizevaObjectIdsPasses, CandidateDepthsAreMediansOfTheirPixelsOrTheirShapesNearest)
{
	FZizevaIdCandidate Shaped = Candidate(TEXT("/shaped"));
	// The nearer shape is listed second, so taking simply the first shape would give 900 instead
	// of 700.
	Shaped.Shapes = {Shape(0, 0, 1, 1, 900, 950), Shape(0, 0, 1, 1, 700, 800)};
	const TArray<FZizevaIdCandidate> Candidates = {Candidate(TEXT("/left")), Candidate(TEXT("/right")), Shaped, Candidate(TEXT("/bare"))};
	const TArray<uint16> Owners = {1, 1, 0, 2, 1, 1, 0, 0};
	// The owner map is 4 x 2 and the depth picture 2 x 1, so each owner pixel reads the depth
	// under it: columns 0 and 1 read 400, columns 2 and 3 read 600.
	const TArray<FZizevaCandidateDepth> Depths = ZizevaObjectIds::CandidateDepths(Candidates, Owners, FIntPoint(4, 2), {400.f, 600.f}, FIntPoint(2, 1));
	ASSERT_EQ(Depths.Num(), 4);
	EXPECT_EQ(Depths[0].Depth, 400.f);
	EXPECT_FALSE(Depths[0].bFromShapes);
	EXPECT_EQ(Depths[1].Depth, 600.f);
	EXPECT_FALSE(Depths[1].bFromShapes);
	// No pixel belongs to this candidate, so its depth comes from its shapes and the flag says so.
	// The bare one has neither and stays at 0 with the flag off.
	EXPECT_EQ(Depths[2].Depth, 700.f);
	EXPECT_TRUE(Depths[2].bFromShapes);
	EXPECT_EQ(Depths[3].Depth, 0.f);
	EXPECT_FALSE(Depths[3].bFromShapes);

	const TArray<FZizevaCandidateDepth> Median = ZizevaObjectIds::CandidateDepths({Candidate(TEXT("/a")), Candidate(TEXT("/sky"))}, TArray<uint16>({1, 1, 1, 1, 1, 2}), FIntPoint(6, 1),
		{100.f, 300.f, 200.f, 1000.f, 1000000.f, 1000000.f}, FIntPoint(6, 1));
	// The background pixel is left out, and the even count of 100, 200, 300 and 1000 gives the
	// mean of the middle two, 250.
	EXPECT_EQ(Median[0].Depth, 250.f);
	// This owner has only background under it, and with no shapes to fall back on its depth is 0.
	EXPECT_EQ(Median[1].Depth, 0.f);
	EXPECT_FALSE(Median[1].bFromShapes);

	// Maps smaller than their sizes, and owners beyond the candidates, give no pixel depths.
	const TArray<FZizevaCandidateDepth> Unfit = ZizevaObjectIds::CandidateDepths(Candidates, TArray<uint16>({1, 1, 9}), FIntPoint(4, 2), {400.f, 600.f}, FIntPoint(2, 1));
	// Three owners cannot fill a 4 x 2 map, so pixel depths are dropped altogether, while the
	// fallback to shapes still works.
	EXPECT_EQ(Unfit[0].Depth, 0.f);
	EXPECT_EQ(Unfit[2].Depth, 700.f);
	const TArray<FZizevaCandidateDepth> Beyond = ZizevaObjectIds::CandidateDepths(Candidates, TArray<uint16>({9, 9}), FIntPoint(2, 1), {400.f, 600.f}, FIntPoint(2, 1));
	EXPECT_EQ(Beyond[0].Depth, 0.f);
}

TEST(ZizevaObjectIdsPasses, RenamingTurnsPassIdsIntoFinalIds)
{
	// Each value is looked up among the pass ids and replaced by the final id at the same index: 3
	// becomes 1 and 7 becomes 255. Value 0 stays 0 although index 2 has pass id 0 and final id 2,
	// because 0 means that nothing was drawn. The unknown 99 also becomes 0.
	EXPECT_EQ(ZizevaObjectIds::RenameIds(TArray<uint8>({0, 3, 3, 7, 99, 9}), {3, 7, 0, 9}, {1, 255, 2, 0}), TArray<uint8>({0, 1, 1, 255, 0, 0}));
	// Final ids beyond 0..255 are clamped; pass ids without a final id name nothing.
	EXPECT_EQ(ZizevaObjectIds::RenameIds(TArray<uint8>({3, 7, 8}), {3, 7, 8}, {400, -2}), TArray<uint8>({255, 0, 0}));
}
