/*
 * Checks vector arithmetic, the direction and quaternion a rotator yields, and the layout of
 * colours and integer points. The rotator tests build on each other: directions and single-axis
 * quaternions are compared with known values, then combined turns are checked by rotating the
 * forward axis with a separate quaternion formula and comparing it with the rotator's own
 * direction.
 */
#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
	void ExpectVectorNear(const FVector& Actual, const FVector& Expected, double Tolerance = 1e-9)
	{
		EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
		EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
		EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
	}

	// Rotates V by the unit quaternion Q (v' = v + 2w(q × v) + 2 q × (q × v)), independently of the stand-in.
	FVector Rotate(const FQuat& Q, const FVector& V)
	{
		auto Cross = [](const FVector& A, const FVector& B)
		{
			return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
		};
		const FVector Axis(Q.X, Q.Y, Q.Z);
		// T holds the doubled cross product both remaining terms share. For a yaw of 90, Q is (0,
		// 0, S, S) with S = sqrt(0.5): V = (1, 0, 0) gives T = (0, 2S, 0), and the sum is (1, 0,
		// 0) + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
		const FVector T = Cross(Axis, V) * 2.0;
		return V + T * Q.W + Cross(Axis, T);
	}

	TEST(Vector, ArithmeticDotAndSize)
	{
		const FVector A(1.0, 2.0, 3.0);
		const FVector B(4.0, -5.0, 6.0);
		EXPECT_EQ(A + B, FVector(5.0, -3.0, 9.0));
		EXPECT_EQ(B - A, FVector(3.0, -7.0, 3.0));
		EXPECT_EQ(A * 2.0, FVector(2.0, 4.0, 6.0));
		EXPECT_DOUBLE_EQ(A | B, 12.0);
		EXPECT_DOUBLE_EQ(FVector::DotProduct(A, B), 12.0);
		EXPECT_DOUBLE_EQ(FVector(3.0, 4.0, 12.0).Size(), 13.0);
		EXPECT_DOUBLE_EQ(FVector(3.0, 4.0, 12.0).SizeSquared(), 169.0);
		EXPECT_EQ(FVector::ZeroVector, FVector(0.0));
	}

	TEST(Rotator, VectorFacesAlongPitchAndYawAndIgnoresRoll)
	{
		const double H = 0.70710678118654752;
		struct FCase
		{
			FRotator Rotation;
			FVector Expected;
		};
		// Roll turns about the facing direction itself, so 77 degrees of it change nothing, and a
		// yaw of 450 is a full turn plus 90.
		const FCase Cases[] = {
			{FRotator(0.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0)},
			{FRotator(0.0, 90.0, 0.0), FVector(0.0, 1.0, 0.0)},
			{FRotator(0.0, -90.0, 0.0), FVector(0.0, -1.0, 0.0)},
			{FRotator(90.0, 0.0, 0.0), FVector(0.0, 0.0, 1.0)},
			{FRotator(-45.0, 0.0, 0.0), FVector(H, 0.0, -H)},
			{FRotator(0.0, 45.0, 77.0), FVector(H, H, 0.0)},
			{FRotator(0.0, 450.0, 0.0), FVector(0.0, 1.0, 0.0)},
			{FRotator(0.0, 180.0, 0.0), FVector(-1.0, 0.0, 0.0)},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << Case.Rotation.Pitch << ", " << Case.Rotation.Yaw << ", " << Case.Rotation.Roll);
			ExpectVectorNear(Case.Rotation.Vector(), Case.Expected);
		}
		EXPECT_EQ(FRotator::ZeroRotator, FRotator(0.0));
	}

	TEST(Rotator, QuaternionOfSingleAxisTurns)
	{
		// Sine and cosine of 45 degrees, since a quaternion stores half of the 90 degree turn.
		const double S = 0.70710678118654752;
		struct FCase
		{
			FRotator Rotation;
			FQuat Expected;
		};
		// Yaw turns about +Z; pitch and roll carry the engine's signs.
		const FCase Cases[] = {
			{FRotator(0.0, 0.0, 0.0), FQuat(0.0, 0.0, 0.0, 1.0)},
			{FRotator(0.0, 90.0, 0.0), FQuat(0.0, 0.0, S, S)},
			{FRotator(90.0, 0.0, 0.0), FQuat(0.0, -S, 0.0, S)},
			{FRotator(0.0, 0.0, 90.0), FQuat(-S, 0.0, 0.0, S)},
		};
		for (const FCase& Case : Cases)
		{
			SCOPED_TRACE(testing::Message() << Case.Rotation.Pitch << ", " << Case.Rotation.Yaw << ", " << Case.Rotation.Roll);
			const FQuat Q = Case.Rotation.Quaternion();
			// Q and -Q describe the same turn, but comparing components also pins the sign that
			// Quaternion returns.
			EXPECT_NEAR(Q.X, Case.Expected.X, 1e-12);
			EXPECT_NEAR(Q.Y, Case.Expected.Y, 1e-12);
			EXPECT_NEAR(Q.Z, Case.Expected.Z, 1e-12);
			EXPECT_NEAR(Q.W, Case.Expected.W, 1e-12);
		}
	}

	TEST(Rotator, QuaternionTurnsForwardOntoTheRotatorsDirection)
	{
		// The last row exceeds a full turn on each axis, so the angles need not be normalized
		// first.
		const FRotator Rotations[] = {
			FRotator(10.0, 20.0, 30.0),
			FRotator(-45.0, 135.0, -60.0),
			FRotator(80.0, -170.0, 179.0),
			FRotator(-10.0, 60.0, 0.0),
			FRotator(370.0, 725.0, -400.0),
		};
		for (const FRotator& Rotation : Rotations)
		{
			SCOPED_TRACE(testing::Message() << Rotation.Pitch << ", " << Rotation.Yaw << ", " << Rotation.Roll);
			const FQuat Q = Rotation.Quaternion();
			// Rotate holds only for a unit quaternion, so the length is checked before it is used.
			EXPECT_NEAR(Q | Q, 1.0, 1e-12);
			ExpectVectorNear(Rotate(Q, FVector(1.0, 0.0, 0.0)), Rotation.Vector(), 1e-9);
		}
	}

	TEST(Color, ChannelsSitInBgraOrderInMemory)
	{
		// Four distinct values make any swapped pair of channels show up.
		const uint8 Bytes[4] = {10, 20, 30, 40};
		FColor Pixel;
		std::memcpy(&Pixel, Bytes, sizeof(Pixel));
		EXPECT_EQ(Pixel.B, 10);
		EXPECT_EQ(Pixel.G, 20);
		EXPECT_EQ(Pixel.R, 30);
		EXPECT_EQ(Pixel.A, 40);

		// The constructor takes red, green, blue, the reverse of the memory order, and alpha
		// defaults to opaque.
		const FColor Opaque(1, 2, 3);
		EXPECT_EQ(Opaque.R, 1);
		EXPECT_EQ(Opaque.G, 2);
		EXPECT_EQ(Opaque.B, 3);
		EXPECT_EQ(Opaque.A, 255);
	}

	TEST(IntPoint, HoldsWidthAndHeight)
	{
		const FIntPoint Size(1920, 1080);
		EXPECT_EQ(Size.X, 1920);
		EXPECT_EQ(Size.Y, 1080);
		EXPECT_EQ(Size, FIntPoint(1920, 1080));
		EXPECT_NE(Size, FIntPoint(1080, 1920));
	}
}
