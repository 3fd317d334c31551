/*
 * Keeps a marker as a movie scene section: the range is its span, the start of the range is the
 * marker frame, and Keys holds up to five frames, one of them flagged as the still. Adding or
 * moving a key goes through SnapKey, which looks for a free frame in the span. Changes of the span
 * end in KeepKeysInSpan, which fits the keys again, records the lost ones in DroppedKeys and makes
 * sure that a still remains. A split turns the tail into a marker with an identity of its own.
 */
#include "MovieSceneZizevaSection.h"

#include "MovieScene.h"
#include "MovieSceneTrack.h"
#include "ZizevaSpanMath.h"
#include "ZizevaTrackTime.h"

UMovieSceneZizevaSection::FOnPostEditUndo UMovieSceneZizevaSection::OnPostEditUndo;

namespace
{
	/** The still and four more. */
	constexpr int32 MaxKeysPerMarker = 5;

	/** The section whose engine split is running; its tail's left trim must not carry the still. */
	UMovieSceneZizevaSection* GSplittingSection = nullptr;
}

UMovieSceneZizevaSection::UMovieSceneZizevaSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	// Set directly: the object is still initialising, so the range setter would not record it anyway.
	SectionRange.Value = TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(1));
	// The blend type is set only when the section supports it; PostLoad sets it again for loaded
	// sections.
	if (GetSupportedBlendTypes().Contains(EMovieSceneBlendType::Absolute))
	{
		BlendType = EMovieSceneBlendType::Absolute;
	}
}

// ---------------------------------------------------------------------------------------------------------
// Identity

void UMovieSceneZizevaSection::ResetIdentity(bool bNewKeyIds)
{
	// With a new marker id, the scene id, the sync state and the camera flags of the old marker no
	// longer apply, so they are cleared together.
	MarkerId = FGuid::NewGuid();
	SceneId.Empty();
	LastStillResourceId.Empty();
	SpanStatus.Empty();
	DirtyReasons.Empty();
	LastSyncedAt = FDateTime(0);
	bOrphaned = false;
	bHasCameraHint = false;
	bHasCameraEnd = false;
	ForgetSyncedCaptures();
	// SplitSection passes false: it later finds the keys that went to the tail by their ids.
	if (bNewKeyIds)
	{
		for (FZizevaSectionKey& Key : Keys)
		{
			Key.Id = FGuid::NewGuid();
		}
	}
}

void UMovieSceneZizevaSection::ForgetSyncedCaptures()
{
	for (FZizevaSectionKey& Key : Keys)
	{
		Key.SyncedPasses.Empty();
		Key.SyncedFrame = FFrameNumber(0);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Geometry

FFrameNumber UMovieSceneZizevaSection::GetMarkerFrame() const
{
	// A section without a lower bound counts as starting at frame 0.
	const TRangeBound<FFrameNumber> Lower = GetRange().GetLowerBound();
	return Lower.IsOpen() ? FFrameNumber(0) : Lower.GetValue();
}

FFrameNumber UMovieSceneZizevaSection::GetSpanEnd() const
{
	const TRangeBound<FFrameNumber> Upper = GetRange().GetUpperBound();
	if (Upper.IsOpen())
	{
		// An open end gives an empty span, so ContainsFrame is false for every frame and no key
		// can be placed.
		return GetMarkerFrame();
	}
	// The end is exclusive: an inclusive bound of 99 and an exclusive bound of 100 both give 100.
	// The sum is made in 64 bits so that it cannot overflow at the largest frame.
	return Upper.IsInclusive() ? ZizevaTrack::ToFrame(int64(Upper.GetValue().Value) + 1) : Upper.GetValue();
}

bool UMovieSceneZizevaSection::ContainsFrame(FFrameNumber Frame) const
{
	return GetMarkerFrame() <= Frame && Frame < GetSpanEnd();
}

// ---------------------------------------------------------------------------------------------------------
// Keys

FZizevaSectionKey* UMovieSceneZizevaSection::FindKey(const FGuid& KeyId)
{
	return Keys.FindByPredicate([&KeyId](const FZizevaSectionKey& Key) { return Key.Id == KeyId; });
}

const FZizevaSectionKey* UMovieSceneZizevaSection::FindKey(const FGuid& KeyId) const
{
	return Keys.FindByPredicate([&KeyId](const FZizevaSectionKey& Key) { return Key.Id == KeyId; });
}

const FZizevaSectionKey* UMovieSceneZizevaSection::FindStillKey() const
{
	return Keys.FindByPredicate([](const FZizevaSectionKey& Key) { return Key.bCover; });
}

const FZizevaSectionKey* UMovieSceneZizevaSection::FirstUnpinnedKey() const
{
	return Keys.FindByPredicate([this](const FZizevaSectionKey& Key) { return !IsPinnedStill(Key); });
}

FFrameNumber UMovieSceneZizevaSection::GetStillFrame() const
{
	const FZizevaSectionKey* Still = FindStillKey();
	return Still ? Still->Frame : GetMarkerFrame();
}

// A still on the marker frame follows the marker when SetSpan or a left trim moves the start. A
// still elsewhere in the span stays on its own frame.
bool UMovieSceneZizevaSection::IsPinnedStill(const FZizevaSectionKey& Key) const
{
	return Key.bCover && Key.Frame == GetMarkerFrame();
}

// Works out where a key would land without changing the section. OutFrame is set only when the
// result is Ok. An invalid IgnoredKeyId means that every key blocks its frame.
EZizevaKeyEdit UMovieSceneZizevaSection::SnapKey(FFrameNumber Frame, const FGuid& IgnoredKeyId, bool bAdding, FFrameNumber& OutFrame) const
{
	TArray<int64> Taken;
	Taken.Reserve(Keys.Num());
	for (const FZizevaSectionKey& Key : Keys)
	{
		// A key being moved must not block the frame it already holds.
		if (!IgnoredKeyId.IsValid() || Key.Id != IgnoredKeyId)
		{
			Taken.Add(Key.Frame.Value);
		}
	}
	// The limit applies to new keys only, so a marker with five keys can still have them moved or
	// fitted to a new span.
	if (bAdding && !IgnoredKeyId.IsValid() && Taken.Num() >= MaxKeysPerMarker)
	{
		return EZizevaKeyEdit::Full;
	}

	const int64 Lower = GetMarkerFrame().Value;
	const int64 Upper = GetSpanEnd().Value;
	if (const UMovieScene* MovieScene = GetTypedOuter<UMovieScene>())
	{
		const ZizevaTrack::FTimeBase TimeBase = ZizevaTrack::TimeBaseOf(MovieScene);
		int64 Snapped = 0;
		if (!ZizevaSpanMath::SnapKeyFrame(Lower, Upper, Frame.Value, Taken, TimeBase.TickResolution, TimeBase.DisplayRate, Snapped))
		{
			return EZizevaKeyEdit::NoFrame;
		}
		OutFrame = ZizevaTrack::ToFrame(Snapped);
		return EZizevaKeyEdit::Ok;
	}
	// Without a movie scene there are no rates to snap to, so the frame is taken as it is or
	// refused. In a span from 0 to 10, frame 9 is accepted if free and frame 10 is not.
	if (Lower <= Frame.Value && Frame.Value < Upper && !Taken.Contains(int64(Frame.Value)))
	{
		OutFrame = Frame;
		return EZizevaKeyEdit::Ok;
	}
	return EZizevaKeyEdit::NoFrame;
}

EZizevaKeyEdit UMovieSceneZizevaSection::CanAddKey(FFrameNumber Frame) const
{
	FFrameNumber Unused;
	return SnapKey(Frame, FGuid(), true, Unused);
}

FGuid UMovieSceneZizevaSection::AddKey(FFrameNumber Frame, EZizevaKeyEdit* OutResult)
{
	FFrameNumber Snapped;
	const EZizevaKeyEdit Result = SnapKey(Frame, FGuid(), true, Snapped);
	if (OutResult)
	{
		*OutResult = Result;
	}
	if (Result != EZizevaKeyEdit::Ok)
	{
		return FGuid();
	}
	FZizevaSectionKey& Key = Keys.AddDefaulted_GetRef();
	Key.Id = FGuid::NewGuid();
	Key.Frame = Snapped;
	// Copied before the sort, which moves the elements and may leave Key referring to another one.
	const FGuid Id = Key.Id;
	SortKeys();
	return Id;
}

EZizevaKeyEdit UMovieSceneZizevaSection::CanMoveKey(const FGuid& KeyId, FFrameNumber Frame, FFrameNumber& OutFrame) const
{
	if (!KeyId.IsValid() || !FindKey(KeyId))
	{
		return EZizevaKeyEdit::Missing;
	}
	return SnapKey(Frame, KeyId, false, OutFrame);
}

EZizevaKeyEdit UMovieSceneZizevaSection::MoveKey(const FGuid& KeyId, FFrameNumber Frame)
{
	FFrameNumber Snapped;
	const EZizevaKeyEdit Result = CanMoveKey(KeyId, Frame, Snapped);
	if (Result != EZizevaKeyEdit::Ok)
	{
		return Result;
	}
	// FindKey cannot return null here, because CanMoveKey gives Missing for an unknown id.
	FindKey(KeyId)->Frame = Snapped;
	SortKeys();
	return EZizevaKeyEdit::Ok;
}

EZizevaKeyEdit UMovieSceneZizevaSection::RemoveKey(const FGuid& KeyId)
{
	if (Keys.Num() == 0 || !FindKey(KeyId))
	{
		return EZizevaKeyEdit::Missing;
	}
	// The last key is refused, so a marker is never left without a frame to capture.
	if (Keys.Num() == 1)
	{
		return EZizevaKeyEdit::Last;
	}
	Keys.RemoveAll([&KeyId](const FZizevaSectionKey& Key) { return Key.Id == KeyId; });
	// If the removed key was the still, the first remaining key takes over.
	EnsureStillKey();
	return EZizevaKeyEdit::Ok;
}

bool UMovieSceneZizevaSection::SetStillKey(const FGuid& KeyId)
{
	// Checked before the loop, which would otherwise clear the flag on all keys and leave the
	// marker without a still.
	if (!FindKey(KeyId))
	{
		return false;
	}
	for (FZizevaSectionKey& Key : Keys)
	{
		Key.bCover = Key.Id == KeyId;
	}
	return true;
}

// Returns true only if it had to change something. An empty section gets a new key on the marker
// frame; otherwise the first key becomes the still.
bool UMovieSceneZizevaSection::EnsureStillKey()
{
	if (FindStillKey())
	{
		return false;
	}
	if (Keys.Num() == 0)
	{
		FZizevaSectionKey& Still = Keys.AddDefaulted_GetRef();
		Still.Id = FGuid::NewGuid();
		Still.Frame = GetMarkerFrame();
		Still.bCover = true;
	}
	else
	{
		Keys[0].bCover = true;
	}
	return true;
}

// Moves the still to the marker frame. A key already there takes the flag; otherwise a key with
// NewKeyId is added. With five keys there is no room for another, so the first key takes the flag
// and NewKeyId stays unused.
void UMovieSceneZizevaSection::MakeStillKey(const FGuid& NewKeyId)
{
	const FFrameNumber MarkerFrame = GetMarkerFrame();
	for (FZizevaSectionKey& Key : Keys)
	{
		Key.bCover = false;
	}
	if (FZizevaSectionKey* OnMarker = Keys.FindByPredicate([MarkerFrame](const FZizevaSectionKey& Key) { return Key.Frame == MarkerFrame; }))
	{
		OnMarker->bCover = true;
	}
	else if (Keys.Num() >= MaxKeysPerMarker)
	{
		Keys[0].bCover = true;
	}
	else
	{
		FZizevaSectionKey& Still = Keys.AddDefaulted_GetRef();
		Still.Id = NewKeyId;
		Still.Frame = MarkerFrame;
		Still.bCover = true;
		SortKeys();
	}
}

int32 UMovieSceneZizevaSection::KeepKeysInSpan(TOptional<FFrameNumber> ReferenceFrame)
{
	// Offsets of dropped keys count from here. Callers that have already changed the start pass
	// the old marker frame, so that an offset still tells where the key was.
	const int64 Reference = ReferenceFrame.IsSet() ? ReferenceFrame.GetValue().Value : GetMarkerFrame().Value;
	const FFrameNumber Lower = GetMarkerFrame();
	const FFrameNumber Upper = GetSpanEnd();

	// Keys is emptied so that SnapKey tests each key only against those already put back.
	TArray<FZizevaSectionKey> Previous = MoveTemp(Keys);
	Keys.Reset();

	// The still first, so that it keeps its frame against the others; then the rest in their old order.
	TArray<int32> Order;
	Order.Reserve(Previous.Num());
	const int32 StillIndex = Previous.IndexOfByPredicate([](const FZizevaSectionKey& Key) { return Key.bCover; });
	if (StillIndex != INDEX_NONE)
	{
		Order.Add(StillIndex);
	}
	for (int32 Index = 0; Index < Previous.Num(); ++Index)
	{
		if (Index != StillIndex)
		{
			Order.Add(Index);
		}
	}

	int32 Dropped = 0;
	for (const int32 Index : Order)
	{
		FZizevaSectionKey& Key = Previous[Index];
		FFrameNumber Snapped;
		// The bounds are tested first, so a key outside the new span is dropped and never pulled
		// inside. A key in the span is also dropped when SnapKey finds no free frame.
		if (Lower <= Key.Frame && Key.Frame < Upper && SnapKey(Key.Frame, FGuid(), false, Snapped) == EZizevaKeyEdit::Ok)
		{
			Key.Frame = Snapped;
			Keys.Add(MoveTemp(Key));
			continue;
		}
		// DroppedKeys gathers entries over several calls, while the return value counts this call
		// alone. If a span from 0 to 100 is cut to end at 50, a third key at 80 gives Place 3 and,
		// with reference 0, Offset 80.
		FZizevaDroppedKey& Drop = DroppedKeys.AddDefaulted_GetRef();
		Drop.Id = Key.Id;
		Drop.Place = Index + 1;
		Drop.Offset = int64(Key.Frame.Value) - Reference;
		++Dropped;
	}
	// Sorted first, so that EnsureStillKey picks the earliest key when the still was dropped.
	SortKeys();
	EnsureStillKey();
	return Dropped;
}

void UMovieSceneZizevaSection::SortKeys()
{
	Keys.Sort([](const FZizevaSectionKey& A, const FZizevaSectionKey& B) { return A.Frame < B.Frame; });
}

// ---------------------------------------------------------------------------------------------------------
// Spans

int32 UMovieSceneZizevaSection::SetSpan(FFrameNumber Start, FFrameNumber End)
{
	const FFrameNumber Reference = GetMarkerFrame();
	// Looked up before the range changes, because IsPinnedStill compares with the current marker
	// frame.
	const int32 PinnedIndex = Keys.IndexOfByPredicate([this](const FZizevaSectionKey& Key) { return IsPinnedStill(Key); });

	// Leaves room for one frame after the start, so that SafeStart + 1 cannot overflow.
	const FFrameNumber SafeStart = FMath::Min(Start.Value, MAX_int32 - 1);
	// An end at or before the start gives a span of one frame: start 50 with end 40 becomes 50 to
	// 51.
	SetRange(TRange<FFrameNumber>(SafeStart, End > SafeStart ? End : SafeStart + 1));

	// A locked section keeps its range; its keys then stay with it.
	const FFrameNumber MarkerFrame = GetMarkerFrame();
	CachedMarkerFrame = MarkerFrame.Value;
	if (PinnedIndex != INDEX_NONE)
	{
		Keys[PinnedIndex].Frame = MarkerFrame;
	}
	return KeepKeysInSpan(Reference);
}

// Moves the whole span with its keys and keeps its length. A marker from 10 to 30 set to frame 50
// runs from 50 to 70, and its key at 15 goes to 55 before snapping.
int32 UMovieSceneZizevaSection::SetMarkerFrame(FFrameNumber Frame)
{
	const TRange<FFrameNumber> Range = GetRange();
	int64 Length = 1;
	if (Range.GetLowerBound().IsClosed() && Range.GetUpperBound().IsClosed())
	{
		Length = FMath::Max<int64>(1, int64(Range.GetUpperBoundValue().Value) - Range.GetLowerBoundValue().Value);
	}
	const FFrameNumber OldMarkerFrame = GetMarkerFrame();
	const FFrameNumber SafeStart = FMath::Min(Frame.Value, MAX_int32 - 1);
	SetRange(TRange<FFrameNumber>(SafeStart, ZizevaTrack::ToFrame(int64(SafeStart.Value) + Length)));

	// A locked section keeps its range; its keys then stay with it.
	const FFrameNumber MarkerFrame = GetMarkerFrame();
	CachedMarkerFrame = MarkerFrame.Value;
	// Taken from the range the section really has now, not from the requested frame, so the keys
	// stay put if the range did not change.
	const int64 Delta = int64(MarkerFrame.Value) - OldMarkerFrame.Value;
	for (FZizevaSectionKey& Key : Keys)
	{
		Key.Frame = ZizevaTrack::ToFrame(int64(Key.Frame.Value) + Delta);
	}
	return KeepKeysInSpan(MarkerFrame);
}

// ---------------------------------------------------------------------------------------------------------
// Engine overrides

void UMovieSceneZizevaSection::PostLoad()
{
	Super::PostLoad();
	SetBlendType(EMovieSceneBlendType::Absolute);
	CachedMarkerFrame = GetMarkerFrame().Value;
}

void UMovieSceneZizevaSection::PostEditUndo()
{
	Super::PostEditUndo();
	CachedMarkerFrame = GetMarkerFrame().Value;
	// Sent after the cached frame is up to date, so listeners see both in step.
	OnPostEditUndo.Broadcast(this);
}

void UMovieSceneZizevaSection::MoveSection(FFrameNumber DeltaTime)
{
	const FFrameNumber Before = GetMarkerFrame();
	Super::MoveSection(DeltaTime);
	// The real shift is measured, since the base class may leave the section where it is. The keys
	// move by the same amount and are not snapped again.
	const int64 Moved = int64(GetMarkerFrame().Value) - Before.Value;
	if (Moved != 0)
	{
		for (FZizevaSectionKey& Key : Keys)
		{
			Key.Frame = ZizevaTrack::ToFrame(int64(Key.Frame.Value) + Moved);
		}
	}
}

void UMovieSceneZizevaSection::TrimSection(FQualifiedFrameTime TrimTime, bool bTrimLeft, bool bDeleteKeys)
{
	const FFrameNumber Reference = GetMarkerFrame();
	int32 PinnedIndex = INDEX_NONE;
	// A plain left trim takes a pinned still along to the new start. In a split the section
	// trimmed on the left is the new tail, not GSplittingSection, so its copy of the still stays
	// behind and is dropped.
	if (bTrimLeft && (GSplittingSection == nullptr || GSplittingSection == this))
	{
		PinnedIndex = Keys.IndexOfByPredicate([this](const FZizevaSectionKey& Key) { return IsPinnedStill(Key); });
	}
	Super::TrimSection(TrimTime, bTrimLeft, bDeleteKeys);
	if (PinnedIndex != INDEX_NONE)
	{
		Keys[PinnedIndex].Frame = GetMarkerFrame();
	}
	KeepKeysInSpan(Reference);
}

UMovieSceneSection* UMovieSceneZizevaSection::SplitSection(FQualifiedFrameTime SplitTime, bool bDeleteKeys)
{
	// Saved and put back, so that a split started inside another one does not clear the outer
	// one's mark.
	UMovieSceneZizevaSection* const OuterSplit = GSplittingSection;
	GSplittingSection = this;
	UMovieSceneSection* NewSection = Super::SplitSection(SplitTime, bDeleteKeys);
	GSplittingSection = OuterSplit;

	UMovieSceneZizevaSection* Tail = Cast<UMovieSceneZizevaSection>(NewSection);
	if (!Tail)
	{
		return NewSection;
	}
	// The tail is a new marker; the keys that went to it keep their ids.
	Tail->ResetIdentity(false);
	const UMovieSceneTrack* Track = Tail->GetTypedOuter<UMovieSceneTrack>();
	Tail->Name = FString::Printf(TEXT("Scene %d"), Track ? Track->GetAllSections().Num() : 0);
	// The tail starts at the cut, where usually no key sits, so this puts its still there. The
	// fresh id is used only if a key has to be added.
	Tail->MakeStillKey(FGuid::NewGuid());
	Tail->CachedMarkerFrame = Tail->GetMarkerFrame().Value;

	// The keys now in the tail were not lost: a split reports no dropped key.
	DroppedKeys.RemoveAll([Tail](const FZizevaDroppedKey& Dropped) { return Tail->FindKey(Dropped.Id) != nullptr; });
	// What the tail dropped are the keys that stayed with the first half.
	Tail->DroppedKeys.Reset();
	return Tail;
}
