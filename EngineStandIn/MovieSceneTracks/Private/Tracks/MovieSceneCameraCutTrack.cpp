#include "Tracks/MovieSceneCameraCutTrack.h"

#include "MovieScene.h"
#include "MovieSceneHelpers.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "StandIn/StandInMovieSceneTracks.h"

#define LOCTEXT_NAMESPACE "MovieSceneCameraCutTrack"

UMovieSceneCameraCutSection::UMovieSceneCameraCutSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMovieSceneCameraCutTrack::UMovieSceneCameraCutTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	SupportedBlendTypes.Add(EMovieSceneBlendType::Absolute);
#if WITH_EDITORONLY_DATA
	TrackTint = FColor(120, 120, 120, 65);
#endif
}

UMovieSceneCameraCutSection* UMovieSceneCameraCutTrack::AddNewCameraCut(const FMovieSceneObjectBindingID& CameraBindingID, FFrameNumber StartTime)
{
	Modify();

	// The cut runs to the next cut's start, else to the end of the playback range.
	TOptional<FFrameNumber> EndTime;
	for (UMovieSceneSection* Section : Sections)
	{
		if (Section && Section->HasStartFrame() && Section->GetInclusiveStartFrame() > StartTime && (!EndTime || Section->GetInclusiveStartFrame() < EndTime.GetValue()))
		{
			EndTime = Section->GetInclusiveStartFrame();
		}
	}
	const UMovieScene* MovieScene = GetTypedOuter<UMovieScene>();
	if (!EndTime && MovieScene && MovieScene->GetPlaybackRange().HasUpperBound() && MovieScene->GetPlaybackRange().GetUpperBoundValue() > StartTime)
	{
		EndTime = MovieScene->GetPlaybackRange().GetUpperBoundValue();
	}
	const TRange<FFrameNumber> Range(StartTime, EndTime ? EndTime.GetValue() : StartTime + 1);

	UMovieSceneCameraCutSection* Cut = nullptr;
	for (UMovieSceneSection* Section : Sections)
	{
		UMovieSceneCameraCutSection* Existing = Cast<UMovieSceneCameraCutSection>(Section);
		if (Existing && Existing->HasStartFrame() && Existing->GetInclusiveStartFrame() == StartTime)
		{
			Cut = Existing;
		}
		else if (Section && Section->HasStartFrame() && Section->GetInclusiveStartFrame() < StartTime && (!Section->HasEndFrame() || Section->GetExclusiveEndFrame() > StartTime))
		{
			// The cut before ends where this one starts.
			Section->SetEndFrame(TRangeBound<FFrameNumber>::Exclusive(StartTime));
		}
	}
	if (!Cut)
	{
		Cut = NewObject<UMovieSceneCameraCutSection>(this, NAME_None, RF_Transactional);
		AddSection(*Cut);
	}
	Cut->SetRange(Range);
	Cut->SetCameraBindingID(CameraBindingID);

	TArray<UMovieSceneSection*> Sorted = GetAllSections();
	MovieSceneHelpers::SortConsecutiveSections(Sorted);
	Sections.Reset();
	for (UMovieSceneSection* Section : Sorted)
	{
		Sections.Add(Section);
	}
	return Cut;
}

bool UMovieSceneCameraCutTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() == UMovieSceneCameraCutSection::StaticClass();
}

UMovieSceneSection* UMovieSceneCameraCutTrack::CreateNewSection()
{
	return NewObject<UMovieSceneCameraCutSection>(this, NAME_None, RF_Transactional);
}

#if WITH_EDITOR
FText UMovieSceneCameraCutTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Camera Cuts");
}
#endif

UMovieSceneCameraCutSection* StandInMovieSceneTracks::AddNewCameraCut(UMovieSceneCameraCutTrack* Track, const FMovieSceneObjectBindingID& CameraBindingID, FFrameNumber StartTime)
{
	return Track->AddNewCameraCut(CameraBindingID, StartTime);
}

#undef LOCTEXT_NAMESPACE
