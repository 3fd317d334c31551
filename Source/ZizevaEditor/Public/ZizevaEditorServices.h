// The one holder of the plugin's runtime services and of the editor-wide state that the editor's parts
// share: made and filled by the editor module at start-up, reached through FZizevaEditorModule::GetServices.
// Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "ZizevaOwed.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"

class FConnectAnnounceCalls;
class FConnectCallCore;
class FZizevaApi;
class FZizevaClipRender;
class FZizevaGraphSend;
class FZizevaLink;
class FZizevaRealtime;
class FZizevaSceneMirror;
class FZizevaSend;
class FZizevaSequenceLease;
class FZizevaSession;
class FZizevaSyncService;
class IConnectInterceptor;
class ISequencer;
struct FZizevaCaptureCamera;

struct ZIZEVAEDITOR_API FZizevaEditorServices
{
	/** How this editor names itself to the service: the host of its presence, commands and sent pictures. */
	static constexpr const TCHAR* HostName = TEXT("unreal");

	/** Sign-in and tokens. */
	TSharedPtr<FZizevaSession> Session;
	/** The transport and the service clients. */
	TSharedPtr<FZizevaApi> Api;
	/** The realtime channels. */
	TSharedPtr<FZizevaRealtime> Realtime;
	/** The link record of the linked sequence. */
	TSharedPtr<FZizevaLink> Link;
	/** The mirrored scenes and thumbnails. */
	TSharedPtr<FZizevaSceneMirror> SceneMirror;
	/** The marker sync. */
	TSharedPtr<FZizevaSyncService> Sync;
	/** The sequence's edit lease. */
	TSharedPtr<FZizevaSequenceLease> Lease;
	/** The send component; released early at shut-down. */
	TSharedPtr<FZizevaSend> Send;
	/** The clip renderer. */
	TSharedPtr<FZizevaClipRender> ClipRender;
	/** The render-graph sender. */
	TSharedPtr<FZizevaGraphSend> GraphSend;
	/** The announces of the host session and the presence, and their clears, under HostSessionAnnounce and
	 *  PresenceAnnounce of the user they went as: the clears go after the announces of the same user still on their way,
	 *  and it keeps the record of what they may have set on the service. The service keeps one host session and one
	 *  presence per user, so the last word on each is of one user's. */
	TSharedPtr<FConnectAnnounceCalls> Announces;
	/** What an announce of this editor's host session as the user InUserId is about; an empty InUserId, before the sign-in's
	 *  user is known (its announces are renamed to the user's once the user is). */
	static FString HostSessionAnnounce(const FString& InUserId);
	/** What an announce of the user's presence in a project is about (InUserId as in HostSessionAnnounce). */
	static FString PresenceAnnounce(const FString& InUserId, const FString& ProjectId);

	/** The projects this editor announced a user's presence on (PresenceAnnounce), for the clears that end each one. */
	TSet<FString> PresenceProjects;

	/** The session holds a sign-in (an access token, with a refresh token or an API key). */
	bool IsSignedIn() const;
	/** Signed in as InUserId, as far as the editor knows the sign-in's user: false for an empty InUserId, and while the
	 *  user of a new sign-in is not known yet. */
	bool IsSignedInAs(const FString& InUserId) const;
	/**
	 * Makes each attempt of Call go only as the user whose work it serves, InUserId (an empty one: any signed-in user, for
	 * work asked before the sign-in's user was known): an attempt due while the session is signed out, or signed in as
	 * another user, is not sent, and the call ends there as the plugin's own end, nothing of that attempt gone. Its caller
	 * then reads IsSignedInAs (or IsSignedIn) for why. Set before Start.
	 */
	static void GoesOnlyAs(const TSharedRef<FZizevaEditorServices>& Services, FConnectCallCore& Call, const FString& InUserId);
	/** The session's sign-in as it is now (FZizevaOwed::CurrentSignIn, the API holder's record of what is owed keeps the
	 *  sign-ins): the one that ended last while no other has begun, else the one that lasts. */
	TSharedRef<FZizevaSignIn> CurrentSignIn();
	/** The session's sign-in ends (at its sign-out, its token InAccessToken still held; or with none left): the work that
	 *  goes on as it, and what it owes, carries that token from now on (FZizevaOwed::EndSignIn). */
	void EndSignIn(const FString& InAccessToken);
	/** Makes each attempt of a call it is added to go as the sign-in: with the session's own token while it lasts, then with
	 *  the token it ended with; one due after it ended with none is not sent, and the call ends there as the plugin's own
	 *  end, nothing of that attempt gone. */
	static TSharedRef<IConnectInterceptor> GoesAsSignIn(const TSharedRef<FZizevaSignIn>& InSignIn);

	/** The Sequencer whose focused sequence the plugin follows (set by the active track editor). */
	TWeakPtr<ISequencer> Sequencer;
	/** Display name of the linked project, and the project id it belongs to. */
	FString ProjectName;
	FString ProjectNameId;
	/** The signed-in user. */
	FString UserName;
	FString UserId;
	/** This editor run's id: a GUID with hyphens, upper case. */
	FString SessionId;
	/** Aspect ratio of still captures. */
	FString AspectRatio = TEXT("16:9");
	/** Pass names that, when not empty, replace both the focused track's and the project's capture passes. */
	TArray<FString> PassOverride;
	/** Another Unreal editor user on the same project. */
	FString AlsoOpenBy;
	/** The session's last sign-in status message. */
	FString SignInStatus;
	/** A sign-in is under way. */
	bool bSignInBusy = false;
	/** The current sign-in was started by the user or a script, so its failure is shown. */
	bool bSignInRequested = false;
	/** When the sync service last finished an attempt. */
	FDateTime LastSyncFinished;
	/** Scenes of the linked sequence. */
	TArray<FZizevaProjectsV1Scene> Scenes;

	// Callbacks the active track editor installs for the others; empty until installed, so callers test
	// them before calling.

	/** Markers still waiting for a sync. */
	TFunction<int32()> PendingMarkerCount;
	/** Stores the camera of a finished still capture in the markers whose still sits on the frame (ticks). */
	TFunction<void(int64 StillFrame, const FZizevaCaptureCamera& Camera)> ApplyCameraHint;
	/** Re-checks which markers lost their scene after the scene changed. */
	TFunction<void(const FString& SceneId)> RefreshOrphans;
	/** Captures the level viewport; the completion gets the success flag and a text. Set at start-up. */
	TFunction<void(TFunction<void(bool bSuccess, const FString& Text)> OnDone)> RequestViewportCapture;
	/** Seeds the markers of a newly linked sequence with the given mode. */
	TFunction<void(const FString& Mode)> SeedMarkers;
	/** Adds a marker at the frame (ticks) with the name; the new marker's id. */
	TFunction<FGuid(int64 Frame, const FString& Name)> AddMarkerAtFrame;

	/** Something the editor shows has changed. */
	FSimpleMulticastDelegate OnChanged;
};
