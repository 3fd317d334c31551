// Settings the MP4 encoder output shares with its encoder.
#pragma once

#include "CoreMinimal.h"
#include "MoviePipelineMP4EncoderCommon.generated.h"

/** How the encoder spends bits over the clip. */
UENUM()
enum class EMoviePipelineMP4EncodeRateControlMode : uint8
{
	ConstantQP = 0,
	Quality = 1,
	/** Variable, bounded by the maximum bit rate. */
	VariableBitRate_Constrained = 2,
	VariableBitRate_Unconstrained = 3,
	ConstantBitRate = 4,
};
