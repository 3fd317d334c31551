// The viewport peek: while a sequence is linked and the user shares it, a small picture of the level viewport
// is taken every 3 seconds and uploaded when it changed; the picture it replaces is deleted, unless an upload was
// answered with it as an existing picture (another upload's, or one the peek was given). And the send component's
// shut-down.
#include "Send/ZizevaSend.h"

#include "Dom/JsonObject.h"
#include "Framework/Application/SlateApplication.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaLink.h"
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
	UploadEncoded(ProjectId, TEXT("unreal-peek"), MoveTemp(Bytes), Hash, Metadata, [WeakSend, Hash, ProjectId](const FZizevaUploadResult& Result)
		{
			if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
			{
				This->OnPeekUploaded(Result, Hash, ProjectId);
			}
		});
	return true;
}

void FZizevaSend::OnPeekUploaded(const FZizevaUploadResult& Result, const FString& Hash, const FString& ProjectId)
{
	bPeekUploading = false;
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
	// A placement waiting to go once more sends nothing more.
	for (const TPair<FString, FThing>& Entry : Things)
	{
		FTSTicker::RemoveTicker(Entry.Value.Again);
	}
	Things.Reset();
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
