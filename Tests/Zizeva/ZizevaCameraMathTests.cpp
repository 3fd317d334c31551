/*
 * Checks the change between two camera poses that ComputeDelta returns, and the motion word that
 * MotionFor derives from it. Positions go in as centimetres and come out as metres along the start
 * camera's axes, with turns in degrees. The first test chains both functions; the others take the
 * thresholds and the total rotation angle separately.
 */
#include "ZizevaCameraMath.h"

#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace ZizevaCameraMath;

namespace
{
	TEST(CameraMath, DeltaBetweenTwoPoses)
	{
		// Facing +Y: forward is +Y, right is -X.
		const FVector Start(1000.0, 2000.0, 300.0);
		// FRotator takes pitch, yaw, roll, so the 90 is yaw.
		const FRotator StartRotation(0.0, 90.0, 0.0);
		struct FCase
		{
			const char* Name;
			FVector StartLocation;
			FRotator StartRot;
			FVector EndLocation;
			FRotator EndRot;
			// Filled by position in the rows: dolly, truck, crane, pan, tilt, roll, then total
			// translation and total rotation.
			FZizevaCameraDelta Expected;
			const TCHAR* Motion;
		};
		// In the truck row the move (-300, 0, 150) gives 3 m right and 1.5 m up, and the total is
		// the root of 9 + 2.25, 3.354. Its 31.586 degrees is the angle of the single combined
		// turn, not the root of 30 and 10 squared, which would be 31.62. The pitched row expects
		// the full 2 m of dolly, because forward is levelled first; along the tilted view it would
		// be 1.41.
		const FCase Cases[] = {
			{"the same pose", Start, StartRotation, Start, StartRotation, {}, TEXT("static")},
			{"dolly in", Start, StartRotation, Start + FVector(0.0, 400.0, 0.0), StartRotation,
				{4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.0f}, TEXT("dolly")},
			{"truck right, crane up, pan left, tilt down", Start, StartRotation, Start + FVector(-300.0, 0.0, 150.0), FRotator(-10.0, 60.0, 0.0),
				{0.0f, 3.0f, 1.5f, -30.0f, -10.0f, 0.0f, 3.354102f, 31.586f}, TEXT("orbit")},
			{"a pan that wraps", Start, FRotator(0.0, 170.0, 0.0), Start, FRotator(0.0, -170.0, 0.0),
				{0.0f, 0.0f, 0.0f, 20.0f, 0.0f, 0.0f, 0.0f, 20.0f}, TEXT("pan")},
			{"a pitched camera dollies without craning", Start, FRotator(-45.0, 0.0, 0.0), Start + FVector(200.0, 0.0, 0.0), FRotator(-45.0, 0.0, 0.0),
				{2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f}, TEXT("dolly")},
			{"half a turn is 180, not -180", Start, FRotator(0.0, 0.0, 0.0), Start, FRotator(0.0, 180.0, 0.0),
				{0.0f, 0.0f, 0.0f, 180.0f, 0.0f, 0.0f, 0.0f, 180.0f}, TEXT("pan")},
			{"a roll in place", Start, StartRotation, Start, FRotator(0.0, 90.0, 30.0),
				{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f, 0.0f, 30.0f}, TEXT("pan")},
			{"a full turn is no turn", Start, FRotator(0.0, 10.0, 0.0), Start, FRotator(0.0, 370.0, 0.0),
				{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, TEXT("static")},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(Case.Name);
			const FZizevaCameraDelta Delta = ComputeDelta(Case.StartLocation, Case.StartRot, Case.EndLocation, Case.EndRot);
			EXPECT_NEAR(Delta.DollyM, Case.Expected.DollyM, 0.01);
			EXPECT_NEAR(Delta.TruckM, Case.Expected.TruckM, 0.01);
			EXPECT_NEAR(Delta.CraneM, Case.Expected.CraneM, 0.01);
			EXPECT_NEAR(Delta.PanDeg, Case.Expected.PanDeg, 0.01);
			EXPECT_NEAR(Delta.TiltDeg, Case.Expected.TiltDeg, 0.01);
			EXPECT_NEAR(Delta.RollDeg, Case.Expected.RollDeg, 0.01);
			EXPECT_NEAR(Delta.TranslationM, Case.Expected.TranslationM, 0.01);
			EXPECT_NEAR(Delta.RotationDeg, Case.Expected.RotationDeg, 0.01);
			// Uses the computed delta, so the word depends on both functions. A pure roll also
			// reads as "pan".
			EXPECT_EQ(MotionFor(Delta), Case.Motion);
		}
	}

	TEST(CameraMath, MotionThresholds)
	{
		const float NaN = std::numeric_limits<float>::quiet_NaN();
		struct FCase
		{
			float TranslationM;
			float RotationDeg;
			const TCHAR* Motion;
		};
		// Both limits are exclusive: exactly 0.5 m and 5 degrees are still "static". NaN counts as
		// over the limit, which a plain greater-than test would not give, as comparisons with NaN
		// are false.
		const FCase Cases[] = {
			{0.5f, 5.0f, TEXT("static")},
			{0.51f, 5.0f, TEXT("dolly")},
			{0.5f, 5.1f, TEXT("pan")},
			{0.51f, 5.1f, TEXT("orbit")},
			{0.0f, 180.0f, TEXT("pan")},
			{0.0f, NaN, TEXT("pan")},
			{NaN, 0.0f, TEXT("dolly")},
			{NaN, NaN, TEXT("orbit")},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << Case.TranslationM << " m, " << Case.RotationDeg << " degrees");
			// Sets just the two totals; the word must follow from them without the single axes.
			FZizevaCameraDelta Delta;
			Delta.TranslationM = Case.TranslationM;
			Delta.RotationDeg = Case.RotationDeg;
			EXPECT_EQ(MotionFor(Delta), Case.Motion);
		}
	}

	TEST(CameraMath, RotationAngleIgnoresTheQuaternionsSign)
	{
		// 350 and -10 degrees of yaw are the same orientation although their quaternions have opposite signs.
		const FVector Here(0.0, 0.0, 0.0);
		EXPECT_NEAR(ComputeDelta(Here, FRotator(0.0, 350.0, 0.0), Here, FRotator(0.0, -10.0, 0.0)).RotationDeg, 0.0, 0.01);
		// The quaternions' dot product is negative here, so an angle taken without its absolute
		// value would be 340 instead of 20.
		EXPECT_NEAR(ComputeDelta(Here, FRotator(0.0, 350.0, 0.0), Here, FRotator(0.0, 10.0, 0.0)).RotationDeg, 20.0, 0.01);
		// Straight down is where yaw and roll become ambiguous, yet the total angle must still be
		// 90.
		EXPECT_NEAR(ComputeDelta(Here, FRotator(0.0, 0.0, 0.0), Here, FRotator(-90.0, 0.0, 0.0)).RotationDeg, 90.0, 0.01);
	}
}
