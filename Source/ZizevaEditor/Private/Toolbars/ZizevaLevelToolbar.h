// The plugin's level editor toolbar: its commands and their mapping into the level editor, the toolbar section
// and the actor menu section, the account, presence and send drop-downs, and the status widget with its
// session phase, sync activity, status texts and the sequence switcher behind it. Every value is read from the
// services holder when Slate evaluates it or an action runs; only the linked-sequence count is cached (one
// asset-registry scan every two seconds at most). Game thread.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Visibility.h"
#include "ZizevaStyle.h"

class AActor;
class FMenuBuilder;
class SWidget;
class UDeveloperSettings;

/** Sign-in and reachability as the level toolbar shows them. */
enum class EZizevaToolbarPhase : uint8
{
	/** No tokens and no sign-in running (also without services or session). */
	SignedOut = 0,
	/** No tokens, a sign-in runs and the session is busy with it. */
	SigningIn = 1,
	/** Tokens held but the last refresh ended without a verdict, or a sign-in waits to retry. */
	Unreachable = 2,
	/** Tokens held; the realtime channel was up before and is down now. */
	Reconnecting = 3,
	SignedIn = 4,
};

/** What the sync service and the clip renderer are doing. */
enum class EZizevaToolbarActivity : uint8
{
	/** Nothing runs and the last sync was fine (also without a sync service). */
	Idle = 0,
	Syncing = 1,
	Rendering = 2,
	/** The last attempt ended with pictures that did not upload. */
	Unsynced = 3,
	SyncFailed = 4,
};

namespace ZizevaLevelToolbar
{
	// Registration

	/** Registers and maps the commands, then adds the "Zizeva" section of the level toolbar. */
	void RegisterToolbar();
	/** Adds the "Zizeva" section of the actor context menu. */
	void RegisterActorContextMenu();
	/** Registers the level command set once (an existing context of its name is adopted). */
	void RegisterBindingContext();
	void UnregisterBindingContext();
	/** Maps the commands into the level editor's global command list; nothing without the level editor. */
	void MapCommands();
	/** Unmaps the commands (with the level editor loaded) and unregisters the command set. */
	void UnmapCommands();

	// Actions and their tests

	/** Sends the level viewport to the Send button's target. */
	void SendViewportToTarget();
	/** Opens the linked project's page, at its storyboard for a storyboard link. */
	void OpenLinkedProject();
	/** Signed in, a send component, and a project to send to. */
	bool CanSendViewport();
	/** Why the viewport cannot be sent now; empty when it can. */
	FText SendBlockedTip();
	FText GetOpenTooltip();
	FText GetSendLabel();
	FText GetSendTooltip();
	/** The level editor's selected actors; empty without an editor. */
	TArray<AActor*> GetSelectedActors();

	// Drop-downs

	/** Account, Sequences and Settings. */
	void BuildAccountMenu(FMenuBuilder& MenuBuilder);
	/** The "Share viewport peek" switch. */
	void BuildPresenceMenu(FMenuBuilder& MenuBuilder);
	/** Tells the send component to run the viewport peek: only while shared and linked. */
	void ApplyPeekPreference(bool bShare);
	/** Shows the settings viewer at the object's page; nothing while the "Settings" module is not loaded. */
	void OpenSettingsViewer(const UDeveloperSettings* Settings);
	/** The send project and targets (with a send component), then the presence switch. */
	void BuildSendOptionsMenu(FMenuBuilder& MenuBuilder);

	// Status

	/** Tokens held by the session of the services holder. */
	bool IsSignedIn();
	/** The services' link record is linked. */
	bool IsLinked();

	EZizevaToolbarPhase PhaseFrom(bool bHasTokens, bool bSignInRunning, bool bBusy, bool bRefreshTransient, bool bRealtimeDropped);
	EZizevaToolbarPhase CurrentPhase();
	/** SyncState is an EZizevaSyncState value. */
	EZizevaToolbarActivity ActivityFrom(bool bSyncRunning, bool bRendering, uint8 SyncState);
	EZizevaToolbarActivity CurrentActivity();
	EZizevaSessionState StyleStateFrom(EZizevaToolbarPhase Phase, EZizevaToolbarActivity Activity);
	EZizevaSessionState CurrentStyleState();

	/** The linked level sequences of the project, rescanned when two seconds have passed since the last scan. */
	int32 LinkedSequenceCount();

	FText GetStatusText();
	FText GetSyncStatusText();
	FText GetLinkedCountText();
	/** Empty without a services holder. */
	FText GetStatusTooltip();
	/** "Send goes to <project>." while signed in, not linked and sending to a picked project; else empty. */
	FText SendProjectLine();
	/** "Browser: <what the browser shows>"; empty without a send component. */
	FText GetBrowserLineText();
	EVisibility BrowserLineVisibility();

	/** The status widget: dot, status text and browser line on a combo whose drop-down is the sequence
	 *  switcher. Remembered weakly for OpenSwitcher. */
	TSharedRef<SWidget> MakeToolbarWidget();
	/** The status widget's drop-down while the toolbar is on screen, else the switcher at the mouse. */
	void OpenSwitcher();
}
