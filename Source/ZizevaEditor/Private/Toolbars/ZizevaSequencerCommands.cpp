#include "Toolbars/ZizevaSequencerCommands.h"

#include "Styling/AppStyle.h"

#define LOCTEXT_NAMESPACE "ZizevaSequencerCommands"

FZizevaSequencerCommands::FZizevaSequencerCommands()
	: TCommands<FZizevaSequencerCommands>(FName(TEXT("ZizevaSequencer")), LOCTEXT("ContextDescription", "Zizeva markers"), NAME_None, FAppStyle::GetAppStyleSetName())
{
}

void FZizevaSequencerCommands::RegisterCommands()
{
	UI_COMMAND(AddMarkerAtPlayhead, "Add Zizeva marker", "Cut the span under the playhead into a new Zizeva scene.",
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Shift, EKeys::M));
	UI_COMMAND(AddKeyAtPlayhead, "Add Zizeva key", "Capture the frame under the playhead as a keyframe of the marker's scene.",
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Shift, EKeys::K));
	UI_COMMAND(RecaptureMarker, "Recapture Zizeva marker", "Capture the still and the keys of the selected markers again, or of the marker under the playhead.",
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control | EModifierKey::Alt, EKeys::R));
	UI_COMMAND(SendFrame, "Send frame to Zizeva", "Capture the frame under the playhead and send it to the target the Send button shows.",
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control | EModifierKey::Alt, EKeys::F));
	UI_COMMAND(SyncNow, "Sync Zizeva markers now", "Queue every marker and sync them to Zizeva. Only what moved is captured again.",
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control | EModifierKey::Alt, EKeys::Y));
}

#undef LOCTEXT_NAMESPACE
