// The plugin's level editor commands: one binding context "ZizevaLevel" under the level editor's, with sending
// the viewport, opening a linked sequence and opening the linked project (Ctrl+Alt+O). The level toolbar maps
// them into the level editor's global command list and shows them on its buttons.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/Commands.h"

class FZizevaLevelCommands : public TCommands<FZizevaLevelCommands>
{
public:
	FZizevaLevelCommands();

	virtual void RegisterCommands() override;

	TSharedPtr<FUICommandInfo> SendViewport;
	TSharedPtr<FUICommandInfo> QuickOpen;
	/** Ctrl+Alt+O */
	TSharedPtr<FUICommandInfo> OpenInZizeva;
};
