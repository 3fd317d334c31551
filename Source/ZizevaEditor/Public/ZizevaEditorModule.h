// The editor module "ZizevaEditor": the composition root of the plugin. Its start-up creates the runtime
// services, publishes them in the services holder, binds its handlers to their events, registers the
// editor extensions and arms its tickers; its shut-down undoes all of it in a fixed order.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Modules/ModuleInterface.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "ZizevaSyncTypes.h"

class FConnectAnnounceCalls;
class FZizevaCommandRouter;
class SNotificationItem;
class UMovieSceneSequence;
class UObject;
struct FPropertyChangedEvent;
struct FZizevaEditorServices;
struct FZizevaLeaseTarget;
struct FZizevaPresenceEvent;
struct FZizevaSceneEvent;
struct FZizevaSequenceLeaseEvent;
struct FZizevaSignIn;
struct FZizevaUnrealV1GetLinkStateResponse;

/** Where the user is, as the presence reports it: rebuilt for every presence decision, never stored. */
struct FZizevaPresenceState
{
	/** The playhead of the focused sequence in its ticks; 0 without Sequencer or a focused sequence. */
	int64 Frame = 0;
	/** The marker whose span holds the playhead (hyphenated GUID); empty when none does. */
	FString MarkerId;
	/** The current editor level's package name. */
	FString Level;
	/** The label of the actor the level viewport looks through; empty when none. */
	FString Camera;
	/** The viewport-peek picture address; empty while the peek is off. */
	FString PeekUrl;
	/** The sync's progress; its phase reads "disconnected" while idle with the realtime channel down. */
	FZizevaSyncProgress Progress;
};

/** A still the sync service asked the frame capture for, until it completes. */
struct FZizevaPendingCapture
{
	/** The sync service's generation when the still was asked for. */
	uint32 Generation = 0;
	/** The sequence Sequencer had in focus then; may be null. */
	TWeakObjectPtr<UMovieSceneSequence> Sequence;
	/** The sync service's completion. */
	TFunction<void(bool, FZizevaCaptureOutput)> Done;
	/** Set once Done ran, by whichever way the request ended. */
	TSharedRef<bool> bCompleted = MakeShared<bool>(false);
};

/** Pending sync stills by capture job id. */
using FZizevaCaptureJobs = TMap<int32, FZizevaPendingCapture>;

struct FZizevaCaptureCamera;
struct FZizevaCapturePayload;

class ZIZEVAEDITOR_API FZizevaEditorModule : public IModuleInterface
{
public:
	FZizevaEditorModule();

	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	/**
	 * The services holder of this editor run: null before start-up has made it and after shut-down has
	 * finished; during start-up it may hold only the services made so far.
	 */
	static TSharedPtr<FZizevaEditorServices> GetServices();

	/** Whole seconds since the user's last input; 0 without a Slate application. The lease's idle source. */
	static int32 GetIdleSeconds();

	/** The menus start-up callback: registers the module's menu extensions under its owner. */
	void RegisterMenus();

	// Presence and host session

	/** Where the user is now. */
	FZizevaPresenceState CollectPresenceState() const;
	/** The change key of a fresh presence snapshot (the sync queue counted, not its contents). */
	FString MakeProgressKey() const;
	/** The change key of a snapshot. */
	static FString MakeProgressKey(const FZizevaPresenceState& State);
	/**
	 * Sends the host session and the presence now, as the heartbeat does; for a caller that knows the service is
	 * reachable again, whose next heartbeat may be up to 20 s away. Nothing is sent while signed out (the presence
	 * also needs a linked sequence).
	 */
	void SendHeartbeat();

	// Lease target and lease request toast

	/** What the lease should hold now: the focused linked sequence, or an unset target. */
	FZizevaLeaseTarget BuildLeaseTarget() const;
	/** "Hands over in {0} s" with the whole seconds (rounded up, never below 0) until the grant time (UTC ticks). */
	static FText LeaseCountdownText(int64 GrantTicks);

	// The sync service's stills

	/**
	 * Queues a still of the frame (ticks) for the sync service, with the marker's span end, under its current
	 * generation. Without the holder, its sync service or the job table the request fails at once.
	 */
	static void CaptureFrameForSync(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakPtr<FZizevaCaptureJobs>& WeakJobs, int64 Frame, int64 SpanEnd,
		TFunction<void(bool, FZizevaCaptureOutput)> Done);
	/** A queued still is done: its pictures with their hashes, and success only while its generation is current. */
	static void OnCaptureDone(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakPtr<FZizevaCaptureJobs>& WeakJobs, int32 JobId,
		const TSharedRef<bool>& bFinished, const TSharedRef<bool>& bCompleted, uint32 Generation, int64 Frame,
		const TFunction<void(bool, FZizevaCaptureOutput)>& Done, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera);
	/** Cancels every pending still; each completes with failure. */
	static void CancelAllCaptures(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakPtr<FZizevaCaptureJobs>& WeakJobs);
	/** Cancels the pending stills of every generation but KeepGeneration (all without one), in map order; each
	 *  completes with failure after the table was walked. */
	static void CancelCaptureJobs(const TSharedPtr<FZizevaEditorServices>& InServices, FZizevaCaptureJobs& Jobs, TOptional<uint32> KeepGeneration);

private:
	void BindHandlers();
	void UnbindHandlers();
	/** FCoreDelegates::OnPreExit: the engine's exit, while its objects still stand (Slate has shut down by then). What
	 *  touches objects ends here, and what the modules' shut-down needs is read here. */
	void HandlePreExit();

	// Session and holder
	void HandleSignInStatus(bool bFinished, bool bSucceeded, const FString& Message);
	void HandleSignedIn(const FString& AccessToken, const FString& RefreshToken);
	void HandleSigningOut();
	void HandleSignedOut();
	void HandlePreferencesChanged(UObject* Object, FPropertyChangedEvent& Event);
	void FetchMe();
	void FetchProject();
	void SubscribeRealtime();

	// Sync service
	void HandleLinkState(const FZizevaUnrealV1GetLinkStateResponse& Response);
	void HandleScenesRefined(const TArray<FGuid>& MarkerIds);
	void HandleSyncState(EZizevaSyncState State, const FString& Message, const FString& Code);
	void HandleSequenceLevel(const FString& SequenceGuid, const FString& Level);
	void HandleGenerationAdvanced(uint32 Generation);

	// Lease
	void HandleLeaseNotice(const FText& Notice);
	void HandleLeaseEvent(const FZizevaSequenceLeaseEvent& Event);
	void ArmLeaseRetarget();
	bool RetargetLease(float DeltaTime);
	void ShowLeaseRequestToast();
	UMovieSceneSequence* FocusedSequence() const;

	// Realtime and mirror
	void HandleSceneEvent(const FZizevaSceneEvent& Event);
	void HandlePresenceEvent(const FZizevaPresenceEvent& Event);
	void HandleRealtimeConnectionChanged(bool bConnected);
	void ArmRealtimeDownNotice();
	void CancelRealtimeDownNotice();
	bool ShowRealtimeOfflineNotice(float DeltaTime);
	void HandleMirrorSceneUpdated(const FString& SceneId);

	// Viewport peek offer
	void MaybeShowPeekOffer();
	static void AnswerPeekOffer(TWeakPtr<FZizevaEditorServices> WeakServices, bool bAccept);

	// Presence and host session
	void UpdateHostSession();
	void ClearHostSession();
	void UpdatePresence();
	/** Clears the signed-in user's presence on ProjectId, when an update of it was asked since its last clear. */
	void ClearPresenceOn(const FString& ProjectId);
	/** Clears every presence of the signed-in user (ClearPresenceOn of each project it was announced on). */
	void ClearPresence();
	/** Clears the presences on the projects other than the linked one: the link has left them. */
	void ClearPresenceAwayFromLink();
	void SendPresenceIfChanged();
	bool TickHeartbeat(float DeltaTime);
	bool TickHostSession(float DeltaTime);

	bool TickSilentSignIn(float DeltaTime);

	/** Removes the ticker from the core ticker when the handle is still valid, and resets the handle. */
	static void RemoveTicker(FTSTicker::FDelegateHandle& Handle);
	/** Ends a prompt toast at once unless it is gone or already dismissed. */
	static void DismissPrompt(const TWeakPtr<SNotificationItem>& Toast);

	TSharedPtr<FZizevaEditorServices> Services;
	/** Stills asked for by the sync service and not completed yet; its callbacks hold it weakly. */
	TSharedRef<FZizevaCaptureJobs> CaptureJobs;
	/** Plugin-update notices already shown in this editor run; released at shut-down, so that no late answer shows one. */
	TSharedPtr<TSet<FString>> ShownUpdateNotices;
	/** Runs the host commands; made after the services it uses, shut down before they are released. */
	TSharedPtr<FZizevaCommandRouter> CommandRouter;
	/** The marker track editor's registration with the Sequencer module. */
	FDelegateHandle TrackEditorHandle;
	FTSTicker::FDelegateHandle HeartbeatTicker;
	FTSTicker::FDelegateHandle HostSessionTicker;
	/** Key of the last presence sent. */
	FString LastPresenceKey;
	/** Level of the last host-session update. */
	FString LastHostLevel;
	FTSTicker::FDelegateHandle SilentSignInTicker;
	FTSTicker::FDelegateHandle RealtimeDownTicker;
	FTSTicker::FDelegateHandle LeaseRetargetTicker;
	TWeakPtr<SNotificationItem> LeaseRequestNotification;
	/** The request the lease prompt shows; empty when none is shown. */
	FString LeaseRequestKey;
	TWeakPtr<SNotificationItem> PeekOfferNotification;
	/** The realtime connection dropped and has not come back. */
	bool bRealtimeWasDown = false;
	/** The project whose realtime channels were last subscribed. */
	FString LastRealtimeProjectId;
	/** The sign-in HandleSignedIn announced last: its later tokens announce nothing again. */
	TWeakPtr<FZizevaSignIn> AnnouncedSignIn;
	/** The binding to the editor preferences' change event. */
	FDelegateHandle PreferencesChangedHandle;
	FDelegateHandle PreExitHandle;
};
