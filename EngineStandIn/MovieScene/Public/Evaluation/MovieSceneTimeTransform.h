// FMovieSceneTimeTransform: the linear map from an outer sequence's time to an inner one,
// Inner = Offset + Outer * TimeScale.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameTime.h"
#include "MovieSceneTimeTransform.generated.h"

USTRUCT()
struct FMovieSceneTimeTransform
{
	GENERATED_BODY()

	FMovieSceneTimeTransform()
		: TimeScale(1.f)
		, Offset(0)
	{
	}

	explicit FMovieSceneTimeTransform(FFrameTime InOffset, float InTimeScale = 1.f)
		: TimeScale(InTimeScale)
		, Offset(InOffset)
	{
	}

	bool IsIdentity() const { return TimeScale == 1.f && Offset == FFrameTime(0); }
	/** The transform back; the identity when the scale is 0. */
	FMovieSceneTimeTransform Inverse() const
	{
		if (TimeScale == 0.f)
		{
			return FMovieSceneTimeTransform();
		}
		return FMovieSceneTimeTransform(-Offset / (double)TimeScale, 1.f / TimeScale);
	}

	bool operator==(const FMovieSceneTimeTransform& Other) const { return TimeScale == Other.TimeScale && Offset == Other.Offset; }

	UPROPERTY()
	float TimeScale;

	UPROPERTY()
	FFrameTime Offset;
};

/** InTime mapped through the transform: Offset + InTime * TimeScale. */
inline FFrameTime operator*(FFrameTime InTime, const FMovieSceneTimeTransform& RHS)
{
	return RHS.Offset + InTime * (double)RHS.TimeScale;
}

/** LHS * RHS maps a time through RHS, then through LHS. */
inline FMovieSceneTimeTransform operator*(const FMovieSceneTimeTransform& LHS, const FMovieSceneTimeTransform& RHS)
{
	return FMovieSceneTimeTransform(LHS.Offset + RHS.Offset * (double)LHS.TimeScale, LHS.TimeScale * RHS.TimeScale);
}
