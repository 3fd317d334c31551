// Small Slate helpers the editor's menus, toolbars and painted widgets share.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Visibility.h"
#include "Textures/SlateIcon.h"

namespace ZizevaEditorSlate
{
	/** An icon of the engine's own style set. */
	FSlateIcon AppIcon(const TCHAR* Name);
	/** An icon of the plugin's style set. */
	FSlateIcon ZizevaIcon(const TCHAR* Name);
	/** Visible, or collapsed. */
	EVisibility VisibleWhen(bool bVisible);
}
