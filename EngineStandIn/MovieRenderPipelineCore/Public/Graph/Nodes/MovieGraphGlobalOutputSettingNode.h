// UMovieGraphGlobalOutputSettingNode: where a render writes. On the Globals branch the setting nearest the
// Outputs node wins for each value it overrides.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "Graph/MovieGraphNode.h"
#include "MovieGraphGlobalOutputSettingNode.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphGlobalOutputSettingNode : public UMovieGraphSettingNode
{
	GENERATED_BODY()

public:
	UMovieGraphGlobalOutputSettingNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	uint8 bOverride_OutputDirectory : 1;

	UPROPERTY()
	FDirectoryPath OutputDirectory;
};
