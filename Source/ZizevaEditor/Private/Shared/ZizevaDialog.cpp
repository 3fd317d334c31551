#include "Shared/ZizevaDialog.h"

#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/SBoxPanel.h"

namespace
{
	constexpr float PanelMargin = 16.0f;
	constexpr float ButtonRowGap = 16.0f;
	constexpr float ButtonGap = 8.0f;
}

TSharedRef<SWidget> ZizevaDialog::MakeDialogContent(const TSharedRef<SWidget>& Body, const TSharedRef<SWidget>& ButtonRow)
{
	return MakePanel(
		SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.FillHeight(1.0f)
		[
			Body
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		.HAlign(HAlign_Right)
		.Padding(FMargin(0.0f, ButtonRowGap, 0.0f, 0.0f))
		[
			ButtonRow
		]);
}

TSharedRef<SWidget> ZizevaDialog::MakePanel(const TSharedRef<SWidget>& Content)
{
	return SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(FName(TEXT("Brushes.Panel"))))
		.Padding(FMargin(PanelMargin))
		[
			Content
		];
}

TSharedRef<SWidget> ZizevaDialog::MakeButtonRow(const FZizevaDialogButton& Primary, const FZizevaDialogButton& Secondary)
{
	return SNew(SUniformGridPanel)
		.SlotPadding(FMargin(ButtonGap, 0.0f, 0.0f, 0.0f))
		.MinDesiredSlotWidth(FAppStyle::GetFloat(FName(TEXT("StandardDialog.MinDesiredSlotWidth"))))
		+ SUniformGridPanel::Slot(0, 0)
		[
			MakeButton(Primary, FName(TEXT("PrimaryButton")))
		]
		+ SUniformGridPanel::Slot(1, 0)
		[
			MakeButton(Secondary, FName(TEXT("Button")))
		];
}

TSharedRef<SButton> ZizevaDialog::MakeButton(const FZizevaDialogButton& Button, const FName& StyleName)
{
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>(StyleName))
		.HAlign(HAlign_Center)
		.Text(Button.Label)
		.IsEnabled(Button.IsEnabled)
		.ToolTipText(Button.ToolTip)
		.OnClicked(Button.OnClicked);
}
