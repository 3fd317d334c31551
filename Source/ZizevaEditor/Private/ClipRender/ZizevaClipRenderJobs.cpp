// Settings of the clip renderer's Movie Render Queue jobs.
#include "ClipRender/ZizevaClipRenderJobs.h"

#include "MoviePipelineAntiAliasingSetting.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineDeferredPasses.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MoviePipelineQueue.h"
#include "Materials/MaterialInterface.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "ClipRender/ZizevaFramePngOutput.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	/** The encoder's variable bit-rate mode bounded by the maximum bit rate: VariableBitRate_Constrained in
	 *  5.6, plain VariableBitRate in later encoders. INDEX_NONE when the enum has neither. */
	int64 FindVariableBitRate(const UEnum& Enum)
	{
		int64 Found = INDEX_NONE;
		for (int32 Index = 0; Index < Enum.NumEnums(); ++Index)
		{
			const FString Name = Enum.GetNameStringByIndex(Index);
			if (Name.Equals(TEXT("VariableBitRate"), ESearchCase::IgnoreCase))
			{
				return Enum.GetValueByIndex(Index);
			}
			if (Name.Replace(TEXT("_"), TEXT("")).Equals(TEXT("VariableBitRateConstrained"), ESearchCase::IgnoreCase))
			{
				Found = Enum.GetValueByIndex(Index);
			}
		}
		return Found;
	}
}

namespace ZizevaClipRender
{
	const TCHAR* const Mp4EncoderClassPath = TEXT("/Script/MovieRenderPipelineMP4Encoder.MoviePipelineMP4EncoderOutput");

	void ApplyCaptureSwitches(UMoviePipelinePrimaryConfig* Config, const FZizevaCaptureSwitches& Switches, int32 SampleBudget)
	{
		if (!Config)
		{
			return;
		}
		if (UMoviePipelineAntiAliasingSetting* AntiAliasing = Cast<UMoviePipelineAntiAliasingSetting>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineAntiAliasingSetting::StaticClass())))
		{
			const int32 Budget = FMath::Max(SampleBudget, 1);
			if (Switches.bMotionBlur)
			{
				AntiAliasing->TemporalSampleCount = Budget;
				AntiAliasing->SpatialSampleCount = 1;
			}
			else
			{
				AntiAliasing->TemporalSampleCount = 1;
				AntiAliasing->SpatialSampleCount = SampleBudget > 0 && SampleBudget % 2 == 0 ? SampleBudget - 1 : Budget;
			}
		}
		if (Switches.bMotionBlur && Switches.bDepthOfField)
		{
			return;
		}
		if (UMoviePipelineConsoleVariableSetting* Variables =
				Cast<UMoviePipelineConsoleVariableSetting>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineConsoleVariableSetting::StaticClass())))
		{
			if (!Switches.bMotionBlur)
			{
				ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Variables, TEXT("r.MotionBlurQuality"), 0.0f);
			}
			if (!Switches.bDepthOfField)
			{
				ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Variables, TEXT("r.DepthOfFieldQuality"), 0.0f);
			}
		}
	}

	void ConfigureMp4Encoder(UMoviePipelineSetting* Encoder, float AverageMbps, float MaxMbps)
	{
		if (!Encoder)
		{
			return;
		}
		const UClass* Class = Encoder->GetClass();
		if (const FEnumProperty* RateControl = CastField<FEnumProperty>(Class->FindPropertyByName(TEXT("EncodingRateControl"))))
		{
			const UEnum* Enum = RateControl->GetEnum();
			const int64 Variable = Enum ? FindVariableBitRate(*Enum) : INDEX_NONE;
			if (Variable != INDEX_NONE)
			{
				RateControl->GetUnderlyingProperty()->SetIntPropertyValue(RateControl->ContainerPtrToValuePtr<void>(Encoder), Variable);
			}
		}
		if (const FFloatProperty* Average = CastField<FFloatProperty>(Class->FindPropertyByName(TEXT("AverageBitrateInMbps"))))
		{
			Average->SetPropertyValue_InContainer(Encoder, AverageMbps);
		}
		if (const FFloatProperty* Max = CastField<FFloatProperty>(Class->FindPropertyByName(TEXT("MaxBitrateInMbps"))))
		{
			Max->SetPropertyValue_InContainer(Encoder, MaxMbps);
		}
		if (const FBoolProperty* Audio = CastField<FBoolProperty>(Class->FindPropertyByName(TEXT("bIncludeAudio"))))
		{
			Audio->SetPropertyValue_InContainer(Encoder, false);
		}
	}

	void ConfigureOutput(UMoviePipelinePrimaryConfig* Config, const FString& OutputDir, const FString& FileNameFormat, FIntPoint Size)
	{
		UMoviePipelineOutputSetting* Output = Config ? Cast<UMoviePipelineOutputSetting>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineOutputSetting::StaticClass())) : nullptr;
		if (!Output)
		{
			return;
		}
		Output->OutputDirectory.Path = OutputDir;
		Output->FileNameFormat = FileNameFormat;
		Output->OutputResolution = Size;
		Output->bOverrideExistingOutput = true;
		Output->ZeroPadFrameNumbers = 0;
	}

	void ConfigureWarmUp(UMoviePipelinePrimaryConfig* Config, int32 WarmUpFrames)
	{
		UMoviePipelineAntiAliasingSetting* AntiAliasing =
			Config ? Cast<UMoviePipelineAntiAliasingSetting>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineAntiAliasingSetting::StaticClass())) : nullptr;
		if (AntiAliasing)
		{
			AntiAliasing->RenderWarmUpCount = WarmUpFrames;
			AntiAliasing->bUseCameraCutForWarmUp = false;
		}
	}

	void ConfigureClipJob(UMoviePipelineExecutorJob* Job, TSubclassOf<UMoviePipelineSetting> EncoderClass, UMaterialInterface* MatteMaterial, bool bClay,
		const FString& OutputDir, FIntPoint Size, const FZizevaCaptureQualityValues& Quality, const FZizevaCaptureSwitches& Switches, const TArray<int32>& ExactStillFrames)
	{
		UMoviePipelinePrimaryConfig* Config = Job ? Job->GetConfiguration() : nullptr;
		if (!Config)
		{
			return;
		}
		UMoviePipelineDeferredPassBase* Deferred =
			Cast<UMoviePipelineDeferredPassBase>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineDeferredPassBase::StaticClass(), false, true));
		if (EncoderClass)
		{
			ConfigureMp4Encoder(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, EncoderClass), Quality.ClipAverageMbps, Quality.ClipMaxMbps);
		}
		if (MatteMaterial && Deferred)
		{
			FMoviePipelinePostProcessPass& Matte = Deferred->AdditionalPostProcessMaterials.AddDefaulted_GetRef();
			Matte.bEnabled = true;
			Matte.Name = TEXT("ZizevaMatte");
			Matte.Material = MatteMaterial;
			if (UMoviePipelineConsoleVariableSetting* Variables =
					Cast<UMoviePipelineConsoleVariableSetting>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineConsoleVariableSetting::StaticClass())))
			{
				// Subjects are told apart by their stencil value, which custom depth writes only in this mode.
				ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Variables, TEXT("r.CustomDepth"), 3.0f);
			}
		}
		ApplyCaptureSwitches(Config, Switches, Quality.ClipSamples);
		ConfigureWarmUp(Config, Quality.ClipWarmUpFrames);
		if (!ExactStillFrames.IsEmpty())
		{
			if (UZizevaFramePngOutput* Png = Cast<UZizevaFramePngOutput>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UZizevaFramePngOutput::StaticClass(), false, true)))
			{
				for (const int32 Frame : ExactStillFrames)
				{
					Png->Frames.AddUnique(Frame);
				}
			}
		}
		ConfigureOutput(Config, OutputDir, MatteMaterial || bClay ? TEXT("clip.{render_pass}") : TEXT("clip"), Size);
	}

	void ConfigureClayJob(UMoviePipelineExecutorJob* Job, TSubclassOf<UMoviePipelineSetting> EncoderClass, const FString& OutputDir, FIntPoint Size,
		const FZizevaCaptureQualityValues& Quality, const FZizevaCaptureSwitches& Switches)
	{
		UMoviePipelinePrimaryConfig* Config = Job ? Job->GetConfiguration() : nullptr;
		if (!Config)
		{
			return;
		}
		ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineDeferredPass_LightingOnly::StaticClass(), false, true);
		if (EncoderClass)
		{
			ConfigureMp4Encoder(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, EncoderClass), Quality.ClayAverageMbps, Quality.ClayMaxMbps);
		}
		// One sample per frame: a clay clip shows shapes, and nothing smears.
		ApplyCaptureSwitches(Config, Switches, 1);
		ConfigureWarmUp(Config, Quality.ClipWarmUpFrames);
		if (UMoviePipelineConsoleVariableSetting* Variables =
				Cast<UMoviePipelineConsoleVariableSetting>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineConsoleVariableSetting::StaticClass())))
		{
			ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Variables, TEXT("r.SubsurfaceScattering"), 0.0f);
		}
		ConfigureOutput(Config, OutputDir, TEXT("clip.{render_pass}"), Size);
	}

	void ConfigureStillJob(UMoviePipelineExecutorJob* Job, const FString& OutputDir, FIntPoint Size, int32 Count, const FZizevaCaptureQualityValues& Quality,
		const FZizevaCaptureSwitches& Switches)
	{
		UMoviePipelinePrimaryConfig* Config = Job ? Job->GetConfiguration() : nullptr;
		if (!Config)
		{
			return;
		}
		ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineDeferredPassBase::StaticClass(), false, true);
		ApplyCaptureSwitches(Config, Switches, Quality.ClipSamples);
		ConfigureWarmUp(Config, Quality.ClipWarmUpFrames);
		if (UZizevaFramePngOutput* Png = Cast<UZizevaFramePngOutput>(ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UZizevaFramePngOutput::StaticClass(), false, true)))
		{
			for (int32 Frame = 0; Frame < Count; ++Frame)
			{
				Png->Frames.AddUnique(Frame);
			}
		}
		ConfigureOutput(Config, OutputDir, TEXT("still"), Size);
	}
}
