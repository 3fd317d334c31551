// The capture configuration: which marker track's capture settings apply while Sequencer is open, the
// passes and switches the next capture uses (host-command passes, then the track's own settings, then the
// project's), the five undoable edits of a track's settings, and the "Capture" section of the Zizeva menu.
// Game thread only; nothing here keeps state.
#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Textures/SlateIcon.h"
#include "ZizevaProjectSettings.h"

class FMenuBuilder;
class UMovieSceneSequence;
class UMovieSceneZizevaTrack;
struct FZizevaEditorServices;

namespace ZizevaCaptureConfig
{
	/** Pass ids in stored order (equal when equal ignoring case) and the three switches. */
	struct FConfig
	{
		TArray<FString> Passes;
		FZizevaCaptureSwitches Switches;
	};

	/** One known pass: its id, menu label and icon brush of the plugin's style set. */
	struct FPassInfo
	{
		FString Id;
		FText Label;
		FName IconName;
	};

	/** The linked focused track, else the linked root track, else the focused track (which may be null). */
	UMovieSceneZizevaTrack* PickTrack(UMovieSceneZizevaTrack* FocusedTrack, UMovieSceneZizevaTrack* RootTrack);
	/** The pick for the holder's Sequencer; null without a holder or a live Sequencer. Looks again each call. */
	UMovieSceneZizevaTrack* ActiveTrack(const TSharedPtr<FZizevaEditorServices>& Services);

	/** The project's capture passes and switches. */
	FConfig ProjectDefaults();
	/** The project values, replaced by the track's own settings, the passes then by non-empty host-command passes. */
	FConfig Resolve(TConstArrayView<FString> HostCommandPasses, const UMovieSceneZizevaTrack* Track, const FConfig& Project);
	/** The track's effective settings, without host-command passes. */
	FConfig EffectivePasses(const UMovieSceneZizevaTrack* Track);
	/** The effective settings of the sequence's marker track, without host-command passes. */
	FConfig EffectivePassesForSequence(const UMovieSceneSequence* Sequence);
	/** The settings of the next capture in the holder's Sequencer, host-command passes included. */
	FConfig EffectiveSwitches(const TSharedPtr<FZizevaEditorServices>& Services);

	/** "beauty", "depth", "object_id", "clay", in that order. */
	TArray<FPassInfo> KnownPasses();
	/** The known passes but "beauty". */
	TArray<FString> ToggleablePasses();
	/** How many of the toggleable passes the list holds, 0 to 3. */
	int32 CountToggleablePasses(const TArray<FString>& Passes);

	/** In one transaction titled Title: the track's effective settings, changed by Edit, stored as its own. */
	void WriteTrackSettings(UMovieSceneZizevaTrack* Track, const FText& Title, TFunctionRef<void(FConfig&)> Edit);
	/** Removes the pass, or appends it when absent; "beauty" is never toggled. */
	void TogglePass(UMovieSceneZizevaTrack* Track, const FString& Pass);
	/** Clears "depth", "object_id" and "clay" when all three are there, else appends the missing ones. */
	void ToggleAllPasses(UMovieSceneZizevaTrack* Track);
	/** Flips switch 0 (fade), 1 (motion blur) or 2 (depth of field). */
	void ToggleSwitch(UMovieSceneZizevaTrack* Track, int32 SwitchIndex);
	/** An inheriting track stores the project values as its own. */
	void UseSequenceSettings(UMovieSceneZizevaTrack* Track);
	/** A track with its own settings inherits the project's again. */
	void UseProjectDefaults(UMovieSceneZizevaTrack* Track);

	// The menu

	/** Adds the section "ZizevaCapture": the two radio entries and the passes and switches submenus. */
	void BuildMenu(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services);
	void BuildPassesMenu(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services);
	void BuildSwitchesMenu(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services);
	void AddSwitchEntry(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services, const FText& Label, const FText& BaseTooltip, int32 SwitchIndex);
	/** Why the menu cannot edit, or empty. */
	FText UnavailableReason(const TSharedPtr<FZizevaEditorServices>& Services);
	/** The tooltip of an editing entry: the reason, else the base with a note while the track inherits. */
	TAttribute<FText> MakeEditTooltip(const TWeakPtr<FZizevaEditorServices>& Services, const FText& BaseTooltip);
	FSlateIcon StyleIcon(FName BrushName);
}
