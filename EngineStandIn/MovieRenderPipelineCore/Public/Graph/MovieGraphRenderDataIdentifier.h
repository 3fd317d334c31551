// What a Movie Render Graph job wrote: the files of each render layer of each shot, keyed by the branch,
// layer, renderer and sub-resource that produced them.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UMoviePipelineExecutorShot;

/** Which branch, layer, renderer and sub-resource of a render produced an output. */
struct FMovieGraphRenderDataIdentifier
{
	FMovieGraphRenderDataIdentifier() = default;
	FMovieGraphRenderDataIdentifier(const FName& InRootBranchName, const FString& InLayerName, const FString& InRendererName, const FString& InSubRenderResourceName,
		const FString& InCameraName)
		: RootBranchName(InRootBranchName)
		, LayerName(InLayerName)
		, RendererName(InRendererName)
		, SubResourceName(InSubRenderResourceName)
		, CameraName(InCameraName)
	{
	}

	FName RootBranchName;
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
	bool operator!=(const FMovieGraphRenderDataIdentifier& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FMovieGraphRenderDataIdentifier& Identifier)
	{
		return HashCombine(HashCombine(GetTypeHash(Identifier.RootBranchName), GetTypeHash(Identifier.LayerName)),
			HashCombine(HashCombine(GetTypeHash(Identifier.RendererName), GetTypeHash(Identifier.SubResourceName)), GetTypeHash(Identifier.CameraName)));
	}
};

/** The files one render layer of a shot wrote. */
struct FMovieGraphRenderLayerOutputData
{
	TArray<FString> FilePaths;
};

/** What one shot of a finished graph job wrote, per render layer. */
struct FMovieGraphRenderOutputData
{
	TWeakObjectPtr<UMoviePipelineExecutorShot> Shot;
	TMap<FMovieGraphRenderDataIdentifier, FMovieGraphRenderLayerOutputData> RenderLayerData;
};
