// FMovieSceneSequenceID: identifies a sequence inside the hierarchy of a root sequence (Root is 0).
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSequenceID.generated.h"

USTRUCT()
struct FMovieSceneSequenceID
{
	GENERATED_BODY()

	FMovieSceneSequenceID()
		: Value(uint32(-1))
	{
	}

	explicit FMovieSceneSequenceID(uint32 InValue)
		: Value(InValue)
	{
	}

	uint32 GetInternalValue() const { return Value; }

	/** The id of this sequence seen from the parent: Root keeps the parent's id, others combine with it. */
	FMovieSceneSequenceID AccumulateParentID(FMovieSceneSequenceID InParentID) const
	{
		return Value == 0 ? InParentID : FMovieSceneSequenceID(HashCombine(Value, InParentID.Value));
	}

	bool operator==(FMovieSceneSequenceID Other) const { return Value == Other.Value; }
	bool operator!=(FMovieSceneSequenceID Other) const { return Value != Other.Value; }
	bool operator<(FMovieSceneSequenceID Other) const { return Value < Other.Value; }
	friend uint32 GetTypeHash(FMovieSceneSequenceID In) { return GetTypeHash(In.Value); }

private:
	UPROPERTY()
	uint32 Value;
};

/** How sequence ids are passed around (by value). */
using FMovieSceneSequenceIDRef = FMovieSceneSequenceID;

namespace MovieSceneSequenceID
{
	inline const FMovieSceneSequenceID Invalid(uint32(-1));
	inline const FMovieSceneSequenceID Root(0);
}

template <>
struct TStructOpsTypeTraits<FMovieSceneSequenceID> : public TStructOpsTypeTraitsBase2<FMovieSceneSequenceID>
{
	enum
	{
		WithIdenticalViaEquality = true,
	};
};
