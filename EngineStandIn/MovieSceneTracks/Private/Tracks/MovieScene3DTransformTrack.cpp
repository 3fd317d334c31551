#include "Tracks/MovieScene3DTransformTrack.h"

#include "GameFramework/Actor.h"
#include "Sections/MovieScene3DTransformSection.h"
#include "StandIn/StandInTrackEvaluators.h"

#define LOCTEXT_NAMESPACE "MovieScene3DTransformTrack"

UMovieScene3DTransformSection::UMovieScene3DTransformSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FMovieSceneChannelProxy& UMovieScene3DTransformSection::GetChannelProxy() const
{
	if (!ChannelProxy.IsValid())
	{
		UMovieScene3DTransformSection* This = const_cast<UMovieScene3DTransformSection*>(this);
		ChannelProxy = MakeShared<FMovieSceneChannelProxy>(TArray<FMovieSceneDoubleChannel*>{
			&This->Translation[0], &This->Translation[1], &This->Translation[2],
			&This->Rotation[0], &This->Rotation[1], &This->Rotation[2],
			&This->Scale[0], &This->Scale[1], &This->Scale[2]});
	}
	return *ChannelProxy;
}

FTransform UMovieScene3DTransformSection::EvaluateTransform(FFrameTime Time, const FTransform& Base) const
{
	FVector Location = Base.GetLocation();
	const FRotator BaseRotation = Base.Rotator();
	double Roll = BaseRotation.Roll, Pitch = BaseRotation.Pitch, Yaw = BaseRotation.Yaw;
	FVector Scale3D = Base.GetScale3D();
	Translation[0].Evaluate(Time, Location.X);
	Translation[1].Evaluate(Time, Location.Y);
	Translation[2].Evaluate(Time, Location.Z);
	Rotation[0].Evaluate(Time, Roll);
	Rotation[1].Evaluate(Time, Pitch);
	Rotation[2].Evaluate(Time, Yaw);
	Scale[0].Evaluate(Time, Scale3D.X);
	Scale[1].Evaluate(Time, Scale3D.Y);
	Scale[2].Evaluate(Time, Scale3D.Z);
	return FTransform(FRotator(Pitch, Yaw, Roll), Location, Scale3D);
}

UMovieScene3DTransformTrack::UMovieScene3DTransformTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	SupportedBlendTypes.Add(EMovieSceneBlendType::Absolute);
}

bool UMovieScene3DTransformTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() == UMovieScene3DTransformSection::StaticClass();
}

UMovieSceneSection* UMovieScene3DTransformTrack::CreateNewSection()
{
	return NewObject<UMovieScene3DTransformSection>(this, NAME_None, RF_Transactional);
}

#if WITH_EDITOR
FText UMovieScene3DTransformTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Transform");
}
#endif

#undef LOCTEXT_NAMESPACE

void UE::StandIn::MovieSceneTracks::EvaluateTransformTrack(const UMovieSceneTrack& Track, FFrameTime Time, TArrayView<TWeakObjectPtr<>> BoundObjects)
{
	const UMovieScene3DTransformSection* Section = FindSectionAt<UMovieScene3DTransformSection>(Track, Time);
	if (!Section)
	{
		return;
	}
	for (const TWeakObjectPtr<>& Bound : BoundObjects)
	{
		if (AActor* Actor = Cast<AActor>(Bound.Get()))
		{
			Actor->SetActorTransform(Section->EvaluateTransform(Time, Actor->GetActorTransform()));
		}
	}
}
