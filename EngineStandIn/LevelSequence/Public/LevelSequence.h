// ULevelSequence: the sequence asset of a level. It owns its movie scene, the references that bind its
// possessables to the level's actors, and meta-data objects that add tags to its asset-registry data.
#pragma once

#include "CoreMinimal.h"
#include "LevelSequenceBindingReferences.h"
#include "MovieSceneSequence.h"
#include "Templates/SubclassOf.h"
#include "LevelSequence.generated.h"

class UMovieScene;

UCLASS()
class LEVELSEQUENCE_API ULevelSequence : public UMovieSceneSequence
{
	GENERATED_BODY()

public:
	ULevelSequence(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Makes the movie scene (transactional): 24000 ticks per second, 30 frames per second shown, a
	 *  playback range of five seconds from 0. */
	void Initialize();

	UPROPERTY()
	TObjectPtr<UMovieScene> MovieScene;

	// UMovieSceneSequence
	virtual UMovieScene* GetMovieScene() const override { return MovieScene; }
	virtual void BindPossessableObject(const FGuid& ObjectId, UObject& PossessedObject, UObject* Context) override;
	/** Actors and their components can be possessed (any object inside the context). */
	virtual bool CanPossessObject(UObject& Object, UObject* InPlaybackContext) const override;
	virtual void LocateBoundObjects(const FGuid& ObjectId, UObject* Context, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const override;
	virtual void UnbindPossessableObjects(const FGuid& ObjectId) override;

	// Meta-data objects
	/** The first meta-data object whose class is exactly InClass. */
	UObject* FindMetaDataByClass(TSubclassOf<UObject> InClass) const;
	/** That object, made (with the sequence as outer) and appended when there is none. */
	UObject* FindOrAddMetaDataByClass(TSubclassOf<UObject> InClass);
	/** A copy of InMetaData (with the sequence as outer) replacing those of its class. */
	UObject* CopyMetaData(UObject* InMetaData);
	/** Removes every meta-data object whose class is exactly InClass; null slots stay. */
	void RemoveMetaDataByClass(TSubclassOf<UObject> InClass);

	template <typename MetaDataType>
	MetaDataType* FindMetaData() const
	{
		return Cast<MetaDataType>(FindMetaDataByClass(MetaDataType::StaticClass()));
	}
	template <typename MetaDataType>
	MetaDataType* FindOrAddMetaData()
	{
		return Cast<MetaDataType>(FindOrAddMetaDataByClass(MetaDataType::StaticClass()));
	}
	template <typename MetaDataType>
	void RemoveMetaData()
	{
		RemoveMetaDataByClass(MetaDataType::StaticClass());
	}

	/** The tags of the meta-data objects (through IMovieSceneMetaDataInterface), then the sequence's own. */
	virtual void GetAssetRegistryTags(FAssetRegistryTagsContext Context) const override;

protected:
	UPROPERTY()
	FLevelSequenceBindingReferences BindingReferences;

	/** Objects that may implement IMovieSceneMetaDataInterface; saved with the sequence. */
	UPROPERTY()
	TArray<TObjectPtr<UObject>> MetaDataObjects;
};
