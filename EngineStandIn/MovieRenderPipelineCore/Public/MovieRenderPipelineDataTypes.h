// The data a Movie Render Queue pipeline hands its outputs: the pass a picture belongs to, the state of the
// frame it shows, one merged frame with a picture per pass, and the files a finished job wrote.
#pragma once

#include "CoreMinimal.h"
#include "ImagePixelData.h"
#include "Templates/UniquePtr.h"
#include "UObject/WeakObjectPtrTemplates.h"

/** Which render pass (and camera) produced a picture. */
struct FMoviePipelinePassIdentifier
{
	FMoviePipelinePassIdentifier() = default;
	explicit FMoviePipelinePassIdentifier(const FString& InPassName) : Name(InPassName) {}

	FString Name;
	FString CameraName;

	bool operator==(const FMoviePipelinePassIdentifier& Other) const { return Name == Other.Name && CameraName == Other.CameraName; }
	friend uint32 GetTypeHash(const FMoviePipelinePassIdentifier& Identifier) { return HashCombine(GetTypeHash(Identifier.Name), GetTypeHash(Identifier.CameraName)); }
};

/** Where in the sequence an output frame lies. */
struct FMoviePipelineFrameOutputState
{
	/** The frame of the root sequence, in its display rate. */
	int32 SourceFrameNumber = 0;
	/** The running number of the frame in the output. */
	int32 OutputFrameNumber = 0;
};

/** One output frame with every pass's picture. */
struct FMoviePipelineMergerOutputFrame
{
	FMoviePipelineMergerOutputFrame() = default;
	FMoviePipelineMergerOutputFrame(FMoviePipelineMergerOutputFrame&&) = default;
	FMoviePipelineMergerOutputFrame& operator=(FMoviePipelineMergerOutputFrame&&) = default;

	FMoviePipelineFrameOutputState FrameOutputState;
	TMap<FMoviePipelinePassIdentifier, TUniquePtr<FImagePixelData>> ImageOutputData;
};

/** Which branch, layer, renderer and sub-resource of a render wrote a file. */
struct FMovieGraphRenderDataIdentifier
{
	FString RootBranchName;
	FString LayerName;
	FString RendererName;
	/** "beauty" for a renderer's main image. */
	FString SubResourceName;
	FString CameraName;

	bool operator==(const FMovieGraphRenderDataIdentifier& Other) const
	{
		return RootBranchName == Other.RootBranchName && LayerName == Other.LayerName && RendererName == Other.RendererName && SubResourceName == Other.SubResourceName
			&& CameraName == Other.CameraName;
	}
	friend uint32 GetTypeHash(const FMovieGraphRenderDataIdentifier& Identifier)
	{
		return HashCombine(HashCombine(GetTypeHash(Identifier.RootBranchName), GetTypeHash(Identifier.LayerName)),
			HashCombine(HashCombine(GetTypeHash(Identifier.RendererName), GetTypeHash(Identifier.SubResourceName)), GetTypeHash(Identifier.CameraName)));
	}
};

/** The files one layer of a shot wrote. */
struct FMovieGraphRenderLayerOutputData
{
	TArray<FString> FilePaths;
};

/** What one shot of a finished job wrote. */
struct FMoviePipelineShotOutputData
{
	TWeakObjectPtr<UObject> Shot;
	TMap<FMovieGraphRenderDataIdentifier, FMovieGraphRenderLayerOutputData> RenderLayerData;
};

/** The outcome of one finished job of a queue. */
struct FMoviePipelineOutputData
{
	TWeakObjectPtr<UObject> Pipeline;
	TWeakObjectPtr<UObject> Job;
	bool bSuccess = false;
	TArray<FMoviePipelineShotOutputData> ShotData;
};
