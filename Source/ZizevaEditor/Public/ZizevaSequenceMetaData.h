// The link of a level sequence as the sequence asset carries it, so that the editor finds linked sequences
// in the asset registry without loading them. The marker track owns the link; ZizevaSequenceIndex keeps this
// copy in step with it and nothing else writes it.
#pragma once

#include "CoreMinimal.h"
#include "IMovieSceneMetaData.h"
#include "UObject/Object.h"
#include "ZizevaSequenceMetaData.generated.h"

/**
 * One of a level sequence's meta-data objects. Its tag hook publishes the four properties as the hidden
 * asset-registry tags "ZizevaProjectId", "ZizevaProjectName", "ZizevaSequenceGuid" and "ZizevaLevel" of the
 * sequence, empty values included. Not transactional: mirroring records no undo step.
 */
UCLASS()
class ZIZEVAEDITOR_API UZizevaSequenceMetaData : public UObject, public IMovieSceneMetaDataInterface
{
	GENERATED_BODY()

public:
	virtual ~UZizevaSequenceMetaData() override;

	/** The class lives in the editor module: a cooked game leaves the link's copy out of the sequence. */
	virtual bool IsEditorOnly() const override { return true; }

	/** Id of the linked project; never empty while the object exists. */
	UPROPERTY()
	FString ProjectId;

	/** Display only. It can be older than the project's current name. */
	UPROPERTY()
	FString ProjectName;

	/** The marker track's sequence GUID: 32 upper-case hex digits in hyphenated groups 8-4-4-4-12. */
	UPROPERTY()
	FString SequenceGuid;

	/** Package name of the level the sequence was last linked or synced in. */
	UPROPERTY()
	FString Level;

	// IMovieSceneMetaDataInterface
	virtual void ExtendAssetRegistryTags(FAssetRegistryTagsContext Context) const override;
};
