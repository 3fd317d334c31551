// Helpers Sequencer's own track editors use.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Misc/Attribute.h"

class ISequencer;
class SWidget;
class UMovieSceneSequence;
class UObject;

struct SEQUENCER_API FSequencerUtilities
{
	/** The outliner's add button: a "+" and the text (shown while the row is hovered or the menu is open)
	 *  that opens the menu; disabled while the Sequencer is gone or read-only. */
	static TSharedRef<SWidget> MakeAddButton(FText HoverText, FOnGetContent MenuContent, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer);
	/** The same as a button that runs OnClicked. */
	static TSharedRef<SWidget> MakeAddButton(FText HoverText, FOnClicked OnClicked, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer);

	/** Binds the object into the sequence under the name (the object's label or name when empty): as a spawnable
	 *  whose template is a copy the movie scene owns, or as a possessable of the object. The binding's id;
	 *  invalid without a sequence, a movie scene or an object. The Sequencer, when given, is not consulted here. */
	static FGuid CreateOrReplaceBinding(TSharedPtr<ISequencer> Sequencer, UMovieSceneSequence* Sequence, UObject* InObject, bool bSpawnable, const FString& InName = FString());
};
