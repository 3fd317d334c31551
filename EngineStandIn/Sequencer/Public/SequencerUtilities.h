// Helpers Sequencer's own track editors use.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Misc/Attribute.h"

class ISequencer;
class SWidget;

struct SEQUENCER_API FSequencerUtilities
{
	/** The outliner's add button: a "+" and the text (shown while the row is hovered or the menu is open)
	 *  that opens the menu; disabled while the Sequencer is gone or read-only. */
	static TSharedRef<SWidget> MakeAddButton(FText HoverText, FOnGetContent MenuContent, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer);
	/** The same as a button that runs OnClicked. */
	static TSharedRef<SWidget> MakeAddButton(FText HoverText, FOnClicked OnClicked, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer);
};
