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

	/** The config's setting of that class, added when it has none; null, with the reason in OutError, when none could be
	 *  had. */
	UMoviePipelineSetting* FindOrAddSetting(UMoviePipelinePrimaryConfig* Config, TSubclassOf<UMoviePipelineSetting> Class, bool bExactMatch, FString& OutError)
	{
		UClass* const Wanted = Class.Get();
		UMoviePipelineSetting* Setting = Wanted ? ZizevaReflectedCalls::FindOrAddSettingByClass(Config, Wanted, false, bExactMatch) : nullptr;
		if (!Setting || !Setting->IsA(Wanted))
		{
			OutError = FString::Printf(TEXT("The render job's %s setting could not be made."), Wanted ? *Wanted->GetName() : TEXT("(no class)"));
			return nullptr;
		}
		return Setting;
	}

	template <typename SettingType>
	SettingType* FindOrAddSetting(UMoviePipelinePrimaryConfig* Config, FString& OutError, bool bExactMatch = false)
	{
		return Cast<SettingType>(FindOrAddSetting(Config, SettingType::StaticClass(), bExactMatch, OutError));
	}

	bool SetConsoleVariable(UMoviePipelineConsoleVariableSetting* Variables, const TCHAR* Name, float Value, FString& OutError)
	{
		if (!ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Variables, Name, Value))
		{
			OutError = FString::Printf(TEXT("The render job's console variable %s could not be set."), Name);
			return false;
		}
		return true;
	}

	/** The config of the job; null, with the reason in OutError, for none. */
	UMoviePipelinePrimaryConfig* ConfigOf(UMoviePipelineExecutorJob* Job, FString& OutError)
	{
		UMoviePipelinePrimaryConfig* Config = Job ? Job->GetConfiguration() : nullptr;
		if (!Config)
		{
			OutError = TEXT("The render job has no configuration.");
		}
		return Config;
	}
}

namespace ZizevaClipRender
{
	const TCHAR* const Mp4EncoderClassPath = TEXT("/Script/MovieRenderPipelineMP4Encoder.MoviePipelineMP4EncoderOutput");

	bool ApplyCaptureSwitches(UMoviePipelinePrimaryConfig* Config, const FZizevaCaptureSwitches& Switches, int32 SampleBudget, FString& OutError)
	{
		UMoviePipelineAntiAliasingSetting* AntiAliasing = FindOrAddSetting<UMoviePipelineAntiAliasingSetting>(Config, OutError);
		if (!AntiAliasing)
		{
			return false;
		}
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
		if (Switches.bMotionBlur && Switches.bDepthOfField)
		{
			return true;
		}
		UMoviePipelineConsoleVariableSetting* Variables = FindOrAddSetting<UMoviePipelineConsoleVariableSetting>(Config, OutError);
		return Variables && (Switches.bMotionBlur || SetConsoleVariable(Variables, TEXT("r.MotionBlurQuality"), 0.0f, OutError)) &&
			(Switches.bDepthOfField || SetConsoleVariable(Variables, TEXT("r.DepthOfFieldQuality"), 0.0f, OutError));
	}

	bool ConfigureMp4Encoder(UMoviePipelineSetting* Encoder, float AverageMbps, float MaxMbps, FString& OutError)
	{
		if (!Encoder)
		{
			OutError = TEXT("The render job has no MP4 encoder.");
			return false;
		}
		const UClass* Class = Encoder->GetClass();
		const FEnumProperty* RateControl = CastField<FEnumProperty>(Class->FindPropertyByName(TEXT("EncodingRateControl")));
		const FFloatProperty* Average = CastField<FFloatProperty>(Class->FindPropertyByName(TEXT("AverageBitrateInMbps")));
		const FFloatProperty* Max = CastField<FFloatProperty>(Class->FindPropertyByName(TEXT("MaxBitrateInMbps")));
		const FBoolProperty* Audio = CastField<FBoolProperty>(Class->FindPropertyByName(TEXT("bIncludeAudio")));
		struct FRequired
		{
			const FProperty* Property;
			const TCHAR* What;
		};
		const FRequired Required[] = {{RateControl, TEXT("EncodingRateControl (an enum)")}, {Average, TEXT("AverageBitrateInMbps (a float)")},
			{Max, TEXT("MaxBitrateInMbps (a float)")}, {Audio, TEXT("bIncludeAudio (a bool)")}};
		for (const FRequired& Each : Required)
		{
			if (!Each.Property)
			{
				OutError = FString::Printf(TEXT("The MP4 encoder %s has no property %s."), *Class->GetName(), Each.What);
				return false;
			}
		}
		const UEnum* Enum = RateControl->GetEnum();
		const int64 Variable = Enum ? FindVariableBitRate(*Enum) : INDEX_NONE;
		if (Variable == INDEX_NONE)
		{
			OutError = FString::Printf(TEXT("The MP4 encoder %s has no variable bit-rate mode."), *Class->GetName());
			return false;
		}
		RateControl->GetUnderlyingProperty()->SetIntPropertyValue(RateControl->ContainerPtrToValuePtr<void>(Encoder), Variable);
		Average->SetPropertyValue_InContainer(Encoder, AverageMbps);
		Max->SetPropertyValue_InContainer(Encoder, MaxMbps);
		Audio->SetPropertyValue_InContainer(Encoder, false);
		return true;
	}

	bool ConfigureOutput(UMoviePipelinePrimaryConfig* Config, const FString& OutputDir, const FString& FileNameFormat, FIntPoint Size, FString& OutError)
	{
		UMoviePipelineOutputSetting* Output = FindOrAddSetting<UMoviePipelineOutputSetting>(Config, OutError);
		if (!Output)
		{
			return false;
		}
		Output->OutputDirectory.Path = OutputDir;
		Output->FileNameFormat = FileNameFormat;
		Output->OutputResolution = Size;
		Output->bOverrideExistingOutput = true;
		Output->ZeroPadFrameNumbers = 0;
		return true;
	}

	bool ConfigureWarmUp(UMoviePipelinePrimaryConfig* Config, int32 WarmUpFrames, FString& OutError)
	{
		UMoviePipelineAntiAliasingSetting* AntiAliasing = FindOrAddSetting<UMoviePipelineAntiAliasingSetting>(Config, OutError);
		if (!AntiAliasing)
		{
			return false;
		}
		AntiAliasing->RenderWarmUpCount = WarmUpFrames;
		AntiAliasing->bUseCameraCutForWarmUp = false;
		return true;
	}

	bool ConfigureClipJob(UMoviePipelineExecutorJob* Job, TSubclassOf<UMoviePipelineSetting> EncoderClass, UMaterialInterface* MatteMaterial, bool bClay,
		const FString& OutputDir, FIntPoint Size, const FZizevaCaptureQualityValues& Quality, const FZizevaCaptureSwitches& Switches, const TArray<int32>& ExactStillFrames,
		FString& OutError)
	{
		UMoviePipelinePrimaryConfig* Config = ConfigOf(Job, OutError);
		UMoviePipelineDeferredPassBase* Deferred = Config ? FindOrAddSetting<UMoviePipelineDeferredPassBase>(Config, OutError, true) : nullptr;
		if (!Deferred)
		{
			return false;
		}
		if (EncoderClass)
		{
			UMoviePipelineSetting* Encoder = FindOrAddSetting(Config, EncoderClass, false, OutError);
			if (!Encoder || !ConfigureMp4Encoder(Encoder, Quality.ClipAverageMbps, Quality.ClipMaxMbps, OutError))
			{
				return false;
			}
		}
		if (MatteMaterial)
		{
			FMoviePipelinePostProcessPass& Matte = Deferred->AdditionalPostProcessMaterials.AddDefaulted_GetRef();
			Matte.bEnabled = true;
			Matte.Name = TEXT("ZizevaMatte");
			Matte.Material = MatteMaterial;
			UMoviePipelineConsoleVariableSetting* Variables = FindOrAddSetting<UMoviePipelineConsoleVariableSetting>(Config, OutError);
			// Subjects are told apart by their stencil value, which custom depth writes only in this mode.
			if (!Variables || !SetConsoleVariable(Variables, TEXT("r.CustomDepth"), 3.0f, OutError))
			{
				return false;
			}
		}
		if (!ApplyCaptureSwitches(Config, Switches, Quality.ClipSamples, OutError) || !ConfigureWarmUp(Config, Quality.ClipWarmUpFrames, OutError))
		{
			return false;
		}
		if (!ExactStillFrames.IsEmpty())
		{
			UZizevaFramePngOutput* Png = FindOrAddSetting<UZizevaFramePngOutput>(Config, OutError, true);
			if (!Png)
			{
				return false;
			}
			for (const int32 Frame : ExactStillFrames)
			{
				Png->Frames.AddUnique(Frame);
			}
		}
		return ConfigureOutput(Config, OutputDir, MatteMaterial || bClay ? TEXT("clip.{render_pass}") : TEXT("clip"), Size, OutError);
	}

	bool ConfigureClayJob(UMoviePipelineExecutorJob* Job, TSubclassOf<UMoviePipelineSetting> EncoderClass, const FString& OutputDir, FIntPoint Size,
		const FZizevaCaptureQualityValues& Quality, const FZizevaCaptureSwitches& Switches, FString& OutError)
	{
		UMoviePipelinePrimaryConfig* Config = ConfigOf(Job, OutError);
		if (!Config || !FindOrAddSetting<UMoviePipelineDeferredPass_LightingOnly>(Config, OutError, true))
		{
			return false;
		}
		if (EncoderClass)
		{
			UMoviePipelineSetting* Encoder = FindOrAddSetting(Config, EncoderClass, false, OutError);
			if (!Encoder || !ConfigureMp4Encoder(Encoder, Quality.ClayAverageMbps, Quality.ClayMaxMbps, OutError))
			{
				return false;
			}
		}
		// One sample per frame: a clay clip shows shapes, and nothing smears.
		if (!ApplyCaptureSwitches(Config, Switches, 1, OutError) || !ConfigureWarmUp(Config, Quality.ClipWarmUpFrames, OutError))
		{
			return false;
		}
		UMoviePipelineConsoleVariableSetting* Variables = FindOrAddSetting<UMoviePipelineConsoleVariableSetting>(Config, OutError);
		return Variables && SetConsoleVariable(Variables, TEXT("r.SubsurfaceScattering"), 0.0f, OutError) &&
			ConfigureOutput(Config, OutputDir, TEXT("clip.{render_pass}"), Size, OutError);
	}

	bool ConfigureStillJob(UMoviePipelineExecutorJob* Job, const FString& OutputDir, FIntPoint Size, int32 Count, const FZizevaCaptureQualityValues& Quality,
		const FZizevaCaptureSwitches& Switches, FString& OutError)
	{
		UMoviePipelinePrimaryConfig* Config = ConfigOf(Job, OutError);
		if (!Config || !FindOrAddSetting<UMoviePipelineDeferredPassBase>(Config, OutError, true) || !ApplyCaptureSwitches(Config, Switches, Quality.ClipSamples, OutError) ||
			!ConfigureWarmUp(Config, Quality.ClipWarmUpFrames, OutError))
		{
			return false;
		}
		UZizevaFramePngOutput* Png = FindOrAddSetting<UZizevaFramePngOutput>(Config, OutError, true);
		if (!Png)
		{
			return false;
		}
		for (int32 Frame = 0; Frame < Count; ++Frame)
		{
			Png->Frames.AddUnique(Frame);
		}
		return ConfigureOutput(Config, OutputDir, TEXT("still"), Size, OutError);
	}
}
