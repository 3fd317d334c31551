// The Movie Render Queue jobs of the clip renderer as configured data: samples and console variables per capture
// switch and budget, the MP4 encoder set by property name (and refused without one of them), the clay job, the
// still job, and the PNG frame output that writes only the listed frames' beauty with the frame number in the name.
#include "ImagePixelData.h"
#include "Misc/FileHelper.h"
#include "MoviePipeline.h"
#include "MoviePipelineAntiAliasingSetting.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineDeferredPasses.h"
#include "MoviePipelineMP4EncoderOutput.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MoviePipelineQueue.h"
#include "MovieRenderPipelineDataTypes.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInStringPrinters.h"
#include "UObject/Package.h"
#include "ClipRender/ZizevaClipRenderJobs.h"
#include "ClipRender/ZizevaFramePngOutput.h"
#include "ZizevaEditorTestTypes.h"
#include "ZizevaSyncService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "StandIn/StandInMoviePipeline.h"

namespace
{
	class FClipRenderJobsTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInEditor::Start();
			Queue = NewObject<UMoviePipelineQueue>(GetTransientPackage());
		}

		void TearDown() override { FStandInEditor::Stop(); }

		UMoviePipelineExecutorJob* NewJob() { return StandInMoviePipeline::AllocateNewJob(Queue, UMoviePipelineExecutorJob::StaticClass()); }

		static FZizevaCaptureQualityValues Quality(int32 Samples, int32 WarmUp)
		{
			FZizevaCaptureQualityValues Values;
			Values.ClipSamples = Samples;
			Values.ClipWarmUpFrames = WarmUp;
			Values.ClayAverageMbps = 3.0f;
			Values.ClayMaxMbps = 5.0f;
			return Values;
		}

		static TArray<FString> ClassNames(const UMoviePipelinePrimaryConfig* Config)
		{
			TArray<FString> Names;
			for (const UMoviePipelineSetting* Setting : Config->GetUserSettings())
			{
				Names.Add(Setting->GetClass()->GetName());
			}
			return Names;
		}

		UMoviePipelineQueue* Queue = nullptr;
	};

	/** A fresh empty folder under the temporary directory. */
	std::filesystem::path TempFolder(const char* Name)
	{
		const std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("zizeva-" + std::string(Name) + "-" + std::to_string(::getpid()));
		std::filesystem::remove_all(Folder);
		return Folder;
	}

	std::vector<std::string> FilesIn(const std::filesystem::path& Folder)
	{
		std::vector<std::string> Names;
		if (std::filesystem::exists(Folder))
		{
			for (const auto& Entry : std::filesystem::directory_iterator(Folder))
			{
				Names.push_back(Entry.path().filename().string());
			}
		}
		std::sort(Names.begin(), Names.end());
		return Names;
	}

	TUniquePtr<FImagePixelData> Picture(uint8 Grey)
	{
		TArray64<FColor> Pixels;
		Pixels.Init(FColor(Grey, Grey, Grey, Grey), 4 * 2);
		return MakeUnique<TImagePixelData<FColor>>(FIntPoint(4, 2), MoveTemp(Pixels));
	}
}

TEST_F(FClipRenderJobsTest, SamplesAndConsoleVariablesFollowTheSwitchesAndTheBudget)
{
	struct FCase
	{
		int32 Budget;
		bool bMotionBlur;
		bool bDepthOfField;
		int32 Temporal;
		int32 Spatial;
		bool bHasVariables;
		TArray<FString> Variables;
	};
	const FCase Cases[] = {
		{1, false, true, 1, 1, true, {TEXT("r.MotionBlurQuality")}},
		{4, false, true, 1, 3, true, {TEXT("r.MotionBlurQuality")}},
		{8, false, true, 1, 7, true, {TEXT("r.MotionBlurQuality")}},
		{3, false, true, 1, 3, true, {TEXT("r.MotionBlurQuality")}},
		{0, false, true, 1, 1, true, {TEXT("r.MotionBlurQuality")}},
		{1, true, true, 1, 1, false, {}},
		{4, true, true, 4, 1, false, {}},
		{8, true, false, 8, 1, true, {TEXT("r.DepthOfFieldQuality")}},
		{4, false, false, 1, 3, true, {TEXT("r.MotionBlurQuality"), TEXT("r.DepthOfFieldQuality")}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(::testing::Message() << "budget " << Case.Budget << " blur " << Case.bMotionBlur << " dof " << Case.bDepthOfField);
		UMoviePipelinePrimaryConfig* Config = NewJob()->GetConfiguration();
		FString Error;
		EXPECT_TRUE(ZizevaClipRender::ApplyCaptureSwitches(Config, FZizevaCaptureSwitches{false, Case.bMotionBlur, Case.bDepthOfField}, Case.Budget, Error)) << Error;
		const UMoviePipelineAntiAliasingSetting* AntiAliasing = Config->FindSetting<UMoviePipelineAntiAliasingSetting>();
		ASSERT_NE(AntiAliasing, nullptr);
		EXPECT_EQ(AntiAliasing->TemporalSampleCount, Case.Temporal);
		EXPECT_EQ(AntiAliasing->SpatialSampleCount, Case.Spatial);
		const UMoviePipelineConsoleVariableSetting* Variables = Config->FindSetting<UMoviePipelineConsoleVariableSetting>();
		ASSERT_EQ(Variables != nullptr, Case.bHasVariables);
		if (Variables)
		{
			TArray<FString> Names;
			for (const TPair<FString, float>& Variable : FStandInMovieRenderQueue::GetConsoleVariables(*Variables))
			{
				Names.Add(Variable.Key);
				EXPECT_EQ(Variable.Value, 0.0f);
			}
			EXPECT_EQ(Names, Case.Variables);
		}
	}
}

TEST_F(FClipRenderJobsTest, TheMp4EncoderIsSetByPropertyName)
{
	UMoviePipelineExecutorJob* Job = NewJob();
	UClass* EncoderClass = FindObject<UClass>(nullptr, ZizevaClipRender::Mp4EncoderClassPath);
	ASSERT_NE(EncoderClass, nullptr);
	UMoviePipelineMP4EncoderOutput* Encoder = Cast<UMoviePipelineMP4EncoderOutput>(StandInMoviePipeline::FindOrAddSettingByClass(Job->GetConfiguration(), EncoderClass));
	ASSERT_NE(Encoder, nullptr);
	FString Error;
	EXPECT_TRUE(ZizevaClipRender::ConfigureMp4Encoder(Encoder, 9.0f, 12.0f, Error)) << Error;
	EXPECT_EQ(Encoder->EncodingRateControl, EMoviePipelineMP4EncodeRateControlMode::VariableBitRate_Constrained);
	EXPECT_EQ(Encoder->AverageBitrateInMbps, 9.0f);
	EXPECT_EQ(Encoder->MaxBitrateInMbps, 12.0f);
	EXPECT_FALSE(Encoder->bIncludeAudio);

	// A setting without those properties is refused and left as it is, and so is no setting.
	UMoviePipelineOutputSetting* Output = Cast<UMoviePipelineOutputSetting>(StandInMoviePipeline::FindOrAddSettingByClass(Job->GetConfiguration(), UMoviePipelineOutputSetting::StaticClass()));
	EXPECT_FALSE(ZizevaClipRender::ConfigureMp4Encoder(Output, 9.0f, 12.0f, Error));
	EXPECT_EQ(Error, TEXT("The MP4 encoder MoviePipelineOutputSetting has no property EncodingRateControl (an enum)."));
	EXPECT_FALSE(ZizevaClipRender::ConfigureMp4Encoder(nullptr, 9.0f, 12.0f, Error));
	EXPECT_EQ(Error, TEXT("The render job has no MP4 encoder."));
	EXPECT_EQ(Output->OutputResolution, FIntPoint(1920, 1080));
}

TEST_F(FClipRenderJobsTest, AnEncoderShortOfWhatTheRendererSetsIsRefusedAndLeftAsItIs)
{
	struct FCase
	{
		UClass* Class;
		FString Error;
	};
	const FCase Cases[] = {
		{UZizevaTestEncoderWithoutAudio::StaticClass(), TEXT("The MP4 encoder ZizevaTestEncoderWithoutAudio has no property bIncludeAudio (a bool).")},
		{UZizevaTestEncoderWithDoubleRates::StaticClass(), TEXT("The MP4 encoder ZizevaTestEncoderWithDoubleRates has no property MaxBitrateInMbps (a float).")},
		{UZizevaTestEncoderWithoutVariableRate::StaticClass(), TEXT("The MP4 encoder ZizevaTestEncoderWithoutVariableRate has no variable bit-rate mode.")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Error);
		UMoviePipelineSetting* Encoder = NewObject<UMoviePipelineSetting>(GetTransientPackage(), Case.Class);
		FString Error;
		EXPECT_FALSE(ZizevaClipRender::ConfigureMp4Encoder(Encoder, 9.0f, 12.0f, Error));
		EXPECT_EQ(Error, Case.Error);
		EXPECT_EQ(CastField<FFloatProperty>(Case.Class->FindPropertyByName(TEXT("AverageBitrateInMbps")))->GetPropertyValue_InContainer(Encoder), 8.0f);

		// The job it belongs to is refused with it.
		Error.Reset();
		EXPECT_FALSE(ZizevaClipRender::ConfigureClipJob(NewJob(), Case.Class, nullptr, false, TEXT("/o"), FIntPoint(64, 36), Quality(4, 8), FZizevaCaptureSwitches{}, {}, Error));
		EXPECT_EQ(Error, Case.Error);
		Error.Reset();
		EXPECT_FALSE(ZizevaClipRender::ConfigureClayJob(NewJob(), Case.Class, TEXT("/o"), FIntPoint(64, 36), Quality(4, 8), FZizevaCaptureSwitches{}, Error));
		EXPECT_EQ(Error, Case.Error);
	}
}

TEST_F(FClipRenderJobsTest, AClayJobRendersLightingOnlyAtOneSampleBesideTheBeauty)
{
	UMoviePipelineExecutorJob* Job = NewJob();
	UClass* EncoderClass = FindObject<UClass>(nullptr, ZizevaClipRender::Mp4EncoderClassPath);
	FString Error;
	EXPECT_TRUE(ZizevaClipRender::ConfigureClayJob(Job, EncoderClass, TEXT("/Saved/Zizeva/Clips/M"), FIntPoint(1920, 804), Quality(4, 32), FZizevaCaptureSwitches{false, false, true}, Error))
		<< Error;
	const UMoviePipelinePrimaryConfig* Config = Job->GetConfiguration();

	EXPECT_EQ(StandInMoviePipeline::FindSettingByClass(Config, UMoviePipelineDeferredPassBase::StaticClass(), true, true), nullptr);
	EXPECT_NE(StandInMoviePipeline::FindSettingByClass(Config, UMoviePipelineDeferredPass_LightingOnly::StaticClass(), false, true), nullptr);
	EXPECT_EQ(Config->FindSetting<UZizevaFramePngOutput>(), nullptr);
	const UMoviePipelineMP4EncoderOutput* Encoder = Config->FindSetting<UMoviePipelineMP4EncoderOutput>();
	ASSERT_NE(Encoder, nullptr);
	EXPECT_EQ(Encoder->AverageBitrateInMbps, 3.0f);
	EXPECT_EQ(Encoder->MaxBitrateInMbps, 5.0f);

	const UMoviePipelineAntiAliasingSetting* AntiAliasing = Config->FindSetting<UMoviePipelineAntiAliasingSetting>();
	EXPECT_EQ(AntiAliasing->SpatialSampleCount, 1);
	EXPECT_EQ(AntiAliasing->TemporalSampleCount, 1);
	EXPECT_EQ(AntiAliasing->RenderWarmUpCount, 32);
	EXPECT_FALSE(AntiAliasing->bUseCameraCutForWarmUp);
	const TMap<FString, float> Variables = FStandInMovieRenderQueue::GetConsoleVariables(*Config->FindSetting<UMoviePipelineConsoleVariableSetting>());
	ASSERT_TRUE(Variables.Contains(TEXT("r.SubsurfaceScattering")));
	EXPECT_EQ(Variables[TEXT("r.SubsurfaceScattering")], 0.0f);
	EXPECT_FALSE(Variables.Contains(TEXT("r.CustomDepth")));

	const UMoviePipelineOutputSetting* Output = Config->FindSetting<UMoviePipelineOutputSetting>();
	EXPECT_EQ(Output->OutputDirectory.Path, TEXT("/Saved/Zizeva/Clips/M"));
	EXPECT_EQ(Output->FileNameFormat, TEXT("clip.{render_pass}"));
	EXPECT_EQ(Output->OutputResolution, FIntPoint(1920, 804));
	EXPECT_TRUE(Output->bOverrideExistingOutput);
	EXPECT_EQ(Output->ZeroPadFrameNumbers, 0);

	// Without an encoder class the clay job has no video output.
	UMoviePipelineExecutorJob* Bare = NewJob();
	EXPECT_TRUE(ZizevaClipRender::ConfigureClayJob(Bare, nullptr, TEXT("/o"), FIntPoint(64, 36), Quality(4, 8), FZizevaCaptureSwitches{}, Error)) << Error;
	EXPECT_EQ(Bare->GetConfiguration()->FindSetting<UMoviePipelineMP4EncoderOutput>(), nullptr);
}

TEST_F(FClipRenderJobsTest, AStillJobRendersTheBeautyOfItsFramesAsNumberedPngsOnly)
{
	struct FCase
	{
		bool bMotionBlur;
		bool bDepthOfField;
		int32 Temporal;
		int32 Spatial;
		TArray<FString> Variables;
		bool bHasVariables;
	};
	const FCase Cases[] = {{false, true, 1, 3, {TEXT("r.MotionBlurQuality")}, true}, {true, true, 4, 1, {}, false}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.bMotionBlur);
		UMoviePipelineExecutorJob* Job = NewJob();
		FString Error;
		EXPECT_TRUE(ZizevaClipRender::ConfigureStillJob(Job, TEXT("/Saved/Zizeva/Stills/0"), FIntPoint(1920, 1080), 3, Quality(4, 12),
			FZizevaCaptureSwitches{false, Case.bMotionBlur, Case.bDepthOfField}, Error))
			<< Error;
		const UMoviePipelinePrimaryConfig* Config = Job->GetConfiguration();
		EXPECT_NE(StandInMoviePipeline::FindSettingByClass(Config, UMoviePipelineDeferredPassBase::StaticClass(), false, true), nullptr);
		EXPECT_EQ(Config->FindSetting<UMoviePipelineMP4EncoderOutput>(), nullptr);
		const UMoviePipelineAntiAliasingSetting* AntiAliasing = Config->FindSetting<UMoviePipelineAntiAliasingSetting>();
		EXPECT_EQ(AntiAliasing->TemporalSampleCount, Case.Temporal);
		EXPECT_EQ(AntiAliasing->SpatialSampleCount, Case.Spatial);
		EXPECT_EQ(AntiAliasing->RenderWarmUpCount, 12);
		EXPECT_FALSE(AntiAliasing->bUseCameraCutForWarmUp);
		const UMoviePipelineConsoleVariableSetting* Variables = Config->FindSetting<UMoviePipelineConsoleVariableSetting>();
		ASSERT_EQ(Variables != nullptr, Case.bHasVariables);
		if (Variables)
		{
			TArray<FString> Names;
			FStandInMovieRenderQueue::GetConsoleVariables(*Variables).GetKeys(Names);
			EXPECT_EQ(Names, Case.Variables);
		}
		const UZizevaFramePngOutput* Png = Config->FindSetting<UZizevaFramePngOutput>();
		ASSERT_NE(Png, nullptr);
		EXPECT_EQ(Png->Frames, TArray<int32>({0, 1, 2}));
		const UMoviePipelineOutputSetting* Output = Config->FindSetting<UMoviePipelineOutputSetting>();
		EXPECT_EQ(Output->OutputDirectory.Path, TEXT("/Saved/Zizeva/Stills/0"));
		EXPECT_EQ(Output->FileNameFormat, TEXT("still"));
		EXPECT_EQ(Output->OutputResolution, FIntPoint(1920, 1080));
	}
}

TEST_F(FClipRenderJobsTest, ThePngOutputWritesOnlyTheBeautyOfListedFramesWithTheirNumbers)
{
	const std::filesystem::path Folder = TempFolder("png-output");
	UMoviePipelineExecutorJob* Job = NewJob();
	UMoviePipelinePrimaryConfig* Config = Job->GetConfiguration();
	FString Error;
	ASSERT_TRUE(ZizevaClipRender::ConfigureOutput(Config, UTF8_TO_TCHAR(Folder.string().c_str()), TEXT("clip.{render_pass}"), FIntPoint(4, 2), Error)) << Error;
	UZizevaFramePngOutput* Png = Cast<UZizevaFramePngOutput>(StandInMoviePipeline::FindOrAddSettingByClass(Config, UZizevaFramePngOutput::StaticClass(), false, true));
	UMoviePipeline* Pipeline = NewObject<UMoviePipeline>(GetTransientPackage());
	Pipeline->Initialize(Config);
	UMoviePipelineOutputSetting* Output = Config->FindSetting<UMoviePipelineOutputSetting>();

	auto Deliver = [&](int32 Frame, const TCHAR* BeautyName = TEXT("FinalImage"), bool bBeautyPixels = true)
	{
		FMoviePipelineMergerOutputFrame Merged;
		Merged.FrameOutputState.SourceFrameNumber = Frame;
		Merged.ImageOutputData.Add(FMoviePipelinePassIdentifier(BeautyName), bBeautyPixels ? Picture(200) : nullptr);
		Merged.ImageOutputData.Add(FMoviePipelinePassIdentifier(TEXT("FinalImageZizevaMatte")), Picture(255));
		Png->OnReceiveImageData(&Merged);
		// The frame keeps every pass for the job's other outputs.
		EXPECT_EQ(Merged.ImageOutputData.Num(), 2);
	};

	// Nothing listed: nothing written.
	for (int32 Frame = 0; Frame <= 100; ++Frame)
	{
		Deliver(Frame);
	}
	EXPECT_TRUE(FilesIn(Folder).empty());

	Png->Frames = {24, 72};
	for (int32 Frame = 0; Frame <= 100; ++Frame)
	{
		Deliver(Frame);
	}
	EXPECT_EQ(FilesIn(Folder), std::vector<std::string>({"clip.FinalImage.24.png", "clip.FinalImage.72.png"}));
	EXPECT_EQ(Output->FileNameFormat, TEXT("clip.{render_pass}"));
	TArray<uint8> Bytes;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, UTF8_TO_TCHAR((Folder / "clip.FinalImage.24.png").string().c_str())));
	EXPECT_EQ(FZizevaSyncService::ImageSize(Bytes), FIntPoint(4, 2));

	// A still job's plain format gets the number for the write only; a beauty in lower case counts; a beauty
	// without pixels writes nothing.
	std::filesystem::remove_all(Folder);
	Output->FileNameFormat = TEXT("still");
	Png->Frames = {3, 5};
	Deliver(3, TEXT("finalimage"));
	Deliver(5, TEXT("FinalImage"), false);
	EXPECT_EQ(FilesIn(Folder), std::vector<std::string>({"still.3.png"}));
	EXPECT_EQ(Output->FileNameFormat, TEXT("still"));

	// A format with its own frame-number token keeps it.
	std::filesystem::remove_all(Folder);
	Output->FileNameFormat = TEXT("shot.{frame_number_shot}");
	Deliver(3);
	EXPECT_EQ(Output->FileNameFormat, TEXT("shot.{frame_number_shot}"));
	EXPECT_EQ(FilesIn(Folder), std::vector<std::string>({"shot.3.png"}));
	std::filesystem::remove_all(Folder);
}
