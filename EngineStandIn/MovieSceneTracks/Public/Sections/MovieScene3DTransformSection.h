// UMovieScene3DTransformSection: nine double channels keyed in ticks: translation X, Y, Z (centimetres),
// rotation X (roll), Y (pitch), Z (yaw) in degrees, and scale X, Y, Z. A channel without keys or default
// leaves that part of the transform as it is.
#pragma once

#include "CoreMinimal.h"
#include "Channels/MovieSceneChannelProxy.h"
#include "Channels/MovieSceneDoubleChannel.h"
#include "MovieSceneSection.h"
#include "MovieScene3DTransformSection.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieScene3DTransformSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieScene3DTransformSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The nine channels in order: translation X, Y, Z; rotation X, Y, Z; scale X, Y, Z. */
	FMovieSceneChannelProxy& GetChannelProxy() const;

	/** The transform at Time, starting from Base for the parts whose channels hold nothing. */
	FTransform EvaluateTransform(FFrameTime Time, const FTransform& Base) const;

private:
	UPROPERTY()
	FMovieSceneDoubleChannel Translation[3];

	UPROPERTY()
	FMovieSceneDoubleChannel Rotation[3];

	UPROPERTY()
	FMovieSceneDoubleChannel Scale[3];

	mutable TSharedPtr<FMovieSceneChannelProxy> ChannelProxy;
};
