// UMovieGraphSubgraphNode: a node that runs another graph (its sub-graph) where it sits.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "UObject/SoftObjectPtr.h"
#include "MovieGraphSubgraphNode.generated.h"

class UMovieGraphConfig;

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphSubgraphNode : public UMovieGraphNode
{
	GENERATED_BODY()

public:
	UMovieGraphSubgraphNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual TArray<FMovieGraphPinProperties> GetInputPinProperties() const override;
	virtual TArray<FMovieGraphPinProperties> GetOutputPinProperties() const override;

	/** Runs that graph (loaded here when it is not in memory). */
	void SetSubGraphAsset(const TSoftObjectPtr<UMovieGraphConfig>& InSubgraphAsset);
	UMovieGraphConfig* GetSubgraphAsset() const { return SubgraphAsset; }

private:
	/** Held loaded: the stand-in runs sub-graphs from memory. */
	UPROPERTY()
	TObjectPtr<UMovieGraphConfig> SubgraphAsset;
};
