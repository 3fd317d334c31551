// UMoviePipelineMP4EncoderOutput: the MP4 video output of Movie Render Queue's encoder plugin. Callers outside the
// plugin reach it by its class path and set it through its reflected properties.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineMP4EncoderOutput.generated.h"

UENUM()
enum class EMoviePipelineMP4EncodeRateControlMode : uint8
{
	ConstantBitRate,
	VariableBitRate,
	Quality,
};

UCLASS()
class MOVIERENDERPIPELINEMP4ENCODER_API UMoviePipelineMP4EncoderOutput : public UMoviePipelineOutputBase
{
	GENERATED_BODY()

public:
	UMoviePipelineMP4EncoderOutput(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	EMoviePipelineMP4EncodeRateControlMode EncodingRateControl = EMoviePipelineMP4EncodeRateControlMode::ConstantBitRate;

	UPROPERTY()
	float AverageBitrateInMbps = 8.0f;

	UPROPERTY()
	float MaxBitrateInMbps = 16.0f;

	UPROPERTY()
	bool bIncludeAudio = true;
};
