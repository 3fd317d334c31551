// Helpers Sequencer's own track editors use.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Misc/Attribute.h"

class ISequencer;
class SWidget;
class UMovieSceneSequence;
class UObject;

namespace UE::Sequencer
{
	/** How CreateOrReplaceBinding binds an object. */
	struct FCreateBindingParams
	{
		FCreateBindingParams() = default;
		FCreateBindingParams(const FString& InBindingNameOverride)
			: BindingNameOverride(InBindingNameOverride)
		{
		}

		/** The binding's name; the object's label or name when empty. */
		FString BindingNameOverride;
		/** A spawnable whose template is a copy the movie scene owns, instead of a possessable. */
		bool bSpawnable = false;
		/** The stand-in has no custom bindings: it always makes a plain spawnable or possessable. */
		bool bAllowCustomBinding = true;
	};
}

struct SEQUENCER_API FSequencerUtilities
{
	/** The outliner's add button: a "+" and the text (shown while the row is hovered or the menu is open)
	 *  that opens the menu; disabled while the Sequencer is gone or read-only. */
	static TSharedRef<SWidget> MakeAddButton(FText HoverText, FOnGetContent MenuContent, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer);
	/** The same as a button that runs OnClicked. */
	static TSharedRef<SWidget> MakeAddButton(FText HoverText, FOnClicked OnClicked, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer);

	/** Binds the object into the sequence as the parameters say (a spawnable or a possessable). The
	 *  binding's id; invalid without a sequence, a movie scene or an object. The Sequencer, when given, is
	 *  not consulted here. */
	static FGuid CreateOrReplaceBinding(TSharedPtr<ISequencer> Sequencer, UMovieSceneSequence* Sequence, UObject* Object, const UE::Sequencer::FCreateBindingParams& Params);
};
