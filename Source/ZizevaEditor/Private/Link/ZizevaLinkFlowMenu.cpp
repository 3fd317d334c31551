// The link flow's shared pieces of the link dialogs: the Link submenu, the dialog windows, the sync-target
// words and labels, the focused sequence's name and the aspect presets with the default aspect.
#include "Link/ZizevaLinkFlow.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "Link/SZizevaCreateLinkDialog.h"
#include "Link/SZizevaLinkExistingDialog.h"
#include "Styling/AppStyle.h"
#include "Widgets/SWindow.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaStyle.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "ZizevaLinkFlow"

// ---------------------------------------------------------------------------------------------------------
// The Link submenu
// ---------------------------------------------------------------------------------------------------------

void ZizevaLinkFlow::BuildLinkMenu(FMenuBuilder& Menu, const TSharedPtr<FZizevaEditorServices>& Services, TFunction<void()> AddTrackAction)
{
	const FText Reason = NeedsReason(Services, false);
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	const FCanExecuteAction CanLink = FCanExecuteAction::CreateLambda([WeakServices]()
	{
		const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
		return Pinned.IsValid() && NeedsReason(Pinned, false).IsEmpty();
	});

	Menu.AddMenuEntry(LOCTEXT("CreateProject", "Create project\u2026"),
		Reason.IsEmpty() ? LOCTEXT("CreateProjectTip", "Create a project for this sequence in Zizeva and link it.") : Reason,
		FSlateIcon(FAppStyle::GetAppStyleSetName(), TEXT("Icons.Plus")),
		FUIAction(FExecuteAction::CreateLambda([WeakServices]() { OpenCreateDialog(WeakServices); }), CanLink));
	Menu.AddMenuEntry(LOCTEXT("LinkProject", "Link to existing project\u2026"),
		Reason.IsEmpty() ? LOCTEXT("LinkProjectTip", "Pick a Zizeva project for this sequence.") : Reason,
		FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon.Link")),
		FUIAction(FExecuteAction::CreateLambda([WeakServices]() { OpenLinkExistingDialog(WeakServices); }), CanLink));

	if (AddTrackAction)
	{
		Menu.AddSeparator();
		Menu.AddMenuEntry(LOCTEXT("AddTrackOnly", "Add track only"),
			LOCTEXT("AddTrackOnlyTip", "Add the Zizeva marker track to this sequence without a link. Link it later from the Zizeva menu."),
			FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon.Track")),
			FUIAction(FExecuteAction::CreateLambda([WeakServices, AddTrackAction = MoveTemp(AddTrackAction)]()
			{
				if (WeakServices.IsValid())
				{
					AddTrackAction();
				}
			})));
	}
}

void ZizevaLinkFlow::OpenCreateDialog(const TWeakPtr<FZizevaEditorServices>& Services)
{
	if (const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin())
	{
		SZizevaCreateLinkDialog::Open(Pinned, nullptr);
	}
}

void ZizevaLinkFlow::OpenLinkExistingDialog(const TWeakPtr<FZizevaEditorServices>& Services)
{
	if (const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin())
	{
		SZizevaLinkExistingDialog::Open(Pinned, nullptr);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Dialog windows
// ---------------------------------------------------------------------------------------------------------

TSharedRef<SWindow> ZizevaLinkFlow::MakeDialogWindow(const FText& Title)
{
	return SNew(SWindow).Title(Title).SizingRule(ESizingRule::Autosized).SupportsMaximize(false).SupportsMinimize(false);
}

void ZizevaLinkFlow::ShowModalDialog(const TSharedRef<SWindow>& Window, TFunction<void(const TSharedRef<SWindow>&)> OnShown, TFunction<void()> OnClosed)
{
	const TSharedPtr<SWindow> Root = FGlobalTabmanager::Get()->GetRootWindow();
	if (OnShown)
	{
		Window->SetOnWindowClosed(FOnWindowClosed::CreateLambda([OnClosed = MoveTemp(OnClosed)](const TSharedRef<SWindow>&)
		{
			if (OnClosed)
			{
				OnClosed();
			}
		}));
		if (Root.IsValid())
		{
			FSlateApplication::Get().AddWindowAsNativeChild(Window, Root.ToSharedRef());
		}
		else
		{
			FSlateApplication::Get().AddWindow(Window);
		}
		OnShown(Window);
		return;
	}

	FSlateApplication::Get().AddModalWindow(Window, Root);
	if (OnClosed)
	{
		OnClosed();
	}
}

// ---------------------------------------------------------------------------------------------------------
// Choices
// ---------------------------------------------------------------------------------------------------------

FText ZizevaLinkFlow::TargetLabel(const FString& Target)
{
	return IsStoryboardTarget(Target) ? LOCTEXT("TargetStoryboard", "Storyboard only") : LOCTEXT("TargetScenes", "Scenes (video project)");
}

FText ZizevaLinkFlow::TargetTooltip()
{
	return LOCTEXT("TargetTip", "Scenes makes a video project with one scene per marker. Storyboard only sends pictures to a storyboard document.");
}

bool ZizevaLinkFlow::IsStoryboardTarget(const FString& Target)
{
	return Target.Equals(TEXT("storyboard"), ESearchCase::IgnoreCase);
}

FString ZizevaLinkFlow::FocusedSequenceName(const TSharedPtr<FZizevaEditorServices>& Services)
{
	const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
	const UMovieSceneSequence* Focused = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	return Focused ? Focused->GetName() : FString();
}

const TArray<FString>& ZizevaLinkFlow::AspectChoices()
{
	static const TArray<FString> Choices = {TEXT("16:9"), TEXT("9:16"), TEXT("1:1"), TEXT("4:3"), TEXT("3:4"), TEXT("21:9"), TEXT("4:5"), TEXT("5:4"), TEXT("2:3"),
		TEXT("3:2")};
	return Choices;
}

FString ZizevaLinkFlow::NearestAspect(float Ratio)
{
	const TArray<FString>& Choices = AspectChoices();
	if (!(Ratio > 0.0f))
	{
		return Choices[0];
	}
	int32 Best = 0;
	double BestDistance = TNumericLimits<double>::Max();
	for (int32 Index = 0; Index < Choices.Num(); ++Index)
	{
		const double Distance = std::fabs(std::log(static_cast<double>(ZizevaFrameCapture::ParseAspectRatio(Choices[Index])) / static_cast<double>(Ratio)));
		if (Distance < BestDistance)
		{
			Best = Index;
			BestDistance = Distance;
		}
	}
	return Choices[Best];
}

FString ZizevaLinkFlow::DefaultAspectFor(const TSharedPtr<FZizevaEditorServices>& Services)
{
	const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
	if (!Sequencer.IsValid())
	{
		return NearestAspect(0.0f);
	}

	float Ratio = ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, Sequencer->GetGlobalTime().Time.GetFrame().Value);
	const UMovieSceneSequence* Focused = Sequencer->GetFocusedMovieSceneSequence();
	const UMovieScene* MovieScene = Focused ? Focused->GetMovieScene() : nullptr;
	if (!(Ratio > 0.0f) && MovieScene)
	{
		// Nothing is shown at the playhead: take the camera the sequence opens on.
		const TRangeBound<FFrameNumber> Lower = MovieScene->GetPlaybackRange().GetLowerBound();
		if (Lower.IsClosed())
		{
			const int32 First = Lower.GetValue().Value + (Lower.IsExclusive() ? 1 : 0);
			Ratio = ZizevaFrameCapture::GetCameraAspectRatioAt(Sequencer, First);
		}
	}
	return NearestAspect(Ratio);
}

#undef LOCTEXT_NAMESPACE
