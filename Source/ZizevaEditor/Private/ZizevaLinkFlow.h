// The link flow's shared pieces that the rest of the editor uses.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FZizevaSyncService;
class UMovieSceneZizevaTrack;
struct FZizevaEditorServices;
struct FZizevaRecapture;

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
}
