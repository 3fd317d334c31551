// Time transforms between a sequence and the sequences inside it: the linear part (see
// MovieSceneTimeTransform.h) followed by any nested (looping) transforms.
#pragma once

#include "CoreMinimal.h"
#include "Evaluation/MovieSceneTimeTransform.h"
#include "MovieSceneSequenceTransform.generated.h"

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
	MOVIESCENE_API FFrameTime TransformTime(FFrameTime InTime) const;

	/** A * B maps a time through B, then through A (linear parts only compose this way). */
	friend FMovieSceneSequenceTransform operator*(const FMovieSceneSequenceTransform& A, const FMovieSceneSequenceTransform& B)
	{
		FMovieSceneSequenceTransform Result(A.LinearTransform * B.LinearTransform);
		Result.NestedTransforms = B.NestedTransforms;
		Result.NestedTransforms.Append(A.NestedTransforms);
		return Result;
	}

	bool operator==(const FMovieSceneSequenceTransform& Other) const { return LinearTransform == Other.LinearTransform && NestedTransforms == Other.NestedTransforms; }

	/** InTime mapped through the transform: the same as TransformTime. */
	friend FFrameTime operator*(FFrameTime InTime, const FMovieSceneSequenceTransform& RHS) { return RHS.TransformTime(InTime); }

	UPROPERTY()
	FMovieSceneTimeTransform LinearTransform;

	UPROPERTY()
	TArray<FMovieSceneNestedSequenceTransform> NestedTransforms;
};
