// The frame the plugin's modal dialogs share: a panel with a 16-unit margin, the dialog's body filling the
// height, and a primary and a secondary button at the bottom right. Each dialog supplies its body and two
// button descriptions and makes its own window.
#pragma once

#include "CoreMinimal.h"
#include "Framework/SlateDelegates.h"
#include "Misc/Attribute.h"

class SButton;
class SWidget;

/** One button of a dialog. */
struct FZizevaDialogButton
{
	FText Label;
	FOnClicked OnClicked;
	TAttribute<bool> IsEnabled = true;
	TAttribute<FText> ToolTip;
};

namespace ZizevaDialog
{
	/** The panel around a vertical box: the body filling the height, the button row below it on the right. */
	TSharedRef<SWidget> MakeDialogContent(const TSharedRef<SWidget>& Body, const TSharedRef<SWidget>& ButtonRow);

	/** The app style's panel brush with a padding of 16 on every side around the content. */
	TSharedRef<SWidget> MakePanel(const TSharedRef<SWidget>& Content);

	/** The primary button left ("PrimaryButton" style) and the secondary right ("Button"), equally wide. */
	TSharedRef<SWidget> MakeButtonRow(const FZizevaDialogButton& Primary, const FZizevaDialogButton& Secondary);

	/** A button with the app style's button style of that name (the default style when it has none). */
	TSharedRef<SButton> MakeButton(const FZizevaDialogButton& Button, const FName& StyleName);
}
