// The plugin's live link to the service: one Centrifuge client holding the signed-in user's channels
// ("project:<id>", "presence:<id>" and "user:<id>"), whose JSON publications become typed events, with the
// echo of this editor's own scene edits dropped and a redial when the connection stays down while wanted.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Math/Vector2D.h"

class FCentrifugeClient;
class FCentrifugeSubscription;
class FJsonObject;
class FZizevaSession;
struct FZizevaCentrifugePublication;

ZIZEVA_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaRealtime, Log, All);

/** A command the service sends to this editor ("host:command" on the project or user channel). */
struct ZIZEVA_API FZizevaHostCommand
{
	/** "command_id"; required. */
	FString CommandId;
	/** "project_id" */
	FString ProjectId;
	/** "host": the kind of host the command is for. */
	FString Host;
	/** "session_id": the host session the command is addressed to. */
	FString SessionId;
	/** "name", for example "sequence.capture"; required. */
	FString Name;
	/** "args" as parsed; null when absent or not an object. */
	TSharedPtr<FJsonObject> Args;
	/** "timeout_seconds"; 0 when absent. */
	int32 TimeoutSeconds = 0;
};

/** The pending request to take a lease over ("request" inside "lease"). */
struct ZIZEVA_API FZizevaLeaseRequest
{
	FString UserId;
	FString Name;
	FString SessionId;
	/** The requester's client kind, for example "unreal" or "web". */
	FString Origin;
	/** UTC; zero when absent or unreadable. */
	FDateTime RequestedAt;
	/** When the service hands the sequence over by itself (UTC); zero when absent or unreadable. */
	FDateTime GrantAt;
};

/** The edit lease of a shared sequence ("lease"). */
struct ZIZEVA_API FZizevaLeaseInfo
{
	/** The sequence's link guid; the event's when the lease names none. */
	FString SequenceGuid;
	FString SequenceId;
	FString HolderUserId;
	FString HolderName;
	FString HolderSessionId;
	/** When the holder took the lease (UTC); zero when absent or unreadable. */
	FDateTime Since;
	int32 IdleSeconds = 0;
	/** When the lease runs out (UTC); zero when absent or unreadable. */
	FDateTime ExpiresAt;
	/** A request object was present and names a requester. */
	bool bHasRequest = false;
	FZizevaLeaseRequest Request;
};

/** A change of the edit lease of a shared sequence ("sequence_lease" on the project channel). */
struct ZIZEVA_API FZizevaSequenceLeaseEvent
{
	FString ProjectId;
	/** Required. */
	FString SequenceGuid;
	FString SequenceId;
	/** The service's name of the change, for example "request" or "release". */
	FString Transition;
	/** A lease object was present and names a holder; false means the sequence is free. */
	bool bHasLease = false;
	FZizevaLeaseInfo Lease;
};

/** A publication of the presence channel. */
struct ZIZEVA_API FZizevaPresenceEvent
{
	/** For example "presence:left". */
	FString Type;
	FString ProjectId;
	FString UserId;
	FString Name;
	FString Surface;
	FString SceneId;
	FString Field;
	/** Both "view_x" and "view_y" were read. */
	bool bHasView = false;
	/** Zero unless bHasView. */
	FVector2D View;
	/** The kind of client ("unreal" for this plugin's editors). */
	FString Host;
	FString SequencePath;
	FString SessionId;
	bool bAway = false;
};

/** A change of one of the project's scenes (any other type on the project channel). */
struct ZIZEVA_API FZizevaSceneEvent
{
	/** As published, for example "scene:patched". */
	FString Type;
	FString ProjectId;
	FString SceneId;
	TArray<FString> SceneIds;
	/** 0 when absent. */
	int32 Version = 0;
	/** The changed fields, as parsed; null when absent. */
	TSharedPtr<FJsonObject> Fields;
	/** The whole scene, as parsed; null when absent. */
	TSharedPtr<FJsonObject> Scene;
	TMap<FString, int32> Positions;
	/** "origin"."actor_kind": "unreal" for this plugin's editors. */
	FString ActorKind;
	/** "origin"."origin_op_id": the operation id the changing client stamped on its edit. */
	FString OriginOpId;
};

class ZIZEVA_API FZizevaRealtime : public TSharedFromThis<FZizevaRealtime>
{
public:
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSceneEvent, const FZizevaSceneEvent&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnPresenceEvent, const FZizevaPresenceEvent&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSceneVersion, int32);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnHostCommand, const FZizevaHostCommand&);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnConnectionChanged, bool);
	DECLARE_MULTICAST_DELEGATE_OneParam(FOnSequenceLeaseEvent, const FZizevaSequenceLeaseEvent&);

	/** Scene events of the project channel, except the echo of this editor's own edits. */
	FOnSceneEvent OnSceneEvent;
	/** Every publication of the presence channel. */
	FOnPresenceEvent OnPresenceEvent;
	/** The project version carried by a scene event, when above 0; raised for own echoes too. */
	FOnSceneVersion OnSceneVersion;
	/** A "host:command" of the project or user channel. */
	FOnHostCommand OnHostCommand;
	/** True when the client reports connected, false when it reports disconnected. */
	FOnConnectionChanged OnConnectionChanged;
	/** A "sequence_lease" publication of the project channel. */
	FOnSequenceLeaseEvent OnSequenceLeaseEvent;

	/** A new channel on the WebSocket URL, not connected. */
	static TSharedRef<FZizevaRealtime> Create(const TSharedRef<FZizevaSession>& InSession, const FString& Url);

	~FZizevaRealtime();

	/** Requests the connection (turned down for a session signed in with an API key). */
	void Connect();
	/** Withdraws the request and disconnects; subscriptions and ids remain. */
	void Disconnect();
	/** Moves the channel to a new endpoint with its subscriptions. */
	void Rebase(const FString& Url);

	/** Subscribes "project:<id>" and "presence:<id>" and connects. */
	void SubscribeProject(const FString& InProjectId);
	/** Subscribes "user:<id>" and connects. */
	void SubscribeUser(const FString& InUserId);
	/** Drops the project and presence subscriptions and the project id. */
	void Unsubscribe();
	/** Drops the user subscription and the user id. */
	void UnsubscribeUser();

	bool IsConnected() const;
	bool HasConnected() const { return bHasConnected; }
	const FString& GetProjectId() const { return ProjectId; }

	/** Records an operation id this editor sent, so that its echo is dropped. */
	void NoteSentOpId(const FString& OpId);

	/**
	 * Reads a "host:command" object (the publication's members, "type" not checked); false when it has no
	 * "command_id" or no "name". The channel raises OnHostCommand with what this reads.
	 */
	static bool ParseHostCommand(const TSharedPtr<FJsonObject>& Root, FZizevaHostCommand& Out);

	/** Reads a "sequence_lease" object; false when it names no sequence. */
	static bool ParseSequenceLease(const TSharedPtr<FJsonObject>& Root, FZizevaSequenceLeaseEvent& Out);

	/**
	 * The largest publication read, in bytes (1 MiB, far above any event the service sends). A larger one is
	 * dropped with a warning before it is parsed, whatever it holds.
	 */
	static constexpr int32 MaxPublicationBytes = 1024 * 1024;

	/** True, with no warning, for a publication of at most MaxPublicationBytes; else logs one warning naming the
	 *  channel and the size, and returns false. */
	static bool IsPublicationReadable(const FString& Channel, int32 NumBytes);

private:
	friend struct FZizevaRealtimeTestAccess;

	FZizevaRealtime() = default;

	void SetEndpoint(const FString& Url);
	void Redial();
	bool TickWatchdog(float DeltaSeconds);
	bool IsOwnEcho(const FString& ActorKind, const FString& OriginOpId) const;

	/** Binds the log lines and the publication handler to a subscription, once per subscription. */
	void WireSubscription(const TSharedRef<FCentrifugeSubscription>& Subscription, void (FZizevaRealtime::*Handler)(const FZizevaCentrifugePublication&));
	void DropSubscription(TSharedPtr<FCentrifugeSubscription>& Subscription);

	void HandleProjectPublication(const FZizevaCentrifugePublication& Publication);
	void HandlePresencePublication(const FZizevaCentrifugePublication& Publication);
	void HandleUserPublication(const FZizevaCentrifugePublication& Publication);
	void HandleHostCommand(const TSharedPtr<FJsonObject>& Root);
	static TSharedPtr<FJsonObject> ParsePublication(const FZizevaCentrifugePublication& Publication);

	static constexpr int32 SentOpIdRingSize = 32;

	TSharedPtr<FCentrifugeClient> Client;
	TSharedPtr<FCentrifugeSubscription> ProjectSubscription;
	TSharedPtr<FCentrifugeSubscription> PresenceSubscription;
	TSharedPtr<FCentrifugeSubscription> UserSubscription;
	TSharedPtr<FZizevaSession> Session;
	FString Endpoint;
	FString ProjectId;
	FString UserId;
	FTSTicker::FDelegateHandle WatchdogHandle;
	bool bWantConnected = false;
	bool bHasConnected = false;
	float NotConnectedSeconds = 0.0f;
	/** Clock time of the watchdog's previous run. */
	double LastWatchdogSeconds = 0.0;
	TArray<FString> SentOpIds;
	int32 NextSentOpIdSlot = 0;
};
