// UMovieSceneNameableTrack: a track whose name the user can change.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneTrack.h"
#include "MovieSceneNameableTrack.generated.h"

UCLASS(abstract)
class MOVIESCENE_API UMovieSceneNameableTrack : public UMovieSceneTrack
{
	GENERATED_BODY()

public:
	UMovieSceneNameableTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

#if WITH_EDITOR
	/** The stored name, or the default name when none is stored. */
	virtual FText GetDisplayName() const override;
	/** Stores the name (Modify first). */
	virtual void SetDisplayName(const FText& NewDisplayName);
	virtual bool CanRename() const { return true; }
	/** Refuses an empty name, with the reason. */
	virtual bool ValidateDisplayName(const FText& NewDisplayName, FText& OutErrorMessage) const;
#endif

#if WITH_EDITORONLY_DATA
protected:
	UPROPERTY()
	FText DisplayName;
#endif
};
