// The level toolbar's sending: whether the viewport can be sent, the Send button's texts, the browser line,
// and the send options drop-down (the send project, the targets and the presence switch).
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Styling/AppStyle.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Toolbars/ZizevaLevelToolbar.h"
#include "Link/ZizevaLinkFlow.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "Send/ZizevaSend.h"

#define LOCTEXT_NAMESPACE "ZizevaLevelToolbar"

namespace
{
	TSharedPtr<FZizevaSend> PinSend()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		return Services.IsValid() ? Services->Send : nullptr;
	}

	/** The Project section: the listed projects with the picked one kept in view, then "New project". */
	void BuildSendProjectMenu(FMenuBuilder& MenuBuilder, const TSharedRef<FZizevaSend>& Send)
	{
		// A linked sequence decides the project.
		if (!ZizevaLevelToolbar::IsSignedIn() || ZizevaLevelToolbar::IsLinked())
		{
			return;
		}
		// The answer shows the next time the menu opens.
		Send->FetchProjects();
		MenuBuilder.BeginSection(FName(TEXT("ZizevaSendProject")), LOCTEXT("SendProject", "Project"));
		TArray<FZizevaSendProject> Rows = Send->GetProjects();
		const FString CurrentId = Send->ResolveProjectId();
		if (!CurrentId.IsEmpty() && !Rows.ContainsByPredicate([&CurrentId](const FZizevaSendProject& Row) { return Row.Id.Equals(CurrentId, ESearchCase::IgnoreCase); }))
		{
			FZizevaSendProject Picked;
			Picked.Id = CurrentId;
			Picked.Name = Send->ResolveProjectName();
			Rows.Insert(Picked, 0);
		}
		for (const FZizevaSendProject& Row : Rows)
		{
			MenuBuilder.AddMenuEntry(FText::FromString(Row.Name.IsEmpty() ? Row.Id : Row.Name), LOCTEXT("SendProjectTip", "Send to this project."),
				FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon")),
				FUIAction(FExecuteAction::CreateLambda([Row]()
					{
						if (const TSharedPtr<FZizevaSend> Pinned = PinSend())
						{
							Pinned->SetSendProject(Row.Id, Row.Name);
						}
					}),
					FCanExecuteAction(),
					FGetActionCheckState::CreateLambda([Id = Row.Id]()
					{
						const TSharedPtr<FZizevaSend> Pinned = PinSend();
						return Pinned.IsValid() && Pinned->ResolveProjectId().Equals(Id, ESearchCase::IgnoreCase) ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
					})),
				NAME_None, EUserInterfaceActionType::RadioButton);
		}
		MenuBuilder.AddMenuEntry(LOCTEXT("SendNewProject", "New project"), LOCTEXT("SendNewProjectTip", "Create a Zizeva project named after this Unreal project and send there."),
			FSlateIcon(FAppStyle::GetAppStyleSetName(), TEXT("Icons.PlusCircle")),
			FUIAction(FExecuteAction::CreateLambda([]()
			{
				if (const TSharedPtr<FZizevaSend> Pinned = PinSend())
				{
					Pinned->CreateSendProject();
				}
			})));
		MenuBuilder.EndSection();
	}

	/** The Send viewport to section: the targets as radio entries, "Refresh list" and the render-graph send. */
	void BuildSendToMenu(FMenuBuilder& MenuBuilder, const TSharedRef<FZizevaSend>& Send)
	{
		MenuBuilder.BeginSection(FName(TEXT("ZizevaSendTo")), LOCTEXT("SendTo", "Send viewport to"));
		const FText Blocked = ZizevaLevelToolbar::SendBlockedTip();
		for (const FZizevaSendTarget& Target : Send->ListTargetEntries())
		{
			const FText Label = FText::FromString(Target.Label);
			MenuBuilder.AddMenuEntry(Label, Blocked.IsEmpty() ? FText::Format(LOCTEXT("SendTargetTip", "Send the viewport to {0}. It becomes the default target."), Label) : Blocked,
				ZizevaSend::TargetIcon(Target),
				FUIAction(FExecuteAction::CreateLambda([Target]()
					{
						if (const TSharedPtr<FZizevaSend> Pinned = PinSend())
						{
							Pinned->SendViewport(Target);
						}
					}),
					FCanExecuteAction::CreateStatic(&ZizevaLevelToolbar::CanSendViewport),
					FGetActionCheckState::CreateLambda([Target]()
					{
						const TSharedPtr<FZizevaSend> Pinned = PinSend();
						return Pinned.IsValid() && Pinned->GetTargets().Default == Target ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
					})),
				NAME_None, EUserInterfaceActionType::RadioButton);
		}
		MenuBuilder.AddMenuEntry(LOCTEXT("RefreshTargets", "Refresh list"), ZizevaSend::RefreshTargetsTip(), FSlateIcon(FAppStyle::GetAppStyleSetName(), TEXT("Icons.Refresh")),
			FUIAction(FExecuteAction::CreateLambda([]()
			{
				if (const TSharedPtr<FZizevaSend> Pinned = PinSend())
				{
					Pinned->FetchDocuments();
				}
			})));
		const FText GraphReason = ZizevaGraphSend::BlockReason(FZizevaEditorModule::GetServices());
		MenuBuilder.AddMenuEntry(LOCTEXT("SendWithGraph", "Send with render graph"),
			GraphReason.IsEmpty() ? LOCTEXT("SendWithGraphTip", "Render the viewport with the project render graph and send every pass.") : GraphReason,
			FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon.Passes")),
			FUIAction(FExecuteAction::CreateLambda([]()
				{
					const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
					if (Services.IsValid() && Services->GraphSend.IsValid() && Services->Send.IsValid())
					{
						Services->GraphSend->SendViewport(Services->Send->GetTargets().Default);
					}
				}),
				FCanExecuteAction::CreateLambda([]() { return ZizevaGraphSend::BlockReason(FZizevaEditorModule::GetServices()).IsEmpty(); })));
		MenuBuilder.EndSection();
	}
}

namespace ZizevaLevelToolbar
{
	bool CanSendViewport()
	{
		const TSharedPtr<FZizevaSend> Send = PinSend();
		return IsSignedIn() && Send.IsValid() && !Send->ResolveProjectId().IsEmpty();
	}

	FText SendBlockedTip()
	{
		const FText Reason = ZizevaLinkFlow::NeedsReason(FZizevaEditorModule::GetServices(), false);
		if (!Reason.IsEmpty())
		{
			return Reason;
		}
		return CanSendViewport() ? FText::GetEmpty() : LOCTEXT("NeedProject", "Pick a Zizeva project in the menu next to Send, or link a sequence.");
	}

	FText GetSendLabel()
	{
		const TSharedPtr<FZizevaSend> Send = PinSend();
		return Send.IsValid() && CanSendViewport() ? ZizevaSend::SendButtonLabel(Send->GetTargets()) : LOCTEXT("Send", "Send");
	}

	FText GetSendTooltip()
	{
		const FText Blocked = SendBlockedTip();
		if (!Blocked.IsEmpty())
		{
			return Blocked;
		}
		const TSharedPtr<FZizevaSend> Send = PinSend();
		if (!Send.IsValid())
		{
			return FText::GetEmpty();
		}
		const FZizevaSendTargets Targets = Send->GetTargets();
		const FText Label = FText::FromString(Targets.Default.Label);
		if (Targets.bDefaultIsLast)
		{
			return FText::Format(LOCTEXT("SendTipLast", "Send the viewport to {0}, the last place a picture landed. Open a whiteboard, storyboard or the gallery in Zizeva to send there."), Label);
		}
		const FText Browser = Send->TargetLabel();
		if (Browser.IsEmpty())
		{
			return FText::Format(LOCTEXT("SendTip", "Send the viewport to {0}."), Label);
		}
		return FText::Format(LOCTEXT("SendTipBrowser", "Send the viewport where the browser is: {0}."), Browser);
	}

	void SendViewportToTarget()
	{
		if (const TSharedPtr<FZizevaSend> Send = PinSend())
		{
			Send->SendViewport(Send->GetTargets().Default);
		}
	}

	void ApplyPeekPreference(bool bShare)
	{
		if (const TSharedPtr<FZizevaSend> Send = PinSend())
		{
			// The peek uploads only for a linked sequence; unlinked, the switch is only stored.
			Send->SetPeekEnabled(IsLinked() && bShare);
		}
	}

	void BuildSendOptionsMenu(FMenuBuilder& MenuBuilder)
	{
		if (const TSharedPtr<FZizevaSend> Send = PinSend())
		{
			BuildSendProjectMenu(MenuBuilder, Send.ToSharedRef());
			BuildSendToMenu(MenuBuilder, Send.ToSharedRef());
		}
		BuildPresenceMenu(MenuBuilder);
	}

	FText GetBrowserLineText()
	{
		const TSharedPtr<FZizevaSend> Send = PinSend();
		return Send.IsValid() ? FText::Format(LOCTEXT("BrowserLine", "Browser: {0}"), Send->TargetLabel()) : FText::GetEmpty();
	}

	EVisibility BrowserLineVisibility()
	{
		const TSharedPtr<FZizevaSend> Send = PinSend();
		return Send.IsValid() && !Send->TargetLabel().IsEmpty() && IsSignedIn() ? EVisibility::Visible : EVisibility::Collapsed;
	}

	FText SendProjectLine()
	{
		const TSharedPtr<FZizevaSend> Send = PinSend();
		if (!IsSignedIn() || IsLinked() || !Send.IsValid() || !Send->IsUsingPickedProject())
		{
			return FText::GetEmpty();
		}
		const FString Name = Send->ResolveProjectName();
		return FText::Format(LOCTEXT("SendingTo", "Send goes to {0}."), FText::FromString(Name.IsEmpty() ? Send->ResolveProjectId() : Name));
	}
}

#undef LOCTEXT_NAMESPACE
