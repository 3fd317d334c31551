// UMovieGraphRenderLayerNode: names the render layer of the branch it sits on.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "MovieGraphRenderLayerNode.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphRenderLayerNode : public UMovieGraphSettingNode
{
	GENERATED_BODY()

public:
	UMovieGraphRenderLayerNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FString GetRenderLayerName() const { return LayerName; }

	UPROPERTY()
	FString LayerName;
};
