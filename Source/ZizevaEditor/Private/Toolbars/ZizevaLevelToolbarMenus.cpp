// The level toolbar's account drop-down (account, sequences, settings) and its presence switch. Texts are
// fixed when a drop-down opens; enabled and check states follow the services while it stays open.
#include "Engine/DeveloperSettings.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISettingsModule.h"
#include "Modules/ModuleManager.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "Shared/ZizevaEditorSlate.h"
#include "Toolbars/ZizevaLevelToolbar.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSession.h"

#define LOCTEXT_NAMESPACE "ZizevaLevelToolbar"

namespace
{
	TSharedPtr<FZizevaSession> PinSession()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		return Services.IsValid() ? Services->Session : nullptr;
	}
}

namespace ZizevaLevelToolbar
{
	void BuildAccountMenu(FMenuBuilder& MenuBuilder)
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		const bool bSignInRunning = Services.IsValid() && Services->bSignInBusy && Services->Session.IsValid() && Services->Session->IsBusy();

		MenuBuilder.BeginSection(FName(TEXT("ZizevaAccount")), LOCTEXT("Account", "Account"));
		if (IsSignedIn())
		{
			const FText Name = Services->UserName.IsEmpty() ? LOCTEXT("ZizevaName", "Zizeva") : FText::FromString(Services->UserName);
			MenuBuilder.AddMenuEntry(FText::Format(LOCTEXT("SignedInAs", "Signed in as {0}"), Name), FText::GetEmpty(), ZizevaEditorSlate::AppIcon(TEXT("Icons.Role")),
				FUIAction(FExecuteAction(), FCanExecuteAction::CreateLambda([]() { return false; })));
			MenuBuilder.AddMenuEntry(LOCTEXT("SignOut", "Sign out"), LOCTEXT("SignOutTip", "Sign out of Zizeva on this machine. Sequence links stay."),
				ZizevaEditorSlate::AppIcon(TEXT("Icons.XCircle")), FUIAction(FExecuteAction::CreateLambda([]()
				{
					if (const TSharedPtr<FZizevaSession> Session = PinSession())
					{
						Session->SignOut();
					}
				})));
		}
		else if (bSignInRunning)
		{
			MenuBuilder.AddMenuEntry(LOCTEXT("CancelSignIn", "Cancel sign-in"),
				Services->SignInStatus.IsEmpty() ? LOCTEXT("CancelSignInTip", "Stop waiting for the browser sign-in.") : FText::FromString(Services->SignInStatus),
				ZizevaEditorSlate::AppIcon(TEXT("Icons.X")),
				FUIAction(FExecuteAction::CreateLambda([]()
					{
						if (const TSharedPtr<FZizevaSession> Session = PinSession())
						{
							Session->CancelSignIn();
						}
					}),
					FCanExecuteAction::CreateLambda([]()
					{
						const TSharedPtr<FZizevaSession> Session = PinSession();
						return Session.IsValid() && Session->IsAwaitingBrowser();
					})));
		}
		else
		{
			MenuBuilder.AddMenuEntry(LOCTEXT("SignIn", "Sign in"), LOCTEXT("SignInTip", "Sign in to Zizeva in the system browser."), ZizevaEditorSlate::AppIcon(TEXT("Icons.OpenInBrowser")),
				FUIAction(FExecuteAction::CreateLambda([]()
				{
					const TSharedPtr<FZizevaEditorServices> Pinned = FZizevaEditorModule::GetServices();
					if (!Pinned.IsValid())
					{
						return;
					}
					// The module shows the failure of a sign-in the user asked for.
					Pinned->bSignInRequested = true;
					if (Pinned->Session.IsValid())
					{
						Pinned->Session->SignInInteractive(true);
					}
				})));
		}
		MenuBuilder.EndSection();

		MenuBuilder.BeginSection(FName(TEXT("ZizevaSequence")), LOCTEXT("Sequences", "Sequences"));
		MenuBuilder.AddMenuEntry(LOCTEXT("OpenLinked", "Open linked sequence\u2026"),
			LinkedSequenceCount() < 1 ? LOCTEXT("OpenLinkedNone", "This Unreal project has no linked sequence yet.")
									  : LOCTEXT("OpenLinkedMenuTip", "Search the linked sequences of this Unreal project and their scenes, and open one."),
			FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon.Sequence")),
			FUIAction(FExecuteAction::CreateStatic(&OpenSwitcher), FCanExecuteAction::CreateLambda([]() { return LinkedSequenceCount() > 0; })));
		MenuBuilder.EndSection();

		MenuBuilder.BeginSection(FName(TEXT("ZizevaSettings")), LOCTEXT("SettingsSection", "Settings"));
		MenuBuilder.AddMenuEntry(LOCTEXT("ProjectSettings", "Project settings\u2026"), LOCTEXT("ProjectSettingsTip", "Capture, clip render, markers and sync. Shared with the team."),
			ZizevaEditorSlate::AppIcon(TEXT("ProjectSettings.TabIcon")),
			FUIAction(FExecuteAction::CreateLambda([]() { OpenSettingsViewer(GetDefault<UZizevaProjectSettings>()); })));
		MenuBuilder.AddMenuEntry(LOCTEXT("EditorPreferences", "Editor preferences\u2026"),
			LOCTEXT("EditorPreferencesTip", "Environment, thumbnails, notifications and presence. Per user."), ZizevaEditorSlate::AppIcon(TEXT("EditorPreferences.TabIcon")),
			FUIAction(FExecuteAction::CreateLambda([]() { OpenSettingsViewer(GetDefault<UZizevaEditorPreferences>()); })));
		MenuBuilder.EndSection();
	}

	void OpenSettingsViewer(const UDeveloperSettings* Settings)
	{
		ISettingsModule* SettingsModule = FModuleManager::GetModulePtr<ISettingsModule>(FName(TEXT("Settings")));
		if (SettingsModule == nullptr || Settings == nullptr)
		{
			return;
		}
		SettingsModule->ShowViewer(Settings->GetContainerName(), Settings->GetCategoryName(), Settings->GetSectionName());
	}

	void BuildPresenceMenu(FMenuBuilder& MenuBuilder)
	{
		MenuBuilder.BeginSection(FName(TEXT("ZizevaPresence")), LOCTEXT("Presence", "Presence"));
		MenuBuilder.AddMenuEntry(LOCTEXT("SharePeek", "Share viewport peek"),
			LOCTEXT("SharePeekTip", "Upload a small viewport picture every few seconds while the editor is active. Teammates see it in the roster."),
			ZizevaEditorSlate::AppIcon(TEXT("Icons.Visible")),
			FUIAction(FExecuteAction::CreateLambda([]()
				{
					UZizevaEditorPreferences* Preferences = GetMutableDefault<UZizevaEditorPreferences>();
					Preferences->bShareViewportPeek = !Preferences->bShareViewportPeek;
					Preferences->SaveConfig();
					ApplyPeekPreference(Preferences->bShareViewportPeek);
				}),
				FCanExecuteAction(),
				FGetActionCheckState::CreateLambda([]()
				{
					return GetDefault<UZizevaEditorPreferences>()->bShareViewportPeek ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
				})),
			NAME_None, EUserInterfaceActionType::Check);
		MenuBuilder.EndSection();
	}
}

#undef LOCTEXT_NAMESPACE
