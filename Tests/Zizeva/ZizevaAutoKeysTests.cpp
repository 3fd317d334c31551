/*
 * Runs layout inputs with automatic keys switched on through PlanMarkers and compares the seconds
 * at which each marker gets keys. Without samples the choice rests on where shots lie inside a
 * marker; with samples it rests on how far camera or picture has moved. Tables of cases share one
 * loop per test, and TakeWithSamples builds the ten-second shot that the sample tests vary. Most
 * results also pass through ExpectPlanIsSound.
 */
#include "ZizevaLayoutTestSupport.h"

#include <bit>
#include <functional>

using namespace ZizevaLayoutTest;

namespace
{
	// Takes the input by value, so a table row can wrap a fresh MakeShots result and the caller's
	// own input keeps its setting.
	FLayoutInput WithAutoKeys(FLayoutInput Input)
	{
		Input.bAutoKeys = true;
		return Input;
	}

	TEST(LayoutAutoKeys, WithoutSamplesEveryOtherShotPieceEarnsAKeyNearItsMiddle)
	{
		struct FCase
		{
			const char* Name;
			FLayoutInput Input;
			std::vector<std::string> Markers;
			std::vector<std::vector<double>> Keys;
		};
		// Key seconds count from the marker's start, and the shot piece that opens a marker gets
		// none. For shots of 2 and 5 s the second piece runs from 2 to 7 s, its middle is 4.5, and
		// the tie goes to 4. In the montage the marker at 4.9 s tries 5.9 and 6.9 s: the first
		// lies in its opening shot, the second in S8, and S7 (6.0 to 6.6 s) holds neither, hence
		// the single key 2.
		const FCase Cases[] = {
			{"keys off", MakeShots({2, 5}), {Describe(TEXT("S1"), 0, Sec(7))}, {{}}},
			{"a tie between 4 and 5 s takes the earlier", WithAutoKeys(MakeShots({2, 5})), {Describe(TEXT("S1"), 0, Sec(7))}, {{4}}},
			{"a shot without a whole second gets no key", WithAutoKeys(MakeShots({1.3, 0.5, 2.0, 1.2})), {Describe(TEXT("S1"), 0, Sec(5))}, {{3, 4}}},
			{"the montage", WithAutoKeys(MakeShots({0.8, 1.2, 0.5, 1.5, 0.9, 1.1, 0.6, 1.4, 1.0, 0.7, 1.3, 1.4})),
				{Describe(TEXT("S1"), 0, Sec(4.9)), Describe(TEXT("S6"), Sec(4.9), Sec(8)), Describe(TEXT("S9"), Sec(8), Sec(12.4))},
				{{1, 2, 3, 4}, {2}, {1, 2, 4}}},
			{"one long shot", WithAutoKeys(MakeShots({25})),
				{Describe(TEXT("S1 1/3"), 0, 200000), Describe(TEXT("S1 2/3"), 200000, 400000), Describe(TEXT("S1 3/3"), 400000, 600000)},
				{{}, {}, {}}},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FLayoutResult Result = PlanMarkers(Case.Input);
			EXPECT_EQ(Describe(Result.Markers), Case.Markers);
			// Must stop the test on a mismatch, because the loop below indexes Case.Keys by marker
			// number.
			ASSERT_EQ(Result.Markers.Num(), static_cast<int32>(Case.Keys.size()));
			for (int32 Index = 0; Index < Result.Markers.Num(); ++Index)
			{
				EXPECT_EQ(KeySeconds(Result.Markers[Index]), Case.Keys[Index]) << "marker " << Index;
			}
			ExpectPlanIsSound(Case.Input, Result);
		}
	}

	/** One shot "Take" of 10 s and samples at 0 to 9 s: camera at the origin, rotation zero, field of view 90, luma 120. */
	FLayoutInput TakeWithSamples(const std::function<void(int32 Second, FSample& Sample)>& Adjust)
	{
		FLayoutInput Input = MakeInput(0, Sec(10));
		Input.bAutoKeys = true;
		Input.Shots.Add(FShot{0, Sec(10), TEXT("Take")});
		// Added latest first: the plan sorts the samples itself.
		for (int32 Second = 9; Second >= 0; --Second)
		{
			FSample Sample;
			Sample.Frame = Sec(Second);
			Sample.bHasCamera = true;
			Sample.FieldOfView = 90.0f;
			Sample.MeanLuma = 120.0f;
			// Runs after the defaults are set, so a case overrides only the fields it is about.
			Adjust(Second, Sample);
			Input.Samples.Add(Sample);
		}
		return Input;
	}

	TEST(LayoutAutoKeys, WithSamplesKeysGoWhereTheViewChangesMost)
	{
		struct FCase
		{
			const char* Name;
			FLayoutInput Input;
			std::vector<double> Keys;
		};
		// Yaw by second. The far view is held from 3 to 6 s, and the one key expected falls inside
		// that stretch.
		const double PanOutAndBack[] = {0, 20, 40, 60, 60, 60, 60, 40, 20, 0};
		FLayoutInput NoSamples = TakeWithSamples([](int32, FSample&) {});
		NoSamples.Samples.Reset();
		// Rotation weighs more in a narrow view: the same 6 degrees a second earns one key at a
		// field of view of 90 and two at 25. A dark sample passes its key on, from 5 s to 6 s,
		// while a luma of -1 leaves the plain pan's key at 6.
		const FCase Cases[] = {
			{"no samples", NoSamples, {}},
			{"the same hash and a still camera", TakeWithSamples([](int32, FSample& S) { S.bHasHash = true; S.Hash = 0x0123456789abcdefull; }), {}},
			{"a pan of 6 degrees a second", TakeWithSamples([](int32 Second, FSample& S) { S.Rotation.Yaw = 6.0 * Second; }), {6}},
			{"the same pan at a field of view of 25", TakeWithSamples([](int32 Second, FSample& S) { S.Rotation.Yaw = 6.0 * Second; S.FieldOfView = 25.0f; }), {3, 6}},
			{"a late pan: the pan, not the middle",
				TakeWithSamples([](int32 Second, FSample& S) { S.Rotation.Yaw = Second <= 5 ? 0.0 : 12.0 * (Second - 5); S.FieldOfView = 30.0f; }), {8}},
			{"a pan out and back: the far view", TakeWithSamples([&](int32 Second, FSample& S) { S.Rotation.Yaw = PanOutAndBack[Second]; }), {5}},
			{"a zoom from 90 to 30 degrees", TakeWithSamples([](int32 Second, FSample& S) { S.FieldOfView = 90.0f - 6.6666665f * Second; }), {7}},
			{"travel of 120 cm a second", TakeWithSamples([](int32 Second, FSample& S) { S.Location.X = 120.0 * Second; }), {3, 5, 8}},
			{"the picture changes at 5 s",
				TakeWithSamples([](int32 Second, FSample& S) { S.bHasHash = true; S.Hash = Second >= 5 ? ~0ull : 0ull; }), {5}},
			{"a dark second is never a key",
				TakeWithSamples([](int32 Second, FSample& S)
				{
					S.bHasHash = true;
					S.Hash = Second >= 5 ? ~0ull : 0ull;
					S.MeanLuma = Second == 5 ? 3.0f : 120.0f;
				}),
				{6}},
			{"where the shot has evidence a key needs it",
				TakeWithSamples([](int32 Second, FSample& S) { S.Rotation.Yaw = 18.0 * Second; S.bHasCamera = Second <= 4; }), {3}},
			{"an unanalysed sample does not count as dark",
				TakeWithSamples([](int32 Second, FSample& S) { S.Rotation.Yaw = 6.0 * Second; S.MeanLuma = -1.0f; }), {6}},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FLayoutResult Result = PlanMarkers(Case.Input);
			// Asserted rather than expected, since the next check reads the first marker.
			ASSERT_EQ(Describe(Result.Markers), std::vector<std::string>{Describe(TEXT("Take"), 0, Sec(10))});
			EXPECT_EQ(KeySeconds(Result.Markers[0]), Case.Keys);
			ExpectPlanIsSound(Case.Input, Result);
		}
	}

	TEST(LayoutAutoKeys, ADifferentPictureEverySecondStopsAtFourKeys)
	{
		// Bit i of the hash at second s is the parity of s & i.
		const FLayoutInput Input = TakeWithSamples([](int32 Second, FSample& Sample)
		{
			Sample.bHasHash = true;
			Sample.Hash = 0;
			for (int32 Bit = 0; Bit < 64; ++Bit)
			{
				// Makes any two of the ten seconds differ in exactly 32 of the 64 bits, so no
				// picture is closer to one than to another. Seconds 1 and 3, for example, differ
				// just where Bit has its 2 set, which is half of all positions.
				if (std::popcount(static_cast<uint32>(Second & Bit)) % 2 == 1)
				{
					// The one has to be 64 bits wide, as Bit goes up to 63.
					Sample.Hash |= uint64(1) << Bit;
				}
			}
		});
		const FLayoutResult Result = PlanMarkers(Input);
		ASSERT_EQ(Result.Markers.Num(), 1);
		EXPECT_EQ(Result.Markers[0].Keys.Num(), 4);
		ExpectPlanIsSound(Input, Result);
	}

	TEST(LayoutAutoKeys, SamplesMatchWithinAQuarterSecond)
	{
		// The pan's samples sit 0.2 s after each whole second (still matched) or 0.3 s (too far: no evidence, so
		// every second competes and a still shot gets no key).
		for (const double Offset : {0.2, -0.25, 0.3})
		{
			SCOPED_TRACE(Offset);
			FLayoutInput Input = TakeWithSamples([](int32 Second, FSample& S) { S.Rotation.Yaw = 6.0 * Second; });
			for (FSample& Sample : Input.Samples)
			{
				// Moves the sample but not its yaw, so the pan itself is unchanged. At -0.25 the
				// first sample lands before the shot's start.
				Sample.Frame += Sec(Offset);
			}
			const FLayoutResult Result = PlanMarkers(Input);
			ASSERT_EQ(Result.Markers.Num(), 1);
			EXPECT_EQ(KeySeconds(Result.Markers[0]), Offset <= 0.25 ? std::vector<double>{6} : std::vector<double>{});
		}
	}
}
