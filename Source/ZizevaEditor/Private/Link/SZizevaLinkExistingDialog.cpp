#include "Link/SZizevaLinkExistingDialog.h"

#include "Misc/MessageDialog.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "ZizevaApi.h"
#include "Shared/ZizevaDialog.h"
#include "ZizevaEditorServices.h"
#include "ZizevaErrors.h"
#include "ZizevaProjectSettings.h"
#include "Shared/ZizevaSearch.h"
#include "ZizevaSequencerMarkerSource.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"

#define LOCTEXT_NAMESPACE "ZizevaLinkExistingDialog"

namespace
{
	/** Whether a project's external link names this sequence: by GUID when the sequence has one, else by path. */
	bool LinkNamesSequence(const FZizevaProjectsV1ExternalLink& Link, const FString& SequenceGuid, const FString& SequencePath)
	{
		if (!SequenceGuid.IsEmpty())
		{
			return Link.SequenceGuid.Equals(SequenceGuid, ESearchCase::IgnoreCase);
		}
		return !SequencePath.IsEmpty() && Link.SequencePath.Equals(SequencePath, ESearchCase::IgnoreCase);
	}

	/** Whether the project, or one of its sequences, already carries this sequence's link. */
	bool ProjectHoldsSequence(const FZizevaProjectsV1Project& Project, const FString& SequenceGuid, const FString& SequencePath)
	{
		if (Project.bHasExternalLink && LinkNamesSequence(Project.ExternalLink, SequenceGuid, SequencePath))
		{
			return true;
		}
		for (const FZizevaProjectsV1ProjectSequence& Sequence : Project.Sequences)
		{
			if (Sequence.bHasExternalLink && LinkNamesSequence(Sequence.ExternalLink, SequenceGuid, SequencePath))
			{
				return true;
			}
		}
		return false;
	}
}

SZizevaLinkExistingDialog::~SZizevaLinkExistingDialog() = default;

// ---------------------------------------------------------------------------------------------------------
// Opening and the project fetch
// ---------------------------------------------------------------------------------------------------------

void SZizevaLinkExistingDialog::Open(const TSharedPtr<FZizevaEditorServices>& Services, TFunction<void(const TSharedRef<SWindow>&)> OnShown)
{
	if (!Services.IsValid() || !Services->Api.IsValid() || Services->Api->IsShutDown())
	{
		return;
	}
	const TSharedRef<FRowArray> Rows = MakeShared<FRowArray>();
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	RequestProjects(Services->Api, 1, Rows, [WeakServices, Rows, OnShown = MoveTemp(OnShown)](bool bOk, const FString& Error, bool bCapped)
	{
		OpenWindow(WeakServices, Rows, OnShown, bOk, Error, bCapped);
	});
}

void SZizevaLinkExistingDialog::RequestProjects(const TSharedPtr<FZizevaApi>& Api, int32 Page, const TSharedRef<FRowArray>& Rows, FFetchDone Done)
{
	FZizevaProjectsV1ListProjectsRequest Request;
	Request.Page.Page = Page;
	Request.Page.PerPage = PerPage;
	Request.bHasPage = true;
	Request.Sort = TEXT("-updated");

	const TWeakPtr<FZizevaApi> WeakApi = Api;
	Api->Projects()->ListProjects(Request, [WeakApi, Page, Rows, Done = MoveTemp(Done)](const TProtoResult<FZizevaProjectsV1ListProjectsResponse>& Result)
	{
		if (!Result.bOk)
		{
			Done(false, ZizevaErrors::DisplayText(Result.Error()), false);
			return;
		}
		for (const FZizevaProjectsV1ProjectListItem& Item : Result.Value().Items)
		{
			Rows->Add(MakeShared<FZizevaProjectRow>(FZizevaProjectRow{Item.Id, Item.Name, Item.AspectRatio}));
		}
		const int32 TotalPages = Result.Value().PageInfo.TotalPages;
		const TSharedPtr<FZizevaApi> PinnedApi = WeakApi.Pin();
		// A page may answer after the editor module shut the holder down; no page is asked of it then.
		if (PinnedApi.IsValid() && !PinnedApi->IsShutDown() && Page < TotalPages && Page < MaxPages)
		{
			RequestProjects(PinnedApi, Page + 1, Rows, Done);
			return;
		}
		Done(true, FString(), Page < TotalPages);
	});
}

void SZizevaLinkExistingDialog::OpenWindow(const TWeakPtr<FZizevaEditorServices>& Services, const TSharedRef<FRowArray>& Rows,
	const TFunction<void(const TSharedRef<SWindow>&)>& OnShown, bool bOk, const FString& Error, bool bCapped)
{
	// Nothing opens once the holder is gone or its API was shut down while the projects were on their way.
	const TSharedPtr<FZizevaEditorServices> Holder = Services.Pin();
	if (!Holder.IsValid() || !Holder->Api.IsValid() || Holder->Api->IsShutDown())
	{
		return;
	}
	if (!bOk)
	{
		FMessageDialog::Open(EAppMsgType::Ok, FText::FromString(Error));
		return;
	}

	const TSharedRef<SWindow> DialogWindow = ZizevaLinkFlow::MakeDialogWindow(LOCTEXT("Title", "Link to Zizeva project"));
	const TSharedRef<SZizevaLinkExistingDialog> Dialog = SNew(SZizevaLinkExistingDialog, DialogWindow, *Rows, bCapped);
	DialogWindow->SetContent(Dialog);
	const TWeakPtr<SZizevaLinkExistingDialog> WeakDialog = Dialog;
	ZizevaLinkFlow::ShowModalDialog(DialogWindow, OnShown, [WeakDialog, Services]()
	{
		const TSharedPtr<SZizevaLinkExistingDialog> PinnedDialog = WeakDialog.Pin();
		const TSharedPtr<FZizevaEditorServices> PinnedServices = Services.Pin();
		if (PinnedDialog.IsValid() && PinnedServices.IsValid())
		{
			PinnedDialog->OnWindowClosed(PinnedServices);
		}
	});
}

// ---------------------------------------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------------------------------------

void SZizevaLinkExistingDialog::Construct(const FArguments& InArgs, const TSharedRef<SWindow>& InWindow, const FRowArray& InRows, bool bCapped)
{
	Window = InWindow;
	AllRows = InRows;
	VisibleRows = InRows;
	TargetOptions = {MakeShared<FString>(TEXT("scenes")), MakeShared<FString>(TEXT("storyboard"))};
	SelectedTarget = UZizevaProjectSettings::Get()->DefaultSyncTarget == EZizevaSyncTarget::Storyboard ? TargetOptions[1] : TargetOptions[0];

	FZizevaDialogButton Link;
	Link.Label = LOCTEXT("Link", "Link");
	Link.OnClicked = FOnClicked::CreateSP(this, &SZizevaLinkExistingDialog::OnLinkClicked);
	Link.IsEnabled = TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateSP(this, &SZizevaLinkExistingDialog::HasPick));
	Link.ToolTip = TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateSP(this, &SZizevaLinkExistingDialog::LinkButtonTip));
	FZizevaDialogButton Cancel;
	Cancel.Label = LOCTEXT("Cancel", "Cancel");
	Cancel.OnClicked = FOnClicked::CreateSP(this, &SZizevaLinkExistingDialog::OnCancelClicked);

	const FText CappedNotice =
		FText::Format(LOCTEXT("CappedNotice", "Showing the {0} most recently updated projects. Search to narrow."), FText::AsNumber(PerPage * MaxPages));

	const TSharedRef<SWidget> Body = SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 0.0f, 0.0f, 4.0f)
		[
			SNew(SSearchBox)
			.HintText(LOCTEXT("SearchHint", "Search projects"))
			.OnTextChanged(this, &SZizevaLinkExistingDialog::OnSearchChanged)
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 0.0f, 0.0f, 4.0f)
		[
			SNew(STextBlock)
			.Text(CappedNotice)
			.AutoWrapText(true)
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Visibility(bCapped ? EVisibility::Visible : EVisibility::Collapsed)
		]
		+ SVerticalBox::Slot()
		.FillHeight(1.0f)
		[
			SNew(SBox)
			.WidthOverride(420.0f)
			.HeightOverride(320.0f)
			[
				SNew(SOverlay)
				+ SOverlay::Slot()
				[
					SAssignNew(ProjectList, SListView<TSharedPtr<FZizevaProjectRow>>)
					.ListItemsSource(&VisibleRows)
					.SelectionMode(ESelectionMode::Single)
					.OnGenerateRow(this, &SZizevaLinkExistingDialog::MakeProjectRow)
					.OnSelectionChanged(this, &SZizevaLinkExistingDialog::OnProjectSelected)
					.OnMouseButtonDoubleClick(this, &SZizevaLinkExistingDialog::OnProjectDoubleClicked)
				]
				+ SOverlay::Slot()
				.HAlign(HAlign_Center)
				.VAlign(VAlign_Center)
				[
					SNew(STextBlock)
					.Text(this, &SZizevaLinkExistingDialog::EmptyListText)
					.ColorAndOpacity(FSlateColor::UseSubduedForeground())
					.Visibility_Lambda([this]() { return VisibleRows.IsEmpty() ? EVisibility::Visible : EVisibility::Collapsed; })
				]
			]
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(0.0f, 8.0f, 0.0f, 0.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(0.0f, 0.0f, 8.0f, 0.0f)
			[
				SNew(STextBlock)
				.Text(LOCTEXT("TargetLabel", "Sync to"))
				.ToolTipText(ZizevaLinkFlow::TargetTooltip())
			]
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			[
				SNew(SComboBox<TSharedPtr<FString>>)
				.OptionsSource(&TargetOptions)
				.InitiallySelectedItem(SelectedTarget)
				.ToolTipText(ZizevaLinkFlow::TargetTooltip())
				.OnGenerateWidget(this, &SZizevaLinkExistingDialog::MakeTargetItem)
				.OnSelectionChanged(this, &SZizevaLinkExistingDialog::OnTargetChanged)
				[
					SNew(STextBlock)
					.Text_Lambda([this]() { return ZizevaLinkFlow::TargetLabel(*SelectedTarget); })
				]
			]
		];

	ChildSlot
	[
		ZizevaDialog::MakeDialogContent(Body, ZizevaDialog::MakeButtonRow(Link, Cancel))
	];
}

TSharedRef<ITableRow> SZizevaLinkExistingDialog::MakeProjectRow(TSharedPtr<FZizevaProjectRow> Item, const TSharedRef<STableViewBase>& OwnerTable)
{
	return SNew(STableRow<TSharedPtr<FZizevaProjectRow>>, OwnerTable)
		.Padding(FMargin(8.0f, 2.0f))
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.FillWidth(1.0f)
			[
				SNew(STextBlock).Text(FText::FromString(Item->Name))
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			[
				SNew(STextBlock)
				.Text(FText::FromString(Item->AspectRatio))
				.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			]
		];
}

TSharedRef<SWidget> SZizevaLinkExistingDialog::MakeTargetItem(TSharedPtr<FString> Option) const
{
	return SNew(STextBlock).Text(ZizevaLinkFlow::TargetLabel(Option.IsValid() ? *Option : FString()));
}

void SZizevaLinkExistingDialog::OnSearchChanged(const FText& Text)
{
	const TArray<FString> Words = ZizevaSearch::SplitWords(Text.ToString());
	VisibleRows.Reset();
	for (const TSharedPtr<FZizevaProjectRow>& Row : AllRows)
	{
		if (ZizevaSearch::MatchesAllWords(Words, {Row->Name}))
		{
			VisibleRows.Add(Row);
		}
	}
	// Typing always drops the pick, also when the picked row is still listed; its highlight goes with it.
	Pick.Reset();
	ProjectList->ClearSelection();
	ProjectList->RequestListRefresh();
}

void SZizevaLinkExistingDialog::OnProjectSelected(TSharedPtr<FZizevaProjectRow> Row, ESelectInfo::Type SelectInfo)
{
	Pick = Row;
}

void SZizevaLinkExistingDialog::OnProjectDoubleClicked(TSharedPtr<FZizevaProjectRow> Row)
{
	Pick = Row;
	OnLinkClicked();
}

void SZizevaLinkExistingDialog::OnTargetChanged(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo)
{
	if (Option.IsValid())
	{
		SelectedTarget = Option;
	}
}

bool SZizevaLinkExistingDialog::HasPick() const
{
	return Pick.IsValid();
}

FText SZizevaLinkExistingDialog::LinkButtonTip() const
{
	return Pick.IsValid() ? LOCTEXT("LinkTip", "Link the focused sequence to the picked project.") : LOCTEXT("LinkNeedPick", "Pick a project.");
}

FText SZizevaLinkExistingDialog::EmptyListText() const
{
	return AllRows.IsEmpty() ? LOCTEXT("NoProjects", "No projects yet. Use Create project instead.") : LOCTEXT("NoMatch", "No project matches the search.");
}

FReply SZizevaLinkExistingDialog::OnLinkClicked()
{
	const TSharedPtr<SWindow> PinnedWindow = Window.Pin();
	if (Pick.IsValid() && PinnedWindow.IsValid())
	{
		bLinkClicked = true;
		PinnedWindow->RequestDestroyWindow();
	}
	return FReply::Handled();
}

FReply SZizevaLinkExistingDialog::OnCancelClicked()
{
	Pick.Reset();
	if (const TSharedPtr<SWindow> PinnedWindow = Window.Pin())
	{
		PinnedWindow->RequestDestroyWindow();
	}
	return FReply::Handled();
}

void SZizevaLinkExistingDialog::OnWindowClosed(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (!bLinkClicked)
	{
		Pick.Reset();
	}
	BuildLinkRequest(Services);
}

// ---------------------------------------------------------------------------------------------------------
// Linking the pick
// ---------------------------------------------------------------------------------------------------------

void SZizevaLinkExistingDialog::BuildLinkRequest(const TSharedPtr<FZizevaEditorServices>& Services)
{
	if (!Pick.IsValid() || !Services.IsValid())
	{
		return;
	}
	FZizevaLinkRequest Request;
	Request.ProjectId = Pick->Id;
	Request.ProjectName = Pick->Name;
	Request.AspectRatio = Pick->AspectRatio;
	Request.SeedMode = TEXT("none");
	Request.Target = ZizevaLinkFlow::IsStoryboardTarget(*SelectedTarget) ? EZizevaSyncTarget::Storyboard : EZizevaSyncTarget::Scenes;
	Request.bOpenProjectPage = true;

	if (Request.Target == EZizevaSyncTarget::Storyboard)
	{
		LinkAsStoryboard(Services, Request);
	}
	else
	{
		ZizevaLinkFlow::LinkSequence(Services, Request);
	}
}

void SZizevaLinkExistingDialog::LinkAsStoryboard(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request)
{
	// The window may close after the editor module shut the API holder down: nothing is linked then.
	if (!Services.IsValid() || !Services->Api.IsValid() || Services->Api->IsShutDown())
	{
		return;
	}
	FZizevaSequencerMarkerSource Source(Services->Sequencer);
	const FString SequenceGuid = Source.GetSequenceGuid();
	const FString SequencePath = Source.GetSequencePath();

	FZizevaProjectsV1GetProjectRequest GetRequest;
	GetRequest.ProjectId = Request.ProjectId;
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	Services->Api->Projects()->GetProject(GetRequest,
		[WeakServices, Request, SequenceGuid, SequencePath](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result)
		{
			const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
			if (!Pinned.IsValid())
			{
				return;
			}
			if (!Result.bOk)
			{
				FMessageDialog::Open(EAppMsgType::Ok, FText::FromString(ZizevaErrors::DisplayText(Result.Error())));
				return;
			}
			if (ProjectHoldsSequence(Result.Value().Project, SequenceGuid, SequencePath))
			{
				FMessageDialog::Open(EAppMsgType::Ok,
					LOCTEXT("StoryboardLinkTaken", "This sequence already syncs scenes into this project. Unlink it first, then link it as a storyboard."));
				return;
			}
			ZizevaLinkFlow::LinkSequence(Pinned, Request);
		});
}

#undef LOCTEXT_NAMESPACE
