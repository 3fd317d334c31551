// The marker and key commands: "marker.add", "key.move" and "key.set_still" edit the marker track of the
// sequence Sequencer focuses, each edit one undo step of the track editor, and the changed marker is marked
// for the sync. Every check runs before the edit, so a refused command leaves the track as it was.
#include "Commands/ZizevaCommandRouter.h"

#include "Dom/JsonObject.h"
#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "Track/ZizevaTrackTime.h"

namespace
{
	const TCHAR* const NoTrack = TEXT("No Zizeva track on the focused sequence.");

	FString GuidText(const FGuid& Guid)
	{
		return Guid.ToString(EGuidFormats::DigitsWithHyphens);
	}

	/** The frame of the key in the section; unset when the section has no such key. */
	TOptional<int32> KeyFrame(const UMovieSceneZizevaSection* Section, const FGuid& KeyId)
	{
		const FZizevaSectionKey* Key = Section ? Section->FindKey(KeyId) : nullptr;
		return Key ? TOptional<int32>(Key->Frame.Value) : TOptional<int32>();
	}
}

void FZizevaCommandRouter::HandleMarkerAdd(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	FFocusedMarkers Focused;
	FString Reason;
	if (!ReadFocusedMarkers(Services, Focused, Reason))
	{
		ReportFailure(CommandId, TEXT("NO_SEQUENCE"), Reason);
		return;
	}
	if (!Services->AddMarkerAtFrame)
	{
		ReportFailure(CommandId, TEXT("NO_SEQUENCE"), NoTrack);
		return;
	}
	int64 Frame = 0;
	FString Error;
	if (!ParseFrameArg(Args, Focused.TickResolution, Frame, Error))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), Error);
		return;
	}
	// Marker frames are 32-bit ticks: a frame past them would be stored somewhere else than reported.
	if (Frame < MIN_int32 || Frame > MAX_int32)
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("frame is outside the sequence's frame range."));
		return;
	}
	FString Name;
	if (Args.IsValid())
	{
		Args->TryGetStringField(TEXT("name"), Name);
	}

	const FGuid MarkerId = Services->AddMarkerAtFrame(Frame, Name);
	if (!MarkerId.IsValid())
	{
		ReportFailure(CommandId, TEXT("NO_SEQUENCE"), TEXT("The marker could not be added."));
		return;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("marker_id"), GuidText(MarkerId));
	Result->SetNumberField(TEXT("frame"), static_cast<double>(Frame));
	ReportSuccess(CommandId, Result);
}

UMovieSceneZizevaSection* FZizevaCommandRouter::ResolveKeySection(const TSharedPtr<FZizevaEditorServices>& InServices, const FGuid& KeyId, const FGuid& MarkerId, FString& OutCode, FString& OutMessage)
{
	const TSharedPtr<ISequencer> Sequencer = InServices.IsValid() ? InServices->Sequencer.Pin() : nullptr;
	UMovieSceneSequence* Sequence = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	const FString Reason = FZizevaSequencerMarkerSource(InServices.IsValid() ? InServices->Sequencer : TWeakPtr<ISequencer>()).GetUnavailableReason();
	UMovieSceneZizevaTrack* Track = Sequence ? ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene()) : nullptr;
	return FindKeySection(Track, Reason, KeyId, MarkerId, OutCode, OutMessage);
}

UMovieSceneZizevaSection* FZizevaCommandRouter::FindKeySection(UMovieSceneZizevaTrack* Track, const FString& UnavailableReason, const FGuid& KeyId, const FGuid& MarkerId, FString& OutCode,
	FString& OutMessage)
{
	if (!UnavailableReason.IsEmpty() || Track == nullptr)
	{
		OutCode = TEXT("NO_SEQUENCE");
		OutMessage = UnavailableReason.IsEmpty() ? FString(NoTrack) : UnavailableReason;
		return nullptr;
	}
	UMovieSceneZizevaSection* Section = Track->FindSectionByKeyId(KeyId);
	if (Section != nullptr && (!MarkerId.IsValid() || MarkerId == Section->MarkerId))
	{
		if (Section->IsReadOnly())
		{
			OutCode = TEXT("KEY_REFUSED");
			OutMessage = TEXT("Unlock the marker in Sequencer to edit its keys.");
			return nullptr;
		}
		return Section;
	}
	OutCode = TEXT("KEY_NOT_FOUND");
	OutMessage = FString::Printf(TEXT("No key '%s' on this sequence."), *GuidText(KeyId));
	return nullptr;
}

void FZizevaCommandRouter::MarkKeyDirty(const TSharedPtr<FZizevaEditorServices>& InServices, const UMovieSceneZizevaSection* Section, const FZizevaRecapture& Recapture)
{
	if (!InServices.IsValid() || Section == nullptr)
	{
		return;
	}
	const TSharedPtr<ISequencer> Sequencer = InServices->Sequencer.Pin();
	if (const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequencer(Sequencer.Get()))
	{
		Editor->MarkMarkerDirty(Section, Recapture);
	}
	else if (InServices->Sync.IsValid())
	{
		InServices->Sync->MarkDirty(Section->MarkerId, Recapture);
	}
}

UMovieSceneZizevaSection* FZizevaCommandRouter::ReadKeyCommand(const FString& CommandId, const TSharedPtr<FJsonObject>& Args, bool bNeedSeconds, FGuid& OutKeyId, double& OutSeconds)
{
	FGuid MarkerId;
	FString Code;
	FString Message;
	if (!ParseKeyArgs(Args, bNeedSeconds, OutKeyId, MarkerId, OutSeconds, Message))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), Message);
		return nullptr;
	}
	UMovieSceneZizevaSection* Section = ResolveKeySection(Services, OutKeyId, MarkerId, Code, Message);
	if (Section == nullptr)
	{
		ReportFailure(CommandId, Code, Message);
	}
	return Section;
}

void FZizevaCommandRouter::HandleKeyMove(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	FGuid KeyId;
	double Seconds = 0.0;
	UMovieSceneZizevaSection* Section = ReadKeyCommand(CommandId, Args, true, KeyId, Seconds);
	if (Section == nullptr)
	{
		return;
	}

	const ZizevaSpanMath::FZizevaRational TickResolution = ZizevaTrack::TimeBaseOf(Section->GetTypedOuter<UMovieScene>()).TickResolution;
	const int64 Start = Section->GetMarkerFrame().Value;
	// The offset saturates before the 32-bit clamp, so a huge "seconds" lands at the span's end, not past a wrap.
	const int64 Target = ZizevaSpanMath::SaturatingAdd(Start, ZizevaSpanMath::SecondsToFrames(Seconds, TickResolution));
	const int32 Old = KeyFrame(Section, KeyId).Get(0);

	const FText Refusal = FZizevaTrackEditor::MoveKeyToFrame(Section, KeyId, ZizevaTrack::ToFrame(Target));
	if (!Refusal.IsEmpty())
	{
		ReportFailure(CommandId, TEXT("KEY_REFUSED"), Refusal.ToString());
		return;
	}
	const int32 New = KeyFrame(Section, KeyId).Get(Old);
	const bool bMoved = New != Old;
	if (bMoved)
	{
		MarkKeyDirty(Services, Section, ZizevaTrackEditor::KeyMoveRecapture(Section, KeyId));
	}

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("marker_id"), GuidText(Section->MarkerId));
	Result->SetStringField(TEXT("key_id"), GuidText(KeyId));
	Result->SetNumberField(TEXT("frame"), static_cast<double>(New));
	Result->SetNumberField(TEXT("seconds"), ZizevaSpanMath::FramesToSeconds(static_cast<int64>(New) - Start, TickResolution));
	Result->SetBoolField(TEXT("moved"), bMoved);
	ReportSuccess(CommandId, Result);
}

void FZizevaCommandRouter::HandleKeySetStill(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	FGuid KeyId;
	double Seconds = 0.0;
	UMovieSceneZizevaSection* Section = ReadKeyCommand(CommandId, Args, false, KeyId, Seconds);
	if (Section == nullptr)
	{
		return;
	}
	const bool bChanged = FZizevaTrackEditor::SetStillScoped(Section, KeyId);
	if (bChanged)
	{
		// Nothing is taken again: the marker only has to be sent with its new still.
		MarkKeyDirty(Services, Section, FZizevaRecapture());
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("marker_id"), GuidText(Section->MarkerId));
	Result->SetStringField(TEXT("key_id"), GuidText(KeyId));
	Result->SetBoolField(TEXT("changed"), bChanged);
	ReportSuccess(CommandId, Result);
}
