// ULevelSequence: the sequence asset of a level. It owns its movie scene, the references that bind its
// possessables to the level's actors, and meta-data objects that add tags to its asset-registry data.
#pragma once

#include "CoreMinimal.h"
#include "LevelSequenceBindingReferences.h"
#include "MovieSceneSequence.h"
#include "Templates/SubclassOf.h"
#include "LevelSequence.generated.h"

class UMovieScene;

/**
 * A MinimalAPI class, as in the engine: other modules link its type, its constructor and its virtual functions (a
 * class of another module derives from it). The meta-data templates are inline; the UFUNCTIONs they stand for are
 * not exported here.
 */
UCLASS(BlueprintType, MinimalAPI)
class ULevelSequence : public UMovieSceneSequence
{
	GENERATED_BODY()

public:
	LEVELSEQUENCE_API ULevelSequence(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Makes the movie scene (transactional): 24000 ticks per second, 30 frames per second shown, a
	 *  playback range of five seconds from 0. */
	LEVELSEQUENCE_API virtual void Initialize();

	UPROPERTY()
	TObjectPtr<UMovieScene> MovieScene;

	// UMovieSceneSequence
	virtual UMovieScene* GetMovieScene() const override { return MovieScene; }
	LEVELSEQUENCE_API virtual void BindPossessableObject(const FGuid& ObjectId, UObject& PossessedObject, UObject* Context) override;
	/** Actors and their components can be possessed (any object inside the context). */
	LEVELSEQUENCE_API virtual bool CanPossessObject(UObject& Object, UObject* InPlaybackContext) const override;
	LEVELSEQUENCE_API virtual void LocateBoundObjects(const FGuid& ObjectId, UObject* Context, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const override;
	LEVELSEQUENCE_API virtual void UnbindPossessableObjects(const FGuid& ObjectId) override;

	// Meta-data objects
	/** The first meta-data object whose class is exactly InClass. */
	UFUNCTION(BlueprintCallable, Category = "Level Sequence")
	UObject* FindMetaDataByClass(TSubclassOf<UObject> InClass) const;
	/** That object, made (with the sequence as outer) and appended when there is none. */
	UFUNCTION(BlueprintCallable, Category = "Level Sequence")
	UObject* FindOrAddMetaDataByClass(TSubclassOf<UObject> InClass);
	/** A copy of InMetaData (with the sequence as outer) replacing those of its class. */
	UFUNCTION(BlueprintCallable, Category = "Level Sequence")
	UObject* CopyMetaData(UObject* InMetaData);
	/** Removes every meta-data object whose class is exactly InClass; null slots stay. */
	UFUNCTION(BlueprintCallable, Category = "Level Sequence")
	void RemoveMetaDataByClass(TSubclassOf<UObject> InClass);

	template <typename MetaDataType>
	MetaDataType* FindMetaData() const
	{
		return Cast<MetaDataType>(FindMetaDataOfClass(MetaDataType::StaticClass()));
	}
	template <typename MetaDataType>
	MetaDataType* FindOrAddMetaData()
	{
		return Cast<MetaDataType>(FindOrAddMetaDataOfClass(MetaDataType::StaticClass()));
	}
	template <typename MetaDataType>
	void RemoveMetaData()
	{
		RemoveMetaDataOfClass(MetaDataType::StaticClass());
	}

	/** The tags of the meta-data objects (through IMovieSceneMetaDataInterface), then the sequence's own. */
	LEVELSEQUENCE_API virtual void GetAssetRegistryTags(FAssetRegistryTagsContext Context) const override;

private:
	// The inline templates above call these, which other modules link (the engine's inline bodies are its own).
	LEVELSEQUENCE_API UObject* FindMetaDataOfClass(UClass* InClass) const;
	LEVELSEQUENCE_API UObject* FindOrAddMetaDataOfClass(UClass* InClass);
	LEVELSEQUENCE_API void RemoveMetaDataOfClass(UClass* InClass);

protected:
	UPROPERTY()
	FLevelSequenceBindingReferences BindingReferences;

	/** Objects that may implement IMovieSceneMetaDataInterface; saved with the sequence. */
	UPROPERTY()
	TArray<TObjectPtr<UObject>> MetaDataObjects;
};
