#include "ZizevaFramePngOutput.h"

#include "MoviePipeline.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MovieRenderPipelineDataTypes.h"

UZizevaFramePngOutput::UZizevaFramePngOutput()
{
}

void UZizevaFramePngOutput::OnReceiveImageDataImpl(FMoviePipelineMergerOutputFrame* InMergedOutputFrame)
{
	if (!InMergedOutputFrame || Frames.IsEmpty() || !Frames.Contains(InMergedOutputFrame->FrameOutputState.SourceFrameNumber))
	{
		return;
	}

	// Only the beauty goes to the file; the merged frame itself stays whole for the job's other outputs.
	FMoviePipelineMergerOutputFrame Filtered;
	Filtered.FrameOutputState = InMergedOutputFrame->FrameOutputState;
	for (const TPair<FMoviePipelinePassIdentifier, TUniquePtr<FImagePixelData>>& Pass : InMergedOutputFrame->ImageOutputData)
	{
		if (Pass.Key.Name.Equals(TEXT("FinalImage"), ESearchCase::IgnoreCase) && Pass.Value.IsValid())
		{
			Filtered.ImageOutputData.Add(Pass.Key, Pass.Value->CopyImageData());
		}
	}
	if (Filtered.ImageOutputData.IsEmpty())
	{
		return;
	}

	UMoviePipeline* Pipeline = GetPipeline();
	UMoviePipelinePrimaryConfig* Config = Pipeline ? Pipeline->GetPipelinePrimaryConfig() : nullptr;
	UMoviePipelineOutputSetting* Output = Config ? Config->FindSetting<UMoviePipelineOutputSetting>() : nullptr;
	if (!Output)
	{
		return;
	}
	// The collector finds each picture by its frame number, so the name must carry one.
	const FString SavedFormat = Output->FileNameFormat;
	if (!Output->FileNameFormat.Contains(TEXT("{frame_number"), ESearchCase::IgnoreCase))
	{
		Output->FileNameFormat += TEXT(".{frame_number}");
	}
	Super::OnReceiveImageDataImpl(&Filtered);
	Output->FileNameFormat = SavedFormat;
}
