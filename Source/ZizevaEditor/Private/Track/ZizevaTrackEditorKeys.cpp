// Key editing of the marker track editor: add, move, remove and set the still, each in its own undo step, the
// refusal texts, key labels, the dropped-keys warning and the marking that tells the sync service.
#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "ScopedTransaction.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNotifications.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "Track/ZizevaTrackTime.h"

#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

namespace
{
	FText KeysNoSpan()
	{
		return LOCTEXT("KeysNoSpan", "Move the playhead inside a marker span first.");
	}

	/** Moves the key unless it would stay; bMoved tells whether an undo step changed it. */
	FText MoveKeyInStep(UMovieSceneZizevaSection* Section, const FGuid& KeyId, FFrameNumber Frame, int32* OutFrame, bool& bMoved)
	{
		bMoved = false;
		const FZizevaSectionKey* Key = Section ? Section->FindKey(KeyId) : nullptr;
		if (!Key)
		{
			return FZizevaTrackEditor::KeyBlockedReason(EZizevaKeyEdit::Missing);
		}
		const FFrameNumber Before = Key->Frame;
		if (OutFrame)
		{
			*OutFrame = Before.Value;
		}
		FFrameNumber Landing;
		const EZizevaKeyEdit Code = Section->CanMoveKey(KeyId, Frame, Landing);
		if (Code != EZizevaKeyEdit::Ok)
		{
			return FZizevaTrackEditor::KeyBlockedReason(Code);
		}
		if (Landing == Before)
		{
			return FText::GetEmpty();
		}
		const FScopedTransaction Transaction(LOCTEXT("MoveKeyTransaction", "Move Zizeva Key"));
		Section->Modify();
		const FText Result = FZizevaTrackEditor::KeyBlockedReason(Section->MoveKey(KeyId, Frame));
		if (const FZizevaSectionKey* Moved = Section->FindKey(KeyId))
		{
			bMoved = Moved->Frame != Before;
			if (OutFrame)
			{
				*OutFrame = Moved->Frame.Value;
			}
		}
		return Result;
	}

	/** Removes the key in its own undo step; the only key stays. */
	FText RemoveKeyInStep(UMovieSceneZizevaSection* Section, const FGuid& KeyId)
	{
		if (!Section || !Section->FindKey(KeyId))
		{
			return FZizevaTrackEditor::KeyBlockedReason(EZizevaKeyEdit::Missing);
		}
		if (Section->Keys.Num() == 1)
		{
			return FZizevaTrackEditor::KeyBlockedReason(EZizevaKeyEdit::Last);
		}
		const FScopedTransaction Transaction(LOCTEXT("RemoveKeyTransaction", "Remove Zizeva Key"));
		Section->Modify();
		return FZizevaTrackEditor::KeyBlockedReason(Section->RemoveKey(KeyId));
	}

	/** Ticks to the display frame that holds them, rounded half up. */
	int64 DisplayFrameOf(int32 Ticks, const FFrameRate& TickResolution, const FFrameRate& DisplayRate)
	{
		return FFrameRate::TransformTime(FFrameTime(FFrameNumber(Ticks)), TickResolution, DisplayRate).RoundToFrame().Value;
	}
}

FZizevaRecapture ZizevaTrackEditor::KeyMoveRecapture(const UMovieSceneZizevaSection* Section, const FGuid& KeyId)
{
	const FZizevaSectionKey* Key = Section ? Section->FindKey(KeyId) : nullptr;
	return Key && Key->bCover ? FZizevaRecapture::StillOnly().ByUser() : FZizevaRecapture::Key(KeyId).ByUser();
}

void FZizevaTrackEditor::MarkMarkerDirty(const UMovieSceneZizevaSection* Section, const FZizevaRecapture& Request)
{
	if (!Section)
	{
		return;
	}
	PendingMarkers.Add(Section->MarkerId);
	if (Services.IsValid() && Services->Sync.IsValid())
	{
		Services->Sync->MarkDirty(Section->MarkerId, Request);
	}
	NotifyDataChanged(EMovieSceneDataChangeType::TrackValueChanged);
}

void FZizevaTrackEditor::MarkDirty(const FGuid& MarkerId) const
{
	if (Services.IsValid() && Services->Sync.IsValid())
	{
		Services->Sync->MarkDirty(MarkerId, false);
	}
}

void FZizevaTrackEditor::NotifyDataChanged(EMovieSceneDataChangeType Kind) const
{
	if (const TSharedPtr<ISequencer> Sequencer = GetSequencer())
	{
		Sequencer->NotifyMovieSceneDataChanged(Kind);
	}
}

FText FZizevaTrackEditor::KeysNoSpanText(const UMovieSceneZizevaSection* Section, FFrameNumber Frame)
{
	if (Section && Section->ContainsFrame(Frame))
	{
		return KeyBlockedReason(Section->CanAddKey(Frame));
	}
	return KeysNoSpan();
}

FText FZizevaTrackEditor::AddKeyAt(UMovieSceneZizevaSection* Section, FFrameNumber Frame)
{
	const FText Reason = KeysNoSpanText(Section, Frame);
	if (!Reason.IsEmpty())
	{
		return Reason;
	}
	const FScopedTransaction Transaction(LOCTEXT("AddKeyTransaction", "Add Zizeva Key"));
	Section->Modify();
	Section->AddKey(Frame);
	return FText::GetEmpty();
}

void FZizevaTrackEditor::OnAddKeyAtPlayhead()
{
	const int32 Frame = GetPlayheadFrame();
	UMovieSceneZizevaSection* Section = MarkerSectionAt(Frame);
	if (!Section)
	{
		return;
	}
	const FText Reason = AddKeyAt(Section, FFrameNumber(Frame));
	if (Reason.IsEmpty())
	{
		MarkMarkerDirty(Section, FZizevaRecapture());
	}
	else
	{
		ZizevaNotifications::ShowWarning(Reason);
	}
}

FText FZizevaTrackEditor::KeyBlockedReason(EZizevaKeyEdit Code)
{
	switch (Code)
	{
	case EZizevaKeyEdit::Missing:
		return LOCTEXT("KeysMissing", "The key is gone.");
	case EZizevaKeyEdit::Full:
		return FText::Format(LOCTEXT("KeysFull", "This marker already holds {0} keys, its still included. Remove a key first."), FText::AsNumber(5));
	case EZizevaKeyEdit::NoFrame:
		return LOCTEXT("KeysNoFrame", "No free frame inside this span. Each key takes a frame of its own.");
	case EZizevaKeyEdit::Last:
		return LOCTEXT("KeysLast", "A marker keeps one key, its still.");
	default:
		return FText::GetEmpty();
	}
}

FText FZizevaTrackEditor::MoveKey(UMovieSceneZizevaSection* Section, const FGuid& KeyId, FFrameNumber Frame)
{
	bool bMoved = false;
	const FText Result = MoveKeyInStep(Section, KeyId, Frame, nullptr, bMoved);
	if (bMoved)
	{
		MarkMarkerDirty(Section, ZizevaTrackEditor::KeyMoveRecapture(Section, KeyId));
	}
	return Result;
}

FText FZizevaTrackEditor::MoveKeyToFrame(UMovieSceneZizevaSection* Section, const FGuid& KeyId, FFrameNumber Frame, int32* OutFrame)
{
	bool bMoved = false;
	return MoveKeyInStep(Section, KeyId, Frame, OutFrame, bMoved);
}

void FZizevaTrackEditor::RemoveKey(TWeakObjectPtr<UMovieSceneZizevaSection> Section, FGuid KeyId)
{
	UMovieSceneZizevaSection* Live = Section.Get();
	const FText Reason = RemoveKeyInStep(Live, KeyId);
	if (Reason.IsEmpty())
	{
		MarkMarkerDirty(Live, FZizevaRecapture());
	}
	else
	{
		ZizevaNotifications::ShowWarning(Reason);
	}
}

FText FZizevaTrackEditor::RemoveSelectedKey(UMovieSceneZizevaSection* Section, const FGuid& KeyId)
{
	const FText Reason = RemoveKeyInStep(Section, KeyId);
	if (Reason.IsEmpty())
	{
		MarkMarkerDirty(Section, FZizevaRecapture());
	}
	return Reason;
}

FText FZizevaTrackEditor::RemoveKeyScoped(UMovieSceneZizevaSection* Section, const FGuid& KeyId)
{
	return RemoveKeyInStep(Section, KeyId);
}

void FZizevaTrackEditor::SetStillOnKey(TWeakObjectPtr<UMovieSceneZizevaSection> Section, FGuid KeyId)
{
	SetStill(Section.Get(), KeyId);
}

void FZizevaTrackEditor::SetStill(UMovieSceneZizevaSection* Section, const FGuid& KeyId)
{
	if (SetStillScoped(Section, KeyId))
	{
		MarkMarkerDirty(Section, FZizevaRecapture());
	}
}

bool FZizevaTrackEditor::SetStillScoped(UMovieSceneZizevaSection* Section, const FGuid& KeyId)
{
	const FZizevaSectionKey* Key = Section ? Section->FindKey(KeyId) : nullptr;
	if (!Key || Key->bCover)
	{
		return false;
	}
	const FScopedTransaction Transaction(LOCTEXT("SetStillTransaction", "Set Zizeva Still"));
	Section->Modify();
	return Section->SetStillKey(KeyId);
}

FText FZizevaTrackEditor::StillKeyLabel(const UMovieSceneZizevaSection* Section, const FZizevaSectionKey& Key) const
{
	const UMovieScene* MovieScene = FocusedMovieScene();
	int32 Index = 0;
	if (Section)
	{
		Index = Section->Keys.IndexOfByPredicate([&Key](const FZizevaSectionKey& Each) { return Each.Id == Key.Id; }) + 1;
	}
	const int32 MarkerFrame = Section ? Section->GetMarkerFrame().Value : 0;
	const FZizevaRational TickResolution = MovieScene ? ZizevaTrack::ToRational(MovieScene->GetTickResolution()) : FZizevaRational();
	const double Seconds = ZizevaSpanMath::FramesToSeconds(int64(Key.Frame.Value) - MarkerFrame, TickResolution);
	int64 Frame = 0;
	if (MovieScene)
	{
		Frame = DisplayFrameOf(Key.Frame.Value, MovieScene->GetTickResolution(), MovieScene->GetDisplayRate())
			- DisplayFrameOf(MarkerFrame, MovieScene->GetTickResolution(), MovieScene->GetDisplayRate());
	}
	FNumberFormattingOptions Ungrouped;
	Ungrouped.SetUseGrouping(false);
	FFormatNamedArguments Arguments;
	Arguments.Add(TEXT("Index"), FText::AsNumber(Index));
	Arguments.Add(TEXT("Seconds"), ZizevaTrackEditor::SecondsNumber(Seconds));
	Arguments.Add(TEXT("Frame"), FText::AsNumber(Frame, &Ungrouped));
	return Key.bCover ? FText::Format(LOCTEXT("StillKeyLabel", "Key {Index} \u00B7 {Seconds} s \u00B7 frame {Frame} (still)"), Arguments)
					  : FText::Format(LOCTEXT("KeyLabel", "Key {Index} \u00B7 {Seconds} s \u00B7 frame {Frame}"), Arguments);
}

FText FZizevaTrackEditor::ReportDroppedKeys(const FText& EditName, const FString& MarkerName, const TArray<FZizevaDroppedKey>& DroppedKeys,
	const FZizevaRational& TickResolution)
{
	TArray<FText> KeyTexts;
	for (const FZizevaDroppedKey& Dropped : DroppedKeys)
	{
		KeyTexts.Add(FText::Format(LOCTEXT("DroppedKey", "Key {0} ({1} s)"), FText::AsNumber(Dropped.Place),
			ZizevaTrackEditor::SecondsNumber(ZizevaSpanMath::FramesToSeconds(Dropped.Offset, TickResolution))));
	}
	FFormatNamedArguments Arguments;
	Arguments.Add(TEXT("Edit"), EditName.IsEmpty() ? LOCTEXT("DroppedKeysEdit", "An edit") : EditName);
	Arguments.Add(TEXT("Keys"), FText::Join(FText::FromString(TEXT(", ")), KeyTexts));
	Arguments.Add(TEXT("Marker"), MarkerName.IsEmpty() ? LOCTEXT("MarkerFallbackName", "Marker") : FText::FromString(MarkerName));
	return FText::Format(LOCTEXT("DroppedKeys", "{Edit} removed {Keys} from {Marker}. Undo to restore."), Arguments);
}

#undef LOCTEXT_NAMESPACE
