// The link flow's shared pieces that the rest of the editor uses.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class UMovieSceneZizevaTrack;
struct FZizevaEditorServices;

namespace ZizevaLinkFlow
{
	/**
	 * The marker track of the sequence the holder's Sequencer shows (the focused one, which may be a
	 * sub-sequence); null without a holder, a live Sequencer, a focused sequence or a marker track. Adds nothing.
	 */
	UMovieSceneZizevaTrack* GetFocusedZizevaTrack(const TSharedPtr<FZizevaEditorServices>& Services);

	/**
	 * Opens the project's page in the system browser: "<web base>/editor/<project>", then "?view=<view>" when a
	 * view is given, or "?view=<view or script>&doc=<document>" when a document is given. Nothing for an empty
	 * project id. The values are percent-encoded; an environment without an http(s) web address, or a project id
	 * that is a dot segment, opens nothing and says so in a warning.
	 */
	void OpenProjectPage(const FString& ProjectId, const FString& DocumentId, const FString& View);

	/** Opens "<web base>/editor/<project>#s=<scene>" (no fragment without a scene), under the same rules. */
	void OpenScenePage(const FString& ProjectId, const FString& SceneId);
}
