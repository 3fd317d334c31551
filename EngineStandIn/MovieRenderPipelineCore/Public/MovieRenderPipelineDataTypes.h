// The data a Movie Render Queue pipeline hands its outputs: the pass a picture belongs to, the state of the
// frame it shows, and one merged frame with a picture per pass.
#pragma once

#include "CoreMinimal.h"
#include "ImagePixelData.h"
#include "Templates/UniquePtr.h"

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
