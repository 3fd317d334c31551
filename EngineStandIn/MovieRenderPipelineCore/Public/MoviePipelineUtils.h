// Helpers of Movie Render Queue around its graphs.
#pragma once

#include "CoreMinimal.h"

class UMovieGraphConfig;
class UObject;

namespace MoviePipeline
{
	/** A transient copy of the graph and of every graph its sub-graph nodes run, at any depth; the copies'
	 *  sub-graph nodes run the copies. OutDuplicatedGraphs maps each original to its copy. Null for no graph. */
	MOVIERENDERPIPELINECORE_API UMovieGraphConfig* DuplicateConfigRecursive(UMovieGraphConfig* InGraphToDuplicate, TMap<TObjectPtr<UObject>, TObjectPtr<UObject>>& OutDuplicatedGraphs);
}
