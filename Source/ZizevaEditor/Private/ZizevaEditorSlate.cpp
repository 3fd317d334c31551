/*
 * Makes icons from the app's or the plugin's style set and turns a flag into widget visibility.
 */
#include "ZizevaEditorSlate.h"

#include "Styling/AppStyle.h"
#include "ZizevaStyle.h"

FSlateIcon ZizevaEditorSlate::AppIcon(const TCHAR* Name)
{
	return FSlateIcon(FAppStyle::GetAppStyleSetName(), Name);
}

FSlateIcon ZizevaEditorSlate::ZizevaIcon(const TCHAR* Name)
{
	return FSlateIcon(FZizevaStyle::GetStyleSetName(), Name);
}

EVisibility ZizevaEditorSlate::VisibleWhen(bool bVisible)
{
	// Collapsed, unlike Hidden, takes up no layout space.
	return bVisible ? EVisibility::Visible : EVisibility::Collapsed;
}
