// UMovieGraphSubgraphNode: a node that runs another graph (its sub-graph) where it sits.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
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

	void SetSubGraphAsset(UMovieGraphConfig* InSubgraphAsset) { SubgraphAsset = InSubgraphAsset; }
	UMovieGraphConfig* GetSubgraphAsset() const { return SubgraphAsset; }

private:
	UPROPERTY()
	TObjectPtr<UMovieGraphConfig> SubgraphAsset;
};
