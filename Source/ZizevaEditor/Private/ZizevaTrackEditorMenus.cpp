// Menus and commands of the marker track editor: the "Markers" menu, the Sequencer command bindings, the
// targets of the marker commands, the playhead and selection helpers, the refined-state texts and clip renders
// started from the track.
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Styling/AppStyle.h"
#include "ZizevaClipRender.h"
#include "ZizevaEditorServices.h"
#include "ZizevaGraphSend.h"
#include "ZizevaLink.h"
#include "ZizevaLinkFlow.h"
#include "ZizevaNotifications.h"
#include "ZizevaSend.h"
#include "ZizevaSequencerCommands.h"
#include "ZizevaSession.h"
#include "ZizevaStyle.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

// The add-marker and add-key entries run through the command list the builder was created with, so
// they depend on the mappings made in BindCommands. The other entries carry their own actions.
// Without bWithCommands, the fit entry is left out as well.
void FZizevaTrackEditor::BuildMarkersMenu(FMenuBuilder& MenuBuilder, bool bWithCommands)
{
	const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
	const FName StyleName = FZizevaStyle::GetStyleSetName();
	const TWeakPtr<FZizevaTrackEditor> Weak = WeakThisEditor();
	MenuBuilder.BeginSection(TEXT("ZizevaMarkers"), LOCTEXT("ZizevaMarkers", "Markers"));
	if (bWithCommands)
	{
		MenuBuilder.AddMenuEntry(Commands.AddMarkerAtPlayhead, NAME_None, LOCTEXT("AddMarker", "Add marker at playhead"), TAttribute<FText>(),
			FSlateIcon(StyleName, TEXT("Zizeva.Icon.AddMarker")));
		MenuBuilder.AddMenuEntry(Commands.AddKeyAtPlayhead, NAME_None, LOCTEXT("AddKey", "Add key at playhead"),
			TAttribute<FText>::CreateLambda([Weak]()
			{
				const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
				return Editor.IsValid() ? Editor->AddKeyTooltip() : FZizevaSequencerCommands::Get().AddKeyAtPlayhead->GetDescription();
			}),
			FSlateIcon(StyleName, TEXT("Zizeva.Icon.AddKey")));
	}
	MenuBuilder.AddMenuEntry(LOCTEXT("CutMarkers", "Markers from camera cuts"),
		LOCTEXT("CutMarkersTooltip", "Add one marker per shot, from its camera cut, where no marker is. A shot under 3 s joins a neighbour. A shot over 10 s splits. Frame analysis adds keys."),
		FSlateIcon(StyleName, TEXT("Zizeva.Icon.Suggest")), FUIAction(FExecuteAction::CreateSP(this, &FZizevaTrackEditor::OnMarkersFromCameraCuts)));
	MenuBuilder.AddMenuEntry(LOCTEXT("CloseGaps", "Close gaps"),
		TAttribute<FText>::CreateLambda([Weak]()
		{
			const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
			return Editor.IsValid() && Editor->FocusedGapCount() > 0
				? LOCTEXT("CloseGapsTooltip", "Fill every gap between markers. A gap of 3 s or more gets new markers. A shorter one goes to the marker before it, or to the marker after it.")
				: LOCTEXT("CloseGapsNone", "The markers leave no gap.");
		}),
		FSlateIcon(FAppStyle::GetAppStyleSetName(), TEXT("Icons.Merge")),
		FUIAction(FExecuteAction::CreateSP(this, &FZizevaTrackEditor::CloseMarkerGaps),
			FCanExecuteAction::CreateSPLambda(this, [this]() { return FocusedGapCount() > 0; })));
	if (bWithCommands)
	{
		MenuBuilder.AddMenuEntry(LOCTEXT("FitToVoiceover", "Fit to voiceover"),
			LOCTEXT("FitToVoiceoverPlayheadTooltip", "Move the end of the marker at the playhead so its span covers the voiceover. A touching next marker gives or takes the time. Hold Shift to move every later marker instead."),
			FSlateIcon(StyleName, TEXT("Zizeva.Icon.Voiceover")), FUIAction(FExecuteAction::CreateSP(this, &FZizevaTrackEditor::FitToVoiceoverAtPlayhead)));
	}
	// Read once while the menu is built, whereas CanRenderClips asks again each time. In an open
	// menu the entry can therefore change its enabled state while the tooltip keeps the earlier
	// text.
	const FText RenderReason = ZizevaClipRender::BlockReason(Services);
	MenuBuilder.AddMenuEntry(LOCTEXT("RenderAllClips", "Render all clips to Zizeva"),
		!RenderReason.IsEmpty() ? RenderReason
								: LOCTEXT("RenderAllClipsTooltip", "Render every marker span through Movie Render Queue and make the mp4s the scenes' clips."),
		FSlateIcon(StyleName, TEXT("Zizeva.Icon.RenderClip")),
		FUIAction(FExecuteAction::CreateSPLambda(this, [this]() { RenderClips(TArray<FGuid>()); }),
			FCanExecuteAction::CreateSP(this, &FZizevaTrackEditor::CanRenderClips)));
	MenuBuilder.EndSection();
}

bool FZizevaTrackEditor::CanRenderClips() const
{
	return ZizevaClipRender::BlockReason(Services).IsEmpty();
}

// "Render all clips" passes an empty list to mean every marker. A caller that filters its IDs must
// therefore not pass on a list that came out empty, or it would ask for everything.
void FZizevaTrackEditor::RenderClips(const TArray<FGuid>& MarkerIds)
{
	if (!Services.IsValid() || !Services->ClipRender.IsValid())
	{
		return;
	}
	// The callback is a static function bound to no editor, so the result is reported even if this
	// editor closes during the render.
	Services->ClipRender->StartClipRender(MarkerIds, &FZizevaTrackEditor::OnClipsRendered);
}

void FZizevaTrackEditor::OnClipsRendered(bool bOk, const FString& Error, const TArray<FGuid>& MarkerIds)
{
	if (bOk)
	{
		// Counts the IDs handed back with the result, not those requested, because the request may
		// have been the empty list.
		ZizevaNotifications::ShowSuccess(FText::Format(LOCTEXT("RenderClipsDone", "Rendered {0} clip(s) to Zizeva."), MarkerIds.Num()));
	}
	else
	{
		ZizevaNotifications::ShowError(FText::Format(LOCTEXT("RenderClipsFailed", "Clip render failed: {0}"), FText::FromString(Error)));
	}
}

void FZizevaTrackEditor::BindCommands(TSharedRef<FUICommandList> SequencerCommandBindings)
{
	const FZizevaSequencerCommands& Commands = FZizevaSequencerCommands::Get();
	// Mapped without a can-execute check, unlike the other commands here, so the command stays
	// enabled even on a sequence without a marker track.
	SequencerCommandBindings->MapAction(Commands.AddMarkerAtPlayhead, FExecuteAction::CreateSP(this, &FZizevaTrackEditor::AddMarkerAtPlayhead));
	SequencerCommandBindings->MapAction(Commands.AddKeyAtPlayhead, FExecuteAction::CreateSP(this, &FZizevaTrackEditor::OnAddKeyAtPlayhead),
		FCanExecuteAction::CreateSP(this, &FZizevaTrackEditor::CanAddKeyAtPlayhead));
	SequencerCommandBindings->MapAction(Commands.RecaptureMarker, FExecuteAction::CreateSP(this, &FZizevaTrackEditor::RecaptureMarker),
		FCanExecuteAction::CreateSP(this, &FZizevaTrackEditor::CanRecaptureMarker));
	SequencerCommandBindings->MapAction(Commands.SendFrame, FExecuteAction::CreateSP(this, &FZizevaTrackEditor::SendFrame),
		FCanExecuteAction::CreateSP(this, &FZizevaTrackEditor::CanSendFrame));
	SequencerCommandBindings->MapAction(Commands.SyncNow, FExecuteAction::CreateSPLambda(this, [this]() { ZizevaLinkFlow::SyncNow(Services); }),
		FCanExecuteAction::CreateSPLambda(this, [this]() { return ZizevaLinkFlow::SyncBlockedReason(Services).IsEmpty(); }));
}

FText FZizevaTrackEditor::AddKeyBlockedReasonAtPlayhead() const
{
	// The playhead is read once, so the section and the reason text refer to the same frame even
	// during playback.
	const int32 Frame = GetPlayheadFrame();
	return KeysNoSpanText(MarkerSectionAt(Frame), FFrameNumber(Frame));
}

FText FZizevaTrackEditor::AddKeyTooltip() const
{
	const FText Reason = AddKeyBlockedReasonAtPlayhead();
	return Reason.IsEmpty() ? FZizevaSequencerCommands::Get().AddKeyAtPlayhead->GetDescription() : Reason;
}

bool FZizevaTrackEditor::CanAddKeyAtPlayhead() const
{
	return MarkerSectionAtPlayhead() != nullptr;
}

// The focused sequence's local time, with any sub-frame part dropped: 100.75 gives 100. Without a
// Sequencer the result is 0, which looks the same as a playhead at frame 0.
int32 FZizevaTrackEditor::GetPlayheadFrame() const
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	return Sequencer.IsValid() ? Sequencer->GetLocalTime().Time.GetFrame().Value : 0;
}

// If spans overlap, the first section in the track's order wins. Null means no marker covers the
// frame or there is no track.
UMovieSceneZizevaSection* FZizevaTrackEditor::MarkerSectionAt(int32 Frame) const
{
	for (UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(FocusedTrack()))
	{
		if (Section->ContainsFrame(FFrameNumber(Frame)))
		{
			return Section;
		}
	}
	return nullptr;
}

UMovieSceneZizevaSection* FZizevaTrackEditor::MarkerSectionAtPlayhead() const
{
	return MarkerSectionAt(GetPlayheadFrame());
}

TArray<UMovieSceneSection*> FZizevaTrackEditor::GetSelectedSections() const
{
	TArray<UMovieSceneSection*> Selected;
	if (const TSharedPtr<ISequencer> Sequencer = GetSequencer())
	{
		Sequencer->GetSelectedSections(Selected);
	}
	return Selected;
}

TArray<UMovieSceneZizevaSection*> FZizevaTrackEditor::SelectedMarkerSections(TArrayView<UMovieSceneSection* const> Sections)
{
	TArray<UMovieSceneZizevaSection*> Markers;
	for (UMovieSceneSection* Section : Sections)
	{
		UMovieSceneZizevaSection* Marker = Cast<UMovieSceneZizevaSection>(Section);
		if (Marker && !Marker->bIsEndMarker)
		{
			Markers.Add(Marker);
		}
	}
	// Commands then work in timeline order instead of the order of selection: markers picked at
	// 480, 0 and 240 come out as 0, 240, 480. The stable sort keeps the selection order for
	// markers on the same frame.
	Markers.StableSort([](const UMovieSceneZizevaSection& A, const UMovieSceneZizevaSection& B) { return A.GetMarkerFrame() < B.GetMarkerFrame(); });
	return Markers;
}

TArray<UMovieSceneZizevaSection*> FZizevaTrackEditor::DropOrphans(const TArray<UMovieSceneZizevaSection*>& Sections)
{
	return Sections.FilterByPredicate([](const UMovieSceneZizevaSection* Section) { return !Section->bOrphaned; });
}

TArray<FGuid> FZizevaTrackEditor::MarkerIdsOf(TArrayView<UMovieSceneZizevaSection* const> Sections)
{
	TArray<FGuid> Ids;
	for (const UMovieSceneZizevaSection* Section : Sections)
	{
		Ids.Add(Section->MarkerId);
	}
	return Ids;
}

bool FZizevaTrackEditor::IsMarkerRefined(const FGuid& MarkerId) const
{
	return Services.IsValid() && Services->Link.IsValid() && Services->Link->IsRefined(MarkerId);
}

// The order of the list decides which marker is found. An unset result means none is refined,
// which callers must check before reading the value.
TOptional<FGuid> FZizevaTrackEditor::FirstRefinedMarker(const TArray<FGuid>& MarkerIds) const
{
	for (const FGuid& MarkerId : MarkerIds)
	{
		if (IsMarkerRefined(MarkerId))
		{
			return MarkerId;
		}
	}
	return TOptional<FGuid>();
}

// Sections of other tracks and end markers do not count as a selection, so with nothing else
// selected the marker at the playhead is used. With one selected orphan and a healthy marker at
// the playhead the result is empty, and the command has no target.
TArray<UMovieSceneZizevaSection*> FZizevaTrackEditor::CommandTargets(TArrayView<UMovieSceneSection* const> Selected, UMovieSceneZizevaSection* AtPlayhead)
{
	const TArray<UMovieSceneZizevaSection*> Markers = SelectedMarkerSections(Selected);
	if (!Markers.IsEmpty())
	{
		// A selection is never replaced by the marker at the playhead, even when it holds only orphans.
		return DropOrphans(Markers);
	}
	TArray<UMovieSceneZizevaSection*> Targets;
	if (AtPlayhead && !AtPlayhead->bOrphaned)
	{
		Targets.Add(AtPlayhead);
	}
	return Targets;
}

TArray<FGuid> FZizevaTrackEditor::CommandMarkerIds() const
{
	return MarkerIdsOf(CommandTargets(GetSelectedSections(), MarkerSectionAtPlayhead()));
}

void FZizevaTrackEditor::RecaptureMarker()
{
	ZizevaLinkFlow::RecaptureMarkers(Services, CommandMarkerIds(), FZizevaRecapture::Everything());
}

// Uses the same CommandMarkerIds as RecaptureMarker, so the enabled state and the action agree on
// the targets.
bool FZizevaTrackEditor::CanRecaptureMarker() const
{
	return ZizevaLinkFlow::SendBlockedReason(Services).IsEmpty() && !CommandMarkerIds().IsEmpty();
}

void FZizevaTrackEditor::SendFrame()
{
	// Checked again because a direct call does not pass through the command's can-execute test.
	if (!CanSendFrame())
	{
		return;
	}
	SendFrameTo(MarkerSectionAtPlayhead(), SendTargetAtPlayhead().Default, true);
}

// A marker is not required: without one, SendFrame sends the frame at the playhead. What is needed
// is a session with tokens and a project to send to.
bool FZizevaTrackEditor::CanSendFrame() const
{
	return Services.IsValid() && Services->Session.IsValid() && Services->Session->HasTokens() && Services->Send.IsValid()
		&& !Services->Send->ResolveProjectId().IsEmpty();
}

FZizevaSendTargets FZizevaTrackEditor::SendTargetAtPlayhead() const
{
	if (!Services.IsValid() || !Services->Send.IsValid())
	{
		return FZizevaSendTargets();
	}
	const UMovieSceneZizevaSection* Section = MarkerSectionAtPlayhead();
	if (Section == nullptr)
	{
		// Outside any marker the general targets apply, as there is no scene to aim at.
		return Services->Send->GetTargets();
	}
	FString SceneId = Section->SceneId;
	if (SceneId.IsEmpty() && Services->Link.IsValid())
	{
		SceneId = Services->Link->SceneIdForMarker(Section->MarkerId);
	}
	// The scene ID may still be empty here, for a marker that neither its section nor the link
	// ties to a scene.
	return Services->Send->GetTargetsForMarker(SceneId);
}

// Points the services at this Sequencer without making the editor active: ActiveEditor and the
// marker source stay as they are. MakeActive compares the Sequencer as well, so the former active
// editor can notice the change and register again.
void FZizevaTrackEditor::SendFrameTo(const UMovieSceneZizevaSection* Section, const FZizevaSendTarget& Target, bool bAllPasses)
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!Sequencer.IsValid() || !Services.IsValid() || !Services->Send.IsValid())
	{
		return;
	}
	// The send captures in the Sequencer the services follow: this one.
	Services->Sequencer = Sequencer;
	if (Section != nullptr)
	{
		// Sends the marker's still frame, not the playhead. With the playhead at 130 inside a
		// marker whose still is at 100, frame 100 is sent.
		Services->Send->SendFrame(Section->GetStillFrame().Value, Section->Name, Section->MarkerId, Target, bAllPasses);
	}
	else
	{
		// With no marker, an empty name and an invalid GUID go along, so the frame is tied to
		// none.
		Services->Send->SendFrame(GetPlayheadFrame(), FString(), FGuid(), Target, bAllPasses);
	}
}

// Unlike SendFrameTo, this picks the target itself: the default for the marker's scene, or the
// general default at the playhead. The scene ID is resolved as in SendTargetAtPlayhead, so both
// ways of sending aim at the same scene.
void FZizevaTrackEditor::SendFrameWithGraph(const UMovieSceneZizevaSection* Section)
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!Sequencer.IsValid() || !Services.IsValid() || !Services->Send.IsValid() || !Services->GraphSend.IsValid())
	{
		return;
	}
	// The render copies the sequence of the Sequencer the services follow: this one.
	Services->Sequencer = Sequencer;
	if (Section != nullptr)
	{
		FString SceneId = Section->SceneId;
		if (SceneId.IsEmpty() && Services->Link.IsValid())
		{
			SceneId = Services->Link->SceneIdForMarker(Section->MarkerId);
		}
		Services->GraphSend->SendMarkerFrame(Section->GetStillFrame().Value, Section->Name, Section->MarkerId, Services->Send->GetTargetsForMarker(SceneId).Default);
	}
	else
	{
		Services->GraphSend->SendMarkerFrame(GetPlayheadFrame(), FString(), FGuid(), Services->Send->GetTargets().Default);
	}
}

// The warning is appended to the given tip on a new line; for a marker that is not refined the tip
// comes back unchanged.
FText FZizevaTrackEditor::RecaptureRefinedTip(const FText& Tip, bool bRefined)
{
	if (!bRefined)
	{
		return Tip;
	}
	return FText::Format(LOCTEXT("RecaptureRefinedTip", "{0}\nIn Zizeva, a new capture replaces its refined still or keyframe. A refined clip stays. The scene history keeps the refines."), Tip);
}

// bHeld matters only together with bRefined: a held marker that is not refined gets an empty text,
// just like one that is neither.
FText FZizevaTrackEditor::HoldText(bool bRefined, bool bHeld)
{
	if (!bRefined)
	{
		return FText::GetEmpty();
	}
	return bHeld ? LOCTEXT("HoldTextHeld", "Changed since the last capture. Zizeva keeps the refines. Recapture to send the new frames.")
				 : LOCTEXT("HoldTextRefined", "Refined in Zizeva. A sync sends the timing and new keys only. A recapture replaces a refined still or keyframe.");
}

#undef LOCTEXT_NAMESPACE
