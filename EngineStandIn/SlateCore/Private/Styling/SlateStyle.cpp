/*
 * Stores named style values in style sets, keeps a registry of those sets by name, and resolves
 * icons through it. A lookup joins the property name with an optional specifier, searches the map
 * of the wanted kind and, on a miss, falls back to a default, so callers can paint with an
 * incomplete set. A set owns its brushes, whereas the registry holds bare pointers, so a
 * registered set has to stay alive until it is unregistered. Icons carry names, not brushes, and
 * go back to the registry when a brush is asked for.
 */
#include "Styling/SlateStyle.h"

#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Logging/LogMacros.h"
#include "Misc/Paths.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateIconFinder.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/SlateTypes.h"
#include "Textures/SlateIcon.h"
#include "UObject/Class.h"

#include "SlateStyleDefaults.h"

DEFINE_LOG_CATEGORY_STATIC(LogSlateStyle, Log, All);

// Widget style type names and defaults.

#define STANDIN_DEFINE_WIDGET_STYLE(StyleType) \
	const FName StyleType::TypeName(TEXT(#StyleType)); \
	const StyleType& StyleType::GetDefault() \
	{ \
		static const StyleType Default; \
		return Default; \
	}

// The macro turns the type's own name into its TypeName, so FButtonStyle::TypeName reads
// "FButtonStyle"; GetWidgetStyleInternal compares that name before it hands a style out.
// GetDefault builds one instance on the first call and returns that same object afterwards.
STANDIN_DEFINE_WIDGET_STYLE(FTextBlockStyle)
STANDIN_DEFINE_WIDGET_STYLE(FButtonStyle)
STANDIN_DEFINE_WIDGET_STYLE(FCheckBoxStyle)
STANDIN_DEFINE_WIDGET_STYLE(FEditableTextStyle)
STANDIN_DEFINE_WIDGET_STYLE(FEditableTextBoxStyle)
STANDIN_DEFINE_WIDGET_STYLE(FSpinBoxStyle)
STANDIN_DEFINE_WIDGET_STYLE(FProgressBarStyle)
STANDIN_DEFINE_WIDGET_STYLE(FComboButtonStyle)
STANDIN_DEFINE_WIDGET_STYLE(FComboBoxStyle)
STANDIN_DEFINE_WIDGET_STYLE(FTableRowStyle)
STANDIN_DEFINE_WIDGET_STYLE(FTableColumnHeaderStyle)
STANDIN_DEFINE_WIDGET_STYLE(FHeaderRowStyle)
STANDIN_DEFINE_WIDGET_STYLE(FSplitterStyle)
STANDIN_DEFINE_WIDGET_STYLE(FScrollBoxStyle)
STANDIN_DEFINE_WIDGET_STYLE(FSearchBoxStyle)
STANDIN_DEFINE_WIDGET_STYLE(FSegmentedControlStyle)
STANDIN_DEFINE_WIDGET_STYLE(FWindowStyle)
STANDIN_DEFINE_WIDGET_STYLE(FDockTabStyle)

#undef STANDIN_DEFINE_WIDGET_STYLE

// Defaults of missing names.

const FSlateBrush* FStyleDefaults::GetNoBrush()
{
	// The static lifetime matters, because style sets keep this pointer as their fallback brush.
	// It must not be passed to FSlateStyleSet::Set, which would take ownership and later delete
	// it.
	static const FSlateImageBrush DefaultBrush(FName(TEXT("Default")), FVector2D(16.0, 16.0), FLinearColor::White, ESlateBrushTileType::Both);
	return &DefaultBrush;
}

const FLinearColor& FStyleDefaults::GetColor()
{
	static const FLinearColor DefaultColor = FLinearColor::White;
	return DefaultColor;
}

const FMargin& FStyleDefaults::GetMargin()
{
	static const FMargin DefaultMargin(0.0f);
	return DefaultMargin;
}

const FSlateFontInfo& FStyleDefaults::GetFontInfo()
{
	static const FSlateFontInfo DefaultFont = FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), FCoreStyle::RegularTextSize);
	return DefaultFont;
}

// Adds no separator of its own, so the specifier has to bring its dot: "Button" with ".Hovered"
// gives "Button.Hovered". A null specifier leaves the name as it is.
FName ISlateStyle::Join(FName First, const ANSICHAR* Second)
{
	if (Second == nullptr)
	{
		return First;
	}
	return FName(*(First.ToString() + FString(Second)));
}

FName ISlateStyle::Join(FName First, FName Second)
{
	// An empty FName prints as "None", so without this test "Button" would become "ButtonNone".
	if (Second.IsNone())
	{
		return First;
	}
	return FName(*(First.ToString() + Second.ToString()));
}

// Style sets.

FSlateStyleSet::FSlateStyleSet(const FName& InStyleSetName)
	: StyleSetName(InStyleSetName)
	, DefaultBrush(FStyleDefaults::GetNoBrush())
{
}

// The set owns the brushes handed to Set, so each one must be its own heap allocation that no
// other set holds.
FSlateStyleSet::~FSlateStyleSet()
{
	for (TPair<FName, FSlateBrush*>& Pair : BrushResources)
	{
		delete Pair.Value;
	}
}

FString FSlateStyleSet::RootToContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension)
{
	return RootToContentDir(FString(RelativePath), Extension);
}

FString FSlateStyleSet::RootToContentDir(const WIDECHAR* RelativePath, const TCHAR* Extension)
{
	return RootToContentDir(FString(RelativePath), Extension);
}

// The extension is appended as given, dot included: with a content root of "Content", the path
// "Icons/Add" and ".png" give "Content/Icons/Add.png".
FString FSlateStyleSet::RootToContentDir(const FString& RelativePath, const TCHAR* Extension)
{
	return (ContentRootDir / RelativePath) + Extension;
}

FString FSlateStyleSet::RootToContentDir(const FString& RelativePath)
{
	return ContentRootDir / RelativePath;
}

FString FSlateStyleSet::RootToCoreContentDir(const FString& RelativePath, const TCHAR* Extension)
{
	return (CoreContentRootDir / RelativePath) + Extension;
}

// Takes ownership of InBrush. Replacing a name deletes the old brush, which invalidates the
// pointers that earlier GetBrush calls returned for it.
void FSlateStyleSet::Set(const FName PropertyName, FSlateBrush* InBrush)
{
	if (FSlateBrush** Existing = BrushResources.Find(PropertyName))
	{
		// Setting the same pointer again must not delete it, or the map would keep a dangling
		// brush.
		if (*Existing != InBrush)
		{
			delete *Existing;
		}
		*Existing = InBrush;
		return;
	}
	BrushResources.Add(PropertyName, InBrush);
}

void FSlateStyleSet::LogMissingResource(const TCHAR* Kind, const FName& PropertyName) const
{
	// Widgets can ask for the same name on each paint, so a miss is logged once per name. The
	// record is keyed by name alone: after a missing float "A.B", a missing brush "A.B" in this
	// set stays silent.
	if (!MissingResources.Contains(PropertyName))
	{
		MissingResources.Add(PropertyName);
		UE_LOG(LogSlateStyle, Log, TEXT("Unable to find %s '%s' in style set '%s'."), Kind, *PropertyName.ToString(), *StyleSetName.ToString());
	}
}

float FSlateStyleSet::GetFloat(const FName PropertyName, const ANSICHAR* Specifier, float DefaultValue, const ISlateStyle* RequestingStyle) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (const float* Value = FloatValues.Find(Name))
	{
		return *Value;
	}
	LogMissingResource(TEXT("Float"), Name);
	return DefaultValue;
}

FVector2D FSlateStyleSet::GetVector(const FName PropertyName, const ANSICHAR* Specifier, FVector2D DefaultValue, const ISlateStyle* RequestingStyle) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (const FVector2D* Value = Vector2DValues.Find(Name))
	{
		return *Value;
	}
	LogMissingResource(TEXT("Vector"), Name);
	return DefaultValue;
}

// The reference points either into the map or at the caller's DefaultValue, so a result that came
// from a temporary default must not be kept beyond the calling expression.
const FLinearColor& FSlateStyleSet::GetColor(const FName PropertyName, const ANSICHAR* Specifier, const FLinearColor& DefaultValue, const ISlateStyle* RequestingStyle) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (const FLinearColor* Value = ColorValues.Find(Name))
	{
		return *Value;
	}
	LogMissingResource(TEXT("Color"), Name);
	return DefaultValue;
}

const FSlateColor FSlateStyleSet::GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier, const FSlateColor& DefaultValue, const ISlateStyle* RequestingStyle) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (const FSlateColor* Value = SlateColorValues.Find(Name))
	{
		return *Value;
	}
	// A linear colour under the same name also answers, wrapped as a slate colour. The slate
	// colour wins when both are set.
	if (const FLinearColor* Value = ColorValues.Find(Name))
	{
		return FSlateColor(*Value);
	}
	LogMissingResource(TEXT("SlateColor"), Name);
	return DefaultValue;
}

const FMargin& FSlateStyleSet::GetMargin(const FName PropertyName, const ANSICHAR* Specifier, const FMargin& DefaultValue, const ISlateStyle* RequestingStyle) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (const FMargin* Value = MarginValues.Find(Name))
	{
		return *Value;
	}
	LogMissingResource(TEXT("Margin"), Name);
	return DefaultValue;
}

const FSlateBrush* FSlateStyleSet::GetBrush(const FName PropertyName, const ANSICHAR* Specifier, const ISlateStyle* RequestingStyle) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (FSlateBrush* const* Brush = BrushResources.Find(Name))
	{
		return *Brush;
	}
	LogMissingResource(TEXT("Brush"), Name);
	return DefaultBrush;
}

// Logs nothing on a miss and returns the caller's fallback, null included, which lets the icon
// code probe for a name without filling the log.
const FSlateBrush* FSlateStyleSet::GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier, const FSlateBrush* const InDefaultBrush) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (FSlateBrush* const* Brush = BrushResources.Find(Name))
	{
		return *Brush;
	}
	return InDefaultBrush;
}

FSlateFontInfo FSlateStyleSet::GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier) const
{
	const FName Name = Join(PropertyName, Specifier);
	if (const FSlateFontInfo* Font = FontInfoResources.Find(Name))
	{
		return *Font;
	}
	LogMissingResource(TEXT("Font"), Name);
	return FStyleDefaults::GetFontInfo();
}

TArray<FName> FSlateStyleSet::GetBrushNames() const
{
	TArray<FName> Names;
	for (const TPair<FName, FSlateBrush*>& Pair : BrushResources)
	{
		Names.Add(Pair.Key);
	}
	// Map order depends on earlier insertions and removals, so sorting by text gives a stable
	// list.
	Names.Sort([](const FName& A, const FName& B) { return A.ToString() < B.ToString(); });
	return Names;
}

const FSlateWidgetStyle* FSlateStyleSet::GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName, const FSlateWidgetStyle* DefaultStyle, bool bWarnIfNotFound) const
{
	if (const TSharedRef<FSlateWidgetStyle>* Style = WidgetStyleValues.Find(StyleName))
	{
		// A matching name does not prove the type. A button style found under a name that was
		// asked for as a text style yields null, since a cast to the wrong type would read
		// unrelated memory.
		if ((*Style)->GetTypeName() == DesiredTypeName)
		{
			return &Style->Get();
		}
		UE_LOG(LogSlateStyle, Log, TEXT("The widget style '%s' is not of type %s."), *StyleName.ToString(), *DesiredTypeName.ToString());
		return nullptr;
	}
	if (bWarnIfNotFound)
	{
		LogMissingResource(*DesiredTypeName.ToString(), StyleName);
	}
	return nullptr;
}

// The registry.

namespace
{
	TMap<FName, const ISlateStyle*>& RegisteredStyles()
	{
		static TMap<FName, const ISlateStyle*> Styles;
		return Styles;
	}
}

void FSlateStyleRegistry::RegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	// The built-in sets go in first, so another set named "CoreStyle" meets the duplicate check
	// instead of taking that name. While those two are being registered, this call returns at
	// once.
	UE::SlateStyleDefaults::EnsureDefaultStyles();
	const FName Name = InSlateStyle.GetStyleSetName();
	// A duplicate name is reported and the first registration stays in place.
	if (!ensureMsgf(!RegisteredStyles().Contains(Name), TEXT("A style set named '%s' is already registered"), *Name.ToString()))
	{
		return;
	}
	RegisteredStyles().Add(Name, &InSlateStyle);
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const ISlateStyle& InSlateStyle)
{
	const FName Name = InSlateStyle.GetStyleSetName();
	const ISlateStyle* const* Found = RegisteredStyles().Find(Name);
	// The pointer is compared as well as the name, so a set that was refused as a duplicate cannot
	// remove the one that holds the name.
	if (Found != nullptr && *Found == &InSlateStyle)
	{
		RegisteredStyles().Remove(Name);
	}
}

void FSlateStyleRegistry::UnRegisterSlateStyle(const FName StyleSetName)
{
	RegisteredStyles().Remove(StyleSetName);
}

const ISlateStyle* FSlateStyleRegistry::FindSlateStyle(const FName& InSlateStyleName)
{
	UE::SlateStyleDefaults::EnsureDefaultStyles();
	const ISlateStyle* const* Found = RegisteredStyles().Find(InSlateStyleName);
	return Found != nullptr ? *Found : nullptr;
}

// Returns false when Iter stopped the walk and true when it ran to the end. Iter must not register
// or unregister sets, as that changes the map being walked.
bool FSlateStyleRegistry::IterateAllStyles(const TFunctionRef<bool(const ISlateStyle&)>& Iter)
{
	UE::SlateStyleDefaults::EnsureDefaultStyles();
	for (const TPair<FName, const ISlateStyle*>& Pair : RegisteredStyles())
	{
		if (!Iter(*Pair.Value))
		{
			return false;
		}
	}
	return true;
}

// Icons.

FSlateIcon::FSlateIcon() = default;

// Without a small name one is derived: "ClassIcon.Actor" gives "ClassIcon.Actor.Small". No brush
// is looked up here, so the icon counts as set even when its names match nothing.
FSlateIcon::FSlateIcon(const FName InStyleSetName, const FName InStyleName, const FName InSmallStyleName, const FName InStatusOverlayStyleName)
	: StyleSetName(InStyleSetName)
	, StyleName(InStyleName)
	, SmallStyleName(InSmallStyleName.IsNone() ? ISlateStyle::Join(InStyleName, ".Small") : InSmallStyleName)
	, StatusOverlayStyleName(InStatusOverlayStyleName)
	, bIsSet(true)
{
}

const ISlateStyle* FSlateIcon::GetStyleSet() const
{
	return FSlateStyleRegistry::FindSlateStyle(StyleSetName);
}

const FSlateBrush* FSlateIcon::GetIcon() const
{
	const ISlateStyle* StyleSet = GetStyleSet();
	return StyleSet != nullptr ? StyleSet->GetBrush(StyleName) : FStyleDefaults::GetNoBrush();
}

const FSlateBrush* FSlateIcon::GetSmallIcon() const
{
	const ISlateStyle* StyleSet = GetStyleSet();
	if (StyleSet == nullptr)
	{
		return FStyleDefaults::GetNoBrush();
	}
	// The normal brush stands in when there is no small one. It is an argument, so it is looked up
	// in either case.
	return StyleSet->GetOptionalBrush(SmallStyleName, nullptr, StyleSet->GetBrush(StyleName));
}

const FSlateBrush* FSlateIcon::GetOptionalIcon() const
{
	const ISlateStyle* StyleSet = GetStyleSet();
	return StyleSet != nullptr ? StyleSet->GetOptionalBrush(StyleName, nullptr, nullptr) : nullptr;
}

const FSlateBrush* FSlateIcon::GetOptionalSmallIcon() const
{
	const ISlateStyle* StyleSet = GetStyleSet();
	return StyleSet != nullptr ? StyleSet->GetOptionalBrush(SmallStyleName, nullptr, nullptr) : nullptr;
}

FSlateIcon FSlateIconFinder::FindIcon(const FName& InIconName)
{
	FSlateIcon Result;
	const FName AppStyleName = FAppStyle::GetAppStyleSetName();
	// The application style is asked first, so it wins over other registered sets that have the
	// same icon name.
	if (FAppStyle::Get().GetOptionalBrush(InIconName, nullptr, nullptr) != nullptr)
	{
		return FSlateIcon(AppStyleName, InIconName);
	}
	FSlateStyleRegistry::IterateAllStyles([&](const ISlateStyle& Style) {
		if (Style.GetOptionalBrush(InIconName, nullptr, nullptr) != nullptr)
		{
			Result = FSlateIcon(Style.GetStyleSetName(), InIconName);
			// False ends the walk at the first match. Without a match Result stays unset, which
			// callers test with IsSet().
			return false;
		}
		return true;
	});
	return Result;
}

FSlateIcon FSlateIconFinder::FindCustomIconForClass(const UClass* InClass, const TCHAR* StyleBasePath, const FName& InDefaultName)
{
	// Climbs from the class through its parents until a name matches, so a subclass of PointLight
	// without an icon of its own gets "ClassIcon.PointLight". A null class skips the loop and gets
	// the default.
	for (const UClass* Class = InClass; Class != nullptr; Class = Class->GetSuperClass())
	{
		const FSlateIcon Icon = FindIcon(FName(*FString::Printf(TEXT("%s.%s"), StyleBasePath, *Class->GetName())));
		if (Icon.IsSet())
		{
			return Icon;
		}
	}
	if (!InDefaultName.IsNone())
	{
		// The default name is not probed, so the returned icon is set whether or not the
		// application style has that brush.
		return FSlateIcon(FAppStyle::GetAppStyleSetName(), InDefaultName);
	}
	return FSlateIcon(FAppStyle::GetAppStyleSetName(), FName(*FString::Printf(TEXT("%s.Default"), StyleBasePath)));
}

FSlateIcon FSlateIconFinder::FindIconForClass(const UClass* InClass, const FName& InDefaultName)
{
	return FindCustomIconForClass(InClass, TEXT("ClassIcon"), InDefaultName);
}

const FSlateBrush* FSlateIconFinder::FindIconBrushForClass(const UClass* InClass, const FName& InDefaultName)
{
	return FindIconForClass(InClass, InDefaultName).GetIcon();
}
