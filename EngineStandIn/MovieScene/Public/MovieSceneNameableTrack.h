// UMovieSceneNameableTrack: a track whose name the user can change.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneTrack.h"
#include "MovieSceneNameableTrack.generated.h"

/** A MinimalAPI class, as in the engine: other modules link its type, its constructor, destructor and virtual
 *  functions (classes of other modules derive from it). */
UCLASS(Abstract, MinimalAPI)
class UMovieSceneNameableTrack : public UMovieSceneTrack
{
	GENERATED_BODY()

public:
	MOVIESCENE_API UMovieSceneNameableTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	MOVIESCENE_API virtual ~UMovieSceneNameableTrack() override;

#if WITH_EDITOR
	/** The stored name, or the default name when none is stored. */
	MOVIESCENE_API virtual FText GetDisplayName() const override;
	/** Stores the name (Modify first). */
	MOVIESCENE_API virtual void SetDisplayName(const FText& NewDisplayName);
	virtual bool CanRename() const { return true; }
	/** Refuses an empty name, with the reason. */
	MOVIESCENE_API virtual bool ValidateDisplayName(const FText& NewDisplayName, FText& OutErrorMessage) const;
#endif

#if WITH_EDITORONLY_DATA
protected:
	UPROPERTY()
	FText DisplayName;
#endif
};
