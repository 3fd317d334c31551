/*
 * Checks how frame times convert between frame rates and how they round to whole frames. A time is
 * a whole frame plus a fraction from 0 up to but not including 1, so a negative time floors
 * downwards and its fraction still counts upwards. Tables of cases drive the conversion and
 * rounding tests, and single checks cover rate parts, equality and the int32 limits.
 */
#include "Math/NumericLimits.h"
#include "Misc/FrameRate.h"

#include <gtest/gtest.h>

namespace
{
	struct FTransformCase
	{
		const char* Name;
		int32 Frame;
		float SubFrame;
		FFrameRate From;
		FFrameRate To;
		int32 ExpectedFrame;
		float ExpectedSubFrame;
	};

	TEST(FrameRate, TransformTimeFloorsToWholeFramesAndKeepsTheFraction)
	{
		const FFrameRate Ticks(24000, 1);
		// A frame at this rate lasts 24000 * 1001 / 30000 = 800.8 ticks, so frame 41 lands at
		// 32832.8, and frame -1 at -800.8 is held as -801 plus 0.2.
		const FFrameRate Ntsc(30000, 1001);
		const FFrameRate Film(24000, 1001);
		const FTransformCase Cases[] = {
			{"exact frame of 29.97 in ticks", 30, 0.0f, Ntsc, Ticks, 24024, 0.0f},
			{"frame of 29.97 between ticks", 41, 0.0f, Ntsc, Ticks, 32832, 0.8f},
			{"frame of 23.976 in ticks", 33, 0.0f, Film, Ticks, 33033, 0.0f},
			{"ticks back to 29.97", 24000, 0.0f, Ticks, Ntsc, 29, 0.97f},
			{"negative frames floor downwards", -1, 0.0f, Ntsc, Ticks, -801, 0.2f},
			{"negative exact frame", -3, 0.0f, FFrameRate(24, 1), Ticks, -3000, 0.0f},
			{"sub-frame scales with the rate", 10, 0.5f, FFrameRate(24, 1), FFrameRate(48, 1), 21, 0.0f},
			{"sub-frame adds to the scaled frame", 10, 0.75f, FFrameRate(24, 1), FFrameRate(48, 1), 21, 0.5f},
			{"same rate is the identity", 7, 0.25f, Ntsc, Ntsc, 7, 0.25f},
			{"large values clamp to int32", MAX_int32, 0.0f, FFrameRate(1, 1), Ticks, MAX_int32, 0.0f},
			{"large negative values clamp to int32", MIN_int32, 0.0f, FFrameRate(1, 1), Ticks, MIN_int32, 0.0f},
		};
		for (const FTransformCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FFrameTime Result = FFrameRate::TransformTime(FFrameTime(FFrameNumber(Case.Frame), Case.SubFrame), Case.From, Case.To);
			EXPECT_EQ(Result.FloorToFrame().Value, Case.ExpectedFrame);
			// The tolerance also absorbs rounding in the table: 24000 ticks are one second, or
			// 29.97003 frames, listed as 0.97.
			EXPECT_NEAR(Result.GetSubFrame(), Case.ExpectedSubFrame, 1e-4);
			// The near check alone would accept a fraction slightly below 0, so the bounds are
			// tested separately.
			EXPECT_GE(Result.GetSubFrame(), 0.0f);
			EXPECT_LT(Result.GetSubFrame(), 1.0f);
		}
	}

	TEST(FrameRate, ConvertFrameTimeIsTransformTime)
	{
		const FFrameTime Time = ConvertFrameTime(FFrameTime(41), FFrameRate(30000, 1001), FFrameRate(24000, 1));
		EXPECT_EQ(Time.GetFrame().Value, 32832);
	}

	TEST(FrameRate, PartsAreTheLowThirtyTwoBitsAndDefaultIsSixtyThousand)
	{
		const FFrameRate Default;
		EXPECT_EQ(Default.Numerator, 60000);
		EXPECT_EQ(Default.Denominator, 1);
		EXPECT_TRUE(Default.IsValid());

		const FFrameRate Wrapped(0x80000000u, 1u);
		EXPECT_EQ(Wrapped.Numerator, MIN_int32);
		EXPECT_FALSE(FFrameRate(24, 0).IsValid());
		EXPECT_TRUE(FFrameRate(24, 1) == FFrameRate(24, 1));
		// Equality compares the parts, not the ratio: both rates run at 24 frames per second yet
		// differ.
		EXPECT_TRUE(FFrameRate(48, 2) != FFrameRate(24, 1));
	}

	TEST(FrameTime, RoundingToWholeFrames)
	{
		struct FCase
		{
			int32 Frame;
			float SubFrame;
			int32 Floor;
			int32 Ceil;
			int32 Round;
		};
		// -3 plus 0.75 means -2.25, so rounding up and to nearest both give -2; a half goes up,
		// 5.5 to 6.
		const FCase Cases[] = {
			{5, 0.0f, 5, 5, 5},
			{5, 0.25f, 5, 6, 5},
			{5, 0.5f, 5, 6, 6},
			{-3, 0.75f, -3, -2, -2},
			{-3, 0.0f, -3, -3, -3},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << Case.Frame << " + " << Case.SubFrame);
			const FFrameTime Time(FFrameNumber(Case.Frame), Case.SubFrame);
			EXPECT_EQ(Time.FloorToFrame().Value, Case.Floor);
			EXPECT_EQ(Time.CeilToFrame().Value, Case.Ceil);
			EXPECT_EQ(Time.RoundToFrame().Value, Case.Round);
			EXPECT_DOUBLE_EQ(Time.AsDecimal(), Case.Frame + static_cast<double>(Case.SubFrame));
		}
	}

	TEST(FrameTime, FromDecimalFloorsAndClamps)
	{
		const FFrameTime Negative = FFrameTime::FromDecimal(-2.25);
		EXPECT_EQ(Negative.GetFrame().Value, -3);
		EXPECT_FLOAT_EQ(Negative.GetSubFrame(), 0.75f);

		EXPECT_EQ(FFrameTime::FromDecimal(1e12).GetFrame().Value, MAX_int32);
		EXPECT_EQ(FFrameTime::FromDecimal(-1e12).GetFrame().Value, MIN_int32);

		// A fraction just below 1 stays below 1 instead of rounding up to a whole frame.
		const FFrameTime AlmostNext = FFrameTime::FromDecimal(4.99999999999);
		// The fraction is about 1e-11 short of 1, closer than any float below 1, so a plain
		// conversion to float would give 1.
		EXPECT_EQ(AlmostNext.GetFrame().Value, 4);
		EXPECT_LT(AlmostNext.GetSubFrame(), 1.0f);
	}
}
