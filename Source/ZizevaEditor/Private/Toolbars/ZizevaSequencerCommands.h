// The plugin's Sequencer commands: one binding context "ZizevaSequencer" with the five marker actions and
// their default chords. The marker track editor maps them to actions in each Sequencer's command list; the
// Sequencer toolbar and menus show them through that list.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/Commands.h"

class FZizevaSequencerCommands : public TCommands<FZizevaSequencerCommands>
{
public:
	FZizevaSequencerCommands();

	virtual void RegisterCommands() override;

	/** Shift+M */
	TSharedPtr<FUICommandInfo> AddMarkerAtPlayhead;
	/** Shift+K */
	TSharedPtr<FUICommandInfo> AddKeyAtPlayhead;
	/** Ctrl+Alt+R */
	TSharedPtr<FUICommandInfo> RecaptureMarker;
	/** Ctrl+Alt+F */
	TSharedPtr<FUICommandInfo> SendFrame;
	/** Ctrl+Alt+Y */
	TSharedPtr<FUICommandInfo> SyncNow;
};
