#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	struct FColorRow
	{
		FColor SRGB;
		FLinearColor Linear;
	};

	// sRGB bytes and their linear values (the sRGB curve: c/12.92 below 0.04045, ((c+0.055)/1.055)^2.4 above).
	TEST(Color, SRGBToLinearAndBack)
	{
		const FColorRow Rows[] = {
			{FColor(0, 0, 0, 0), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)},
			{FColor(255, 255, 255, 255), FLinearColor(1.0f, 1.0f, 1.0f, 1.0f)},
			{FColor(10, 128, 188, 51), FLinearColor(0.0030353f, 0.2158605f, 0.5028865f, 0.2f)},
			{FColor(255, 200, 40, 255), FLinearColor(1.0f, 0.5775804f, 0.0212231f, 1.0f)},
		};
		for (const FColorRow& Row : Rows)
		{
			const FLinearColor Linear(Row.SRGB);
			EXPECT_TRUE(Linear.Equals(Row.Linear, 1e-5f)) << int(Row.SRGB.R) << "," << int(Row.SRGB.G) << "," << int(Row.SRGB.B);
			EXPECT_EQ(Linear.ToFColor(true), Row.SRGB);
			EXPECT_EQ(FLinearColor::FromSRGBColor(Row.SRGB), Linear);
		}
	}

	TEST(Color, LinearBytesClampAndReinterpret)
	{
		// Each channel is clamped and rounded to the nearest of the 256 steps.
		EXPECT_EQ(FLinearColor(2.0f, -1.0f, 0.5f, 1.5f).ToFColor(false), FColor(255, 0, 128, 255));
		EXPECT_EQ(FLinearColor(0.4990f, 0.0019f, 0.0020f, 0.25f).ToFColor(false), FColor(127, 0, 1, 64));
		EXPECT_EQ(FColor(51, 102, 255, 0).ReinterpretAsLinear(), FLinearColor(0.2f, 0.4f, 1.0f, 0.0f));
		EXPECT_EQ(FLinearColor::White.CopyWithNewOpacity(0.5f), FLinearColor(1.0f, 1.0f, 1.0f, 0.5f));
		EXPECT_EQ(FLinearColor(0.5f, 0.5f, 0.5f, 1.0f) * FLinearColor(0.5f, 1.0f, 0.0f, 0.5f), FLinearColor(0.25f, 0.5f, 0.0f, 0.5f));
	}

	// Linear values whose sRGB encoding lies just below and just above half a step: the nearest step wins.
	TEST(Color, SRGBBytesRoundToTheNearestStep)
	{
		EXPECT_EQ(FLinearColor(0.5f, 0.2f, 0.0f, 1.0f).ToFColorSRGB(), FColor(188, 124, 0, 255));
		EXPECT_EQ(FLinearColor(0.001f, 0.0031308f, 1.2f, 0.5f).ToFColorSRGB(), FColor(3, 10, 255, 128));
		EXPECT_EQ(FLinearColor(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f).ToFColorSRGB(), FColor(0, 0, 0, 255));
	}

	// Hue (degrees) in R, saturation in G, value in B: one row per 60-degree sector, alpha kept, no curve.
	TEST(Color, HSVToLinearRGBBySector)
	{
		const FColorRow Rows[] = {
			{FColor(0, 0, 0, 0), FLinearColor(1.0f, 0.0f, 0.0f, 0.3f)},
			{FColor(60, 0, 0, 0), FLinearColor(1.0f, 1.0f, 0.0f, 0.3f)},
			{FColor(120, 0, 0, 0), FLinearColor(0.0f, 1.0f, 0.0f, 0.3f)},
			{FColor(180, 0, 0, 0), FLinearColor(0.0f, 1.0f, 1.0f, 0.3f)},
			{FColor(240, 0, 0, 0), FLinearColor(0.0f, 0.0f, 1.0f, 0.3f)},
			{FColor(255, 0, 0, 0), FLinearColor(0.25f, 0.0f, 1.0f, 0.3f)},
		};
		for (const FColorRow& Row : Rows)
		{
			const FLinearColor Rgb = FLinearColor(float(Row.SRGB.R), 1.0f, 1.0f, 0.3f).HSVToLinearRGB();
			EXPECT_TRUE(Rgb.Equals(Row.Linear, 1e-6f)) << int(Row.SRGB.R);
		}
		// Hue 30 at saturation 0.5 and value 0.8: R the value, B the floor, G half way.
		EXPECT_TRUE(FLinearColor(30.0f, 0.5f, 0.8f, 1.0f).HSVToLinearRGB().Equals(FLinearColor(0.8f, 0.6f, 0.4f, 1.0f), 1e-6f));
		// A full turn starts over; no saturation gives grey.
		EXPECT_TRUE(FLinearColor(390.0f, 0.5f, 0.8f, 1.0f).HSVToLinearRGB().Equals(FLinearColor(0.8f, 0.6f, 0.4f, 1.0f), 1e-5f));
		EXPECT_TRUE(FLinearColor(200.0f, 0.0f, 0.7f, 1.0f).HSVToLinearRGB().Equals(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f), 1e-6f));
	}

	TEST(IntRect, SizesAndContainment)
	{
		const FIntRect Rect(2, 3, 12, 7);
		EXPECT_EQ(Rect.Width(), 10);
		EXPECT_EQ(Rect.Height(), 4);
		EXPECT_EQ(Rect.Area(), 40);
		EXPECT_TRUE(Rect.Contains(FIntPoint(2, 3)));
		EXPECT_FALSE(Rect.Contains(FIntPoint(12, 3)));
		EXPECT_TRUE(FIntRect(1, 1, 1, 5).IsEmpty());
	}

	TEST(Vector2D, ArithmeticAndPrecisionConversion)
	{
		const FVector2D A(3.0, 4.0);
		EXPECT_DOUBLE_EQ(A.Size(), 5.0);
		EXPECT_EQ(A / 2.0, FVector2D(1.5, 2.0));
		EXPECT_EQ(A * FVector2D(2.0, 0.5), FVector2D(6.0, 2.0));
		EXPECT_EQ(-A, FVector2D(-3.0, -4.0));
		EXPECT_EQ(FVector2f(A), FVector2f(3.0f, 4.0f));
		EXPECT_EQ(A.ComponentMax(FVector2D(5.0, 1.0)), FVector2D(5.0, 4.0));
	}
}
