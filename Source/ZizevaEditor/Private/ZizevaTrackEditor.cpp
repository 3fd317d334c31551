/*
 * Connects one Sequencer to the marker track of its focused movie scene and publishes that
 * connection through the shared services. Free functions find or create the track and turn its
 * sections into plain marker records. An editor comes to life in OnInitialize, which binds the
 * delegates and then calls RegisterMarkerSource; that makes it the ActiveEditor, whose callbacks
 * sit in Services. Value and structure changes, and a switch of the focused sequence, collect the
 * shot edges again and recheck the markers. UnregisterMarkerSource undoes all this, but clears the
 * shared callbacks only while this editor is still the active one.
 */
#include "ZizevaTrackEditor.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ScopedTransaction.h"
#include "SequencerUtilities.h"
#include "Styling/AppStyle.h"
#include "Types/ISlateMetaData.h"
#include "UObject/UObjectGlobals.h"
#include "ZizevaCameraMath.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaLinkFlow.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSection.h"
#include "ZizevaSequenceIndex.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaShotCollector.h"
#include "ZizevaStyle.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackTime.h"

#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

namespace
{
	// Flattens a section into a value record, so a snapshot keeps no pointer to the section. Frame
	// numbers are copied unscaled; SnapshotMarkers stores the rates needed to read them beside the
	// markers.
	FZizevaMarker MarkerOf(const UMovieSceneZizevaSection& Section)
	{
		FZizevaMarker Marker;
		Marker.Id = Section.MarkerId;
		Marker.Frame = Section.GetMarkerFrame().Value;
		Marker.EndFrame = Section.GetSpanEnd().Value;
		Marker.Name = Section.Name;
		Marker.Note = Section.Note;
		if (Section.bHasCameraHint)
		{
			Marker.bHasCameraHint = true;
			Marker.CameraHint.FocalLengthMm = Section.CameraFocalLengthMM;
			Marker.CameraHint.SensorWidthMm = Section.CameraSensorWidthMM;
			// The lens values need only the first camera pose. The movement values need both
			// poses, since they are the difference from the start pose to the end pose.
			if (Section.bHasCameraEnd)
			{
				const ZizevaCameraMath::FZizevaCameraDelta Delta = ZizevaCameraMath::ComputeDelta(
					Section.CameraLocation, Section.CameraRotation, Section.CameraEndLocation, Section.CameraEndRotation);
				Marker.CameraHint.DollyM = Delta.DollyM;
				Marker.CameraHint.TruckM = Delta.TruckM;
				Marker.CameraHint.CraneM = Delta.CraneM;
				Marker.CameraHint.PanDeg = Delta.PanDeg;
				Marker.CameraHint.TiltDeg = Delta.TiltDeg;
				Marker.CameraHint.RollDeg = Delta.RollDeg;
				Marker.CameraHint.TranslationM = Delta.TranslationM;
				Marker.CameraHint.RotationDeg = Delta.RotationDeg;
				Marker.CameraHint.Motion = ZizevaCameraMath::MotionFor(Delta);
			}
			else
			{
				// Also the answer when no end pose was stored, so "static" does not prove that two
				// poses were compared.
				Marker.CameraHint.Motion = TEXT("static");
			}
		}
		Marker.Keys.Reserve(Section.Keys.Num());
		for (const FZizevaSectionKey& SectionKey : Section.Keys)
		{
			FZizevaMarkerKey& Key = Marker.Keys.AddDefaulted_GetRef();
			Key.Id = SectionKey.Id;
			Key.Frame = SectionKey.Frame.Value;
			Key.bCover = SectionKey.bCover;
			Key.SyncedFrame = SectionKey.SyncedFrame.Value;
			Key.SyncedPasses = SectionKey.SyncedPasses;
		}
		return Marker;
	}
}

// False means there is no marker track, and OutSnapshot is then left untouched. A track without
// markers still returns true, so callers can tell the two cases apart.
bool ZizevaTrackEditor::SnapshotMarkers(const UMovieScene* MovieScene, FZizevaMarkerSnapshot& OutSnapshot)
{
	const UMovieSceneZizevaTrack* Track = FindZizevaTrack(MovieScene);
	if (!Track)
	{
		return false;
	}
	const ZizevaTrack::FTimeBase TimeBase = ZizevaTrack::TimeBaseOf(MovieScene);
	OutSnapshot.TickResolution = TimeBase.TickResolution;
	OutSnapshot.DisplayRate = TimeBase.DisplayRate;
	const TArray<UMovieSceneZizevaSection*> Sections = GetMarkerSections(Track);
	// Legacy end sections count here, though they make no marker.
	OutSnapshot.EndFrame = GetTrackEndFrame(Track);
	// Markers are appended, while the rates and EndFrame are overwritten. With 2 markers already
	// in the snapshot and 3 sections here, room is made for 5. Legacy end sections are counted
	// too, so the reserve can be slightly larger than needed.
	OutSnapshot.Markers.Reserve(OutSnapshot.Markers.Num() + Sections.Num());
	for (const UMovieSceneZizevaSection* Section : Sections)
	{
		if (!Section->bIsEndMarker)
		{
			OutSnapshot.Markers.Add(MarkerOf(*Section));
		}
	}
	return true;
}

// Returns the first match in track order; a second marker track in the same movie scene would
// never be reached.
UMovieSceneZizevaTrack* ZizevaTrackEditor::FindZizevaTrack(const UMovieScene* MovieScene)
{
	if (!MovieScene)
	{
		return nullptr;
	}
	for (UMovieSceneTrack* Track : MovieScene->GetTracks())
	{
		if (IsZizevaTrack(Track))
		{
			return CastChecked<UMovieSceneZizevaTrack>(Track);
		}
	}
	return nullptr;
}

UMovieSceneZizevaTrack* ZizevaTrackEditor::FindOrAddZizevaTrack(UMovieScene* MovieScene)
{
	if (!MovieScene)
	{
		return nullptr;
	}
	if (UMovieSceneZizevaTrack* Existing = FindZizevaTrack(MovieScene))
	{
		return Existing;
	}
	// Modify has to come before AddTrack, so that an open transaction records the track list as it
	// was. The transaction is the caller's: AddZizevaTrack opens one around this call.
	MovieScene->Modify();
	UMovieSceneZizevaTrack* Track = Cast<UMovieSceneZizevaTrack>(MovieScene->AddTrack(UMovieSceneZizevaTrack::StaticClass()));
	if (!Track)
	{
		return nullptr;
	}
	// A track that already existed has returned above without passing here, so
	// EnsureSequenceGuidText asks for the GUID itself.
	Track->EnsureSequenceGuid();
	return Track;
}

bool ZizevaTrackEditor::IsZizevaTrack(const UMovieSceneTrack* Track)
{
	return Track && Track->IsA<UMovieSceneZizevaTrack>();
}

TArray<UMovieSceneZizevaSection*> ZizevaTrackEditor::GetMarkerSections(const UMovieSceneZizevaTrack* Track)
{
	return Track ? Track->GetMarkerSections() : TArray<UMovieSceneZizevaSection*>();
}

// The latest span end, whatever the order of the sections: ends at 240, 480 and 360 give 480. The
// search starts at 0, so no track, an empty track or spans that all end before frame 0 give 0.
int64 ZizevaTrackEditor::GetTrackEndFrame(const UMovieSceneZizevaTrack* Track)
{
	int64 EndFrame = 0;
	for (const UMovieSceneZizevaSection* Section : GetMarkerSections(Track))
	{
		EndFrame = FMath::Max<int64>(EndFrame, Section->GetSpanEnd().Value);
	}
	return EndFrame;
}

// At most two decimals and no thousands separator, so 1234.567 becomes 1234.57 and 3.0 becomes 3.
// The decimal sign follows the current culture, so this text is for display and not for parsing.
FText ZizevaTrackEditor::SecondsNumber(double Seconds)
{
	FNumberFormattingOptions Options;
	Options.SetUseGrouping(false);
	Options.SetMaximumFractionalDigits(2);
	return FText::AsNumber(Seconds, &Options);
}

FText ZizevaTrackEditor::SecondsText(double Seconds)
{
	return FText::Format(LOCTEXT("SecondsText", "{0} s"), SecondsNumber(Seconds));
}

void ZizevaTrackEditor::AddZizevaTrack(FZizevaTrackEditor& Editor)
{
	// Opened before the track is looked up, so the Modify call in FindOrAddZizevaTrack falls
	// inside it. An existing track changes nothing, yet the notification below is still sent.
	const FScopedTransaction Transaction(LOCTEXT("AddZizevaTrackTransaction", "Add Zizeva Track"));
	UMovieSceneZizevaTrack* Track = FindOrAddZizevaTrack(Editor.FocusedMovieScene());
	const TSharedPtr<ISequencer> Sequencer = Editor.GetSequencer();
	if (Track && Sequencer.IsValid())
	{
		Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	}
}

// Adds the track when the focused movie scene has none, so asking for the text can change the
// sequence. The result is empty when there is no movie scene or the track could not be added.
FString ZizevaTrackEditor::EnsureSequenceGuidText(const FZizevaSequencerMarkerSource& Source)
{
	UMovieSceneZizevaTrack* Track = FindOrAddZizevaTrack(Source.GetFocusedMovieScene());
	return Track ? Track->EnsureSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens) : FString();
}

// A raw, non-owning pointer. RegisterMarkerSource sets it, and UnregisterMarkerSource clears it
// when the editor it names goes away.
FZizevaTrackEditor* FZizevaTrackEditor::ActiveEditor = nullptr;
// Weak entries, so the list keeps no editor alive. FindForSequencer removes expired ones;
// FindForSequence just steps over them.
TArray<TWeakPtr<FZizevaTrackEditor>> FZizevaTrackEditor::LiveEditors;

TSharedRef<ISequencerTrackEditor> FZizevaTrackEditor::CreateTrackEditor(TSharedRef<ISequencer> InSequencer)
{
	const TSharedRef<FZizevaTrackEditor> Editor = MakeShared<FZizevaTrackEditor>(InSequencer);
	LiveEditors.Add(Editor);
	return Editor;
}

TSharedPtr<FZizevaTrackEditor> FZizevaTrackEditor::FindForSequencer(const ISequencer* Sequencer)
{
	TSharedPtr<FZizevaTrackEditor> Found;
	// Walking backwards lets RemoveAt drop an expired entry without shifting those still to be
	// visited. The loop does not stop at a match, so each call cleans the whole list, even with a
	// null Sequencer.
	for (int32 Index = LiveEditors.Num() - 1; Index >= 0; --Index)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = LiveEditors[Index].Pin();
		if (!Editor.IsValid())
		{
			LiveEditors.RemoveAt(Index);
			continue;
		}
		// Walking from the newest, the last match is the oldest editor of that Sequencer.
		if (Sequencer && Editor->GetSequencer().Get() == Sequencer)
		{
			Found = Editor;
		}
	}
	return Found;
}

TSharedPtr<FZizevaTrackEditor> FZizevaTrackEditor::FindForSequence(const UMovieSceneSequence* Sequence)
{
	if (!Sequence)
	{
		return nullptr;
	}
	// Here the newest match wins, unlike in FindForSequencer. Released editors are skipped through
	// bInitialized. The root sequence is compared, so an editor that is focused on a sub-sequence
	// is still found by its root.
	for (int32 Index = LiveEditors.Num() - 1; Index >= 0; --Index)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = LiveEditors[Index].Pin();
		const TSharedPtr<ISequencer> Sequencer = Editor.IsValid() ? Editor->GetSequencer() : nullptr;
		if (Sequencer.IsValid() && Editor->bInitialized && Sequencer->GetRootMovieSceneSequence() == Sequence)
		{
			return Editor;
		}
	}
	return nullptr;
}

FZizevaTrackEditor::FZizevaTrackEditor(TSharedRef<ISequencer> InSequencer)
	: FMovieSceneTrackEditor(InSequencer)
	, Services(FZizevaEditorModule::GetServices())
	, MarkerSource(MakeShared<FZizevaSequencerMarkerSource>(TWeakPtr<ISequencer>(InSequencer)))
{
}

// Covers an editor destroyed without OnRelease. After OnRelease this call returns at once, because
// bInitialized is already false.
FZizevaTrackEditor::~FZizevaTrackEditor()
{
	UnregisterMarkerSource();
}

// AsShared needs a live shared owner, so this must not be called from the constructor or the
// destructor.
TWeakPtr<FZizevaTrackEditor> FZizevaTrackEditor::WeakThisEditor()
{
	return StaticCastSharedRef<FZizevaTrackEditor>(AsShared());
}

void FZizevaTrackEditor::OnInitialize()
{
	FMovieSceneTrackEditor::OnInitialize();
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	// A second call must stop here, or each delegate would be bound twice and the first handles
	// would be lost.
	if (bInitialized || !Sequencer.IsValid())
	{
		return;
	}
	// Set before RegisterMarkerSource below, which returns without doing anything while this is
	// false.
	bInitialized = true;
	DataChangedHandle = Sequencer->OnMovieSceneDataChanged().AddSP(this, &FZizevaTrackEditor::HandleMovieSceneDataChanged);
	BeginScrubbingHandle = Sequencer->OnBeginScrubbingEvent().AddSP(this, &FZizevaTrackEditor::HandleBeginScrubbing);
	PlayHandle = Sequencer->OnPlayEvent().AddSP(this, &FZizevaTrackEditor::HandlePlay);
	ActivateSequenceHandle = Sequencer->OnActivateSequence().AddSP(this, &FZizevaTrackEditor::HandleActivateSequence);
	// This delegate is global and reports objects of every kind, not just those of this Sequencer.
	// HandleObjectTransacted therefore filters by type.
	ObjectTransactedHandle = FCoreUObjectDelegates::OnObjectTransacted.AddSP(this, &FZizevaTrackEditor::HandleObjectTransacted);
	SectionUndoHandle = UMovieSceneZizevaSection::OnPostEditUndo.AddSP(this, &FZizevaTrackEditor::HandleSectionUndo);
	if (Services.IsValid() && Services->Sync.IsValid())
	{
		MarkerSyncedHandle = Services->Sync->OnMarkerStatus.AddSP(this, &FZizevaTrackEditor::HandleMarkerSynced);
		KeySyncedHandle = Services->Sync->OnKeySynced.AddSP(this, &FZizevaTrackEditor::HandleKeySynced);
	}
	RegisterMarkerSource();
	CollectShots();
	CheckEditedMarkers();
}

void FZizevaTrackEditor::OnRelease()
{
	UnregisterMarkerSource();
	FMovieSceneTrackEditor::OnRelease();
}

// Takes over the shared services; the last editor to call this wins, and the callbacks of the
// previous one are replaced. It runs again on each sequence activation, so everything in it must
// bear repeating.
void FZizevaTrackEditor::RegisterMarkerSource()
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!bInitialized || !Services.IsValid() || !Sequencer.IsValid())
	{
		return;
	}
	ActiveEditor = this;
	Services->Sequencer = Sequencer;
	if (Services->Sync.IsValid())
	{
		Services->Sync->SetMarkerSource(MarkerSource);
	}
	// The services can outlive this editor, so the callbacks hold it weakly. Once it is gone they
	// do nothing, or return 0 or an invalid GUID.
	const TWeakPtr<FZizevaTrackEditor> Weak = WeakThisEditor();
	Services->ApplyCameraHint = [Weak](int64 StillFrame, const FZizevaCaptureCamera& Camera)
	{
		if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
		{
			Editor->ApplyCameraHint(StillFrame, Camera);
		}
	};
	Services->PendingMarkerCount = [Weak]()
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
		return Editor.IsValid() ? Editor->GetPendingMarkerCount() : 0;
	};
	Services->RefreshOrphans = [Weak](const FString& SceneId)
	{
		if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
		{
			Editor->RefreshOrphans(SceneId);
		}
	};
	Services->SeedMarkers = [Weak](const FString& Mode)
	{
		if (const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin())
		{
			Editor->SeedMarkers(Mode);
		}
	};
	Services->AddMarkerAtFrame = [Weak](int64 Frame, const FString& Name)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = Weak.Pin();
		return Editor.IsValid() ? Editor->AddMarkerAtFrame(Frame, Name) : FGuid();
	};
	Services->OnChanged.Broadcast();
	// The order matters. A link to another sequence is dropped first, then the track's own link is
	// adopted, and RecheckSource runs last, when both steps have had their chance to change the
	// link.
	ForgetForeignLink();
	AdoptTrackLink();
	if (Services->Sync.IsValid())
	{
		Services->Sync->RecheckSource();
	}
}

void FZizevaTrackEditor::UnregisterMarkerSource()
{
	if (!bInitialized)
	{
		return;
	}
	// Cleared first, so a later call from the destructor does not repeat the teardown, and
	// RegisterMarkerSource can no longer make this editor active.
	bInitialized = false;
	StopCutAnalysis(false, true);
	if (const TSharedPtr<ISequencer> Sequencer = GetSequencer())
	{
		Sequencer->OnMovieSceneDataChanged().Remove(DataChangedHandle);
		Sequencer->OnBeginScrubbingEvent().Remove(BeginScrubbingHandle);
		Sequencer->OnPlayEvent().Remove(PlayHandle);
		Sequencer->OnActivateSequence().Remove(ActivateSequenceHandle);
	}
	FCoreUObjectDelegates::OnObjectTransacted.Remove(ObjectTransactedHandle);
	UMovieSceneZizevaSection::OnPostEditUndo.Remove(SectionUndoHandle);
	if (!Services.IsValid())
	{
		return;
	}
	if (Services->Sync.IsValid())
	{
		Services->Sync->OnMarkerStatus.Remove(MarkerSyncedHandle);
		Services->Sync->OnKeySynced.Remove(KeySyncedHandle);
	}
	// Another editor may have registered since. The marker source and callbacks are then its own,
	// and clearing them would cut it off.
	if (ActiveEditor != this)
	{
		return;
	}
	ActiveEditor = nullptr;
	if (Services->Sync.IsValid())
	{
		Services->Sync->SetMarkerSource(nullptr);
	}
	// The holder's Sequencer is this editor's while it is still alive, or expired with it.
	const TSharedPtr<ISequencer> Shown = Services->Sequencer.Pin();
	const TSharedPtr<ISequencer> Own = GetSequencer();
	if (Shown == Own)
	{
		Services->Sequencer.Reset();
	}
	Services->ApplyCameraHint = nullptr;
	Services->PendingMarkerCount = nullptr;
	Services->RefreshOrphans = nullptr;
	Services->SeedMarkers = nullptr;
	Services->AddMarkerAtFrame = nullptr;
	Services->OnChanged.Broadcast();
}

void FZizevaTrackEditor::MakeActive()
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!Sequencer.IsValid() || !bInitialized)
	{
		return;
	}
	// Leaves any sub-sequence first, so that the root sequence is the focused one when the marker
	// source is registered.
	if (Sequencer->GetFocusedTemplateID() != Sequencer->GetRootTemplateID())
	{
		Sequencer->PopToSequenceInstance(Sequencer->GetRootTemplateID());
	}
	// Tested after the step back to the root: if activating that sequence has already registered
	// this editor, the work is not done twice.
	if (ActiveEditor != this || !Services.IsValid() || Services->Sequencer.Pin() != Sequencer)
	{
		RegisterMarkerSource();
	}
}

void FZizevaTrackEditor::ForgetForeignLink()
{
	if (!Services.IsValid() || !Services->Link.IsValid() || !Services->Sync.IsValid() || !MarkerSource.IsValid() || !Services->Link->IsLinked())
	{
		return;
	}
	const FString Path = MarkerSource->GetSequencePath();
	if (Path.IsEmpty() || Path.Equals(Services->Link->GetSequencePath(), ESearchCase::IgnoreCase))
	{
		return;
	}
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	const UMovieSceneSequence* Root = Sequencer.IsValid() ? Sequencer->GetRootMovieSceneSequence() : nullptr;
	// Keeps the link while the linked sequence is the root and the source reports itself
	// unavailable. For example, with a link to /Game/Main, that sequence as root and a source path
	// of /Game/Sub, the link stays if a reason is given and is dropped if the reason is empty.
	if (Root && Root->GetPathName().Equals(Services->Link->GetSequencePath(), ESearchCase::IgnoreCase) && !MarkerSource->GetUnavailableReason().IsEmpty())
	{
		return;
	}
	Services->Sync->ForgetLink();
	// Emptied together with the link, so no reader finds a project name left over from it.
	Services->ProjectName.Empty();
	Services->ProjectNameId.Empty();
	Services->OnChanged.Broadcast();
}

// The track is the authority here: a project ID stored on it replaces whatever the shared link
// holds. A track without a project ID leaves the link alone.
void FZizevaTrackEditor::AdoptTrackLink()
{
	if (!Services.IsValid() || !Services->Link.IsValid() || !Services->Sync.IsValid() || !MarkerSource.IsValid())
	{
		return;
	}
	UMovieSceneZizevaTrack* Track = FocusedTrack();
	if (!Track || Track->GetProjectId().IsEmpty())
	{
		return;
	}
	// Runs before the comparison below, so the track is mirrored even when the link already
	// matches.
	ZizevaSequenceIndex::MirrorTrack(Track);
	const FString GuidText = Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
	FZizevaLink& Link = *Services->Link;
	// Both IDs must match. The same project with another sequence GUID is linked anew.
	if (Link.IsLinked() && Link.GetProjectId().Equals(Track->GetProjectId(), ESearchCase::IgnoreCase)
		&& Link.GetSequenceGuid().Equals(GuidText, ESearchCase::IgnoreCase))
	{
		return;
	}
	Services->Sync->ForgetLink();
	Link.SetLink(Track->GetProjectId(), MarkerSource->GetSequencePath(), GuidText, Track->GetSyncTarget());
	Link.SetStoryboardDocumentId(Track->GetStoryboardDocumentId());
	Services->OnChanged.Broadcast();
	// The answer may come after the editor, the services or the track are gone, so the lambda
	// holds the last two weakly and does not capture the editor. GuidText records which sequence
	// the question was about.
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	const TWeakObjectPtr<UMovieSceneZizevaTrack> WeakTrack = Track;
	Services->Sync->Reconcile([WeakServices, WeakTrack, GuidText](bool bSuccess, FString Message)
	{
		HandleAdoptReconciled(WeakServices, WeakTrack, GuidText, bSuccess, Message);
	});
}

void FZizevaTrackEditor::HandleAdoptReconciled(const TWeakPtr<FZizevaEditorServices>& WeakServices, const TWeakObjectPtr<UMovieSceneZizevaTrack>& WeakTrack,
	const FString& GuidText, bool bSuccess, const FString& Message)
{
	const TSharedPtr<FZizevaEditorServices> Holder = WeakServices.Pin();
	if (!Holder.IsValid() || !Holder->Sync.IsValid() || !Holder->Link.IsValid())
	{
		return;
	}
	// Only this error code removes the link; any other failure keeps it. The GUID check guards
	// against a late answer: if sequence A was asked about and the link now holds B, nothing of B
	// is dropped.
	if (!bSuccess && Holder->Sync->GetLastErrorCode().Equals(TEXT("PROJECT_NOT_LINKED"), ESearchCase::IgnoreCase)
		&& Holder->Link->GetSequenceGuid().Equals(GuidText, ESearchCase::IgnoreCase))
	{
		// The stored link has to go as well, or the next AdoptTrackLink would read the same
		// project ID and link again. If the track no longer exists, the shared link is still
		// dropped.
		if (UMovieSceneZizevaTrack* Track = WeakTrack.Get())
		{
			Track->ClearLink();
		}
		Holder->Sync->DropStaleLink(LOCTEXT("LinkStale", "This sequence points at a Zizeva project that no longer links to it.").ToString());
	}
	Holder->OnChanged.Broadcast();
}

void FZizevaTrackEditor::CollectShots()
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	UMovieSceneZizevaTrack* Track = FocusedTrack();
	if (!Track || !Sequencer.IsValid())
	{
		return;
	}
	Track->SetShotEdges(ZizevaShotCollector::CollectShots(Sequencer->GetFocusedMovieSceneSequence()));
}

void FZizevaTrackEditor::HandleMovieSceneDataChanged(EMovieSceneDataChangeType ChangeType)
{
	switch (ChangeType)
	{
	case EMovieSceneDataChangeType::TrackValueChanged:
	case EMovieSceneDataChangeType::MovieSceneStructureItemAdded:
	case EMovieSceneDataChangeType::MovieSceneStructureItemRemoved:
	case EMovieSceneDataChangeType::MovieSceneStructureItemsChanged:
		// A track added through AddZizevaTrack gets its first shot edges here, since that function
		// notifies with MovieSceneStructureItemAdded.
		CollectShots();
		CheckEditedMarkers();
		break;
	default:
		break;
	}
}

void FZizevaTrackEditor::HandleBeginScrubbing()
{
	StopCutAnalysis(true, false);
}

void FZizevaTrackEditor::HandlePlay()
{
	StopCutAnalysis(true, true);
}

void FZizevaTrackEditor::HandleActivateSequence(FMovieSceneSequenceIDRef SequenceId)
{
	// These values belong to the sequence that was focused before. They are emptied ahead of
	// CheckEditedMarkers, so the markers of the new sequence are not compared with the old ones.
	SpanBaseline.Empty();
	SceneIdsByMarker.Empty();
	bHasBaseline = false;
	StopCutAnalysis(false, true);
	RegisterMarkerSource();
	CollectShots();
	CheckEditedMarkers();
}

void FZizevaTrackEditor::HandleObjectTransacted(UObject* Object, const FTransactionObjectEvent& Event)
{
	if (!Object)
	{
		return;
	}
	// Cast gives null for anything that is not a track, and IsZizevaTrack answers false for null,
	// so unrelated objects drop out here.
	if (Object->IsA<UMovieSceneZizevaSection>() || ZizevaTrackEditor::IsZizevaTrack(Cast<UMovieSceneTrack>(Object)))
	{
		CheckEditedMarkers();
	}
}

void FZizevaTrackEditor::BuildAddTrackMenu(FMenuBuilder& MenuBuilder)
{
	MenuBuilder.AddMenuEntry(LOCTEXT("AddZizevaTrack", "Zizeva markers"), LOCTEXT("AddZizevaTrackTooltip", "Add the Zizeva marker track to this sequence."),
		FSlateIcon(FZizevaStyle::GetStyleSetName(), TEXT("Zizeva.Icon.Track")),
		FUIAction(FExecuteAction::CreateSPLambda(this, [this]() { ZizevaTrackEditor::AddZizevaTrack(*this); })));
}

TSharedRef<SWidget> FZizevaTrackEditor::MakeMarkersMenuContent()
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	FMenuBuilder MenuBuilder(true, Sequencer.IsValid() ? Sequencer->GetCommandBindings() : nullptr, nullptr, false, &FAppStyle::Get());
	BuildMarkersMenu(MenuBuilder, true);
	return MenuBuilder.MakeWidget();
}

TSharedPtr<SWidget> FZizevaTrackEditor::BuildOutlinerEditWidget(const FGuid& ObjectBinding, UMovieSceneTrack* Track, const FBuildEditWidgetParams& Params)
{
	// The menu is made by a callback when the button is opened, not with the button, so its
	// entries reflect the state at that moment.
	const TSharedRef<SWidget> Button = FSequencerUtilities::MakeAddButton(LOCTEXT("HeaderAdd", "Zizeva"),
		FOnGetContent::CreateSP(this, &FZizevaTrackEditor::MakeMarkersMenuContent), Params.NodeIsHovered, GetSequencer());
	Button->SetToolTipText(LOCTEXT("HeaderAddTip", "Add a marker or a key, or run a tool over every marker on this track."));
	Button->AddMetadata(MakeShared<FTagMetaData>(TEXT("ZizevaTrackAdd")));
	return Button;
}

void FZizevaTrackEditor::BuildTrackContextMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track)
{
	BuildMarkersMenu(MenuBuilder, true);
}

void FZizevaTrackEditor::BuildTrackSidebarMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track)
{
	BuildMarkersMenu(MenuBuilder, true);
}

TSharedRef<ISequencerSection> FZizevaTrackEditor::MakeSectionInterface(UMovieSceneSection& SectionObject, UMovieSceneTrack& Track, FGuid ObjectBinding)
{
	return MakeShared<FZizevaSection>(SectionObject, WeakThisEditor());
}

const FSlateBrush* FZizevaTrackEditor::GetIconBrush() const
{
	return FZizevaStyle::Get().GetBrush(TEXT("Zizeva.Icon.Track"));
}

bool FZizevaTrackEditor::SupportsType(TSubclassOf<UMovieSceneTrack> TrackClass) const
{
	// An exact class match, so a subclass of the track is refused here although IsZizevaTrack
	// would accept it.
	return TrackClass.Get() != nullptr && TrackClass.Get() == UMovieSceneZizevaTrack::StaticClass();
}

bool FZizevaTrackEditor::SupportsSequence(UMovieSceneSequence* InSequence) const
{
	return InSequence && InSequence->GetClass()->IsChildOf(ULevelSequence::StaticClass());
}

UMovieScene* FZizevaTrackEditor::FocusedMovieScene() const
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	const UMovieSceneSequence* Focused = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	return Focused ? Focused->GetMovieScene() : nullptr;
}

UMovieSceneZizevaTrack* FZizevaTrackEditor::FocusedTrack() const
{
	return ZizevaTrackEditor::FindZizevaTrack(FocusedMovieScene());
}

bool FZizevaTrackEditor::HasFocusedTrack() const
{
	return FocusedTrack() != nullptr;
}

// 0 stands for no gap and for no track alike. The "Close gaps" entry is disabled in both cases.
int32 FZizevaTrackEditor::FocusedGapCount() const
{
	const UMovieSceneZizevaTrack* Track = FocusedTrack();
	return Track ? Track->CountGaps() : 0;
}

void FZizevaTrackEditor::ReconcileLink()
{
	if (Services.IsValid() && Services->Sync.IsValid())
	{
		Services->Sync->Reconcile(nullptr);
	}
}

void FZizevaTrackEditor::SyncNow()
{
	ZizevaLinkFlow::SyncNow(Services);
}

// A result of 0.0 also means that the length is unknown: no section, no services, no scene for the
// marker, or a scene missing from the mirror. Callers should not read it as a voiceover of zero
// length.
double FZizevaTrackEditor::GetVoiceoverSeconds(const UMovieSceneZizevaSection* Section) const
{
	if (!Section || !Services.IsValid())
	{
		return 0.0;
	}
	// The scene ID on the section wins; the link's table is asked only when that is empty.
	FString SceneId = Section->SceneId;
	if (SceneId.IsEmpty() && Services->Link.IsValid())
	{
		SceneId = Services->Link->SceneIdForMarker(Section->MarkerId);
	}
	if (SceneId.IsEmpty() || !Services->SceneMirror.IsValid())
	{
		return 0.0;
	}
	const FZizevaMirrorScene* Scene = Services->SceneMirror->FindScene(SceneId);
	return Scene ? Scene->VoiceoverDuration : 0.0;
}

#undef LOCTEXT_NAMESPACE
