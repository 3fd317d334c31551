// The capture service: the job queue, request ids, the run of jobs with its saved playhead, cancellation, and
// the scene capture component and render targets every capture reuses. Game thread.
#include "Components/SceneCaptureComponent2D.h"
#include "CoreGlobals.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "Misc/CoreDelegates.h"
#include "RenderingThread.h"
#include "UObject/Package.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaStencilScope.h"

namespace
{
	FZizevaFrameCapture* GCaptureService = nullptr;

	/** The records of a cancelled capture wait this long for a running encoding before they are released. */
	constexpr double CancelEncodeWaitSeconds = 5.0;

	FString CompactText(const FVector& Vector)
	{
		return FString::Printf(TEXT("V(X=%.2f, Y=%.2f, Z=%.2f)"), Vector.X, Vector.Y, Vector.Z);
	}
}

namespace ZizevaFrameCapture
{
	int32 QueueInsertIndex(TConstArrayView<bool> QueuedBackground, bool bBackground)
	{
		if (!bBackground)
		{
			for (int32 Index = 0; Index < QueuedBackground.Num(); ++Index)
			{
				if (QueuedBackground[Index])
				{
					return Index;
				}
			}
		}
		return QueuedBackground.Num();
	}
}

FZizevaFrameCapture::FZizevaFrameCapture()
{
	CompileWait.Cap = 15.0;
	StreamingWait.Cap = 1.0;
	WorldCleanupHandle = FWorldDelegates::OnWorldCleanup.AddRaw(this, &FZizevaFrameCapture::OnWorldCleanup);
	PreExitHandle = FCoreDelegates::OnEnginePreExit.AddStatic(&FZizevaFrameCapture::Shutdown);
}

FZizevaFrameCapture::~FZizevaFrameCapture()
{
	FWorldDelegates::OnWorldCleanup.Remove(WorldCleanupHandle);
	FCoreDelegates::OnEnginePreExit.Remove(PreExitHandle);
	FTSTicker::RemoveTicker(SettleTicker);
	FTSTicker::RemoveTicker(PumpTicker);
}

FZizevaFrameCapture& FZizevaFrameCapture::Get()
{
	if (!GCaptureService)
	{
		GCaptureService = new FZizevaFrameCapture();
	}
	return *GCaptureService;
}

void FZizevaFrameCapture::Shutdown()
{
	FZizevaFrameCapture* Service = GCaptureService;
	if (!Service)
	{
		return;
	}
	Service->CancelAll(false);
	Service->ReleaseSceneCapture();
	Service->BeautyTarget.Reset();
	Service->DepthTarget.Reset();
	Service->QuarterDepthTarget.Reset();
	Service->IdTarget.Reset();
	Service->HalfIdTarget.Reset();
	Service->DepthMatchTarget.Reset();
	Service->IdMaterial.Reset();
	Service->MatteMaterial.Reset();
	Service->ClayExtension.Reset();
	GCaptureService = nullptr;
	delete Service;
}

uint8 FZizevaFrameCapture::GetWaitReason()
{
	return GCaptureService ? GCaptureService->WaitReason : 0;
}

int32 FZizevaFrameCapture::EnqueueCapture(const TWeakPtr<ISequencer>& Sequencer, int32 Frame, const FZizevaCaptureSettings& Settings, FZizevaCaptureCallback Callback)
{
	FZizevaCaptureJob Job;
	Job.Sequencer = Sequencer;
	Job.Frames.Add(Frame);
	Job.Settings = Settings;
	Job.OnFrame = [Callback = MoveTemp(Callback)](int32, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)
	{
		if (Callback)
		{
			Callback(bOk, Payload, Camera, Error);
		}
	};
	return EnqueueJob(MoveTemp(Job));
}

int32 FZizevaFrameCapture::EnqueueSampleCapture(const TWeakPtr<ISequencer>& Sequencer, const TArray<int32>& Frames, const FZizevaCaptureSettings& Settings, FZizevaCaptureFrameCallback OnFrame, TFunction<void()> OnDone)
{
	FZizevaCaptureJob Job;
	Job.Sequencer = Sequencer;
	Job.Frames = Frames;
	Job.Settings = Settings;
	Job.OnFrame = MoveTemp(OnFrame);
	Job.OnDone = MoveTemp(OnDone);
	return EnqueueJob(MoveTemp(Job));
}

void FZizevaFrameCapture::EnqueueViewportCapture(const FZizevaCaptureSettings& Settings, FZizevaCaptureCallback Callback)
{
	FZizevaCaptureJob Job;
	Job.bNoSequencer = true;
	Job.Frames.Add(0);
	Job.Settings = Settings;
	Job.OnFrame = [Callback = MoveTemp(Callback)](int32, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)
	{
		if (Callback)
		{
			Callback(bOk, Payload, Camera, Error);
		}
	};
	EnqueueJob(MoveTemp(Job));
}

int32 FZizevaFrameCapture::EnqueueJob(FZizevaCaptureJob Job)
{
	check(IsInGameThread());
	LastId = LastId == MAX_uint32 ? 1u : LastId + 1u;
	Job.Id = (int32)LastId;
	const TSharedPtr<FZizevaCaptureJob> Shared = MakeShared<FZizevaCaptureJob>(MoveTemp(Job));

	if (bSkipRestore)
	{
		bTimeSaved = false;
		bSkipRestore = false;
		SavedSequencer.Reset();
	}

	TArray<bool> Flags;
	Flags.Reserve(Queue.Num());
	for (const TSharedPtr<FZizevaCaptureJob>& Queued : Queue)
	{
		Flags.Add(Queued->Settings.bBackground);
	}
	Queue.Insert(Shared, ZizevaFrameCapture::QueueInsertIndex(Flags, Shared->Settings.bBackground));

	if (!Shared->Settings.bBackground && bWaitingForRoom && Running && Running->Settings.bBackground)
	{
		YieldToForeground();
	}
	StartNextJob();
	return Shared->Id;
}

void FZizevaFrameCapture::StartNextJob()
{
	if (Running || bWaitingForRoom || Queue.IsEmpty())
	{
		return;
	}
	Running = Queue[0];
	Queue.RemoveAt(0);
	FrameIndex = Running->ResumeIndex;

	const TSharedPtr<ISequencer> Sequencer = Running->Sequencer.Pin();
	if ((!Sequencer && !Running->bNoSequencer) || Running->Frames.IsEmpty())
	{
		FailFrames(Running, FrameIndex, TEXT("Sequencer is not available"));
		FinishJob();
		return;
	}
	if (!bTimeSaved && Sequencer)
	{
		SavedTime = Sequencer->GetGlobalTime();
		SavedSequencer = Sequencer;
		bTimeSaved = true;
	}
	StartFrame();
}

void FZizevaFrameCapture::StartFrame()
{
	if (!Running)
	{
		return;
	}
	if (InFlight.Num() >= MaxInFlight)
	{
		bWaitingForRoom = true;
		return;
	}
	if (!Running->Sequencer.Pin() && !Running->bNoSequencer)
	{
		FailFrames(Running, FrameIndex, TEXT("Sequencer closed during capture"));
		FinishJob();
		return;
	}

	Current = MakeShared<FZizevaCaptureResult>();
	Current->Job = Running;
	Current->Frame = Running->Frames[FrameIndex];
	Current->bLastOfJob = FrameIndex + 1 == Running->Frames.Num();
	AddInFlight(Current);

	int32 LeastTicks = 0;
	const FZizevaCaptureSettings& Settings = Running->Settings;
	if (Settings.bObjectList || ZizevaFrameCapture::HasPass(Settings.Passes, TEXT("object_id")))
	{
		LeastTicks = ZizevaObjectIds::EnsureCustomDepth() ? 1 : 0;
	}
	SettleAt(Current->Frame, [this, Frame = Current->Frame]() { WaitForWarmUp(Frame, [this]() { CaptureCurrentFrame(); }); }, LeastTicks);
}

void FZizevaFrameCapture::CaptureCurrentFrame()
{
	const TSharedPtr<FZizevaCaptureResult> Result = Current;
	if (!Result)
	{
		return;
	}
	if (!Running || Running->bCancelled)
	{
		Current.Reset();
		Result->bCapturing = false;
		Result->bFailed = true;
		Result->Error = TEXT("Capture cancelled");
		if (Running)
		{
			AdvanceFrame();
		}
		return;
	}

	FString Error;
	const bool bCaptured = CaptureFrame(Result, Error);
	Result->bCapturing = false;
	if (!bCaptured)
	{
		Result->bFailed = true;
		Result->Error = Error;
	}

	if (bCaptured && !Result->Camera.bFromViewport && Running->Settings.SpanEndFrame > (int64)Result->Frame + 1)
	{
		Result->bAwaitingFollowUp = true;
		SettleAt((int32)(Running->Settings.SpanEndFrame - 1), [this]() { CaptureEndCamera(); }, 0);
		return;
	}
	Current.Reset();
	AdvanceFrame();
}

void FZizevaFrameCapture::CaptureEndCamera()
{
	const TSharedPtr<FZizevaCaptureResult> Result = Current;
	Current.Reset();
	if (!Result)
	{
		return;
	}
	const TSharedPtr<ISequencer> Sequencer = Running ? Running->Sequencer.Pin() : nullptr;
	if (Sequencer)
	{
		FMinimalViewInfo View;
		AActor* Actor = nullptr;
		FZizevaCaptureCamera EndCamera;
		FString Error;
		if (ZizevaFrameCapture::ChooseCamera(Sequencer, View, Actor, EndCamera, Error) && !EndCamera.bFromViewport)
		{
			Result->Camera.bHasEndCamera = true;
			Result->Camera.EndLocation = View.Location;
			Result->Camera.EndRotation = View.Rotation;
		}
		UE_LOG(LogZizevaCapture, Log, TEXT("Span end camera at %d: ok=%d start=%s end=%s %s"), Sequencer->GetGlobalTime().Time.GetFrame().Value, Result->Camera.bHasEndCamera ? 1 : 0,
			*CompactText(Result->Camera.Location), *CompactText(View.Location), *Error);
	}
	Result->bAwaitingFollowUp = false;
	AdvanceFrame();
}

void FZizevaFrameCapture::AdvanceFrame()
{
	if (!Running)
	{
		return;
	}
	if (!Running->bCancelled)
	{
		++FrameIndex;
		if (FrameIndex < Running->Frames.Num())
		{
			if (Running->Settings.bBackground && !Queue.IsEmpty() && !Queue[0]->Settings.bBackground)
			{
				YieldToForeground();
				StartNextJob();
			}
			else
			{
				StartFrame();
			}
			return;
		}
	}
	FinishJob();
}

void FZizevaFrameCapture::YieldToForeground()
{
	Running->ResumeIndex = FrameIndex;
	TArray<bool> Flags;
	for (const TSharedPtr<FZizevaCaptureJob>& Queued : Queue)
	{
		Flags.Add(Queued->Settings.bBackground);
	}
	// Ahead of the other background jobs: the position a foreground job would take.
	Queue.Insert(Running, ZizevaFrameCapture::QueueInsertIndex(Flags, false));
	Running.Reset();
	FrameIndex = 0;
}

void FZizevaFrameCapture::FinishJob()
{
	Running.Reset();
	FrameIndex = 0;
	if (!Queue.IsEmpty())
	{
		StartNextJob();
		return;
	}
	LogWarmUpSummary();
	RestorePlayhead();
}

void FZizevaFrameCapture::FailFrames(const TSharedPtr<FZizevaCaptureJob>& Job, int32 Start, const FString& Message)
{
	if (!Job)
	{
		return;
	}
	auto MakeFailed = [&Job, &Message]()
	{
		TSharedPtr<FZizevaCaptureResult> Result = MakeShared<FZizevaCaptureResult>();
		Result->Job = Job;
		Result->bCapturing = false;
		Result->bFailed = true;
		Result->Error = Message;
		return Result;
	};
	if (Job->Frames.IsEmpty())
	{
		TSharedPtr<FZizevaCaptureResult> Result = MakeFailed();
		Result->bHasFrame = false;
		Result->bLastOfJob = true;
		AddInFlight(Result);
		return;
	}
	for (int32 Index = FMath::Max(Start, 0); Index < Job->Frames.Num(); ++Index)
	{
		TSharedPtr<FZizevaCaptureResult> Result = MakeFailed();
		Result->Frame = Job->Frames[Index];
		Result->bLastOfJob = Index == Job->Frames.Num() - 1;
		AddInFlight(Result);
	}
}

void FZizevaFrameCapture::AddInFlight(const TSharedPtr<FZizevaCaptureResult>& Result)
{
	InFlight.Add(Result);
	if (!PumpTicker.IsValid())
	{
		PumpTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaFrameCapture::Pump), 0.0f);
	}
}

void FZizevaFrameCapture::RestorePlayhead()
{
	if (!bTimeSaved)
	{
		return;
	}
	if (!bSkipRestore)
	{
		if (const TSharedPtr<ISequencer> Sequencer = SavedSequencer.Pin())
		{
			ZizevaFrameCapture::SeekSequencer(Sequencer, SavedTime.Time);
		}
	}
	bTimeSaved = false;
	bSkipRestore = false;
	SavedSequencer.Reset();
}

void FZizevaFrameCapture::CancelJob(int32 Id, bool bRestorePlayhead)
{
	check(IsInGameThread());
	if (Id == 0)
	{
		return;
	}
	for (int32 Index = 0; Index < Queue.Num(); ++Index)
	{
		if (Queue[Index]->Id == Id)
		{
			Queue[Index]->bCancelled = true;
			Queue.RemoveAt(Index);
			break;
		}
	}
	if (!bRestorePlayhead && bTimeSaved && Queue.IsEmpty() && Running && Running->Id == Id)
	{
		bSkipRestore = true;
	}
	for (const TSharedPtr<FZizevaCaptureResult>& Result : InFlight)
	{
		if (Result->Job && Result->Job->Id == Id)
		{
			Result->Job->bCancelled = true;
		}
	}
	if (Running && Running->Id == Id)
	{
		Running->bCancelled = true;
		if (bWaitingForRoom)
		{
			bWaitingForRoom = false;
			FinishJob();
		}
	}
}

void FZizevaFrameCapture::CancelAll(bool bNotify)
{
	if (SettleTicker.IsValid())
	{
		FTSTicker::RemoveTicker(SettleTicker);
		SettleTicker.Reset();
	}
	SettleTicksLeft = 0;
	WaitReason = 0;
	LogWarmUpSummary();

	const int32 RunningStart = bWaitingForRoom ? FrameIndex : FrameIndex + 1;
	bWaitingForRoom = false;
	Current.Reset();

	const TSharedPtr<FZizevaCaptureJob> OldRunning = MoveTemp(Running);
	Running.Reset();
	const TArray<TSharedPtr<FZizevaCaptureJob>> OldQueue = MoveTemp(Queue);
	Queue.Reset();
	FrameIndex = 0;

	for (int32 Index = 0; Index < InFlight.Num(); ++Index)
	{
		const TSharedPtr<FZizevaCaptureResult> Result = InFlight[Index];
		if (Result->bReadbacksDone && !Result->bIsEncoded && Result->EncodeTask.IsValid() && !Result->EncodeTask.Wait(FTimespan::FromSeconds(CancelEncodeWaitSeconds)))
		{
			// The encoding still owns the record: leave it to its task and answer the frame with a record of
			// its own, so that no thread touches what the other one uses.
			const TSharedPtr<FZizevaCaptureResult> Replacement = MakeShared<FZizevaCaptureResult>();
			Replacement->Job = Result->Job;
			Replacement->Frame = Result->Frame;
			Replacement->bHasFrame = Result->bHasFrame;
			Replacement->bLastOfJob = Result->bLastOfJob;
			Replacement->bCapturing = false;
			Replacement->bFailed = true;
			Replacement->Error = TEXT("Capture cancelled");
			InFlight[Index] = Replacement;
			continue;
		}
		ZizevaFrameCapture::ReleaseReadback(Result->BeautyReadback);
		ZizevaFrameCapture::ReleaseReadback(Result->DepthReadback);
		ZizevaFrameCapture::ReleaseReadback(Result->ObjectIdReadback);
		ZizevaFrameCapture::ReleaseReadback(Result->ClayReadback);
		Result->bCapturing = false;
		Result->bAwaitingFollowUp = false;
		if (!Result->bIsEncoded)
		{
			Result->bFailed = true;
			if (Result->Error.IsEmpty())
			{
				Result->Error = TEXT("Capture cancelled");
			}
		}
	}

	FlushRenderingCommands();
	bTimeSaved = false;
	SavedSequencer.Reset();

	if (bNotify)
	{
		FailFrames(OldRunning, RunningStart, TEXT("Capture cancelled"));
		for (const TSharedPtr<FZizevaCaptureJob>& Job : OldQueue)
		{
			FailFrames(Job, Job->ResumeIndex, TEXT("Capture cancelled"));
		}
		DeliverReady();
	}
	else
	{
		InFlight.Reset();
		if (PumpTicker.IsValid())
		{
			FTSTicker::RemoveTicker(PumpTicker);
			PumpTicker.Reset();
		}
	}
}

void FZizevaFrameCapture::OnWorldCleanup(UWorld* World, bool bSessionEnded, bool bCleanupResources)
{
	if (!SceneCapture.IsValid())
	{
		return;
	}
	if (World && World != SceneCapture->GetWorld())
	{
		return;
	}
	// The engine's exit cleans up the editor's worlds before its pre-exit ends the service: what is under way then
	// ends as the exit ends it, without callbacks, rather than failed as at a world gone while the editor runs on.
	CancelAll(!IsEngineExitRequested());
	ReleaseSceneCapture();
}

USceneCaptureComponent2D* FZizevaFrameCapture::GetSceneCapture(UWorld* World)
{
	if (SceneCapture.IsValid() && SceneCapture->GetWorld() == World)
	{
		return SceneCapture.Get();
	}
	ReleaseSceneCapture();
	if (!World)
	{
		return nullptr;
	}
	USceneCaptureComponent2D* Component = NewObject<USceneCaptureComponent2D>(GetTransientPackage());
	Component->bCaptureEveryFrame = false;
	Component->bCaptureOnMovement = false;
	Component->CaptureSource = SCS_FinalColorLDR;
	Component->bAlwaysPersistRenderingState = true;
	Component->RegisterComponentWithWorld(World);
	SceneCapture.Reset(Component);
	return Component;
}

void FZizevaFrameCapture::ReleaseSceneCapture()
{
	if (USceneCaptureComponent2D* Component = SceneCapture.Get())
	{
		if (Component->IsRegistered())
		{
			Component->UnregisterComponent();
		}
		Component->DestroyComponent();
	}
	SceneCapture.Reset();
}

namespace
{
	/**
	 * What InitCustomFormat does, through the target's public properties and the virtual UpdateResource: the class
	 * is MinimalAPI, and the pages show no export mark on InitCustomFormat or UpdateResourceImmediate. The new
	 * resource starts cleared to ClearColor.
	 */
	void SetSizeAndFormat(UTextureRenderTarget2D& Target, FIntPoint Size, EPixelFormat Format, bool bForceLinearGamma)
	{
		Target.SizeX = Size.X;
		Target.SizeY = Size.Y;
		Target.OverrideFormat = Format;
		Target.bForceLinearGamma = bForceLinearGamma;
		Target.UpdateResource();
	}
}

UTextureRenderTarget2D* FZizevaFrameCapture::GetBeautyTarget(FIntPoint Size)
{
	if (Size.X <= 0 || Size.Y <= 0)
	{
		return nullptr;
	}
	if (UTextureRenderTarget2D* Existing = BeautyTarget.Get(); Existing && Existing->SizeX == Size.X && Existing->SizeY == Size.Y)
	{
		return Existing;
	}
	UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
	Target->ClearColor = FLinearColor::Black;
	SetSizeAndFormat(*Target, Size, PF_B8G8R8A8, false);
	BeautyTarget.Reset(Target);
	return Target;
}

namespace
{
	UTextureRenderTarget2D* MakeSlotTarget(TStrongObjectPtr<UTextureRenderTarget2D>& Slot, FIntPoint Size, EPixelFormat Format)
	{
		if (Size.X <= 0 || Size.Y <= 0)
		{
			return nullptr;
		}
		if (UTextureRenderTarget2D* Existing = Slot.Get(); Existing && Existing->SizeX == Size.X && Existing->SizeY == Size.Y)
		{
			return Existing;
		}
		UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(GetTransientPackage(), NAME_None, RF_Transient);
		Target->ClearColor = FLinearColor::Black;
		Target->TargetGamma = 1.0f;
		SetSizeAndFormat(*Target, Size, Format, true);
		Slot.Reset(Target);
		return Target;
	}
}

UTextureRenderTarget2D* FZizevaFrameCapture::GetFloatTarget(TStrongObjectPtr<UTextureRenderTarget2D>& Slot, FIntPoint Size)
{
	return MakeSlotTarget(Slot, Size, PF_A32B32G32R32F);
}

UTextureRenderTarget2D* FZizevaFrameCapture::GetColorTarget(TStrongObjectPtr<UTextureRenderTarget2D>& Slot, FIntPoint Size)
{
	return MakeSlotTarget(Slot, Size, PF_B8G8R8A8);
}
