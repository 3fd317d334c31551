// Test controls of the Movie Render Graph stand-in. UMovieGraphSubgraphNode is a MinimalAPI class, so other modules
// do not link its functions; the tests and the stand-in's other modules reach its graph here.
#pragma once

#include "CoreMinimal.h"

class UMovieGraphConfig;
class UMovieGraphSubgraphNode;

namespace StandInMovieGraph
{
	/** The node's UMovieGraphSubgraphNode::GetSubgraphAsset. */
	MOVIERENDERPIPELINECORE_API UMovieGraphConfig* GetSubgraphAsset(const UMovieGraphSubgraphNode* Node);
	/** The node's UMovieGraphSubgraphNode::SetSubGraphAsset. */
	MOVIERENDERPIPELINECORE_API void SetSubGraphAsset(UMovieGraphSubgraphNode* Node, UMovieGraphConfig* Graph);
}
