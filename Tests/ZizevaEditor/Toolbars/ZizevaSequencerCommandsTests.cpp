// The plugin's Sequencer command set: one binding context, five commands in order with their texts and
// default chords, registered once.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Framework/Commands/InputBindingManager.h"
#include "Toolbars/ZizevaSequencerCommands.h"

using namespace ZizevaShellTest;

// Compares the command set with a table of expected rows in two passes with a second Register
// between them, then unregisters it and checks that both the set and its binding context are gone.
TEST_F(FEditorShellTest, TheSequencerCommandsCarryTheirTextsAndChords)
{
	struct FRow
	{
		const TCHAR* Name;
		const TCHAR* Label;
		const TCHAR* Description;
		FInputChord Chord;
	};
	const EModifierKey::Type ControlAlt = EModifierKey::Control | EModifierKey::Alt;
	// Row order matters: row N is compared with the Nth command the binding manager lists and with
	// the Nth entry of Members, so a new command needs its row and its member at the same
	// position.
	const FRow Rows[] = {
		{TEXT("AddMarkerAtPlayhead"), TEXT("Add Zizeva marker"), TEXT("Cut the span under the playhead into a new Zizeva scene."), FInputChord(EModifierKey::Shift, EKeys::M)},
		{TEXT("AddKeyAtPlayhead"), TEXT("Add Zizeva key"), TEXT("Capture the frame under the playhead as a keyframe of the marker's scene."), FInputChord(EModifierKey::Shift, EKeys::K)},
		{TEXT("RecaptureMarker"), TEXT("Recapture Zizeva marker"), TEXT("Capture the still and the keys of the selected markers again, or of the marker under the playhead."),
			FInputChord(ControlAlt, EKeys::R)},
		{TEXT("SendFrame"), TEXT("Send frame to Zizeva"), TEXT("Capture the frame under the playhead and send it to the target the Send button shows."), FInputChord(ControlAlt, EKeys::F)},
		{TEXT("SyncNow"), TEXT("Sync Zizeva markers now"), TEXT("Queue every marker and sync them to Zizeva. Only what moved is captured again."), FInputChord(ControlAlt, EKeys::Y)},
	};
	const FName Context(TEXT("ZizevaSequencer"));
	FZizevaSequencerCommands::Register();
	const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
	EXPECT_EQ(Commands.GetContextDesc().ToString(), TEXT("Zizeva markers"));
	EXPECT_EQ(Commands.GetContextParent(), NAME_None);
	EXPECT_EQ(Commands.GetStyleSetName(), FAppStyle::GetAppStyleSetName());
	// Taken before the loop, so the second pass compares against the command objects of the first
	// registration; a Register that rebuilt them would fail the pointer check.
	const TSharedPtr<FUICommandInfo> Members[] = {Commands.AddMarkerAtPlayhead, Commands.AddKeyAtPlayhead, Commands.RecaptureMarker, Commands.SendFrame, Commands.SyncNow};

	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		SCOPED_TRACE(Pass == 0 ? "registered" : "registered again");
		TArray<TSharedPtr<FUICommandInfo>> Registered;
		FInputBindingManager::Get().GetCommandInfosFromContext(Context, Registered);
		// Fatal because the loop below uses the index of Registered on Rows and Members: a sixth
		// command would read past the end of both.
		ASSERT_EQ(Registered.Num(), UE_ARRAY_COUNT(Rows));
		for (int32 Index = 0; Index < Registered.Num(); ++Index)
		{
			const FRow& Row = Rows[Index];
			SCOPED_TRACE(Str(FString(Row.Name)));
			const TSharedPtr<FUICommandInfo>& Command = Registered[Index];
			EXPECT_EQ(Command, Members[Index]);
			EXPECT_EQ(Command->GetCommandName(), FName(Row.Name));
			EXPECT_EQ(Command->GetLabel().ToString(), Row.Label);
			EXPECT_EQ(Command->GetDescription().ToString(), Row.Description);
			EXPECT_EQ(Command->GetUserInterfaceType(), EUserInterfaceActionType::Button);
			EXPECT_EQ(Command->GetDefaultChord(EMultipleKeyBindingIndex::Primary), Row.Chord);
			EXPECT_FALSE(Command->GetDefaultChord(EMultipleKeyBindingIndex::Secondary).IsValidChord());
			// Passing true searches the default chords instead of the active ones, so a user's
			// remapped keys cannot change the result. Two commands sharing a chord would also show
			// up here.
			EXPECT_EQ(FInputBindingManager::Get().FindCommandInContext(Context, Row.Chord, true), Command);
		}
		// After pass 0 this sets up the "registered again" pass, where duplicates would raise the
		// count above five.
		FZizevaSequencerCommands::Register();
	}
	FZizevaSequencerCommands::Unregister();
	EXPECT_FALSE(FZizevaSequencerCommands::IsRegistered());
	EXPECT_FALSE(FInputBindingManager::Get().GetContextByName(Context).IsValid());
}
