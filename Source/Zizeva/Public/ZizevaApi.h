// The runtime's one way to the service's Connect API: a transport on the API base URL that carries the
// plugin header, and the clients of the nine services the plugin calls, each with the session's bearer
// interceptor and retry policy.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Timespan.h"
#include "Templates/SharedPointer.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ZizevaProtoResult.h"
#include "ZizevaOwed.h"
#include "ZizevaResourceReleases.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Presence.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"
#include "zizeva/users/v1/ZizevaUsersV1Users.h"

class FConnectTransport;
class FZizevaSession;
class IConnectServiceClient;

/**
 * Holds the transport and the service clients. Clients are made on first use and kept until the base URL
 * changes; fetch them right before each call, so a rebase takes effect with the next call. Game thread only.
 */
class ZIZEVA_API FZizevaApi : public TSharedFromThis<FZizevaApi>
{
public:
	/** The name of the header that identifies the plugin and the engine on every RPC. */
	static const TCHAR* const PluginHeaderName;

	/** "<plugin version> ue<major>.<minor>" for this build. */
	static FString PluginHeader();

	/** "<PluginVersion> ue<EngineMajor>.<EngineMinor>". */
	static FString FormatPluginHeader(const FString& PluginVersion, int32 EngineMajor, int32 EngineMinor);

	/** The deadline the runtime services give the calls they make: 30 seconds. */
	static FTimespan DefaultDeadline();

	/**
	 * The failure a call asked of a holder that is gone or shut down answers with at once: domain Local, code 2,
	 * "The Zizeva API was shut down".
	 */
	static FZizevaProtoError ShutDownError();

	/** The Centrifuge WebSocket URL of an API base URL: ws(s) scheme, path "/connection/websocket" below the base's,
	 *  with "." and ".." segments folded away as the HTTP module folds them for the calls. */
	static FString RealtimeUrlFor(const FString& ApiBaseUrl);

	/** A holder for InSession, on a transport for the configured API base URL and with no clients yet. */
	static TSharedRef<FZizevaApi> Create(const TSharedRef<FZizevaSession>& InSession);

	TSharedRef<FZizevaAuthV1AuthServiceClient> Auth();
	TSharedRef<FZizevaDocumentsV1DocumentsServiceClient> Documents();
	TSharedRef<FZizevaHostsV1HostCommandServiceClient> Hosts();
	TSharedRef<FZizevaProjectsV1PresenceServiceClient> Presence();
	TSharedRef<FZizevaProjectsV1ProjectsServiceClient> Projects();
	TSharedRef<FZizevaResourcesV1ResourcesServiceClient> Resources();
	TSharedRef<FZizevaProjectsV1ScenesServiceClient> Scenes();
	TSharedRef<FZizevaUnrealV1SequencerSyncServiceClient> Sync();
	TSharedRef<FZizevaUsersV1UsersServiceClient> Users();

	/** The current transport; not after Shutdown unless a Rebase followed. */
	TSharedRef<FConnectTransport> GetTransport() const;

	/**
	 * Whether Shutdown let go of the transport and no Rebase followed. No client or call can be had then: a
	 * holder's users that may still run (answers of calls started before, timers) check this first.
	 */
	bool IsShutDown() const { return !Transport.IsValid(); }

	/** The normalised base URL of the current (or last) transport. */
	const FString& GetBaseUrl() const { return BaseUrl; }

	/**
	 * Moves to NewBaseUrl: a new transport with the plugin header, handed to the session, and new clients from
	 * the next accessor call on. Nothing changes when the URL is the current one (after normalisation, ignoring
	 * case). Calls already started finish on the transport they were made on.
	 */
	void Rebase(const FString& NewBaseUrl);

	/** Lets go of the clients and the transport; cancels nothing. The releases that wait for a finalisation to run out are
	 *  left unsettled (FZizevaResourceReleases::Shutdown). */
	void Shutdown();

	/** The releases of what this holder's uploads made (FZizevaUploader): one record for every uploader of the holder. */
	const TSharedRef<FZizevaResourceReleases>& GetReleases() const { return Releases; }

	/** The one record of what the plugin still owes the service (a clear, a release, a command's result, a picture set
	 *  again), whose words go through this holder's clients as their users. */
	TSharedRef<FZizevaOwed> GetOwed() const { return Owed.ToSharedRef(); }

	/**
	 * The resources whose release (the deletion of what a failed or cancelled upload made) could not settle them
	 * (FZizevaResourceReleases::GetUnsettledResources): it ended without the service's word (no answer, or a front's
	 * instead; cancelled at the exit; not sent, the holder shut down), with the service still too busy for it, or while a
	 * finalisation of the resource could still finish it; or the service finished it after its upload was cancelled, and
	 * nothing uses it. They may still be on the service, as far as their upload got.
	 * One the service answered, a refusal of its own included, is not among them. For a caller that outlives the editor's
	 * exit and can release them later, looking each up first (the headless host keeps them for its next run).
	 */
	TArray<FZizevaUnsettledResource> GetUnsettledResources() const { return Releases->GetUnsettledResources(); }

	/** The ids of GetUnsettledResources. */
	TArray<FString> GetUnreleasedResources() const { return Releases->GetUnreleasedResources(); }

	/** The resources a release found finished and kept, unused since (FZizevaResourceReleases::GetKeptResources). */
	TArray<FString> GetKeptResources() const { return Releases->GetKeptResources(); }

	/**
	 * While one lives, the calls that begin are the exit's own: those that leave the service as this editor found
	 * it (the peek picture deleted, the lease released, the presence and host session withdrawn). FinishExit waits
	 * for them. Game thread only.
	 */
	class ZIZEVA_API FExitCalls
	{
	public:
		FExitCalls();
		~FExitCalls();

		FExitCalls(const FExitCalls&) = delete;
		FExitCalls& operator=(const FExitCalls&) = delete;

	private:
		FConnectPendingRequests::FExitScope Scope;
	};

	/**
	 * Ends the plugin's requests still on their way at its exit, while its modules still stand: what nothing waits
	 * for any more is cancelled at once, the exit's own calls get at most FConnectPendingRequests::GetExitWaitSeconds
	 * (within the engine's shut-down limits) for their answers, and whatever is left is cancelled with its
	 * completions unbound, so that none runs after the plugin's modules. No code of another module runs meanwhile:
	 * the exit's answers reach their completions without a tick of the HTTP manager (FConnectPendingRequests says
	 * which engine behaviour each step relies on). True when every exit call was answered. Game thread only.
	 */
	static bool FinishExit();

private:
	FZizevaApi();

	template <typename ClientType>
	TSharedRef<ClientType> GetOrMakeClient();

	void ApplyPolicy(const TSharedRef<IConnectServiceClient>& Client);

	FString BaseUrl;
	TSharedPtr<FConnectTransport> Transport;
	TSharedPtr<FZizevaSession> Session;
	TMap<FName, TSharedPtr<IConnectServiceClient>> Clients;
	TSharedRef<FZizevaResourceReleases> Releases;
	TSharedPtr<FZizevaOwed> Owed;
};
