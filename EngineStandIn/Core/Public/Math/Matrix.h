// FMatrix: a 4 x 4 matrix that transforms row vectors (v * M), as the engine's. Its frustum planes are
// those of the clip space x, y in -w..w and z in 0..w, with normals pointing out of the frustum.
#pragma once

#include "CoreTypes.h"
#include "Math/Plane.h"
#include "Math/Vector.h"

struct CORE_API FMatrix
{
	double M[4][4] = {};

	FMatrix() = default;
	/** A matrix of those four rows. */
	FMatrix(const FPlane& InX, const FPlane& InY, const FPlane& InZ, const FPlane& InW);

	static const FMatrix Identity;

	[[nodiscard]] FMatrix operator*(const FMatrix& Other) const;
	[[nodiscard]] bool operator==(const FMatrix& Other) const;

	/** The point P transformed with w = 1, before any division: (x, y, z) and the w it gets. */
	[[nodiscard]] FVector TransformPosition(const FVector& P, double* OutW = nullptr) const;
	[[nodiscard]] FMatrix GetTransposed() const;

	/** Each false when the plane's normal is too short to normalise. */
	bool GetFrustumNearPlane(FPlane& OutPlane) const;
	bool GetFrustumFarPlane(FPlane& OutPlane) const;
	bool GetFrustumLeftPlane(FPlane& OutPlane) const;
	bool GetFrustumRightPlane(FPlane& OutPlane) const;
	bool GetFrustumTopPlane(FPlane& OutPlane) const;
	bool GetFrustumBottomPlane(FPlane& OutPlane) const;
};

/** A translation by Delta. */
struct CORE_API FTranslationMatrix : public FMatrix
{
	explicit FTranslationMatrix(const FVector& Delta);
};

/** The rotation of a rotator: its rows are the rotated X, Y and Z axes. */
struct CORE_API FRotationMatrix : public FMatrix
{
	explicit FRotationMatrix(const FRotator& Rot);
};

/** The rotation that undoes a rotator. */
struct CORE_API FInverseRotationMatrix : public FMatrix
{
	explicit FInverseRotationMatrix(const FRotator& Rot);
};

/** A perspective projection with reversed depth (1 at the near plane, towards 0 far away). Without MaxZ, or
 *  with MaxZ equal to MinZ, the far plane is at infinity. */
struct CORE_API FReversedZPerspectiveMatrix : public FMatrix
{
	FReversedZPerspectiveMatrix(double HalfFOV, double Width, double Height, double MinZ, double MaxZ);
	FReversedZPerspectiveMatrix(double HalfFOV, double Width, double Height, double MinZ)
		: FReversedZPerspectiveMatrix(HalfFOV, Width, Height, MinZ, MinZ)
	{
	}
};
