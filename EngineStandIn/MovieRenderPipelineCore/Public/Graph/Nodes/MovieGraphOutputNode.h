// UMovieGraphOutputNode: where a graph's branches end; one input pin per output branch of the graph.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "MovieGraphOutputNode.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphOutputNode : public UMovieGraphNode
{
	GENERATED_BODY()

public:
	UMovieGraphOutputNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual TArray<FMovieGraphPinProperties> GetInputPinProperties() const override;
};
