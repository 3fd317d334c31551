// What the scripting library's editor automation keeps between calls (the popups it opened and a count of its
// dismissals), and the library's lookup of the track editor that shows a sequence.
#pragma once

#include "CoreMinimal.h"

class FZizevaTrackEditor;
class IMenu;
class SMenuAnchor;
class SWindow;
class UMovieSceneSequence;

namespace ZizevaEditorLibrary
{
	/** A menu or dialog the library opened; exactly one of the three is set. Weak: a popup a person closed
	 *  leaves a dead record until the next DismissAll. */
	struct FZizevaOpenedPopup
	{
		/** A combo button or menu anchor the library opened. */
		TWeakPtr<SMenuAnchor> Anchor;
		/** A menu the library pushed. */
		TWeakPtr<IMenu> Menu;
		/** A dialog window the library opened. */
		TWeakPtr<SWindow> Window;
	};

	/** The popups the library opened, oldest first; module-wide, made on first use. Only DismissAll empties it.
	 *  Game thread only. */
	TArray<FZizevaOpenedPopup>& OpenedPopups();

	/** Raised by 1 by every DismissAll; a dialog window that arrives after a change closes itself. Game thread only. */
	int32& DismissGeneration();

	/** The track editor of the Sequencer that shows the sequence both as its root and as its focused sequence. */
	TSharedPtr<FZizevaTrackEditor> FindTrackEditorFor(const UMovieSceneSequence* Sequence);
}
