// Movie Render Graphs as a project sets them up, for the tests of the renders that use the project's graph.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/Nodes/MovieGraphDeferredPassNode.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>
#include "StandIn/StandInMovieGraph.h"

namespace ZizevaRenderGraphTest
{
	/** A branch named Name: a deferred render written by an image sequence output of OutputClass. */
	inline void AddBranch(UMovieGraphConfig* Graph, const TCHAR* Name, UClass* OutputClass)
	{
		UMovieGraphOutput* Branch = StandInMovieGraph::AddOutput(Graph);
		ASSERT_TRUE(Branch->SetMemberName(Name));
		UMovieGraphNode* Renderer = Graph->ConstructRuntimeNode<UMovieGraphDeferredRenderPassNode>();
		UMovieGraphNode* Output = Graph->ConstructRuntimeNode<UMovieGraphImageSequenceOutputNode>(OutputClass);
		ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Renderer, NAME_None, Output, NAME_None));
		ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Output, NAME_None, Graph->GetOutputNode(), FName(Name)));
	}

	/** A graph asset at /Game/Render/<Name>. Beauty: a deferred render written as PNG; Depth: the same written as EXR. */
	inline UMovieGraphConfig* MakeProjectGraph(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*FString::Printf(TEXT("/Game/Render/%s"), Name));
		UMovieGraphConfig* Graph = NewObject<UMovieGraphConfig>(Package, Name, RF_Public | RF_Standalone);
		AddBranch(Graph, TEXT("beauty"), UMovieGraphImageSequenceOutputNode_PNG::StaticClass());
		AddBranch(Graph, TEXT("depth"), UMovieGraphImageSequenceOutputNode_EXR::StaticClass());
		return Graph;
	}
}
