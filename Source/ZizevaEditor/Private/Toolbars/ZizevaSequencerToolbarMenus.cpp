// The Sequencer toolbar's drop-downs: the Zizeva menu with its Project, Sync, Send frame to and Object ids
// sections, the link menu of a sequence without the marker track, and the Send button's texts. Menus are built afresh each time they open;
// the entries whose state can change while a menu stays open read it through closures over the toolbar.
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaEditorServices.h"
#include "Shared/ZizevaEditorSlate.h"
#include "ZizevaLink.h"
#include "ObjectPreview/SZizevaObjectPreview.h"
#include "ObjectPreview/ZizevaObjectPreview.h"
#include "Link/ZizevaLinkFlow.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "Send/ZizevaSend.h"
#include "Toolbars/ZizevaSequencerCommands.h"
#include "Toolbars/ZizevaSequencerToolbar.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaSequencerToolbar"

namespace
{
	/** Why the object ids cannot render now for the toolbar's Sequencer; a closed Sequencer reads as none open. */
	FText ObjectIdsBusyReason(const ZizevaSequencerToolbar::FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return ZizevaObjectPreview::BusyReason(ZizevaSequencerToolbar::PinServices(Toolbar), Editor.IsValid() ? Editor->GetSequencer() : nullptr);
	}
}

namespace ZizevaSequencerToolbar
{
	void BuildZizevaMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		if (!Editor.IsValid())
		{
			return;
		}
		BuildProjectMenu(MenuBuilder, Toolbar);
		BuildSyncMenu(MenuBuilder, Toolbar);
		// The toolbar has its own add-marker and add-key buttons, so the playhead entries stay out.
		Editor->BuildMarkersMenu(MenuBuilder, false);
		ZizevaCaptureConfig::BuildMenu(MenuBuilder, Editor->GetServices());
		BuildSendFrameMenu(MenuBuilder, Toolbar);
		BuildObjectIdsSection(MenuBuilder, Toolbar);
	}

	void BuildObjectIdsSection(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar)
	{
		MenuBuilder.BeginSection(FName(TEXT("ZizevaObjectIds")), LOCTEXT("ObjectIds", "Object ids"));
		MenuBuilder.AddMenuEntry(LOCTEXT("PreviewObjectIds", "Object ids\u2026"),
			TAttribute<FText>::CreateLambda([Toolbar]()
			{
				const FText Reason = ObjectIdsBusyReason(Toolbar);
				return Reason.IsEmpty() ? LOCTEXT("PreviewObjectIdsTip", "Open the Zizeva Object Ids tab and render the object ids at the playhead. Nothing syncs or uploads.")
										: Reason;
			}),
			ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.ObjectIds")),
			FUIAction(FExecuteAction::CreateLambda([Toolbar]()
				{
					if (const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin())
					{
						ZizevaObjectPreview::OpenTabAndRefresh(Editor->GetServices(), Editor->GetSequencer());
					}
				}),
				FCanExecuteAction::CreateLambda([Toolbar]() { return Toolbar.IsValid() && ObjectIdsBusyReason(Toolbar).IsEmpty(); })));
		MenuBuilder.EndSection();
	}

	void BuildLinkComboMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar)
	{
		ZizevaLinkFlow::BuildLinkMenu(MenuBuilder, PinServices(Toolbar), [Toolbar]()
			{
				if (const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin())
				{
					ZizevaTrackEditor::AddZizevaTrack(*Editor);
				}
			});
	}

	void BuildProjectMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinServices(Toolbar);
		MenuBuilder.BeginSection(FName(TEXT("ZizevaProject")), LOCTEXT("Project", "Project"));
		if (IsLinked(Toolbar))
		{
			const FString ProjectId = Services->Link->GetProjectId();
			MenuBuilder.AddMenuEntry(LOCTEXT("OpenProject", "Open in Zizeva"), LOCTEXT("OpenProjectTip", "Open the linked project in your browser."),
				ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.OpenInZizeva")),
				FUIAction(FExecuteAction::CreateLambda([ProjectId]() { ZizevaLinkFlow::OpenProjectPage(ProjectId, FString(), FString()); })));

			const FText Reason = ZizevaLinkFlow::NeedsReason(Services, true);
			MenuBuilder.AddMenuEntry(LOCTEXT("Reconcile", "Reconcile with Zizeva"),
				Reason.IsEmpty() ? LOCTEXT("ReconcileTip", "Refetch the link, the scene bindings and the project version.") : Reason,
				ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.Reconcile")),
				FUIAction(FExecuteAction::CreateLambda([Toolbar]()
					{
						const TSharedPtr<FZizevaEditorServices> Pinned = PinServices(Toolbar);
						if (Pinned.IsValid() && Pinned->Sync.IsValid())
						{
							Pinned->Sync->Reconcile(nullptr);
						}
					}),
					FCanExecuteAction::CreateLambda([Toolbar]()
					{
						return ZizevaLinkFlow::NeedsReason(PinServices(Toolbar), true).IsEmpty();
					})));

			MenuBuilder.AddMenuEntry(LOCTEXT("Unlink", "Unlink\u2026"),
				LOCTEXT("UnlinkTip", "Clear the link of this sequence and its scene bindings. Scenes and other linked sequences stay."),
				ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.Unlink")),
				FUIAction(FExecuteAction::CreateLambda([Toolbar]()
					{
						if (const TSharedPtr<FZizevaEditorServices> Pinned = PinServices(Toolbar))
						{
							ZizevaLinkFlow::ConfirmAndUnlink(Pinned);
						}
					})));
		}
		else
		{
			ZizevaLinkFlow::BuildLinkMenu(MenuBuilder, Services, nullptr);
		}
		MenuBuilder.EndSection();
	}

	void BuildSyncMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar)
	{
		const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
		MenuBuilder.BeginSection(FName(TEXT("ZizevaSync")), LOCTEXT("Sync", "Sync"));

		// The command's own can-execute and action come from the Sequencer's command list.
		MenuBuilder.AddMenuEntry(Commands.SyncNow, NAME_None, LOCTEXT("SyncNow", "Sync now"),
			TAttribute<FText>::CreateLambda([Toolbar]()
			{
				const FText Reason = SyncBlockedReason(Toolbar);
				return Reason.IsEmpty() ? FZizevaSequencerCommands::Get().SyncNow->GetDescription() : Reason;
			}),
			ZizevaEditorSlate::AppIcon(TEXT("Icons.Refresh")), NAME_None,
			TAttribute<EVisibility>::CreateLambda([Toolbar]() { return ZizevaEditorSlate::VisibleWhen(!GetRunningSync(Toolbar).IsValid()); }));

		MenuBuilder.AddMenuEntry(LOCTEXT("RecaptureAll", "Recapture all markers"),
			TAttribute<FText>::CreateLambda([Toolbar]() { return ZizevaLinkFlow::RecaptureAllTip(PinServices(Toolbar)); }),
			ZizevaEditorSlate::AppIcon(TEXT("Icons.Refresh")),
			FUIAction(FExecuteAction::CreateLambda([Toolbar]() { ZizevaLinkFlow::RecaptureAll(PinServices(Toolbar)); }),
				FCanExecuteAction::CreateLambda([Toolbar]() { return ZizevaLinkFlow::SendBlockedReason(PinServices(Toolbar)).IsEmpty(); }),
				FIsActionChecked(),
				FIsActionButtonVisible::CreateLambda([Toolbar]() { return !GetRunningSync(Toolbar).IsValid(); })));

		MenuBuilder.AddMenuEntry(LOCTEXT("StopSync", "Stop sync"),
			LOCTEXT("StopSyncTip", "Stop the captures and uploads. Markers that did not reach Zizeva wait for the next sync."),
			ZizevaEditorSlate::AppIcon(TEXT("GenericStop")),
			FUIAction(FExecuteAction::CreateLambda([Toolbar]() { ZizevaLinkFlow::StopSync(PinServices(Toolbar)); }),
				FCanExecuteAction(),
				FIsActionChecked(),
				FIsActionButtonVisible::CreateLambda([Toolbar]() { return GetRunningSync(Toolbar).IsValid(); })));

		MenuBuilder.EndSection();
	}

	void BuildSendFrameMenu(FMenuBuilder& MenuBuilder, const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaSend> Send = PinSend(Toolbar);
		if (!Send.IsValid())
		{
			return;
		}
		MenuBuilder.BeginSection(FName(TEXT("ZizevaSendFrame")), LOCTEXT("SendFrameTo", "Send frame to"));
		const FText NeedText = SendNeedProjectText(Toolbar);
		for (const FZizevaSendTarget& Target : Send->ListTargetEntries())
		{
			const FText Label = FText::FromString(Target.Label);
			MenuBuilder.AddMenuEntry(Label, NeedText.IsEmpty() ? FText::Format(LOCTEXT("SendFrameToTip", "Capture the frame under the playhead and drop it into {0}."), Label) : NeedText,
				ZizevaSend::TargetIcon(Target),
				FUIAction(FExecuteAction::CreateLambda([Toolbar, Target]()
					{
						if (const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin())
						{
							Editor->SendFrameTo(Editor->MarkerSectionAtPlayhead(), Target, true);
						}
					}),
					FCanExecuteAction::CreateLambda([Toolbar]() { return CanSendFrame(Toolbar); }),
					FGetActionCheckState::CreateLambda([Toolbar, Target]()
					{
						return GetSendTarget(Toolbar).Default == Target ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
					})),
				NAME_None, EUserInterfaceActionType::RadioButton);
		}
		MenuBuilder.AddMenuEntry(LOCTEXT("RefreshTargets", "Refresh list"), ZizevaSend::RefreshTargetsTip(), ZizevaEditorSlate::AppIcon(TEXT("Icons.Refresh")),
			FUIAction(FExecuteAction::CreateLambda([Toolbar]()
			{
				if (const TSharedPtr<FZizevaSend> Pinned = PinSend(Toolbar))
				{
					Pinned->FetchDocuments();
				}
			})));
		const FText GraphReason = ZizevaGraphSend::BlockReason(PinServices(Toolbar));
		MenuBuilder.AddMenuEntry(LOCTEXT("SendWithGraph", "Send with render graph"),
			GraphReason.IsEmpty() ? LOCTEXT("SendWithGraphTip", "Render this frame with the project render graph and send every pass.") : GraphReason,
			ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.Passes")),
			FUIAction(FExecuteAction::CreateLambda([Toolbar]()
				{
					if (const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin())
					{
						Editor->SendFrameWithGraph(Editor->MarkerSectionAtPlayhead());
					}
				}),
				FCanExecuteAction::CreateLambda([Toolbar]() { return ZizevaGraphSend::BlockReason(PinServices(Toolbar)).IsEmpty(); })));
		MenuBuilder.EndSection();
	}

	FText SendLabel(const FToolbarRef& Toolbar)
	{
		if (PinSend(Toolbar).IsValid() && CanSendFrame(Toolbar))
		{
			return ZizevaSend::SendButtonLabel(GetSendTarget(Toolbar));
		}
		return LOCTEXT("Send", "Send");
	}

	FText SendTooltip(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaSend> Send = PinSend(Toolbar);
		if (!Send.IsValid() || !CanSendFrame(Toolbar))
		{
			return SendNeedProjectText(Toolbar);
		}
		const FZizevaSendTargets Targets = GetSendTarget(Toolbar);
		const FText Label = FText::FromString(Targets.Default.Label);
		if (Targets.Default.Kind == EZizevaSendTargetKind::Scene)
		{
			return FText::Format(LOCTEXT("SendTipScene", "Capture the frame under the playhead and make it the still of {0}, the marker's own scene. Pick another target in the Zizeva menu."), Label);
		}
		if (Targets.bDefaultIsLast)
		{
			return FText::Format(LOCTEXT("SendTipLast", "Capture the frame under the playhead and drop it into {0}, the last place a picture landed. Pick another target in the Zizeva menu."), Label);
		}
		const FText Browser = Send->TargetLabel();
		if (Browser.IsEmpty())
		{
			return FText::Format(LOCTEXT("SendTip", "Capture the frame under the playhead and drop it into {0}. Pick another target in the Zizeva menu."), Label);
		}
		return FText::Format(LOCTEXT("SendTipBrowser", "Capture the frame under the playhead and drop it where the browser is: {0}. Pick another target in the Zizeva menu."), Browser);
	}
}

#undef LOCTEXT_NAMESPACE
