// UMoviePipelineMP4EncoderOutput: the MP4 video output of Movie Render Queue's encoder plugin. Callers outside the
// plugin reach it by its class path and set it through its reflected properties.
//
// Here it encodes nothing: it counts every pass's frames with a checksum of their pixels and, when the render
// finalizes, writes one small text file per pass, "<file name format>.mp4" in the job's output folder (the pass
// name for "{render_pass}", which is appended after a dot when several passes share a format without it). The
// same frames give the same bytes.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineMP4EncoderCommon.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineMP4EncoderOutput.generated.h"

UCLASS()
class MOVIERENDERPIPELINEMP4ENCODER_API UMoviePipelineMP4EncoderOutput : public UMoviePipelineOutputBase
{
	GENERATED_BODY()

public:
	UMoviePipelineMP4EncoderOutput(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	EMoviePipelineMP4EncodeRateControlMode EncodingRateControl = EMoviePipelineMP4EncodeRateControlMode::Quality;

	UPROPERTY()
	float AverageBitrateInMbps = 8.0f;

	UPROPERTY()
	float MaxBitrateInMbps = 16.0f;

	UPROPERTY()
	bool bIncludeAudio = true;

	virtual void OnMoviePipelineInitialized(UMoviePipeline* InPipeline) override;

protected:
	virtual void OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame) override;
	virtual void BeginFinalizeImpl() override;

private:
	struct FPassClip
	{
		FString PassName;
		FIntPoint Size = FIntPoint(0, 0);
		int32 Frames = 0;
		uint32 Checksum = 0;
	};
	TArray<FPassClip> Clips;
};
