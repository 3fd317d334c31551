// The application style ("EditorStyle") and the core style ("CoreStyle") of the stand-in: the brushes,
// fonts, values and widget styles the plugin looks up by name, with values of our own choosing. Every
// brush is named after its style name, so painted elements read back as that name.

#include "Brushes/SlateColorBrush.h"
#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateNoResource.h"
#include "Brushes/SlateRoundedBoxBrush.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/SlateTypes.h"

#include "SlateStyleDefaults.h"

namespace
{
	// These names are given to the two sets and thereby become their registry keys, so
	// FindSlateStyle("EditorStyle") finds the built-in application set.
	const FName CoreStyleName(TEXT("CoreStyle"));
	const FName EditorStyleName(TEXT("EditorStyle"));

	// Allocates the brush and leaves it to the caller, which passes it to Set and so to the style
	// set that will delete it.
	FSlateBrush* Box(const TCHAR* Name, const FSlateColor& Tint, ESlateBrushDrawType::Type DrawAs = ESlateBrushDrawType::Box)
	{
		FSlateImageBrush* Brush = new FSlateImageBrush(FName(Name), FVector2D(16.0, 16.0), Tint);
		// Assigned after construction, so that the requested draw type replaces whatever the image
		// brush constructor picked.
		Brush->DrawAs = DrawAs;
		return Brush;
	}

	// Hands over ownership as Box does. Size is used for both width and height.
	FSlateBrush* Icon(const TCHAR* Name, double Size = 16.0)
	{
		return new FSlateVectorImageBrush(FString(Name), FVector2D(Size, Size));
	}

	// Runs once for each of the two sets and allocates its brushes anew on both runs; a brush
	// shared between the sets would be deleted by both destructors. Entries added here can be
	// found in the core and the editor set alike.
	void PopulateCommon(FSlateStyleSet& Style)
	{
		Style.Set(FName(TEXT("NormalFont")), FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), FCoreStyle::RegularTextSize));
		Style.Set(FName(TEXT("SmallFont")), FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), FCoreStyle::SmallTextSize));
		Style.Set(FName(TEXT("BoldFont")), FCoreStyle::GetDefaultFontStyle(FName(TEXT("Bold")), FCoreStyle::RegularTextSize));

		Style.Set(FName(TEXT("WhiteBrush")), Box(TEXT("WhiteBrush"), FLinearColor::White, ESlateBrushDrawType::Image));
		Style.Set(FName(TEXT("BlackBrush")), Box(TEXT("BlackBrush"), FLinearColor::Black, ESlateBrushDrawType::Image));
		// Registering a brush that draws nothing keeps the name resolvable, so a request for
		// "NoBorder" neither logs a miss nor gets the visible fallback brush.
		Style.Set(FName(TEXT("NoBorder")), new FSlateNoResource());
		Style.Set(FName(TEXT("NoBrush")), new FSlateNoResource());
		Style.Set(FName(TEXT("Border")), Box(TEXT("Border"), FLinearColor::White, ESlateBrushDrawType::Border));
		Style.Set(FName(TEXT("NotificationList.SuccessImage")), Icon(TEXT("NotificationList.SuccessImage")));
		Style.Set(FName(TEXT("NotificationList.FailImage")), Icon(TEXT("NotificationList.FailImage")));

		FTextBlockStyle NormalText;
		NormalText.SetFont(FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), FCoreStyle::RegularTextSize));
		Style.Set(FName(TEXT("NormalText")), NormalText);
		// The text styles below start as copies and then change one property. Order matters: a
		// change to NormalText reaches them only if it is made before these copies.
		FTextBlockStyle SmallText = NormalText;
		SmallText.SetFontSize(FCoreStyle::SmallTextSize);
		Style.Set(FName(TEXT("SmallText")), SmallText);
		FTextBlockStyle BoldText = NormalText;
		BoldText.SetFont(FCoreStyle::GetDefaultFontStyle(FName(TEXT("Bold")), FCoreStyle::RegularTextSize));
		Style.Set(FName(TEXT("BoldText")), BoldText);
		FTextBlockStyle ButtonText = BoldText;
		Style.Set(FName(TEXT("ButtonText")), ButtonText);
		FTextBlockStyle SmallButtonText = NormalText;
		SmallButtonText.SetFontSize(FCoreStyle::SmallTextSize);
		Style.Set(FName(TEXT("SmallButtonText")), SmallButtonText);

		FButtonStyle Button;
		Button.SetNormal(FSlateRoundedBoxBrush(FStyleColors::Secondary, 4.0f));
		Button.SetHovered(FSlateRoundedBoxBrush(FStyleColors::Hover, 4.0f));
		Button.SetPressed(FSlateRoundedBoxBrush(FStyleColors::Header, 4.0f));
		Button.SetDisabled(FSlateRoundedBoxBrush(FStyleColors::Dropdown, 4.0f));
		Button.SetNormalPadding(FMargin(12.0f, 3.0f, 12.0f, 3.0f));
		// Top and bottom still add up to 6, as 4 + 2 instead of 3 + 3. Pressing therefore moves
		// the content down by one unit without changing the button's size, which would shift its
		// neighbours.
		Button.SetPressedPadding(FMargin(12.0f, 4.0f, 12.0f, 2.0f));
		Style.Set(FName(TEXT("Button")), Button);
		// The copy keeps the disabled brush and both paddings of Button; the normal, hovered and
		// pressed brushes are replaced.
		FButtonStyle PrimaryButton = Button;
		PrimaryButton.SetNormal(FSlateRoundedBoxBrush(FStyleColors::Primary, 4.0f));
		PrimaryButton.SetHovered(FSlateRoundedBoxBrush(FStyleColors::PrimaryHover, 4.0f));
		PrimaryButton.SetPressed(FSlateRoundedBoxBrush(FStyleColors::PrimaryPress, 4.0f));
		Style.Set(FName(TEXT("PrimaryButton")), PrimaryButton);
		// Starts from a fresh style rather than from Button, so whatever is not set here keeps the
		// type's default.
		FButtonStyle SimpleButton;
		SimpleButton.SetNormal(FSlateNoResource());
		SimpleButton.SetHovered(FSlateRoundedBoxBrush(FStyleColors::Hover, 4.0f));
		SimpleButton.SetPressed(FSlateRoundedBoxBrush(FStyleColors::Header, 4.0f));
		SimpleButton.SetDisabled(FSlateNoResource());
		SimpleButton.SetNormalPadding(FMargin(4.0f, 2.0f));
		// The same one-unit shift as for Button: vertical padding of 2 + 2 becomes 3 + 1, a total
		// of 4 in both states.
		SimpleButton.SetPressedPadding(FMargin(4.0f, 3.0f, 4.0f, 1.0f));
		Style.Set(FName(TEXT("SimpleButton")), SimpleButton);
		Style.Set(FName(TEXT("FlatButton")), SimpleButton);
		// Keeps the empty normal brush and the paddings of SimpleButton. Hover and press lay white
		// over the background at 15 and 25 percent opacity, so the effect works on differing
		// background colours.
		FButtonStyle HoverHintOnly = SimpleButton;
		HoverHintOnly.SetHovered(FSlateColorBrush(FLinearColor(1.0f, 1.0f, 1.0f, 0.15f)));
		HoverHintOnly.SetPressed(FSlateColorBrush(FLinearColor(1.0f, 1.0f, 1.0f, 0.25f)));
		Style.Set(FName(TEXT("HoverHintOnly")), HoverHintOnly);

		FCheckBoxStyle CheckBox;
		CheckBox.SetPadding(FMargin(4.0f, 0.0f, 0.0f, 0.0f));
		Style.Set(FName(TEXT("Checkbox")), CheckBox);
		// A fresh style, not a copy of CheckBox, because the type and the padding both differ. The
		// segmented control below is built from it.
		FCheckBoxStyle ToggleButton;
		ToggleButton.SetCheckBoxType(ESlateCheckBoxType::ToggleButton);
		ToggleButton.SetPadding(FMargin(4.0f, 2.0f));
		Style.Set(FName(TEXT("ToggleButtonCheckbox")), ToggleButton);
		Style.Set(FName(TEXT("RadioButton")), CheckBox);

		FSegmentedControlStyle Segmented;
		// The first, middle and last segments get the same look. They are copies of ToggleButton
		// at this point, so later changes to that variable would not reach them.
		Segmented.ControlStyle = ToggleButton;
		Segmented.FirstControlStyle = ToggleButton;
		Segmented.LastControlStyle = ToggleButton;
		Segmented.BackgroundBrush = FSlateRoundedBoxBrush(FStyleColors::Input, 4.0f);
		Segmented.UniformPadding = FMargin(2.0f, 1.0f);
		Style.Set(FName(TEXT("SegmentedControl")), Segmented);

		FTableRowStyle Row;
		Row.EvenRowBackgroundBrush = FSlateColorBrush(FStyleColors::Recessed);
		// Even and odd rows share one colour here, so plain rows show no stripes. AlternatingRow
		// below changes the odd rows alone and keeps the selection brushes.
		Row.OddRowBackgroundBrush = FSlateColorBrush(FStyleColors::Recessed);
		Row.ActiveBrush = FSlateColorBrush(FStyleColors::Select);
		Row.InactiveBrush = FSlateColorBrush(FStyleColors::SelectInactive);
		Style.Set(FName(TEXT("TableView.Row")), Row);
		FTableRowStyle AlternatingRow = Row;
		AlternatingRow.OddRowBackgroundBrush = FSlateColorBrush(FStyleColors::Panel);
		Style.Set(FName(TEXT("TableView.AlternatingRow")), AlternatingRow);
		Style.Set(FName(TEXT("TableView.Header")), FHeaderRowStyle());

		// The styles from here on keep their type's defaults. Registering them still matters,
		// since a lookup by name would otherwise return null from GetWidgetStyleInternal.
		Style.Set(FName(TEXT("ComboButton")), FComboButtonStyle());
		Style.Set(FName(TEXT("ComboBox")), FComboBoxStyle());
		Style.Set(FName(TEXT("NormalEditableTextBox")), FEditableTextBoxStyle());
		Style.Set(FName(TEXT("NormalEditableText")), FEditableTextStyle());
		Style.Set(FName(TEXT("SearchBox")), FSearchBoxStyle());
		Style.Set(FName(TEXT("SpinBox")), FSpinBoxStyle());
		Style.Set(FName(TEXT("ProgressBar")), FProgressBarStyle());
		Style.Set(FName(TEXT("Splitter")), FSplitterStyle());
		Style.Set(FName(TEXT("ScrollBox")), FScrollBoxStyle());
		Style.Set(FName(TEXT("Window")), FWindowStyle());
		Style.Set(FName(TEXT("Docking.Tab")), FDockTabStyle());
	}

	// Runs for the editor set alone, after PopulateCommon. The names added here are absent from
	// the core set, so code that needs them has to go through FAppStyle rather than FCoreStyle.
	void PopulateEditor(FSlateStyleSet& Style)
	{
		Style.Set(FName(TEXT("PropertyWindow.NormalFont")), FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), FCoreStyle::SmallTextSize));
		Style.Set(FName(TEXT("PropertyWindow.BoldFont")), FCoreStyle::GetDefaultFontStyle(FName(TEXT("Bold")), FCoreStyle::SmallTextSize));

		Style.Set(FName(TEXT("StandardDialog.MinDesiredSlotWidth")), 80.0f);
		Style.Set(FName(TEXT("StandardDialog.MinDesiredSlotHeight")), 0.0f);
		Style.Set(FName(TEXT("StandardDialog.SlotPadding")), FMargin(6.0f, 0.0f, 0.0f, 0.0f));
		Style.Set(FName(TEXT("StandardDialog.ContentPadding")), FMargin(12.0f, 2.0f));

		Style.Set(FName(TEXT("Brushes.Panel")), Box(TEXT("Brushes.Panel"), FStyleColors::Panel));
		Style.Set(FName(TEXT("Brushes.Recessed")), Box(TEXT("Brushes.Recessed"), FStyleColors::Recessed));
		Style.Set(FName(TEXT("Brushes.Header")), Box(TEXT("Brushes.Header"), FStyleColors::Header));
		Style.Set(FName(TEXT("Brushes.Background")), Box(TEXT("Brushes.Background"), FStyleColors::Background));
		Style.Set(FName(TEXT("Brushes.Black")), Box(TEXT("Brushes.Black"), FStyleColors::Black));
		Style.Set(FName(TEXT("Brushes.White")), Box(TEXT("Brushes.White"), FStyleColors::White));
		Style.Set(FName(TEXT("Menu.Background")), Box(TEXT("Menu.Background"), FStyleColors::Dropdown));
		Style.Set(FName(TEXT("ToolPanel.GroupBorder")), Box(TEXT("ToolPanel.GroupBorder"), FStyleColors::Panel));
		Style.Set(FName(TEXT("Separator")), Box(TEXT("Separator"), FStyleColors::Hover, ESlateBrushDrawType::Image));
		Style.Set(FName(TEXT("Sequencer.Section.Background")), Box(TEXT("Sequencer.Section.Background"), FLinearColor::White));
		Style.Set(FName(TEXT("Sequencer.Section.Background_Collapsed")), Box(TEXT("Sequencer.Section.Background_Collapsed"), FLinearColor::White));
		Style.Set(FName(TEXT("Sequencer.Section.BackgroundTint")), Box(TEXT("Sequencer.Section.BackgroundTint"), FLinearColor::White));
		Style.Set(FName(TEXT("Sequencer.Section.SelectedSectionOverlay")), Box(TEXT("Sequencer.Section.SelectedSectionOverlay"), FLinearColor::White));
		// The key brushes are 12 by 12 units, whereas icons that give no size get 16 by 16.
		Style.Set(FName(TEXT("Sequencer.KeyDiamond")), Icon(TEXT("Sequencer.KeyDiamond"), 12.0));
		Style.Set(FName(TEXT("Sequencer.KeyDiamondBorder")), Icon(TEXT("Sequencer.KeyDiamondBorder"), 12.0));
		Style.Set(FName(TEXT("Sequencer.TrackIsolate")), Icon(TEXT("Sequencer.TrackIsolate")));

		// Each name serves as the key and as the brush's own name. "ClassIcon.Default" has to stay
		// in the list, because FindCustomIconForClass falls back to it for the "ClassIcon" base
		// when the caller gives no default. The class icons have no ".Small" twins, so
		// GetSmallIcon returns the normal brush for them.
		static const TCHAR* const IconNames[] = {
			TEXT("Icons.AlertCircle"), TEXT("Icons.AutoFilter"), TEXT("Icons.Check"), TEXT("Icons.Delete"), TEXT("Icons.Edit"),
			TEXT("Icons.ErrorWithColor"), TEXT("Icons.ErrorWithColor.Large"), TEXT("Icons.FolderClosed"), TEXT("Icons.FolderOpen"),
			TEXT("Icons.Fullscreen"), TEXT("Icons.GroupActors"), TEXT("Icons.Help"), TEXT("Icons.Hidden"), TEXT("Icons.InfoWithColor"),
			TEXT("Icons.InfoWithColor.Large"), TEXT("Icons.Level"), TEXT("Icons.Lock"), TEXT("Icons.Merge"), TEXT("Icons.MinusCircle"),
			TEXT("Icons.OpenInBrowser"), TEXT("Icons.Plus"), TEXT("Icons.PlusCircle"), TEXT("Icons.Refresh"), TEXT("Icons.Role"),
			TEXT("Icons.Search"), TEXT("Icons.SelectInViewport"), TEXT("Icons.Settings"), TEXT("Icons.SkeletalMesh"), TEXT("Icons.Snap"),
			TEXT("Icons.SuccessWithColor"), TEXT("Icons.SuccessWithColor.Large"), TEXT("Icons.Unlink"), TEXT("Icons.Visible"),
			TEXT("Icons.Warning"), TEXT("Icons.WarningWithColor"), TEXT("Icons.WarningWithColor.Large"), TEXT("Icons.X"), TEXT("Icons.XCircle"),
			TEXT("ClassIcon.Default"), TEXT("ClassIcon.Actor"), TEXT("ClassIcon.Pawn"), TEXT("ClassIcon.CameraActor"), TEXT("ClassIcon.CineCameraActor"),
			TEXT("ClassIcon.StaticMeshActor"), TEXT("ClassIcon.SkeletalMeshActor"), TEXT("ClassIcon.Light"), TEXT("ClassIcon.PointLight"),
			TEXT("ClassIcon.DirectionalLight"), TEXT("ClassIcon.SpotLight"), TEXT("ClassIcon.Brush"), TEXT("ClassIcon.GroupActor"),
			TEXT("ClassIcon.LevelSequence"), TEXT("ClassIcon.LevelSequenceActor"),
		};
		for (const TCHAR* Name : IconNames)
		{
			Style.Set(FName(Name), Icon(Name));
		}
	}

	// Holds both sets by value for the life of the program, as the registry keeps plain pointers
	// to them.
	struct FDefaultStyles
	{
		FDefaultStyles()
			: Core(CoreStyleName)
			, Editor(EditorStyleName)
		{
			// The common entries go in before the editor ones, so an editor entry with the same
			// name would replace the common one.
			PopulateCommon(Core);
			PopulateCommon(Editor);
			PopulateEditor(Editor);
		}

		FSlateStyleSet Core;
		FSlateStyleSet Editor;
	};

	FDefaultStyles& DefaultStyles()
	{
		// Built on the first call. Nothing that runs inside this constructor may call
		// DefaultStyles() again, because re-entering the initialisation of a function-local static
		// is undefined behaviour.
		static FDefaultStyles Styles;
		return Styles;
	}

	// True while the two sets are being built and registered; bRegistered takes over once both are
	// in.
	bool bRegistering = false;
	bool bRegistered = false;
	// Null stands for the built-in editor set. The pointer is not owned, and unregistering a set
	// does not clear it, so the override has to be changed before its set is destroyed.
	const ISlateStyle* AppStyleOverride = nullptr;
}

// Both the registry functions and the style getters call this, so repeated calls have to be cheap
// and re-entry has to work. RegisterSlateStyle calls back into this function; with bRegistering
// already true, the nested call returns and the set is added. Without that flag the two functions
// would call each other without end.
void UE::SlateStyleDefaults::EnsureDefaultStyles()
{
	if (bRegistered || bRegistering)
	{
		return;
	}
	bRegistering = true;
	FDefaultStyles& Styles = DefaultStyles();
	FSlateStyleRegistry::RegisterSlateStyle(Styles.Core);
	FSlateStyleRegistry::RegisterSlateStyle(Styles.Editor);
	bRegistering = false;
	bRegistered = true;
}

// Returns the built-in object itself rather than a registry entry, so unregistering "CoreStyle"
// does not change the result. The first call also registers both sets.
const ISlateStyle& FCoreStyle::Get()
{
	UE::SlateStyleDefaults::EnsureDefaultStyles();
	return DefaultStyles().Core;
}

const FName& FCoreStyle::GetCoreStyleSetName()
{
	return CoreStyleName;
}

// Builds the font from its arguments alone. It must not reach for a style set, because
// PopulateCommon calls it while the sets are still under construction.
FSlateFontInfo FCoreStyle::GetDefaultFontStyle(const FName InTypefaceFontName, const float InSize, const FFontOutlineSettings& InOutlineSettings)
{
	FSlateFontInfo Font(FName(TEXT("Roboto")), InSize, InTypefaceFontName);
	Font.OutlineSettings = InOutlineSettings;
	return Font;
}

const ISlateStyle& FAppStyle::Get()
{
	UE::SlateStyleDefaults::EnsureDefaultStyles();
	return AppStyleOverride != nullptr ? *AppStyleOverride : DefaultStyles().Editor;
}

const FName FAppStyle::GetAppStyleSetName()
{
	// Going through Get() makes the name follow an override; without one it is "EditorStyle".
	return Get().GetStyleSetName();
}

// The name is resolved now and not at later lookups, so the set has to be registered before this
// call. An empty or unknown name clears the override and brings back the editor set.
void FAppStyle::SetAppStyleSetName(const FName& InName)
{
	AppStyleOverride = InName.IsNone() ? nullptr : FSlateStyleRegistry::FindSlateStyle(InName);
}

// Takes the set without consulting the registry. The set also has to be registered if icons from
// FindIcon are to resolve, because an FSlateIcon finds its set by name. InStyle must outlive its
// use as the override.
void FAppStyle::SetAppStyleSet(const ISlateStyle& InStyle)
{
	AppStyleOverride = &InStyle;
}
