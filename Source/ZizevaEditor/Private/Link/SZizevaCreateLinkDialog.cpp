#include "Link/SZizevaCreateLinkDialog.h"

#include "Misc/MessageDialog.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SGridPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaApi.h"
#include "Shared/ZizevaDialog.h"
#include "Shared/ZizevaProjectCreation.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSequencerMarkerSource.h"

#define LOCTEXT_NAMESPACE "ZizevaCreateLinkDialog"

namespace
{
	/** The shared strings of the choices, and the one equal to the wanted value (ignoring case), else the first. */
	TSharedPtr<FString> MakeOptions(const TArray<FString>& Values, const FString& Wanted, TArray<TSharedPtr<FString>>& OutOptions)
	{
		TSharedPtr<FString> Selected;
		for (const FString& Value : Values)
		{
			OutOptions.Add(MakeShared<FString>(Value));
			if (!Selected.IsValid() && Value.Equals(Wanted, ESearchCase::IgnoreCase))
			{
				Selected = OutOptions.Last();
			}
		}
		return Selected.IsValid() ? Selected : OutOptions[0];
	}
}

SZizevaCreateLinkDialog::~SZizevaCreateLinkDialog() = default;

void SZizevaCreateLinkDialog::Open(const TSharedPtr<FZizevaEditorServices>& Services, TFunction<void(const TSharedRef<SWindow>&)> OnShown)
{
	if (!Services.IsValid() || !Services->Api.IsValid())
	{
		return;
	}
	const TSharedRef<SWindow> Window = ZizevaLinkFlow::MakeDialogWindow(LOCTEXT("Title", "Create Zizeva project"));
	const FString DefaultAspect = ZizevaLinkFlow::DefaultAspectFor(Services);
	const FString DefaultName = ZizevaLinkFlow::FocusedSequenceName(Services);
	const TSharedRef<SZizevaCreateLinkDialog> Dialog = SNew(SZizevaCreateLinkDialog, Window, DefaultName, DefaultAspect);
	Window->SetContent(Dialog);

	const TWeakPtr<SZizevaCreateLinkDialog> WeakDialog = Dialog;
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	ZizevaLinkFlow::ShowModalDialog(Window, MoveTemp(OnShown), [WeakDialog, WeakServices]() { OnWindowClosed(WeakDialog, WeakServices); });
}

FText SZizevaCreateLinkDialog::SeedLabel(const FString& SeedMode)
{
	if (SeedMode.Equals(TEXT("cuts"), ESearchCase::IgnoreCase))
	{
		return LOCTEXT("SeedCuts", "One marker per camera cut");
	}
	if (SeedMode.Equals(TEXT("whole"), ESearchCase::IgnoreCase))
	{
		return LOCTEXT("SeedWhole", "One marker for the whole sequence");
	}
	return LOCTEXT("SeedNone", "No markers");
}

void SZizevaCreateLinkDialog::Construct(const FArguments& InArgs, const TSharedRef<SWindow>& InWindow, const FString& DefaultName, const FString& DefaultAspect)
{
	ParentWindow = InWindow;
	SelectedAspect = MakeOptions(ZizevaLinkFlow::AspectChoices(), DefaultAspect, AspectOptions);
	SelectedSeed = MakeOptions({TEXT("cuts"), TEXT("whole"), TEXT("none")}, TEXT("cuts"), SeedOptions);
	const bool bStoryboard = UZizevaProjectSettings::Get()->DefaultSyncTarget == EZizevaSyncTarget::Storyboard;
	SelectedTarget = MakeOptions({TEXT("scenes"), TEXT("storyboard")}, bStoryboard ? TEXT("storyboard") : TEXT("scenes"), TargetOptions);

	FZizevaDialogButton Create;
	Create.Label = LOCTEXT("Create", "Create and link");
	Create.OnClicked = FOnClicked::CreateSP(this, &SZizevaCreateLinkDialog::OnCreateClicked);
	Create.IsEnabled = TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateSP(this, &SZizevaCreateLinkDialog::CanCreate));
	Create.ToolTip = TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateSP(this, &SZizevaCreateLinkDialog::CreateTooltip));
	FZizevaDialogButton Cancel;
	Cancel.Label = LOCTEXT("Cancel", "Cancel");
	Cancel.OnClicked = FOnClicked::CreateSP(this, &SZizevaCreateLinkDialog::OnCancelClicked);

	const FText NameTip = LOCTEXT("NameTip", "Name of the new Zizeva project.");
	const FText AspectTip = LOCTEXT("AspectTip", "Frame shape of the project. Captures and clip renders use it.");
	const FText TargetTip = ZizevaLinkFlow::TargetTooltip();
	const FText SeedTip = LOCTEXT("SeedTip", "Markers to create on the Zizeva track when the project is made.");
	const FMargin LabelPadding(0.0f, 4.0f, 8.0f, 4.0f);
	const FMargin ControlPadding(0.0f, 4.0f, 0.0f, 4.0f);

	const TSharedRef<SWidget> Grid = SNew(SGridPanel)
		.FillColumn(1, 1.0f)
		+ SGridPanel::Slot(0, 0).Padding(LabelPadding).VAlign(VAlign_Center)
		[
			SNew(STextBlock).Text(LOCTEXT("NameLabel", "Project name")).ToolTipText(NameTip)
		]
		+ SGridPanel::Slot(1, 0).Padding(ControlPadding)
		[
			SAssignNew(NameBox, SEditableTextBox)
			.Text(FText::FromString(DefaultName))
			.ToolTipText(NameTip)
			.MinDesiredWidth(280.0f)
		]
		+ SGridPanel::Slot(0, 1).Padding(LabelPadding).VAlign(VAlign_Center)
		[
			SNew(STextBlock).Text(LOCTEXT("AspectLabel", "Aspect ratio")).ToolTipText(AspectTip)
		]
		+ SGridPanel::Slot(1, 1).Padding(ControlPadding)
		[
			SNew(SComboBox<TSharedPtr<FString>>)
			.OptionsSource(&AspectOptions)
			.InitiallySelectedItem(SelectedAspect)
			.ToolTipText(AspectTip)
			.OnGenerateWidget(this, &SZizevaCreateLinkDialog::MakeAspectRow)
			.OnSelectionChanged(this, &SZizevaCreateLinkDialog::OnAspectChanged)
			[
				SNew(STextBlock).Text(this, &SZizevaCreateLinkDialog::AspectText)
			]
		]
		+ SGridPanel::Slot(0, 2).Padding(LabelPadding).VAlign(VAlign_Center)
		[
			SNew(STextBlock).Text(LOCTEXT("TargetLabel", "Sync to")).ToolTipText(TargetTip)
		]
		+ SGridPanel::Slot(1, 2).Padding(ControlPadding)
		[
			SNew(SComboBox<TSharedPtr<FString>>)
			.OptionsSource(&TargetOptions)
			.InitiallySelectedItem(SelectedTarget)
			.ToolTipText(TargetTip)
			.OnGenerateWidget(this, &SZizevaCreateLinkDialog::MakeTargetRow)
			.OnSelectionChanged(this, &SZizevaCreateLinkDialog::OnTargetChanged)
			[
				SNew(STextBlock).Text(this, &SZizevaCreateLinkDialog::TargetText)
			]
		]
		+ SGridPanel::Slot(0, 3).Padding(LabelPadding).VAlign(VAlign_Center)
		[
			SNew(STextBlock).Text(LOCTEXT("SeedLabel", "Seed markers")).ToolTipText(SeedTip)
		]
		+ SGridPanel::Slot(1, 3).Padding(ControlPadding)
		[
			SNew(SComboBox<TSharedPtr<FString>>)
			.OptionsSource(&SeedOptions)
			.InitiallySelectedItem(SelectedSeed)
			.ToolTipText(SeedTip)
			.OnGenerateWidget(this, &SZizevaCreateLinkDialog::MakeSeedRow)
			.OnSelectionChanged(this, &SZizevaCreateLinkDialog::OnSeedChanged)
			[
				SNew(STextBlock).Text(this, &SZizevaCreateLinkDialog::SeedText)
			]
		];

	ChildSlot
	[
		ZizevaDialog::MakeDialogContent(Grid, ZizevaDialog::MakeButtonRow(Create, Cancel))
	];
}

// ---------------------------------------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------------------------------------

bool SZizevaCreateLinkDialog::CanCreate() const
{
	return !NameBox->GetText().IsEmptyOrWhitespace();
}

FText SZizevaCreateLinkDialog::CreateTooltip() const
{
	return CanCreate() ? LOCTEXT("CreateTip", "Create the project in Zizeva and link the focused sequence to it.")
					   : LOCTEXT("CreateNeedName", "Enter a project name.");
}

TSharedRef<SWidget> SZizevaCreateLinkDialog::MakeAspectRow(TSharedPtr<FString> Item) const
{
	return SNew(STextBlock).Text(FText::FromString(*Item));
}

TSharedRef<SWidget> SZizevaCreateLinkDialog::MakeTargetRow(TSharedPtr<FString> Item) const
{
	return SNew(STextBlock).Text(ZizevaLinkFlow::TargetLabel(*Item));
}

TSharedRef<SWidget> SZizevaCreateLinkDialog::MakeSeedRow(TSharedPtr<FString> Item) const
{
	return SNew(STextBlock).Text(SeedLabel(*Item));
}

void SZizevaCreateLinkDialog::OnAspectChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo)
{
	if (Item.IsValid())
	{
		SelectedAspect = Item;
	}
}

void SZizevaCreateLinkDialog::OnTargetChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo)
{
	if (Item.IsValid())
	{
		SelectedTarget = Item;
	}
}

void SZizevaCreateLinkDialog::OnSeedChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo)
{
	if (Item.IsValid())
	{
		SelectedSeed = Item;
	}
}

FText SZizevaCreateLinkDialog::AspectText() const
{
	return FText::FromString(*SelectedAspect);
}

FText SZizevaCreateLinkDialog::TargetText() const
{
	return ZizevaLinkFlow::TargetLabel(*SelectedTarget);
}

FText SZizevaCreateLinkDialog::SeedText() const
{
	return SeedLabel(*SelectedSeed);
}

FReply SZizevaCreateLinkDialog::OnCreateClicked()
{
	bCreateClicked = true;
	return OnCancelClicked();
}

FReply SZizevaCreateLinkDialog::OnCancelClicked()
{
	if (const TSharedPtr<SWindow> Window = ParentWindow.Pin())
	{
		Window->RequestDestroyWindow();
	}
	return FReply::Handled();
}

// ---------------------------------------------------------------------------------------------------------
// After the window closed
// ---------------------------------------------------------------------------------------------------------

void SZizevaCreateLinkDialog::OnWindowClosed(const TWeakPtr<SZizevaCreateLinkDialog>& Dialog, const TWeakPtr<FZizevaEditorServices>& Services)
{
	if (const TSharedPtr<SZizevaCreateLinkDialog> Pinned = Dialog.Pin())
	{
		Pinned->CreateProject(Services.Pin());
	}
}

void SZizevaCreateLinkDialog::CreateProject(const TSharedPtr<FZizevaEditorServices>& Services)
{
	// The window may close after the editor module shut the API holder down (a script drives it, or the holder
	// outlived the module): nothing is created then.
	if (!bCreateClicked || !Services.IsValid() || !Services->Api.IsValid() || Services->Api->IsShutDown())
	{
		return;
	}
	const FString Name = NameBox->GetText().ToString().TrimStartAndEnd();

	FZizevaLinkRequest LinkRequest;
	LinkRequest.ProjectName = Name;
	LinkRequest.AspectRatio = *SelectedAspect;
	LinkRequest.SeedMode = *SelectedSeed;
	LinkRequest.Target = ZizevaLinkFlow::IsStoryboardTarget(*SelectedTarget) ? EZizevaSyncTarget::Storyboard : EZizevaSyncTarget::Scenes;
	LinkRequest.bOpenProjectPage = true;

	FZizevaProjectsV1CreateProjectRequest Request;
	Request.Name = Name;
	Request.AspectRatio = *SelectedAspect;

	// The sequence the project is made for: one found only later is linked only while that sequence is still the focused
	// one and still unlinked.
	const FString SequencePath = FZizevaSequencerMarkerSource(Services->Sequencer).GetSequencePath();
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	ZizevaProjectCreation::Create(Services.ToSharedRef(), MoveTemp(Request), [WeakServices, LinkRequest, SequencePath](const FZizevaProjectCreationEnd& End)
	{
		OnProjectCreated(WeakServices, LinkRequest, SequencePath, End);
	});
}

void SZizevaCreateLinkDialog::OnProjectCreated(const TWeakPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request, const FString& SequencePath,
	const FZizevaProjectCreationEnd& End)
{
	const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin();
	if (!Pinned.IsValid())
	{
		return;
	}
	const FText Name = FText::FromString(Request.ProjectName);
	switch (End.Stage)
	{
	case EZizevaProjectCreation::NotMade:
	{
		// The service's refusal as it said it; one without its word that the user's projects then showed was not made.
		const FText Text = End.bLookedFor
			? FText::Format(LOCTEXT("CreateNotMade", "Zizeva did not make the project \"{0}\" ({1}), so the sequence was not linked."), Name, FText::FromString(End.CreateError))
			: FText::FromString(End.CreateError);
		if (End.bAfterWait)
		{
			ZizevaNotifications::ShowError(Text);
		}
		else
		{
			FMessageDialog::Open(EAppMsgType::Ok, Text);
		}
		return;
	}
	case EZizevaProjectCreation::Waiting:
		ZizevaNotifications::ShowError(FText::Format(LOCTEXT("CreateWaiting",
			"Zizeva has not confirmed the project \"{0}\" ({1}). It may still make it: in {2} s the editor looks for it and links the sequence to it if it is there. Do not create it again meanwhile."),
			Name, FText::FromString(End.CreateError), FText::AsNumber(FMath::CeilToInt(End.WaitSeconds))));
		return;
	case EZizevaProjectCreation::Unknown:
		ZizevaNotifications::ShowError(FText::Format(End.bSignInEnded
			? LOCTEXT("CreateUnknownSignedOut", "Zizeva did not confirm the project \"{0}\" ({1}), and the sign-in it was made with ended before the editor could look for it. If Zizeva lists it, link the sequence to it with Link to existing project.")
			: LOCTEXT("CreateUnknown", "Zizeva did not confirm the project \"{0}\" ({1}), and your projects could not be read to see whether it was made ({2}). If Zizeva lists it, link the sequence to it with Link to existing project."),
			Name, FText::FromString(End.CreateError), FText::FromString(End.ListError)));
		return;
	case EZizevaProjectCreation::Made:
		break;
	}
	FZizevaLinkRequest Linked = Request;
	Linked.ProjectId = End.ProjectId;
	if (Linked.ProjectId.IsEmpty())
	{
		// A project may have been made; without its id nothing can be linked, and the user has to know.
		FMessageDialog::Open(EAppMsgType::Ok, LOCTEXT("NoProjectId", "Zizeva did not return the new project, so the sequence was not linked."));
		return;
	}
	if (End.bLookedFor)
	{
		const UMovieSceneZizevaTrack* Focused = ZizevaLinkFlow::GetFocusedZizevaTrack(Pinned);
		const bool bSameSequence = !SequencePath.IsEmpty() && FZizevaSequencerMarkerSource(Pinned->Sequencer).GetSequencePath().Equals(SequencePath, ESearchCase::IgnoreCase);
		if (!bSameSequence || (Focused != nullptr && !Focused->GetProjectId().IsEmpty()))
		{
			ZizevaNotifications::ShowSuccessWithLink(FText::Format(LOCTEXT("MadeNotLinked",
				"Zizeva made the project \"{0}\" after all. The sequence it was for is no longer the open, unlinked one: link it with Link to existing project."), Name),
				Linked.ProjectId, FString(), FString());
			return;
		}
	}
	ZizevaLinkFlow::LinkSequence(Pinned, Linked);
}

#undef LOCTEXT_NAMESPACE
