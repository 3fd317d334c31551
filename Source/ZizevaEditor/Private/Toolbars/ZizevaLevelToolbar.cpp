// The level toolbar's registration: the level commands and their mapping, the toolbar section and the actor
// context menu section.
#include "Toolbars/ZizevaLevelToolbar.h"

#include "Editor.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "GameFramework/Actor.h"
#include "LevelEditor.h"
#include "Modules/ModuleManager.h"
#include "Selection.h"
#include "ToolMenus.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Shared/ZizevaEditorSlate.h"
#include "Toolbars/ZizevaLevelCommands.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "ObjectIds/ZizevaObjectChoiceMenu.h"
#include "Shared/ZizevaReflectedCalls.h"

#define LOCTEXT_NAMESPACE "ZizevaLevelToolbar"

namespace
{
	const FName LevelEditorModuleName(TEXT("LevelEditor"));
	const FName SectionName(TEXT("Zizeva"));

}

namespace ZizevaLevelToolbar
{
	void RegisterBindingContext()
	{
		FZizevaLevelCommands::Register();
	}

	void UnregisterBindingContext()
	{
		FZizevaLevelCommands::Unregister();
	}

	void MapCommands()
	{
		FLevelEditorModule* LevelEditor = FModuleManager::GetModulePtr<FLevelEditorModule>(LevelEditorModuleName);
		if (LevelEditor == nullptr || !FZizevaLevelCommands::IsRegistered())
		{
			return;
		}
		const FZizevaLevelCommands& Commands = FZizevaLevelCommands::Get();
		const TSharedRef<FUICommandList> Actions = LevelEditor->GetGlobalLevelEditorActions();
		Actions->MapAction(Commands.SendViewport, FExecuteAction::CreateStatic(&SendViewportToTarget), FCanExecuteAction::CreateStatic(&CanSendViewport));
		Actions->MapAction(Commands.QuickOpen, FExecuteAction::CreateStatic(&OpenSwitcher), FCanExecuteAction::CreateLambda([]() { return LinkedSequenceCount() > 0; }));
		Actions->MapAction(Commands.OpenInZizeva, FExecuteAction::CreateStatic(&OpenLinkedProject), FCanExecuteAction::CreateStatic(&IsLinked));
	}

	void UnmapCommands()
	{
		if (!FZizevaLevelCommands::IsRegistered())
		{
			return;
		}
		if (FLevelEditorModule* LevelEditor = FModuleManager::GetModulePtr<FLevelEditorModule>(LevelEditorModuleName))
		{
			const FZizevaLevelCommands& Commands = FZizevaLevelCommands::Get();
			const TSharedRef<FUICommandList> Actions = LevelEditor->GetGlobalLevelEditorActions();
			Actions->UnmapAction(Commands.SendViewport);
			Actions->UnmapAction(Commands.QuickOpen);
			Actions->UnmapAction(Commands.OpenInZizeva);
		}
		UnregisterBindingContext();
	}

	void RegisterToolbar()
	{
		RegisterBindingContext();
		MapCommands();

		UToolMenu* Menu = ZizevaReflectedCalls::ExtendMenu(UToolMenus::TryGet(), FName(TEXT("LevelEditor.LevelEditorToolBar.User")));
		if (Menu == nullptr)
		{
			return;
		}
		const FZizevaLevelCommands& Commands = FZizevaLevelCommands::Get();
		FToolMenuSection& Section = Menu->FindOrAddSection(SectionName);

		Section.AddEntry(FToolMenuEntry::InitComboButton(FName(TEXT("ZizevaSession")), FUIAction(),
			FNewToolMenuChoice(FNewMenuDelegate::CreateStatic(&BuildAccountMenu)), LOCTEXT("ZizevaMenu", "Zizeva"),
			LOCTEXT("ZizevaMenuTip", "Zizeva account, linked sequences and settings."),
			TAttribute<FSlateIcon>::CreateLambda([]() { return FSlateIcon(FZizevaStyle::GetStyleSetName(), FZizevaStyle::StatusIconName(CurrentStyleState())); }),
			false, FName(TEXT("ZizevaSession"))));

		FToolMenuEntry& Send = Section.AddEntry(FToolMenuEntry::InitToolBarButton(Commands.SendViewport, TAttribute<FText>::CreateLambda([]() { return GetSendLabel(); }),
			TAttribute<FText>::CreateLambda([]() { return GetSendTooltip(); }), ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.Send")), FName(TEXT("ZizevaSend")), FName(TEXT("ZizevaCapture"))));
		Send.StyleNameOverride = FName(TEXT("CalloutToolbar"));

		Section.AddEntry(FToolMenuEntry::InitComboButton(FName(TEXT("ZizevaCaptureOptions")), FUIAction(),
			FNewToolMenuChoice(FNewMenuDelegate::CreateStatic(&BuildSendOptionsMenu)), FText::GetEmpty(),
			LOCTEXT("CaptureOptionsTip", "Send options: project, target, render graph and presence."), TAttribute<FSlateIcon>(), true,
			FName(TEXT("ZizevaSendOptions"))));

		Section.AddEntry(FToolMenuEntry::InitToolBarButton(Commands.OpenInZizeva, LOCTEXT("Open", "Open"), TAttribute<FText>::CreateLambda([]() { return GetOpenTooltip(); }),
			ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.OpenInZizeva")), FName(TEXT("ZizevaOpen")), FName(TEXT("ZizevaOpen"))));

		FToolMenuEntry& Status = Section.AddEntry(FToolMenuEntry::InitWidget(FName(TEXT("ZizevaStatus")), MakeToolbarWidget(), FText::GetEmpty(), true, false, true,
			LOCTEXT("StatusTip", "Zizeva sign-in and linked sequences. Click to open a linked sequence.")));
		Status.TutorialHighlightName = FName(TEXT("ZizevaStatus"));
	}

	void RegisterActorContextMenu()
	{
		UToolMenu* Menu = ZizevaReflectedCalls::ExtendMenu(UToolMenus::TryGet(), FName(TEXT("LevelEditor.ActorContextMenu")));
		if (Menu == nullptr)
		{
			return;
		}
		FToolMenuSection& Section = Menu->FindOrAddSection(SectionName, LOCTEXT("ZizevaSection", "Zizeva"));
		Section.AddMenuEntry(FName(TEXT("CaptureViewpoint")), LOCTEXT("CaptureViewpoint", "Send viewpoint to Zizeva"), TAttribute<FText>::CreateLambda([]() { return GetSendTooltip(); }),
			ZizevaEditorSlate::ZizevaIcon(TEXT("Zizeva.Icon.Send")),
			FUIAction(FExecuteAction::CreateStatic(&SendViewportToTarget), FCanExecuteAction::CreateStatic(&CanSendViewport)));

		const FZizevaActorSource Selection = []() { return GetSelectedActors(); };
		for (const FZizevaObjectChoice& Choice : ZizevaObjectChoiceMenu::GetChoices())
		{
			Section.AddMenuEntry(Choice.Id, Choice.Label, Choice.Tooltip, ZizevaObjectChoiceMenu::ChoiceIcon(Choice.Choice),
				ZizevaObjectChoiceMenu::MakeChoiceAction(Selection, Choice.Choice, FString(), nullptr), EUserInterfaceActionType::RadioButton);
		}
		Section.AddSubMenu(FName(TEXT("ZizevaGroupAs")), ZizevaObjectChoiceMenu::GroupAsLabel(), ZizevaObjectChoiceMenu::GroupAsTooltip(),
			FNewToolMenuChoice(FNewMenuDelegate::CreateLambda([Selection](FMenuBuilder& MenuBuilder) { ZizevaObjectChoiceMenu::BuildGroupAsMenu(MenuBuilder, Selection, nullptr); })),
			false, ZizevaObjectChoiceMenu::ChoiceIcon(EZizevaIdChoice::Group), true);
	}

	void OpenLinkedProject()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		if (!Services.IsValid() || !Services->Link.IsValid() || !Services->Link->IsLinked())
		{
			return;
		}
		const FZizevaLink& Link = *Services->Link;
		ZizevaLinkFlow::OpenProjectPage(Link.GetProjectId(), Link.IsStoryboard() ? Link.GetStoryboardDocumentId() : FString(), FString());
	}

	FText GetOpenTooltip()
	{
		return IsLinked() ? LOCTEXT("OpenTip", "Open this project in Zizeva.") : ZizevaLinkFlow::NeedsReasonFor(true, false, true);
	}

	TArray<AActor*> GetSelectedActors()
	{
		TArray<AActor*> Actors;
		if (GEditor != nullptr && GEditor->GetSelectedActors() != nullptr)
		{
			GEditor->GetSelectedActors()->GetSelectedObjects<AActor>(Actors);
		}
		return Actors;
	}
}

#undef LOCTEXT_NAMESPACE
