// FPlane: a plane as its normal (X, Y, Z) and W, holding the points P with Normal | P == W. PlaneDot is
// positive on the side the normal points to.
#pragma once

#include "CoreTypes.h"
#include "Math/Vector.h"

struct FPlane : public FVector
{
	double W = 0.0;

	FPlane() = default;
	FPlane(double InX, double InY, double InZ, double InW)
		: FVector(InX, InY, InZ)
		, W(InW)
	{
	}
	FPlane(const FVector& InNormal, double InW)
		: FVector(InNormal)
		, W(InW)
	{
	}

	/** Signed distance of P from the plane, in units of the normal's length. */
	[[nodiscard]] double PlaneDot(const FVector& P) const { return X * P.X + Y * P.Y + Z * P.Z - W; }
};
