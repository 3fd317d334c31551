// UMovieSceneCameraCutSection: the time a camera binding is the one the sequence looks through.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneObjectBindingID.h"
#include "MovieSceneSection.h"
#include "MovieSceneCameraCutSection.generated.h"

/** A MinimalAPI class, as in the engine: other modules link its type; the camera binding's getter and setter are
 *  inline. */
UCLASS(MinimalAPI)
class UMovieSceneCameraCutSection : public UMovieSceneSection
{
	GENERATED_BODY()

public:
	UMovieSceneCameraCutSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UFUNCTION(BlueprintPure, Category = "Sequencer|Section")
	const FMovieSceneObjectBindingID& GetCameraBindingID() const { return CameraBindingID; }
	/** Sets the camera binding (Modify first; nothing when read-only). */
	UFUNCTION(BlueprintCallable, Category = "Sequencer|Section")
	void SetCameraBindingID(const FMovieSceneObjectBindingID& InCameraBindingID)
	{
		if (TryModify())
		{
			CameraBindingID = InCameraBindingID;
		}
	}

private:
	UPROPERTY()
	FMovieSceneObjectBindingID CameraBindingID;
};
