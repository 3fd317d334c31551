#include "Sections/MovieSceneSubSection.h"

#include "MovieScene.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneSequence.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "StandIn/StandInMovieScene.h"

#define LOCTEXT_NAMESPACE "MovieSceneSubTrack"

UMovieSceneSubSection::UMovieSceneSubSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMovieSceneSequence* UMovieSceneSubSection::GetSequence() const
{
	return SubSequence;
}

void UMovieSceneSubSection::SetSequence(UMovieSceneSequence* Sequence)
{
	if (TryModify())
	{
		SubSequence = Sequence;
	}
}

FMovieSceneSequenceID UMovieSceneSubSection::GetSequenceID() const
{
	FString FullPath = GetPathName();
	if (SubSequence)
	{
		FullPath += TEXT(" / ");
		FullPath += SubSequence->GetPathName();
	}
	return FMovieSceneSequenceID(GetTypeHash(FullPath));
}

FMovieSceneSequenceTransform UMovieSceneSubSection::OuterToInnerTransform() const
{
	const UMovieScene* InnerMovieScene = SubSequence ? SubSequence->GetMovieScene() : nullptr;
	const UMovieScene* OuterMovieScene = GetTypedOuter<UMovieScene>();
	if (!InnerMovieScene || !OuterMovieScene || !HasStartFrame() || !InnerMovieScene->GetPlaybackRange().HasLowerBound())
	{
		return FMovieSceneSequenceTransform();
	}
	const FFrameRate InnerRate = InnerMovieScene->GetTickResolution();
	const FFrameRate OuterRate = OuterMovieScene->GetTickResolution();
	const double RateScale = InnerRate == OuterRate ? 1.0 : InnerRate.AsDecimal() / OuterRate.AsDecimal();
	const FFrameNumber InnerStart = InnerMovieScene->GetPlaybackRange().GetLowerBoundValue() + Parameters.StartFrameOffset;
	const FFrameNumber OuterStart = GetInclusiveStartFrame();

	// Inner = InnerStart + (Outer - OuterStart) * Scale
	const FMovieSceneTimeTransform Placement = FMovieSceneTimeTransform(FFrameTime(InnerStart))
		* FMovieSceneTimeTransform(FFrameTime(0), (float)(Parameters.TimeScale * RateScale))
		* FMovieSceneTimeTransform(FFrameTime(-OuterStart));
	return FMovieSceneSequenceTransform(Placement);
}

// ---------------------------------------------------------------------------------------------------

UMovieSceneSubTrack::UMovieSceneSubTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMovieSceneSubSection* UMovieSceneSubTrack::AddSequence(UMovieSceneSequence* Sequence, FFrameNumber StartTime, int32 Duration)
{
	return AddSequenceOnRow(Sequence, StartTime, Duration, INDEX_NONE);
}

UMovieSceneSubSection* UMovieSceneSubTrack::AddSequenceOnRow(UMovieSceneSequence* Sequence, FFrameNumber StartTime, int32 Duration, int32 RowIndex)
{
	Modify();
	UMovieSceneSubSection* NewSection = Cast<UMovieSceneSubSection>(CreateNewSection());
	if (!NewSection)
	{
		return nullptr;
	}
	const TRange<FFrameNumber> Range(StartTime, StartTime + FMath::Max(Duration, 1));
	NewSection->SetSequence(Sequence);
	NewSection->SetRange(Range);
	NewSection->SetRowIndex(RowIndex == INDEX_NONE ? MovieSceneHelpers::FindNextAvailableRowIndex(GetAllSections(), Range) : RowIndex);
	AddSection(*NewSection);
	return NewSection;
}

bool UMovieSceneSubTrack::ContainsSequence(const UMovieSceneSequence& Sequence, bool Recursively) const
{
	for (const UMovieSceneSection* Section : Sections)
	{
		const UMovieSceneSubSection* SubSection = Cast<UMovieSceneSubSection>(Section);
		const UMovieSceneSequence* Inner = SubSection ? SubSection->GetSequence() : nullptr;
		if (!Inner)
		{
			continue;
		}
		if (Inner == &Sequence)
		{
			return true;
		}
		const UMovieScene* InnerMovieScene = Recursively ? Inner->GetMovieScene() : nullptr;
		if (!InnerMovieScene)
		{
			continue;
		}
		for (const UMovieSceneTrack* Track : InnerMovieScene->GetTracks())
		{
			const UMovieSceneSubTrack* SubTrack = Cast<UMovieSceneSubTrack>(Track);
			if (SubTrack && SubTrack->ContainsSequence(Sequence, true))
			{
				return true;
			}
		}
	}
	return false;
}

bool UMovieSceneSubTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() == UMovieSceneSubSection::StaticClass();
}

UMovieSceneSection* UMovieSceneSubTrack::CreateNewSection()
{
	return NewObject<UMovieSceneSubSection>(this, NAME_None, RF_Transactional);
}

#if WITH_EDITOR
FText UMovieSceneSubTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Subsequences");
}
#endif

#undef LOCTEXT_NAMESPACE

UMovieSceneSequence* StandInMovieScene::GetSequence(const UMovieSceneSubSection* Section)
{
	return Section->GetSequence();
}

void StandInMovieScene::SetSequence(UMovieSceneSubSection* Section, UMovieSceneSequence* Sequence)
{
	Section->SetSequence(Sequence);
}
