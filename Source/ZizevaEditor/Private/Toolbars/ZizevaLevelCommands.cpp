#include "Toolbars/ZizevaLevelCommands.h"

#include "Styling/AppStyle.h"

#define LOCTEXT_NAMESPACE "ZizevaLevelCommands"

FZizevaLevelCommands::FZizevaLevelCommands()
	: TCommands<FZizevaLevelCommands>(FName(TEXT("ZizevaLevel")), LOCTEXT("ContextDescription", "Zizeva"), FName(TEXT("LevelEditor")), FAppStyle::GetAppStyleSetName())
{
}

void FZizevaLevelCommands::RegisterCommands()
{
	UI_COMMAND(SendViewport, "Send viewport to Zizeva", "Capture the viewport and send it to the target the Send button shows.",
		EUserInterfaceActionType::Button, FInputChord());
	UI_COMMAND(QuickOpen, "Open linked Zizeva sequence", "Search the linked sequences of this Unreal project and their scenes, and open one.",
		EUserInterfaceActionType::Button, FInputChord());
	UI_COMMAND(OpenInZizeva, "Open in Zizeva", "Open the linked project in Zizeva.",
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control | EModifierKey::Alt, EKeys::O));
}

#undef LOCTEXT_NAMESPACE
