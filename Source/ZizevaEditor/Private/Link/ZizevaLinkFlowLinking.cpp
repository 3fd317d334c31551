// The link flow's link routine with its completion, the relink under a new identity and the unlink with its
// question: every way of linking or unlinking the focused sequence ends here.
#include "Link/ZizevaLinkFlow.h"

#include "ISequencer.h"
#include "LevelSequence.h"
#include "Misc/MessageDialog.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNotifications.h"
#include "Send/ZizevaSend.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaLinkFlow"

namespace
{
	const TCHAR* const DefaultAspectText = TEXT("16:9");

	FString TrackGuidText(const UMovieSceneZizevaTrack& Track)
	{
		return Track.GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
	}

	/** Seeding asks for markers unless the mode is empty or "none". */
	bool WantsSeeding(const FString& SeedMode)
	{
		return !SeedMode.IsEmpty() && !SeedMode.Equals(TEXT("none"), ESearchCase::IgnoreCase);
	}
}

void ZizevaLinkFlow::LinkSequence(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request)
{
	if (!Services.IsValid() || !Services->Sync.IsValid() || Request.ProjectId.IsEmpty())
	{
		return;
	}
	DoLinkSequence(Services, Request);
}

void ZizevaLinkFlow::DoLinkSequence(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request)
{
	FZizevaSequencerMarkerSource Source(Services->Sequencer);
	const FString Path = Source.GetSequencePath();
	if (Path.IsEmpty())
	{
		return;
	}
	const FString Guid = ZizevaTrackEditor::EnsureSequenceGuidText(Source);
	const TWeakObjectPtr<UMovieSceneZizevaTrack> Track = GetFocusedZizevaTrack(Services);
	if (const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin())
	{
		// A track added just now shows at once.
		Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	}
	Services->ProjectName = Request.ProjectName;
	Services->AspectRatio = Request.AspectRatio.IsEmpty() ? FString(DefaultAspectText) : Request.AspectRatio;

	if (Request.Target == EZizevaSyncTarget::Storyboard)
	{
		Services->Sync->LinkStoryboard(Request.ProjectId, Path, Guid);
		HandleLinkResult(Services, Request, Track, Guid, true, FString());
		return;
	}

	const FString DisplayRate = ZizevaSpanMath::FormatRational(Source.GetDisplayRate());
	const FString EngineVersion = FZizevaSyncService::EngineVersion();
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	Services->Sync->LinkProject(Request.ProjectId, Path, Guid, DisplayRate, EngineVersion,
		[WeakServices, Request, Track, Guid](bool bOk, FString Error)
		{
			if (const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin())
			{
				HandleLinkResult(Pinned, Request, Track, Guid, bOk, Error);
			}
		});
}

void ZizevaLinkFlow::HandleLinkResult(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request,
	const TWeakObjectPtr<UMovieSceneZizevaTrack>& Track, const FString& SequenceGuid, bool bOk, const FString& Error)
{
	UMovieSceneZizevaTrack* LinkedTrack = Track.Get();
	if (!bOk)
	{
		ZizevaNotifications::ShowError(FText::Format(LOCTEXT("LinkFailed", "Link failed: {0}"), FText::FromString(Error)));
	}
	else if (!LinkedTrack || !TrackGuidText(*LinkedTrack).Equals(SequenceGuid, ESearchCase::IgnoreCase))
	{
		ZizevaNotifications::ShowError(LOCTEXT("LinkTrackGone", "The sequence went away before the link landed. Open it and link it again."));
	}
	else
	{
		const bool bFocused = LinkedTrack == GetFocusedZizevaTrack(Services);
		if (bFocused && Services->SeedMarkers && WantsSeeding(Request.SeedMode))
		{
			Services->SeedMarkers(Request.SeedMode);
		}
		LinkedTrack->SetLink(Request.ProjectId, Request.Target);
		ZizevaSequenceIndex::MirrorLink(LinkedTrack, ZizevaSend::GetLevelName(), Request.ProjectName);
		if (bFocused && Services->Sync.IsValid())
		{
			Services->Sync->MarkAllDirty(false, false);
		}

		const ULevelSequence* Sequence = LinkedTrack->GetTypedOuter<ULevelSequence>();
		const FString SequenceName = Sequence ? Sequence->GetName() : FString();
		const FString ProjectName = Request.ProjectName.IsEmpty() ? Request.ProjectId : Request.ProjectName;
		ZizevaNotifications::ShowSuccessWithLink(FText::Format(LOCTEXT("Linked", "Linked {0} to {1}."), FText::FromString(SequenceName), FText::FromString(ProjectName)),
			Request.ProjectId, FString(), FString());
		if (Request.bOpenProjectPage)
		{
			OpenProjectPage(Request.ProjectId, FString(), FString());
		}
	}
	Services->OnChanged.Broadcast();
}

void ZizevaLinkFlow::Relink(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (!Services.IsValid() || !Services->Sync.IsValid())
	{
		return;
	}
	UMovieSceneZizevaTrack* Track = GetFocusedZizevaTrack(Services);
	if (!Track || Track->GetProjectId().IsEmpty())
	{
		return;
	}

	FZizevaLinkRequest Request;
	Request.ProjectId = Track->GetProjectId();
	Request.ProjectName = Services->ProjectNameId.Equals(Track->GetProjectId(), ESearchCase::IgnoreCase) ? Services->ProjectName : FString();
	Request.AspectRatio = Services->AspectRatio;
	Request.SeedMode = TEXT("none");
	Request.Target = Track->GetSyncTarget();
	Request.bOpenProjectPage = true;

	Services->Sync->ForgetLink();
	Track->RegenerateSequenceGuid();
	if (Services->Sync.IsValid() && !Request.ProjectId.IsEmpty())
	{
		DoLinkSequence(Services, Request);
	}
}

void ZizevaLinkFlow::ConfirmAndUnlink(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (!Services.IsValid() || !Services->Sync.IsValid())
	{
		return;
	}
	const EAppReturnType::Type Answer =
		FMessageDialog::Open(EAppMsgType::YesNo, LOCTEXT("ConfirmUnlink", "Unlink this sequence from Zizeva? Scenes stay in Zizeva."));
	if (Answer != EAppReturnType::Yes)
	{
		return;
	}
	const TWeakObjectPtr<UMovieSceneZizevaTrack> Track = GetFocusedZizevaTrack(Services);
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	Services->Sync->UnlinkProject([WeakServices, Track](bool bOk, FString Error) { HandleUnlinkResult(WeakServices, Track, bOk, Error); });
}

void ZizevaLinkFlow::HandleUnlinkResult(const TWeakPtr<FZizevaEditorServices>& Services, const TWeakObjectPtr<UMovieSceneZizevaTrack>& Track, bool bOk,
	const FString& Error)
{
	if (bOk)
	{
		if (UMovieSceneZizevaTrack* LinkedTrack = Track.Get())
		{
			LinkedTrack->ClearLink();
		}
		ZizevaNotifications::ShowSuccess(LOCTEXT("Unlinked", "Unlinked from Zizeva."));
	}
	else
	{
		// An unlink the service never confirmed may have landed: the link stays, and not as a failure of the service's.
		const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin();
		const bool bUnconfirmed = Pinned.IsValid() && Pinned->Sync.IsValid()
			&& Pinned->Sync->GetLastErrorCode().Equals(FZizevaSyncService::UnlinkUnconfirmedCode, ESearchCase::IgnoreCase);
		ZizevaNotifications::ShowError(bUnconfirmed
			? FText::Format(LOCTEXT("UnlinkUnconfirmed", "Zizeva did not confirm the unlink ({0}). The sequence stays linked; unlink it again to finish."),
				FText::FromString(Error))
			: FText::Format(LOCTEXT("UnlinkFailed", "Unlink failed: {0}"), FText::FromString(Error)));
	}
	if (const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin())
	{
		Pinned->OnChanged.Broadcast();
	}
}

#undef LOCTEXT_NAMESPACE
