// Launching a prepared Movie Render Queue queue, polling its progress, catching its first error line, and what
// every render releases when the executor finishes.
#include "Graph/MovieGraphBlueprintLibrary.h"
#include "Graph/MovieGraphPipeline.h"
#include "HAL/PlatformTime.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Misc/ScopeLock.h"
#include "MoviePipeline.h"
#include "MoviePipelineBlueprintLibrary.h"
#include "MoviePipelinePIEExecutor.h"
#include "MoviePipelineQueue.h"
#include "MovieRenderPipelineDataTypes.h"
#include "UObject/Package.h"
#include "UObject/UObjectIterator.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaNotifications.h"
#include "Sequence/ZizevaSubjectBindings.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	constexpr float ProgressTickSeconds = 1.0f;
}

FZizevaMrqLogCatcher::FZizevaMrqLogCatcher()
	: PipelineCategory(TEXT("LogMovieRenderPipeline"))
	, PipelineIoCategory(TEXT("LogMovieRenderPipelineIO"))
{
	if (GLog)
	{
		GLog->AddOutputDevice(this);
	}
}

FZizevaMrqLogCatcher::~FZizevaMrqLogCatcher()
{
	if (GLog)
	{
		GLog->RemoveOutputDevice(this);
	}
}

void FZizevaMrqLogCatcher::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category)
{
	if ((Verbosity & ELogVerbosity::VerbosityMask) != ELogVerbosity::Error || (Category != PipelineCategory && Category != PipelineIoCategory))
	{
		return;
	}
	FScopeLock Guard(&Lock);
	if (FirstError.IsEmpty() && Data)
	{
		FirstError = Data;
	}
}

void FZizevaMrqLogCatcher::Serialize(const TCHAR* Data, ELogVerbosity::Type Verbosity, const FName& Category, const double Time)
{
	Serialize(Data, Verbosity, Category);
}

FString FZizevaMrqLogCatcher::GetLine() const
{
	FScopeLock Guard(&Lock);
	return FirstError;
}

int32 ZizevaClipRender::PipelineProgress()
{
	float Fraction = 0.0f;
	for (TObjectIterator<UMoviePipeline> It; It; ++It)
	{
		if (It->GetPipelineState() == EMovieRenderPipelineState::ProducingFrames)
		{
			Fraction = FMath::Max(Fraction, UMoviePipelineBlueprintLibrary::GetCompletionPercentage(*It));
		}
	}
	for (TObjectIterator<UMovieGraphPipeline> It; It; ++It)
	{
		if (It->GetPipelineState() == EMovieRenderPipelineState::ProducingFrames)
		{
			Fraction = FMath::Max(Fraction, ZizevaReflectedCalls::GetCompletionPercentage(*It).Get(0.0f));
		}
	}
	return FMath::Clamp((int32)FMath::FloorToDouble((double)Fraction * 100.0), 0, 100);
}

int32 ZizevaClipRender::ClipPercent(int32 PipelinePercent, int32 MainShare, bool bClayPhase)
{
	return bClayPhase ? (100 - MainShare) * PipelinePercent / 100 + MainShare : PipelinePercent * MainShare / 100;
}

UMoviePipelineQueue* FZizevaClipRender::NewQueue()
{
	Queue.Reset(NewObject<UMoviePipelineQueue>(GetTransientPackage(), NAME_None, RF_Transient));
	KeepAlive.Reset();
	return Queue.Get();
}

void FZizevaClipRender::LaunchJob(const TSharedRef<FZizevaRenderJob>& InJob, const FText& ProgressText)
{
	InJob->StartSeconds = FPlatformTime::Seconds();
	Job = InJob;
	ProgressPercent = 0;
	ReportProgress(TEXT("rendering"), 0, InJob->Items.IsEmpty() ? FGuid() : InJob->Items[0].MarkerId);

	if (ProgressTicker.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(ProgressTicker);
	}
	ProgressTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &FZizevaClipRender::TickProgress), ProgressTickSeconds);

	InJob->Toast = ZizevaNotifications::ShowProgress(ProgressText, FSimpleDelegate::CreateSP(this, &FZizevaClipRender::Cancel));

	Executor.Reset(NewObject<UMoviePipelinePIEExecutor>(GetTransientPackage(), NAME_None, RF_Transient));
	Executor->OnIndividualJobWorkFinished().AddSP(this, &FZizevaClipRender::OnJobWorkFinished);
	Executor->OnExecutorFinished().AddSP(this, &FZizevaClipRender::OnExecutorFinished);

	LogCatcher = MakeUnique<FZizevaMrqLogCatcher>();

	Executor->Execute(Queue.Get());
}

bool FZizevaClipRender::TickProgress(float DeltaTime)
{
	if (!Job || !Job->Items.IsValidIndex(Job->CurrentIndex))
	{
		return true;
	}
	const int32 Percent = ZizevaClipRender::ClipPercent(ZizevaClipRender::PipelineProgress(), Job->MainShare, Job->bClayPhase);
	if (Percent > ProgressPercent)
	{
		ProgressPercent = Percent;
		ReportProgress(TEXT("rendering"), Job->CurrentIndex, Job->Items[Job->CurrentIndex].MarkerId);
	}
	return true;
}

FString FZizevaClipRender::EndRender()
{
	if (Executor)
	{
		Executor->OnIndividualJobWorkFinished().RemoveAll(this);
		Executor->OnExecutorFinished().RemoveAll(this);
	}
	Executor.Reset();
	Queue.Reset();
	KeepAlive.Reset();
	FString Line;
	if (LogCatcher)
	{
		Line = LogCatcher->GetLine();
		LogCatcher.Reset();
	}
	if (SubjectBindings)
	{
		SubjectBindings->RestoreCustomDepth();
	}
	return Line;
}

void FZizevaClipRender::OnJobWorkFinished(FMoviePipelineOutputData OutputData)
{
	if (!Job)
	{
		return;
	}
	if (!Job->bStills)
	{
		OnClipJobWorkFinished(OutputData);
		return;
	}
	if (!OutputData.bSuccess && Job->FailedClip.IsEmpty())
	{
		Job->FailedClip = TEXT("stills");
	}
	UE_LOG(LogZizevaClipRender, Log, TEXT("Still job finished: ok=%d"), OutputData.bSuccess ? 1 : 0);
}

void FZizevaClipRender::OnExecutorFinished(UMoviePipelineExecutorBase* InExecutor, bool bSuccess)
{
	const FString CaughtLine = EndRender();
	if (!Job)
	{
		return;
	}
	if (Job->bStills)
	{
		OnStillExecutorFinished(bSuccess, CaughtLine);
	}
	else
	{
		OnClipExecutorFinished(bSuccess, CaughtLine);
	}
}

void FZizevaClipRender::OnStillExecutorFinished(bool bSuccess, const FString& CaughtLine)
{
	if (Job->bCancelled)
	{
		Finish(false, CancelText(), TArray<FGuid>());
	}
	else if (bSuccess && Job->FailedClip.IsEmpty())
	{
		HandOffStills();
	}
	else
	{
		const FString Message = TEXT("Movie Render Queue did not finish the stills.");
		Finish(false, CaughtLine.IsEmpty() ? Message : FString::Printf(TEXT("%s %s"), *Message, *CaughtLine), TArray<FGuid>());
	}
}
