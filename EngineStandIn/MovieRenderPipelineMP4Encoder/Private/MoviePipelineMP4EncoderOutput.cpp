#include "MoviePipelineMP4EncoderOutput.h"

#include "HAL/FileManager.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "MoviePipeline.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MovieRenderPipelineDataTypes.h"

UMoviePipelineMP4EncoderOutput::UMoviePipelineMP4EncoderOutput(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

void UMoviePipelineMP4EncoderOutput::OnMoviePipelineInitialized(UMoviePipeline* InPipeline)
{
	Super::OnMoviePipelineInitialized(InPipeline);
	Clips.Reset();
}

void UMoviePipelineMP4EncoderOutput::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame)
{
	if (!InMergedOutputFrame)
	{
		return;
	}
	for (const TPair<FMoviePipelinePassIdentifier, TUniquePtr<FImagePixelData>>& Pass : InMergedOutputFrame->ImageOutputData)
	{
		if (!Pass.Value.IsValid() || !Pass.Value->IsDataWellFormed())
		{
			continue;
		}
		FPassClip* Clip = Clips.FindByPredicate([&Pass](const FPassClip& Each) { return Each.PassName == Pass.Key.Name; });
		if (!Clip)
		{
			Clip = &Clips.AddDefaulted_GetRef();
			Clip->PassName = Pass.Key.Name;
		}
		const void* Data = nullptr;
		int64 SizeBytes = 0;
		Pass.Value->GetRawData(Data, SizeBytes);
		Clip->Size = Pass.Value->GetSize();
		Clip->Frames++;
		Clip->Checksum = FCrc::MemCrc32(Data, (int32)SizeBytes, Clip->Checksum);
	}
}

void UMoviePipelineMP4EncoderOutput::BeginFinalizeImpl()
{
	UMoviePipeline* Pipeline = GetPipeline();
	UMoviePipelinePrimaryConfig* Config = Pipeline ? Pipeline->GetPipelinePrimaryConfig() : nullptr;
	const UMoviePipelineOutputSetting* Output = Config ? Config->FindSetting<UMoviePipelineOutputSetting>() : nullptr;
	if (!Output)
	{
		return;
	}
	FString Format = Output->FileNameFormat;
	if (Clips.Num() > 1 && !Format.Contains(TEXT("{render_pass}")))
	{
		Format += TEXT(".{render_pass}");
	}
	IFileManager::Get().MakeDirectory(*Output->OutputDirectory.Path, true);
	for (const FPassClip& Clip : Clips)
	{
		const FString Name = Format.Replace(TEXT("{render_pass}"), *Clip.PassName).Replace(TEXT("{sequence_name}"), TEXT("Sequence"));
		const FString Text = FString::Printf(TEXT("mp4 pass=%s size=%dx%d frames=%d checksum=%08x rate=%d average=%.1f max=%.1f audio=%d\n"), *Clip.PassName,
			Clip.Size.X, Clip.Size.Y, Clip.Frames, Clip.Checksum, (int32)EncodingRateControl, AverageBitrateInMbps, MaxBitrateInMbps, bIncludeAudio ? 1 : 0);
		FFileHelper::SaveStringToFile(Text, *FPaths::Combine(Output->OutputDirectory.Path, Name + TEXT(".mp4")));
	}
	Clips.Reset();
}

IMPLEMENT_MODULE(FDefaultModuleImpl, MovieRenderPipelineMP4Encoder)
