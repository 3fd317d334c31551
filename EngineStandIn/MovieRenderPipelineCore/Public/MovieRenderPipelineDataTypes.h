// The data a Movie Render Queue pipeline hands its outputs: where a render stands, the pass a picture belongs
// to, the state of the frame it shows, one merged frame with a picture per pass, and what a finished job wrote.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphRenderDataIdentifier.h"
#include "ImagePixelData.h"
#include "Templates/UniquePtr.h"
#include "UObject/ObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UMoviePipelineBase;
class UMoviePipelineExecutorJob;
class UMoviePipelineExecutorShot;

/** Where a running render stands. */
enum class EMovieRenderPipelineState : uint8
{
	Uninitialized = 0,
	/** Frames are being rendered and handed to the outputs. */
	ProducingFrames = 1,
	/** Every frame is rendered; the outputs finish their files. */
	Finalize = 2,
	Export = 3,
	Finished = 4,
};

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

/** What one shot of a finished classic job wrote. */
struct FMoviePipelineShotOutputData
{
	TWeakObjectPtr<UMoviePipelineExecutorShot> Shot;
};

/** The outcome of one finished job of a queue. */
struct FMoviePipelineOutputData
{
	TObjectPtr<UMoviePipelineBase> Pipeline;
	TObjectPtr<UMoviePipelineExecutorJob> Job;
	bool bSuccess = false;
	/** Jobs with a classic configuration: a shot's outputs. */
	TArray<FMoviePipelineShotOutputData> ShotData;
	/** Jobs with a graph preset: the files each shot's render layers wrote. */
	TArray<FMovieGraphRenderOutputData> GraphData;
};
