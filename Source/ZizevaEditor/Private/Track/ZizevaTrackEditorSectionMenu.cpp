// The right-click menu of a marker section with its key submenus, opening a marker's scene, recreating the
// scenes of orphaned markers and what follows the deletion of a marker.
#include "ZizevaTrackEditor.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Misc/MessageDialog.h"
#include "MovieSceneZizevaSection.h"
#include "ScopedTransaction.h"
#include "Styling/AppStyle.h"
#include "ZizevaApi.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "Send/ZizevaSend.h"
#include "ZizevaStyle.h"
#include "ZizevaSyncService.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

namespace
{
	/** The selected markers when the clicked one is among two or more of them; empty otherwise. */
	TArray<UMovieSceneZizevaSection*> SelectionHolding(UMovieSceneZizevaSection* Clicked, TArrayView<UMovieSceneSection* const> Selected)
	{
		TArray<UMovieSceneZizevaSection*> Markers = FZizevaTrackEditor::SelectedMarkerSections(Selected);
		if (Clicked != nullptr && Markers.Num() > 1 && Markers.Contains(Clicked))
		{
			return Markers;
		}
		return TArray<UMovieSceneZizevaSection*>();
	}

	TArray<TWeakObjectPtr<UMovieSceneZizevaSection>> WeakSections(const TArray<UMovieSceneZizevaSection*>& Sections)
	{
		TArray<TWeakObjectPtr<UMovieSceneZizevaSection>> Weak;
		for (UMovieSceneZizevaSection* Section : Sections)
		{
			Weak.Add(Section);
		}
		return Weak;
	}

	TArray<UMovieSceneZizevaSection*> AliveSections(const TArray<TWeakObjectPtr<UMovieSceneZizevaSection>>& Weak)
	{
		TArray<UMovieSceneZizevaSection*> Alive;
		for (const TWeakObjectPtr<UMovieSceneZizevaSection>& Section : Weak)
		{
			if (UMovieSceneZizevaSection* Live = Section.Get())
			{
				Alive.Add(Live);
			}
		}
		return Alive;
	}

	bool IsStoryboardLink(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		return Services.IsValid() && Services->Link.IsValid() && Services->Link->IsStoryboard();
	}
}

TArray<UMovieSceneZizevaSection*> FZizevaTrackEditor::MenuTargets(UMovieSceneZizevaSection* Clicked, TArrayView<UMovieSceneSection* const> Selected, bool& bOutPlural)
{
	const TArray<UMovieSceneZizevaSection*> Selection = SelectionHolding(Clicked, Selected);
	bOutPlural = Selection.Num() > 0;
	if (bOutPlural)
	{
		return DropOrphans(Selection);
	}
	TArray<UMovieSceneZizevaSection*> Targets;
	if (Clicked != nullptr && !Clicked->bOrphaned)
	{
		Targets.Add(Clicked);
	}
	return Targets;
}

TArray<UMovieSceneZizevaSection*> FZizevaTrackEditor::RecreateTargets(UMovieSceneZizevaSection* Clicked, TArrayView<UMovieSceneSection* const> Selected)
{
	const TArray<UMovieSceneZizevaSection*> Selection = SelectionHolding(Clicked, Selected);
	if (Selection.Num() > 0)
	{
		return Selection.FilterByPredicate([](const UMovieSceneZizevaSection* Section) { return Section->bOrphaned; });
	}
	TArray<UMovieSceneZizevaSection*> Targets;
	if (Clicked != nullptr && Clicked->bOrphaned)
	{
		Targets.Add(Clicked);
	}
	return Targets;
}

void FZizevaTrackEditor::BuildSectionMenu(FMenuBuilder& MenuBuilder, UMovieSceneZizevaSection* Clicked)
{
	if (Clicked == nullptr)
	{
		return;
	}
	const TArray<UMovieSceneSection*> Selected = GetSelectedSections();
	bool bPlural = false;
	const TArray<UMovieSceneZizevaSection*> Targets = MenuTargets(Clicked, Selected, bPlural);
	const TArray<FGuid> TargetIds = MarkerIdsOf(Targets);
	const bool bAnyRefined = FirstRefinedMarker(TargetIds).IsSet();
	TArray<FGuid> KeyedIds;
	int32 KeyCount = 0;
	for (const UMovieSceneZizevaSection* Target : Targets)
	{
		const int32 Count = Target->Keys.FilterByPredicate([](const FZizevaSectionKey& Key) { return !Key.bCover; }).Num();
		KeyCount += Count;
		if (Count > 0)
		{
			KeyedIds.Add(Target->MarkerId);
		}
	}
	const FText SendReason = ZizevaLinkFlow::SendBlockedReason(Services);
	const bool bStoryboard = IsStoryboardLink(Services);
	const TArray<UMovieSceneZizevaSection*> Recreate = RecreateTargets(Clicked, Selected);
	const TArray<UMovieSceneZizevaSection*> FitSections = bPlural ? Targets : TArray<UMovieSceneZizevaSection*>{ Clicked };

	const TWeakPtr<FZizevaTrackEditor> Weak = WeakThisEditor();
	const TWeakObjectPtr<UMovieSceneZizevaSection> WeakClicked = Clicked;
	const FName StyleName = FZizevaStyle::GetStyleSetName();
	auto CanSend = FCanExecuteAction::CreateLambda([Weak]()
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
		return Editor.IsValid() && ZizevaLinkFlow::SendBlockedReason(Editor->GetServices()).IsEmpty();
	});

	MenuBuilder.BeginSection(TEXT("ZizevaMarker"), LOCTEXT("ZizevaMarker", "Zizeva marker"));

	const FText OpenReason = ZizevaLinkFlow::NeedsReason(Services, true);
	MenuBuilder.AddMenuEntry(LOCTEXT("OpenSceneInZizeva", "Open scene in Zizeva"),
		OpenReason.IsEmpty() ? LOCTEXT("OpenSceneInZizevaTip", "Select this scene in your open Zizeva tab. A double-click on the span does the same.") : OpenReason,
		FSlateIcon(StyleName, TEXT("Zizeva.Icon.OpenInZizeva")),
		FUIAction(FExecuteAction::CreateLambda([Weak, WeakClicked]()
			{
				const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
				if (Editor.IsValid() && WeakClicked.IsValid())
				{
					Editor->OpenMarkerScene(WeakClicked.Get());
				}
			}),
			FCanExecuteAction::CreateLambda([Weak]()
			{
				const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
				return Editor.IsValid() && ZizevaLinkFlow::NeedsReason(Editor->GetServices(), true).IsEmpty();
			})));

	if (Targets.Num() > 0)
	{
		const FText Tip = !SendReason.IsEmpty() ? SendReason
			: RecaptureRefinedTip(bPlural ? LOCTEXT("RecaptureStillsTooltip", "Capture the still of each selected marker again and sync them.")
										  : LOCTEXT("RecaptureStillTooltip", "Capture the still of this marker again and sync it."), bAnyRefined);
		MenuBuilder.AddMenuEntry(bPlural ? FText::Format(LOCTEXT("RecaptureStills", "Recapture {0} {0}|plural(one=still,other=stills)"), Targets.Num())
										 : LOCTEXT("RecaptureStill", "Recapture still"),
			Tip, FSlateIcon(StyleName, TEXT("Zizeva.Icon.Scene")),
			FUIAction(FExecuteAction::CreateLambda([Weak, TargetIds]()
				{
					if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
					{
						ZizevaLinkFlow::RecaptureMarkers(Editor->GetServices(), TargetIds, FZizevaRecapture::StillOnly());
					}
				}),
				CanSend));
	}

	if (KeyedIds.Num() > 0 && !bStoryboard)
	{
		const FText Tip = !SendReason.IsEmpty() ? SendReason
			: RecaptureRefinedTip(bPlural ? LOCTEXT("RecaptureKeysOfTooltip", "Capture every key beside the still of the selected markers again and sync them.")
										  : LOCTEXT("RecaptureKeysTooltip", "Capture every key beside the still again and sync them."), bAnyRefined);
		MenuBuilder.AddMenuEntry(bPlural ? FText::Format(LOCTEXT("RecaptureKeysOf", "Recapture keys of {0} {0}|plural(one=marker,other=markers)"), KeyedIds.Num())
										 : FText::Format(LOCTEXT("RecaptureKeys", "Recapture keys ({0})"), KeyCount),
			Tip, FSlateIcon(StyleName, TEXT("Zizeva.Icon.Key")),
			FUIAction(FExecuteAction::CreateLambda([Weak, KeyedIds]()
				{
					if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
					{
						ZizevaLinkFlow::RecaptureMarkers(Editor->GetServices(), KeyedIds, FZizevaRecapture::AllKeys());
					}
				}),
				CanSend));
	}

	if (Clicked->Keys.Num() > 0)
	{
		MenuBuilder.AddSubMenu(LOCTEXT("Keys", "Keys"), LOCTEXT("KeysTooltip", "Move or remove the keys of this marker, or pick its still."),
			FNewMenuDelegate::CreateLambda([Weak, WeakClicked](FMenuBuilder& SubMenu)
			{
				const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
				if (Editor.IsValid() && WeakClicked.IsValid())
				{
					Editor->BuildKeysMenu(SubMenu, WeakClicked.Get());
				}
			}),
			false, FSlateIcon(StyleName, TEXT("Zizeva.Icon.Key")));
	}

	if (Targets.Num() > 0)
	{
		const FText RenderReason = ZizevaClipRender::BlockReason(Services);
		const FText Tip = !RenderReason.IsEmpty() ? RenderReason
			: bPlural ? LOCTEXT("RenderClipsTooltip", "Render the selected spans through Movie Render Queue and make the mp4s the scenes' clips.")
					  : LOCTEXT("RenderClipTooltip", "Render this span through Movie Render Queue and make the mp4 the scene's clip.");
		MenuBuilder.AddMenuEntry(bPlural ? FText::Format(LOCTEXT("RenderClips", "Render {0} {0}|plural(one=clip,other=clips) to Zizeva"), Targets.Num())
										 : LOCTEXT("RenderClip", "Render clip to Zizeva"),
			Tip, FSlateIcon(StyleName, TEXT("Zizeva.Icon.RenderClip")),
			FUIAction(FExecuteAction::CreateSPLambda(this, [this, TargetIds]() { RenderClips(TargetIds); }),
				FCanExecuteAction::CreateSP(this, &FZizevaTrackEditor::CanRenderClips)));
	}

	const TArray<TWeakObjectPtr<UMovieSceneZizevaSection>> WeakFit = WeakSections(FitSections);
	MenuBuilder.AddMenuEntry(bPlural ? FText::Format(LOCTEXT("FitManyToVoiceover", "Fit {0} {0}|plural(one=marker,other=markers) to voiceover"), FitSections.Num())
									 : LOCTEXT("FitToVoiceover", "Fit to voiceover"),
		bPlural ? LOCTEXT("FitManyToVoiceoverTooltip", "Move the end of each selected marker so its span covers its voiceover, earliest first. A touching next marker gives or takes the time. Hold Shift to move every later marker instead.")
				: LOCTEXT("FitToVoiceoverTooltip", "Move the end so the span covers the voiceover. A touching next marker gives or takes the time. Hold Shift to move every later marker instead."),
		FSlateIcon(StyleName, TEXT("Zizeva.Icon.Voiceover")),
		FUIAction(FExecuteAction::CreateLambda([Weak, WeakFit]()
		{
			if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
			{
				const bool bShift = FSlateApplication::IsInitialized() && FSlateApplication::Get().GetModifierKeys().IsShiftDown();
				Editor->FitToVoiceover(AliveSections(WeakFit), bShift);
			}
		})));

	if (Recreate.Num() > 0)
	{
		const bool bOne = Recreate.Num() == 1;
		const TArray<TWeakObjectPtr<UMovieSceneZizevaSection>> WeakRecreate = WeakSections(Recreate);
		MenuBuilder.AddMenuEntry(bOne ? LOCTEXT("RecreateScene", "Recreate scene") : FText::Format(LOCTEXT("RecreateScenes", "Recreate {0} scenes"), Recreate.Num()),
			bOne ? LOCTEXT("RecreateSceneTooltip", "Sync this marker as a new Zizeva scene.")
				 : LOCTEXT("RecreateScenesTooltip", "Sync each selected marker whose scene is gone as a new Zizeva scene."),
			FSlateIcon(StyleName, TEXT("Zizeva.Icon.Scene")),
			FUIAction(FExecuteAction::CreateLambda([Weak, WeakRecreate]()
			{
				if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
				{
					Editor->RecreateScenes(AliveSections(WeakRecreate));
				}
			})));
	}
	MenuBuilder.EndSection();
}

void FZizevaTrackEditor::BuildKeysMenu(FMenuBuilder& MenuBuilder, UMovieSceneZizevaSection* Section)
{
	if (Section == nullptr)
	{
		return;
	}
	const bool bRecapture = !Section->bOrphaned && !IsStoryboardLink(Services);
	const TWeakPtr<FZizevaTrackEditor> Weak = WeakThisEditor();
	const TWeakObjectPtr<UMovieSceneZizevaSection> WeakSection = Section;
	const FName StyleName = FZizevaStyle::GetStyleSetName();
	for (const FZizevaSectionKey& Key : Section->Keys)
	{
		const FGuid KeyId = Key.Id;
		MenuBuilder.AddSubMenu(StillKeyLabel(Section, Key),
			bRecapture ? LOCTEXT("KeyRecaptureTooltip", "Recapture, move or remove this key, or make it the still.")
					   : LOCTEXT("KeyTooltip", "Move or remove this key, or make it the still."),
			FNewMenuDelegate::CreateLambda([Weak, WeakSection, KeyId](FMenuBuilder& SubMenu)
			{
				const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
				if (Editor.IsValid() && WeakSection.IsValid())
				{
					Editor->BuildKeyMenu(SubMenu, WeakSection.Get(), KeyId);
				}
			}),
			false, FSlateIcon(StyleName, Key.bCover ? TEXT("Zizeva.Icon.Still") : TEXT("Zizeva.Icon.Key")));
	}
}

void FZizevaTrackEditor::BuildKeyMenu(FMenuBuilder& MenuBuilder, UMovieSceneZizevaSection* Section, FGuid KeyId)
{
	const FZizevaSectionKey* Key = Section != nullptr ? Section->FindKey(KeyId) : nullptr;
	if (Key == nullptr)
	{
		return;
	}
	const bool bStill = Key->bCover;
	const bool bRecapture = !Section->bOrphaned && !IsStoryboardLink(Services);
	const TWeakPtr<FZizevaTrackEditor> Weak = WeakThisEditor();
	const TWeakObjectPtr<UMovieSceneZizevaSection> WeakSection = Section;
	const FName AppStyle = FAppStyle::GetAppStyleSetName();

	if (bRecapture)
	{
		const FText SendReason = ZizevaLinkFlow::SendBlockedReason(Services);
		const FGuid MarkerId = Section->MarkerId;
		MenuBuilder.AddMenuEntry(LOCTEXT("RecaptureKey", "Recapture"),
			!SendReason.IsEmpty() ? SendReason
				: RecaptureRefinedTip(bStill ? LOCTEXT("RecaptureStillKeyTooltip", "Capture the still again and sync it.")
											 : LOCTEXT("RecaptureKeyTooltip", "Capture this key again and sync it."), IsMarkerRefined(MarkerId)),
			FSlateIcon(AppStyle, TEXT("Icons.Refresh")),
			FUIAction(FExecuteAction::CreateLambda([Weak, WeakSection, MarkerId, KeyId, bStill]()
				{
					const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
					if (Editor.IsValid() && WeakSection.IsValid())
					{
						ZizevaLinkFlow::RecaptureMarkers(Editor->GetServices(), { MarkerId }, bStill ? FZizevaRecapture::StillOnly() : FZizevaRecapture::Key(KeyId));
					}
				}),
				FCanExecuteAction::CreateLambda([Weak]()
				{
					const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
					return Editor.IsValid() && ZizevaLinkFlow::SendBlockedReason(Editor->GetServices()).IsEmpty();
				})));
	}

	auto AtPlayhead = [Weak, WeakSection]()
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
		return Editor.IsValid() && WeakSection.IsValid() && Editor->MarkerSectionAtPlayhead() == WeakSection.Get();
	};
	MenuBuilder.AddMenuEntry(LOCTEXT("MoveKey", "Move key to playhead"),
		LOCTEXT("MoveKeyTooltip", "Move this key to the free frame nearest the playhead. The playhead must be inside this span."),
		FSlateIcon(AppStyle, TEXT("Icons.Snap")),
		FUIAction(FExecuteAction::CreateLambda([Weak, WeakSection, KeyId, AtPlayhead]()
			{
				if (!AtPlayhead())
				{
					return;
				}
				const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
				const FText Refusal = Editor->MoveKey(WeakSection.Get(), KeyId, FFrameNumber(Editor->GetPlayheadFrame()));
				if (!Refusal.IsEmpty())
				{
					ZizevaNotifications::ShowWarning(Refusal);
				}
			}),
			FCanExecuteAction::CreateLambda(AtPlayhead)));

	if (!bStill)
	{
		MenuBuilder.AddMenuEntry(LOCTEXT("SetStill", "Set as still"), LOCTEXT("SetStillTooltip", "Make this key's picture the scene still."),
			FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon.Still")),
			FUIAction(FExecuteAction::CreateSP(this, &FZizevaTrackEditor::SetStillOnKey, WeakSection, KeyId)));
	}

	const FText RemoveTip = Section->Keys.Num() == 1 ? KeyBlockedReason(EZizevaKeyEdit::Last)
		: bStill ? LOCTEXT("RemoveStillKeyTooltip", "Remove this key and its keyframe in Zizeva. The earliest key left becomes the still.")
				 : LOCTEXT("RemoveKeyTooltip", "Remove this key and its keyframe in Zizeva.");
	MenuBuilder.AddMenuEntry(LOCTEXT("RemoveKey", "Remove key"), RemoveTip, FSlateIcon(AppStyle, TEXT("Icons.Delete")),
		FUIAction(FExecuteAction::CreateSP(this, &FZizevaTrackEditor::RemoveKey, WeakSection, KeyId),
			FCanExecuteAction::CreateLambda([WeakSection]() { return WeakSection.IsValid() && WeakSection->Keys.Num() > 1; })));
}

TSharedRef<SWidget> FZizevaTrackEditor::MakeSectionMenuWidget(UMovieSceneZizevaSection* Section)
{
	FMenuBuilder MenuBuilder(true, nullptr);
	BuildSectionMenu(MenuBuilder, Section);
	return MenuBuilder.MakeWidget();
}

TSharedRef<SWidget> FZizevaTrackEditor::MakeKeyMenuWidget(UMovieSceneZizevaSection* Section, const FGuid& KeyId)
{
	FMenuBuilder MenuBuilder(true, nullptr);
	BuildKeyMenu(MenuBuilder, Section, KeyId);
	return MenuBuilder.MakeWidget();
}

void FZizevaTrackEditor::OpenMarkerScene(UMovieSceneZizevaSection* Section)
{
	// A Sequencer left open keeps its track editor, and the holder with it, after the editor module shut the API
	// holder down: nothing is opened then.
	if (!Services.IsValid() || !Services->Api.IsValid() || Services->Api->IsShutDown() || !Services->Link.IsValid() || !Services->Link->IsLinked())
	{
		return;
	}
	const FString ProjectId = Services->Link->GetProjectId();
	FString SceneId;
	if (Section != nullptr)
	{
		SceneId = !Section->SceneId.IsEmpty() ? Section->SceneId : Services->Link->SceneIdForMarker(Section->MarkerId);
		if (SceneId.IsEmpty())
		{
			ZizevaNotifications::ShowError(LOCTEXT("NoSceneYet", "This marker has no scene yet. Sync first."));
			return;
		}
	}
	// The user's own browser as presence last told the send component, taken with the request: an undelivered
	// navigation falls back to the system browser only while no browser of the user is known.
	const bool bBrowserKnown = Services->Send.IsValid() && !Services->Send->GetBrowserSurface().IsEmpty();
	FZizevaHostsV1NavigateBrowserRequest Request;
	Request.ProjectId = ProjectId;
	Request.SceneId = SceneId;
	Services->Api->Hosts()->NavigateBrowser(Request, [ProjectId, SceneId, bBrowserKnown](const TProtoResult<FZizevaHostsV1NavigateBrowserResponse>& Answer)
	{
		if (!Answer.bOk || (!Answer.Value().Delivered && !bBrowserKnown))
		{
			ZizevaLinkFlow::OpenScenePage(ProjectId, SceneId);
		}
	});
}

void FZizevaTrackEditor::RecreateScenes(const TArray<UMovieSceneZizevaSection*>& Sections)
{
	if (Sections.Num() == 0 || !Services.IsValid() || !Services->Sync.IsValid())
	{
		return;
	}
	const FScopedTransaction Transaction(Sections.Num() == 1 ? LOCTEXT("RecreateSceneTransaction", "Recreate Zizeva Scene")
															 : LOCTEXT("RecreateScenesTransaction", "Recreate Zizeva Scenes"));
	for (UMovieSceneZizevaSection* Section : Sections)
	{
		if (Section == nullptr)
		{
			continue;
		}
		Section->Modify();
		Section->SceneId.Empty();
		Section->bOrphaned = false;
		Section->DirtyReasons.Empty();
		Section->ForgetSyncedCaptures();
		if (Services->Link.IsValid())
		{
			Services->Link->ForgetMarker(Section->MarkerId);
		}
		Services->Sync->MarkDirty(Section->MarkerId, false);
	}
}

void FZizevaTrackEditor::OnMarkerDeleted(const FGuid& MarkerId, const FString& SceneId)
{
	if (!Services.IsValid() || !Services->Sync.IsValid() || !Services->Link.IsValid() || !Services->Link->IsLinked() || Services->Link->IsStoryboard())
	{
		return;
	}
	bool bDeleteScene = false;
	switch (UZizevaProjectSettings::Get()->MarkerDeletedPolicy)
	{
	case EZizevaMarkerDeletedPolicy::KeepScene:
		break;
	case EZizevaMarkerDeletedPolicy::DeleteScene:
		bDeleteScene = true;
		break;
	case EZizevaMarkerDeletedPolicy::Ask:
	default:
		bDeleteScene = !SceneId.IsEmpty()
			&& FMessageDialog::Open(EAppMsgType::YesNo, LOCTEXT("DeleteScenePrompt", "The marker is gone. Delete its Zizeva scene as well?")) == EAppReturnType::Yes;
		break;
	}
	Services->Sync->UnbindMarker(MarkerId, bDeleteScene, [](bool, FString) {});
}

#undef LOCTEXT_NAMESPACE
