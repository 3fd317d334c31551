#include "Math/Matrix.h"

#include "Math/Rotator.h"
#include "Math/UnrealMathUtility.h"

#include <cmath>

namespace
{
	/** The plane a.xyz | P + a.w >= 0 as an FPlane whose positive side is outside: normal -a.xyz, W a.w,
	 *  normalised. */
	bool MakeFrustumPlane(double A, double B, double C, double D, FPlane& OutPlane)
	{
		const double Length = std::sqrt(A * A + B * B + C * C);
		if (Length <= UE_SMALL_NUMBER)
		{
			return false;
		}
		OutPlane = FPlane(-A / Length, -B / Length, -C / Length, D / Length);
		return true;
	}

	/** Column C of the matrix plus Sign times column K (K < 0: column C alone). */
	bool ColumnPlane(const FMatrix& Matrix, int32 C, int32 K, double Sign, FPlane& OutPlane)
	{
		double V[4];
		for (int32 Row = 0; Row < 4; ++Row)
		{
			V[Row] = Matrix.M[Row][C] + (K >= 0 ? Sign * Matrix.M[Row][K] : 0.0);
		}
		return MakeFrustumPlane(V[0], V[1], V[2], V[3], OutPlane);
	}
}

const FMatrix FMatrix::Identity(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(0, 0, 0, 1));

FMatrix::FMatrix(const FPlane& InX, const FPlane& InY, const FPlane& InZ, const FPlane& InW)
{
	const FPlane* Rows[4] = {&InX, &InY, &InZ, &InW};
	for (int32 Row = 0; Row < 4; ++Row)
	{
		M[Row][0] = Rows[Row]->X;
		M[Row][1] = Rows[Row]->Y;
		M[Row][2] = Rows[Row]->Z;
		M[Row][3] = Rows[Row]->W;
	}
}

FMatrix FMatrix::operator*(const FMatrix& Other) const
{
	FMatrix Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			double Sum = 0.0;
			for (int32 K = 0; K < 4; ++K)
			{
				Sum += M[Row][K] * Other.M[K][Column];
			}
			Result.M[Row][Column] = Sum;
		}
	}
	return Result;
}

bool FMatrix::operator==(const FMatrix& Other) const
{
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			if (M[Row][Column] != Other.M[Row][Column])
			{
				return false;
			}
		}
	}
	return true;
}

FVector FMatrix::TransformPosition(const FVector& P, double* OutW) const
{
	double Out[4];
	for (int32 Column = 0; Column < 4; ++Column)
	{
		Out[Column] = P.X * M[0][Column] + P.Y * M[1][Column] + P.Z * M[2][Column] + M[3][Column];
	}
	if (OutW)
	{
		*OutW = Out[3];
	}
	return FVector(Out[0], Out[1], Out[2]);
}

FMatrix FMatrix::GetTransposed() const
{
	FMatrix Result;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		for (int32 Column = 0; Column < 4; ++Column)
		{
			Result.M[Row][Column] = M[Column][Row];
		}
	}
	return Result;
}

bool FMatrix::GetFrustumNearPlane(FPlane& OutPlane) const
{
	return ColumnPlane(*this, 2, -1, 0.0, OutPlane);
}

bool FMatrix::GetFrustumFarPlane(FPlane& OutPlane) const
{
	return ColumnPlane(*this, 3, 2, -1.0, OutPlane);
}

bool FMatrix::GetFrustumLeftPlane(FPlane& OutPlane) const
{
	return ColumnPlane(*this, 3, 0, 1.0, OutPlane);
}

bool FMatrix::GetFrustumRightPlane(FPlane& OutPlane) const
{
	return ColumnPlane(*this, 3, 0, -1.0, OutPlane);
}

bool FMatrix::GetFrustumTopPlane(FPlane& OutPlane) const
{
	return ColumnPlane(*this, 3, 1, -1.0, OutPlane);
}

bool FMatrix::GetFrustumBottomPlane(FPlane& OutPlane) const
{
	return ColumnPlane(*this, 3, 1, 1.0, OutPlane);
}

FTranslationMatrix::FTranslationMatrix(const FVector& Delta)
	: FMatrix(FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0), FPlane(Delta.X, Delta.Y, Delta.Z, 1))
{
}

FRotationMatrix::FRotationMatrix(const FRotator& Rot)
	: FMatrix(FPlane(Rot.RotateVector(FVector(1, 0, 0)), 0), FPlane(Rot.RotateVector(FVector(0, 1, 0)), 0), FPlane(Rot.RotateVector(FVector(0, 0, 1)), 0), FPlane(0, 0, 0, 1))
{
}

FInverseRotationMatrix::FInverseRotationMatrix(const FRotator& Rot)
	: FMatrix(FRotationMatrix(Rot).GetTransposed())
{
}

FReversedZPerspectiveMatrix::FReversedZPerspectiveMatrix(double HalfFOV, double Width, double Height, double MinZ, double MaxZ)
{
	const double InvTan = 1.0 / std::tan(HalfFOV);
	M[0][0] = InvTan;
	M[1][1] = Width * InvTan / Height;
	if (MaxZ == MinZ)
	{
		M[2][3] = 1.0;
		M[3][2] = MinZ;
	}
	else
	{
		M[2][2] = MinZ / (MinZ - MaxZ);
		M[2][3] = 1.0;
		M[3][2] = -MaxZ * MinZ / (MinZ - MaxZ);
	}
}
