#include "Link/ZizevaLinkFlow.h"

#include "HAL/PlatformProcess.h"
#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "PlatformHttp.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaLinkFlow"

namespace
{
	/** The web base of the selected environment without trailing slashes; empty unless it is an http(s) address. */
	FString WebBase()
	{
		FString Base = UZizevaEditorPreferences::ResolvedWebBaseUrl().TrimStartAndEnd();
		while (Base.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Base.LeftChopInline(1);
		}
		const bool bHttps = Base.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase) && Base.Len() > 8;
		const bool bHttp = Base.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase) && Base.Len() > 7;
		return bHttps || bHttp ? Base : FString();
	}

	/**
	 * "<web base>/editor/<project>", or empty after a warning when no page can be addressed. The id comes from
	 * shared assets and the service, so it is encoded; "." and ".." would still move the path up and are refused.
	 */
	FString EditorPage(const FString& ProjectId)
	{
		const FString Base = WebBase();
		if (Base.IsEmpty())
		{
			ZizevaNotifications::ShowWarning(LOCTEXT("NoWebAddress", "This Zizeva environment has no web address, so its pages cannot be opened."));
			return FString();
		}
		if (ProjectId == TEXT(".") || ProjectId == TEXT(".."))
		{
			ZizevaNotifications::ShowWarning(FText::Format(LOCTEXT("BadProjectId", "\"{0}\" is not a Zizeva project id."), FText::FromString(ProjectId)));
			return FString();
		}
		return FString::Printf(TEXT("%s/editor/%s"), *Base, *FPlatformHttp::UrlEncode(ProjectId));
	}

	void Open(const FString& Url)
	{
		FPlatformProcess::LaunchURL(*Url, nullptr, nullptr);
	}

	/** How many of the markers hold a scene refined on the service; 0 without a link record. */
	int32 CountRefined(const FZizevaEditorServices& Services, const TArray<FGuid>& MarkerIds)
	{
		int32 Refined = 0;
		for (const FGuid& Id : MarkerIds)
		{
			Refined += Services.Link.IsValid() && Services.Link->IsRefined(Id) ? 1 : 0;
		}
		return Refined;
	}
}

// ---------------------------------------------------------------------------------------------------------
// The focused track and the gates
// ---------------------------------------------------------------------------------------------------------

UMovieSceneZizevaTrack* ZizevaLinkFlow::GetFocusedZizevaTrack(const TSharedPtr<FZizevaEditorServices>& Services)
{
	const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
	const UMovieSceneSequence* Focused = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	return Focused ? ZizevaTrackEditor::FindZizevaTrack(Focused->GetMovieScene()) : nullptr;
}

FText ZizevaLinkFlow::NeedsReason(const TSharedPtr<FZizevaEditorServices>& Services, bool bRequireLink)
{
	const bool bSignedIn = Services.IsValid() && Services->Session.IsValid() && Services->Session->HasTokens();
	const bool bLinked = Services.IsValid() && Services->Link.IsValid() && Services->Link->IsLinked();
	return NeedsReasonFor(bSignedIn, bLinked, bRequireLink);
}

FText ZizevaLinkFlow::NeedsReasonFor(bool bSignedIn, bool bLinked, bool bRequireLink)
{
	if (!bSignedIn)
	{
		return LOCTEXT("NeedSignIn", "Sign in to Zizeva first.");
	}
	if (bRequireLink && !bLinked)
	{
		return LOCTEXT("NeedLink", "Link this sequence to a Zizeva project first.");
	}
	return FText::GetEmpty();
}

FText ZizevaLinkFlow::SendBlockedReason(const TSharedPtr<FZizevaEditorServices>& Services)
{
	FText Reason = NeedsReason(Services, true);
	if (Reason.IsEmpty() && Services->Lease.IsValid() && !Services->Lease->CanSend())
	{
		Reason = Services->Lease->BlockReason();
	}
	return Reason;
}

FText ZizevaLinkFlow::SyncBlockedReason(const TSharedPtr<FZizevaEditorServices>& Services)
{
	FText Reason = SendBlockedReason(Services);
	if (Reason.IsEmpty() && Services->Sync.IsValid() && Services->Sync->GetState() == EZizevaSyncState::Syncing)
	{
		Reason = LOCTEXT("SyncRunning", "A sync is running.");
	}
	return Reason;
}

// ---------------------------------------------------------------------------------------------------------
// Sync actions
// ---------------------------------------------------------------------------------------------------------

int32 ZizevaLinkFlow::SyncNow(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (!Services.IsValid() || !Services->Sync.IsValid())
	{
		return 0;
	}
	FZizevaSyncService& Sync = *Services->Sync;
	Sync.MarkAllDirty(false, false);
	const int32 Count = Sync.GetUnsyncedCount();
	Sync.RunOnce(FZizevaSyncService::FRunOnceHook());
	return Count;
}

void ZizevaLinkFlow::StopSync(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (Services.IsValid() && Services->Sync.IsValid() && Services->Sync->IsRunning())
	{
		Services->Sync->Cancel(SyncStoppedText());
	}
}

FString ZizevaLinkFlow::SyncStoppedText()
{
	return LOCTEXT("SyncStopped", "You stopped the sync.").ToString();
}

void ZizevaLinkFlow::RecaptureMarkers(const TSharedPtr<FZizevaEditorServices>& Services, const TArray<FGuid>& MarkerIds, const FZizevaRecapture& Recapture)
{
	if (MarkerIds.IsEmpty() || !SendBlockedReason(Services).IsEmpty() || !Services->Sync.IsValid())
	{
		return;
	}
	FZizevaSyncService& Sync = *Services->Sync;
	const FZizevaRecapture ByUser = Recapture.ByUser();
	for (const FGuid& Id : MarkerIds)
	{
		Sync.MarkDirty(Id, ByUser);
	}
	RunSyncOnce(Sync, MarkerIds, CountRefined(*Services, MarkerIds) > 0);
}

void ZizevaLinkFlow::RecaptureAll(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (!SendBlockedReason(Services).IsEmpty() || !Services->Sync.IsValid())
	{
		return;
	}
	TArray<FGuid> Ids;
	for (const UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(GetFocusedZizevaTrack(Services)))
	{
		if (!Section->bIsEndMarker)
		{
			Ids.Add(Section->MarkerId);
		}
	}
	if (Ids.IsEmpty())
	{
		return;
	}
	FZizevaSyncService& Sync = *Services->Sync;
	Sync.MarkAllDirty(true, true);
	RunSyncOnce(Sync, Ids, CountRefined(*Services, Ids) > 0);
}

void ZizevaLinkFlow::RunSyncOnce(FZizevaSyncService& Sync, const TArray<FGuid>& MarkerIds, bool bAnyRefined)
{
	Sync.RunOnce([MarkerIds, bAnyRefined](bool bOk, const FString& Error, const TArray<FGuid>& CapturedIds, const TArray<FGuid>& FailedIds)
	{
		HandleRunResult(MarkerIds, bAnyRefined, bOk, Error, CapturedIds, FailedIds);
	});
}

void ZizevaLinkFlow::HandleRunResult(const TArray<FGuid>& MarkerIds, bool bAnyRefined, bool bOk, const FString& Error,
	const TArray<FGuid>& /*CapturedIds*/, const TArray<FGuid>& FailedIds)
{
	if (!bOk)
	{
		if (!Error.Equals(SyncStoppedText(), ESearchCase::IgnoreCase))
		{
			ZizevaNotifications::ShowError(FText::Format(LOCTEXT("RecaptureFailed", "Recapture failed: {0}"), FText::FromString(Error)));
		}
		return;
	}
	int32 Failed = 0;
	for (const FGuid& Id : MarkerIds)
	{
		Failed += FailedIds.Contains(Id) ? 1 : 0;
	}
	if (Failed == 0)
	{
		ZizevaNotifications::ShowSuccess(RecaptureDoneText(MarkerIds.Num(), bAnyRefined));
	}
	else
	{
		ZizevaNotifications::ShowError(FText::Format(
			LOCTEXT("RecapturePartlyFailed", "Recapture failed for {0} {0}|plural(one=marker,other=markers). Their pictures stay as they were."), Failed));
	}
}

// ---------------------------------------------------------------------------------------------------------
// Texts of the recapture actions
// ---------------------------------------------------------------------------------------------------------

FText ZizevaLinkFlow::RecaptureAllTip(const TSharedPtr<FZizevaEditorServices>& Services)
{
	const FText Reason = SendBlockedReason(Services);
	if (!Reason.IsEmpty())
	{
		return Reason;
	}
	// A storyboard shows one picture per marker, so its keys are not captured.
	const bool bCountKeys = !(Services->Link.IsValid() && Services->Link->IsStoryboard());
	int32 Stills = 0;
	int32 Keys = 0;
	TArray<FGuid> Ids;
	for (const UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(GetFocusedZizevaTrack(Services)))
	{
		if (Section->bIsEndMarker)
		{
			continue;
		}
		++Stills;
		for (const FZizevaSectionKey& Key : Section->Keys)
		{
			Keys += bCountKeys && !Key.bCover ? 1 : 0;
		}
		Ids.Add(Section->MarkerId);
	}
	const FText Counts = RecaptureAllCountText(Stills, Keys);
	const int32 Refined = CountRefined(*Services, Ids);
	if (Refined > 0)
	{
		return FText::Format(LOCTEXT("RecaptureAllTipRefined", "{0}\n{1}"), Counts, RefinedRecaptureLine(Refined));
	}
	return Counts;
}

FText ZizevaLinkFlow::RecaptureAllCountText(int32 Stills, int32 Keys)
{
	const FText Base = LOCTEXT("RecaptureAllTip", "Capture the still and every key of each marker again and sync them.");
	if (Stills <= 0)
	{
		return Base;
	}
	const FText Line = Keys <= 0
		? FText::Format(LOCTEXT("RecaptureAllStills", "{0} {0}|plural(one=still,other=stills)"), Stills)
		: FText::Format(LOCTEXT("RecaptureAllStillsKeys", "{0} {0}|plural(one=still,other=stills), {1} {1}|plural(one=key,other=keys)"), Stills, Keys);
	return FText::Format(LOCTEXT("RecaptureAllTipCounts", "{0}\n{1}"), Base, Line);
}

FText ZizevaLinkFlow::RecaptureDoneText(int32 Count, bool bRefined)
{
	return bRefined
		? FText::Format(LOCTEXT("RecaptureDoneRefined",
			"Recaptured {0} {0}|plural(one=marker,other=markers). Where a capture replaced a refined still or keyframe, Zizeva offers to refine it again."), Count)
		: FText::Format(LOCTEXT("RecaptureDone", "Recaptured {0} {0}|plural(one=marker,other=markers)."), Count);
}

FText ZizevaLinkFlow::RefinedRecaptureLine(int32 Count)
{
	if (Count < 1)
	{
		return FText::GetEmpty();
	}
	return FText::Format(
		LOCTEXT("RefinedRecaptureLine", "Zizeva holds {0} refined {0}|plural(one=scene,other=scenes). A new capture replaces its refined still or keyframe. A refined clip stays."),
		Count);
}

// ---------------------------------------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------------------------------------

void ZizevaLinkFlow::OpenProjectPage(const FString& ProjectId, const FString& DocumentId, const FString& View)
{
	if (ProjectId.IsEmpty())
	{
		return;
	}
	FString Url = EditorPage(ProjectId);
	if (Url.IsEmpty())
	{
		return;
	}
	if (!DocumentId.IsEmpty())
	{
		const FString ShownView = View.IsEmpty() ? FString(TEXT("script")) : View;
		Url += FString::Printf(TEXT("?view=%s&doc=%s"), *FPlatformHttp::UrlEncode(ShownView), *FPlatformHttp::UrlEncode(DocumentId));
	}
	else if (!View.IsEmpty())
	{
		Url += FString::Printf(TEXT("?view=%s"), *FPlatformHttp::UrlEncode(View));
	}
	Open(Url);
}

void ZizevaLinkFlow::OpenScenePage(const FString& ProjectId, const FString& SceneId)
{
	if (ProjectId.IsEmpty())
	{
		return;
	}
	FString Url = EditorPage(ProjectId);
	if (Url.IsEmpty())
	{
		return;
	}
	if (!SceneId.IsEmpty())
	{
		Url += FString::Printf(TEXT("#s=%s"), *FPlatformHttp::UrlEncode(SceneId));
	}
	Open(Url);
}

#undef LOCTEXT_NAMESPACE
