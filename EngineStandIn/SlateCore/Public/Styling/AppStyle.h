// FAppStyle: the application's style set (the editor style), with lookups by name.
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"

// Forwards static lookups to the style set that Get() returns at the time of the call, so callers
// need no style reference of their own. After the application's set is changed, the next lookup
// goes to the new one, while references and pointers obtained earlier still refer to what they
// were taken from.
class SLATECORE_API FAppStyle
{
public:
	static const ISlateStyle& Get();
	static const FName GetAppStyleSetName();
	/** Makes another registered style set the application's (tests restore the default with NAME_None). */
	static void SetAppStyleSetName(const FName& InName);
	static void SetAppStyleSet(const ISlateStyle& InStyle);

	// Passes no default value on, so a missing name gives the style type's own GetDefault().
	template <typename WidgetStyleType>
	static const WidgetStyleType& GetWidgetStyle(FName PropertyName, const ANSICHAR* Specifier = nullptr)
	{
		return Get().GetWidgetStyle<WidgetStyleType>(PropertyName, Specifier);
	}

	// This getter and the others without a fallback parameter rely on the default arguments
	// declared in ISlateStyle; call through Get() to supply another fallback.
	static float GetFloat(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetFloat(PropertyName, Specifier); }
	static FVector2D GetVector(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetVector(PropertyName, Specifier); }
	static const FLinearColor& GetColor(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetColor(PropertyName, Specifier); }
	static const FSlateColor GetSlateColor(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetSlateColor(PropertyName, Specifier); }
	static const FMargin& GetMargin(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetMargin(PropertyName, Specifier); }
	static const FSlateBrush* GetBrush(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetBrush(PropertyName, Specifier); }
	// Pass nullptr as DefaultBrush to be able to tell a missing brush from a found one.
	static const FSlateBrush* GetOptionalBrush(FName PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateBrush* const DefaultBrush = FStyleDefaults::GetNoBrush())
	{
		return Get().GetOptionalBrush(PropertyName, Specifier, DefaultBrush);
	}
	static const FSlateBrush* GetDefaultBrush() { return Get().GetDefaultBrush(); }
	static FSlateFontInfo GetFontStyle(FName PropertyName, const ANSICHAR* Specifier = nullptr) { return Get().GetFontStyle(PropertyName, Specifier); }
};
