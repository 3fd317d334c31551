#include "HostServices.h"

#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

TSharedRef<FHostServices> FHostServices::Create()
{
	TSharedRef<FHostServices> Services = MakeShareable(new FHostServices());
	Services->Compose();
	return Services;
}

FHostServices::~FHostServices()
{
	Shutdown();
}

void FHostServices::Compose()
{
	SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);

	Session = FZizevaSession::Create();
	Session->Initialize();
	Api = FZizevaApi::Create(Session.ToSharedRef());
	Session->AttachTransport(Api->GetTransport());

	Realtime = FZizevaRealtime::Create(Session.ToSharedRef(), FZizevaApi::RealtimeUrlFor(Api->GetBaseUrl()));
	Link = MakeShared<FZizevaLink>();
	SceneMirror = FZizevaSceneMirror::Create();

	Sync = FZizevaSyncService::Create(Api.ToSharedRef(), Link.ToSharedRef());
	Sync->SetSessionId(SessionId);

	Lease = FZizevaSequenceLease::Create(Api.ToSharedRef(), Sync.ToSharedRef());
	Lease->SetSessionId(SessionId);
	Lease->BindSession(Session.ToSharedRef());
	// A headless host has no user input to be idle from.
	Lease->SetIdleSource([]() { return 0; });

	// The sync service's callbacks: local stills to the scene mirror, sent operation ids to the realtime
	// channel's echo ring. The frame capture is the host's own (FHostFrameCapture), set by whoever drives it.
	TWeakPtr<FZizevaSceneMirror> WeakMirror = SceneMirror;
	Sync->SetLocalStillSink([WeakMirror](const FGuid& MarkerId, const TArray<uint8>& Bytes)
		{
			if (TSharedPtr<FZizevaSceneMirror> Mirror = WeakMirror.Pin())
			{
				Mirror->StoreLocalThumbnail(MarkerId.ToString(EGuidFormats::DigitsWithHyphens), Bytes);
			}
		});
	TWeakPtr<FZizevaRealtime> WeakRealtime = Realtime;
	Sync->SetOpIdSink([WeakRealtime](const FString& OpId)
		{
			if (TSharedPtr<FZizevaRealtime> Channel = WeakRealtime.Pin())
			{
				Channel->NoteSentOpId(OpId);
			}
		});

	// Lease events from the realtime channel go to the lease; link states refresh the scene mirror.
	TWeakPtr<FZizevaSequenceLease> WeakLease = Lease;
	Realtime->OnSequenceLeaseEvent.AddLambda([WeakLease](const FZizevaSequenceLeaseEvent& Event)
		{
			if (TSharedPtr<FZizevaSequenceLease> Pinned = WeakLease.Pin())
			{
				Pinned->HandleEvent(Event);
			}
		});
	Sync->OnLinkState.AddLambda([WeakMirror](const FZizevaUnrealV1GetLinkStateResponse& Response)
		{
			if (TSharedPtr<FZizevaSceneMirror> Mirror = WeakMirror.Pin())
			{
				Mirror->ResetFromLinkState(Response);
			}
		});
	Realtime->OnSceneEvent.AddLambda([WeakMirror](const FZizevaSceneEvent& Event)
		{
			TSharedPtr<FZizevaSceneMirror> Mirror = WeakMirror.Pin();
			if (Mirror && Event.Type.Equals(TEXT("scene:deleted"), ESearchCase::IgnoreCase) && !Event.SceneId.IsEmpty())
			{
				Mirror->RemoveScene(Event.SceneId);
			}
		});
}

void FHostServices::Shutdown()
{
	if (bShutDown)
	{
		return;
	}
	bShutDown = true;
	if (Lease)
	{
		Lease->Shutdown();
	}
	if (Sync)
	{
		Sync->Shutdown();
	}
	if (Realtime)
	{
		Realtime->Disconnect();
	}
	if (Api)
	{
		Api->Shutdown();
	}
	Lease.Reset();
	Sync.Reset();
	SceneMirror.Reset();
	Link.Reset();
	Realtime.Reset();
	Api.Reset();
	Session.Reset();
}
