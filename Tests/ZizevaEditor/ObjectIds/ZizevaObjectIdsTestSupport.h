// Builders of the object-id suites: shapes and candidates in one line each.
#pragma once

#include "CoreMinimal.h"
#include "ObjectIds/ZizevaIdCandidate.h"

namespace ZizevaObjectIdsTest
{
	inline FZizevaIdShape Shape(double MinX, double MinY, double MaxX, double MaxY, float Near, float Far)
	{
		FZizevaIdShape Result;
		Result.Box = FBox2D(FVector2D(MinX, MinY), FVector2D(MaxX, MaxY));
		Result.NearDepth = Near;
		Result.FarDepth = Far;
		return Result;
	}

	inline FZizevaIdCandidate Candidate(const TCHAR* Path, EZizevaIdKind Kind = EZizevaIdKind::Automatic, float PriorShare = 0.f)
	{
		FZizevaIdCandidate Result;
		Result.Path = Path;
		Result.Kind = Kind;
		Result.PriorShare = PriorShare;
		return Result;
	}

	/** A candidate that a pass measured: Pixels of a million-pixel map. */
	inline FZizevaIdCandidate Measured(const TCHAR* Path, EZizevaIdKind Kind, int32 Pixels, float PriorShare = 0.f)
	{
		FZizevaIdCandidate Result = Candidate(Path, Kind, PriorShare);
		Result.bMeasured = true;
		Result.Pixels = Pixels;
		Result.Share = float(Pixels / 1000000.0);
		return Result;
	}
}
