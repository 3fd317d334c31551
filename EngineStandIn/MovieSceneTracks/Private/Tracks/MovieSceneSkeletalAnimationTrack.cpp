#include "Tracks/MovieSceneSkeletalAnimationTrack.h"

#include "AnimSequencerInstance.h"
#include "Components/SkeletalMeshComponent.h"
#include "GameFramework/Actor.h"
#include "MovieScene.h"
#include "Sections/MovieSceneSkeletalAnimationSection.h"
#include "SequencerAnimationSupport.h"
#include "StandIn/StandInTrackEvaluators.h"

#define LOCTEXT_NAMESPACE "MovieSceneSkeletalAnimationTrack"

UMovieSceneSkeletalAnimationSection::UMovieSceneSkeletalAnimationSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMovieSceneSkeletalAnimationTrack::UMovieSceneSkeletalAnimationTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	SupportedBlendTypes.Add(EMovieSceneBlendType::Absolute);
}

bool UMovieSceneSkeletalAnimationTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() == UMovieSceneSkeletalAnimationSection::StaticClass();
}

UMovieSceneSection* UMovieSceneSkeletalAnimationTrack::CreateNewSection()
{
	return NewObject<UMovieSceneSkeletalAnimationSection>(this, NAME_None, RF_Transactional);
}

#if WITH_EDITOR
FText UMovieSceneSkeletalAnimationTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Animation");
}
#endif

#undef LOCTEXT_NAMESPACE

void UE::StandIn::MovieSceneTracks::EvaluateSkeletalAnimationTrack(const UMovieSceneTrack& Track, FFrameTime Time, TArrayView<TWeakObjectPtr<>> BoundObjects)
{
	const UMovieSceneSkeletalAnimationSection* Section = FindSectionAt<UMovieSceneSkeletalAnimationSection>(Track, Time);
	const UMovieScene* MovieScene = Track.GetTypedOuter<UMovieScene>();
	if (!Section || !Section->Params.Animation || !MovieScene)
	{
		return;
	}
	// The animation plays from its start at the section's start, at its own rate.
	const float Position = (float)MovieScene->GetTickResolution().AsSeconds(Time - FFrameTime(Section->GetInclusiveStartFrame()));
	for (const TWeakObjectPtr<>& Bound : BoundObjects)
	{
		UObject* Object = Bound.Get();
		USkeletalMeshComponent* Component = Cast<USkeletalMeshComponent>(Object);
		if (const AActor* Actor = Cast<AActor>(Object))
		{
			Component = Actor->FindComponentByClass<USkeletalMeshComponent>();
		}
		if (!Component)
		{
			continue;
		}
		// Sequencer animates the component through an instance of its own, made on first use. Like the engine's,
		// the pose follows only when the component ticks its animation and refreshes its bones.
		ISequencerAnimationSupport* Support = Cast<ISequencerAnimationSupport>(Component->GetAnimInstance());
		if (!Support)
		{
			UAnimSequencerInstance* Instance = NewObject<UAnimSequencerInstance>(Component);
			Component->AnimScriptInstance = Instance;
			Support = Instance;
		}
		Support->UpdateAnimTrack(Section->Params.Animation, 0, Position, 1.0f, true);
	}
}
