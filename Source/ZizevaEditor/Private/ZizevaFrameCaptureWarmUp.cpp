// Settling and warm-up of a capture frame: a fixed count of engine ticks after moving Sequencer, then, tick by
// tick, waits for shader and asset compilation (first frame of a run) and for streaming (out of a budget the
// frames of a run share), each wait capped. Core-ticker callbacks on the game thread.
#include "AssetCompilingManager.h"
#include "Camera/CameraComponent.h"
#include "ContentStreaming.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/StreamableRenderAsset.h"
#include "HAL/PlatformTime.h"
#include "ISequencer.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "ShaderCompiler.h"
#include "UObject/UObjectIterator.h"
#include "ZizevaFrameCapture.h"

namespace
{
	constexpr int32 MaxSettleTicks = 30;
	constexpr double CompileCap = 15.0;
	constexpr double StreamingCapPerFrame = 1.0;
	constexpr double StreamingBudgetPerRun = 3.0;
}

bool FZizevaWaitTimer::ShouldWait(bool bBusy, double Now)
{
	if (!(StartedAt >= 0.0))
	{
		StartedAt = Now;
	}
	Waited = Now - StartedAt;
	if (!bBusy)
	{
		return false;
	}
	if (Waited >= Cap)
	{
		bCapped = true;
		return false;
	}
	return true;
}

namespace ZizevaFrameCapture
{
	bool IsStreamingPending()
	{
		for (TObjectIterator<UStreamableRenderAsset> It; It; ++It)
		{
			const UStreamableRenderAsset* Asset = *It;
			if (!IsValid(Asset) || Asset->HasAnyFlags(RF_NeedLoad) || Asset->StreamingIndex == INDEX_NONE)
			{
				continue;
			}
			if (Asset->HasPendingInitOrStreaming(false))
			{
				return true;
			}
		}
		return false;
	}
}

void FZizevaFrameCapture::SettleAt(int32 Frame, TFunction<void()> Continuation, int32 LeastTicks)
{
	int32 Ticks = LeastTicks;
	if (Running)
	{
		if (const TSharedPtr<ISequencer> Sequencer = Running->Sequencer.Pin())
		{
			ZizevaFrameCapture::SeekSequencer(Sequencer, FFrameTime(FFrameNumber(Frame)));
			Ticks = FMath::Max(Running->Settings.SettleTicks, LeastTicks);
		}
	}
	SettleTicksLeft = FMath::Clamp(Ticks, 0, MaxSettleTicks);
	if (SettleTicksLeft <= 0)
	{
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_Settled);
		Continuation();
		return;
	}
	SettleTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([this, Continuation = MoveTemp(Continuation)](float)
	{
		if (--SettleTicksLeft > 0)
		{
			return true;
		}
		SettleTicker.Reset();
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_Settled);
		Continuation();
		return false;
	}), 0.0f);
}

void FZizevaFrameCapture::WaitForWarmUp(int32 Frame, TFunction<void()> Continuation)
{
	if (!Running || Running->bCancelled || Running->Settings.bBackground)
	{
		Continuation();
		return;
	}

	WarmUpFrame = Frame;
	WarmUpTime = FFrameTime();
	bCheckCompile = false;
	bPrimed = false;
	CompileWait = FZizevaWaitTimer();
	CompileWait.Cap = CompileCap;
	StreamingWait = FZizevaWaitTimer();
	StreamingWait.Cap = FMath::Max(0.0, FMath::Min(StreamingCapPerFrame, StreamingBudget - StreamingWaitTotal));
	bWaitStreaming = StreamingBudget > StreamingWaitTotal;

	if (const TSharedPtr<ISequencer> Sequencer = Running->Sequencer.Pin())
	{
		WarmUpTime = Sequencer->GetGlobalTime().Time;
	}
	if (!bRunStarted)
	{
		bRunStarted = true;
		ShaderJobs = GShaderCompilingManager ? GShaderCompilingManager->GetNumRemainingJobs() : 0;
		CompilingAssets = FAssetCompilingManager::Get().GetNumRemainingAssets();
		bCheckCompile = true;
	}
	++RunFrames;

	if (!WarmUp())
	{
		Continuation();
		return;
	}
	SettleTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([this, Continuation = MoveTemp(Continuation)](float)
	{
		if (WarmUp())
		{
			return true;
		}
		SettleTicker.Reset();
		Continuation();
		return false;
	}), 0.0f);
}

bool FZizevaFrameCapture::WarmUp()
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_WarmUp);
	WaitReason = 0;
	if (!Running || Running->bCancelled)
	{
		return false;
	}
	const TSharedPtr<ISequencer> Sequencer = Running->Sequencer.Pin();
	if (!Sequencer && !Running->bNoSequencer)
	{
		return false;
	}
	const double Now = FPlatformTime::Seconds();

	if (bCheckCompile)
	{
		bool bBusy = GShaderCompilingManager && GShaderCompilingManager->IsCompiling();
		if (!bBusy)
		{
			bBusy = FAssetCompilingManager::Get().GetNumRemainingAssets() > 0;
		}
		if (CompileWait.ShouldWait(bBusy, Now))
		{
			WaitReason = 1;
			return true;
		}
		bCheckCompile = false;
		CompileWaitSeconds = CompileWait.Waited;
		bCompileCapped = CompileWait.bCapped;
	}

	if (!bPrimed)
	{
		bPrimed = true;
		ReSeek();
		PrimeTextureStreaming(Sequencer);
	}

	if (bWaitStreaming)
	{
		if (StreamingWait.ShouldWait(ZizevaFrameCapture::IsStreamingPending(), Now))
		{
			WaitReason = 2;
			return true;
		}
		StreamingWaitTotal += FMath::Max(StreamingWait.Waited, 0.0);
		WorstStreamingWait = FMath::Max(WorstStreamingWait, StreamingWait.Waited);
		if (StreamingWait.bCapped)
		{
			++StreamingCapped;
		}
	}
	else
	{
		++StreamingSkipped;
	}

	ReSeek();
	return false;
}

void FZizevaFrameCapture::ReSeek()
{
	const TSharedPtr<ISequencer> Sequencer = Running ? Running->Sequencer.Pin() : nullptr;
	if (!Sequencer)
	{
		return;
	}
	const FFrameTime Now = Sequencer->GetGlobalTime().Time;
	if (Now.GetFrame() != WarmUpTime.GetFrame() || Now.GetSubFrame() != WarmUpTime.GetSubFrame())
	{
		ZizevaFrameCapture::SeekSequencer(Sequencer, FFrameTime(FFrameNumber(WarmUpFrame)));
		WarmUpTime = Sequencer->GetGlobalTime().Time;
	}
}

void FZizevaFrameCapture::PrimeTextureStreaming(const TSharedPtr<ISequencer>& Sequencer)
{
	FStreamingManagerCollection& Streaming = IStreamingManager::Get();
	UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	AActor* Actor = nullptr;
	UCameraComponent* Camera = ZizevaFrameCapture::FindCutCamera(Sequencer, Actor);
	if (!Camera || !World || !Running || !Streaming.IsRenderAssetStreamingEnabled(EStreamableRenderAssetType::None))
	{
		return;
	}
	FMinimalViewInfo View;
	Camera->GetCameraView(0.0f, View);
	const FZizevaCaptureSettings& Settings = Running->Settings;
	const FZizevaCaptureLayout Layout = ZizevaFrameCapture::ComputeCaptureLayout(Settings.AspectRatio, Settings.LongEdge, View.AspectRatio > 0.0f ? View.AspectRatio : 0.0f,
		(EZizevaCaptureAspectPolicy)Settings.AspectPolicy);
	const float ScreenSize = (float)Layout.RenderSize.X;
	const float Fov = FMath::Clamp(View.FOV, 1.0f, 170.0f);
	const float FovScreenSize = ScreenSize / FMath::Tan(Fov * 0.0087266462f);
	Streaming.AddViewInformation(View.Location, ScreenSize, FovScreenSize, 1.0f, false, 2.0f, nullptr);
	Streaming.UpdateResourceStreaming(0.0f, true);
}

void FZizevaFrameCapture::LogWarmUpSummary()
{
	if (RunFrames > 0 && UE_LOG_ACTIVE(LogZizevaCapture, Log))
	{
		UE_LOG(LogZizevaCapture, Log,
			TEXT("Warm-up over %d frames: compile_wait_s=%.2f shader_jobs=%d compiling_assets=%d compile_capped=%d worst_streaming_wait_s=%.2f streaming_wait_total_s=%.2f streaming_capped=%d streaming_budget_spent=%d streaming_skipped=%d"),
			RunFrames, CompileWaitSeconds, ShaderJobs, CompilingAssets, bCompileCapped ? 1 : 0, WorstStreamingWait, StreamingWaitTotal, StreamingCapped,
			StreamingWaitTotal >= StreamingBudget ? 1 : 0, StreamingSkipped);
	}
	bRunStarted = false;
	RunFrames = 0;
	ShaderJobs = 0;
	CompilingAssets = 0;
	CompileWaitSeconds = 0.0;
	bCompileCapped = false;
	WorstStreamingWait = 0.0;
	StreamingCapped = 0;
	StreamingSkipped = 0;
	StreamingBudget = StreamingBudgetPerRun;
	StreamingWaitTotal = 0.0;
}
