// How the Play In Editor executor renders a job through a Movie Render Graph: the graph is read when the job
// starts and again for every frame, as the engine evaluates it while the render goes (the output folder from
// the Globals branch, one render layer per other output branch, sub-graphs entered where their nodes sit);
// every frame writes one file per layer, renderer image and image output of that branch.
#pragma once

#include "CoreMinimal.h"
#include "MovieRenderPipelineDataTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UMovieGraphConfig;
class UMovieSceneSequence;

class FMoviePipelineGraphRender
{
public:
	/** Reads the graph for the sequence's render; false when the graph has no Outputs node. */
	bool Init(const UMovieGraphConfig* Graph, const UMovieSceneSequence* Sequence);

	/** Reads the graph again and writes the frame's files. */
	void RenderFrame(int32 OutputFrame);

	/** What the job wrote, as its output data reports it. */
	TArray<FMovieGraphRenderOutputData> GetGraphData() const;

	const FString& GetOutputDirectory() const { return OutputDirectory; }

private:
	struct FLayer
	{
		FMovieGraphRenderDataIdentifier Identifier;
		/** Extensions of the branch's image outputs, in branch order. */
		TArray<FString> Extensions;
	};

	/** The output folder and layers of the graph as it is now. */
	void Evaluate();

	/** The job holds the graph; the render only reads it. */
	TWeakObjectPtr<const UMovieGraphConfig> Graph;
	FString OutputDirectory;
	FString SequenceName;
	TArray<FLayer> Layers;
	/** The files written per layer, in the order the layers first wrote. */
	TArray<TPair<FMovieGraphRenderDataIdentifier, TArray<FString>>> Files;
};
