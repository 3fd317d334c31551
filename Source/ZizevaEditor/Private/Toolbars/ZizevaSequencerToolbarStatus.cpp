// The Sequencer toolbar's queries over the services and its status chip: state, text, dot, tooltip, click
// and the lease button's action.
#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "Layout/WidgetPath.h"
#include "Styling/AppStyle.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "Send/ZizevaSend.h"
#include "ZizevaSequenceLease.h"
#include "Toolbars/ZizevaSequencerToolbar.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaSequencerToolbar"

namespace
{
	/** The Sequencer the services follow is the editor's own. */
	bool IsActiveSequencer(const FZizevaTrackEditor& Editor, const FZizevaEditorServices& Services)
	{
		const TSharedPtr<ISequencer> Active = Services.Sequencer.Pin();
		return Active.IsValid() && Active == Editor.GetSequencer();
	}

	/** The services of a live editor while this editor's Sequencer is the one they follow. */
	TSharedPtr<FZizevaEditorServices> PinActiveServices(const ZizevaSequencerToolbar::FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		if (!Editor.IsValid())
		{
			return nullptr;
		}
		const TSharedPtr<FZizevaEditorServices>& Services = Editor->GetServices();
		return Services.IsValid() && IsActiveSequencer(*Editor, *Services) ? Services : nullptr;
	}
}

namespace ZizevaSequencerToolbar
{
	TSharedPtr<FZizevaEditorServices> PinServices(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return Editor.IsValid() ? Editor->GetServices() : nullptr;
	}

	bool IsLinked(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinServices(Toolbar);
		return Services.IsValid() && Services->Link.IsValid() && Services->Link->IsLinked();
	}

	bool HasZizevaTrack(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return Editor.IsValid() && Editor->HasFocusedTrack();
	}

	TSharedPtr<FZizevaSequenceLease> GetLease(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinActiveServices(Toolbar);
		return Services.IsValid() ? Services->Lease : nullptr;
	}

	TSharedPtr<FZizevaSyncService> GetRunningSync(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinActiveServices(Toolbar);
		return Services.IsValid() && Services->Sync.IsValid() && Services->Sync->IsRunning() ? Services->Sync : nullptr;
	}

	TSharedPtr<FZizevaSyncService> GetProblemSync(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinServices(Toolbar);
		if (!Services.IsValid() || !Services->Sync.IsValid())
		{
			return nullptr;
		}
		const EZizevaSyncState State = Services->Sync->GetState();
		return State == EZizevaSyncState::Error || State == EZizevaSyncState::Warning ? Services->Sync : nullptr;
	}

	FText LeaseLine(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaSequenceLease> Lease = GetLease(Toolbar);
		return Lease.IsValid() ? Lease->StatusLine(FDateTime::UtcNow()) : FText::GetEmpty();
	}

	EZizevaLeaseAction LeaseAction(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaSequenceLease> Lease = GetLease(Toolbar);
		return Lease.IsValid() ? Lease->Action() : EZizevaLeaseAction::None;
	}

	int32 GapCount(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return Editor.IsValid() ? Editor->FocusedGapCount() : 0;
	}

	int32 UnsyncedCount(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		int32 Count = Editor.IsValid() ? Editor->GetPendingMarkerCount() : 0;
		// After a warning the markers whose pictures did not upload wait in the sync service, not here.
		const TSharedPtr<FZizevaSyncService> Problem = GetProblemSync(Toolbar);
		if (Problem.IsValid() && Problem->GetState() == EZizevaSyncState::Warning)
		{
			Count = FMath::Max3(Count, Problem->GetUnsyncedCount(), 1);
		}
		return Count;
	}

	bool CanSendFrame(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return Editor.IsValid() && Editor->CanSendFrame();
	}

	FText SyncBlockedReason(const FToolbarRef& Toolbar)
	{
		return ZizevaLinkFlow::SyncBlockedReason(PinServices(Toolbar));
	}

	TSharedPtr<FZizevaSend> PinSend(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinServices(Toolbar);
		return Services.IsValid() ? Services->Send : nullptr;
	}

	FZizevaSendTargets GetSendTarget(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return Editor.IsValid() ? Editor->SendTargetAtPlayhead() : FZizevaSendTargets();
	}

	EZizevaChipState ChipStateFor(bool bRunning, bool bLeaseLine, bool bLinked, bool bProblem, int32 Gaps, int32 ToSync)
	{
		if (bRunning)
		{
			return EZizevaChipState::Running;
		}
		if (bLeaseLine)
		{
			return EZizevaChipState::Lease;
		}
		if (bLinked && bProblem)
		{
			return EZizevaChipState::Problem;
		}
		if (Gaps > 0)
		{
			return EZizevaChipState::Gaps;
		}
		if (!bLinked)
		{
			return EZizevaChipState::NotLinked;
		}
		return ToSync <= 0 ? EZizevaChipState::Synced : EZizevaChipState::ToSync;
	}

	EZizevaChipState GetChipState(const FToolbarRef& Toolbar)
	{
		return ChipStateFor(GetRunningSync(Toolbar).IsValid(), !LeaseLine(Toolbar).IsEmpty(), IsLinked(Toolbar), GetProblemSync(Toolbar).IsValid(),
			GapCount(Toolbar), UnsyncedCount(Toolbar));
	}

	EZizevaPaletteColor ChipDotFor(EZizevaChipState State)
	{
		switch (State)
		{
		case EZizevaChipState::Running: return EZizevaPaletteColor::Accent;
		case EZizevaChipState::Problem: return EZizevaPaletteColor::Error;
		case EZizevaChipState::Gaps:
		case EZizevaChipState::ToSync: return EZizevaPaletteColor::Pending;
		case EZizevaChipState::Synced: return EZizevaPaletteColor::Synced;
		default: return EZizevaPaletteColor::Muted;
		}
	}

	EZizevaChipClick ChipClickFor(EZizevaChipState State, bool bLinked)
	{
		if (State == EZizevaChipState::Running)
		{
			return EZizevaChipClick::Stop;
		}
		return bLinked ? EZizevaChipClick::Sync : EZizevaChipClick::LinkMenu;
	}

	FText ProgressText(const FZizevaSyncProgress& Progress)
	{
		if (Progress.Total > 0 && Progress.Phase.Equals(TEXT("capturing"), ESearchCase::IgnoreCase))
		{
			return FText::Format(LOCTEXT("Capturing", "Capturing {0}/{1}"), Progress.Captured, Progress.Total);
		}
		if (Progress.Total > 0 && Progress.Phase.Equals(TEXT("uploading"), ESearchCase::IgnoreCase))
		{
			return FText::Format(LOCTEXT("Uploading", "Uploading {0}/{1}"), Progress.Done, Progress.Total);
		}
		return LOCTEXT("Syncing", "Syncing");
	}

	FText ToSyncText(const FToolbarRef& Toolbar)
	{
		return FText::Format(LOCTEXT("ToSync", "{0} to sync"), FText::AsNumber(UnsyncedCount(Toolbar)));
	}

	FText SendNeedProjectText(const FToolbarRef& Toolbar)
	{
		return CanSendFrame(Toolbar) ? FText::GetEmpty()
									 : LOCTEXT("SendNeedProject", "Sign in and pick a Zizeva project in the level toolbar Send menu, or link this sequence.");
	}

	FText ChipText(const FToolbarRef& Toolbar)
	{
		switch (GetChipState(Toolbar))
		{
		case EZizevaChipState::Running:
		{
			const TSharedPtr<FZizevaSyncService> Sync = GetRunningSync(Toolbar);
			return Sync.IsValid() ? ProgressText(Sync->GetProgress()) : FText::GetEmpty();
		}
		case EZizevaChipState::Lease:
			return LeaseLine(Toolbar);
		case EZizevaChipState::Problem:
		{
			const TSharedPtr<FZizevaSyncService> Sync = GetProblemSync(Toolbar);
			return Sync.IsValid() && Sync->GetState() == EZizevaSyncState::Error ? LOCTEXT("SyncFailed", "Sync failed") : ToSyncText(Toolbar);
		}
		case EZizevaChipState::Gaps:
			return FText::Format(LOCTEXT("Gaps", "{0} {0}|plural(one=gap,other=gaps)"), GapCount(Toolbar));
		case EZizevaChipState::ToSync:
			return ToSyncText(Toolbar);
		case EZizevaChipState::Synced:
			return LOCTEXT("Synced", "Synced");
		default:
			return LOCTEXT("NotLinked", "Not linked");
		}
	}

	FText StatusChipTooltip(const FToolbarRef& Toolbar)
	{
		const FText TwoLines = LOCTEXT("ChipTip", "{0}\n{1}");
		const EZizevaChipState State = GetChipState(Toolbar);
		if (State == EZizevaChipState::Running)
		{
			// What the sync waits on at the upload store, as its state says it between attempts too.
			const TSharedPtr<FZizevaSyncService> Sync = GetRunningSync(Toolbar);
			const FString Waits = Sync.IsValid() ? Sync->GetUploadStoreWait() : FString();
			const FText RunningLine = Waits.IsEmpty() ? LOCTEXT("RunningTip", "A sync is running.")
													  : FText::Format(LOCTEXT("RunningWaitsTip", "A sync is running: {0}."), FText::FromString(Waits));
			return FText::Format(TwoLines, RunningLine, LOCTEXT("ChipStopTip", "Click to stop the sync."));
		}

		FText StateLine;
		switch (State)
		{
		case EZizevaChipState::Lease:
			if (const TSharedPtr<FZizevaSequenceLease> Lease = GetLease(Toolbar))
			{
				StateLine = FText::Format(LOCTEXT("LeaseTip", "{0} Edits stay in this sequence and sync when you edit it again."), Lease->BlockReason());
				if (!Lease->CanSend())
				{
					// Nothing can be sent, so a click line would promise what the lease forbids.
					return StateLine;
				}
			}
			break;
		case EZizevaChipState::Problem:
			if (const TSharedPtr<FZizevaSyncService> Sync = GetProblemSync(Toolbar))
			{
				const FText Message = FText::FromString(Sync->GetLastError());
				StateLine = Sync->GetLastErrorCode().IsEmpty()
					? Message
					: FText::Format(LOCTEXT("WarningTip", "{0}\nError code {1}"), Message, FText::FromString(Sync->GetLastErrorCode()));
			}
			break;
		case EZizevaChipState::Gaps:
			StateLine = FText::Format(LOCTEXT("GapsTip", "The markers leave {0} {0}|plural(one=gap,other=gaps). Close gaps in the Zizeva menu fills them."), GapCount(Toolbar));
			break;
		case EZizevaChipState::ToSync:
			StateLine = LOCTEXT("DirtyTip", "Markers waiting to reach Zizeva.");
			break;
		case EZizevaChipState::Synced:
			StateLine = LOCTEXT("SyncedTip", "Every marker is synced to Zizeva.");
			break;
		default:
			break;
		}

		FText ClickLine;
		if (ChipClickFor(State, IsLinked(Toolbar)) == EZizevaChipClick::LinkMenu)
		{
			ClickLine = LOCTEXT("ChipLinkTip", "Click to link this sequence to a Zizeva project.");
		}
		else
		{
			const FText Reason = SyncBlockedReason(Toolbar);
			ClickLine = Reason.IsEmpty() ? LOCTEXT("ChipClickTip", "Click to queue every marker and sync them to Zizeva.") : Reason;
		}
		return StateLine.IsEmpty() ? ClickLine : FText::Format(TwoLines, StateLine, ClickLine);
	}

	FReply OnStatusChipClicked(const FToolbarRef& Toolbar, const FChipAnchor& Anchor)
	{
		switch (ChipClickFor(GetChipState(Toolbar), IsLinked(Toolbar)))
		{
		case EZizevaChipClick::Stop:
			ZizevaLinkFlow::StopSync(PinServices(Toolbar));
			break;
		case EZizevaChipClick::LinkMenu:
			PushStatusMenu(Toolbar, Anchor->Pin());
			break;
		case EZizevaChipClick::Sync:
		{
			// A blocked click does nothing: the tooltip already names the reason.
			const TSharedPtr<FZizevaEditorServices> Services = PinServices(Toolbar);
			if (Services.IsValid() && ZizevaLinkFlow::SyncBlockedReason(Services).IsEmpty())
			{
				ZizevaLinkFlow::SyncNow(Services);
			}
			break;
		}
		}
		return FReply::Handled();
	}

	void PushStatusMenu(const FToolbarRef& Toolbar, const TSharedPtr<SWidget>& Chip)
	{
		if (!Chip.IsValid() || !FSlateApplication::IsInitialized())
		{
			return;
		}
		FMenuBuilder MenuBuilder(true, nullptr, nullptr, false, &FAppStyle::Get());
		ZizevaLinkFlow::BuildLinkMenu(MenuBuilder, PinServices(Toolbar), nullptr);
		FSlateApplication& Application = FSlateApplication::Get();
		Application.PushMenu(Chip.ToSharedRef(), FWidgetPath(), MenuBuilder.MakeWidget(), Application.GetCursorPos(),
			FPopupTransitionEffect(FPopupTransitionEffect::ComboButton), true);
	}

	void RunLeaseAction(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaSequenceLease> Lease = GetLease(Toolbar);
		if (!Lease.IsValid())
		{
			return;
		}
		switch (Lease->Action())
		{
		case EZizevaLeaseAction::Request:
			Lease->RequestEdit();
			break;
		case EZizevaLeaseAction::TakeOver:
			Lease->TakeOver();
			break;
		case EZizevaLeaseAction::LinkAsNew:
			ZizevaLinkFlow::Relink(PinServices(Toolbar));
			break;
		default:
			break;
		}
	}
}

#undef LOCTEXT_NAMESPACE
