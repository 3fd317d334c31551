// How the Play In Editor executor renders a job through a Movie Render Graph: the graph is read once when the
// job starts (the output folder from the Globals branch, one render layer per other output branch), then
// every frame writes one file per layer, renderer image and image output of that branch.
#pragma once

#include "CoreMinimal.h"
#include "MovieRenderPipelineDataTypes.h"

class UMovieGraphConfig;
class UMovieSceneSequence;

class FMoviePipelineGraphRender
{
public:
	/** Reads the graph for the sequence's render; false when the graph has no Outputs node. */
	bool Init(const UMovieGraphConfig* Graph, const UMovieSceneSequence* Sequence);

	/** Writes the frame's files. */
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
		TArray<FString> Files;
	};

	FString OutputDirectory;
	FString SequenceName;
	TArray<FLayer> Layers;
};
