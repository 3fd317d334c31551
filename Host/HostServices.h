// The runtime services of the plugin, composed the way the editor module's start-up composes them: one
// session, the API holder, the realtime channel, the link record, the scene mirror, the sync service and the
// sequence lease, with the callbacks between them. The host owns them until Shutdown. When the editor module
// exists, its composition root takes this place; the runtime services do not change.
#pragma once

#include "CoreMinimal.h"

class FZizevaApi;
class FZizevaLink;
class FZizevaRealtime;
class FZizevaSceneMirror;
class FZizevaSequenceLease;
class FZizevaSession;
class FZizevaSyncService;

class FHostServices
{
public:
	/** Composes every service, in the editor module's order. */
	static TSharedRef<FHostServices> Create();

	~FHostServices();

	/** Shuts the lease, the sync service, the realtime channel and the API holder down in that order. */
	void Shutdown();

	const FString& GetSessionId() const { return SessionId; }

	TSharedRef<FZizevaSession> GetSession() const { return Session.ToSharedRef(); }
	TSharedRef<FZizevaApi> GetApi() const { return Api.ToSharedRef(); }
	TSharedRef<FZizevaRealtime> GetRealtime() const { return Realtime.ToSharedRef(); }
	TSharedRef<FZizevaLink> GetLink() const { return Link.ToSharedRef(); }
	TSharedRef<FZizevaSceneMirror> GetSceneMirror() const { return SceneMirror.ToSharedRef(); }
	TSharedRef<FZizevaSyncService> GetSync() const { return Sync.ToSharedRef(); }
	TSharedRef<FZizevaSequenceLease> GetLease() const { return Lease.ToSharedRef(); }

private:
	FHostServices() = default;
	void Compose();

	FString SessionId;
	TSharedPtr<FZizevaSession> Session;
	TSharedPtr<FZizevaApi> Api;
	TSharedPtr<FZizevaRealtime> Realtime;
	TSharedPtr<FZizevaLink> Link;
	TSharedPtr<FZizevaSceneMirror> SceneMirror;
	TSharedPtr<FZizevaSyncService> Sync;
	TSharedPtr<FZizevaSequenceLease> Lease;
	bool bShutDown = false;
};
