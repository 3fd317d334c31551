// UMovieGraphInputNode: where a graph's branches begin.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "MovieGraphInputNode.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphInputNode : public UMovieGraphNode
{
	GENERATED_BODY()

public:
	UMovieGraphInputNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual TArray<FMovieGraphPinProperties> GetOutputPinProperties() const override;
};
