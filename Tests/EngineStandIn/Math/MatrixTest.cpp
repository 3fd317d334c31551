// Matrices of row vectors: translation, rotation and its inverse, the reversed-depth projection, and the
// frustum a view-projection matrix bounds.

#include "ConvexVolume.h"
#include "CoreMinimal.h"
#include "Math/Matrix.h"

#include <gtest/gtest.h>

namespace
{
	void ExpectNear(const FVector& Actual, const FVector& Expected)
	{
		EXPECT_TRUE(Actual.Equals(Expected, 1e-9)) << Actual.X << ", " << Actual.Y << ", " << Actual.Z;
	}

	/** A camera at the origin looking along +X, 90 degrees wide, 16:9, near plane at 10. */
	FMatrix CameraViewProjection()
	{
		const FMatrix Axes(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));
		return FTranslationMatrix(FVector::ZeroVector) * FInverseRotationMatrix(FRotator::ZeroRotator) * Axes
			* FReversedZPerspectiveMatrix(UE_PI / 4.0, 16.0 / 9.0, 1.0, 10.0);
	}
}

TEST(StandInMatrix, RowVectorsTranslateAndRotate)
{
	ExpectNear(FTranslationMatrix(FVector(1, 2, 3)).TransformPosition(FVector(10, 0, 0)), FVector(11, 2, 3));
	const FRotator Yaw90(0, 90, 0);
	ExpectNear(FRotationMatrix(Yaw90).TransformPosition(FVector(1, 0, 0)), FVector(0, 1, 0));
	ExpectNear(FInverseRotationMatrix(Yaw90).TransformPosition(FVector(0, 1, 0)), FVector(1, 0, 0));
	// The product applies the left matrix first.
	ExpectNear((FTranslationMatrix(FVector(5, 0, 0)) * FRotationMatrix(Yaw90)).TransformPosition(FVector::ZeroVector), FVector(0, 5, 0));
	EXPECT_EQ(FMatrix::Identity * FTranslationMatrix(FVector(1, 2, 3)), FTranslationMatrix(FVector(1, 2, 3)));
}

TEST(StandInMatrix, ReversedDepthPutsTheNearPlaneAtOne)
{
	double W = 0.0;
	const FVector Near = CameraViewProjection().TransformPosition(FVector(10, 0, 0), &W);
	EXPECT_DOUBLE_EQ(Near.Z / W, 1.0);
	const FVector Far = CameraViewProjection().TransformPosition(FVector(1.e6, 0, 0), &W);
	EXPECT_NEAR(Far.Z / W, 1.e-5, 1e-12);
	// The right edge of a 90 degree view is at x = depth.
	const FVector Edge = CameraViewProjection().TransformPosition(FVector(100, 100, 0), &W);
	EXPECT_NEAR(Edge.X / W, 1.0, 1e-6);
}

TEST(StandInMatrix, AViewFrustumHoldsWhatTheCameraSees)
{
	FConvexVolume Frustum;
	GetViewFrustumBounds(Frustum, CameraViewProjection(), false);
	EXPECT_EQ(Frustum.Planes.Num(), 5);
	const struct
	{
		FVector Origin;
		FVector Extent;
		bool bInside;
	} Cases[] = {
		{FVector(1000, 0, 0), FVector(50), true},
		{FVector(-1000, 0, 0), FVector(50), false},
		{FVector(100, 500, 0), FVector(50), false},
		{FVector(100, 140, 0), FVector(50), true},
		// 16:9: the view is less tall than wide.
		{FVector(100, 0, 140), FVector(50), false},
		{FVector(100, 0, 100), FVector(50), true},
		// Around the camera itself.
		{FVector(0, 0, 0), FVector(100), true},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(Frustum.IntersectBox(Case.Origin, Case.Extent), Case.bInside) << Case.Origin.X << ", " << Case.Origin.Y << ", " << Case.Origin.Z;
	}
}
