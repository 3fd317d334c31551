// The plugin's section of every Sequencer main toolbar: the Zizeva and link drop-downs, the add-marker,
// add-key and send buttons, and the status chip with its lease button. Every getter and handler holds the
// Sequencer's marker track editor weakly and pins it on each call; once that Sequencer is gone each query
// gives its neutral value (null, false, 0, None, an empty text) and every action does nothing. Nothing is
// cached: Slate evaluates each attribute against the services as they stand. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Textures/SlateIcon.h"
#include "ZizevaStyle.h"

class FMenuBuilder;
class FZizevaSend;
class FZizevaSequenceLease;
class FZizevaSyncService;
class FZizevaTrackEditor;
class ISequencer;
class SWidget;
class UToolMenu;
enum class EZizevaLeaseAction : uint8;
struct FZizevaEditorServices;
struct FZizevaSendTargets;
struct FZizevaSyncProgress;

/** What the status chip says, by precedence. */
enum class EZizevaChipState : uint8
{
	Running,
	Lease,
	Problem,
	Gaps,
	ToSync,
	Synced,
	NotLinked,
};

/** What a click on the status chip does. */
enum class EZizevaChipClick : uint8
{
	Stop,
	LinkMenu,
	Sync,
};

namespace ZizevaSequencerToolbar
{
	/** The toolbar's hold on its Sequencer: the marker track editor serving it. */
	using FToolbarRef = TWeakPtr<FZizevaTrackEditor>;
	/** The status chip's outermost widget once built; the link menu of a chip click opens under it. */
	using FChipAnchor = TSharedRef<TWeakPtr<SWidget>>;

	// Registration and the section

	/** Adds the dynamic "Zizeva" section to "Sequencer.MainToolBar"; nothing when ToolMenus gives no menu. */
	void Register();
	/** Fills the section for the Sequencer of the menu's context; nothing without a live Sequencer served by
	 *  a marker track editor. */
	void BuildSection(UToolMenu* Menu);
	/** The status chip: lock or dot, the chip text, and the lease button beside it. Fills the anchor. */
	TSharedRef<SWidget> MakeStatusChip(const FToolbarRef& Toolbar, const FChipAnchor& Anchor);

	/** The status icon of the editor's session state (signed out without services). */
	FSlateIcon StatusIcon(const FToolbarRef& Toolbar);
	/** Why no key can be added at the playhead, else the add-key command's description. */
	FText KeyTooltip(const FToolbarRef& Toolbar);
	/** "Send → <target>" while a frame can be sent, else "Send". */
	FText SendLabel(const FToolbarRef& Toolbar);
	/** Where the Send button drops the frame, or what sending needs. */
	FText SendTooltip(const FToolbarRef& Toolbar);

	// The drop-downs

	/** Project, Sync, Markers, Capture, Send frame to and Object ids of the sequence; empty once the
	 *  Sequencer is gone. */
	void BuildZizevaMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar);
	void BuildObjectIdsSection(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar);
	/** The link drop-down of a sequence without the marker track: link, or add the track alone. */
	void BuildLinkComboMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar);
	/** Open, reconcile or unlink a linked sequence; link an unlinked one. */
	void BuildProjectMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar);
	/** "Sync now" and "Recapture all markers", or "Stop sync" alone while this Sequencer's sync runs. */
	void BuildSyncMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar);
	/** The send targets as radio entries, "Refresh list" and the render-graph send; nothing without a send
	 *  component. */
	void BuildSendFrameMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar);

	// Queries

	TSharedPtr<FZizevaEditorServices> PinServices(const FToolbarRef& Toolbar);
	bool IsLinked(const FToolbarRef& Toolbar);
	/** The focused sequence holds the marker track. */
	bool HasZizevaTrack(const FToolbarRef& Toolbar);
	/** The sequence lease, only while this Sequencer is the one the services follow. */
	TSharedPtr<FZizevaSequenceLease> GetLease(const FToolbarRef& Toolbar);
	/** The sync service while it runs for this Sequencer (the one the services follow). */
	TSharedPtr<FZizevaSyncService> GetRunningSync(const FToolbarRef& Toolbar);
	/** The sync service while its last attempt ended in an error or a warning, for any Sequencer. */
	TSharedPtr<FZizevaSyncService> GetProblemSync(const FToolbarRef& Toolbar);
	FText LeaseLine(const FToolbarRef& Toolbar);
	EZizevaLeaseAction LeaseAction(const FToolbarRef& Toolbar);
	int32 GapCount(const FToolbarRef& Toolbar);
	/** The markers this editor waits to sync; after a warning at least the sync service's count and 1. */
	int32 UnsyncedCount(const FToolbarRef& Toolbar);
	bool CanSendFrame(const FToolbarRef& Toolbar);
	FText SyncBlockedReason(const FToolbarRef& Toolbar);
	TSharedPtr<FZizevaSend> PinSend(const FToolbarRef& Toolbar);
	/** Where the Send button sends now; an empty target once the Sequencer is gone. */
	FZizevaSendTargets GetSendTarget(const FToolbarRef& Toolbar);

	// The status chip

	/** The first that holds: running, lease line, problem with a link, gaps, not linked, synced, to sync. */
	EZizevaChipState ChipStateFor(bool bRunning, bool bLeaseLine, bool bLinked, bool bProblem, int32 Gaps, int32 ToSync);
	EZizevaChipState GetChipState(const FToolbarRef& Toolbar);
	EZizevaPaletteColor ChipDotFor(EZizevaChipState State);
	EZizevaChipClick ChipClickFor(EZizevaChipState State, bool bLinked);
	FText ChipText(const FToolbarRef& Toolbar);
	FText StatusChipTooltip(const FToolbarRef& Toolbar);
	/** Stops the running sync, opens the link menu under the chip, or syncs when nothing blocks it. */
	FReply OnStatusChipClicked(const FToolbarRef& Toolbar, const FChipAnchor& Anchor);
	/** The two-entry link menu at the cursor, under the chip; nothing when the chip is gone. */
	void PushStatusMenu(const FToolbarRef& Toolbar, const TSharedPtr<SWidget>& Chip);
	/** Runs the lease's offered action: request edit, take over, or link as a new sequence. */
	void RunLeaseAction(const FToolbarRef& Toolbar);

	/** "Capturing {0}/{1}", "Uploading {0}/{1}", else "Syncing". The level toolbar shows it too. */
	FText ProgressText(const FZizevaSyncProgress& Progress);
	FText ToSyncText(const FToolbarRef& Toolbar);
	/** Empty while a frame can be sent, else what sending needs. */
	FText SendNeedProjectText(const FToolbarRef& Toolbar);
}
