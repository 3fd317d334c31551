// The viewport peek: while a sequence is linked and the user shares it, a small picture of the level viewport
// is taken every 3 seconds and uploaded when it changed; the picture it replaces is deleted, unless an upload was
// answered with it as an existing picture (another upload's, or one the peek was given). The picture is its user's:
// at the sign-out it is deleted as that user, and the next sign-in's peek starts anew. And the send component's
// shut-down.
#include "Send/ZizevaSend.h"

#include "Dom/JsonObject.h"
#include "Framework/Application/SlateApplication.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Connect/ZizevaConnectCall.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaResourceReleases.h"
#include "ZizevaSession.h"
#include "ZizevaUploader.h"

namespace
{
	constexpr float PeekInterval = 3.0f;
	constexpr int32 PeekLongEdge = 320;
}

bool ZizevaSend::ShouldUploadPeek(const FString& Hash, const FString& ProjectId, const FString& LastHash, const FString& LastProjectId)
{
	if (Hash.IsEmpty() || !Hash.Equals(LastHash, ESearchCase::IgnoreCase))
	{
		return true;
	}
	return !ProjectId.Equals(LastProjectId, ESearchCase::IgnoreCase);
}

void FZizevaSend::SetPeekEnabled(bool bRun)
{
	if (bRun == IsPeekRunning())
	{
		return;
	}
	if (bRun)
	{
		PeekTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &FZizevaSend::TickPeek), PeekInterval);
		return;
	}
	FTSTicker::RemoveTicker(PeekTicker);
	PeekTicker.Reset();
}

bool FZizevaSend::TickPeek(float DeltaTime)
{
	if (bPeekUploading || !Services || !Services->Link || !Services->Link->IsLinked() || !Services->Session || !Services->Session->HasTokens())
	{
		return true;
	}
	if (!FSlateApplication::IsInitialized() || !FSlateApplication::Get().IsActive())
	{
		return true;
	}
	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	if (!FZizevaFrameCapture::Get().CaptureViewport(PeekLongEdge, Bytes, Hash, Error))
	{
		return true;
	}
	const FString ProjectId = ResolveProjectId();
	if (!PeekResourceId.IsEmpty() && !ZizevaSend::ShouldUploadPeek(Hash, ProjectId, PeekHash, PeekProjectId))
	{
		return true;
	}
	bPeekUploading = true;
	const TSharedRef<FJsonObject> Metadata = MakeShared<FJsonObject>();
	Metadata->SetStringField(TEXT("host"), TEXT("unreal"));
	Metadata->SetStringField(TEXT("kind"), TEXT("peek"));
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	UploadEncoded(ProjectId, TEXT("unreal-peek"), MoveTemp(Bytes), Hash, Metadata, [WeakSend, Hash, ProjectId, SignIn = Services->CurrentSignIn()](const FZizevaUploadResult& Result)
		{
			if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
			{
				This->OnPeekUploaded(Result, Hash, ProjectId, SignIn);
			}
		});
	return true;
}

void FZizevaSend::OnPeekUploaded(const FZizevaUploadResult& Result, const FString& Hash, const FString& ProjectId, const TSharedRef<FZizevaSignIn>& SignIn)
{
	bPeekUploading = false;
	if (SignIn->bEnded)
	{
		// Up for a sign-in that has ended since: no peek of the session's now, and nothing shows it. Deleted as that
		// sign-in (or, ended with no token left, noted unreleased).
		if (Result.bOk && !Result.ResourceId.IsEmpty())
		{
			DeleteUpload(Result.ResourceId, SignIn);
		}
		return;
	}
	if (!Result.bOk || Result.ResourceId.IsEmpty())
	{
		return;
	}
	PeekHash = Hash;
	PeekProjectId = ProjectId;
	if (Result.ResourceId.Equals(PeekResourceId, ESearchCase::IgnoreCase))
	{
		// The service already held this picture: nothing to replace.
		return;
	}
	const FString Replaced = PeekResourceId;
	PeekResourceId = Result.ResourceId;
	PeekUrl = Result.Url;
	if (!Replaced.IsEmpty())
	{
		DeleteUpload(Replaced);
	}
	BroadcastChanged();
}

void FZizevaSend::EndPeekSignIn()
{
	PeekHash.Reset();
	PeekProjectId.Reset();
	if (PeekResourceId.IsEmpty())
	{
		return;
	}
	// The picture of the sign-in that ended: deleted as that sign-in (noted unreleased when it ended with no token left).
	const FString Ended = PeekResourceId;
	PeekResourceId.Reset();
	PeekUrl.Reset();
	DeleteUpload(Ended);
	BroadcastChanged();
}

void FZizevaSend::Shutdown()
{
	SetPeekEnabled(false);
	// The uploads on their way end while the uploader and the API still answer (at the editor's exit, among the exit's
	// own calls): the uploader releases what they made, and notes what it could not release on the API holder.
	const TArray<TSharedRef<FZizevaUploadHandle>> OnTheirWay = MoveTemp(Uploads);
	Uploads.Reset();
	for (const TSharedRef<FZizevaUploadHandle>& Running : OnTheirWay)
	{
		Running->Cancel();
	}
	// A send's upload waiting to go again sends nothing more.
	for (const TSharedRef<FSendUpload>& Waiting : UploadWaits)
	{
		FTSTicker::GetCoreTicker().RemoveTicker(Waiting->Wait);
	}
	UploadWaits.Reset();
	// What a placement owes once more is the record's (FZizevaOwed): it goes on without the send component.
	Things.Reset();
	// A send cut short before its word leaves nothing of its own that nobody knows of: what no placement can have used is
	// deleted; the picture a placement on its way, or one without the service's word, may have placed may be in use, and
	// is noted unreleased. A placement waiting to go again (its service busy) sends nothing more.
	const TMap<uint64, FUnsaid> CutShort = MoveTemp(Unsaid);
	Unsaid.Reset();
	bShutDown = true;
	for (const TPair<uint64, FUnsaid>& Cut : CutShort)
	{
		const TSharedPtr<FConnectCallCore> Waiting = Cut.Value.Placement.Pin();
		if (Waiting.IsValid() && !Waiting->IsFinished() && !Waiting->IsOnItsWay())
		{
			UE_LOG(LogZizevaSend, Log, TEXT("The placement on %s of a send the shut-down cut short waited to go again; it is not sent"), *Cut.Value.Label);
			Waiting->Cancel();
		}
	}
	for (const TPair<uint64, FUnsaid>& Cut : CutShort)
	{
		const TSharedPtr<FConnectCallCore> Placement = Cut.Value.Placement.Pin();
		const bool bMayBePlaced = Placement.IsValid() && (Placement->IsOnItsWay() || Placement->MayHaveBeenCarriedOut() || !Placement->IsFinished());
		for (int32 Index = 0; Index < Cut.Value.ResourceIds.Num(); ++Index)
		{
			const FString& ResourceId = Cut.Value.ResourceIds[Index];
			if (Index == 0 && bMayBePlaced)
			{
				if (HasApi())
				{
					UE_LOG(LogZizevaSend, Warning, TEXT("Picture %s of a send the shut-down cut short is left on the service: its placement may have been carried out"), *ResourceId);
					Services->Api->GetReleases()->NoteUnreleased(ResourceId);
				}
				continue;
			}
			DeleteUpload(ResourceId);
		}
	}
	bPeekUploading = false;
	if (!PeekResourceId.IsEmpty())
	{
		DeleteUpload(PeekResourceId);
		PeekResourceId.Reset();
		PeekUrl.Reset();
	}
	PeekHash.Reset();
	PeekProjectId.Reset();
	Uploader.Reset();
	Services.Reset();
}
