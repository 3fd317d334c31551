#include "Tracks/MovieSceneFadeTrack.h"

#include "Sections/MovieSceneFadeSection.h"

#define LOCTEXT_NAMESPACE "MovieSceneFadeTrack"

UMovieSceneFadeSection::UMovieSceneFadeSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMovieSceneFadeTrack::UMovieSceneFadeTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	SupportedBlendTypes = FMovieSceneBlendTypeField::All();
}

bool UMovieSceneFadeTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() == UMovieSceneFadeSection::StaticClass();
}

UMovieSceneSection* UMovieSceneFadeTrack::CreateNewSection()
{
	return NewObject<UMovieSceneFadeSection>(this, NAME_None, RF_Transactional);
}

#if WITH_EDITOR
FText UMovieSceneFadeTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Fade");
}
#endif

#undef LOCTEXT_NAMESPACE
