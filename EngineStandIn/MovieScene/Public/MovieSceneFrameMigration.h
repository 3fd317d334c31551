// FMovieSceneFrameRange: the stored form of a range of frames (a section's range, a playback range).
#pragma once

#include "CoreMinimal.h"
#include "Math/Range.h"
#include "Misc/FrameNumber.h"
#include "MovieSceneFrameMigration.generated.h"

USTRUCT()
struct MOVIESCENE_API FMovieSceneFrameRange
{
	GENERATED_BODY()

	FMovieSceneFrameRange() = default;
	FMovieSceneFrameRange(const TRange<FFrameNumber>& InValue)
		: Value(InValue)
	{
	}

	TRangeBound<FFrameNumber> GetLowerBound() const { return Value.GetLowerBound(); }
	TRangeBound<FFrameNumber> GetUpperBound() const { return Value.GetUpperBound(); }
	FFrameNumber GetLowerBoundValue() const { return Value.GetLowerBoundValue(); }
	FFrameNumber GetUpperBoundValue() const { return Value.GetUpperBoundValue(); }
	bool HasLowerBound() const { return Value.HasLowerBound(); }
	bool HasUpperBound() const { return Value.HasUpperBound(); }

	bool operator==(const FMovieSceneFrameRange& Other) const { return Value == Other.Value; }
	bool operator!=(const FMovieSceneFrameRange& Other) const { return Value != Other.Value; }

	/** The range; an empty range reads [0, 0). */
	TRange<FFrameNumber> Value;
};

template <>
struct TStructOpsTypeTraits<FMovieSceneFrameRange> : public TStructOpsTypeTraitsBase2<FMovieSceneFrameRange>
{
	enum
	{
		WithIdenticalViaEquality = true,
	};
};
