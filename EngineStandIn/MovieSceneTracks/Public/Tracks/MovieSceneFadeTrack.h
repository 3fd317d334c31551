// UMovieSceneFadeTrack: fades of a sequence.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneFadeTrack.generated.h"

UCLASS()
class MOVIESCENETRACKS_API UMovieSceneFadeTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneFadeTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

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

private:
	UPROPERTY()
	TArray<TObjectPtr<UMovieSceneSection>> Sections;
};
