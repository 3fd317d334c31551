// Meta-data objects of a sequence: objects a sequence keeps that add tags to the sequence's asset-registry
// data through IMovieSceneMetaDataInterface.
#pragma once

#include "CoreMinimal.h"
#include "UObject/AssetRegistryTagsContext.h"
#include "UObject/Interface.h"
#include "IMovieSceneMetaData.generated.h"

UINTERFACE()
class MOVIESCENE_API UMovieSceneMetaDataInterface : public UInterface
{
	GENERATED_BODY()
};

class MOVIESCENE_API IMovieSceneMetaDataInterface
{
	GENERATED_BODY()

public:
	/** Adds the object's tags to those of the sequence that holds it. */
	virtual void ExtendAssetRegistryTags(FAssetRegistryTagsContext Context) const {}
};
