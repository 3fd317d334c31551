#include "Sequencer.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Commands/UICommandList.h"
#include "ISequencerSection.h"
#include "ISequencerTrackEditor.h"
#include "MovieScene.h"
#include "MovieSceneSection.h"
#include "MovieSceneSequence.h"
#include "MovieSceneTrack.h"
#include "SSequencer.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInMovieSceneEvaluation.h"
#include "StandIn/StandInMovieScene.h"

FSequencer::FSequencer()
	: SequencerCommandBindings(MakeShared<FUICommandList>())
	, SequencerSharedBindings(MakeShared<FUICommandList>())
	, CurveEditorSharedBindings(MakeShared<FUICommandList>())
{
	ActiveTemplateIDs.Add(MovieSceneSequenceID::Root);
	ActiveSubSections.Add(nullptr);
}

FSequencer::~FSequencer()
{
	FTSTicker::RemoveTicker(TickerHandle);
}

void FSequencer::InitSequencer(const FSequencerInitParams& InitParams, const TArray<FOnCreateTrackEditor>& TrackEditorMakers)
{
	RootSequence = InitParams.RootSequence;
	PlaybackContext = InitParams.PlaybackContext;
	bReadOnly = InitParams.ViewParams.bReadOnly;
	GlobalTime = FFrameTime(GetPlaybackRange().GetLowerBoundValue());

	if (GEditor != nullptr)
	{
		GEditor->RegisterForUndo(this);
	}

	// One editor per registered maker; an editor that does not take part in this sequence is dropped.
	for (const FOnCreateTrackEditor& Maker : TrackEditorMakers)
	{
		if (!Maker.IsBound())
		{
			continue;
		}
		TSharedRef<ISequencerTrackEditor> TrackEditor = Maker.Execute(SharedThis(this));
		if (TrackEditor->SupportsSequence(GetFocusedMovieSceneSequence()))
		{
			TrackEditors.Add(TrackEditor);
		}
	}
	SequencerCommandBindings->Append(SequencerSharedBindings);
	for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : TrackEditors)
	{
		TrackEditor->BindCommands(SequencerCommandBindings);
	}
	for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : TrackEditors)
	{
		TrackEditor->OnInitialize();
	}
	RefreshTree();

	TWeakPtr<ISequencer> WeakThis = AsShared();
	TickerHandle = FTSTicker::GetCoreTicker().AddTicker(TEXT("Sequencer"), 0.0f, [WeakThis](float DeltaTime) {
		if (TSharedPtr<ISequencer> Pinned = WeakThis.Pin())
		{
			static_cast<FSequencer*>(Pinned.Get())->Tick(DeltaTime);
			return true;
		}
		return false;
	});
}

void FSequencer::Close()
{
	if (bClosed)
	{
		return;
	}
	bClosed = true;
	FTSTicker::RemoveTicker(TickerHandle);
	TickerHandle.Reset();
	for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : TrackEditors)
	{
		TrackEditor->OnRelease();
	}
	TrackEditors.Empty();
	SectionViews.Empty();
	if (SequencerWidget.IsValid())
	{
		SequencerWidget->Rebuild();
		SequencerWidget.Reset();
	}
	if (GEditor != nullptr)
	{
		GEditor->UnregisterForUndo(this);
	}
	CloseEvent.Broadcast(AsShared());
}

void FSequencer::Tick(float DeltaTime)
{
	if (bNeedTreeRefresh)
	{
		RefreshTree();
	}
	for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : TrackEditors)
	{
		TrackEditor->Tick(DeltaTime);
	}
}

// Sequences.

UMovieSceneSequence* FSequencer::GetRootMovieSceneSequence() const
{
	return RootSequence.Get();
}

UMovieSceneSequence* FSequencer::GetFocusedMovieSceneSequence() const
{
	if (ActiveSubSections.Num() > 1)
	{
		const UMovieSceneSubSection* SubSection = ActiveSubSections.Last().Get();
		return SubSection != nullptr ? StandInMovieScene::GetSequence(SubSection) : nullptr;
	}
	return RootSequence.Get();
}

UMovieScene* FSequencer::GetFocusedMovieScene() const
{
	const UMovieSceneSequence* Sequence = GetFocusedMovieSceneSequence();
	return Sequence != nullptr ? Sequence->GetMovieScene() : nullptr;
}

FMovieSceneSequenceTransform FSequencer::ComputeRootToLocal() const
{
	FMovieSceneSequenceTransform RootToLocal;
	for (int32 Index = 1; Index < ActiveSubSections.Num(); ++Index)
	{
		if (const UMovieSceneSubSection* SubSection = ActiveSubSections[Index].Get())
		{
			RootToLocal = SubSection->OuterToInnerTransform() * RootToLocal;
		}
	}
	return RootToLocal;
}

FMovieSceneSequenceTransform FSequencer::GetFocusedMovieSceneSequenceTransform() const
{
	return ComputeRootToLocal();
}

UMovieSceneSubSection* FSequencer::FindSubSection(FMovieSceneSequenceID SequenceID) const
{
	for (int32 Index = 1; Index < ActiveTemplateIDs.Num(); ++Index)
	{
		if (ActiveTemplateIDs[Index] == SequenceID)
		{
			return ActiveSubSections[Index].Get();
		}
	}
	return nullptr;
}

void FSequencer::ResetToNewRootSequence(UMovieSceneSequence& NewSequence)
{
	RootSequence = &NewSequence;
	ActiveTemplateIDs.Reset();
	ActiveTemplateIDs.Add(MovieSceneSequenceID::Root);
	ActiveSubSections.Reset();
	ActiveSubSections.Add(nullptr);
	EmptySelection();
	RefreshTree();
	ActivateSequenceEvent.Broadcast(ActiveTemplateIDs.Last());
}

void FSequencer::FocusSequenceInstance(UMovieSceneSubSection& Section)
{
	if (StandInMovieScene::GetSequence(&Section) == nullptr)
	{
		return;
	}
	const FMovieSceneSequenceID ParentID = ActiveTemplateIDs.Last();
	FMovieSceneSequenceID SequenceID = Section.GetSequenceID();
	if (ParentID != MovieSceneSequenceID::Root)
	{
		SequenceID = SequenceID.AccumulateParentID(ParentID);
	}
	ActiveTemplateIDs.Add(SequenceID);
	ActiveSubSections.Add(&Section);
	EmptySelection();
	RefreshTree();
	ActivateSequenceEvent.Broadcast(ActiveTemplateIDs.Last());
}

void FSequencer::PopToSequenceInstance(FMovieSceneSequenceIDRef SequenceID)
{
	if (ActiveTemplateIDs.Num() <= 1 || !ActiveTemplateIDs.Contains(SequenceID))
	{
		return;
	}
	while (ActiveTemplateIDs.Last() != SequenceID)
	{
		ActiveTemplateIDs.Pop();
		ActiveSubSections.Pop();
	}
	EmptySelection();
	RefreshTree();
	ActivateSequenceEvent.Broadcast(ActiveTemplateIDs.Last());
}

UMovieSceneSequence* FSequencer::FindSequenceInHierarchy(UMovieSceneSequence* Sequence, FMovieSceneSequenceID ParentID, FMovieSceneSequenceID Wanted, int32 Depth) const
{
	const UMovieScene* MovieScene = Sequence != nullptr ? Sequence->GetMovieScene() : nullptr;
	if (MovieScene == nullptr || Depth > 16)
	{
		return nullptr;
	}
	TArray<UMovieSceneTrack*> Tracks = MovieScene->GetTracks();
	if (UMovieSceneTrack* CameraCuts = MovieScene->GetCameraCutTrack())
	{
		Tracks.Add(CameraCuts);
	}
	for (UMovieSceneTrack* Track : Tracks)
	{
		for (UMovieSceneSection* Section : Track->GetAllSections())
		{
			UMovieSceneSubSection* SubSection = Cast<UMovieSceneSubSection>(Section);
			if (SubSection == nullptr || StandInMovieScene::GetSequence(SubSection) == nullptr)
			{
				continue;
			}
			FMovieSceneSequenceID ChildID = SubSection->GetSequenceID();
			if (ParentID != MovieSceneSequenceID::Root)
			{
				ChildID = ChildID.AccumulateParentID(ParentID);
			}
			if (ChildID == Wanted)
			{
				return StandInMovieScene::GetSequence(SubSection);
			}
			if (UMovieSceneSequence* Found = FindSequenceInHierarchy(StandInMovieScene::GetSequence(SubSection), ChildID, Wanted, Depth + 1))
			{
				return Found;
			}
		}
	}
	return nullptr;
}

TArrayView<TWeakObjectPtr<>> FSequencer::FindBoundObjects(const FGuid& ObjectBindingID, FMovieSceneSequenceIDRef SequenceID)
{
	BoundObjectsCache.Reset();
	UMovieSceneSequence* Sequence = nullptr;
	if (SequenceID == MovieSceneSequenceID::Root)
	{
		Sequence = RootSequence.Get();
	}
	else if (const UMovieSceneSubSection* SubSection = FindSubSection(SequenceID))
	{
		Sequence = StandInMovieScene::GetSequence(SubSection);
	}
	else
	{
		Sequence = FindSequenceInHierarchy(RootSequence.Get(), MovieSceneSequenceID::Root, SequenceID, 0);
	}
	if (Sequence != nullptr)
	{
		TArray<UObject*, TInlineAllocator<1>> Objects;
		Sequence->LocateBoundObjects(ObjectBindingID, GetPlaybackContext(), Objects);
		for (UObject* Object : Objects)
		{
			BoundObjectsCache.Add(Object);
		}
	}
	return TArrayView<TWeakObjectPtr<>>(BoundObjectsCache);
}

// Frame rates.

FFrameRate ISequencer::GetRootTickResolution() const
{
	const UMovieSceneSequence* Sequence = GetRootMovieSceneSequence();
	return Sequence != nullptr && Sequence->GetMovieScene() != nullptr ? Sequence->GetMovieScene()->GetTickResolution() : FFrameRate();
}

FFrameRate ISequencer::GetRootDisplayRate() const
{
	const UMovieSceneSequence* Sequence = GetRootMovieSceneSequence();
	return Sequence != nullptr && Sequence->GetMovieScene() != nullptr ? Sequence->GetMovieScene()->GetDisplayRate() : FFrameRate(30, 1);
}

FFrameRate ISequencer::GetFocusedTickResolution() const
{
	const UMovieSceneSequence* Sequence = GetFocusedMovieSceneSequence();
	return Sequence != nullptr && Sequence->GetMovieScene() != nullptr ? Sequence->GetMovieScene()->GetTickResolution() : FFrameRate();
}

FFrameRate ISequencer::GetFocusedDisplayRate() const
{
	const UMovieSceneSequence* Sequence = GetFocusedMovieSceneSequence();
	return Sequence != nullptr && Sequence->GetMovieScene() != nullptr ? Sequence->GetMovieScene()->GetDisplayRate() : FFrameRate(30, 1);
}

// Time.

FQualifiedFrameTime FSequencer::GetLocalTime() const
{
	return FQualifiedFrameTime(ComputeRootToLocal().TransformTime(GlobalTime), GetFocusedTickResolution());
}

FQualifiedFrameTime FSequencer::GetGlobalTime() const
{
	return FQualifiedFrameTime(GlobalTime, GetRootTickResolution());
}

void FSequencer::SetLocalTime(FFrameTime Time, ESnapTimeMode SnapTimeMode, bool bEvaluate)
{
	if ((SnapTimeMode & ESnapTimeMode::STM_Interval) != 0)
	{
		const FFrameRate TickResolution = GetFocusedTickResolution();
		const FFrameRate DisplayRate = GetFocusedDisplayRate();
		const FFrameNumber DisplayFrame = FFrameRate::TransformTime(Time, TickResolution, DisplayRate).RoundToFrame();
		Time = FFrameRate::TransformTime(FFrameTime(DisplayFrame), DisplayRate, TickResolution);
	}
	SetLocalTimeDirectly(Time, bEvaluate);
}

void FSequencer::SetLocalTimeDirectly(FFrameTime NewTime, bool bEvaluate)
{
	const FMovieSceneSequenceTransform RootToLocal = ComputeRootToLocal();
	const FFrameTime Global = RootToLocal.IsLinear() ? NewTime * RootToLocal.AsLinear().Inverse() : NewTime;
	SetGlobalTime(Global, bEvaluate);
}

void FSequencer::SetGlobalTime(FFrameTime Time, bool bEvaluate)
{
	GlobalTime = Time;
	if (bEvaluate)
	{
		Evaluate();
	}
	GlobalTimeChangedEvent.Broadcast();
}

void FSequencer::Evaluate()
{
	++EvaluationCount;
	// The root sequence's bound objects take their animated values at the playhead.
	const UMovieSceneSequence* Root = GetRootMovieSceneSequence();
	if (Root != nullptr && Root->GetMovieScene() != nullptr)
	{
		FStandInMovieSceneEvaluation::Evaluate(*Root->GetMovieScene(), GlobalTime, *this, MovieSceneSequenceID::Root);
	}
}

TRange<FFrameNumber> FSequencer::GetPlaybackRange() const
{
	const UMovieScene* MovieScene = GetFocusedMovieScene();
	return MovieScene != nullptr ? MovieScene->GetPlaybackRange() : TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(0));
}

TRange<double> FSequencer::GetViewRange() const
{
	if (ViewRangeOverride.IsSet())
	{
		return ViewRangeOverride.GetValue();
	}
	const TRange<FFrameNumber> Range = GetPlaybackRange();
	const FFrameRate TickResolution = GetFocusedTickResolution();
	return TRange<double>(TickResolution.AsSeconds(FFrameTime(Range.GetLowerBoundValue())), TickResolution.AsSeconds(FFrameTime(Range.GetUpperBoundValue())));
}

// Playback.

FReply FSequencer::OnPlay(bool bTogglePlay)
{
	if (PlaybackStatus == EMovieScenePlayerStatus::Playing && bTogglePlay)
	{
		PlaybackStatus = EMovieScenePlayerStatus::Stopped;
		StopEvent.Broadcast();
	}
	else
	{
		PlaybackStatus = EMovieScenePlayerStatus::Playing;
		PlayEvent.Broadcast();
	}
	return FReply::Handled();
}

void FSequencer::Pause()
{
	const bool bWasPlaying = PlaybackStatus == EMovieScenePlayerStatus::Playing;
	PlaybackStatus = EMovieScenePlayerStatus::Stopped;
	if (bWasPlaying)
	{
		StopEvent.Broadcast();
	}
}

void FSequencer::OnBeginScrubbing()
{
	PlaybackStatus = EMovieScenePlayerStatus::Scrubbing;
	BeginScrubbingEvent.Broadcast();
}

void FSequencer::OnEndScrubbing()
{
	PlaybackStatus = EMovieScenePlayerStatus::Stopped;
	EndScrubbingEvent.Broadcast();
}

// Data.

void FSequencer::NotifyMovieSceneDataChanged(EMovieSceneDataChangeType DataChangeType)
{
	if (GetFocusedMovieScene() == nullptr)
	{
		return;
	}
	DataChanges.Add(DataChangeType);
	if (DataChangeType == EMovieSceneDataChangeType::RefreshAllImmediately || DataChangeType == EMovieSceneDataChangeType::TrackValueChangedRefreshImmediately)
	{
		RefreshTree();
	}
	else if (DataChangeType != EMovieSceneDataChangeType::TrackValueChanged)
	{
		bNeedTreeRefresh = true;
	}
	MovieSceneDataChangedEvent.Broadcast(DataChangeType);
}

TArray<UMovieSceneTrack*> FSequencer::GetFocusedTracks() const
{
	TArray<UMovieSceneTrack*> Tracks;
	const UMovieScene* MovieScene = GetFocusedMovieScene();
	if (MovieScene == nullptr)
	{
		return Tracks;
	}
	Tracks = MovieScene->GetTracks();
	if (UMovieSceneTrack* CameraCuts = MovieScene->GetCameraCutTrack())
	{
		Tracks.Add(CameraCuts);
	}
	for (const FMovieSceneBinding& Binding : MovieScene->GetBindings())
	{
		Tracks.Append(Binding.GetTracks());
	}
	return Tracks;
}

FGuid FSequencer::FindObjectBinding(const UMovieSceneTrack* Track) const
{
	if (const UMovieScene* MovieScene = GetFocusedMovieScene())
	{
		for (const FMovieSceneBinding& Binding : MovieScene->GetBindings())
		{
			if (Binding.GetTracks().Contains(Track))
			{
				return Binding.GetObjectGuid();
			}
		}
	}
	return FGuid();
}

TSharedPtr<ISequencerTrackEditor> FSequencer::FindTrackEditor(UMovieSceneTrack* Track) const
{
	if (Track == nullptr)
	{
		return TSharedPtr<ISequencerTrackEditor>();
	}
	for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : TrackEditors)
	{
		if (TrackEditor->SupportsType(Track->GetClass()))
		{
			return TrackEditor;
		}
	}
	return TSharedPtr<ISequencerTrackEditor>();
}

void FSequencer::RefreshTree()
{
	bNeedTreeRefresh = false;
	TArray<FSectionView> Views;
	for (UMovieSceneTrack* Track : GetFocusedTracks())
	{
		const TSharedPtr<ISequencerTrackEditor> TrackEditor = FindTrackEditor(Track);
		for (UMovieSceneSection* Section : Track->GetAllSections())
		{
			if (Section == nullptr)
			{
				continue;
			}
			const FSectionView* Existing = SectionViews.FindByPredicate([Section](const FSectionView& View) { return View.Section.Get() == Section; });
			if (Existing != nullptr)
			{
				Views.Add(*Existing);
				continue;
			}
			FSectionView View;
			View.Section = Section;
			View.Interface = TrackEditor.IsValid() ? TSharedPtr<ISequencerSection>(TrackEditor->MakeSectionInterface(*Section, *Track, FindObjectBinding(Track)))
												   : TSharedPtr<ISequencerSection>(MakeShared<FSequencerSection>(*Section));
			Views.Add(View);
		}
	}
	SectionViews = MoveTemp(Views);
	if (SequencerWidget.IsValid())
	{
		SequencerWidget->Rebuild();
	}
}

TSharedRef<SWidget> FSequencer::GetSequencerWidget() const
{
	if (!SequencerWidget.IsValid())
	{
		FSequencer* Self = const_cast<FSequencer*>(this);
		SequencerWidget = SNew(SSequencer, StaticCastSharedRef<FSequencer>(Self->AsShared()));
	}
	return SequencerWidget.ToSharedRef();
}

TSharedPtr<ISequencerSection> FSequencer::FindSectionInterface(UMovieSceneSection* Section)
{
	if (bNeedTreeRefresh || !SectionViews.ContainsByPredicate([Section](const FSectionView& View) { return View.Section.Get() == Section; }))
	{
		RefreshTree();
	}
	const FSectionView* View = SectionViews.FindByPredicate([Section](const FSectionView& Candidate) { return Candidate.Section.Get() == Section; });
	return View != nullptr ? View->Interface : TSharedPtr<ISequencerSection>();
}

TSharedRef<SWidget> FSequencer::GetSectionWidget(UMovieSceneSection* Section)
{
	FindSectionInterface(Section);
	FSectionView* View = SectionViews.FindByPredicate([Section](const FSectionView& Candidate) { return Candidate.Section.Get() == Section; });
	if (View == nullptr)
	{
		return SNullWidget::NullWidget;
	}
	if (!View->Widget.IsValid())
	{
		View->Widget = View->Interface->GenerateSectionWidget();
	}
	return View->Widget.ToSharedRef();
}

bool FSequencer::IsReadOnly() const
{
	const UMovieScene* MovieScene = GetFocusedMovieScene();
	return bReadOnly || (MovieScene != nullptr && MovieScene->IsReadOnly());
}

void FSequencer::PostUndo(bool bSuccess)
{
	NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::Unknown);
}

void FSequencer::PostRedo(bool bSuccess)
{
	NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::Unknown);
}

// Selection.

namespace
{
	template <typename ObjectType>
	TArray<ObjectType*> LiveObjects(const TArray<TWeakObjectPtr<ObjectType>>& Weak)
	{
		TArray<ObjectType*> Result;
		for (const TWeakObjectPtr<ObjectType>& Object : Weak)
		{
			if (ObjectType* Live = Object.Get())
			{
				Result.Add(Live);
			}
		}
		return Result;
	}
}

void FSequencer::GetSelectedSections(TArray<UMovieSceneSection*>& OutSelectedSections)
{
	OutSelectedSections = LiveObjects(SelectedSections);
}

void FSequencer::GetSelectedTracks(TArray<UMovieSceneTrack*>& OutSelectedTracks)
{
	OutSelectedTracks = LiveObjects(SelectedTracks);
}

void FSequencer::BroadcastSectionSelection()
{
	SelectionChangedSectionsEvent.Broadcast(LiveObjects(SelectedSections));
}

void FSequencer::SelectSection(UMovieSceneSection* Section)
{
	if (Section != nullptr && !SelectedSections.Contains(Section))
	{
		SelectedSections.Add(Section);
		BroadcastSectionSelection();
	}
}

void FSequencer::SetSelectedSections(const TArray<UMovieSceneSection*>& Sections)
{
	TArray<TWeakObjectPtr<UMovieSceneSection>> NewSelection;
	for (UMovieSceneSection* Section : Sections)
	{
		if (Section != nullptr)
		{
			NewSelection.AddUnique(Section);
		}
	}
	if (NewSelection != SelectedSections)
	{
		SelectedSections = MoveTemp(NewSelection);
		BroadcastSectionSelection();
	}
}

void FSequencer::SelectTrack(UMovieSceneTrack* Track)
{
	if (Track != nullptr && !SelectedTracks.Contains(Track))
	{
		SelectedTracks.Add(Track);
		SelectionChangedTracksEvent.Broadcast(LiveObjects(SelectedTracks));
	}
}

void FSequencer::SelectObject(FGuid ObjectBinding)
{
	if (!SelectedObjects.Contains(ObjectBinding))
	{
		SelectedObjects.Add(ObjectBinding);
		SelectionChangedObjectsEvent.Broadcast(SelectedObjects);
	}
}

void FSequencer::EmptySelection()
{
	if (SelectedSections.Num() > 0)
	{
		SelectedSections.Reset();
		BroadcastSectionSelection();
	}
	if (SelectedTracks.Num() > 0)
	{
		SelectedTracks.Reset();
		SelectionChangedTracksEvent.Broadcast(TArray<UMovieSceneTrack*>());
	}
	if (SelectedObjects.Num() > 0)
	{
		SelectedObjects.Reset();
		SelectionChangedObjectsEvent.Broadcast(SelectedObjects);
	}
}

TSharedPtr<FUICommandList> FSequencer::GetCommandBindings(ESequencerCommandBindings Type) const
{
	switch (Type)
	{
	case ESequencerCommandBindings::Shared:
		return SequencerSharedBindings;
	case ESequencerCommandBindings::CurveEditor:
		return CurveEditorSharedBindings;
	default:
		return SequencerCommandBindings;
	}
}
