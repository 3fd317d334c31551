// UMovieSceneCameraCutTrack: the camera cuts of a sequence, one section per cut, end to end.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneHelpers.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneObjectBindingID.h"
#include "MovieSceneCameraCutTrack.generated.h"

class UMovieSceneCameraCutSection;

/** A MinimalAPI class, as in the engine: other modules link its type and the members whose export mark a public
 *  source shows. None is: the plugin adds a cut through the track's virtual functions. */
UCLASS(MinimalAPI)
class UMovieSceneCameraCutTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneCameraCutTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** A cut to the camera from StartTime (Modify first): it runs to the next cut's start, or to the end of
	 *  the playback range; a cut running over StartTime ends there; an existing cut at StartTime is reused. */
	UMovieSceneCameraCutSection* AddNewCameraCut(const FMovieSceneObjectBindingID& CameraBindingID, FFrameNumber StartTime);

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	MOVIESCENE_SECTION_ARRAY_OVERRIDES(Sections)
#if WITH_EDITOR
	virtual FText GetDefaultDisplayName() const override;
#endif

	/** Whether cuts blend into each other. */
	UPROPERTY()
	bool bCanBlend = false;

private:
	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneSection>> Sections;
};
