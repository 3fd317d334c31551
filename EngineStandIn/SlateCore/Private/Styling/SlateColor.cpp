/*
 * Resolves style colours and the brushes that use them. MakeDefault supplies the built-in values,
 * ColorTable holds the live copy, and FStandInSlateStyle changes or restores that copy. An
 * FSlateColor that uses the table is looked up at each call of GetSpecifiedColor, so a changed
 * entry shows in colours created earlier. GetColor adds the rules that take the foreground from a
 * widget style instead, and a brush's tint goes through it.
 */
#include "Styling/SlateColor.h"

#include "StandIn/StandInSlateStyle.h"
#include "Styling/SlateBrush.h"
#include "Styling/WidgetStyle.h"

namespace
{
	// The stand-in's dark theme (values of our own choosing), indexed by EStyleColor.
	FLinearColor MakeDefault(EStyleColor Color)
	{
		// There is no default label, so a compiler that checks enum switches can point out an
		// enumerator without a colour. A new enumerator needs a case here and, to be reachable by
		// name, a constant in FStyleColors.
		switch (Color)
		{
		case EStyleColor::Black: return FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
		case EStyleColor::Background: return FLinearColor(0.015f, 0.015f, 0.015f, 1.0f);
		case EStyleColor::Title: return FLinearColor(0.02f, 0.02f, 0.02f, 1.0f);
		case EStyleColor::WindowBorder: return FLinearColor(0.05f, 0.05f, 0.05f, 1.0f);
		case EStyleColor::Foldout: return FLinearColor(0.03f, 0.03f, 0.03f, 1.0f);
		// The same value as Recessed, but a separate entry, so either can be changed alone.
		case EStyleColor::Input: return FLinearColor(0.01f, 0.01f, 0.01f, 1.0f);
		case EStyleColor::InputOutline: return FLinearColor(0.1f, 0.1f, 0.1f, 1.0f);
		case EStyleColor::Recessed: return FLinearColor(0.01f, 0.01f, 0.01f, 1.0f);
		case EStyleColor::Panel: return FLinearColor(0.025f, 0.025f, 0.025f, 1.0f);
		case EStyleColor::Header: return FLinearColor(0.035f, 0.035f, 0.035f, 1.0f);
		case EStyleColor::Dropdown: return FLinearColor(0.04f, 0.04f, 0.04f, 1.0f);
		case EStyleColor::DropdownOutline: return FLinearColor(0.12f, 0.12f, 0.12f, 1.0f);
		case EStyleColor::Hover: return FLinearColor(0.06f, 0.06f, 0.06f, 1.0f);
		case EStyleColor::Hover2: return FLinearColor(0.12f, 0.12f, 0.12f, 1.0f);
		case EStyleColor::White: return FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
		// Full white at a quarter of the opacity; the colour channels are not dimmed.
		case EStyleColor::White25: return FLinearColor(1.0f, 1.0f, 1.0f, 0.25f);
		// Select and AccentBlue start with this same value. They are separate entries, so
		// overriding one with SetStyleColor leaves the other two unchanged.
		case EStyleColor::Highlight: return FLinearColor(0.02f, 0.33f, 0.8f, 1.0f);
		case EStyleColor::Primary: return FLinearColor(0.02f, 0.26f, 0.72f, 1.0f);
		// Hover is brighter than Primary and press is darker: green goes from 0.26 to 0.36 on
		// hover and to 0.18 on press.
		case EStyleColor::PrimaryHover: return FLinearColor(0.04f, 0.36f, 0.9f, 1.0f);
		case EStyleColor::PrimaryPress: return FLinearColor(0.01f, 0.18f, 0.52f, 1.0f);
		case EStyleColor::Secondary: return FLinearColor(0.07f, 0.07f, 0.07f, 1.0f);
		case EStyleColor::Foreground: return FLinearColor(0.72f, 0.72f, 0.72f, 1.0f);
		case EStyleColor::ForegroundHover: return FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
		// Matches the default Background, so inverted text has the tone of the surface around it.
		case EStyleColor::ForegroundInverted: return FLinearColor(0.015f, 0.015f, 0.015f, 1.0f);
		case EStyleColor::ForegroundHeader: return FLinearColor(0.8f, 0.8f, 0.8f, 1.0f);
		case EStyleColor::Select: return FLinearColor(0.02f, 0.33f, 0.8f, 1.0f);
		case EStyleColor::SelectInactive: return FLinearColor(0.1f, 0.2f, 0.35f, 1.0f);
		case EStyleColor::SelectParent: return FLinearColor(0.05f, 0.15f, 0.3f, 1.0f);
		case EStyleColor::SelectHover: return FLinearColor(0.05f, 0.05f, 0.05f, 1.0f);
		case EStyleColor::Notifications: return FLinearColor(0.03f, 0.03f, 0.03f, 1.0f);
		case EStyleColor::AccentBlue: return FLinearColor(0.02f, 0.33f, 0.8f, 1.0f);
		case EStyleColor::AccentPurple: return FLinearColor(0.45f, 0.2f, 0.75f, 1.0f);
		case EStyleColor::AccentPink: return FLinearColor(0.8f, 0.25f, 0.55f, 1.0f);
		case EStyleColor::AccentRed: return FLinearColor(0.8f, 0.05f, 0.05f, 1.0f);
		case EStyleColor::AccentOrange: return FLinearColor(0.9f, 0.4f, 0.05f, 1.0f);
		case EStyleColor::AccentYellow: return FLinearColor(0.95f, 0.75f, 0.1f, 1.0f);
		case EStyleColor::AccentGreen: return FLinearColor(0.2f, 0.6f, 0.15f, 1.0f);
		case EStyleColor::AccentBrown: return FLinearColor(0.35f, 0.2f, 0.1f, 1.0f);
		case EStyleColor::AccentBlack: return FLinearColor(0.02f, 0.02f, 0.02f, 1.0f);
		case EStyleColor::AccentGray: return FLinearColor(0.35f, 0.35f, 0.35f, 1.0f);
		case EStyleColor::AccentWhite: return FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
		case EStyleColor::AccentFolder: return FLinearColor(0.6f, 0.45f, 0.2f, 1.0f);
		case EStyleColor::Warning: return FLinearColor(0.98f, 0.58f, 0.04f, 1.0f);
		case EStyleColor::Error: return FLinearColor(0.87f, 0.07f, 0.07f, 1.0f);
		case EStyleColor::Success: return FLinearColor(0.13f, 0.69f, 0.21f, 1.0f);
		// The only entry with zero alpha.
		case EStyleColor::Transparent: return FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
		// MAX is the count and not a colour; it is listed so the switch covers it and falls
		// through to the return below.
		case EStyleColor::MAX: break;
		}
		// Opaque magenta makes a value without a colour easy to spot on screen.
		return FLinearColor(1.0f, 0.0f, 1.0f, 1.0f);
	}

	// Returns the one live table by mutable reference, so a write through it is seen by later
	// lookups.
	TArray<FLinearColor>& ColorTable()
	{
		// Built at the first call and not at program start, so a lookup from another file's static
		// initialiser finds a filled table.
		static TArray<FLinearColor> Table = [] {
			TArray<FLinearColor> Values;
			// Values are added in enum order, so the index of an entry equals its EStyleColor
			// value. This needs the enumerators to run from 0 to MAX without gaps.
			for (int32 Index = 0; Index < int32(EStyleColor::MAX); ++Index)
			{
				Values.Add(MakeDefault(EStyleColor(Index)));
			}
			return Values;
		}();
		return Table;
	}
}

void FStandInSlateStyle::SetStyleColor(EStyleColor Color, const FLinearColor& Value)
{
	// MAX and anything above it are ignored, as they would index past the end of the table.
	if (Color < EStyleColor::MAX)
	{
		ColorTable()[int32(Color)] = Value;
	}
}

void FStandInSlateStyle::ResetStyleColors()
{
	for (int32 Index = 0; Index < int32(EStyleColor::MAX); ++Index)
	{
		// Writes over the entries in place, which discards every override made through
		// SetStyleColor.
		ColorTable()[Index] = MakeDefault(EStyleColor(Index));
	}
}

FLinearColor FStandInSlateStyle::GetDefaultStyleColor(EStyleColor Color)
{
	// Skips the live table, so overrides do not show here; compare with GetSpecifiedColor, which
	// does see them.
	return MakeDefault(Color);
}

FLinearColor FSlateColor::GetSpecifiedColor() const
{
	// Both conditions must hold before the table is indexed. A table colour with an id of MAX
	// falls back to the stored SpecifiedColor, as do the foreground rules, since no widget style
	// is at hand here.
	if (ColorUseRule == ESlateColorStylingMode::UseColor_ColorTable && ColorTableId < EStyleColor::MAX)
	{
		return ColorTable()[int32(ColorTableId)];
	}
	return SpecifiedColor;
}

FLinearColor FSlateColor::GetColor(const FWidgetStyle& InWidgetStyle) const
{
	switch (ColorUseRule)
	{
	// Both rules are independent of the widget style, and GetSpecifiedColor tells them apart.
	case ESlateColorStylingMode::UseColor_Specified:
	case ESlateColorStylingMode::UseColor_ColorTable:
		return GetSpecifiedColor();
	case ESlateColorStylingMode::UseColor_Foreground_Subdued:
		return InWidgetStyle.GetSubduedForegroundColor();
	case ESlateColorStylingMode::UseColor_Foreground:
	// UseStyle and any unknown rule are treated as plain foreground, so a colour is returned in
	// each case.
	case ESlateColorStylingMode::UseColor_UseStyle:
	default:
		return InWidgetStyle.GetForegroundColor();
	}
}

// These constants name table entries and do not fix a colour: after SetStyleColor changes Black,
// resolving this constant gives the new value. Each must be paired with the enumerator of the same
// name, since a mismatch would compile and show the wrong colour.
const FSlateColor FStyleColors::Black(EStyleColor::Black);
const FSlateColor FStyleColors::Background(EStyleColor::Background);
const FSlateColor FStyleColors::Title(EStyleColor::Title);
const FSlateColor FStyleColors::WindowBorder(EStyleColor::WindowBorder);
const FSlateColor FStyleColors::Foldout(EStyleColor::Foldout);
const FSlateColor FStyleColors::Input(EStyleColor::Input);
const FSlateColor FStyleColors::InputOutline(EStyleColor::InputOutline);
const FSlateColor FStyleColors::Recessed(EStyleColor::Recessed);
const FSlateColor FStyleColors::Panel(EStyleColor::Panel);
const FSlateColor FStyleColors::Header(EStyleColor::Header);
const FSlateColor FStyleColors::Dropdown(EStyleColor::Dropdown);
const FSlateColor FStyleColors::DropdownOutline(EStyleColor::DropdownOutline);
const FSlateColor FStyleColors::Hover(EStyleColor::Hover);
const FSlateColor FStyleColors::Hover2(EStyleColor::Hover2);
const FSlateColor FStyleColors::White(EStyleColor::White);
const FSlateColor FStyleColors::White25(EStyleColor::White25);
const FSlateColor FStyleColors::Highlight(EStyleColor::Highlight);
const FSlateColor FStyleColors::Primary(EStyleColor::Primary);
const FSlateColor FStyleColors::PrimaryHover(EStyleColor::PrimaryHover);
const FSlateColor FStyleColors::PrimaryPress(EStyleColor::PrimaryPress);
const FSlateColor FStyleColors::Secondary(EStyleColor::Secondary);
const FSlateColor FStyleColors::Foreground(EStyleColor::Foreground);
const FSlateColor FStyleColors::ForegroundHover(EStyleColor::ForegroundHover);
const FSlateColor FStyleColors::ForegroundInverted(EStyleColor::ForegroundInverted);
const FSlateColor FStyleColors::ForegroundHeader(EStyleColor::ForegroundHeader);
const FSlateColor FStyleColors::Select(EStyleColor::Select);
const FSlateColor FStyleColors::SelectInactive(EStyleColor::SelectInactive);
const FSlateColor FStyleColors::SelectParent(EStyleColor::SelectParent);
const FSlateColor FStyleColors::SelectHover(EStyleColor::SelectHover);
const FSlateColor FStyleColors::Notifications(EStyleColor::Notifications);
const FSlateColor FStyleColors::AccentBlue(EStyleColor::AccentBlue);
const FSlateColor FStyleColors::AccentPurple(EStyleColor::AccentPurple);
const FSlateColor FStyleColors::AccentPink(EStyleColor::AccentPink);
const FSlateColor FStyleColors::AccentRed(EStyleColor::AccentRed);
const FSlateColor FStyleColors::AccentOrange(EStyleColor::AccentOrange);
const FSlateColor FStyleColors::AccentYellow(EStyleColor::AccentYellow);
const FSlateColor FStyleColors::AccentGreen(EStyleColor::AccentGreen);
const FSlateColor FStyleColors::AccentBrown(EStyleColor::AccentBrown);
const FSlateColor FStyleColors::AccentBlack(EStyleColor::AccentBlack);
const FSlateColor FStyleColors::AccentGray(EStyleColor::AccentGray);
const FSlateColor FStyleColors::AccentWhite(EStyleColor::AccentWhite);
const FSlateColor FStyleColors::AccentFolder(EStyleColor::AccentFolder);
const FSlateColor FStyleColors::Warning(EStyleColor::Warning);
const FSlateColor FStyleColors::Error(EStyleColor::Error);
const FSlateColor FStyleColors::Success(EStyleColor::Success);
const FSlateColor FStyleColors::Transparent(EStyleColor::Transparent);

const FWidgetStyle& FWidgetStyle::GetNoStyle()
{
	// One default-constructed style, made at the first call and shared, for callers that must pass
	// a style but have none.
	static const FWidgetStyle NoStyle;
	return NoStyle;
}

FSlateBrush::FSlateBrush()
{
}

FSlateBrush::FSlateBrush(ESlateBrushDrawType::Type InDrawType, const FName InResourceName, const FMargin& InMargin, ESlateBrushTileType::Type InTiling,
	ESlateBrushImageType::Type InImageType, const FVector2D& InImageSize, const FSlateColor& InTint, UObject* InObjectResource)
	: ImageSize(InImageSize)
	, Margin(InMargin)
	, TintColor(InTint)
	, DrawAs(InDrawType)
	, Tiling(InTiling)
	, ImageType(InImageType)
	, ResourceName(InResourceName)
	, ResourceObject(InObjectResource)
{
}

FLinearColor FSlateBrush::GetTint(const FWidgetStyle& InWidgetStyle) const
{
	// Resolved at each call, so the result follows both the style passed in and the current colour
	// table.
	return TintColor.GetColor(InWidgetStyle);
}

bool FSlateBrush::operator==(const FSlateBrush& Other) const
{
	// Compares the stored tint and not the colour GetTint would return, so brushes that look alike
	// under one style can still be unequal. A field added to the brush must be added here too, or
	// brushes that differ only in it would compare equal.
	return ImageSize == Other.ImageSize && Margin == Other.Margin && TintColor == Other.TintColor && DrawAs == Other.DrawAs && Tiling == Other.Tiling
		&& ImageType == Other.ImageType && ResourceName == Other.ResourceName && ResourceObject == Other.ResourceObject;
}
