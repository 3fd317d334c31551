// Time transforms between a sequence and the sequences inside it. A transform maps an outer time to an
// inner one: Inner = Offset + Outer * TimeScale (linear), followed by any nested (looping) transforms.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameTime.h"
#include "MovieSceneSequenceTransform.generated.h"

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
	FFrameTime TransformTime(FFrameTime InTime) const { return Offset + InTime * (double)TimeScale; }
	/** The transform back; the identity when the scale is 0. */
	FMovieSceneTimeTransform Inverse() const
	{
		if (TimeScale == 0.f)
		{
			return FMovieSceneTimeTransform();
		}
		return FMovieSceneTimeTransform(-Offset / (double)TimeScale, 1.f / TimeScale);
	}

	/** A * B maps a time through B, then through A. */
	friend FMovieSceneTimeTransform operator*(const FMovieSceneTimeTransform& A, const FMovieSceneTimeTransform& B)
	{
		return FMovieSceneTimeTransform(A.Offset + B.Offset * (double)A.TimeScale, A.TimeScale * B.TimeScale);
	}

	bool operator==(const FMovieSceneTimeTransform& Other) const { return TimeScale == Other.TimeScale && Offset == Other.Offset; }

	UPROPERTY()
	float TimeScale;

	UPROPERTY()
	FFrameTime Offset;
};

/** A transform that also loops (a warping sub-section): applied after the linear part. */
USTRUCT()
struct FMovieSceneNestedSequenceTransform
{
	GENERATED_BODY()

	UPROPERTY()
	FMovieSceneTimeTransform LinearTransform;

	/** The looping duration in inner ticks, 0 for none. */
	UPROPERTY()
	FFrameNumber Duration;

	bool operator==(const FMovieSceneNestedSequenceTransform& Other) const { return LinearTransform == Other.LinearTransform && Duration == Other.Duration; }
};

USTRUCT()
struct FMovieSceneSequenceTransform
{
	GENERATED_BODY()

	FMovieSceneSequenceTransform() = default;
	explicit FMovieSceneSequenceTransform(FFrameTime InOffset, float InTimeScale = 1.f)
		: LinearTransform(InOffset, InTimeScale)
	{
	}
	explicit FMovieSceneSequenceTransform(const FMovieSceneTimeTransform& InLinearTransform)
		: LinearTransform(InLinearTransform)
	{
	}

	/** No nested transforms: the linear part says it all. */
	bool IsLinear() const { return NestedTransforms.Num() == 0; }
	bool IsIdentity() const { return IsLinear() && LinearTransform.IsIdentity(); }
	float GetTimeScale() const { return LinearTransform.TimeScale; }
	FMovieSceneTimeTransform AsLinear() const { return LinearTransform; }

	/** The inner time of an outer time. */
	FFrameTime TransformTime(FFrameTime InTime) const;

	/** A * B maps a time through B, then through A (linear parts only compose this way). */
	friend FMovieSceneSequenceTransform operator*(const FMovieSceneSequenceTransform& A, const FMovieSceneSequenceTransform& B)
	{
		FMovieSceneSequenceTransform Result(A.LinearTransform * B.LinearTransform);
		Result.NestedTransforms = B.NestedTransforms;
		Result.NestedTransforms.Append(A.NestedTransforms);
		return Result;
	}

	bool operator==(const FMovieSceneSequenceTransform& Other) const { return LinearTransform == Other.LinearTransform && NestedTransforms == Other.NestedTransforms; }

	UPROPERTY()
	FMovieSceneTimeTransform LinearTransform;

	UPROPERTY()
	TArray<FMovieSceneNestedSequenceTransform> NestedTransforms;
};
