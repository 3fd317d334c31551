// The settings of the Movie Render Queue jobs of the clip renderer: samples and console variables that follow
// the capture switches, the MP4 encoder set by property name, the clay job and the still job.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SubclassOf.h"
#include "ZizevaProjectSettings.h"

class UMaterialInterface;
class UMoviePipelineExecutorJob;
class UMoviePipelinePrimaryConfig;
class UMoviePipelineSetting;

namespace ZizevaClipRender
{
	/** The class path of the engine's MP4 encoder output, which the renderer loads by name. */
	extern const TCHAR* const Mp4EncoderClassPath;

	// Each of these is false, with what could not be made or set in OutError, when a setting of the job could not be
	// had or set; the job is then not one to render.

	/** Temporal samples with motion blur, spatial without (an even budget B gives B - 1), and console variables that
	 *  switch off motion blur or depth of field where those switches are off. */
	bool ApplyCaptureSwitches(UMoviePipelinePrimaryConfig* Config, const FZizevaCaptureSwitches& Switches, int32 SampleBudget, FString& OutError);

	/** Variable bit rate at the two rates and no audio, each through the setting's property of that name and kind; false
	 *  where one of them, or the variable bit-rate mode, is missing (nothing is set then). */
	bool ConfigureMp4Encoder(UMoviePipelineSetting* Encoder, float AverageMbps, float MaxMbps, FString& OutError);

	/** Warm-up frames before the first kept frame, at that frame rather than over the camera cut's lead-in. */
	bool ConfigureWarmUp(UMoviePipelinePrimaryConfig* Config, int32 WarmUpFrames, FString& OutError);

	/**
	 * A clip's main job: the beauty pass (with the subject matte pass when a matte material is given), the MP4
	 * encoder when its class is given, samples and console variables of the switches, the warm-up, the PNG frames
	 * of the exact stills, and the output named "clip.{render_pass}" with matte or clay, else "clip".
	 */
	bool ConfigureClipJob(UMoviePipelineExecutorJob* Job, TSubclassOf<UMoviePipelineSetting> EncoderClass, UMaterialInterface* MatteMaterial, bool bClay,
		const FString& OutputDir, FIntPoint Size, const FZizevaCaptureQualityValues& Quality, const FZizevaCaptureSwitches& Switches, const TArray<int32>& ExactStillFrames,
		FString& OutError);

	/** A lighting-only job at one sample per frame, written beside the beauty as "clip.{render_pass}". */
	bool ConfigureClayJob(UMoviePipelineExecutorJob* Job, TSubclassOf<UMoviePipelineSetting> EncoderClass, const FString& OutputDir, FIntPoint Size,
		const FZizevaCaptureQualityValues& Quality, const FZizevaCaptureSwitches& Switches, FString& OutError);

	/** A job whose only output is the PNG frames 0 .. Count - 1, named "still" and numbered, in OutputDir. */
	bool ConfigureStillJob(UMoviePipelineExecutorJob* Job, const FString& OutputDir, FIntPoint Size, int32 Count, const FZizevaCaptureQualityValues& Quality,
		const FZizevaCaptureSwitches& Switches, FString& OutError);

	/** The job's output folder, file name format and resolution; existing files are overwritten, numbers unpadded. */
	bool ConfigureOutput(UMoviePipelinePrimaryConfig* Config, const FString& OutputDir, const FString& FileNameFormat, FIntPoint Size, FString& OutError);
}
