#include "MovieSceneZizevaTrack.h"

#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSpanMath.h"
#include "Track/ZizevaTrackTime.h"

#define LOCTEXT_NAMESPACE "MovieSceneZizevaTrack"

namespace
{
	/** The seed of still-key ids derived from a marker id: the bytes "STILLKEY". */
	constexpr uint64 StillKeySeed = 0x5354494C4C4B4559ull;

	int64 MarkerFrameOf(const UMovieSceneZizevaSection* Section)
	{
		return Section->GetMarkerFrame().Value;
	}

	int64 SpanEndOf(const UMovieSceneZizevaSection* Section)
	{
		return Section->GetSpanEnd().Value;
	}
}

ZizevaTrack::FTimeBase ZizevaTrack::TimeBaseOf(const UMovieScene* MovieScene)
{
	FTimeBase TimeBase;
	if (MovieScene)
	{
		TimeBase.TickResolution = ToRational(MovieScene->GetTickResolution());
		TimeBase.DisplayRate = ToRational(MovieScene->GetDisplayRate());
	}
	return TimeBase;
}

int64 ZizevaTrack::TicksPerDisplayFrame(const UMovieSceneZizevaTrack* Track)
{
	const UMovieScene* MovieScene = Track ? Track->GetTypedOuter<UMovieScene>() : nullptr;
	if (!MovieScene)
	{
		return 1;
	}
	const FFrameRate TickResolution = MovieScene->GetTickResolution();
	const FFrameRate DisplayRate = MovieScene->GetDisplayRate();
	if (TickResolution.Denominator <= 0 || DisplayRate.Denominator <= 0 || DisplayRate.Numerator == 0)
	{
		return 1;
	}
	// 64-bit products: a fine tick resolution times a fractional display rate's denominator (1001) does not
	// fit in 32 bits.
	const int64 Numerator = int64(DisplayRate.Denominator) * int64(TickResolution.Numerator);
	const int64 Denominator = int64(TickResolution.Denominator) * int64(DisplayRate.Numerator);
	const int64 Ticks = FMath::RoundToInt64(double(Numerator) / double(Denominator));
	return FMath::Max<int64>(1, Ticks);
}

UMovieSceneZizevaTrack::UMovieSceneZizevaTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	SupportedBlendTypes.Add(EMovieSceneBlendType::Absolute);
#if WITH_EDITORONLY_DATA
	TrackTint = FColor(66, 133, 88, 255);
#endif
}

// ---------------------------------------------------------------------------------------------------------
// Identity and link

FGuid UMovieSceneZizevaTrack::EnsureSequenceGuid()
{
	if (!SequenceGuid.IsValid())
	{
		Modify(true);
		SequenceGuid = FGuid::NewGuid();
	}
	return SequenceGuid;
}

void UMovieSceneZizevaTrack::RegenerateSequenceGuid()
{
	Modify(true);
	SequenceGuid = FGuid::NewGuid();
	for (UMovieSceneSection* Entry : Sections)
	{
		if (UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry))
		{
			Section->Modify(true);
			Section->ResetIdentity(true);
		}
	}
	MarkPackageDirty();
	ZizevaSequenceIndex::MirrorTrack(this);
}

void UMovieSceneZizevaTrack::SetLink(const FString& InProjectId, EZizevaSyncTarget InSyncTarget)
{
	Modify(true);
	if (!InProjectId.Equals(ProjectId, ESearchCase::IgnoreCase))
	{
		ForgetSyncedCaptures();
	}
	ProjectId = InProjectId;
	SyncTarget = InSyncTarget;
	StoryboardDocumentId.Empty();
	LinkedAt = FDateTime::UtcNow();
	MarkPackageDirty();
	ZizevaSequenceIndex::MirrorTrack(this);
}

void UMovieSceneZizevaTrack::ClearLink()
{
	Modify(true);
	ForgetSyncedCaptures();
	ProjectId.Empty();
	SyncTarget = EZizevaSyncTarget::Scenes;
	StoryboardDocumentId.Empty();
	LinkedAt = FDateTime(0);
	MarkPackageDirty();
	ZizevaSequenceIndex::MirrorTrack(this);
}

void UMovieSceneZizevaTrack::SetStoryboardDocumentId(const FString& InDocumentId)
{
	if (InDocumentId.Equals(StoryboardDocumentId, ESearchCase::IgnoreCase))
	{
		return;
	}
	Modify(true);
	StoryboardDocumentId = InDocumentId;
	MarkPackageDirty();
}

// ---------------------------------------------------------------------------------------------------------
// Capture settings

void UMovieSceneZizevaTrack::UseProjectCaptureDefaults()
{
	if (bUsesProjectCaptureDefaults)
	{
		return;
	}
	Modify(true);
	bUsesProjectCaptureDefaults = true;
	CapturePasses.Empty();
	bCaptureFade = false;
	bCaptureMotionBlur = false;
	bCaptureDepthOfField = true;
	MarkPackageDirty();
}

void UMovieSceneZizevaTrack::SetCaptureSettings(const TArray<FString>& InPasses, const FZizevaCaptureSwitches& InSwitches)
{
	Modify(true);
	bUsesProjectCaptureDefaults = false;
	CapturePasses = InPasses;
	bCaptureFade = InSwitches.bFade;
	bCaptureMotionBlur = InSwitches.bMotionBlur;
	bCaptureDepthOfField = InSwitches.bDepthOfField;
	MarkPackageDirty();
}

FZizevaCaptureSwitches UMovieSceneZizevaTrack::GetCaptureSwitches() const
{
	FZizevaCaptureSwitches Switches;
	Switches.bFade = bCaptureFade;
	Switches.bMotionBlur = bCaptureMotionBlur;
	Switches.bDepthOfField = bCaptureDepthOfField;
	return Switches;
}

// ---------------------------------------------------------------------------------------------------------
// Sections

void UMovieSceneZizevaTrack::ForgetSyncedCaptures()
{
	for (UMovieSceneSection* Entry : Sections)
	{
		if (UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry))
		{
			Section->ForgetSyncedCaptures();
		}
	}
}

TArray<UMovieSceneZizevaSection*> UMovieSceneZizevaTrack::GetMarkerSections() const
{
	TArray<UMovieSceneZizevaSection*> Result;
	Result.Reserve(Sections.Num());
	for (UMovieSceneSection* Entry : Sections)
	{
		if (UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry))
		{
			Result.Add(Section);
		}
	}
	const auto ByMarkerFrame = [](const UMovieSceneZizevaSection& A, const UMovieSceneZizevaSection& B) { return A.GetMarkerFrame() < B.GetMarkerFrame(); };
	// Markers are mostly added in time order: then one pass shows the order is already right.
	for (int32 Index = 1; Index < Result.Num(); ++Index)
	{
		if (ByMarkerFrame(*Result[Index], *Result[Index - 1]))
		{
			Result.Sort(ByMarkerFrame);
			break;
		}
	}
	return Result;
}

UMovieSceneZizevaSection* UMovieSceneZizevaTrack::FindSectionByKeyId(const FGuid& KeyId) const
{
	if (!KeyId.IsValid())
	{
		return nullptr;
	}
	for (UMovieSceneSection* Entry : Sections)
	{
		UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry);
		if (Section && Section->FindKey(KeyId))
		{
			return Section;
		}
	}
	return nullptr;
}

TArray<UMovieSceneZizevaSection*> UMovieSceneZizevaTrack::ReidDuplicates()
{
	TSet<FGuid> MarkerIds;
	TSet<FString> SceneIds;  // FString keys compare without letter case
	TSet<FGuid> KeyIds;
	TArray<UMovieSceneZizevaSection*> Changed;
	for (UMovieSceneSection* Entry : Sections)
	{
		UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry);
		if (!Section)
		{
			continue;
		}
		bool bChanged = false;
		if (!Section->MarkerId.IsValid() || MarkerIds.Contains(Section->MarkerId) || (!Section->SceneId.IsEmpty() && SceneIds.Contains(Section->SceneId)))
		{
			Section->Modify(true);
			Section->ResetIdentity(true);
			bChanged = true;
		}
		for (FZizevaSectionKey& Key : Section->Keys)
		{
			if (!Key.Id.IsValid() || KeyIds.Contains(Key.Id))
			{
				if (!bChanged)
				{
					Section->Modify(true);
					bChanged = true;
				}
				Key.Id = FGuid::NewGuid();
				Key.SyncedPasses.Empty();
				Key.SyncedFrame = FFrameNumber(0);
			}
			KeyIds.Add(Key.Id);
		}
		MarkerIds.Add(Section->MarkerId);
		if (!Section->SceneId.IsEmpty())
		{
			SceneIds.Add(Section->SceneId);
		}
		if (bChanged)
		{
			Changed.Add(Section);
		}
	}
	return Changed;
}

int32 UMovieSceneZizevaTrack::AssignMissingStillKeys()
{
	int32 Repaired = 0;
	for (UMovieSceneSection* Entry : Sections)
	{
		UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry);
		if (!Section || Section->bIsEndMarker || Section->FindStillKey())
		{
			continue;
		}
		// The same marker gets the same still id on every load and every machine.
		const FString MarkerText = Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
		Section->MakeStillKey(FGuid::NewDeterministicGuid(MarkerText, StillKeySeed));
		++Repaired;
	}
	return Repaired;
}

bool UMovieSceneZizevaTrack::FoldLegacyEndMarkers()
{
	TArray<UMovieSceneZizevaSection*> EndMarkers;
	for (UMovieSceneSection* Entry : Sections)
	{
		UMovieSceneZizevaSection* Section = Cast<UMovieSceneZizevaSection>(Entry);
		if (Section && Section->bIsEndMarker)
		{
			EndMarkers.AddUnique(Section);
		}
	}
	if (EndMarkers.Num() == 0)
	{
		return false;
	}
	int64 LegacyEnd = 0;
	for (UMovieSceneZizevaSection* EndMarker : EndMarkers)
	{
		LegacyEnd = FMath::Max(LegacyEnd, MarkerFrameOf(EndMarker));
		Sections.Remove(EndMarker);
	}
	const TArray<UMovieSceneZizevaSection*> Remaining = GetMarkerSections();
	if (LegacyEnd > 0 && Remaining.Num() > 0)
	{
		// Only ever extends the last span up to where its end marker stood.
		UMovieSceneZizevaSection* Last = Remaining.Last();
		if (MarkerFrameOf(Last) < LegacyEnd && SpanEndOf(Last) < LegacyEnd)
		{
			Last->SetSpan(Last->GetMarkerFrame(), ZizevaTrack::ToFrame(LegacyEnd));
		}
	}
	return true;
}

void UMovieSceneZizevaTrack::SetShotEdges(TArray<int64>&& InShotEdges)
{
	ShotEdges = MoveTemp(InShotEdges);
}

// ---------------------------------------------------------------------------------------------------------
// Time base and span geometry

int64 UMovieSceneZizevaTrack::SecondsToTicks(double Seconds) const
{
	return ZizevaSpanMath::SecondsToFrames(Seconds, ZizevaTrack::TimeBaseOf(GetTypedOuter<UMovieScene>()).TickResolution);
}

int64 UMovieSceneZizevaTrack::SnapEdge(int64 Frame, int64 Min, int64 Max, bool bSnapToShots, int64 Fallback) const
{
	if (Max < Min)
	{
		return Fallback;
	}
	const UMovieScene* MovieScene = GetTypedOuter<UMovieScene>();
	const ZizevaTrack::FTimeBase TimeBase = ZizevaTrack::TimeBaseOf(MovieScene);
	if (!MovieScene || !TimeBase.TickResolution.IsValid() || !TimeBase.DisplayRate.IsValid())
	{
		return FMath::Clamp(Frame, Min, Max);
	}
	int64 Snapped = Fallback;
	const TArrayView<const int64> Targets = bSnapToShots ? TArrayView<const int64>(ShotEdges) : TArrayView<const int64>();
	if (!ZizevaSpanMath::SnapEdgeFrame(Frame, Min, Max, Targets, TimeBase.TickResolution, TimeBase.DisplayRate, Snapped))
	{
		return Fallback;
	}
	return Snapped;
}

int64 UMovieSceneZizevaTrack::SnapMarkerFrame(int64 Frame, bool bSnapToShots) const
{
	const int64 Window = FMath::Max(ZizevaTrack::TicksPerDisplayFrame(this), SecondsToTicks(1.0));
	return SnapEdge(Frame, Frame - Window, Frame + Window, bSnapToShots, Frame);
}

int64 UMovieSceneZizevaTrack::ClampEndEdge(const UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots, bool bIgnoreNext) const
{
	if (!Section)
	{
		return Frame;
	}
	const int64 Three = SecondsToTicks(3.0);
	const int64 Ten = SecondsToTicks(10.0);
	const int64 Marker = MarkerFrameOf(Section);
	const int64 End = SpanEndOf(Section);
	const int64 Length = End - Marker;

	int64 Min = Marker + FMath::Max<int64>(1, FMath::Min(Three, Length));
	int64 Max = Marker + FMath::Max(Ten, Length);
	if (Section->Keys.Num() > 0)
	{
		Min = FMath::Max(Min, int64(Section->Keys.Last().Frame.Value) + 1);
	}
	const UMovieSceneZizevaSection* Next = FindNextSection(Section);
	if (Next && !bIgnoreNext)
	{
		if (MarkerFrameOf(Next) == End)
		{
			// The spans touch: the edge rolls, and the next span keeps its own limits.
			const int64 NextEnd = SpanEndOf(Next);
			const int64 NextLength = NextEnd - End;
			Max = FMath::Min(Max, NextEnd - FMath::Max<int64>(1, FMath::Min(Three, NextLength)));
			Min = FMath::Max(Min, NextEnd - FMath::Max(Ten, NextLength));
			if (const FZizevaSectionKey* Unpinned = Next->FirstUnpinnedKey())
			{
				Max = FMath::Min(Max, int64(Unpinned->Frame.Value) - 1);
			}
		}
		else
		{
			Max = FMath::Min(Max, MarkerFrameOf(Next));
		}
	}
	return SnapEdge(Frame, Min, Max, bSnapToShots, End);
}

int64 UMovieSceneZizevaTrack::ClampStartEdge(const UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots) const
{
	if (!Section)
	{
		return Frame;
	}
	const int64 Three = SecondsToTicks(3.0);
	const int64 Ten = SecondsToTicks(10.0);
	const int64 Marker = MarkerFrameOf(Section);
	const int64 End = SpanEndOf(Section);
	const int64 Length = End - Marker;

	int64 Min = End - FMath::Max(Ten, Length);
	int64 Max = End - FMath::Max<int64>(1, FMath::Min(Three, Length));
	if (const FZizevaSectionKey* Unpinned = Section->FirstUnpinnedKey())
	{
		Max = FMath::Min(Max, int64(Unpinned->Frame.Value) - 1);
	}
	if (const UMovieSceneZizevaSection* Prev = FindPreviousSection(Section))
	{
		if (SpanEndOf(Prev) == Marker)
		{
			// The spans touch: the edge rolls, and the previous span keeps its own limits.
			const int64 PrevMarker = MarkerFrameOf(Prev);
			const int64 PrevLength = Marker - PrevMarker;
			Min = FMath::Max(Min, PrevMarker + FMath::Max<int64>(1, FMath::Min(Three, PrevLength)));
			if (Prev->Keys.Num() > 0)
			{
				Min = FMath::Max(Min, int64(Prev->Keys.Last().Frame.Value) + 1);
			}
			Max = FMath::Min(Max, PrevMarker + FMath::Max(Ten, PrevLength));
		}
		else
		{
			Min = FMath::Max(Min, SpanEndOf(Prev));
		}
	}
	else
	{
		Min = FMath::Max<int64>(Min, 0);
	}
	return SnapEdge(Frame, Min, Max, bSnapToShots, Marker);
}

bool UMovieSceneZizevaTrack::MoveEndEdge(UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots)
{
	if (!Section)
	{
		return false;
	}
	const int64 End = SpanEndOf(Section);
	const int64 NewEnd = ClampEndEdge(Section, Frame, bSnapToShots, false);
	if (NewEnd == End)
	{
		return false;
	}
	UMovieSceneZizevaSection* Next = FindNextSection(Section);
	if (Next && MarkerFrameOf(Next) == End)
	{
		Next->Modify(true);
		Next->SetSpan(ZizevaTrack::ToFrame(NewEnd), Next->GetSpanEnd());
	}
	Section->Modify(true);
	Section->SetSpan(Section->GetMarkerFrame(), ZizevaTrack::ToFrame(NewEnd));
	return true;
}

bool UMovieSceneZizevaTrack::MoveStartEdge(UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots)
{
	if (!Section)
	{
		return false;
	}
	const int64 Marker = MarkerFrameOf(Section);
	const int64 NewStart = ClampStartEdge(Section, Frame, bSnapToShots);
	if (NewStart == Marker)
	{
		return false;
	}
	UMovieSceneZizevaSection* Prev = FindPreviousSection(Section);
	if (Prev && SpanEndOf(Prev) == Marker)
	{
		Prev->Modify(true);
		Prev->SetSpan(Prev->GetMarkerFrame(), ZizevaTrack::ToFrame(NewStart));
	}
	Section->Modify(true);
	Section->SetSpan(ZizevaTrack::ToFrame(NewStart), Section->GetSpanEnd());
	return true;
}

int64 UMovieSceneZizevaTrack::DefaultSpanEnd(int64 MarkerFrame) const
{
	const int64 DisplayFrame = ZizevaTrack::TicksPerDisplayFrame(this);
	const UMovieSceneZizevaSection* NextSection = nullptr;
	for (const UMovieSceneZizevaSection* Section : GetMarkerSections())
	{
		if (MarkerFrameOf(Section) > MarkerFrame)
		{
			NextSection = Section;
			break;
		}
	}
	if (NextSection)
	{
		// A next marker 3 to 10 s away closes the span.
		const int64 Gap = MarkerFrameOf(NextSection) - MarkerFrame;
		if (Gap >= SecondsToTicks(3.0) && Gap <= SecondsToTicks(10.0))
		{
			return MarkerFrameOf(NextSection);
		}
	}
	int64 Limit = NextSection ? MarkerFrameOf(NextSection) : int64(MAX_int32);
	int64 PlaybackEnd = 0;
	if (const UMovieScene* MovieScene = GetTypedOuter<UMovieScene>())
	{
		const TRangeBound<FFrameNumber> Upper = MovieScene->GetPlaybackRange().GetUpperBound();
		PlaybackEnd = Upper.IsOpen() ? 0 : Upper.GetValue().Value;
	}
	if (MarkerFrame < PlaybackEnd && Limit >= PlaybackEnd)
	{
		Limit = PlaybackEnd;
	}
	const int64 Five = MarkerFrame + ZizevaSpanMath::SecondsToFrames(5.0, ZizevaTrack::TimeBaseOf(GetTypedOuter<UMovieScene>()).TickResolution);
	const int64 Snapped = SnapEdge(Five, MarkerFrame + 1, Five + DisplayFrame, false, Five);
	return FMath::Max(FMath::Min(Snapped, Limit), MarkerFrame + DisplayFrame);
}

void UMovieSceneZizevaTrack::NormalizeSpans()
{
	const int64 DisplayFrame = ZizevaTrack::TicksPerDisplayFrame(this);
	const TArray<UMovieSceneZizevaSection*> Ordered = GetMarkerSections();
	for (int32 Index = 0; Index < Ordered.Num(); ++Index)
	{
		UMovieSceneZizevaSection* Section = Ordered[Index];
		// A section with a blend type is not clamped against its neighbours by Sequencer when resized.
		if (!Section->GetBlendType().IsValid())
		{
			Section->Modify(true);
			Section->SetBlendType(EMovieSceneBlendType::Absolute);
		}
		const int64 Marker = MarkerFrameOf(Section);
		Section->CachedMarkerFrame = int32(Marker);
		int64 End = SpanEndOf(Section);
		if (Index + 1 < Ordered.Num())
		{
			End = FMath::Min(End, MarkerFrameOf(Ordered[Index + 1]));
		}
		const int64 NewEnd = FMath::Max(Marker + DisplayFrame, End);
		if (NewEnd != SpanEndOf(Section))
		{
			Section->Modify(true);
			Section->SetSpan(Section->GetMarkerFrame(), ZizevaTrack::ToFrame(NewEnd));
		}
	}
}

int32 UMovieSceneZizevaTrack::CountGaps() const
{
	const TArray<UMovieSceneZizevaSection*> Ordered = GetMarkerSections();
	int32 Gaps = 0;
	for (int32 Index = 1; Index < Ordered.Num(); ++Index)
	{
		if (SpanEndOf(Ordered[Index - 1]) < MarkerFrameOf(Ordered[Index]))
		{
			++Gaps;
		}
	}
	return Gaps;
}

UMovieSceneZizevaSection* UMovieSceneZizevaTrack::FindNextSection(const UMovieSceneZizevaSection* Section) const
{
	if (!Section)
	{
		return nullptr;
	}
	for (UMovieSceneZizevaSection* Candidate : GetMarkerSections())
	{
		if (Candidate != Section && Candidate->CachedMarkerFrame >= Section->CachedMarkerFrame)
		{
			return Candidate;
		}
	}
	return nullptr;
}

UMovieSceneZizevaSection* UMovieSceneZizevaTrack::FindPreviousSection(const UMovieSceneZizevaSection* Section) const
{
	UMovieSceneZizevaSection* Previous = nullptr;
	for (UMovieSceneZizevaSection* Candidate : GetMarkerSections())
	{
		if (Candidate != Section && Candidate->CachedMarkerFrame < Section->CachedMarkerFrame)
		{
			Previous = Candidate;
		}
	}
	return Previous;
}

UMovieSceneZizevaSection* UMovieSceneZizevaTrack::GiveGapToNeighbour(int64 Start, int64 End, bool bNextMayGrowBack)
{
	if (Start >= End)
	{
		return nullptr;
	}
	UMovieSceneZizevaSection* Prev = nullptr;
	UMovieSceneZizevaSection* Next = nullptr;
	for (UMovieSceneZizevaSection* Section : GetMarkerSections())
	{
		if (MarkerFrameOf(Section) < End && SpanEndOf(Section) > Start)
		{
			// Another span covers part of the range: it stays as it is.
			return nullptr;
		}
		if (!Prev && SpanEndOf(Section) == Start)
		{
			Prev = Section;
		}
		if (!Next && MarkerFrameOf(Section) == End)
		{
			Next = Section;
		}
	}
	const int64 Ten = SecondsToTicks(10.0);
	if (Prev && End - MarkerFrameOf(Prev) <= Ten)
	{
		Prev->Modify(true);
		Prev->SetSpan(Prev->GetMarkerFrame(), ZizevaTrack::ToFrame(End));
		return Prev;
	}
	if (bNextMayGrowBack && Next && SpanEndOf(Next) - Start <= Ten)
	{
		Next->Modify(true);
		Next->SetSpan(ZizevaTrack::ToFrame(Start), Next->GetSpanEnd());
		return Next;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Engine overrides

void UMovieSceneZizevaTrack::PostLoad()
{
	// A section that was never saved with the asset (a suggestion preview) comes back as a null entry.
	Sections.RemoveAll([](const TObjectPtr<UMovieSceneSection>& Entry) { return Entry == nullptr; });
	Super::PostLoad();
	AssignMissingStillKeys();
	FoldLegacyEndMarkers();
}

bool UMovieSceneZizevaTrack::IsEmpty() const
{
	return Sections.Num() == 0;
}

void UMovieSceneZizevaTrack::RemoveAllAnimationData()
{
	Sections.Empty();
}

bool UMovieSceneZizevaTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() != nullptr && SectionClass.Get() == UMovieSceneZizevaSection::StaticClass();
}

UMovieSceneSection* UMovieSceneZizevaTrack::CreateNewSection()
{
	return NewObject<UMovieSceneZizevaSection>(this, NAME_None, RF_Transactional);
}

const TArray<UMovieSceneSection*>& UMovieSceneZizevaTrack::GetAllSections() const
{
	return ToRawPtrTArrayUnsafe(Sections);
}

bool UMovieSceneZizevaTrack::HasSection(const UMovieSceneSection& Section) const
{
	return Sections.Contains(&Section);
}

EMovieSceneSectionMovedResult UMovieSceneZizevaTrack::OnSectionMoved(UMovieSceneSection& Section, const FMovieSceneSectionMovedParams& Params)
{
	UMovieSceneZizevaSection* Moved = Cast<UMovieSceneZizevaSection>(&Section);
	if (!Moved)
	{
		return EMovieSceneSectionMovedResult::None;
	}
	// A marker is not moved by dragging its body: the span and its keys go back.
	if (Moved->GetMarkerFrame().Value != Moved->CachedMarkerFrame)
	{
		Moved->SetMarkerFrame(FFrameNumber(Moved->CachedMarkerFrame));
	}
	// A copy left on the marker's range (an Alt-drag) goes.
	const TRange<FFrameNumber> Range = Moved->GetRange();
	const int32 Removed = Sections.RemoveAll([Moved, &Range](const TObjectPtr<UMovieSceneSection>& Entry)
	{
		return Entry != nullptr && Entry.Get() != Moved && Entry->GetRange() == Range;
	});
	NormalizeSpans();
	const bool bChanged = Params.MoveType == EPropertyChangeType::ValueSet || Removed > 0;
	return bChanged ? EMovieSceneSectionMovedResult::SectionsChanged : EMovieSceneSectionMovedResult::None;
}

#if WITH_EDITOR
FText UMovieSceneZizevaTrack::GetDefaultDisplayName() const
{
	return LOCTEXT("TrackName", "Zizeva markers");
}
#endif

void UMovieSceneZizevaTrack::AddSection(UMovieSceneSection& Section)
{
	Sections.AddUnique(&Section);
}

void UMovieSceneZizevaTrack::RemoveSection(UMovieSceneSection& Section)
{
	const int64 Start = Section.HasStartFrame() ? Section.GetInclusiveStartFrame().Value : 0;
	const int64 End = Section.HasEndFrame() ? Section.GetExclusiveEndFrame().Value : Start;
	if (Sections.Remove(&Section) > 0)
	{
		GiveGapToNeighbour(Start, End, true);
	}
}

void UMovieSceneZizevaTrack::RemoveSectionAt(int32 SectionIndex)
{
	if (!Sections.IsValidIndex(SectionIndex))
	{
		return;
	}
	if (UMovieSceneSection* Section = Sections[SectionIndex])
	{
		RemoveSection(*Section);
	}
	else
	{
		Sections.RemoveAt(SectionIndex);
	}
}

#undef LOCTEXT_NAMESPACE
