#include "Channels/MovieSceneDoubleChannel.h"

int32 FMovieSceneDoubleChannel::AddLinearKey(FFrameNumber InTime, double InValue)
{
	int32 Index = 0;
	while (Index < Times.Num() && Times[Index] < InTime)
	{
		++Index;
	}
	if (Index < Times.Num() && Times[Index] == InTime)
	{
		Values[Index].Value = InValue;
		return Index;
	}
	Times.Insert(InTime, Index);
	Values.Insert(FMovieSceneDoubleValue(InValue), Index);
	return Index;
}

bool FMovieSceneDoubleChannel::Evaluate(FFrameTime InTime, double& OutValue) const
{
	if (Times.Num() == 0)
	{
		if (bHasDefaultValue)
		{
			OutValue = DefaultValue;
		}
		return bHasDefaultValue;
	}
	const double Time = InTime.AsDecimal();
	if (Time <= double(Times[0].Value))
	{
		OutValue = Values[0].Value;
		return true;
	}
	if (Time >= double(Times.Last().Value))
	{
		OutValue = Values.Last().Value;
		return true;
	}
	int32 Next = 1;
	while (double(Times[Next].Value) < Time)
	{
		++Next;
	}
	const double From = double(Times[Next - 1].Value);
	const double To = double(Times[Next].Value);
	const double Alpha = (Time - From) / (To - From);
	OutValue = Values[Next - 1].Value + (Values[Next].Value - Values[Next - 1].Value) * Alpha;
	return true;
}

void FMovieSceneDoubleChannel::SetDefault(double InDefaultValue)
{
	DefaultValue = InDefaultValue;
	bHasDefaultValue = true;
}

TOptional<double> FMovieSceneDoubleChannel::GetDefault() const
{
	return bHasDefaultValue ? TOptional<double>(DefaultValue) : TOptional<double>();
}

void FMovieSceneDoubleChannel::RemoveDefault()
{
	bHasDefaultValue = false;
}

void FMovieSceneDoubleChannel::Reset()
{
	Times.Reset();
	Values.Reset();
	RemoveDefault();
}
