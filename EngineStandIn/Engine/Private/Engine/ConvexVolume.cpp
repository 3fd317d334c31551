#include "ConvexVolume.h"

bool FConvexVolume::IntersectBox(const FVector& Origin, const FVector& Extent) const
{
	for (const FPlane& Plane : Planes)
	{
		const double PushOut = FMath::Abs(Extent.X * Plane.X) + FMath::Abs(Extent.Y * Plane.Y) + FMath::Abs(Extent.Z * Plane.Z);
		if (Plane.PlaneDot(Origin) > PushOut)
		{
			return false;
		}
	}
	return true;
}

void GetViewFrustumBounds(FConvexVolume& OutResult, const FMatrix& ViewProjectionMatrix, bool bUseNearPlane)
{
	OutResult.Planes.Empty(6);
	FPlane Plane;
	if (bUseNearPlane && ViewProjectionMatrix.GetFrustumNearPlane(Plane))
	{
		OutResult.Planes.Add(Plane);
	}
	if (ViewProjectionMatrix.GetFrustumLeftPlane(Plane))
	{
		OutResult.Planes.Add(Plane);
	}
	if (ViewProjectionMatrix.GetFrustumRightPlane(Plane))
	{
		OutResult.Planes.Add(Plane);
	}
	if (ViewProjectionMatrix.GetFrustumTopPlane(Plane))
	{
		OutResult.Planes.Add(Plane);
	}
	if (ViewProjectionMatrix.GetFrustumBottomPlane(Plane))
	{
		OutResult.Planes.Add(Plane);
	}
	if (ViewProjectionMatrix.GetFrustumFarPlane(Plane))
	{
		OutResult.Planes.Add(Plane);
	}
	OutResult.Init();
}
