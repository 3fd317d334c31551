#include "Tracks/MovieSceneCinematicShotTrack.h"

#include "MovieSceneSequence.h"
#include "Sections/MovieSceneCinematicShotSection.h"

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
	if (const UMovieSceneSequence* Sequence = GetSequence())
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
