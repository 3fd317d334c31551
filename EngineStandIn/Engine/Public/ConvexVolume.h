// FConvexVolume: the space inside a set of planes whose normals point outwards; the view frustum of a
// camera is one.
#pragma once

#include "CoreMinimal.h"
#include "Math/Matrix.h"
#include "Math/Plane.h"

struct ENGINE_API FConvexVolume
{
	TArray<FPlane> Planes;

	FConvexVolume() = default;
	explicit FConvexVolume(const TArray<FPlane>& InPlanes)
		: Planes(InPlanes)
	{
	}

	/** Prepares the planes for the tests (nothing to prepare here). */
	void Init() {}

	/** False when the box (centre and half size) lies wholly outside one of the planes. */
	bool IntersectBox(const FVector& Origin, const FVector& Extent) const;
};

/** The frustum of a view-projection matrix: left, right, top, bottom and far planes, and the near plane
 *  first when asked for. */
ENGINE_API void GetViewFrustumBounds(FConvexVolume& OutResult, const FMatrix& ViewProjectionMatrix, bool bUseNearPlane);
