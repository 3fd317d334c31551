// FMovieSceneDoubleChannel: a curve of double values keyed on ticks of the owning movie scene's tick
// resolution. Keys are kept sorted by time, one per tick. The value runs linearly between two keys and holds
// the first or last key's value before or after them; a channel without keys gives its default, if it has one.
#pragma once

#include "CoreMinimal.h"
#include "Misc/FrameNumber.h"
#include "Misc/FrameTime.h"
#include "MovieSceneDoubleChannel.generated.h"

/** The value of one key. */
USTRUCT()
struct MOVIESCENE_API FMovieSceneDoubleValue
{
	GENERATED_BODY()

	FMovieSceneDoubleValue() = default;
	explicit FMovieSceneDoubleValue(double InValue)
		: Value(InValue)
	{
	}

	UPROPERTY()
	double Value = 0.0;
};

USTRUCT()
struct MOVIESCENE_API FMovieSceneDoubleChannel
{
	GENERATED_BODY()

	/** A key at InTime that the value runs linearly from to the next key; a key already at InTime takes the
	 *  value. Returns the key's index. */
	int32 AddLinearKey(FFrameNumber InTime, double InValue);

	/** The value at InTime; false when the channel has neither keys nor a default. */
	bool Evaluate(FFrameTime InTime, double& OutValue) const;

	TArrayView<const FFrameNumber> GetTimes() const { return Times; }
	TArrayView<const FMovieSceneDoubleValue> GetValues() const { return Values; }
	int32 GetNumKeys() const { return Times.Num(); }

	void SetDefault(double InDefaultValue);
	TOptional<double> GetDefault() const;
	void RemoveDefault();

	/** Removes every key and the default. */
	void Reset();

private:
	UPROPERTY()
	TArray<FFrameNumber> Times;

	UPROPERTY()
	TArray<FMovieSceneDoubleValue> Values;

	UPROPERTY()
	double DefaultValue = 0.0;

	UPROPERTY()
	bool bHasDefaultValue = false;
};
