// The storyboard target: one panel per marker, the camera line of a capture, the one panel send that ends
// every storyboard attempt, and its answer.
#include "ZizevaSyncService.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformTime.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaOutsideText.h"
#include "ZizevaSyncServiceCalls.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"

namespace ZizevaSyncStoryboard
{
	const TCHAR* const Beauty = TEXT("beauty");

	// The longest texts the documents service takes in a panel, in characters.
	constexpr int32 MaxTitle = 200;
	constexpr int32 MaxCamera = 2000;
	constexpr int32 MaxAction = 4000;
}

// While a function is held here, SendStoryboardPanels calls it in place of the documents API and
// no longer needs CanCallApi to pass. Handing in an empty function brings the API route back.
void FZizevaSyncService::SetStoryboardSendForTest(FStoryboardSendFunction InSend)
{
	StoryboardSendForTest = MoveTemp(InSend);
}

// Joins the camera facts that can be read into one line and leaves out the missing ones, so the
// result may be empty. A focal length of 35, a height of 1.6 and a first rotation value of -5 give
// "35mm, 1.60 m high, tilt -5°".
FString FZizevaSyncService::CameraCard(const TSharedPtr<FJsonObject>& Facts)
{
	const TSharedPtr<FJsonObject>* Camera = nullptr;
	if (!Facts.IsValid() || !Facts->TryGetObjectField(TEXT("camera"), Camera) || Camera == nullptr || !Camera->IsValid())
	{
		return FString();
	}
	TArray<FString> Parts;
	double Focal = 0.0;
	if ((*Camera)->TryGetNumberField(TEXT("focal_length_mm"), Focal) && Focal > 0.0)
	{
		Parts.Add(FString::Printf(TEXT("%.0fmm"), Focal));
	}
	double Height = 0.0;
	// Zero and negative heights are kept, unlike focal lengths, because a camera may sit at or
	// below the origin.
	if ((*Camera)->TryGetNumberField(TEXT("height_m"), Height))
	{
		Parts.Add(FString::Printf(TEXT("%.2f m high"), Height));
	}
	const TArray<TSharedPtr<FJsonValue>>* Rotation = nullptr;
	double Tilt = 0.0;
	// The array may be empty or start with something that is not a number, so its length, the
	// entry's pointer and its type are tested in that order before the tilt is used.
	if ((*Camera)->TryGetArrayField(TEXT("rotation"), Rotation) && Rotation != nullptr && Rotation->Num() > 0 && (*Rotation)[0].IsValid()
		&& (*Rotation)[0]->TryGetNumber(Tilt))
	{
		Parts.Add(FString::Printf(TEXT("tilt %.0f\u00B0"), Tilt));
	}
	return FString::Join(Parts, TEXT(", "));
}

void FZizevaSyncService::BuildStoryboardPanel(const FZizevaMarker& Marker, int64 EndFrame, bool bHasEnd, const ZizevaSpanMath::FZizevaRational& TickResolution,
	const FString& ImageResourceId, const TSharedPtr<FJsonObject>& Facts, FZizevaDocumentsV1StoryboardPanelSync& OutPanel)
{
	using namespace ZizevaSyncStoryboard;
	const ZizevaSpanMath::FZizevaSpan Span = ZizevaSpanMath::ClassifySpan(Marker.Frame, EndFrame, bHasEnd, TickResolution);
	OutPanel.MarkerId = Marker.Id.ToString(EGuidFormats::DigitsWithHyphens);
	OutPanel.Frame = Marker.Frame;
	// The service refuses a whole board over one text that is too long, so the long ones are cut.
	OutPanel.Title = ZizevaOutsideText::LeftCharacters(Marker.Name, MaxTitle);
	OutPanel.Duration = Span.DurationSeconds;
	OutPanel.Camera = ZizevaOutsideText::LeftCharacters(CameraCard(Facts), MaxCamera);
	OutPanel.Action = ZizevaOutsideText::LeftCharacters(Marker.Note, MaxAction);
	OutPanel.ImageResourceId = ImageResourceId;
}

void FZizevaSyncService::SendStoryboardPanels(const TSharedRef<FAttempt>& Attempt)
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaSync_SendStoryboard);
	using namespace ZizevaSyncStoryboard;
	FAttempt& A = *Attempt;
	// The test function stands in for the API but not for Link, which is dereferenced below for
	// the document id.
	if ((!CanCallApi() && !StoryboardSendForTest) || !Link.IsValid())
	{
		A.bSendOpen = false;
		SetState(EZizevaSyncState::Error, ZizevaSyncCalls::NotInitialised, FString());
		FinishAttempt(Attempt, false, ZizevaSyncCalls::NotInitialised);
		return;
	}
	// The markers this send carries are on disk before it goes.
	FlushPendingSave();
	A.bSendOpen = true;
	// The jobs leave Carried so that HandleStoryboardSuccess marks exactly these as delivered. The
	// reset leaves Carried empty whatever state the move left it in.
	A.SendingJobs = MoveTemp(A.Carried);
	A.Carried.Reset();
	A.ClientOpId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	A.SendStartedAt = FPlatformTime::Seconds();
	A.SendCount += 1;

	FZizevaDocumentsV1SyncStoryboardPanelsRequest Request;
	Request.ProjectId = A.ProjectId;
	Request.DocumentId = Link->GetStoryboardDocumentId();
	Request.Host = TEXT("unreal");
	Request.SequencePath = A.SequencePath;
	Request.SequenceGuid = A.SequenceGuid;
	Request.ClientOpId = A.ClientOpId;
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = A.Markers[Index];
		FString ImageResourceId;
		TSharedPtr<FJsonObject> Facts;
		// Captured is keyed by job, yet searched by marker index here, which holds as long as job
		// n belongs to marker n. A marker without a capture still gets a panel, with an empty
		// image id and no camera line.
		if (const FCapturedMarker* Capture = A.Captured.Find(Index))
		{
			ImageResourceId = Capture->Passes.FindRef(Beauty);
			Facts = Capture->Facts;
		}
		FZizevaDocumentsV1StoryboardPanelSync Panel;
		// An end counts only when it lies after the start: a marker at frame 100 with end 0 or 100
		// is built as having no end.
		BuildStoryboardPanel(Marker, Marker.EndFrame, Marker.EndFrame > Marker.Frame, A.TickResolution, ImageResourceId, Facts, Panel);
		Request.Panels.Add(MoveTemp(Panel));
	}
	NoteOpId(A.ClientOpId);

	// The callbacks hold the attempt strongly but the service weakly, so a waiting request does
	// not keep the service alive.
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	if (StoryboardSendForTest)
	{
		StoryboardSendForTest(Request, [Weak, Attempt](bool bOk, const FString& DocumentId, const FZizevaProtoError& Error)
		{
			const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
			// An answer may arrive after the service is gone or another attempt has taken over; it
			// must not touch the newer attempt's state.
			if (!Service.IsValid() || !Service->IsCurrent(Attempt))
			{
				return;
			}
			if (bOk)
			{
				Service->HandleStoryboardSuccess(Attempt, DocumentId);
			}
			else
			{
				Service->HandleSyncFailure(Attempt, Error);
			}
		});
		return;
	}
	ZizevaSyncCalls::Start(Api->Documents()->SyncStoryboardPanels(Request), Weak,
		[Attempt](FZizevaSyncService& Service, const TProtoResult<FZizevaDocumentsV1SyncStoryboardPanelsResponse>& Result)
		{
			Service.OnStoryboardPanelsResult(Attempt, Result);
		});
}

void FZizevaSyncService::OnStoryboardPanelsResult(const TSharedRef<FAttempt>& Attempt, const TProtoResult<FZizevaDocumentsV1SyncStoryboardPanelsResponse>& Result)
{
	if (!IsCurrent(Attempt))
	{
		return;
	}
	if (Result.bOk)
	{
		HandleStoryboardSuccess(Attempt, Result.Value().Document.Id);
	}
	else
	{
		HandleSyncFailure(Attempt, Result.Error());
	}
}

void FZizevaSyncService::HandleStoryboardSuccess(const TSharedRef<FAttempt>& Attempt, const FString& DocumentId)
{
	FAttempt& A = *Attempt;
	NoteServiceAnswered(ESyncStep::Send);
	// An empty id in the answer leaves the stored one in place, so the next request still names
	// the known document.
	if (!DocumentId.IsEmpty())
	{
		Link->SetStoryboardDocumentId(DocumentId);
	}
	A.bSendOpen = false;
	A.bTimingSynced = true;
	A.RpcMs += (FPlatformTime::Seconds() - A.SendStartedAt) * 1000.0;

	for (const int32 Job : A.SendingJobs)
	{
		const FZizevaMarker& Marker = A.Markers[A.Jobs[Job].MarkerIndex];
		UploadedStills.Remove(Marker.Id);
		// A marker in ForcedDuringRun keeps its forced and recaptured flags and gets no new
		// CapturedFrames entry, so this older still does not settle the request made during the
		// run.
		if (!ForcedDuringRun.Contains(Marker.Id))
		{
			FCapturedFrame& Frames = CapturedFrames.FindOrAdd(Marker.Id);
			Frames.StillFrame = Marker.StillFrame();
			Frames.EndFrame = Marker.EndFrame;
			ForcedStills.Remove(Marker.Id);
			RecapturedByUser.Remove(Marker.Id);
		}
		A.DeliveredJobs.Add(Job);
	}
	A.SendingJobs.Reset();

	// The request carried a panel for each marker, with or without a still, so all of them leave
	// Pending here and not just those in SendingJobs.
	for (const FZizevaMarker& Marker : A.Markers)
	{
		const ZizevaSpanMath::FZizevaSpan Span = ZizevaSpanMath::ClassifySpan(Marker.Frame, Marker.EndFrame, Marker.Frame < Marker.EndFrame, A.TickResolution);
		Pending.Remove(Marker.Id);
		A.Delivered.AddUnique(Marker.Id);
		FZizevaMarkerStatus Status;
		Status.SpanStatus = ZizevaSpanMath::SpanStatusToString(Span.Status);
		Status.Duration = Span.DurationSeconds;
		OnMarkerStatus.Broadcast(Marker.Id, Status);
	}
	// Finishing comes last, once Pending, Delivered and the frame records already show the result.
	FinishAttempt(Attempt, true, FString());
}
