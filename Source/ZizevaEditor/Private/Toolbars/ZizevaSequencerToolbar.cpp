// The Sequencer toolbar's section: its registration, its entries for one Sequencer, and the status chip.
#include "Toolbars/ZizevaSequencerToolbar.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "SequencerToolMenuContext.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateTypes.h"
#include "ToolMenus.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "ZizevaEditorServices.h"
#include "Shared/ZizevaEditorSlate.h"
#include "ZizevaSequenceLease.h"
#include "Toolbars/ZizevaSequencerCommands.h"
#include "ZizevaTrackEditor.h"
#include "Shared/ZizevaReflectedCalls.h"

#define LOCTEXT_NAMESPACE "ZizevaSequencerToolbar"

namespace
{
	const FName SequencerToolbarStyle(TEXT("SequencerToolbar"));
	const FName CalloutToolbarStyle(TEXT("CalloutToolbar"));

	TAttribute<EVisibility> TrackVisibility(const ZizevaSequencerToolbar::FToolbarRef& Toolbar, bool bWithTrack)
	{
		return TAttribute<EVisibility>::CreateLambda([Toolbar, bWithTrack]()
			{ return ZizevaEditorSlate::VisibleWhen(ZizevaSequencerToolbar::HasZizevaTrack(Toolbar) == bWithTrack); });
	}

	FToolMenuEntry& Styled(FToolMenuEntry& Entry, FName StyleName, const TAttribute<EVisibility>& Visibility)
	{
		Entry.StyleNameOverride = StyleName;
		Entry.Visibility = Visibility;
		return Entry;
	}
}

namespace ZizevaSequencerToolbar
{
	void Register()
	{
		UToolMenu* Menu = ZizevaReflectedCalls::ExtendMenu(UToolMenus::TryGet(), FName(TEXT("Sequencer.MainToolBar")));
		if (Menu == nullptr)
		{
			return;
		}
		Menu->AddDynamicSection(FName(TEXT("Zizeva")), FNewToolMenuDelegate::CreateStatic(&ZizevaSequencerToolbar::BuildSection));
	}

	void BuildSection(UToolMenu* Menu)
	{
		const USequencerToolMenuContext* Context = Menu ? Menu->FindContext<USequencerToolMenuContext>() : nullptr;
		if (Context == nullptr)
		{
			return;
		}
		const TSharedPtr<ISequencer> Sequencer = Context->WeakSequencer.Pin();
		const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequencer(Sequencer.Get());
		if (!Editor.IsValid())
		{
			return;
		}
		const FToolbarRef Toolbar = Editor;
		const TAttribute<EVisibility> WithTrack = TrackVisibility(Toolbar, true);
		const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
		const FName StyleSet = FZizevaStyle::GetStyleSetName();

		FToolMenuSection& Section = Menu->AddSection(FName(TEXT("Zizeva")), TAttribute<FText>());

		Styled(Section.AddEntry(FToolMenuEntry::InitComboButton(FName(TEXT("ZizevaMore")), FUIAction(),
				   FNewToolMenuChoice(FNewMenuDelegate::CreateLambda([Toolbar](FMenuBuilder& MenuBuilder) { BuildZizevaMenu(MenuBuilder, Toolbar); })),
				   LOCTEXT("ZizevaMenu", "Zizeva"), LOCTEXT("ZizevaMenuTip", "The project, sync, markers and capture settings of this sequence."),
				   TAttribute<FSlateIcon>::CreateLambda([Toolbar]() { return StatusIcon(Toolbar); }), false, FName(TEXT("ZizevaSeqMore")))),
			SequencerToolbarStyle, WithTrack);
		Styled(Section.AddSeparator(FName(TEXT("ZizevaMoreEnd"))), SequencerToolbarStyle, WithTrack);

		Styled(Section.AddEntry(FToolMenuEntry::InitToolBarButton(Commands.AddMarkerAtPlayhead, LOCTEXT("AddMarker", "Add marker"), TAttribute<FText>(),
				   FSlateIcon(StyleSet, TEXT("Zizeva.Icon.AddMarker")), FName(TEXT("ZizevaSeqMarker")), FName(TEXT("ZizevaMarker")))),
			SequencerToolbarStyle, WithTrack);
		Styled(Section.AddEntry(FToolMenuEntry::InitToolBarButton(Commands.AddKeyAtPlayhead, LOCTEXT("AddKey", "Add key"),
				   TAttribute<FText>::CreateLambda([Toolbar]() { return KeyTooltip(Toolbar); }), FSlateIcon(StyleSet, TEXT("Zizeva.Icon.AddKey")),
				   FName(TEXT("ZizevaSeqKey")), FName(TEXT("ZizevaKey")))),
			SequencerToolbarStyle, WithTrack);
		Styled(Section.AddEntry(FToolMenuEntry::InitToolBarButton(Commands.SendFrame, TAttribute<FText>::CreateLambda([Toolbar]() { return SendLabel(Toolbar); }),
				   TAttribute<FText>::CreateLambda([Toolbar]() { return SendTooltip(Toolbar); }), FSlateIcon(StyleSet, TEXT("Zizeva.Icon.Send")),
				   FName(TEXT("ZizevaSeqSend")), FName(TEXT("ZizevaSend")))),
			CalloutToolbarStyle, TAttribute<EVisibility>());
		Styled(Section.AddSeparator(FName(TEXT("ZizevaMarkersEnd"))), SequencerToolbarStyle, WithTrack);

		const FChipAnchor Anchor = MakeShared<TWeakPtr<SWidget>>();
		const TSharedRef<SWidget> Chip = MakeStatusChip(Toolbar, Anchor);
		FToolMenuEntry& ChipEntry = Section.AddEntry(FToolMenuEntry::InitWidget(FName(TEXT("ZizevaDirty")), Chip, FText::GetEmpty(), true, false, true, FText::GetEmpty()));
		ChipEntry.StyleNameOverride = SequencerToolbarStyle;
		ChipEntry.TutorialHighlightName = FName(TEXT("ZizevaSeqStatus"));

		Styled(Section.AddEntry(FToolMenuEntry::InitComboButton(FName(TEXT("ZizevaLink")), FUIAction(),
				   FNewToolMenuChoice(FNewMenuDelegate::CreateLambda([Toolbar](FMenuBuilder& MenuBuilder) { BuildLinkComboMenu(MenuBuilder, Toolbar); })),
				   LOCTEXT("LinkToZizeva", "Link to Zizeva"), LOCTEXT("LinkToZizevaTip", "Link this sequence to a Zizeva project, or add the Zizeva marker track only."),
				   FSlateIcon(StyleSet, TEXT("Zizeva.Icon.Link")), false, FName(TEXT("ZizevaSeqLink")))),
			CalloutToolbarStyle, TrackVisibility(Toolbar, false));
	}

	TSharedRef<SWidget> MakeStatusChip(const FToolbarRef& Toolbar, const FChipAnchor& Anchor)
	{
		const TSharedRef<SWidget> Chip = SNew(SBox)
			.VAlign(VAlign_Center)
			.Padding(FMargin(8.0f, 0.0f))
			.Visibility_Lambda([Toolbar]() { return ZizevaEditorSlate::VisibleWhen(HasZizevaTrack(Toolbar)); })
			[
				SNew(SHorizontalBox)
				+ SHorizontalBox::Slot()
				.AutoWidth()
				.VAlign(VAlign_Center)
				[
					SNew(SButton)
					.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>(TEXT("SimpleButton")))
					.ContentPadding(FMargin(4.0f, 0.0f))
					.ToolTipText_Lambda([Toolbar]() { return StatusChipTooltip(Toolbar); })
					.OnClicked_Lambda([Toolbar, Anchor]() { return OnStatusChipClicked(Toolbar, Anchor); })
					[
						SNew(SHorizontalBox)
						+ SHorizontalBox::Slot()
						.AutoWidth()
						.VAlign(VAlign_Center)
						.Padding(0.0f, 0.0f, 4.0f, 0.0f)
						[
							SNew(SImage)
							.Image(FAppStyle::Get().GetBrush(TEXT("Icons.Lock")))
							.DesiredSizeOverride(FVector2D(12.0, 12.0))
							.ColorAndOpacity(FSlateColor::UseForeground())
							.Visibility_Lambda([Toolbar]() { return ZizevaEditorSlate::VisibleWhen(!LeaseLine(Toolbar).IsEmpty()); })
						]
						+ SHorizontalBox::Slot()
						.AutoWidth()
						.VAlign(VAlign_Center)
						.Padding(0.0f, 0.0f, 4.0f, 0.0f)
						[
							SNew(SBox)
							.WidthOverride(8.0f)
							.HeightOverride(8.0f)
							.Visibility_Lambda([Toolbar]() { return ZizevaEditorSlate::VisibleWhen(LeaseLine(Toolbar).IsEmpty()); })
							[
								SNew(SImage)
								.Image(FZizevaStyle::Get().GetBrush(TEXT("Zizeva.Dot")))
								.ColorAndOpacity_Lambda([Toolbar]() { return FSlateColor(FZizevaStyle::GetPaletteColor(ChipDotFor(GetChipState(Toolbar)))); })
							]
						]
						+ SHorizontalBox::Slot()
						.AutoWidth()
						.VAlign(VAlign_Center)
						[
							SNew(STextBlock)
							.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>(TEXT("NormalText")))
							.Text_Lambda([Toolbar]() { return ChipText(Toolbar); })
						]
					]
				]
				+ SHorizontalBox::Slot()
				.AutoWidth()
				.VAlign(VAlign_Center)
				.Padding(8.0f, 0.0f, 0.0f, 0.0f)
				[
					SNew(SButton)
					.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>(TEXT("Button")))
					.TextStyle(&FAppStyle::Get().GetWidgetStyle<FTextBlockStyle>(TEXT("ButtonText")))
					.ContentPadding(FMargin(4.0f, 0.0f))
					.Text_Lambda([Toolbar]() { return FZizevaSequenceLease::ActionLabel(LeaseAction(Toolbar)); })
					.Visibility_Lambda([Toolbar]() { return ZizevaEditorSlate::VisibleWhen(LeaseAction(Toolbar) != EZizevaLeaseAction::None); })
					.OnClicked_Lambda([Toolbar]()
					{
						RunLeaseAction(Toolbar);
						return FReply::Handled();
					})
				]
			];
		*Anchor = Chip;
		return Chip;
	}

	FSlateIcon StatusIcon(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaEditorServices> Services = PinServices(Toolbar);
		return FSlateIcon(FZizevaStyle::GetStyleSetName(), FZizevaStyle::StatusIconName(FZizevaStyle::CurrentSessionState(Services.Get())));
	}

	FText KeyTooltip(const FToolbarRef& Toolbar)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Toolbar.Pin();
		return Editor.IsValid() ? Editor->AddKeyTooltip() : FZizevaSequencerCommands::Get().AddKeyAtPlayhead->GetDescription();
	}
}

#undef LOCTEXT_NAMESPACE
