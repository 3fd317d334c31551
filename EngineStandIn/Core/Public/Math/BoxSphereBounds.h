// FBoxSphereBounds: a box (origin and half size) and the sphere around it, the bounds of a component.
#pragma once

#include "CoreTypes.h"
#include "Math/Box.h"
#include "Math/Transform.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// Pairs a box with a sphere about the same origin. Built from a box, the radius is the length
	// of the half size, so the sphere reaches the corners; the three-value constructor stores
	// whatever radius it is given.
	template <typename T>
	struct TBoxSphereBounds
	{
		TVector<T> Origin;
		TVector<T> BoxExtent;
		T SphereRadius;

		TBoxSphereBounds()
			: Origin(T(0))
			, BoxExtent(T(0))
			, SphereRadius(T(0))
		{
		}

		TBoxSphereBounds(const TVector<T>& InOrigin, const TVector<T>& InBoxExtent, T InSphereRadius)
			: Origin(InOrigin)
			, BoxExtent(InBoxExtent)
			, SphereRadius(InSphereRadius)
		{
		}

		explicit TBoxSphereBounds(const TBox<T>& Box)
		{
			Box.GetCenterAndExtents(Origin, BoxExtent);
			// A half size of (3, 4, 0) gives radius 5.
			SphereRadius = BoxExtent.Size();
		}

		TBox<T> GetBox() const { return TBox<T>(Origin - BoxExtent, Origin + BoxExtent); }
		// Zero gives the minimum corner, and any other value the maximum.
		TVector<T> GetBoxExtrema(uint32 Extrema) const { return Extrema ? Origin + BoxExtent : Origin - BoxExtent; }

		// Goes through the transformed box, so the radius is computed anew and the current
		// SphereRadius has no effect on the result.
		TBoxSphereBounds TransformBy(const TTransform<T>& Transform) const { return TBoxSphereBounds(GetBox().TransformBy(Transform)); }

		bool operator==(const TBoxSphereBounds& Other) const { return Origin == Other.Origin && BoxExtent == Other.BoxExtent && SphereRadius == Other.SphereRadius; }
	};
}

using FBoxSphereBounds = UE::Math::TBoxSphereBounds<double>;
