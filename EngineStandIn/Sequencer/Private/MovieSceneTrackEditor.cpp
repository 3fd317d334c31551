#include "MovieSceneTrackEditor.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencerSection.h"
#include "SequencerToolMenuContext.h"

FMovieSceneTrackEditor::FMovieSceneTrackEditor(TSharedRef<ISequencer> InSequencer)
	: WeakSequencerPtr(InSequencer)
{
}

FMovieSceneTrackEditor::~FMovieSceneTrackEditor() = default;

UMovieSceneSequence* FMovieSceneTrackEditor::GetMovieSceneSequence() const
{
	const TSharedPtr<ISequencer> Sequencer = WeakSequencerPtr.Pin();
	return Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
}

FFrameNumber FMovieSceneTrackEditor::GetTimeForKey()
{
	const TSharedPtr<ISequencer> Sequencer = WeakSequencerPtr.Pin();
	return Sequencer.IsValid() ? Sequencer->GetLocalTime().Time.FrameNumber : FFrameNumber(0);
}

void FMovieSceneTrackEditor::UpdatePlaybackRange()
{
	if (const TSharedPtr<ISequencer> Sequencer = WeakSequencerPtr.Pin())
	{
		Sequencer->UpdatePlaybackRange();
	}
}

TSharedPtr<ISequencer> FMovieSceneTrackEditor::GetSequencer() const
{
	return WeakSequencerPtr.Pin();
}

UMovieScene* FMovieSceneTrackEditor::GetFocusedMovieScene() const
{
	const UMovieSceneSequence* Sequence = GetMovieSceneSequence();
	return Sequence != nullptr ? Sequence->GetMovieScene() : nullptr;
}

FText FMovieSceneTrackEditor::GetDisplayName() const
{
	return FText::GetEmpty();
}

UMovieSceneTrack* FMovieSceneTrackEditor::AddTrack(UMovieScene* FocusedMovieScene, const FGuid& ObjectHandle, TSubclassOf<UMovieSceneTrack> TrackClass, FName UniqueTypeName)
{
	return FocusedMovieScene != nullptr ? FocusedMovieScene->AddTrack(TrackClass, ObjectHandle) : nullptr;
}

TSharedRef<ISequencerSection> FMovieSceneTrackEditor::MakeSectionInterface(UMovieSceneSection& SectionObject, UMovieSceneTrack& Track, FGuid ObjectBinding)
{
	return MakeShared<FSequencerSection>(SectionObject);
}

void FMovieSceneTrackEditor::BindCommands(TSharedRef<FUICommandList> SequencerCommandBindings)
{
}

void FMovieSceneTrackEditor::BuildPinnedAddTrackMenu(FMenuBuilder& MenuBuilder)
{
}

void FMovieSceneTrackEditor::BuildAddTrackMenu(FMenuBuilder& MenuBuilder)
{
}

void FMovieSceneTrackEditor::BuildObjectBindingTrackMenu(FMenuBuilder& MenuBuilder, const TArray<FGuid>& ObjectBindings, const UClass* ObjectClass)
{
}

TSharedPtr<SWidget> FMovieSceneTrackEditor::BuildOutlinerEditWidget(const FGuid& ObjectBinding, UMovieSceneTrack* Track, const FBuildEditWidgetParams& Params)
{
	return TSharedPtr<SWidget>();
}

void FMovieSceneTrackEditor::BuildTrackContextMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track)
{
}

void FMovieSceneTrackEditor::BuildTrackSidebarMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track)
{
	BuildTrackContextMenu(MenuBuilder, Track);
}

bool FMovieSceneTrackEditor::HandleAssetAdded(UObject* Asset, const FGuid& TargetObjectGuid)
{
	return false;
}

void FMovieSceneTrackEditor::OnInitialize()
{
}

void FMovieSceneTrackEditor::OnRelease()
{
}

void FMovieSceneTrackEditor::Tick(float DeltaTime)
{
}

USequencerToolMenuContext::USequencerToolMenuContext(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}
