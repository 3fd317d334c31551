/*
 * Checks style lookups, icons, theme colours, font measuring and the elements recorded when
 * widgets paint. The lookup tests compare addresses as well as values, because a missing name must
 * lead to one shared default object. Icons and theme colours are held as references by name or
 * table slot and resolved when read, so the tests change the registry or the table and read the
 * same object again. The last test lays out a small widget tree, paints it into an element list
 * and checks positions that follow from the font metrics and padding.
 */
#include "SlateTestFixture.h"

#include "Brushes/SlateImageBrush.h"
#include "Brushes/SlateRoundedBoxBrush.h"
#include "Fonts/FontMeasure.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Styling/SlateIconFinder.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/SlateTypes.h"
#include "Textures/SlateIcon.h"
#include "UObject/Object.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/Text/STextBlock.h"

TEST_F(FSlateTest, AppStyleLookupsGiveTheEngineDefaultsForMissingNames)
{
	const ISlateStyle& Style = FAppStyle::Get();
	EXPECT_EQ(FAppStyle::GetAppStyleSetName(), FName(TEXT("EditorStyle")));
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("EditorStyle"))), &Style);

	struct FBrushRow
	{
		const TCHAR* Name;
		const TCHAR* ResourceName;
	};
	// The last row shows that a missing brush is not null but a brush whose resource name is
	// "Default".
	const FBrushRow Brushes[] = {
		{TEXT("WhiteBrush"), TEXT("WhiteBrush")},
		{TEXT("Icons.Lock"), TEXT("Icons.Lock")},
		{TEXT("Sequencer.Section.Background_Collapsed"), TEXT("Sequencer.Section.Background_Collapsed")},
		{TEXT("No.Such.Brush"), TEXT("Default")},
	};
	for (const FBrushRow& Row : Brushes)
	{
		const FSlateBrush* Brush = FAppStyle::GetBrush(FName(Row.Name));
		ASSERT_NE(Brush, nullptr) << FString(Row.Name);
		EXPECT_EQ(Brush->GetResourceName(), FName(Row.ResourceName)) << FString(Row.Name);
	}
	EXPECT_EQ(FAppStyle::GetBrush(FName(TEXT("No.Such.Brush"))), FStyleDefaults::GetNoBrush());
	// The optional lookup returns the default passed by the caller, here null, so it can tell a
	// missing brush from a present one, which GetBrush cannot.
	EXPECT_EQ(Style.GetOptionalBrush(FName(TEXT("No.Such.Brush")), nullptr, nullptr), nullptr);
	// The second argument is appended to the name: "Icons" and ".Lock" find "Icons.Lock".
	EXPECT_EQ(FAppStyle::GetBrush(FName(TEXT("Icons")), ".Lock"), FAppStyle::GetBrush(FName(TEXT("Icons.Lock"))));

	EXPECT_FLOAT_EQ(FAppStyle::GetFloat(FName(TEXT("StandardDialog.MinDesiredSlotWidth"))), 80.0f);
	EXPECT_FLOAT_EQ(FAppStyle::GetFloat(FName(TEXT("No.Such.Float"))), 0.0f);
	EXPECT_FLOAT_EQ(Style.GetFloat(FName(TEXT("No.Such.Float")), nullptr, 7.0f), 7.0f);
	EXPECT_EQ(FAppStyle::GetMargin(FName(TEXT("No.Such.Margin"))), FMargin(0.0f));

	const FSlateFontInfo Normal = FAppStyle::GetFontStyle(FName(TEXT("NormalFont")));
	EXPECT_EQ(Normal, FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), 10));
	EXPECT_EQ(FAppStyle::GetFontStyle(FName(TEXT("No.Such.Font"))), FStyleDefaults::GetFontInfo());

	// Compares addresses, since a style with equal values could still be a separate object. A
	// found style must not be the shared default, and a missing one must be exactly that.
	EXPECT_NE(&FAppStyle::GetWidgetStyle<FButtonStyle>(FName(TEXT("PrimaryButton"))), &FButtonStyle::GetDefault());
	EXPECT_EQ(&FAppStyle::GetWidgetStyle<FButtonStyle>(FName(TEXT("No.Such.Button"))), &FButtonStyle::GetDefault());
	// A name holding another kind of style is missing for this kind.
	EXPECT_EQ(&FAppStyle::GetWidgetStyle<FButtonStyle>(FName(TEXT("NormalText"))), &FButtonStyle::GetDefault());
	EXPECT_EQ(&FAppStyle::GetWidgetStyle<FTableRowStyle>(FName(TEXT("TableView.AlternatingRow"))),
		&Style.GetWidgetStyle<FTableRowStyle>(FName(TEXT("TableView.AlternatingRow"))));
}

TEST_F(FSlateTest, StyleSetsIconsAndClassIconsResolveThroughTheRegistry)
{
	FSlateStyleSet Set(FName(TEXT("TestStyle")));
	Set.SetContentRoot(TEXT("/plugin/Resources"));
	// The path is the content root, a slash, the relative name and the extension.
	EXPECT_EQ(Set.RootToContentDir(TEXT("Icons/Track"), TEXT(".svg")), TEXT("/plugin/Resources/Icons/Track.svg"));
	// The set takes ownership of brushes passed in with new, so they are not deleted here.
	Set.Set(FName(TEXT("Test.Icon.Track")), new FSlateVectorImageBrush(Set.RootToContentDir(TEXT("Icons/Track"), TEXT(".svg")), FVector2D(20.0, 20.0)));
	// The ".Small" suffix is what GetSmallIcon looks for; "Test.Icon.Send" has no such twin on
	// purpose.
	Set.Set(FName(TEXT("Test.Icon.Track.Small")), new FSlateVectorImageBrush(Set.RootToContentDir(TEXT("Icons/Track"), TEXT(".svg")), FVector2D(16.0, 16.0)));
	Set.Set(FName(TEXT("Test.Icon.Send")), new FSlateVectorImageBrush(Set.RootToContentDir(TEXT("Icons/Send"), TEXT(".svg")), FVector2D(20.0, 20.0)));
	// Class icons are found by "ClassIcon." and the class name without its prefix, so UObject
	// leads to "ClassIcon.Object".
	Set.Set(FName(TEXT("ClassIcon.Object")), new FSlateImageBrush(FName(TEXT("ObjectIcon")), FVector2D(16.0, 16.0)));

	const FSlateIcon Track(FName(TEXT("TestStyle")), FName(TEXT("Test.Icon.Track")));
	// The icon holds only names. It gives the no-brush while the set is unregistered, and the same
	// object resolves once the set is registered.
	EXPECT_EQ(Track.GetIcon(), FStyleDefaults::GetNoBrush());
	FSlateStyleRegistry::RegisterSlateStyle(Set);
	EXPECT_EQ(Track.GetStyleSet(), &Set);
	EXPECT_EQ(Track.GetIcon()->GetImageSize(), FVector2D(20.0, 20.0));
	EXPECT_EQ(Track.GetIcon()->GetImageType(), ESlateBrushImageType::Vector);
	EXPECT_EQ(Track.GetSmallIcon()->GetImageSize(), FVector2D(16.0, 16.0));
	const FSlateIcon Send(FName(TEXT("TestStyle")), FName(TEXT("Test.Icon.Send")));
	// Without a ".Small" brush the small icon falls back to the normal one.
	EXPECT_EQ(Send.GetSmallIcon(), Send.GetIcon());
	EXPECT_FALSE(FSlateIcon().IsSet());
	EXPECT_EQ(FSlateIcon(FName(TEXT("TestStyle")), FName(TEXT("Missing"))).GetOptionalIcon(), nullptr);

	EXPECT_EQ(FSlateIconFinder::FindIconForClass(UObject::StaticClass()).GetStyleSetName(), FName(TEXT("TestStyle")));
	// The registry refers to this local set, so it has to be unregistered before the set goes out
	// of scope.
	FSlateStyleRegistry::UnRegisterSlateStyle(Set);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("TestStyle"))), nullptr);
	const FSlateIcon Fallback = FSlateIconFinder::FindIconForClass(UObject::StaticClass());
	EXPECT_EQ(Fallback.GetStyleName(), FName(TEXT("ClassIcon.Default")));
	// A fallback name given by the caller is used in place of "ClassIcon.Default".
	EXPECT_EQ(FSlateIconFinder::FindIconForClass(UObject::StaticClass(), FName(TEXT("Icons.Level"))).GetStyleName(), FName(TEXT("Icons.Level")));
}

TEST_F(FSlateTest, StyleColorsAreResolvedFromTheColourTableWhenRead)
{
	const FSlateColor Success = FStyleColors::Success;
	EXPECT_TRUE(Success.IsColorSpecified());
	EXPECT_EQ(Success.GetSpecifiedColor(), FStandInSlateStyle::GetDefaultStyleColor(EStyleColor::Success));
	// Changes the table after Success was copied; the copy must give the new colour, so it holds a
	// table slot and not a fixed colour. The fixture restores the table on teardown.
	FStandInSlateStyle::SetStyleColor(EStyleColor::Success, FLinearColor(0.1f, 0.9f, 0.1f, 1.0f));
	EXPECT_EQ(Success.GetSpecifiedColor(), FLinearColor(0.1f, 0.9f, 0.1f, 1.0f));

	FWidgetStyle WidgetStyle;
	WidgetStyle.SetForegroundColor(FLinearColor(0.8f, 0.6f, 0.4f, 1.0f));
	EXPECT_EQ(FSlateColor::UseForeground().GetColor(WidgetStyle), FLinearColor(0.8f, 0.6f, 0.4f, 1.0f));
	// Subdued keeps the foreground's red, green and blue and lowers its alpha from 1 to 0.45.
	EXPECT_EQ(FSlateColor::UseSubduedForeground().GetColor(WidgetStyle), FLinearColor(0.8f, 0.6f, 0.4f, 0.45f));
	// The foreground colour is known only once a widget style is supplied, so by itself it counts
	// as unspecified.
	EXPECT_FALSE(FSlateColor::UseForeground().IsColorSpecified());
	EXPECT_EQ(FSlateColor(FLinearColor::Red).GetColor(WidgetStyle), FLinearColor::Red);

	const FSlateRoundedBoxBrush Rounded(FStyleColors::Dropdown, 4.0f, FStyleColors::DropdownOutline, 1.0f);
	EXPECT_EQ(Rounded.DrawAs, ESlateBrushDrawType::RoundedBox);
	EXPECT_EQ(Rounded.OutlineSettings.CornerRadii, FSlateBrushCornerRadii(4.0f));
	EXPECT_EQ(Rounded.OutlineSettings.Width, 1.0f);
	EXPECT_EQ(Rounded.OutlineSettings.Color, FStyleColors::DropdownOutline);
	EXPECT_EQ(Rounded.TintColor, FStyleColors::Dropdown);
}

TEST_F(FSlateTest, FontsMeasureWithFixedMetrics)
{
	const TSharedRef<FSlateFontMeasure> Measure = FSlateApplication::Get().GetRenderer()->GetFontMeasureService();
	const FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), 10);
	// A character is half the font size wide and a line is one and a half times as high: at size
	// 10, five characters give 5 × 5 = 25 by 15.
	EXPECT_EQ(Measure->Measure(FString(TEXT("Hello")), Font), FVector2D(25.0, 15.0));
	// The width is that of the longest line, 4 × 5 = 20, and the height is two lines of 15.
	EXPECT_EQ(Measure->Measure(FString(TEXT("ab\nabcd")), Font), FVector2D(20.0, 30.0));
	// Empty text still takes the height of one line.
	EXPECT_EQ(Measure->Measure(FString(), Font), FVector2D(0.0, 15.0));
	// The scale multiplies both sides: 2 × 4 × 2 = 16 wide and 12 × 2 = 24 high.
	EXPECT_EQ(Measure->Measure(FString(TEXT("Hi")), FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), 8), 2.0f), FVector2D(16.0, 24.0));
	EXPECT_EQ(Measure->GetMaxCharacterHeight(Font), 15);
}

namespace
{
	// A leaf that paints a gradient and a line, as custom widgets do in OnPaint.
	class SPainted : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SPainted) {}
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs) { SetClipping(EWidgetClipping::ClipToBounds); }

	protected:
		// The height of 20 decides how tall the auto-height slot is, and so the clipping rectangle
		// checked in the paint test.
		virtual FVector2D ComputeDesiredSize(float) const override { return FVector2D(40.0, 20.0); }
		// Draws the gradient on the layer it is given and the line one above it, so that the line
		// is not covered. It returns the highest layer used, which parents need to paint later
		// content on top.
		virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
			int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override
		{
			TArray<FSlateGradientStop> Stops = {FSlateGradientStop(FVector2D(0.0, 0.0), FLinearColor::Black), FSlateGradientStop(FVector2D(0.0, 12.0), FLinearColor::Transparent)};
			// The gradient gets an explicit 40 by 20 area, while the line uses the whole allotted
			// geometry, which is wider once the box stretches the leaf.
			FSlateDrawElement::MakeGradient(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(FVector2D(40.0, 20.0), FSlateLayoutTransform()), Stops, Orient_Vertical);
			FSlateDrawElement::MakeLines(OutDrawElements, LayerId + 1, AllottedGeometry.ToPaintGeometry(), TArray<FVector2f>{FVector2f(0.0f, 0.0f), FVector2f(10.0f, 0.0f)},
				ESlateDrawEffect::None, FLinearColor::Yellow, false, 1.0f);
			return LayerId + 1;
		}
	};
}

TEST_F(FSlateTest, PaintingRecordsEveryElementWithLayerPlaceBrushTintTextAndClip)
{
	// The border's tint is compared with a theme colour below, so the table starts from its
	// defaults.
	FStandInSlateStyle::ResetStyleColors();
	TSharedRef<SWidget> Root = SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(FName(TEXT("Brushes.Panel"))))
		.Padding(FMargin(4.0f))
		.ForegroundColor(FLinearColor(0.5f, 0.5f, 0.5f, 1.0f))
		[
			SNew(SVerticalBox)
			+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(FText::FromString(TEXT("Title"))).Font(FCoreStyle::GetDefaultFontStyle(FName(TEXT("Bold")), 12))]
			+ SVerticalBox::Slot().AutoHeight()[SNew(SImage).Image(FAppStyle::GetBrush(FName(TEXT("Icons.Lock")))).ColorAndOpacity(FSlateColor::UseForeground()).IsEnabled(false)]
			+ SVerticalBox::Slot().AutoHeight()[SNew(SPainted)]
		];
	// The tree gets 100 by 100 units at (10, 20); the positions expected below are absolute and
	// include this offset.
	const FGeometry Geometry = FStandInSlate::LayOut(Root, FVector2D(100.0, 100.0), FVector2D(10.0, 20.0));
	FSlateWindowElementList Elements;
	const int32 TopLayer = FStandInSlate::Paint(Root, Geometry, FSlateRect(0.0f, 0.0f, 500.0f, 500.0f), Elements, 5);

	const TArray<FSlateDrawElement>& Drawn = Elements.GetUncachedDrawElements();
	// The order is border, text, image, gradient, line; the vertical box draws nothing itself. The
	// indices below depend on this, so an early stop is needed if the count differs.
	ASSERT_EQ(Drawn.Num(), 5);
	// The border's brush, tinted by the theme's panel colour.
	EXPECT_EQ(Drawn[0].GetElementType(), FSlateDrawElement::EElementType::ET_Box);
	EXPECT_EQ(Drawn[0].GetLayer(), 5);
	EXPECT_EQ(Drawn[0].GetBrushResourceName(), FName(TEXT("Brushes.Panel")));
	EXPECT_EQ(Drawn[0].GetPosition(), FVector2D(10.0, 20.0));
	EXPECT_EQ(Drawn[0].GetSize(), FVector2D(100.0, 100.0));
	EXPECT_EQ(Drawn[0].GetTint(), FStyleColors::Panel.GetSpecifiedColor());
	// The text in the border's foreground, measured size (5 characters of a 12-point font).
	EXPECT_EQ(Drawn[1].GetElementType(), FSlateDrawElement::EElementType::ET_Text);
	EXPECT_EQ(Drawn[1].GetText(), TEXT("Title"));
	EXPECT_EQ(Drawn[1].GetFont().TypefaceFontName, FName(TEXT("Bold")));
	// The offset (10, 20) plus the padding of 4.
	EXPECT_EQ(Drawn[1].GetPosition(), FVector2D(14.0, 24.0));
	// The text block sets no colour, so it inherits the border's foreground.
	EXPECT_EQ(Drawn[1].GetTint(), FLinearColor(0.5f, 0.5f, 0.5f, 1.0f));
	EXPECT_GT(Drawn[1].GetLayer(), 5);
	// A disabled image paints with the disabled effect.
	EXPECT_EQ(Drawn[2].GetBrushResourceName(), FName(TEXT("Icons.Lock")));
	EXPECT_EQ(Drawn[2].GetDrawEffects(), ESlateDrawEffect::DisabledEffect);
	// The 12-point title is 12 × 1.5 = 18 high, so the next slot starts at 24 + 18 = 42.
	EXPECT_EQ(Drawn[2].GetPosition(), FVector2D(14.0, 42.0));
	// A clipped leaf's own elements carry its clipping rectangle.
	EXPECT_EQ(Drawn[3].GetElementType(), FSlateDrawElement::EElementType::ET_Gradient);
	EXPECT_EQ(Drawn[3].GetGradientStops().Num(), 2);
	EXPECT_EQ(Drawn[3].GetGradientOrientation(), Orient_Vertical);
	// The image is 16 high, so the leaf starts at 42 + 16 = 58 and ends 20 lower at 78. Its width
	// is 100 less 4 of padding on both sides, from 14 to 106.
	EXPECT_EQ(Drawn[3].GetClippingRect(), FSlateRect(14.0f, 58.0f, 106.0f, 78.0f));
	EXPECT_EQ(Drawn[4].GetElementType(), FSlateDrawElement::EElementType::ET_Line);
	EXPECT_EQ(Drawn[4].GetPoints().Num(), 2);
	EXPECT_FALSE(Drawn[4].IsAntialiased());
	// The leaf's return value comes back through the box and the border as the result of the whole
	// paint.
	EXPECT_EQ(TopLayer, Drawn[4].GetLayer());
	// The leaf's clipping rectangle must have been popped again, or it would clip whatever is
	// painted next.
	EXPECT_FALSE(Elements.GetCurrentClippingRect().IsValid());
}
