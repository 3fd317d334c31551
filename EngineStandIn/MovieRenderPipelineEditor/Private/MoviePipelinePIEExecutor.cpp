#include "MoviePipelinePIEExecutor.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "HAL/CriticalSection.h"
#include "Materials/MaterialInterface.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/ScopeLock.h"
#include "Modules/ModuleManager.h"
#include "MoviePipeline.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineGraphRender.h"
#include "MoviePipelineDeferredPasses.h"
#include "MoviePipelineOutputBase.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MoviePipelineQueue.h"
#include "MovieRenderPipelineDataTypes.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "UObject/Package.h"

#include <thread>
#include "StandIn/StandInMoviePipeline.h"

namespace
{
	struct FScript
	{
		int32 FramesPerTick = 4;
		TSet<FString> Fail;
		TSet<FString> Abort;
		TSet<FString> Hang;
		/** Job name to (category, line). */
		TMap<FString, TPair<FString, FString>> ErrorLines;
		TArray<FString> Started;
	};

	FScript& Script()
	{
		static FScript Instance;
		return Instance;
	}

	/** The synthetic renderer's flat picture of a pass: the sky for the beauty, black for a post-process
	 *  material's pass, grey for lighting only. */
	FColor PassColor(const FString& PassName)
	{
		if (PassName == TEXT("FinalImage"))
		{
			return FColor(110, 160, 220, 255);
		}
		if (PassName == TEXT("LightingOnly"))
		{
			return FColor(128, 128, 128, 255);
		}
		return FColor(0, 0, 0, 255);
	}

	TArray<FString> PassNames(const UMoviePipelinePrimaryConfig* Config)
	{
		TArray<FString> Names;
		for (UMoviePipelineSetting* Setting : StandInMoviePipeline::GetUserSettings(Config))
		{
			if (!Setting || !Setting->IsEnabled())
			{
				continue;
			}
			if (Setting->GetClass() == UMoviePipelineDeferredPass_LightingOnly::StaticClass())
			{
				Names.Add(TEXT("LightingOnly"));
			}
			else if (const UMoviePipelineDeferredPassBase* Deferred = Cast<UMoviePipelineDeferredPassBase>(Setting))
			{
				Names.Add(TEXT("FinalImage"));
				for (const FMoviePipelinePostProcessPass& Extra : Deferred->AdditionalPostProcessMaterials)
				{
					if (Extra.bEnabled && Extra.Material.IsValid())
					{
						Names.Add(FString(TEXT("FinalImage")) + Extra.Name);
					}
				}
			}
		}
		return Names;
	}
}

UMoviePipelinePIEExecutor::UMoviePipelinePIEExecutor(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

UMoviePipelinePIEExecutor::~UMoviePipelinePIEExecutor()
{
	if (TickHandle.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(TickHandle);
	}
}

void UMoviePipelinePIEExecutor::Execute(UMoviePipelineQueue* InPipelineQueue)
{
	if (bRendering)
	{
		return;
	}
	Queue = InPipelineQueue;
	Jobs = Queue ? StandInMoviePipeline::GetJobs(Queue) : TArray<UMoviePipelineExecutorJob*>();
	JobIndex = 0;
	Pipeline = nullptr;
	bRendering = true;
	bCancelRequested = false;
	bAnyJobFailed = false;
	bStartedPlaySession = false;
	TWeakObjectPtr<UMoviePipelinePIEExecutor> WeakThis(this);
	TickHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakThis](float DeltaTime)
		{
			UMoviePipelinePIEExecutor* Executor = WeakThis.Get();
			return Executor && Executor->Tick(DeltaTime);
		}));
}

void UMoviePipelinePIEExecutor::CancelAllJobs()
{
	if (bRendering)
	{
		bCancelRequested = true;
	}
}

bool UMoviePipelinePIEExecutor::StartJob()
{
	UMoviePipelineExecutorJob* Job = Jobs[JobIndex];
	Script().Started.Add(Job ? Job->JobName : FString());
	const UMovieSceneSequence* Sequence = Job ? Cast<UMovieSceneSequence>(Job->Sequence.ResolveObject()) : nullptr;
	const UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
	if (!MovieScene || !Job->GetConfiguration())
	{
		return false;
	}
	GraphRender.Reset();
	if (const UMovieGraphConfig* GraphPreset = Job->GetGraphPreset())
	{
		GraphRender = MakeShared<FMoviePipelineGraphRender>();
		if (!GraphRender->Init(GraphPreset, Sequence))
		{
			GraphRender.Reset();
			return false;
		}
	}
	const TRange<FFrameNumber> Range = MovieScene->GetPlaybackRange();
	const FFrameRate Ticks = MovieScene->GetTickResolution();
	const FFrameRate Display = MovieScene->GetDisplayRate();
	const int32 First = FFrameRate::TransformTime(FFrameTime(Range.GetLowerBoundValue()), Ticks, Display).FloorToFrame().Value;
	const int32 End = FFrameRate::TransformTime(FFrameTime(Range.GetUpperBoundValue()), Ticks, Display).CeilToFrame().Value;
	Frames.Reset();
	for (int32 Frame = First; Frame < End; ++Frame)
	{
		Frames.Add(Frame);
	}
	NextFrame = 0;

	Pipeline = NewObject<UMoviePipeline>(GetTransientPackage(), NAME_None, RF_Transient);
	Pipeline->Initialize(Job->GetConfiguration());
	Pipeline->PipelineState = EMovieRenderPipelineState::ProducingFrames;
	Pipeline->OutputFramesDone = 0;
	Pipeline->OutputFramesTotal = Frames.Num();

	if (const TPair<FString, FString>* Line = Script().ErrorLines.Find(Job->JobName))
	{
		// The engine's log takes lines from any thread; this one comes from a worker, as a failing write would.
		const FName Category(*Line->Key);
		const FString Text = Line->Value;
		std::thread Writer([Category, Text]() { GLog->Serialize(*Text, ELogVerbosity::Error, Category); });
		Writer.join();
	}
	return true;
}

void UMoviePipelinePIEExecutor::RenderFrame(int32 SourceFrame, int32 OutputFrame)
{
	if (GraphRender)
	{
		GraphRender->RenderFrame(OutputFrame);
		return;
	}
	UMoviePipelinePrimaryConfig* Config = Pipeline->GetPipelinePrimaryConfig();
	const UMoviePipelineOutputSetting* Output = Config->FindSetting<UMoviePipelineOutputSetting>();
	const FIntPoint Size = Output ? Output->OutputResolution : FIntPoint(1920, 1080);

	FMoviePipelineMergerOutputFrame Merged;
	Merged.FrameOutputState.SourceFrameNumber = SourceFrame;
	Merged.FrameOutputState.OutputFrameNumber = OutputFrame;
	for (const FString& Pass : PassNames(Config))
	{
		TArray64<FColor> Pixels;
		Pixels.Init(PassColor(Pass), (int64)Size.X * Size.Y);
		Merged.ImageOutputData.Add(FMoviePipelinePassIdentifier(Pass), MakeUnique<TImagePixelData<FColor>>(Size, MoveTemp(Pixels)));
	}
	for (UMoviePipelineSetting* Setting : StandInMoviePipeline::GetUserSettings(Config))
	{
		if (UMoviePipelineOutputBase* Out = Cast<UMoviePipelineOutputBase>(Setting); Out && Out->IsEnabled())
		{
			Out->OnReceiveImageData(&Merged);
		}
	}
}

void UMoviePipelinePIEExecutor::FinishJob(bool bSuccess)
{
	UMoviePipelineExecutorJob* Job = Jobs[JobIndex];
	if (Pipeline)
	{
		Pipeline->PipelineState = EMovieRenderPipelineState::Finalize;
		for (UMoviePipelineSetting* Setting : StandInMoviePipeline::GetUserSettings(Pipeline->GetPipelinePrimaryConfig()))
		{
			if (UMoviePipelineOutputBase* Out = Cast<UMoviePipelineOutputBase>(Setting); Out && Out->IsEnabled())
			{
				Out->BeginFinalize();
			}
		}
		Pipeline->PipelineState = EMovieRenderPipelineState::Finished;
	}
	const bool bScriptedFailure = Job && Script().Fail.Contains(Job->JobName);
	FMoviePipelineOutputData Data;
	Data.Pipeline = Pipeline.Get();
	Data.Job = Job;
	Data.bSuccess = bSuccess && !bScriptedFailure;
	if (GraphRender)
	{
		Data.GraphData = GraphRender->GetGraphData();
		GraphRender.Reset();
	}
	bAnyJobFailed |= !Data.bSuccess;
	Pipeline = nullptr;
	++JobIndex;
	IndividualJobWorkFinishedDelegateNative.Broadcast(Data);
}

void UMoviePipelinePIEExecutor::FinishExecutor(bool bSuccess)
{
	if (Pipeline)
	{
		Pipeline->PipelineState = EMovieRenderPipelineState::Finished;
		Pipeline = nullptr;
	}
	GraphRender.Reset();
	bRendering = false;
	TickHandle.Reset();
	if (bStartedPlaySession && GEditor && GEditor->IsPlaySessionInProgress())
	{
		FStandInEditor::EndPlaySession();
	}
	bStartedPlaySession = false;
	Queue = nullptr;
	Jobs.Reset();
	OnExecutorFinishedDelegateNative.Broadcast(this, bSuccess);
}

bool UMoviePipelinePIEExecutor::Tick(float DeltaTime)
{
	if (!bRendering)
	{
		return false;
	}
	if (!bStartedPlaySession && JobIndex == 0 && !Pipeline)
	{
		// Rendering needs a play session of its own.
		if (!GEditor || GEditor->IsPlaySessionInProgress())
		{
			FinishExecutor(false);
			return false;
		}
		FStandInEditor::StartPlaySession();
		bStartedPlaySession = true;
	}
	if (bCancelRequested)
	{
		FinishExecutor(false);
		return false;
	}
	if (!Pipeline)
	{
		if (JobIndex >= Jobs.Num())
		{
			FinishExecutor(!bAnyJobFailed);
			return false;
		}
		if (!StartJob())
		{
			if (!Pipeline)
			{
				// A job without a sequence fails at once.
				FMoviePipelineOutputData Data;
				Data.Job = Jobs[JobIndex];
				bAnyJobFailed = true;
				++JobIndex;
				IndividualJobWorkFinishedDelegateNative.Broadcast(Data);
				return bRendering;
			}
		}
	}
	const FString JobName = Jobs[JobIndex] ? Jobs[JobIndex]->JobName : FString();
	if (Script().Abort.Contains(JobName))
	{
		FinishExecutor(false);
		return false;
	}
	const bool bHang = Script().Hang.Contains(JobName);
	for (int32 Count = 0; Count < FMath::Max(Script().FramesPerTick, 1) && NextFrame < Frames.Num(); ++Count)
	{
		if (bHang && NextFrame > 0)
		{
			return true;
		}
		RenderFrame(Frames[NextFrame], NextFrame);
		++NextFrame;
		Pipeline->OutputFramesDone = NextFrame;
	}
	if (NextFrame >= Frames.Num() && !bHang)
	{
		FinishJob(true);
	}
	return bRendering;
}

void FStandInMovieRenderQueue::SetFramesPerTick(int32 Frames)
{
	Script().FramesPerTick = FMath::Max(Frames, 1);
}

int32 FStandInMovieRenderQueue::GetFramesPerTick()
{
	return Script().FramesPerTick;
}

void FStandInMovieRenderQueue::FailJob(const FString& JobName)
{
	Script().Fail.Add(JobName);
}

void FStandInMovieRenderQueue::AbortInJob(const FString& JobName)
{
	Script().Abort.Add(JobName);
}

void FStandInMovieRenderQueue::LogErrorInJob(const FString& JobName, const FString& Category, const FString& Line)
{
	Script().ErrorLines.Add(JobName, TPair<FString, FString>(Category, Line));
}

void FStandInMovieRenderQueue::HangInJob(const FString& JobName)
{
	Script().Hang.Add(JobName);
}

const TArray<FString>& FStandInMovieRenderQueue::GetStartedJobs()
{
	return Script().Started;
}

void FStandInMovieRenderQueue::SetPipelineProgress(UMoviePipelineBase* Pipeline, EMovieRenderPipelineState State, int32 FramesDone, int32 FramesTotal)
{
	if (Pipeline)
	{
		Pipeline->PipelineState = State;
		Pipeline->OutputFramesDone = FramesDone;
		Pipeline->OutputFramesTotal = FramesTotal;
	}
}

TMap<FString, float> FStandInMovieRenderQueue::GetConsoleVariables(const UMoviePipelineConsoleVariableSetting& Setting)
{
	return Setting.ConsoleVariables;
}

void FStandInMovieRenderQueue::Reset()
{
	Script() = FScript();
}

IMPLEMENT_MODULE(FDefaultModuleImpl, MovieRenderPipelineEditor)
