// The dialog frame as laid out: the panel margin, the body above the buttons, the two buttons at the bottom
// right with the primary one left in its own style, equally wide, and a primary button that can be disabled.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Shared/ZizevaDialog.h"

using namespace ZizevaShellTest;

namespace
{
	struct FRect
	{
		double Left, Top, Right, Bottom;
	};

	FRect RectOf(const TSharedRef<SWidget>& Widget)
	{
		const FGeometry& Geometry = Widget->GetCachedGeometry();
		const FVector2D Position = Geometry.GetAbsolutePosition();
		const FVector2D Size = Geometry.GetLocalSize();
		return {Position.X, Position.Y, Position.X + Size.X, Position.Y + Size.Y};
	}
}

TEST_F(FEditorShellTest, TheDialogFramePutsTheBodyAboveTwoButtonsAtTheBottomRight)
{
	bool bNameValid = false;
	TArray<FString> Clicks;
	FZizevaDialogButton Create;
	Create.Label = FText::FromString(TEXT("Create"));
	Create.OnClicked = FOnClicked::CreateLambda([&Clicks]() { Clicks.Add(TEXT("Create")); return FReply::Handled(); });
	Create.IsEnabled = TAttribute<bool>::CreateLambda([&bNameValid]() { return bNameValid; });
	Create.ToolTip = FText::FromString(TEXT("Make the group."));
	FZizevaDialogButton Cancel;
	Cancel.Label = FText::FromString(TEXT("Cancel"));
	Cancel.OnClicked = FOnClicked::CreateLambda([&Clicks]() { Clicks.Add(TEXT("Cancel")); return FReply::Handled(); });

	const TSharedRef<SBox> Body = SNew(SBox).WidthOverride(200.0f).HeightOverride(40.0f);
	const TSharedRef<SWidget> Dialog = ZizevaDialog::MakeDialogContent(Body, ZizevaDialog::MakeButtonRow(Create, Cancel));
	FStandInSlate::LayOut(Dialog, FVector2D(400.0, 300.0));

	const TArray<TSharedRef<SWidget>> Buttons = FStandInSlate::FindWidgetsByType(Dialog, FName(TEXT("SButton")));
	ASSERT_EQ(Buttons.Num(), 2);
	const TSharedRef<SButton> Primary = StaticCastSharedRef<SButton>(Buttons[0]);
	const TSharedRef<SButton> Secondary = StaticCastSharedRef<SButton>(Buttons[1]);
	EXPECT_EQ(FStandInSlate::GetWidgetText(Primary).ToString(), TEXT("Create"));
	EXPECT_EQ(FStandInSlate::GetWidgetText(Secondary).ToString(), TEXT("Cancel"));
	EXPECT_EQ(Primary->GetButtonStyle(), &FAppStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("PrimaryButton"))));
	EXPECT_EQ(Secondary->GetButtonStyle(), &FAppStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("Button"))));
	EXPECT_NE(Primary->GetButtonStyle(), Secondary->GetButtonStyle());
	EXPECT_EQ(FStandInSlate::GetToolTipText(Primary).ToString(), TEXT("Make the group."));

	// 16 of panel margin all round; the body fills the height left above the button row and its 16 gap.
	const FRect BodyRect = RectOf(Body);
	const FRect PrimaryRect = RectOf(Primary);
	const FRect SecondaryRect = RectOf(Secondary);
	EXPECT_EQ(BodyRect.Left, 16.0);
	EXPECT_EQ(BodyRect.Top, 16.0);
	EXPECT_EQ(BodyRect.Right, 384.0);
	EXPECT_EQ(PrimaryRect.Top - BodyRect.Bottom, 16.0);
	EXPECT_EQ(PrimaryRect.Bottom, 284.0);
	EXPECT_EQ(SecondaryRect.Right, 384.0);
	EXPECT_EQ(SecondaryRect.Top, PrimaryRect.Top);
	// Side by side, 8 apart, equally wide and at least the standard dialog slot width.
	EXPECT_EQ(SecondaryRect.Left - PrimaryRect.Right, 8.0);
	EXPECT_EQ(PrimaryRect.Right - PrimaryRect.Left, SecondaryRect.Right - SecondaryRect.Left);
	EXPECT_GE(PrimaryRect.Right - PrimaryRect.Left, double(FAppStyle::GetFloat(FName(TEXT("StandardDialog.MinDesiredSlotWidth")))));

	// The primary button follows its condition.
	EXPECT_FALSE(FStandInSlate::Click(Primary));
	EXPECT_TRUE(FStandInSlate::Click(Secondary));
	bNameValid = true;
	EXPECT_TRUE(FStandInSlate::Click(Primary));
	EXPECT_EQ(Clicks, TArray<FString>({TEXT("Cancel"), TEXT("Create")}));
}

TEST_F(FEditorShellTest, AButtonStyleTheAppStyleLacksFallsBackToTheDefault)
{
	FZizevaDialogButton Button;
	Button.Label = FText::FromString(TEXT("Go"));
	const TSharedRef<SButton> Made = ZizevaDialog::MakeButton(Button, FName(TEXT("NoSuchButtonStyle")));
	EXPECT_EQ(Made->GetButtonStyle(), &FButtonStyle::GetDefault());
	EXPECT_TRUE(Made->IsEnabled()) << "enabled unless bound";
}
