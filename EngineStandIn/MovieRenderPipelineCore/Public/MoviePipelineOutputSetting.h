// UMoviePipelineOutputSetting: where a job writes, how its files are named and at what resolution.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "MoviePipelineSetting.h"
#include "MoviePipelineOutputSetting.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipelineOutputSetting : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UMoviePipelineOutputSetting(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FDirectoryPath OutputDirectory;
	/** Tokens: {sequence_name}, {render_pass}, {frame_number}, ... */
	FString FileNameFormat = TEXT("{sequence_name}.{frame_number}");
	FIntPoint OutputResolution = FIntPoint(1920, 1080);
	/** Existing files are overwritten rather than the new ones numbered aside. */
	bool bOverrideExistingOutput = true;
	/** Digits frame numbers are padded to with zeros; 0 writes them as they are. */
	int32 ZeroPadFrameNumbers = 4;
	int32 FrameNumberOffset = 0;
};
