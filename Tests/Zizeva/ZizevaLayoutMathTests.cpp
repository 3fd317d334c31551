/*
 * Checks the planner that divides a range into markers of 3 to 10 s around existing spans, the
 * frames sampled from its new markers, and the test for a cut inside a span. Times are written in
 * seconds and turned to ticks, and plans are compared as text, so a failure shows names and
 * bounds. Most planner behaviour is held in a table: a case builds its input, PlanMarkers runs on
 * it twice, and the result is compared with the expected text and then given to ExpectPlanIsSound
 * for the rules that hold whatever the input. The tests share no state and can run in any order.
 */
#include "ZizevaLayoutTestSupport.h"

#include <functional>

using namespace ZizevaLayoutTest;

namespace
{
	// One row of the planner table. Markers and Grown are compared as whole lists, so their order
	// counts as well as their content.
	struct FPlanCase
	{
		const char* Name;
		// Called inside the loop over the cases, so the input is made while the case's name is
		// already on the failure trace.
		std::function<FLayoutInput()> Build;
		std::vector<std::string> Markers;
		std::vector<std::string> Grown;
		// The number of stretches left uncovered, not their places; ExpectPlanIsSound counts the
		// holes again from the plan itself.
		int32 Gaps;
	};

	// Expected text of a marker given in seconds: M("S1", 0, 4.5) is "S1[0,108000)".
	std::string M(const char* Name, double Start, double End)
	{
		return Describe(FString(Name), Sec(Start), Sec(End));
	}

	// For bounds that are no tidy number of seconds: a third of 25 s is 200000 ticks, or 8.333...
	// s.
	std::string MTicks(const char* Name, int64 Start, int64 End)
	{
		return Describe(FString(Name), Start, End);
	}

	// Must match what Describe writes for a grown span, with an empty name on both sides: G(3, 10,
	// 3, 11) is "[72000,240000)->[72000,264000)".
	std::string G(double BeforeStart, double BeforeEnd, double AfterStart, double AfterEnd)
	{
		return Describe(TEXT(""), Sec(BeforeStart), Sec(BeforeEnd)) + "->" + Describe(TEXT(""), Sec(AfterStart), Sec(AfterEnd));
	}

	// Takes and returns the input by value, so it can be nested with WithShots and leaves the
	// caller's input as it was.
	FLayoutInput WithExisting(FLayoutInput Input, std::initializer_list<std::pair<double, double>> Spans)
	{
		for (const auto& Span : Spans)
		{
			Input.ExistingSpans.Add(FSpan{Sec(Span.first), Sec(Span.second)});
		}
		return Input;
	}

	FLayoutInput WithShots(FLayoutInput Input, std::initializer_list<std::tuple<const char*, double, double>> Shots)
	{
		for (const auto& [Name, Start, End] : Shots)
		{
			Input.Shots.Add(FShot{Sec(Start), Sec(End), FString(Name)});
		}
		return Input;
	}

	std::vector<FPlanCase> PlanCases()
	{
		// The cases turn on the 3 s and 10 s limits. In {6, 2, 9} the 2 s shot makes 8 s with the
		// shot before it but 11 s with the one after, so it goes to the first. In {9, 2, 9} both
		// sides would make 11 s; the earlier one takes it and is split into two parts of 5.5 s.
		// With existing spans, {1, 8} can take 1 s at its head and 2 s at its tail because that
		// makes exactly 10 s.
		return {
			{"one marker per shot", [] { return MakeShots({4.5, 6.3, 3.2}); },
				{M("S1", 0, 4.5), M("S2", 4.5, 10.8), M("S3", 10.8, 14)}, {}, 0},
			{"a short first shot joins the next and keeps its name", [] { return MakeShots({2, 5}); },
				{M("S1", 0, 7)}, {}, 0},
			{"a short middle shot joins the shot before it", [] { return MakeShots({6, 2, 9}); },
				{M("S1", 0, 8), M("S3", 8, 17)}, {}, 0},
			{"a flash ends the shot before it", [] { return MakeShots({5, 0.5, 5}); },
				{M("S1", 0, 5.5), M("S3", 5.5, 10.5)}, {}, 0},
			{"short shots join one by one", [] { return MakeShots({2, 2, 2}); },
				{M("S1", 0, 6)}, {}, 0},
			{"both merges too long: the earlier of equal neighbours, then split", [] { return MakeShots({9, 2, 9}); },
				{M("S1 1/2", 0, 5.5), M("S1 2/2", 5.5, 11), M("S3", 11, 20)}, {}, 0},
			{"a montage of short shots", [] { return MakeShots({0.8, 1.2, 0.5, 1.5, 0.9, 1.1, 0.6, 1.4, 1.0, 0.7, 1.3, 1.4}); },
				{M("S1", 0, 4.9), M("S6", 4.9, 8), M("S9", 8, 12.4)}, {}, 0},
			{"a stretch without a shot joins the shot before it",
				[] { return WithShots(MakeInput(0, Sec(10)), {{"A", 0, 2}, {"B", 3, 10}}); },
				{M("A", 0, 3), M("B", 3, 10)}, {}, 0},
			{"a long shot splits into near-equal parts",
				[] { return WithShots(MakeInput(0, Sec(25)), {{"Long", 0, 25}}); },
				{MTicks("Long 1/3", 0, 200000), MTicks("Long 2/3", 200000, 400000), MTicks("Long 3/3", 400000, 600000)}, {}, 0},
			{"an unnamed shot is a Scene",
				[] { return WithShots(MakeInput(0, Sec(11.5)), {{"", 0, 11.5}}); },
				{M("Scene 1/2", 0, 5.75), M("Scene 2/2", 5.75, 11.5)}, {}, 0},
			{"no shots: the uncovered time around an existing span",
				[] { return WithExisting(MakeInput(0, Sec(20)), {{5, 10}}); },
				{M("Scene", 0, 5), M("Scene", 10, 20)}, {}, 0},
			{"a short gap that cannot grow its neighbour stays a gap",
				[] { return WithExisting(WithShots(MakeInput(0, Sec(20)), {{"A", 0, 20}}), {{2, 12}}); },
				{M("A", 12, 20)}, {}, 1},
			{"a gap of exactly 3 s gets a marker; a 1 s gap grows the span before it",
				[] { return WithExisting(MakeInput(0, Sec(20)), {{3, 10}, {11, 20}}); },
				{M("Scene", 0, 3)}, {G(3, 10, 3, 11)}, 0},
			{"neither 10 s neighbour can take a 1 s gap",
				[] { return WithExisting(MakeInput(0, Sec(21)), {{0, 10}, {11, 21}}); },
				{}, {}, 1},
			{"a head and a tail both grow one span up to 10 s",
				[] { return WithExisting(MakeInput(0, Sec(10)), {{1, 8}}); },
				{}, {G(1, 8, 0, 10)}, 0},
			{"covered shots plan nothing",
				[] { return WithExisting(WithShots(MakeInput(0, Sec(10)), {{"Covered", 1, 6}}), {{0, 10}}); },
				{}, {}, 0},
			{"a range off whole seconds", [] { return MakeInput(Sec(1.25), Sec(8.5)); },
				{M("Scene", 1.25, 8.5)}, {}, 0},
			{"shots outside the range are ignored",
				[] { return WithShots(MakeInput(Sec(1.25), Sec(8.5)), {{"Outside", 20, 30}}); },
				{M("Scene", 1.25, 8.5)}, {}, 0},
			{"a range shorter than 3 s is one gap", [] { return MakeInput(0, Sec(2)); },
				{}, {}, 1},
			{"an uncovered head joins the shot after it and keeps its empty name",
				[] { return WithShots(MakeInput(0, Sec(6)), {{"A", 1, 6}}); },
				{M("Scene", 0, 6)}, {}, 0},
			{"of two shots starting together the longer keeps the time",
				[] { return WithShots(MakeInput(0, Sec(10)), {{"X", 0, 5}, {"Y", 0, 8}}); },
				{M("Y", 0, 10)}, {}, 0},
			{"nine shots with a hole, off whole seconds",
				[]
				{
					// The range end is not known yet; it is set once the lengths below have been
					// added up.
					FLayoutInput Input = MakeInput(0, 0);
					const std::pair<const char*, int64> Shots[] = {{"B1", Sec(2)}, {"B2", Sec(3.5)}, {"B3", Sec(10)}, {"", Sec(1)}, {"B4", Sec(11)},
						{"B5", Sec(3)}, {"B6", Sec(6)}, {"B7", 2000}, {"B8", Sec(5)}, {"B9", Sec(7)}};
					int64 At = 0;
					for (const auto& [Name, Length] : Shots)
					{
						// The entry with no name adds no shot but still moves At on, which leaves
						// 15.5 to 16.5 s uncovered. B3 takes that second, grows from 10 to 11 s
						// and is split at 11 s.
						if (*Name != '\0')
						{
							Input.Shots.Add(FShot{At, At + Length, FString(Name)});
						}
						At += Length;
					}
					Input.RangeEnd = At;
					// Shots in any order.
					Input.Shots.Swap(0, 5);
					// Nine shots were added, so 8 is the last index. The expected markers stay in
					// time order although B6 now comes first in the array and B3 last.
					Input.Shots.Swap(2, 8);
					return Input;
				},
				{M("B1", 0, 5.5), M("B3 1/2", 5.5, 11), M("B3 2/2", 11, 16.5), M("B4 1/2", 16.5, 22), M("B4 2/2", 22, 27.5), M("B5", 27.5, 30.5),
					MTicks("B6", Sec(30.5), 878000), MTicks("B8", 878000, 998000), MTicks("B9", 998000, 1166000)},
				{}, 0},
		};
	}

	TEST(LayoutPlanMarkers, PlansFromShotsAndExistingSpans)
	{
		for (const FPlanCase& Case : PlanCases())
		{
			SCOPED_TRACE(Case.Name);
			const FLayoutInput Input = Case.Build();
			const FLayoutResult Result = PlanMarkers(Input);
			EXPECT_EQ(Describe(Result.Markers), Case.Markers);
			EXPECT_EQ(Describe(Result.GrownSpans), Case.Grown);
			EXPECT_EQ(Result.Gaps, Case.Gaps);
			// Planning only sets names and bounds; keys are not part of its result.
			for (const FPlannedMarker& Marker : Result.Markers)
			{
				EXPECT_EQ(Marker.Keys.Num(), 0);
			}
			ExpectPlanIsSound(Input, Result);

			// A second run on the same input must give the same plan, so nothing may carry over
			// from the first.
			const FLayoutResult Again = PlanMarkers(Input);
			EXPECT_EQ(Describe(Again.Markers), Describe(Result.Markers));
			EXPECT_EQ(Describe(Again.GrownSpans), Describe(Result.GrownSpans));
			EXPECT_EQ(Again.Gaps, Result.Gaps);
		}
	}

	TEST(LayoutPlanMarkers, NothingToPlan)
	{
		// Shots and range are usable here, 0 to 10.8 s, so the resolution alone has to stop the
		// plan.
		FLayoutInput InvalidResolution = MakeShots({4.5, 6.3});
		InvalidResolution.TickResolution = FZizevaRational();
		const FLayoutInput EmptyRange = MakeInput(0, 0);
		const FLayoutInput InvertedRange = MakeInput(Sec(10), 0);
		const FLayoutInput Default;
		// Pointers, because a list of the inputs themselves would copy them.
		for (const FLayoutInput* Input : std::initializer_list<const FLayoutInput*>{&InvalidResolution, &EmptyRange, &InvertedRange, &Default})
		{
			const FLayoutResult Result = PlanMarkers(*Input);
			EXPECT_EQ(Result.Markers.Num(), 0);
			EXPECT_EQ(Result.GrownSpans.Num(), 0);
			// Not even a gap is counted, unlike the 2 s range in the table, which is too short for
			// a marker but does report one.
			EXPECT_EQ(Result.Gaps, 0);
		}
	}

	TEST(LayoutPlanMarkers, IgnoresEmptyShotsAndSpansAndSortsShotsByName)
	{
		FLayoutInput Input = MakeInput(0, Sec(20));
		Input.Shots.Add(FShot{Sec(12), Sec(12), TEXT("Empty")});
		Input.Shots.Add(FShot{Sec(8), Sec(20), TEXT("b")});
		Input.Shots.Add(FShot{Sec(8), Sec(20), TEXT("A")});
		Input.Shots.Add(FShot{0, Sec(8), TEXT("First")});
		// If this empty span or the inverted one after it counted, "First" or "b" would be cut at
		// 5 or near 15 s.
		Input.ExistingSpans.Add(FSpan{Sec(5), Sec(5)});
		Input.ExistingSpans.Add(FSpan{Sec(15), Sec(14)});
		const FLayoutResult Result = PlanMarkers(Input);
		// "A" sorts before "b" without regard to case and is cut back to nothing by it.
		EXPECT_EQ(Describe(Result.Markers), (std::vector<std::string>{M("First", 0, 8), M("b 1/2", 8, 14), M("b 2/2", 14, 20)}));
		// The 12 s of "b" are split into two parts of 6 s, and the range is filled without growing
		// anything.
		EXPECT_EQ(Result.GrownSpans.Num(), 0);
		ExpectPlanIsSound(Input, Result);
	}

	TEST(LayoutSampleFrames, EveryWholeSecondOfEachNewMarkerUpToTheCap)
	{
		const FLayoutInput Input = MakeShots({4, 12, 5});
		// The expected frames below rest on this layout, so the test stops here if it differs. The
		// markers start on whole seconds, which makes the expected list simply 0 to 20 s.
		ASSERT_EQ(Describe(PlanMarkers(Input).Markers), (std::vector<std::string>{M("S1", 0, 4), M("S2 1/2", 4, 10), M("S2 2/2", 10, 16), M("S3", 16, 21)}));

		std::vector<int64> All;
		// 20 is the last second, because the final marker ends at 21 s and its end is not part of
		// it.
		for (int32 Second = 0; Second <= 20; ++Second)
		{
			All.push_back(Sec(Second));
		}
		// A cap of 100 is above the 21 frames there are, so it cuts nothing.
		const TArray<int64> Capped100 = SampleFrames(Input, 100);
		EXPECT_EQ(std::vector<int64>(Capped100.GetData(), Capped100.GetData() + Capped100.Num()), All);
		// The cap keeps the earliest frames, 0 to 12 s, rather than thinning them out over the
		// range.
		const TArray<int64> Capped13 = SampleFrames(Input, 13);
		EXPECT_EQ(std::vector<int64>(Capped13.GetData(), Capped13.GetData() + Capped13.Num()), std::vector<int64>(All.begin(), All.begin() + 13));
		EXPECT_EQ(SampleFrames(Input, 0).Num(), 0);
		EXPECT_EQ(SampleFrames(Input, -5).Num(), 0);

		FLayoutInput Invalid = Input;
		// A zero denominator makes the resolution unusable while shots and range stay as they
		// were.
		Invalid.TickResolution = FZizevaRational(24000, 0);
		EXPECT_EQ(SampleFrames(Invalid, 100).Num(), 0);
		EXPECT_EQ(SampleFrames(MakeInput(Sec(5), Sec(5)), 100).Num(), 0);

		// Existing and grown markers contribute nothing: only [0, 5) is new.
		const FLayoutInput Existing = WithExisting(MakeInput(0, Sec(20)), {{5, 20}});
		const TArray<int64> Frames = SampleFrames(Existing, 100);
		EXPECT_EQ(std::vector<int64>(Frames.GetData(), Frames.GetData() + Frames.Num()), (std::vector<int64>{0, Sec(1), Sec(2), Sec(3), Sec(4)}));
	}

	TEST(LayoutSpanCrossesBoundary, CutsStrictlyInsideTheSpan)
	{
		// Cuts and case bounds both go through Sec, so 5.4 s becomes tick 129600 in both and a
		// bound that lies on a cut is exactly equal to it.
		const int64 Cuts[] = {Sec(5.4), Sec(9), Sec(12.3)};
		struct FCase
		{
			double Start;
			double End;
			bool bExpected;
		};
		// A cut on the start (5.4 to 8) or on the end (6 to 9) does not cross, and neither do cuts
		// on both (9 to 12.3). The span from 8.99 to 9.01 has the cut at 9 s only 240 ticks from
		// either end and does cross.
		const FCase Cases[] = {
			{4, 8, true},
			{5.4, 8, false},
			{6, 9, false},
			{13, 20, false},
			{0, 30, true},
			{9, 12.3, false},
			{8.99, 9.01, true},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << "[" << Case.Start << ", " << Case.End << ")");
			EXPECT_EQ(SpanCrossesBoundary(Sec(Case.Start), Sec(Case.End), Cuts), Case.bExpected);
		}
		// With no cuts, even a long span crosses nothing.
		EXPECT_FALSE(SpanCrossesBoundary(0, Sec(100), {}));
	}
}
