// FTransform: a rotation, a translation and a 3D scale. A point is scaled, then rotated, then translated.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"
#include "Math/Quat.h"
#include "Math/Rotator.h"
#include "Math/Vector.h"

namespace UE::Math
{
	// Carries points, directions and rotations out of a local space and back, using a quaternion,
	// an offset and a scale for each axis. The forward methods scale before they rotate, and the
	// inverse position method undoes the steps in the opposite order. Composition, inversion and
	// relative transforms build on the same three parts, so a change to the order in one must be
	// made in all. The quaternion is kept as given and is not normalized here.
	template <typename T>
	struct TTransform
	{
		/** No rotation, no translation, scale 1. */
		static const TTransform Identity;

		TTransform()
			: Rotation(TQuat<T>::Identity)
			, Translation(TVector<T>::ZeroVector)
			, Scale3D(TVector<T>::OneVector)
		{
		}

		explicit TTransform(const TVector<T>& InTranslation)
			: Rotation(TQuat<T>::Identity)
			, Translation(InTranslation)
			, Scale3D(TVector<T>::OneVector)
		{
		}

		TTransform(const TQuat<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>::OneVector)
			: Rotation(InRotation)
			, Translation(InTranslation)
			, Scale3D(InScale3D)
		{
		}

		// The angles are not kept, so Rotator() may return an equivalent set: a yaw of 270 comes
		// back as -90.
		TTransform(const TRotator<T>& InRotation, const TVector<T>& InTranslation, const TVector<T>& InScale3D = TVector<T>::OneVector)
			: Rotation(InRotation.Quaternion())
			, Translation(InTranslation)
			, Scale3D(InScale3D)
		{
		}

		TVector<T> GetLocation() const { return Translation; }
		TVector<T> GetTranslation() const { return Translation; }
		TQuat<T> GetRotation() const { return Rotation; }
		TRotator<T> Rotator() const { return Rotation.Rotator(); }
		TVector<T> GetScale3D() const { return Scale3D; }
		void SetLocation(const TVector<T>& InLocation) { Translation = InLocation; }
		void SetTranslation(const TVector<T>& InTranslation) { Translation = InTranslation; }
		void SetRotation(const TQuat<T>& InRotation) { Rotation = InRotation; }
		void SetScale3D(const TVector<T>& InScale3D) { Scale3D = InScale3D; }

		// With scale 2, yaw 90 and translation (10, 0, 0), the point (1, 0, 0) becomes (2, 0, 0),
		// then (0, 2, 0), then (10, 2, 0).
		TVector<T> TransformPosition(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V) + Translation; }
		// A direction has no position, so the translation is left out; the scale still changes its
		// length.
		TVector<T> TransformVector(const TVector<T>& V) const { return Rotation.RotateVector(Scale3D * V); }
		TVector<T> TransformVectorNoScale(const TVector<T>& V) const { return Rotation.RotateVector(V); }
		// Undoes the offset first and the scale last. An axis with zero scale comes back as 0,
		// since its original value is lost.
		TVector<T> InverseTransformPosition(const TVector<T>& V) const { return Rotation.UnrotateVector(V - Translation) * SafeReciprocal(); }
		TQuat<T> TransformRotation(const TQuat<T>& Q) const { return Rotation * Q; }

		/** The transform back (exact for uniform scales). */
		TTransform Inverse() const
		{
			const TQuat<T> InverseRotation = Rotation.Inverse();
			const TVector<T> InverseScale = SafeReciprocal();
			// Undoing needs the rotation removed before the scale, but a transform scales first.
			// The two orders agree when the scale is uniform.
			return TTransform(InverseRotation, InverseRotation.RotateVector(-Translation) * InverseScale, InverseScale);
		}

		/** A * B applies A first, then B. */
		TTransform operator*(const TTransform& B) const
		{
			// This translation is carried through B like any point: (1, 0, 0) under B with scale 2
			// and translation (5, 0, 0) gives (7, 0, 0).
			return TTransform(B.Rotation * Rotation, B.Rotation.RotateVector(B.Scale3D * Translation) + B.Translation, Scale3D * B.Scale3D);
		}

		/** This transform seen from Other's space: this * Other.Inverse(). */
		TTransform GetRelativeTransform(const TTransform& Other) const { return *this * Other.Inverse(); }

		bool Equals(const TTransform& Other, T Tolerance = T(UE_KINDA_SMALL_NUMBER)) const
		{
			return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) && Scale3D.Equals(Other.Scale3D, Tolerance);
		}

		bool operator==(const TTransform& Other) const { return Rotation == Other.Rotation && Translation == Other.Translation && Scale3D == Other.Scale3D; }
		bool operator!=(const TTransform& Other) const { return !(*this == Other); }

	private:
		TVector<T> SafeReciprocal() const
		{
			// A scale of (2, 0, 4) gives (0.5, 0, 0.25): the flat axis yields 0, which keeps
			// infinities out of the inverse.
			auto Reciprocal = [](T Value) { return FMath::Abs(Value) <= T(UE_SMALL_NUMBER) ? T(0) : T(1) / Value; };
			return TVector<T>(Reciprocal(Scale3D.X), Reciprocal(Scale3D.Y), Reciprocal(Scale3D.Z));
		}

		TQuat<T> Rotation;
		TVector<T> Translation;
		TVector<T> Scale3D;
	};

	template <typename T>
	inline const TTransform<T> TTransform<T>::Identity;
}

using FTransform = UE::Math::TTransform<double>;
