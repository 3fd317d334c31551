// Test controls of the Movie Render Graph stand-in. UMovieGraphSubgraphNode, UMovieGraphPin and UMovieGraphConfig are
// MinimalAPI classes, so other modules do not link their functions; the tests and the stand-in's other modules reach
// these here.
#pragma once

#include "CoreMinimal.h"

class UMovieGraphConfig;
class UMovieGraphNode;
class UMovieGraphOutput;
class UMovieGraphPin;
class UMovieGraphSubgraphNode;

namespace StandInMovieGraph
{
	/** The node's UMovieGraphSubgraphNode::GetSubgraphAsset. */
	MOVIERENDERPIPELINECORE_API UMovieGraphConfig* GetSubgraphAsset(const UMovieGraphSubgraphNode* Node);
	/** The node's UMovieGraphSubgraphNode::SetSubGraphAsset. */
	MOVIERENDERPIPELINECORE_API void SetSubGraphAsset(UMovieGraphSubgraphNode* Node, UMovieGraphConfig* Graph);
	/** UMovieGraphPin::GetFirstConnectedPin and GetAllConnectedPins. */
	MOVIERENDERPIPELINECORE_API UMovieGraphPin* GetFirstConnectedPin(const UMovieGraphPin* Pin);
	MOVIERENDERPIPELINECORE_API TArray<UMovieGraphPin*> GetAllConnectedPins(const UMovieGraphPin* Pin);
	/** UMovieGraphConfig::AddOutput, GetOutputs and AddLabeledEdge. */
	MOVIERENDERPIPELINECORE_API UMovieGraphOutput* AddOutput(UMovieGraphConfig* Graph);
	MOVIERENDERPIPELINECORE_API TArray<UMovieGraphOutput*> GetOutputs(const UMovieGraphConfig* Graph);
	MOVIERENDERPIPELINECORE_API bool AddLabeledEdge(UMovieGraphConfig* Graph, UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel);
}
