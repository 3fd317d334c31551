// UMovieGraphSubgraphNode: a node that runs another graph (its sub-graph) where it sits. A MinimalAPI class, as in
// the engine: other modules reach its type (StaticClass) but none of its functions, whose export marks the
// engine's pages do not show; its graph is the reflected property SubgraphAsset.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "UObject/SoftObjectPtr.h"
#include "MovieGraphSubgraphNode.generated.h"

class UMovieGraphConfig;

UCLASS(MinimalAPI, BlueprintType)
class UMovieGraphSubgraphNode : public UMovieGraphNode
{
	GENERATED_BODY()

public:
	UMovieGraphSubgraphNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual TArray<FMovieGraphPinProperties> GetInputPinProperties() const override;
	virtual TArray<FMovieGraphPinProperties> GetOutputPinProperties() const override;

	/** Runs that graph. The node names it by path and does not keep it in memory. */
	UFUNCTION(BlueprintCallable, Category = "Graph")
	void SetSubGraphAsset(const TSoftObjectPtr<UMovieGraphConfig>& InSubgraphAsset);
	/** The graph, loaded when it is not in memory; null when it can be neither found nor loaded. */
	UFUNCTION(BlueprintCallable, Category = "Graph")
	UMovieGraphConfig* GetSubgraphAsset() const;

protected:
	UPROPERTY()
	TSoftObjectPtr<UMovieGraphConfig> SubgraphAsset;
};
