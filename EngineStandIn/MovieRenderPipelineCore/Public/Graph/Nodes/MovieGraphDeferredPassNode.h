// UMovieGraphDeferredRenderPassNode: renders the branch's layer with the deferred renderer; its main image is
// the "beauty" sub-resource.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "MovieGraphDeferredPassNode.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphDeferredRenderPassNode : public UMovieGraphSettingNode
{
	GENERATED_BODY()

public:
	UMovieGraphDeferredRenderPassNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The renderer's name in the identifiers of what it wrote. */
	static const FString RendererName;
};
