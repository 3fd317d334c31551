#include "MoviePipelineImageSequenceOutput.h"

#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "MoviePipeline.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MovieRenderPipelineDataTypes.h"

UMoviePipelineImageSequenceOutputBase::UMoviePipelineImageSequenceOutputBase() {}
UMoviePipelineImageSequenceOutputBase::~UMoviePipelineImageSequenceOutputBase() = default;
UMoviePipelineImageSequenceOutput_PNG::UMoviePipelineImageSequenceOutput_PNG() {}

void UMoviePipelineImageSequenceOutputBase::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame)
{
	UMoviePipeline* Pipeline = GetPipeline();
	UMoviePipelinePrimaryConfig* Config = Pipeline ? Pipeline->GetPipelinePrimaryConfig() : nullptr;
	const UMoviePipelineOutputSetting* Output = Config ? Config->FindSetting<UMoviePipelineOutputSetting>() : nullptr;
	if (!InMergedOutputFrame || !Output)
	{
		return;
	}
	IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));

	FString Format = Output->FileNameFormat;
	if (InMergedOutputFrame->ImageOutputData.Num() > 1 && !Format.Contains(TEXT("{render_pass}")))
	{
		Format += TEXT(".{render_pass}");
	}
	FString FrameNumber = FString::FromInt(InMergedOutputFrame->FrameOutputState.SourceFrameNumber + Output->FrameNumberOffset);
	while (FrameNumber.Len() < Output->ZeroPadFrameNumbers)
	{
		FrameNumber = TEXT("0") + FrameNumber;
	}

	for (const TPair<FMoviePipelinePassIdentifier, TUniquePtr<FImagePixelData>>& Pass : InMergedOutputFrame->ImageOutputData)
	{
		if (!Pass.Value.IsValid() || !Pass.Value->IsDataWellFormed())
		{
			continue;
		}
		const TSharedPtr<IImageWrapper> Wrapper = Wrappers.CreateImageWrapper(EImageFormat::PNG);
		const FIntPoint Size = Pass.Value->GetSize();
		const void* Data = nullptr;
		int64 SizeBytes = 0;
		if (!Wrapper || !Pass.Value->GetRawData(Data, SizeBytes) || !Wrapper->SetRaw(Data, SizeBytes, Size.X, Size.Y, ERGBFormat::BGRA, 8))
		{
			continue;
		}
		const TArray64<uint8> Compressed = Wrapper->GetCompressed(0);
		FString Name = Format.Replace(TEXT("{render_pass}"), *Pass.Key.Name).Replace(TEXT("{frame_number_shot}"), *FrameNumber).Replace(TEXT("{frame_number}"), *FrameNumber).Replace(TEXT("{sequence_name}"), TEXT("Sequence"));
		const FString File = FPaths::Combine(Output->OutputDirectory.Path, Name + TEXT(".png"));
		IFileManager::Get().MakeDirectory(*Output->OutputDirectory.Path, true);
		FFileHelper::SaveArrayToFile(TArray<uint8>(Compressed), *File);
	}
}

