#include "ZizevaEditorLibrary.h"

#include "ISequencer.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ScopedTransaction.h"
#include "ZizevaApi.h"
#include "ClipRender/ZizevaClipRender.h"
#include "Commands/ZizevaCommandRouter.h"
#include "Library/ZizevaEditorLibraryAutomation.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSession.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "Track/ZizevaTrackTime.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"

#define LOCTEXT_NAMESPACE "ZizevaEditorLibrary"

DEFINE_LOG_CATEGORY(LogZizevaScripting);

namespace ZizevaEditorLibrary
{
	/** The track editor of the Sequencer that shows the sequence both as its root and as its focused sequence. */
	TSharedPtr<FZizevaTrackEditor> FindTrackEditorFor(const UMovieSceneSequence* Sequence)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequence(Sequence);
		const TSharedPtr<ISequencer> Sequencer = Editor.IsValid() ? Editor->GetSequencer() : nullptr;
		return Sequencer.IsValid() && Sequencer->GetFocusedMovieSceneSequence() == Sequence ? Editor : nullptr;
	}

	/** Opens the sequence, shows its root and makes its Sequencer the followed one; null after logging why not. */
	TSharedPtr<FZizevaTrackEditor> OpenFollowed(ULevelSequence* Sequence)
	{
		if (Sequence == nullptr)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("No sequence given."));
			return nullptr;
		}
		const FZizevaOpenSequenceResult Opened = FZizevaCommandRouter::OpenSequence(Sequence->GetPathName(), FString(), FString());
		if (Opened.Sequence.Get() != Sequence)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("Could not open %s: %s"), *Sequence->GetName(), *Opened.Message);
			return nullptr;
		}
		const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequence(Sequence);
		if (!Editor.IsValid())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("%s opened without a Zizeva track editor."), *Sequence->GetName());
			return nullptr;
		}
		Editor->MakeActive();
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		if (!Services.IsValid() || Services->Sequencer.Pin() != Editor->GetSequencer())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("Zizeva does not follow %s."), *Sequence->GetName());
			return nullptr;
		}
		return Editor;
	}

	UMovieScene* MovieSceneOf(ULevelSequence* Sequence)
	{
		return Sequence ? Sequence->GetMovieScene() : nullptr;
	}

	const UMovieSceneZizevaTrack* LinkedTrackOf(ULevelSequence* Sequence)
	{
		const UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(MovieSceneOf(Sequence));
		return Track && Track->IsLinked() ? Track : nullptr;
	}

	bool IsSignedIn(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		return Services.IsValid() && Services->Session.IsValid() && Services->Session->HasTokens();
	}

	/** How the last clip render a script started ended. Renders started elsewhere leave it alone. */
	struct FZizevaClipRenderOutcome
	{
		FString Error;
		int32 SyncedCount = 0;
	};

	FZizevaClipRenderOutcome& ClipRenderOutcome()
	{
		check(IsInGameThread());
		static FZizevaClipRenderOutcome Outcome;
		return Outcome;
	}
}

UMovieSceneZizevaTrack* UZizevaEditorLibrary::EnsureTrack(ULevelSequence* Sequence)
{
	UMovieScene* MovieScene = ZizevaEditorLibrary::MovieSceneOf(Sequence);
	if (MovieScene == nullptr)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("EnsureTrack: no sequence given."));
		return nullptr;
	}
	if (UMovieSceneZizevaTrack* Existing = ZizevaTrackEditor::FindZizevaTrack(MovieScene))
	{
		return Existing;
	}
	if (const TSharedPtr<FZizevaTrackEditor> Editor = ZizevaEditorLibrary::FindTrackEditorFor(Sequence))
	{
		ZizevaTrackEditor::AddZizevaTrack(*Editor);
		return ZizevaTrackEditor::FindZizevaTrack(MovieScene);
	}
	const FScopedTransaction Transaction(LOCTEXT("AddZizevaTrack", "Add Zizeva Track"));
	return ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene);
}

UMovieSceneZizevaSection* UZizevaEditorLibrary::AddMarker(ULevelSequence* Sequence, int32 StartSeconds, int32 LengthSeconds)
{
	UMovieScene* MovieScene = ZizevaEditorLibrary::MovieSceneOf(Sequence);
	if (MovieScene == nullptr)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: no sequence given."));
		return nullptr;
	}
	if (StartSeconds < 0)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: StartSeconds is %d. It must be 0 or more."), StartSeconds);
		return nullptr;
	}
	const ZizevaSpanMath::FZizevaRational TickResolution = ZizevaTrack::TimeBaseOf(MovieScene).TickResolution;
	const int64 LengthTicks = ZizevaSpanMath::SecondsToFrames(LengthSeconds, TickResolution);
	if (ZizevaSpanMath::ClassifySpan(0, LengthTicks, true, TickResolution).Status != ZizevaSpanMath::EZizevaSpanStatus::Ok)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: a span lasts %d to %d seconds, not %d."), 3, 10, LengthSeconds);
		return nullptr;
	}
	// Marker frames are 32-bit ticks: a start or span end past them would wrap to a frame before the start.
	const int64 StartTicks = ZizevaSpanMath::SecondsToFrames(StartSeconds, TickResolution);
	if (StartTicks + LengthTicks > MAX_int32)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: StartSeconds is %d. It lies past the end of the sequence's frame range."), StartSeconds);
		return nullptr;
	}
	UMovieSceneZizevaTrack* Track = EnsureTrack(Sequence);
	if (Track == nullptr)
	{
		return nullptr;
	}

	UMovieSceneZizevaSection* Added = nullptr;
	{
		const FScopedTransaction Transaction(LOCTEXT("AddMarker", "Add Zizeva Marker"));
		const int64 Frame = Track->SnapMarkerFrame(StartTicks, UZizevaProjectSettings::Get()->bSnapMarkersToSeconds);
		const bool bTaken = Track->GetMarkerSections().ContainsByPredicate([Frame](const UMovieSceneZizevaSection* Section) { return Section->GetMarkerFrame().Value == Frame; });
		if (bTaken)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: a marker already starts at %d s."), StartSeconds);
			return nullptr;
		}
		Added = ZizevaTrackEditor::InsertMarkerAt(Track, Frame);
		if (Added == nullptr)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: a marker already starts at %d s."), StartSeconds);
			return nullptr;
		}
		Added->Modify();
		Track->MoveEndEdge(Added, Added->GetMarkerFrame().Value + LengthTicks, false);
		Track->NormalizeSpans();
	}

	const int64 Span = Added->GetSpanEnd().Value - Added->GetMarkerFrame().Value;
	if (2 * FMath::Abs(Span - LengthTicks) > ZizevaTrack::TicksPerDisplayFrame(Track))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: the next marker limits %s to %.2f s."), *Added->Name, ZizevaSpanMath::FramesToSeconds(Span, TickResolution));
	}
	if (const TSharedPtr<FZizevaTrackEditor> Editor = ZizevaEditorLibrary::FindTrackEditorFor(Sequence))
	{
		if (const TSharedPtr<ISequencer> Sequencer = Editor->GetSequencer())
		{
			Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
		}
	}
	return Added;
}

bool UZizevaEditorLibrary::AddKey(UMovieSceneZizevaSection* Marker, int32 SecondsFromStart)
{
	if (Marker == nullptr)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddKey: no marker given."));
		return false;
	}
	UMovieScene* MovieScene = Marker->GetTypedOuter<UMovieScene>();
	const ZizevaSpanMath::FZizevaRational TickResolution = ZizevaTrack::TimeBaseOf(MovieScene).TickResolution;
	const int64 Frame = Marker->GetMarkerFrame().Value + ZizevaSpanMath::SecondsToFrames(SecondsFromStart, TickResolution);
	if (Frame < MIN_int32 || Frame > MAX_int32 || !Marker->ContainsFrame(FFrameNumber(static_cast<int32>(Frame))))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddKey: %d s is outside the span of %s."), SecondsFromStart, *Marker->Name);
		return false;
	}
	const FText Refusal = FZizevaTrackEditor::AddKeyAt(Marker, FFrameNumber(static_cast<int32>(Frame)));
	if (!Refusal.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddKey: %s"), *Refusal.ToString());
		return false;
	}
	const UMovieSceneSequence* Sequence = MovieScene ? MovieScene->GetTypedOuter<UMovieSceneSequence>() : nullptr;
	if (const TSharedPtr<FZizevaTrackEditor> Editor = ZizevaEditorLibrary::FindTrackEditorFor(Sequence))
	{
		Editor->MarkMarkerDirty(Marker, FZizevaRecapture());
	}
	return true;
}

bool UZizevaEditorLibrary::OpenSequence(ULevelSequence* Sequence)
{
	return ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid();
}

bool UZizevaEditorLibrary::IsLinked(ULevelSequence* Sequence)
{
	return ZizevaEditorLibrary::LinkedTrackOf(Sequence) != nullptr;
}

FString UZizevaEditorLibrary::GetLinkedProjectId(ULevelSequence* Sequence)
{
	const UMovieSceneZizevaTrack* Track = ZizevaEditorLibrary::LinkedTrackOf(Sequence);
	return Track ? Track->GetProjectId() : FString();
}

bool UZizevaEditorLibrary::LinkSequence(ULevelSequence* Sequence, const FString& ProjectId, const FString& SeedMode)
{
	if (ProjectId.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: no project id given."));
		return false;
	}
	const bool bKnownSeed = SeedMode.Equals(TEXT("cuts"), ESearchCase::IgnoreCase) || SeedMode.Equals(TEXT("whole"), ESearchCase::IgnoreCase)
		|| SeedMode.Equals(TEXT("none"), ESearchCase::IgnoreCase);
	if (!bKnownSeed)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: SeedMode is \"%s\". Use cuts, whole or none."), *SeedMode);
		return false;
	}
	const FText Needs = ZizevaLinkFlow::NeedsReason(FZizevaEditorModule::GetServices(), false);
	if (!Needs.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: %s"), *Needs.ToString());
		return false;
	}
	if (const UMovieSceneZizevaTrack* Linked = ZizevaEditorLibrary::LinkedTrackOf(Sequence))
	{
		if (Linked->GetProjectId().Equals(ProjectId, ESearchCase::IgnoreCase))
		{
			return true;
		}
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: %s links to project %s. Unlink it first."), *Sequence->GetName(), *Linked->GetProjectId());
		return false;
	}
	if (!ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid())
	{
		return false;
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!Services.IsValid() || !Services->Api.IsValid())
	{
		return false;
	}

	FZizevaLinkRequest Request;
	Request.ProjectId = ProjectId;
	Request.SeedMode = SeedMode;
	Request.Target = EZizevaSyncTarget::Scenes;
	Request.bOpenProjectPage = false;

	FZizevaProjectsV1GetProjectRequest GetRequest;
	GetRequest.ProjectId = ProjectId;
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	Services->Api->Projects()->GetProject(GetRequest,
		[WeakServices, Request](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result) mutable
		{
			const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
			if (!Pinned.IsValid())
			{
				return;
			}
			// A failed lookup does not stop the link: it only goes without the project's name and aspect.
			if (Result.bOk)
			{
				Request.ProjectName = Result.Value().Project.Name;
				Request.AspectRatio = Result.Value().Project.AspectRatio;
			}
			ZizevaLinkFlow::LinkSequence(Pinned, Request);
		});
	return true;
}

int32 UZizevaEditorLibrary::SyncNow(ULevelSequence* Sequence)
{
	if (!ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid())
	{
		return 0;
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	const FText Needs = ZizevaLinkFlow::NeedsReason(Services, true);
	if (!Needs.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("SyncNow: %s"), *Needs.ToString());
		return 0;
	}
	return ZizevaLinkFlow::SyncNow(Services);
}

int32 UZizevaEditorLibrary::GetPendingSyncCount(ULevelSequence* Sequence)
{
	const UMovieSceneZizevaTrack* Track = ZizevaEditorLibrary::LinkedTrackOf(Sequence);
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (Track == nullptr || !Services.IsValid() || !Services->Sync.IsValid() || !Services->Link.IsValid())
	{
		return -1;
	}
	const FString TrackGuid = Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
	if (!Services->Link->GetSequenceGuid().Equals(TrackGuid, ESearchCase::IgnoreCase))
	{
		return -1;
	}
	return Services->Sync->GetUnsyncedCount();
}

bool UZizevaEditorLibrary::IsSignedIn()
{
	return ZizevaEditorLibrary::IsSignedIn(FZizevaEditorModule::GetServices());
}

bool UZizevaEditorLibrary::IsSignedInWithApiKey()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	return ZizevaEditorLibrary::IsSignedIn(Services) && Services->Session->UsesApiKey();
}

FString UZizevaEditorLibrary::GetSignedInUserName()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	return ZizevaEditorLibrary::IsSignedIn(Services) ? Services->UserName : FString();
}

bool UZizevaEditorLibrary::RenderClips(ULevelSequence* Sequence, const TArray<FString>& MarkerIds)
{
	TArray<FGuid> Ids;
	Ids.Reserve(MarkerIds.Num());
	for (const FString& Text : MarkerIds)
	{
		FGuid Id;
		if (!FGuid::Parse(Text, Id))
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: %s is not a marker id."), *Text);
			return false;
		}
		Ids.Add(Id);
	}
	if (!ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid())
	{
		return false;
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!Services.IsValid() || !Services->ClipRender.IsValid())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: Zizeva is not ready."));
		return false;
	}
	if (Services->ClipRender->HasJob())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: %s"), *Services->ClipRender->BusyReason().ToString());
		return false;
	}
	const FText Blocked = ZizevaClipRender::BlockReason(Services);
	if (!Blocked.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: %s"), *Blocked.ToString());
		return false;
	}
	ZizevaEditorLibrary::FZizevaClipRenderOutcome& Outcome = ZizevaEditorLibrary::ClipRenderOutcome();
	Outcome = ZizevaEditorLibrary::FZizevaClipRenderOutcome();
	Services->ClipRender->StartClipRender(Ids,
		[](bool bOk, const FString& Message, const TArray<FGuid>& Synced)
		{
			ZizevaEditorLibrary::FZizevaClipRenderOutcome& Done = ZizevaEditorLibrary::ClipRenderOutcome();
			Done.Error = bOk ? FString() : (Message.IsEmpty() ? TEXT("The clip render failed.") : Message);
			Done.SyncedCount = Synced.Num();
			UE_LOG(LogZizevaScripting, Log, TEXT("RenderClips finished: %d synced%s%s"), Done.SyncedCount, bOk ? TEXT("") : TEXT(", "), *Done.Error);
		});
	return true;
}

bool UZizevaEditorLibrary::IsRenderingClips()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	return Services.IsValid() && Services->ClipRender.IsValid() && Services->ClipRender->HasJob();
}

FString UZizevaEditorLibrary::GetLastClipRenderError()
{
	return ZizevaEditorLibrary::ClipRenderOutcome().Error;
}

int32 UZizevaEditorLibrary::GetLastClipRenderSyncedCount()
{
	return ZizevaEditorLibrary::ClipRenderOutcome().SyncedCount;
}

#undef LOCTEXT_NAMESPACE
