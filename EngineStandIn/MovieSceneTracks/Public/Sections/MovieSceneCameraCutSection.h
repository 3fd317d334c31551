// UMovieSceneCameraCutSection: the time a camera binding is the one the sequence looks through.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneObjectBindingID.h"
#include "MovieSceneSection.h"
#include "MovieSceneCameraCutSection.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneCameraCutSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieSceneCameraCutSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	const FMovieSceneObjectBindingID& GetCameraBindingID() const { return CameraBindingID; }
	/** Sets the camera binding (Modify first; nothing when read-only). */
	void SetCameraBindingID(const FMovieSceneObjectBindingID& InCameraBindingID);

private:
	UPROPERTY()
	FMovieSceneObjectBindingID CameraBindingID;
};
