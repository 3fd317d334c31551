#include "Shared/ZizevaEditorSlate.h"

#include "Fonts/FontMeasure.h"
#include "Framework/Application/SlateApplication.h"
#include "Rendering/SlateRenderer.h"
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

FSlateFontMeasure& ZizevaEditorSlate::FontMeasure()
{
	static const TSharedRef<FSlateFontMeasure> Fallback = FSlateFontMeasure::Create();
	const FSlateRenderer* Renderer = FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetRenderer() : nullptr;
	return Renderer != nullptr ? *Renderer->GetFontMeasureService() : *Fallback;
}

EVisibility ZizevaEditorSlate::VisibleWhen(bool bVisible)
{
	return bVisible ? EVisibility::Visible : EVisibility::Collapsed;
}
