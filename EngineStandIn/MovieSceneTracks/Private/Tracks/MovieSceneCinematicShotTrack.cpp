#include "Tracks/MovieSceneCinematicShotTrack.h"

#include "MovieSceneSequence.h"
#include "Sections/MovieSceneCinematicShotSection.h"
#include "StandIn/StandInMovieSceneTracks.h"

#define LOCTEXT_NAMESPACE "MovieSceneCinematicShotTrack"

UMovieSceneCinematicShotSection::UMovieSceneCinematicShotSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FString UMovieSceneCinematicShotSection::GetShotDisplayName() const
{
	if (!ShotDisplayName.IsEmpty())
	{
		return ShotDisplayName;
	}
#if WITH_EDITOR
	// The sub-section's own member: GetSequence does not link from this module (UMovieSceneSubSection is MinimalAPI).
	if (const UMovieSceneSequence* Sequence = SubSequence)
	{
		return Sequence->GetDisplayName().ToString();
	}
#endif
	return FString();
}

void UMovieSceneCinematicShotSection::SetShotDisplayName(const FString& InShotDisplayName)
{
	if (TryModify())
	{
		ShotDisplayName = InShotDisplayName;
	}
}

UMovieSceneCinematicShotTrack::UMovieSceneCinematicShotTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

bool UMovieSceneCinematicShotTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() == UMovieSceneCinematicShotSection::StaticClass();
}

UMovieSceneSection* UMovieSceneCinematicShotTrack::CreateNewSection()
{
	return NewObject<UMovieSceneCinematicShotSection>(this, NAME_None, RF_Transactional);
}

#if WITH_EDITOR
FText UMovieSceneCinematicShotTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Shots");
}
#endif

#undef LOCTEXT_NAMESPACE

FString StandInMovieSceneTracks::GetShotDisplayName(const UMovieSceneCinematicShotSection* Section)
{
	return Section->GetShotDisplayName();
}

void StandInMovieSceneTracks::SetShotDisplayName(UMovieSceneCinematicShotSection* Section, const FString& InShotDisplayName)
{
	Section->SetShotDisplayName(InShotDisplayName);
}
