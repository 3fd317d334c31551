// The in-flight frames: once per engine tick their readbacks are polled (and given up after 10 s), a frame
// whose readbacks are all done is encoded on a task, and finished frames reach their job's callbacks in
// capture order. Game thread, except the encoding task.
#include "HAL/PlatformTime.h"
#include "Tasks/Task.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaFrameCapture.h"

namespace
{
	constexpr double ReadbackTimeoutSeconds = 10.0;

	bool IsReadbackSettled(const TSharedPtr<FReadbackState>& State)
	{
		return !State || State->bDone.load();
	}

	bool IsFinished(const FZizevaCaptureResult& Result)
	{
		return !Result.bCapturing && !Result.bAwaitingFollowUp && (Result.bFailed || Result.bIsEncoded.load());
	}
}

bool FZizevaFrameCapture::Pump(float DeltaTime)
{
	const double Now = FPlatformTime::Seconds();
	for (const TSharedPtr<FZizevaCaptureResult>& Result : InFlight)
	{
		if (Result->bCapturing || Result->bReadbacksDone || Result->bFailed)
		{
			continue;
		}
		ZizevaFrameCapture::PollReadback(Result->BeautyReadback);
		ZizevaFrameCapture::PollReadback(Result->DepthReadback);
		ZizevaFrameCapture::PollReadback(Result->ObjectIdReadback);
		ZizevaFrameCapture::PollReadback(Result->ClayReadback);
		if (IsReadbackSettled(Result->BeautyReadback) && IsReadbackSettled(Result->DepthReadback) && IsReadbackSettled(Result->ObjectIdReadback) && IsReadbackSettled(Result->ClayReadback))
		{
			StartEncode(Result);
			continue;
		}
		if (Now - Result->ReadbackStartedAt > ReadbackTimeoutSeconds)
		{
			Result->bFailed = true;
			Result->Error = TEXT("GPU readback never completed");
			ZizevaFrameCapture::ReleaseReadback(Result->BeautyReadback);
			ZizevaFrameCapture::ReleaseReadback(Result->DepthReadback);
			ZizevaFrameCapture::ReleaseReadback(Result->ObjectIdReadback);
			ZizevaFrameCapture::ReleaseReadback(Result->ClayReadback);
		}
	}

	DeliverReady();

	if (bWaitingForRoom && InFlight.Num() < MaxInFlight)
	{
		bWaitingForRoom = false;
		if (Running)
		{
			StartFrame();
		}
		else
		{
			StartNextJob();
		}
	}

	if (!InFlight.IsEmpty() || Running)
	{
		return true;
	}
	PumpTicker.Reset();
	return false;
}

void FZizevaFrameCapture::StartEncode(const TSharedPtr<FZizevaCaptureResult>& Result)
{
	Result->bReadbacksDone = true;
	Result->ReadbackDoneAt = FPlatformTime::Seconds();
	if (Result->bFailed)
	{
		return;
	}
	ZizevaFrameCapture::LoadImageWrapperModule();
	Result->EncodeTask = UE::Tasks::Launch(TEXT("ZizevaCaptureEncode"), [Result]() { ZizevaFrameCapture::EncodePass(Result); });
}

void FZizevaFrameCapture::DeliverReady()
{
	TSet<const FZizevaCaptureJob*> Blocked;
	for (int32 Index = 0; Index < InFlight.Num();)
	{
		const TSharedPtr<FZizevaCaptureResult> Result = InFlight[Index];
		const TSharedPtr<FZizevaCaptureJob> Job = Result->Job;
		if (!IsFinished(*Result))
		{
			Blocked.Add(Job.Get());
			++Index;
			continue;
		}
		if (Blocked.Contains(Job.Get()))
		{
			++Index;
			continue;
		}
		InFlight.RemoveAt(Index);

		if (Job && Job->bCancelled)
		{
			continue;
		}
		if (Result->bHasFrame)
		{
			const bool bOk = Result->IsSuccess();
			const TArray<uint8>* Beauty = Result->Payload.Passes.Find(TEXT("beauty"));
			UE_LOG(LogZizevaCapture, Verbose, TEXT("frame %d ok=%d capture_ms=%.1f readback_wait_ms=%.1f encode_ms=%.1f beauty_bytes=%d"), Result->Frame, bOk ? 1 : 0, Result->CaptureMs,
				Result->ReadbackDoneAt > 0.0 ? (Result->ReadbackDoneAt - Result->ReadbackStartedAt) * 1000.0 : 0.0, Result->EncodeMs, Beauty ? Beauty->Num() : 0);
			if (Job && Job->OnFrame)
			{
				Job->OnFrame(Result->Frame, bOk, Result->Payload, Result->Camera, Result->Error);
			}
		}
		if (Result->bLastOfJob && Job && Job->OnDone)
		{
			Job->OnDone();
		}
	}
}
