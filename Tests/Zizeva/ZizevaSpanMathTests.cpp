#include "ZizevaSpanMath.h"

#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace ZizevaSpanMath;

namespace
{
	const FZizevaRational Ticks(24000, 1);
	const FZizevaRational Fps24(24, 1);
	const FZizevaRational Ntsc(30000, 1001);
	const FZizevaRational Film(24000, 1001);

	constexpr int64 NotWritten = -777;

	TEST(SpanMathRational, ParsesRatesAndLeavesTheOutputUntouchedOnFailure)
	{
		struct FCase
		{
			const TCHAR* Text;
			std::optional<std::pair<int64, int64>> Expected;
		};
		const FCase Cases[] = {
			{TEXT("24000/1"), std::pair<int64, int64>(24000, 1)},
			{TEXT("24"), std::pair<int64, int64>(24, 1)},
			{TEXT("30000/1001"), std::pair<int64, int64>(30000, 1001)},
			{TEXT("  30000 / 1001 "), std::pair<int64, int64>(30000, 1001)},
			{TEXT("48000/2"), std::pair<int64, int64>(48000, 2)},
			{TEXT("+25"), std::pair<int64, int64>(25, 1)},
			// Decimal rates are read exactly, never cut to their whole part.
			{TEXT("29.97"), std::pair<int64, int64>(2997, 100)},
			{TEXT("23.976"), std::pair<int64, int64>(2997, 125)},
			{TEXT("59.94/1"), std::pair<int64, int64>(2997, 50)},
			{TEXT("24.0"), std::pair<int64, int64>(24, 1)},
			{TEXT("30000/1001.0"), std::pair<int64, int64>(30000, 1001)},
			{TEXT("0.5"), std::pair<int64, int64>(1, 2)},
			{TEXT("not-a-rate"), std::nullopt},
			{TEXT("24/0"), std::nullopt},
			{TEXT("0"), std::nullopt},
			{TEXT("-24"), std::nullopt},
			{TEXT("24/-1"), std::nullopt},
			{TEXT(""), std::nullopt},
			{TEXT("   "), std::nullopt},
			{TEXT("24/"), std::nullopt},
			{TEXT("/1"), std::nullopt},
			{TEXT("1/2/3"), std::nullopt},
			{TEXT("1e3"), std::nullopt},
			{TEXT("."), std::nullopt},
			{TEXT("24 fps"), std::nullopt},
			{TEXT("99999999999999999999"), std::nullopt},
			{TEXT("9223372036854775807/0.1"), std::nullopt},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(FString(Case.Text));
			FZizevaRational Rate(NotWritten, NotWritten);
			const bool bParsed = ParseRational(Case.Text, Rate);
			EXPECT_EQ(bParsed, Case.Expected.has_value());
			EXPECT_EQ(Rate.Numerator, Case.Expected ? Case.Expected->first : NotWritten);
			EXPECT_EQ(Rate.Denominator, Case.Expected ? Case.Expected->second : NotWritten);
		}
	}

	TEST(SpanMathRational, FormatsAsNumeratorSlashDenominatorAndRoundTrips)
	{
		EXPECT_EQ(FormatRational(Ticks), TEXT("24000/1"));
		EXPECT_EQ(FormatRational(Ntsc), TEXT("30000/1001"));
		EXPECT_EQ(FormatRational(FZizevaRational()), TEXT("0/1"));
		EXPECT_EQ(FormatRational(FZizevaRational(9223372036854775807, 3)), TEXT("9223372036854775807/3"));

		FZizevaRational Parsed;
		ASSERT_TRUE(ParseRational(FormatRational(Ntsc), Parsed));
		EXPECT_EQ(Parsed.Numerator, 30000);
		EXPECT_EQ(Parsed.Denominator, 1001);
	}

	TEST(SpanMathRational, ValidityAndValue)
	{
		EXPECT_FALSE(FZizevaRational().IsValid());
		EXPECT_DOUBLE_EQ(FZizevaRational().AsDouble(), 0.0);
		EXPECT_FALSE(FZizevaRational(24, 0).IsValid());
		EXPECT_FALSE(FZizevaRational(-24, -1).IsValid());
		EXPECT_DOUBLE_EQ(FZizevaRational(-24, -1).AsDouble(), 0.0);
		EXPECT_TRUE(Ntsc.IsValid());
		EXPECT_NEAR(Ntsc.AsDouble(), 29.97002997, 1e-8);
	}

	TEST(SpanMathConversion, TicksAndSeconds)
	{
		EXPECT_DOUBLE_EQ(FramesToSeconds(120000, Ticks), 5.0);
		EXPECT_DOUBLE_EQ(FramesToSeconds(30, Ntsc), 1.001);
		EXPECT_DOUBLE_EQ(FramesToSeconds(-24000, Ticks), -1.0);
		EXPECT_DOUBLE_EQ(FramesToSeconds(120000, FZizevaRational()), 0.0);

		struct FCase
		{
			double Seconds;
			FZizevaRational Rate;
			int64 Expected;
		};
		const FCase Cases[] = {
			{5.0, Ticks, 120000},
			{0.25, Ticks, 6000},
			{1.001, Ntsc, 30},
			{0.5, FZizevaRational(1, 1), 1}, // halves round up
			{-0.5, FZizevaRational(1, 1), 0},
			{-1.5, FZizevaRational(1, 1), -1},
			{5.0, FZizevaRational(), 0},
			{5.0, FZizevaRational(24000, 0), 0},
			{std::numeric_limits<double>::quiet_NaN(), Ticks, 0},
			{1e300, Ticks, MAX_int64},
			{-1e300, Ticks, MIN_int64},
			{std::numeric_limits<double>::infinity(), Ticks, MAX_int64},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << Case.Seconds << " s at " << Case.Rate.Numerator << "/" << Case.Rate.Denominator);
			EXPECT_EQ(SecondsToFrames(Case.Seconds, Case.Rate), Case.Expected);
		}
	}

	TEST(SpanMathClassify, StatusLengthAndDuration)
	{
		struct FCase
		{
			int64 Start;
			int64 End;
			bool bHasEnd;
			FZizevaRational Resolution;
			EZizevaSpanStatus Status;
			double Length;
			double Duration;
		};
		const FCase Cases[] = {
			{0, 120000, true, Ticks, EZizevaSpanStatus::Ok, 5.0, 5.0},
			{0, 72000, true, Ticks, EZizevaSpanStatus::Ok, 3.0, 3.0},
			{0, 132000, true, Ticks, EZizevaSpanStatus::Ok, 5.5, 5.5},
			{132300, 360000, true, Ticks, EZizevaSpanStatus::Ok, 9.4875, 9.4875},
			{0, 240010, true, Ticks, EZizevaSpanStatus::Ok, 10.000416666666666, 10.000416666666666},
			{0, 48000, true, Ticks, EZizevaSpanStatus::InvalidSpan, 2.0, 0.0},
			{0, 264000, true, Ticks, EZizevaSpanStatus::InvalidSpan, 11.0, 0.0},
			{0, 71000, true, Ticks, EZizevaSpanStatus::InvalidSpan, 71000.0 / 24000.0, 0.0},
			{0, 241000, true, Ticks, EZizevaSpanStatus::InvalidSpan, 241000.0 / 24000.0, 0.0},
			{120000, 120000, true, Ticks, EZizevaSpanStatus::InvalidSpan, 0.0, 0.0},
			{120000, 0, true, Ticks, EZizevaSpanStatus::InvalidSpan, 0.0, 0.0},
			{0, 120000, false, Ticks, EZizevaSpanStatus::MissingEnd, 0.0, 0.0},
			{0, 120000, true, FZizevaRational(), EZizevaSpanStatus::MissingEnd, 0.0, 0.0},
			{0, 120000, true, FZizevaRational(24000, 0), EZizevaSpanStatus::MissingEnd, 0.0, 0.0},
			// The widest span there is: measured without overflowing.
			{MIN_int64, MAX_int64, true, FZizevaRational(1, 1), EZizevaSpanStatus::InvalidSpan, 18446744073709551615.0, 0.0},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << "[" << Case.Start << ", " << Case.End << "]");
			const FZizevaSpan Span = ClassifySpan(Case.Start, Case.End, Case.bHasEnd, Case.Resolution);
			EXPECT_EQ(Span.Status, Case.Status);
			EXPECT_DOUBLE_EQ(Span.LengthSeconds, Case.Length);
			EXPECT_DOUBLE_EQ(Span.DurationSeconds, Case.Duration);
		}

		const FZizevaSpan Default;
		EXPECT_EQ(Default.Status, EZizevaSpanStatus::MissingEnd);
		EXPECT_EQ(Default.LengthSeconds, 0.0);
		EXPECT_EQ(Default.DurationSeconds, 0.0);
	}

	TEST(SpanMathClassify, StatusTextForms)
	{
		EXPECT_EQ(SpanStatusToString(EZizevaSpanStatus::Ok), TEXT("ok"));
		EXPECT_EQ(SpanStatusToString(EZizevaSpanStatus::InvalidSpan), TEXT("invalid_span"));
		EXPECT_EQ(SpanStatusToString(EZizevaSpanStatus::MissingEnd), TEXT("missing_end"));
		EXPECT_EQ(SpanStatusToString(static_cast<EZizevaSpanStatus>(7)), TEXT("missing_end"));

		struct FCase
		{
			const TCHAR* Text;
			EZizevaSpanStatus Expected;
		};
		const FCase Cases[] = {
			{TEXT("ok"), EZizevaSpanStatus::Ok},
			{TEXT("OK"), EZizevaSpanStatus::Ok},
			{TEXT("invalid_span"), EZizevaSpanStatus::InvalidSpan},
			{TEXT("Invalid_Span"), EZizevaSpanStatus::InvalidSpan},
			{TEXT("missing_end"), EZizevaSpanStatus::MissingEnd},
			{TEXT(""), EZizevaSpanStatus::MissingEnd},
			{TEXT(" ok"), EZizevaSpanStatus::MissingEnd},
			{TEXT("invalid"), EZizevaSpanStatus::MissingEnd},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(FString(Case.Text));
			EXPECT_EQ(SpanStatusFromString(Case.Text), Case.Expected);
			if (Case.Expected != EZizevaSpanStatus::MissingEnd)
			{
				EXPECT_TRUE(SpanStatusToString(SpanStatusFromString(Case.Text)).Equals(Case.Text, ESearchCase::IgnoreCase));
			}
		}
	}

	struct FEdgeCase
	{
		const char* Name;
		int64 Wanted;
		int64 Lowest;
		int64 Highest;
		std::vector<int64> Cuts;
		FZizevaRational Resolution;
		FZizevaRational Display;
		std::optional<int64> Expected;
	};

	TEST(SpanMathSnapEdge, CutsWithinHalfASecondThenTheDisplayGrid)
	{
		const FEdgeCase Cases[] = {
			{"nearest frame below", 100400, 0, 240000, {}, Ticks, Fps24, 100000},
			{"a tie takes the earlier frame", 100500, 0, 240000, {}, Ticks, Fps24, 100000},
			{"nearest frame above", 100600, 0, 240000, {}, Ticks, Fps24, 101000},
			{"a near cut wins over the grid", 130000, 0, 240000, {132300}, Ticks, Fps24, 132300},
			{"a cut too far away", 100000, 0, 240000, {132300}, Ticks, Fps24, 100000},
			{"a cut outside the range", 130000, 0, 131000, {132300}, Ticks, Fps24, 130000},
			{"the nearer of two cuts", 130000, 0, 240000, {120000, 129800, 130300, 140000}, Ticks, Fps24, 129800},
			{"equally near cuts: the earlier", 130000, 0, 240000, {129000, 131000}, Ticks, Fps24, 129000},
			{"a cut exactly half a second away", 130000, 0, 240000, {142000}, Ticks, Fps24, 142000},
			{"wanted beyond the range clamps", 500000, 0, 240000, {}, Ticks, Fps24, 240000},
			{"wanted below the range clamps", -500000, 0, 240000, {}, Ticks, Fps24, 0},
			{"no frame inside the range", 100500, 100100, 100900, {}, Ticks, Fps24, std::nullopt},
			{"a one-tick range on a frame", 100000, 100000, 100000, {}, Ticks, Fps24, 100000},
			{"29.97 frames", 24000, 0, 240000, {}, Ticks, Ntsc, 24024},
			{"below the range start, the frame after it", 100200, 100100, 240000, {}, Ticks, Fps24, 101000},
			{"above the range end, the frame before it", 100800, 0, 100900, {}, Ticks, Fps24, 100000},
			{"negative ticks keep the grid from tick 0", -100400, -240000, 0, {}, Ticks, Fps24, -100000},
			{"empty range", 0, 10, 9, {}, Ticks, Fps24, std::nullopt},
			{"invalid tick resolution", 100400, 0, 240000, {}, FZizevaRational(), Fps24, std::nullopt},
			{"invalid display rate", 100400, 0, 240000, {}, Ticks, FZizevaRational(24, 0), std::nullopt},
			// Rates the engine's 32-bit frame rate cannot hold exactly are refused rather than truncated.
			{"tick resolution above 32 bits", 100400, 0, 240000, {}, FZizevaRational(int64(1) << 32, 1), Fps24, std::nullopt},
			{"display rate above 32 bits", 100400, 0, 240000, {}, Ticks, FZizevaRational(24, (int64(1) << 32) + 1), std::nullopt},
			{"a cut still snaps with such a rate", 130000, 0, 240000, {132300}, Ticks, FZizevaRational(24, (int64(1) << 32) + 1), 132300},
			// Ticks beyond the 32-bit frame numbers have no grid.
			{"beyond 32-bit ticks", 3000000000, 0, 4000000000, {}, Ticks, Fps24, std::nullopt},
			{"beyond 32-bit ticks, on a cut", 3000000000, 0, 4000000000, {3000001000}, Ticks, Fps24, 3000001000},
			{"near the int64 limits", MAX_int64, MAX_int64 - 1, MAX_int64, {}, Ticks, Fps24, std::nullopt},
		};
		for (const FEdgeCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			int64 Result = NotWritten;
			const bool bSnapped = SnapEdgeFrame(Case.Wanted, Case.Lowest, Case.Highest, TArrayView<const int64>(Case.Cuts.data(), static_cast<int32>(Case.Cuts.size())),
				Case.Resolution, Case.Display, Result);
			EXPECT_EQ(bSnapped, Case.Expected.has_value());
			EXPECT_EQ(Result, Case.Expected.value_or(NotWritten));
		}
	}

	struct FKeyCase
	{
		const char* Name;
		int64 Start;
		int64 End;
		int64 Wanted;
		std::vector<int64> Taken;
		FZizevaRational Display;
		std::optional<int64> Expected;
	};

	TEST(SpanMathSnapKey, FreeDisplayFramesInsideTheMarker)
	{
		const FKeyCase Cases[] = {
			{"nearest frame", 0, 120000, 33120, {}, Fps24, 33000},
			{"on a frame", 0, 120000, 48000, {}, Fps24, 48000},
			{"taken: the next free frame above", 0, 120000, 33300, {33000}, Fps24, 34000},
			{"taken: a tie takes the earlier frame", 0, 120000, 33000, {33000}, Fps24, 32000},
			{"three taken in a row", 0, 120000, 33000, {34000, 32000, 33000}, Fps24, 31000},
			{"the grid counts from tick 0", 132300, 228300, 133300, {}, Fps24, 133000},
			{"an off-grid start takes a key", 132300, 228300, 132300, {}, Fps24, 132300},
			{"a nearer frame beats the start", 132300, 228300, 132700, {}, Fps24, 133000},
			{"the start", 24000, 120000, 24000, {}, Fps24, 24000},
			{"before the marker clamps to the start", 24000, 120000, 0, {}, Fps24, 24000},
			{"start taken", 24000, 120000, 24000, {24000}, Fps24, 25000},
			{"the end is refused", 24000, 120000, 120000, {}, Fps24, 119000},
			{"beyond the marker", 24000, 120000, 500000, {}, Fps24, 119000},
			{"a one-frame marker", 24000, 25000, 24500, {}, Fps24, 24000},
			{"a marker between frames keeps its start", 24100, 24900, 24500, {}, Fps24, 24100},
			{"everything taken", 24000, 26000, 25000, {24000, 25000}, Fps24, std::nullopt},
			{"empty marker", 24000, 24000, 24000, {}, Fps24, std::nullopt},
			{"inverted marker", 24000, 23000, 24000, {}, Fps24, std::nullopt},
			{"display rate 0/1", 0, 120000, 33120, {}, FZizevaRational(), std::nullopt},
			{"29.97: the frame below", 0, 240000, 33120, {}, Ntsc, 32832},
			{"29.97: on a frame", 0, 240000, 32832, {}, Ntsc, 32832},
			{"29.97: near frame 30", 0, 240000, 24000, {}, Ntsc, 24024},
			{"29.97: taken, 800 below beats 801 above", 0, 240000, 32832, {32832}, Ntsc, 32032},
			{"29.97: the start on a frame", 32832, 240000, 32832, {}, Ntsc, 32832},
			{"23.976", 0, 240000, 33120, {}, Film, 33033},
			{"a marker beyond 32-bit ticks", 3000000000, 3000240000, 3000100000, {}, Fps24, std::nullopt},
		};
		for (const FKeyCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			int64 Result = NotWritten;
			const bool bSnapped = SnapKeyFrame(Case.Start, Case.End, Case.Wanted, TArrayView<const int64>(Case.Taken.data(), static_cast<int32>(Case.Taken.size())),
				Ticks, Case.Display, Result);
			EXPECT_EQ(bSnapped, Case.Expected.has_value());
			EXPECT_EQ(Result, Case.Expected.value_or(NotWritten));
		}

		int64 Result = NotWritten;
		EXPECT_FALSE(SnapKeyFrame(0, 120000, 33120, {}, FZizevaRational(), Fps24, Result));
		EXPECT_EQ(Result, NotWritten);
	}

	TEST(SpanMathFit, VoiceoverEndsInsideTheMarkerOnADisplayFrame)
	{
		struct FCase
		{
			const char* Name;
			int64 Start;
			double Seconds;
			FZizevaRational Resolution;
			FZizevaRational Display;
			int64 Expected;
		};
		const FCase Cases[] = {
			{"the first frame after the voiceover", 0, 4.2, Ticks, Fps24, 101000},
			{"on a frame", 0, 4.5, Ticks, Fps24, 108000},
			{"the 3-second floor", 0, 0.2, Ticks, Fps24, 72000},
			{"the 10-second ceiling", 0, 14.0, Ticks, Fps24, 240000},
			{"from a later marker", 48000, 3.0, Ticks, Fps24, 120000},
			{"29.97: the last frame at or before 10 s", 0, 14.0, Ticks, Ntsc, 239439},
			{"29.97: the first frame after 4.2 s", 0, 4.2, Ticks, Ntsc, 100900},
			{"a length that is not a number", 0, std::numeric_limits<double>::quiet_NaN(), Ticks, Fps24, 240000},
			{"invalid display rate: unsnapped", 0, 4.2, Ticks, FZizevaRational(), 100800},
			{"invalid tick resolution: the start", 48000, 4.2, FZizevaRational(), Fps24, 48000},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			EXPECT_EQ(FitNextMarkerFrame(Case.Start, Case.Seconds, Case.Resolution, Case.Display), Case.Expected);
		}
	}

	// True when Tick is exactly the tick of some display frame of 30000/1001 at 24000 ticks per second.
	bool IsNtscFrameTick(int64 Tick)
	{
		// Frame n sits at floor(n × 24024000 / 30000); the frame at or after Tick is the only candidate.
		const int64 Frame = (Tick * 30000 + 24024000 - 1) / 24024000;
		return Frame * 24024000 / 30000 == Tick;
	}

	TEST(SpanMathSplit, LongSpansSplitIntoNearEqualValidPieces)
	{
		struct FCase
		{
			const char* Name;
			int64 Start;
			int64 End;
			FZizevaRational Resolution;
			FZizevaRational Display;
			std::vector<int64> Expected;
		};
		const FCase Cases[] = {
			{"10 s stays whole", 0, 240000, Ticks, Fps24, {0, 240000}},
			{"25 s in three", 0, 600000, Ticks, Fps24, {0, 200000, 400000, 600000}},
			{"11.5 s in two", 24000, 300000, Ticks, Fps24, {24000, 162000, 300000}},
			{"29.97: 20 s in two off the grid", 0, 480000, Ticks, Ntsc, {0, 240000, 480000}},
			{"29.97: 21 s in three on the grid", 0, 504000, Ticks, Ntsc, {0, 168168, 336336, 504000}},
			{"short span", 0, 48000, Ticks, Fps24, {0, 48000}},
			{"inverted span", 48000, 0, Ticks, Fps24, {48000, 0}},
			{"invalid tick resolution", 0, 600000, FZizevaRational(), Fps24, {0, 600000}},
			{"invalid display rate: equal shares", 0, 600000, Ticks, FZizevaRational(), {0, 200000, 400000, 600000}},
			{"the widest span stays whole", MIN_int64, MAX_int64, Ticks, Fps24, {MIN_int64, MAX_int64}},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const TArray<int64> Bounds = SplitSpan(Case.Start, Case.End, Case.Resolution, Case.Display);
			EXPECT_EQ(std::vector<int64>(Bounds.GetData(), Bounds.GetData() + Bounds.Num()), Case.Expected);
		}

		const TArray<int64> Bounds = SplitSpan(0, 504000, Ticks, Ntsc);
		for (int32 Index = 0; Index + 1 < Bounds.Num(); ++Index)
		{
			EXPECT_EQ(ClassifySpan(Bounds[Index], Bounds[Index + 1], true, Ticks).Status, EZizevaSpanStatus::Ok);
			if (Index > 0)
			{
				EXPECT_TRUE(IsNtscFrameTick(Bounds[Index])) << Bounds[Index];
			}
		}
	}

	TEST(SpanMathSplit, EveryPieceOfManyLengthsIsValid)
	{
		for (const FZizevaRational& Display : {Fps24, Ntsc, Film, FZizevaRational(60, 1)})
		{
			for (int64 Length = 240001; Length <= 3000000; Length += 7919)
			{
				const TArray<int64> Bounds = SplitSpan(1234, 1234 + Length, Ticks, Display);
				ASSERT_GE(Bounds.Num(), 3);
				EXPECT_EQ(Bounds[0], 1234);
				EXPECT_EQ(Bounds.Last(), 1234 + Length);
				EXPECT_EQ(Bounds.Num() - 1, (Length + 239999) / 240000) << Length;
				for (int32 Index = 0; Index + 1 < Bounds.Num(); ++Index)
				{
					ASSERT_EQ(ClassifySpan(Bounds[Index], Bounds[Index + 1], true, Ticks).Status, EZizevaSpanStatus::Ok)
						<< "length " << Length << ", piece " << Index << " at " << Display.Numerator << "/" << Display.Denominator;
				}
			}
		}
	}
}
