// The link flow's shared pieces that the rest of the editor uses.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "ZizevaLink.h"

class FMenuBuilder;
class FZizevaSyncService;
class SWindow;
class UMovieSceneZizevaTrack;
struct FZizevaEditorServices;
struct FZizevaRecapture;

/** What to link the focused sequence to; copied into the completions of a link. */
struct FZizevaLinkRequest
{
	/** The project; linking does nothing without one. */
	FString ProjectId;
	/** The project's display name; may be empty. */
	FString ProjectName;
	/** An aspect preset such as "16:9"; empty means "16:9". */
	FString AspectRatio;
	/** Markers to make on the track once the link lands: "cuts", "whole" or "none" (any letter case). */
	FString SeedMode;
	EZizevaSyncTarget Target = EZizevaSyncTarget::Scenes;
	/** Open the project's page in the browser after a successful link. */
	bool bOpenProjectPage = true;
};

namespace ZizevaLinkFlow
{
	/**
	 * The marker track of the sequence the holder's Sequencer shows (the focused one, which may be a
	 * sub-sequence); null without a holder, a live Sequencer, a focused sequence or a marker track. Adds nothing.
	 */
	UMovieSceneZizevaTrack* GetFocusedZizevaTrack(const TSharedPtr<FZizevaEditorServices>& Services);

	// Gates: each answers why an action cannot run now, or the empty text when it can. Every gate answers
	// with the earlier gate's text first: signed out before not linked, not linked before a lease block.

	/** "Sign in to Zizeva first." while signed out; then, when bRequireLink, "Link this sequence to a Zizeva
	 *  project first." while not linked. A null holder reads as signed out. */
	FText NeedsReason(const TSharedPtr<FZizevaEditorServices>& Services, bool bRequireLink);
	/** The same texts from the three facts. */
	FText NeedsReasonFor(bool bSignedIn, bool bLinked, bool bRequireLink);
	/** NeedsReason with the link required, then the sequence lease's block text while it forbids sending. */
	FText SendBlockedReason(const TSharedPtr<FZizevaEditorServices>& Services);
	/** SendBlockedReason, then "A sync is running." while the sync service is syncing. */
	FText SyncBlockedReason(const TSharedPtr<FZizevaEditorServices>& Services);

	// Sync actions. They ask no gate themselves except where said; callers ask first and show its text.

	/** Marks every marker pending (nothing forced to be captured again) and starts one sync; the number of
	 *  markers pending after the marking, 0 without a sync service. */
	int32 SyncNow(const TSharedPtr<FZizevaEditorServices>& Services);
	/** Cancels the running attempt with SyncStoppedText; nothing while none runs. */
	void StopSync(const TSharedPtr<FZizevaEditorServices>& Services);
	/** "You stopped the sync.": the cancel reason of StopSync, by which a report knows the user stopped. */
	FString SyncStoppedText();
	/** Marks the markers pending with the recapture (asked by the user) and runs one sync that reports the
	 *  outcome in a toast. Nothing for an empty list, without a sync service or while sending is blocked. */
	void RecaptureMarkers(const TSharedPtr<FZizevaEditorServices>& Services, const TArray<FGuid>& MarkerIds, const FZizevaRecapture& Recapture);
	/** Captures the still and every key of each marker of the focused track again (end markers left out) and
	 *  runs one reported sync. Nothing without markers, without a sync service or while sending is blocked. */
	void RecaptureAll(const TSharedPtr<FZizevaEditorServices>& Services);
	/** One sync whose end HandleRunResult reports for the markers. */
	void RunSyncOnce(FZizevaSyncService& Sync, const TArray<FGuid>& MarkerIds, bool bAnyRefined);
	/** The toast of a recapture's sync: done, failed for some markers, or failed; nothing when the user
	 *  stopped it. Failed ids that were not asked for are ignored. */
	void HandleRunResult(const TArray<FGuid>& MarkerIds, bool bAnyRefined, bool bOk, const FString& Error, const TArray<FGuid>& CapturedIds,
		const TArray<FGuid>& FailedIds);

	// Texts of the recapture actions.

	/** The tooltip of "Recapture all markers": the send gate's text, or what a recapture of the focused track
	 *  captures (stills only on a storyboard link) and, when some scenes are refined, what it replaces. */
	FText RecaptureAllTip(const TSharedPtr<FZizevaEditorServices>& Services);
	/** The tooltip's base line and, with at least one still, a second line counting stills and keys. */
	FText RecaptureAllCountText(int32 Stills, int32 Keys);
	/** "Recaptured N markers.", with the offer to refine again when bRefined. */
	FText RecaptureDoneText(int32 Count, bool bRefined);
	/** What recapturing refined scenes replaces; empty below 1. */
	FText RefinedRecaptureLine(int32 Count);

	/**
	 * Opens the project's page in the system browser: "<web base>/editor/<project>", then "?view=<view>" when a
	 * view is given, or "?view=<view or script>&doc=<document>" when a document is given. Nothing for an empty
	 * project id. The values are percent-encoded; an environment without an http(s) web address, or a project id
	 * that is a dot segment, opens nothing and says so in a warning.
	 */
	void OpenProjectPage(const FString& ProjectId, const FString& DocumentId, const FString& View);

	/** Opens "<web base>/editor/<project>#s=<scene>" (no fragment without a scene), under the same rules. */
	void OpenScenePage(const FString& ProjectId, const FString& SceneId);

	// Linking, relinking and unlinking the focused sequence.

	/** Links the focused sequence as the request says; nothing without a holder, a sync service or a project id. */
	void LinkSequence(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request);
	/**
	 * Sends the link: adds the marker track and its sequence GUID when missing, remembers the project name and
	 * aspect in the holder, links a storyboard at once and scenes when the service answers. Nothing without a
	 * focused sequence.
	 */
	void DoLinkSequence(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request);
	/**
	 * The end of one link: the failure toast, or (while the track still carries the GUID sent) seeding while the
	 * track is focused, the track's link and link tags, a full resend, the success toast and the project page.
	 * The holder's OnChanged in every case.
	 */
	void HandleLinkResult(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request, const TWeakObjectPtr<UMovieSceneZizevaTrack>& Track,
		const FString& SequenceGuid, bool bOk, const FString& Error);
	/** Gives the focused linked sequence a new GUID and links it again to the same project and target, unseeded. */
	void Relink(const TSharedPtr<FZizevaEditorServices>& Services);
	/** Asks Yes/No, then unlinks the focused sequence. */
	void ConfirmAndUnlink(const TSharedPtr<FZizevaEditorServices>& Services);
	/** The end of an unlink: the track's link cleared and a success toast, or the failure toast; OnChanged. */
	void HandleUnlinkResult(const TWeakPtr<FZizevaEditorServices>& Services, const TWeakObjectPtr<UMovieSceneZizevaTrack>& Track, bool bOk, const FString& Error);

	// The Link menu and the dialog windows.

	/**
	 * "Create project…" and "Link to existing project…" (disabled while signed out), then, with an add-track
	 * action, a separator and "Add track only".
	 */
	void BuildLinkMenu(FMenuBuilder& Menu, const TSharedPtr<FZizevaEditorServices>& Services, TFunction<void()> AddTrackAction);
	/** The menu's actions: open the dialog modally while the holder lives. */
	void OpenCreateDialog(const TWeakPtr<FZizevaEditorServices>& Services);
	void OpenLinkExistingDialog(const TWeakPtr<FZizevaEditorServices>& Services);
	/** An autosized window with the title and neither maximise nor minimise; the caller sets its content. */
	TSharedRef<SWindow> MakeDialogWindow(const FText& Title);
	/**
	 * With OnShown unbound: shows the window modally over the editor's root window, returns once it has closed
	 * and then runs OnClosed. With OnShown bound: shows it at once (a child of the root window when there is
	 * one), makes its closing run OnClosed, hands it to OnShown and returns.
	 */
	void ShowModalDialog(const TSharedRef<SWindow>& Window, TFunction<void(const TSharedRef<SWindow>&)> OnShown, TFunction<void()> OnClosed);

	// Choices of the dialogs.

	/** "Storyboard only" for the word "storyboard" (any case), else "Scenes (video project)". */
	FText TargetLabel(const FString& Target);
	/** What the two targets do. */
	FText TargetTooltip();
	/** Whether the word is "storyboard" (any case); every other word means scenes. */
	bool IsStoryboardTarget(const FString& Target);
	/** The focused sequence's asset name; empty without a holder, Sequencer or focused sequence. */
	FString FocusedSequenceName(const TSharedPtr<FZizevaEditorServices>& Services);
	/** The ten aspect presets in the order the dialogs offer them, "16:9" first; made once. */
	const TArray<FString>& AspectChoices();
	/** The preset nearest the width-to-height ratio on a log scale (the earlier on a tie); "16:9" for none. */
	FString NearestAspect(float Ratio);
	/** The preset nearest the camera shown at the playhead, else at the playback start; "16:9" without one. */
	FString DefaultAspectFor(const TSharedPtr<FZizevaEditorServices>& Services);
}
