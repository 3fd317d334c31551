#include "MovieSceneSection.h"

#include "MovieScene.h"
#include "MovieSceneTrack.h"

UMovieSceneSection::UMovieSceneSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	SectionRange.Value = TRange<FFrameNumber>(FFrameNumber(0));
}

bool UMovieSceneSection::IsReadOnly() const
{
	if (IsLocked())
	{
		return true;
	}
#if WITH_EDITORONLY_DATA
	const UMovieScene* MovieScene = GetTypedOuter<UMovieScene>();
	return MovieScene && MovieScene->IsReadOnly();
#else
	return false;
#endif
}

bool UMovieSceneSection::TryModify(bool bAlwaysMarkDirty)
{
	if (IsReadOnly())
	{
		return false;
	}
	Modify(bAlwaysMarkDirty);
	return true;
}

void UMovieSceneSection::SetRange(const TRange<FFrameNumber>& NewRange)
{
	checkf(NewRange.GetLowerBound().IsOpen() || NewRange.GetUpperBound().IsOpen() || NewRange.GetLowerBoundValue() <= NewRange.GetUpperBoundValue(),
		TEXT("A section's range cannot end before it starts"));
	if (TryModify())
	{
		SectionRange.Value = NewRange;
	}
}

FFrameNumber UMovieSceneSection::GetInclusiveStartFrame() const
{
	const TRangeBound<FFrameNumber> Lower = SectionRange.Value.GetLowerBound();
	return Lower.IsInclusive() ? Lower.GetValue() : Lower.GetValue() + 1;
}

FFrameNumber UMovieSceneSection::GetExclusiveEndFrame() const
{
	const TRangeBound<FFrameNumber> Upper = SectionRange.Value.GetUpperBound();
	return Upper.IsInclusive() ? Upper.GetValue() + 1 : Upper.GetValue();
}

void UMovieSceneSection::SetStartFrame(TRangeBound<FFrameNumber> NewStartFrame)
{
	if (!TryModify())
	{
		return;
	}
	const TRangeBound<FFrameNumber> Upper = SectionRange.Value.GetUpperBound();
	if (Upper.IsOpen() || NewStartFrame.IsOpen() || NewStartFrame.GetValue() <= Upper.GetValue())
	{
		SectionRange.Value.SetLowerBound(NewStartFrame);
	}
	else
	{
		// A start after the end is clamped to the end.
		SectionRange.Value.SetLowerBound(TRangeBound<FFrameNumber>::FlipInclusion(Upper));
	}
}

void UMovieSceneSection::SetEndFrame(TRangeBound<FFrameNumber> NewEndFrame)
{
	if (!TryModify())
	{
		return;
	}
	const TRangeBound<FFrameNumber> Lower = SectionRange.Value.GetLowerBound();
	if (Lower.IsOpen() || NewEndFrame.IsOpen() || Lower.GetValue() <= NewEndFrame.GetValue())
	{
		SectionRange.Value.SetUpperBound(NewEndFrame);
	}
	else
	{
		// An end before the start is clamped to the start.
		SectionRange.Value.SetUpperBound(TRangeBound<FFrameNumber>::FlipInclusion(Lower));
	}
}

void UMovieSceneSection::SetIsActive(bool bInIsActive)
{
	bIsActive = bInIsActive;
}

void UMovieSceneSection::SetIsLocked(bool bInIsLocked)
{
	bIsLocked = bInIsLocked;
}

void UMovieSceneSection::SetRowIndex(int32 NewRowIndex)
{
	RowIndex = NewRowIndex;
}

void UMovieSceneSection::SetOverlapPriority(int32 NewPriority)
{
	OverlapPriority = NewPriority;
}

void UMovieSceneSection::SetBlendType(EMovieSceneBlendType InBlendType)
{
	if (GetSupportedBlendTypes().Contains(InBlendType))
	{
		BlendType = InBlendType;
	}
}

FMovieSceneBlendTypeField UMovieSceneSection::GetSupportedBlendTypes() const
{
	const UMovieSceneTrack* Track = GetTypedOuter<UMovieSceneTrack>();
	return Track ? Track->GetSupportedBlendTypes() : FMovieSceneBlendTypeField::None();
}

void UMovieSceneSection::MoveSection(FFrameNumber DeltaTime)
{
	if (!TryModify())
	{
		return;
	}
	if (SectionRange.Value.HasLowerBound())
	{
		SectionRange.Value.SetLowerBoundValue(SectionRange.Value.GetLowerBoundValue() + DeltaTime);
	}
	if (SectionRange.Value.HasUpperBound())
	{
		SectionRange.Value.SetUpperBoundValue(SectionRange.Value.GetUpperBoundValue() + DeltaTime);
	}
}

namespace
{
	/** The frame of a qualified time in the section's tick resolution. */
	FFrameNumber FrameOf(const UMovieSceneSection& Section, FQualifiedFrameTime Time)
	{
		const UMovieScene* MovieScene = Section.GetTypedOuter<UMovieScene>();
		if (MovieScene && MovieScene->GetTickResolution() != Time.Rate && Time.Rate.IsValid() && Time.Rate.Numerator > 0)
		{
			return Time.ConvertTo(MovieScene->GetTickResolution()).GetFrame();
		}
		return Time.Time.GetFrame();
	}
}

void UMovieSceneSection::TrimSection(FQualifiedFrameTime TrimTime, bool bTrimLeft, bool bDeleteKeys)
{
	const FFrameNumber TrimFrame = FrameOf(*this, TrimTime);
	if (!SectionRange.Value.Contains(TrimFrame))
	{
		return;
	}
	SetFlags(RF_Transactional);
	if (!TryModify())
	{
		return;
	}
	if (bTrimLeft)
	{
		SectionRange.Value.SetLowerBound(TRangeBound<FFrameNumber>::Inclusive(TrimFrame));
	}
	else
	{
		SectionRange.Value.SetUpperBound(TRangeBound<FFrameNumber>::Exclusive(TrimFrame));
	}
}

UMovieSceneSection* UMovieSceneSection::SplitSection(FQualifiedFrameTime SplitTime, bool bDeleteKeys)
{
	const FFrameNumber SplitFrame = FrameOf(*this, SplitTime);
	if (!SectionRange.Value.Contains(SplitFrame))
	{
		return nullptr;
	}
	SetFlags(RF_Transactional);
	UMovieSceneTrack* Track = Cast<UMovieSceneTrack>(GetOuter());
	if (!Track || !TryModify())
	{
		return nullptr;
	}
	Track->Modify();
	UMovieSceneSection* NewSection = DuplicateObject<UMovieSceneSection>(this, Track);
	check(NewSection);
	Track->AddSection(*NewSection);
	NewSection->TrimSection(SplitTime, true, bDeleteKeys);
	TrimSection(SplitTime, false, bDeleteKeys);
	return NewSection;
}
