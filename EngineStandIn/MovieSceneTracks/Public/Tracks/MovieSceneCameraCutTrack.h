// UMovieSceneCameraCutTrack: the camera cuts of a sequence, one section per cut, end to end.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneObjectBindingID.h"
#include "MovieSceneCameraCutTrack.generated.h"

class UMovieSceneCameraCutSection;

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneCameraCutTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneCameraCutTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** A cut to the camera from StartTime (Modify first): it runs to the next cut's start, or to the end of
	 *  the playback range; a cut running over StartTime ends there; an existing cut at StartTime is reused. */
	UMovieSceneCameraCutSection* AddNewCameraCut(const FMovieSceneObjectBindingID& CameraBindingID, FFrameNumber StartTime);

	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	virtual const TArray<UMovieSceneSection*>& GetAllSections() const override { return reinterpret_cast<const TArray<UMovieSceneSection*>&>(Sections); }
	virtual bool HasSection(const UMovieSceneSection& Section) const override { return Sections.Contains(&Section); }
	virtual void AddSection(UMovieSceneSection& Section) override { Sections.AddUnique(&Section); }
	virtual void RemoveSection(UMovieSceneSection& Section) override { Sections.Remove(&Section); }
	virtual void RemoveSectionAt(int32 SectionIndex) override { Sections.RemoveAt(SectionIndex); }
	virtual bool IsEmpty() const override { return Sections.Num() == 0; }
	virtual void RemoveAllAnimationData() override { Sections.Empty(); }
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
