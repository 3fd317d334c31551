// The level toolbar's status widget: session phase, sync activity, the style state they make, the status
// texts and tooltip, the linked-sequence count and the sequence switcher behind the widget.
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "Toolbars/SZizevaSequenceSwitcher.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Toolbars/ZizevaLevelToolbar.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "Link/ZizevaSequenceIndex.h"
#include "Toolbars/ZizevaSequencerToolbar.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

#define LOCTEXT_NAMESPACE "ZizevaLevelToolbar"

namespace
{
	/** When the linked sequences were last counted (platform seconds), and the count then. */
	double LastLinkedScan = -2.0;
	int32 LastLinkedCount = 0;
	constexpr double LinkedScanSeconds = 2.0;

	/** The status widget's combo, for OpenSwitcher. */
	TWeakPtr<SComboButton> StatusCombo;
}

namespace ZizevaLevelToolbar
{
	bool IsSignedIn()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		return Services.IsValid() && Services->Session.IsValid() && Services->Session->HasTokens();
	}

	bool IsLinked()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		return Services.IsValid() && Services->Link.IsValid() && Services->Link->IsLinked();
	}

	EZizevaToolbarPhase PhaseFrom(bool bHasTokens, bool bSignInRunning, bool bBusy, bool bRefreshTransient, bool bRealtimeDropped)
	{
		if (bHasTokens)
		{
			if (bRefreshTransient)
			{
				return EZizevaToolbarPhase::Unreachable;
			}
			return bRealtimeDropped ? EZizevaToolbarPhase::Reconnecting : EZizevaToolbarPhase::SignedIn;
		}
		if (bSignInRunning)
		{
			return bBusy ? EZizevaToolbarPhase::SigningIn : EZizevaToolbarPhase::Unreachable;
		}
		return EZizevaToolbarPhase::SignedOut;
	}

	EZizevaToolbarPhase CurrentPhase()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		if (!Services.IsValid() || !Services->Session.IsValid())
		{
			return EZizevaToolbarPhase::SignedOut;
		}
		const FZizevaSession& Session = *Services->Session;
		// A channel that never connected has not dropped.
		const bool bDropped = Services->Realtime.IsValid() && Services->Realtime->HasConnected() && !Services->Realtime->IsConnected();
		return PhaseFrom(Session.HasTokens(), Services->bSignInBusy, Session.IsBusy(), Session.IsRefreshTransient(), bDropped);
	}

	EZizevaToolbarActivity ActivityFrom(bool bSyncRunning, bool bRendering, uint8 SyncState)
	{
		if (bRendering)
		{
			return EZizevaToolbarActivity::Rendering;
		}
		if (bSyncRunning)
		{
			return EZizevaToolbarActivity::Syncing;
		}
		if (SyncState == static_cast<uint8>(EZizevaSyncState::Error))
		{
			return EZizevaToolbarActivity::SyncFailed;
		}
		if (SyncState == static_cast<uint8>(EZizevaSyncState::Warning))
		{
			return EZizevaToolbarActivity::Unsynced;
		}
		return EZizevaToolbarActivity::Idle;
	}

	EZizevaToolbarActivity CurrentActivity()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		if (!Services.IsValid() || !Services->Sync.IsValid())
		{
			return EZizevaToolbarActivity::Idle;
		}
		const bool bRendering = Services->ClipRender.IsValid() && Services->ClipRender->IsRunning();
		return ActivityFrom(Services->Sync->IsRunning(), bRendering, static_cast<uint8>(Services->Sync->GetState()));
	}

	EZizevaSessionState StyleStateFrom(EZizevaToolbarPhase Phase, EZizevaToolbarActivity Activity)
	{
		switch (Phase)
		{
		case EZizevaToolbarPhase::Unreachable:
		case EZizevaToolbarPhase::Reconnecting:
			return EZizevaSessionState::Reconnecting;
		case EZizevaToolbarPhase::SigningIn:
			return EZizevaSessionState::Syncing;
		case EZizevaToolbarPhase::SignedIn:
			if (Activity == EZizevaToolbarActivity::Syncing || Activity == EZizevaToolbarActivity::Rendering)
			{
				return EZizevaSessionState::Syncing;
			}
			return Activity == EZizevaToolbarActivity::SyncFailed ? EZizevaSessionState::Error : EZizevaSessionState::Linked;
		default:
			return EZizevaSessionState::SignedOut;
		}
	}

	EZizevaSessionState CurrentStyleState()
	{
		return StyleStateFrom(CurrentPhase(), CurrentActivity());
	}

	int32 LinkedSequenceCount()
	{
		const double Now = FPlatformTime::Seconds();
		if (Now - LastLinkedScan >= LinkedScanSeconds)
		{
			LastLinkedCount = ZizevaSequenceIndex::ListLinkedSequences().Num();
			LastLinkedScan = Now;
		}
		return LastLinkedCount;
	}

	FText GetLinkedCountText()
	{
		const int32 Count = LinkedSequenceCount();
		if (IsLinked())
		{
			// A fresh link may not be in the index yet.
			return FText::Format(LOCTEXT("Linked", "{0} linked"), FText::AsNumber(FMath::Max(Count, 1)));
		}
		return Count < 1 ? LOCTEXT("NotLinked", "No sequence linked") : FText::Format(LOCTEXT("LinkedNoneOpen", "{0} linked \u00B7 none open"), FText::AsNumber(Count));
	}

	FText GetSyncStatusText()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		switch (CurrentActivity())
		{
		case EZizevaToolbarActivity::Syncing:
			return ZizevaSequencerToolbar::ProgressText(Services->Sync->GetProgress());
		case EZizevaToolbarActivity::Rendering:
			return LOCTEXT("StatusRendering", "Rendering clips\u2026");
		case EZizevaToolbarActivity::Unsynced:
			return FText::Format(LOCTEXT("StatusToSync", "{0} to sync"), FText::AsNumber(FMath::Max(Services->Sync->GetUnsyncedCount(), 1)));
		case EZizevaToolbarActivity::SyncFailed:
			return LOCTEXT("StatusSyncFailed", "Sync failed");
		default:
			return GetLinkedCountText();
		}
	}

	FText GetStatusText()
	{
		// A capture waiting for shaders says so before anything about the connection.
		if (IsSignedIn() && FZizevaFrameCapture::GetWaitReason() == 1)
		{
			return LOCTEXT("StatusWaitingShaders", "Waiting for shaders\u2026");
		}
		switch (CurrentPhase())
		{
		case EZizevaToolbarPhase::SigningIn:
		{
			const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
			return Services.IsValid() && !Services->SignInStatus.IsEmpty() ? FText::FromString(Services->SignInStatus) : LOCTEXT("SigningIn", "Signing in\u2026");
		}
		case EZizevaToolbarPhase::Unreachable:
			return LOCTEXT("Unreachable", "Zizeva unreachable \u2014 retrying");
		case EZizevaToolbarPhase::Reconnecting:
			return LOCTEXT("StatusReconnecting", "Reconnecting\u2026");
		case EZizevaToolbarPhase::SignedIn:
			return GetSyncStatusText();
		default:
			return LOCTEXT("SignedOut", "Signed out");
		}
	}

	FText GetStatusTooltip()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		if (!Services.IsValid())
		{
			return FText::GetEmpty();
		}
		TArray<FText> Lines;
		switch (CurrentPhase())
		{
		case EZizevaToolbarPhase::SigningIn:
			Lines.Add(LOCTEXT("SigningInTip", "Signing in to Zizeva. Cancel it in the Zizeva menu."));
			break;
		case EZizevaToolbarPhase::Unreachable:
			Lines.Add(LOCTEXT("UnreachableTip", "Zizeva does not answer. The session retries and refreshes when it is back."));
			break;
		case EZizevaToolbarPhase::Reconnecting:
			Lines.Add(LOCTEXT("ReconnectingTip", "Zizeva realtime is down. Scene updates and commands from the web do not arrive until it reconnects."));
			break;
		case EZizevaToolbarPhase::SignedIn:
			Lines.Add(FText::Format(LOCTEXT("SignedInAsTip", "Signed in to Zizeva as {0}."),
				Services->UserName.IsEmpty() ? LOCTEXT("ZizevaName", "Zizeva") : FText::FromString(Services->UserName)));
			break;
		default:
			Lines.Add(LOCTEXT("SignedOutTip", "Not signed in to Zizeva. Sign in from the Zizeva menu."));
			break;
		}
		const FText SendLine = SendProjectLine();
		if (!SendLine.IsEmpty())
		{
			Lines.Add(SendLine);
		}
		const EZizevaToolbarActivity Activity = CurrentActivity();
		if ((Activity == EZizevaToolbarActivity::Unsynced || Activity == EZizevaToolbarActivity::SyncFailed) && !Services->Sync->GetLastError().IsEmpty())
		{
			Lines.Add(FText::Format(LOCTEXT("SyncProblemTip", "Last sync: {0}"), FText::FromString(Services->Sync->GetLastError())));
		}
		if (!Services->AlsoOpenBy.IsEmpty())
		{
			Lines.Add(FText::Format(LOCTEXT("AlsoOpenBy", "Also open in Unreal by {0}"), FText::FromString(Services->AlsoOpenBy)));
		}
		if (LinkedSequenceCount() > 0)
		{
			Lines.Add(LOCTEXT("OpenLinkedTip", "Click to open a linked sequence."));
		}
		return FText::Join(FText::FromString(TEXT("\n")), Lines);
	}

	TSharedRef<SWidget> MakeToolbarWidget()
	{
		const FName SimpleCombo(TEXT("SimpleComboButton"));
		const ISlateStyle& AppStyle = FAppStyle::Get();
		const FComboButtonStyle& ComboStyle = AppStyle.HasWidgetStyle<FComboButtonStyle>(SimpleCombo) ? AppStyle.GetWidgetStyle<FComboButtonStyle>(SimpleCombo)
																									   : FComboButtonStyle::GetDefault();
		TSharedPtr<SComboButton> Combo;
		const TSharedRef<SWidget> Widget = SNew(SBox)
			.VAlign(VAlign_Center)
			.Padding(FMargin(8.0f, 0.0f, 8.0f, 0.0f))
			[
				SAssignNew(Combo, SComboButton)
				.ComboButtonStyle(&ComboStyle)
				.HasDownArrow(true)
				.ContentPadding(FMargin(4.0f, 0.0f, 4.0f, 0.0f))
				.ToolTipText_Lambda([]() { return GetStatusTooltip(); })
				.OnGetMenuContent_Lambda([]() -> TSharedRef<SWidget> { return SNew(SZizevaSequenceSwitcher); })
				.ButtonContent()
				[
					SNew(SHorizontalBox)
					+ SHorizontalBox::Slot()
					.AutoWidth()
					.VAlign(VAlign_Center)
					.Padding(0.0f, 0.0f, 4.0f, 0.0f)
					[
						SNew(SBox)
						.WidthOverride(8.0f)
						.HeightOverride(8.0f)
						[
							SNew(SImage)
							.Image(FZizevaStyle::Get().GetBrush(TEXT("Zizeva.Dot")))
							.ColorAndOpacity_Lambda([]() { return FSlateColor(FZizevaStyle::StateTint(CurrentStyleState())); })
						]
					]
					+ SHorizontalBox::Slot()
					.AutoWidth()
					.VAlign(VAlign_Center)
					[
						SNew(STextBlock)
						.Text_Lambda([]() { return GetStatusText(); })
					]
					+ SHorizontalBox::Slot()
					.AutoWidth()
					.VAlign(VAlign_Center)
					.Padding(8.0f, 0.0f, 0.0f, 0.0f)
					[
						SNew(STextBlock)
						.Text_Lambda([]() { return GetBrowserLineText(); })
						.ColorAndOpacity(FSlateColor::UseSubduedForeground())
						.Visibility_Lambda([]() { return BrowserLineVisibility(); })
						.ToolTipText(LOCTEXT("BrowserLineTip", "What you have open in Zizeva. Send drops pictures there."))
					]
				]
			];
		StatusCombo = Combo;
		return Widget;
	}

	void OpenSwitcher()
	{
		const TSharedPtr<SComboButton> Combo = StatusCombo.Pin();
		if (Combo.IsValid() && FSlateApplication::IsInitialized() && FSlateApplication::Get().FindWidgetWindow(Combo.ToSharedRef()).IsValid())
		{
			Combo->SetIsOpen(true, true);
			return;
		}
		SZizevaSequenceSwitcher::OpenPopup();
	}
}

#undef LOCTEXT_NAMESPACE
