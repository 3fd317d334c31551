// UMovieSceneSequence: an asset that plays a movie scene, and finds the objects its possessables are bound to.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSignedObject.h"
#include "MovieSceneSequence.generated.h"

class UMovieScene;

UCLASS(abstract)
class MOVIESCENE_API UMovieSceneSequence : public UMovieSceneSignedObject
{
	GENERATED_BODY()

public:
	UMovieSceneSequence(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual UMovieScene* GetMovieScene() const = 0;

	/** Records that the possessable ObjectId is bound to PossessedObject, found through Context (the world). */
	virtual void BindPossessableObject(const FGuid& ObjectId, UObject& PossessedObject, UObject* Context) = 0;
	virtual bool CanPossessObject(UObject& Object, UObject* InPlaybackContext) const = 0;
	/** The objects the binding resolves to in Context, in binding order (objects that no longer exist are
	 *  left out). */
	virtual void LocateBoundObjects(const FGuid& ObjectId, UObject* Context, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const = 0;
	virtual void UnbindPossessableObjects(const FGuid& ObjectId) = 0;
	/** The possessable an object is bound to in Context, or the zero GUID. */
	virtual FGuid FindPossessableObjectId(UObject& Object, UObject* Context) const;

#if WITH_EDITOR
	/** The name shown for the sequence (its object name unless a derived class says otherwise). */
	virtual FText GetDisplayName() const { return FText::FromString(GetName()); }
#endif
};
