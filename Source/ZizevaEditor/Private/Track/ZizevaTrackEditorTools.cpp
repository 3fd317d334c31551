// Marker tools of the marker track editor: a marker at the playhead or at a frame, markers from camera cuts,
// closing gaps, fitting spans to their voiceover and seeding a newly linked sequence. Each tool is one undo
// step (none when it changed nothing) and marks the markers it changed.
#include "Framework/Application/SlateApplication.h"
#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ScopedTransaction.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaLayoutSampler.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "Sequence/ZizevaShotCollector.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "Track/ZizevaTrackTime.h"

// Two layers work together here: free functions in ZizevaTrackEditor edit the track's sections,
// and the FZizevaTrackEditor methods wrap them in a transaction, mark the touched markers dirty,
// send the data-changed notice and show the toast. Single markers go through InsertMarkerAt, and
// new sections come from AddMarkerSection. The camera cut tool may run in two stages:
// AnalyseCutFrames starts a sampler held in CutAnalysis, and its callback later calls
// AddMarkersFromCameraCuts, which plans again from the sequence as it then is. Spans are
// half-open, [start, end), and several loops rely on GetMarkerSections returning markers in time
// order.
#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

namespace
{
	/** [Start, End) of the movie scene's playback range; false unless both bounds are closed and it is not empty. */
	bool PlaybackSpan(const UMovieScene* MovieScene, int64& OutStart, int64& OutEnd)
	{
		if (!MovieScene)
		{
			return false;
		}
		const TRange<FFrameNumber> Range = MovieScene->GetPlaybackRange();
		if (!Range.GetLowerBound().IsClosed() || !Range.GetUpperBound().IsClosed())
		{
			return false;
		}
		const int64 Lower = Range.GetLowerBoundValue().Value;
		const int64 Upper = Range.GetUpperBoundValue().Value;
		// Equal bounds hold one frame only when both are inclusive: [10, 10] becomes 10 to 11,
		// while [10, 10) is rejected as empty.
		if (Upper < Lower || (Upper == Lower && !(Range.GetLowerBound().IsInclusive() && Range.GetUpperBound().IsInclusive())))
		{
			return false;
		}
		// Works in int64 so that adding 1 to a bound at the int32 limit cannot overflow. An
		// exclusive lower bound of 10 starts at 11; an inclusive upper bound of 20 ends at 21.
		OutStart = Lower + (Range.GetLowerBound().IsExclusive() ? 1 : 0);
		OutEnd = Upper + (Range.GetUpperBound().IsInclusive() ? 1 : 0);
		return true;
	}

	// Matches the start frame exactly. The add tools call it before InsertMarkerAt, which does not
	// itself check for a marker that already starts on the frame.
	UMovieSceneZizevaSection* SectionStartingAt(const UMovieSceneZizevaTrack* Track, int64 Frame)
	{
		for (UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(Track))
		{
			if (Section->GetMarkerFrame().Value == Frame)
			{
				return Section;
			}
		}
		return nullptr;
	}

	FText CutMarkersCancelledText()
	{
		return LOCTEXT("CutMarkersCancelled", "Frame analysis stopped. No markers added.");
	}
}

// Creates a section, fills it in and only then adds it to the track. It does not call Modify on
// the track, so callers must do that first for undo to cover the new section. Returns null when
// the track is null or the section cannot be created.
UMovieSceneZizevaSection* ZizevaTrackEditor::AddMarkerSection(UMovieSceneZizevaTrack* Track, int64 Start, int64 End, const FString& Name)
{
	UMovieSceneZizevaSection* Section = Track ? Cast<UMovieSceneZizevaSection>(Track->CreateNewSection()) : nullptr;
	if (!Section)
	{
		return nullptr;
	}
	Section->MarkerId = FGuid::NewGuid();
	Section->SetSpan(ZizevaTrack::ToFrame(Start), ZizevaTrack::ToFrame(End));
	// A bare "Scene" in any letter case counts as no name and gets a numbered one, just like an
	// empty string.
	const bool bKeepName = !Name.IsEmpty() && !Name.Equals(TEXT("Scene"), ESearchCase::IgnoreCase);
	// The section is not on the track yet, hence the + 1: with three sections present the new one
	// is "Scene 4". The number is just a count, so use MarkerId to identify a marker.
	Section->Name = bKeepName ? Name : FString::Printf(TEXT("Scene %d"), Track->GetAllSections().Num() + 1);
	Track->AddSection(*Section);
	return Section;
}

// Splits the marker whose span contains the frame, or, if there is none, hands the gap before the
// frame to a neighbour and adds a marker of default length. OutNeighbour receives the other
// section that was altered, or null, so the caller can mark it dirty. Check with SectionStartingAt
// first that no marker starts on the frame.
UMovieSceneZizevaSection* ZizevaTrackEditor::InsertMarkerAt(UMovieSceneZizevaTrack* Track, int64 Frame, UMovieSceneZizevaSection** OutNeighbour)
{
	if (OutNeighbour)
	{
		*OutNeighbour = nullptr;
	}
	if (!Track)
	{
		return nullptr;
	}
	Track->Modify();
	const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
	// Both comparisons are strict: a frame on a marker's start or end does not split it. For a
	// span of 0 to 100, frames 1 to 99 do.
	UMovieSceneZizevaSection* const* Host = Sections.FindByPredicate([Frame](const UMovieSceneZizevaSection* Section)
		{ return Section->GetMarkerFrame().Value < Frame && Section->GetSpanEnd().Value > Frame; });
	if (Host)
	{
		// The frame cuts the host: the keys from the frame on go with the new marker.
		UMovieSceneZizevaSection* HostSection = *Host;
		// Read before SetSpan shortens the host, because the new marker takes over this end.
		// Splitting 0 to 100 at 40 leaves the host 0 to 40 and gives the new marker 40 to 100.
		const int64 HostEnd = HostSection->GetSpanEnd().Value;
		// The tail keys are copied out before RemoveAll drops them from the host. Both steps use
		// the same test, so a key exactly on the frame goes to the new marker and no key ends up
		// in both.
		TArray<FZizevaSectionKey> TailKeys;
		for (const FZizevaSectionKey& Key : HostSection->Keys)
		{
			if (Key.Frame.Value >= Frame)
			{
				TailKeys.Add(Key);
			}
		}
		HostSection->Modify();
		HostSection->Keys.RemoveAll([Frame](const FZizevaSectionKey& Key) { return Key.Frame.Value >= Frame; });
		HostSection->SetSpan(HostSection->GetMarkerFrame(), ZizevaTrack::ToFrame(Frame));
		UMovieSceneZizevaSection* New = AddMarkerSection(Track, Frame, HostEnd, FString());
		if (New)
		{
			// Must come before the calls below, because it replaces the whole key list and they
			// are meant to work on the keys taken from the host.
			New->Keys = MoveTemp(TailKeys);
			New->ForgetSyncedCaptures();
			New->KeepKeysInSpan(New->GetMarkerFrame());
			New->MakeStillKey(FGuid::NewGuid());
		}
		if (OutNeighbour)
		{
			*OutNeighbour = HostSection;
		}
		return New;
	}
	// No break here: the last match wins, which is the nearest earlier marker as long as the list
	// is in time order. With no host found, it ends at or before the frame.
	UMovieSceneZizevaSection* Previous = nullptr;
	for (UMovieSceneZizevaSection* Section : Sections)
	{
		if (Section->GetMarkerFrame().Value < Frame)
		{
			Previous = Section;
		}
	}
	if (Previous)
	{
		UMovieSceneZizevaSection* Grown = Track->GiveGapToNeighbour(Previous->GetSpanEnd().Value, Frame, false);
		if (OutNeighbour)
		{
			*OutNeighbour = Grown;
		}
	}
	// DefaultSpanEnd is asked after the gap has been handed over, so it sees the track as it
	// stands when the marker is added.
	return AddMarkerSection(Track, Frame, Track->DefaultSpanEnd(Frame), FString());
}

// Track-level add without transaction or dirty marks, which are left to the caller. Returns null
// both for a null track and when a marker already starts on the snapped frame.
UMovieSceneZizevaSection* ZizevaTrackEditor::AddMarkerOnTrack(UMovieSceneZizevaTrack* Track, int64 Frame, bool bSnapToShots, UMovieSceneZizevaSection** OutNeighbour)
{
	if (OutNeighbour)
	{
		*OutNeighbour = nullptr;
	}
	if (!Track)
	{
		return nullptr;
	}
	// Snapping comes before the duplicate test, since two different frames can snap to the same
	// one.
	const int64 Snapped = Track->SnapMarkerFrame(Frame, bSnapToShots);
	if (SectionStartingAt(Track, Snapped))
	{
		return nullptr;
	}
	return InsertMarkerAt(Track, Snapped, OutNeighbour);
}

void FZizevaTrackEditor::AddMarkerAtPlayhead()
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!Sequencer.IsValid())
	{
		return;
	}
	// Opened before FindOrAddZizevaTrack so that a track created for this marker belongs to the
	// same undo step.
	const FScopedTransaction Transaction(LOCTEXT("AddMarkerTransaction", "Add Zizeva Marker"));
	// GetFrame drops the subframe part, so a playhead between two ticks counts as the earlier one.
	const int64 Playhead = Sequencer->GetLocalTime().Time.GetFrame().Value;
	UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindOrAddZizevaTrack(FocusedMovieScene());
	if (!Track)
	{
		return;
	}
	const int64 Frame = Track->SnapMarkerFrame(Playhead, UZizevaProjectSettings::Get()->bSnapMarkersToSeconds);
	if (SectionStartingAt(Track, Frame))
	{
		return;
	}
	UMovieSceneZizevaSection* Neighbour = nullptr;
	if (const UMovieSceneZizevaSection* New = ZizevaTrackEditor::InsertMarkerAt(Track, Frame, &Neighbour))
	{
		if (Neighbour)
		{
			MarkDirty(Neighbour->MarkerId);
		}
		MarkDirty(New->MarkerId);
		NotifyDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	}
}

// Uses the frame as given, without snapping. If a marker already starts there, its id is returned
// and Name is not applied to it. An invalid guid means that no marker could be added.
FGuid FZizevaTrackEditor::AddMarkerAtFrame(int64 Frame, const FString& Name)
{
	if (!GetSequencer().IsValid())
	{
		return FGuid();
	}
	if (const UMovieSceneZizevaSection* Existing = SectionStartingAt(FocusedTrack(), Frame))
	{
		return Existing->MarkerId;
	}
	const FScopedTransaction Transaction(LOCTEXT("AddMarkerTransaction", "Add Zizeva Marker"));
	UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindOrAddZizevaTrack(FocusedMovieScene());
	UMovieSceneZizevaSection* Neighbour = nullptr;
	UMovieSceneZizevaSection* New = ZizevaTrackEditor::InsertMarkerAt(Track, Frame, &Neighbour);
	if (!New)
	{
		return FGuid();
	}
	if (!Name.IsEmpty())
	{
		// Set directly rather than passed through AddMarkerSection, so here even the plain name
		// "Scene" is kept.
		New->Name = Name;
	}
	if (Neighbour)
	{
		// Inserting also changed this section's span, either by cutting it or by giving it the
		// gap, so it is marked as well as the new marker.
		MarkDirty(Neighbour->MarkerId);
	}
	MarkDirty(New->MarkerId);
	NotifyDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	return New->MarkerId;
}

void FZizevaTrackEditor::OnMarkersFromCameraCuts()
{
	// A second click must not leave an earlier analysis running, whose callback would add its own
	// markers afterwards.
	StopCutAnalysis(false, true);
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	ZizevaLayoutMath::FLayoutInput Input;
	if (!PlanMarkersFromCuts(Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr, Input))
	{
		ZizevaNotifications::ShowWarning(LOCTEXT("CutMarkersNoRange", "Set a playback range first. Markers from camera cuts fill the time inside it."));
		return;
	}
	const bool bAnalyse = UZizevaProjectSettings::Get()->bAnalyseFramesForSuggestions;
	// When the sampler starts, its callback finishes the tool and this method is done. When it
	// cannot start, the markers are added at once without samples, still with automatic keys if
	// the setting asks for them.
	if (bAnalyse && AnalyseCutFrames(ZizevaLayoutMath::SampleFrames(Input, 120)))
	{
		return;
	}
	AddMarkersFromCameraCuts(TArray<ZizevaLayoutMath::FSample>(), bAnalyse);
}

// Gathers what the planner needs without changing the sequence: it looks for the track but does
// not create one. Returns false when there is no usable playback range.
bool FZizevaTrackEditor::PlanMarkersFromCuts(UMovieSceneSequence* Sequence, ZizevaLayoutMath::FLayoutInput& OutInput)
{
	OutInput = ZizevaLayoutMath::FLayoutInput();
	const UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
	int64 Start = 0;
	int64 End = 0;
	if (!PlaybackSpan(MovieScene, Start, End))
	{
		return false;
	}
	OutInput.TickResolution = ZizevaTrack::ToRational(MovieScene->GetTickResolution());
	OutInput.DisplayRate = ZizevaTrack::ToRational(MovieScene->GetDisplayRate());
	OutInput.RangeStart = Start;
	OutInput.RangeEnd = End;
	OutInput.Shots = ZizevaShotCollector::GatherCuts(Sequence);
	for (const UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(ZizevaTrackEditor::FindZizevaTrack(MovieScene)))
	{
		OutInput.ExistingSpans.Add({Section->GetMarkerFrame().Value, Section->GetSpanEnd().Value});
	}
	// Tested again because a range open at both ends, such as (10, 11), leaves PlaybackSpan as 11
	// to 11 and has no frame to fill.
	return Start < End;
}

// Returns true only when sampling has started, and then the markers arrive through the callback.
// On false nothing was stored or shown, so the caller can go on without samples.
bool FZizevaTrackEditor::AnalyseCutFrames(const TArray<int64>& Frames)
{
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!Sequencer.IsValid() || Frames.IsEmpty())
	{
		return false;
	}
	const TSharedRef<ZizevaLayoutSampler> Sampler = MakeShared<ZizevaLayoutSampler>();
	// The callbacks hold the editor weakly: sampling may outlast it, and a strong reference would
	// keep a closed editor alive.
	const TWeakPtr<FZizevaTrackEditor> WeakEditor = WeakThisEditor();
	const FString AspectRatio = Services.IsValid() ? Services->AspectRatio : FString();
	if (!Sampler->SampleFrames(Sequencer, Frames, AspectRatio, [WeakEditor](TArray<ZizevaLayoutMath::FSample>&& Samples)
			{
				if (const TSharedPtr<FZizevaTrackEditor> Editor = WeakEditor.Pin())
				{
					// Cleared first, so that the analysis no longer counts as running when
					// AddMarkersFromCameraCuts broadcasts the change.
					Editor->CutAnalysis.Reset();
					Editor->AddMarkersFromCameraCuts(MoveTemp(Samples), true);
				}
			}))
	{
		return false;
	}
	CutAnalysis = Sampler;
	CutAnalysisNotice = ZizevaNotifications::ShowProgress(
		FText::Format(LOCTEXT("CutMarkersAnalysing", "Analysing {0} frames for the markers from camera cuts\u2026"), FText::AsNumber(Frames.Num())),
		FSimpleDelegate::CreateLambda([WeakEditor]()
			{
				if (const TSharedPtr<FZizevaTrackEditor> Editor = WeakEditor.Pin())
				{
					Editor->StopCutAnalysis(false, true);
				}
			}));
	if (Services.IsValid())
	{
		Services->OnChanged.Broadcast();
	}
	return true;
}

// Does nothing when no analysis runs. The quiet path lets the tool finish with the samples it has,
// the other one drops them and adds no markers. bCancelFlag is only passed on in the quiet path.
void FZizevaTrackEditor::StopCutAnalysis(bool bQuiet, bool bCancelFlag)
{
	// Taken out of the member before the sampler is told to stop, so a nested call finds no
	// analysis and returns, while the local pointer keeps the sampler alive until the end.
	const TSharedPtr<ZizevaLayoutSampler> Sampler = MoveTemp(CutAnalysis);
	CutAnalysis.Reset();
	if (!Sampler.IsValid())
	{
		return;
	}
	if (bQuiet)
	{
		// The samples taken so far finish the tool at once, progress toast included.
		Sampler->Cancel(bCancelFlag);
	}
	else
	{
		Sampler->Abort();
		ZizevaNotifications::FinishProgress(CutAnalysisNotice, false, CutMarkersCancelledText());
		CutAnalysisNotice.Reset();
	}
	if (Services.IsValid())
	{
		Services->OnChanged.Broadcast();
	}
}

void FZizevaTrackEditor::AddMarkersFromCameraCuts(TArray<ZizevaLayoutMath::FSample>&& Samples, bool bAutoKeys)
{
	// Opened before the edit because ApplyCutMarkers may create the track, and cancelled below
	// when no section changed.
	FScopedTransaction Transaction(LOCTEXT("CutMarkersTransaction", "Add Zizeva Markers From Camera Cuts"));
	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	ZizevaLayoutMath::FLayoutResult Result;
	const TArray<UMovieSceneZizevaSection*> Changed = ZizevaTrackEditor::ApplyCutMarkers(
		Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr, MoveTemp(Samples), bAutoKeys, &Result);
	if (Changed.IsEmpty())
	{
		Transaction.Cancel();
	}
	for (const UMovieSceneZizevaSection* Section : Changed)
	{
		MarkDirty(Section->MarkerId);
	}
	if (!Changed.IsEmpty())
	{
		NotifyDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	}
	const FText Text = CutMarkersResultText(Result.Markers.Num(), Result.Gaps);
	// The notice is set only if an analysis showed its progress toast. That toast is then
	// completed with the result; otherwise a new one is shown, as a warning if gaps remain.
	if (CutAnalysisNotice.IsValid())
	{
		ZizevaNotifications::FinishProgress(CutAnalysisNotice, true, Text);
		CutAnalysisNotice.Reset();
	}
	else if (Result.Gaps < 1)
	{
		ZizevaNotifications::ShowSuccess(Text);
	}
	else
	{
		ZizevaNotifications::ShowWarning(Text);
	}
	if (Services.IsValid())
	{
		Services->OnChanged.Broadcast();
	}
}

// Plans and applies in one go and returns each section it grew or added. The plan is made afresh
// here, since the user may have edited the track while frames were being sampled.
TArray<UMovieSceneZizevaSection*> ZizevaTrackEditor::ApplyCutMarkers(UMovieSceneSequence* Sequence, TArray<ZizevaLayoutMath::FSample>&& Samples, bool bAutoKeys,
	ZizevaLayoutMath::FLayoutResult* OutResult)
{
	TArray<UMovieSceneZizevaSection*> Changed;
	ZizevaLayoutMath::FLayoutInput Input;
	if (!FZizevaTrackEditor::PlanMarkersFromCuts(Sequence, Input))
	{
		return Changed;
	}
	// Has to follow PlanMarkersFromCuts, which resets the whole input and would wipe samples set
	// earlier.
	Input.Samples = MoveTemp(Samples);
	Input.bAutoKeys = bAutoKeys;
	const ZizevaLayoutMath::FLayoutResult Result = ZizevaLayoutMath::PlanMarkers(Input);
	// Filled before the early return below, so the caller can report remaining gaps even when
	// there is nothing to apply.
	if (OutResult)
	{
		*OutResult = Result;
	}
	// Leaves before FindOrAddZizevaTrack, so an empty plan does not put a new track into the
	// sequence.
	if (Result.Markers.IsEmpty() && Result.GrownSpans.IsEmpty())
	{
		return Changed;
	}
	UMovieSceneZizevaTrack* Track = FindOrAddZizevaTrack(Sequence->GetMovieScene());
	if (!Track)
	{
		return Changed;
	}
	Track->Modify();
	for (const ZizevaLayoutMath::FGrownSpan& Grown : Result.GrownSpans)
	{
		UMovieSceneZizevaSection* Section = SectionStartingAt(Track, Grown.Before.Start);
		// A span that changed since the plan was made is left as it is.
		if (Section && Section->GetSpanEnd().Value == Grown.Before.End)
		{
			Section->Modify();
			Section->SetSpan(ZizevaTrack::ToFrame(Grown.After.Start), ZizevaTrack::ToFrame(Grown.After.End));
			Changed.Add(Section);
		}
	}
	for (const ZizevaLayoutMath::FPlannedMarker& Planned : Result.Markers)
	{
		if (UMovieSceneZizevaSection* Section = AddMarkerSection(Track, Planned.Start, Planned.End, Planned.Name))
		{
			for (const int64 KeyFrame : Planned.Keys)
			{
				Section->AddKey(ZizevaTrack::ToFrame(KeyFrame));
			}
			Changed.Add(Section);
		}
	}
	return Changed;
}

// With 2 added and 1 gap the text reads "Added 2 markers. Ctrl+Z undoes them. 1 gap needs a manual
// fix."
FText FZizevaTrackEditor::CutMarkersResultText(int32 Added, int32 Gaps)
{
	const FText AddedText = Added < 1
		? LOCTEXT("CutMarkersNone", "No new markers: markers already cover the playback range.")
		: FText::Format(LOCTEXT("CutMarkersAdded", "Added {0} {0}|plural(one=marker,other=markers). Ctrl+Z undoes {0}|plural(one=it,other=them)."), Added);
	if (Gaps > 0)
	{
		return FText::Format(LOCTEXT("CutMarkersGaps", "{0} {1} {1}|plural(one=gap needs,other=gaps need) a manual fix."), AddedText, Gaps);
	}
	return AddedText;
}

void FZizevaTrackEditor::CloseMarkerGaps()
{
	UMovieSceneZizevaTrack* Track = FocusedTrack();
	if (!Track || Track->CountGaps() == 0)
	{
		return;
	}
	FScopedTransaction Transaction(LOCTEXT("CloseGapsTransaction", "Close Zizeva Marker Gaps"));
	TArray<UMovieSceneZizevaSection*> Changed;
	const int32 Closed = ZizevaTrackEditor::CloseGapsOnTrack(Track, Changed);
	if (Closed == 0)
	{
		Transaction.Cancel();
	}
	for (const UMovieSceneZizevaSection* Section : Changed)
	{
		MarkDirty(Section->MarkerId);
	}
	if (Closed > 0)
	{
		NotifyDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	}
	// Counted again after the edit, so the toast reports what is really left rather than the old
	// count minus the closed ones.
	const int32 Left = Track->CountGaps();
	const FText Text = CloseGapsResultText(Closed, Left);
	if (Left < 1)
	{
		ZizevaNotifications::ShowSuccess(Text);
	}
	else
	{
		ZizevaNotifications::ShowWarning(Text);
	}
}

// Closes the gaps between neighbouring markers; time before the first and after the last one is
// not touched. Returns the number of gaps closed, not of markers added, and appends to OutChanged
// without clearing it.
int32 ZizevaTrackEditor::CloseGapsOnTrack(UMovieSceneZizevaTrack* Track, TArray<UMovieSceneZizevaSection*>& OutChanged)
{
	const UMovieScene* MovieScene = Track ? Track->GetTypedOuter<UMovieScene>() : nullptr;
	if (!MovieScene)
	{
		return 0;
	}
	const ZizevaTrack::FTimeBase TimeBase = ZizevaTrack::TimeBaseOf(MovieScene);
	// Shorter gaps are absorbed by a neighbour, while a gap of exactly three seconds or more is
	// filled with new markers. At 24000 ticks per second the limit is 72000 ticks.
	const int64 Threshold = Track->SecondsToTicks(3.0);
	// All gaps are listed before the first edit, because filling one adds sections and would shift
	// the indices of a loop over the live list.
	TArray<TPair<int64, int64>> Gaps;
	const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
	for (int32 Index = 0; Index + 1 < Sections.Num(); ++Index)
	{
		const int64 GapStart = Sections[Index]->GetSpanEnd().Value;
		const int64 GapEnd = Sections[Index + 1]->GetMarkerFrame().Value;
		if (GapStart < GapEnd)
		{
			Gaps.Add(TPair<int64, int64>(GapStart, GapEnd));
		}
	}
	Track->Modify();
	int32 Closed = 0;
	for (const TPair<int64, int64>& Gap : Gaps)
	{
		if (Gap.Value - Gap.Key < Threshold)
		{
			if (UMovieSceneZizevaSection* Taker = Track->GiveGapToNeighbour(Gap.Key, Gap.Value, true))
			{
				// AddUnique, because one marker can absorb the gaps on both of its sides.
				OutChanged.AddUnique(Taker);
				++Closed;
			}
			continue;
		}
		const TArray<int64> Boundaries = ZizevaSpanMath::SplitSpan(Gap.Key, Gap.Value, TimeBase.TickResolution, TimeBase.DisplayRate);
		// Neighbouring boundaries form one span each, so 0, 100, 200 gives two markers, 0 to 100
		// and 100 to 200, with no gap between them.
		for (int32 Index = 0; Index + 1 < Boundaries.Num(); ++Index)
		{
			if (UMovieSceneZizevaSection* New = AddMarkerSection(Track, Boundaries[Index], Boundaries[Index + 1], FString()))
			{
				OutChanged.Add(New);
			}
		}
		++Closed;
	}
	return Closed;
}

FText FZizevaTrackEditor::CloseGapsResultText(int32 Closed, int32 Left)
{
	const FText ClosedText = FText::Format(LOCTEXT("GapsClosed", "Closed {0} {0}|plural(one=gap,other=gaps)."), Closed);
	if (Left > 0)
	{
		const FText LeftText = FText::Format(LOCTEXT("GapsLeft", "{0} {0}|plural(one=gap needs,other=gaps need) a manual fix."), Left);
		// "Closed 0 gaps" is left out when there are gaps to report. With 2 closed and 1 left both
		// sentences are joined.
		return Closed < 1 ? LeftText : FText::Format(LOCTEXT("GapsClosedAndLeft", "{0} {1}"), ClosedText, LeftText);
	}
	return ClosedText;
}

UMovieSceneZizevaTrack* FZizevaTrackEditor::FitToVoiceover(const TArray<UMovieSceneZizevaSection*>& Sections, bool bMoveEveryLaterMarker)
{
	UMovieSceneZizevaTrack* Track = FocusedTrack();
	if (!Track || Sections.IsEmpty())
	{
		return Track;
	}
	FScopedTransaction Transaction(Sections.Num() == 1 ? LOCTEXT("FitToVoiceoverTransaction", "Fit Zizeva Marker To Voiceover")
													   : LOCTEXT("FitToVoiceoverManyTransaction", "Fit Zizeva Markers To Voiceover"));
	bool bChanged = false;
	for (UMovieSceneZizevaSection* Section : Sections)
	{
		// The |= operator does not short-circuit, so every section is fitted even after one has
		// changed. Each fit starts from the positions the previous one left behind.
		bChanged |= FitMarkerToVoiceover(Track, Section, bMoveEveryLaterMarker);
	}
	if (bChanged)
	{
		NotifyDataChanged(EMovieSceneDataChangeType::TrackValueChanged);
	}
	else
	{
		Transaction.Cancel();
	}
	return Track;
}

// Moves the marker's end to where its voiceover needs it. Returns false, with nothing marked, when
// the section is not on the track, has no voiceover length or already ends there. The caller owns
// the transaction.
bool FZizevaTrackEditor::FitMarkerToVoiceover(UMovieSceneZizevaTrack* Track, UMovieSceneZizevaSection* Section, bool bMoveEveryLaterMarker)
{
	if (!Track || !Section || !Track->HasSection(*Section))
	{
		return false;
	}
	const double Seconds = GetVoiceoverSeconds(Section);
	// Written as a negated test so that a NaN length is refused along with zero and negative ones.
	if (!(Seconds > 0.0))
	{
		return false;
	}
	const ZizevaTrack::FTimeBase TimeBase = ZizevaTrack::TimeBaseOf(Track->GetTypedOuter<UMovieScene>());
	const int64 MarkerFrame = Section->GetMarkerFrame().Value;
	const int64 Target = ZizevaSpanMath::FitNextMarkerFrame(MarkerFrame, Seconds, TimeBase.TickResolution, TimeBase.DisplayRate);
	const int64 End = Section->GetSpanEnd().Value;
	UMovieSceneZizevaSection* Next = Track->FindNextSection(Section);
	// Found out before the edge moves, since afterwards the old end no longer tells whether the
	// two markers met there.
	const bool bTouching = Next && Next->GetMarkerFrame().Value == End;
	if (bMoveEveryLaterMarker)
	{
		const int64 NewEnd = Track->ClampEndEdge(Section, Target, false, true);
		if (NewEnd == End)
		{
			return false;
		}
		// Later markers all move by the same amount, which keeps the distances between them. If
		// the end goes from 100 to 130, markers at 100 and 220 move to 130 and 250. A negative
		// value pulls them earlier.
		const int64 Delta = NewEnd - End;
		const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
		const int32 Own = Sections.IndexOfByKey(Section);
		for (int32 Index = Own + 1; Index < Sections.Num(); ++Index)
		{
			UMovieSceneZizevaSection* Later = Sections[Index];
			Later->Modify();
			Later->SetMarkerFrame(ZizevaTrack::ToFrame(Later->GetMarkerFrame().Value + Delta));
			MarkDirty(Later->MarkerId);
		}
		Section->Modify();
		Section->SetSpan(Section->GetMarkerFrame(), ZizevaTrack::ToFrame(End + Delta));
	}
	else
	{
		if (!Track->MoveEndEdge(Section, Target, false))
		{
			return false;
		}
		if (bTouching)
		{
			MarkDirty(Next->MarkerId);
		}
	}
	MarkDirty(Section->MarkerId);
	return true;
}

void FZizevaTrackEditor::FitToVoiceoverAtPlayhead()
{
	if (!GetSequencer().IsValid())
	{
		return;
	}
	const int32 Playhead = GetPlayheadFrame();
	// Takes the last marker starting at or before the playhead, even if its span has already
	// ended. Before the first marker the list stays empty and FitToVoiceover does nothing.
	UMovieSceneZizevaSection* AtOrBefore = nullptr;
	for (UMovieSceneZizevaSection* Section : ZizevaTrackEditor::GetMarkerSections(FocusedTrack()))
	{
		if (Section->GetMarkerFrame().Value <= Playhead)
		{
			AtOrBefore = Section;
		}
	}
	TArray<UMovieSceneZizevaSection*> Sections;
	if (AtOrBefore)
	{
		Sections.Add(AtOrBefore);
	}
	// Holding Shift moves all later markers along. The IsInitialized test is needed because
	// FSlateApplication::Get requires a running Slate application.
	const bool bShift = FSlateApplication::IsInitialized() && FSlateApplication::Get().GetModifierKeys().IsShiftDown();
	FitToVoiceover(Sections, bShift);
}

// Accepts "cuts" or "whole" in any letter case. Another mode adds no markers, though the track has
// been found or created by then.
void FZizevaTrackEditor::SeedMarkers(const FString& Mode)
{
	UMovieScene* MovieScene = FocusedMovieScene();
	UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene);
	if (!MovieScene || !Track)
	{
		return;
	}
	if (Mode.Equals(TEXT("cuts"), ESearchCase::IgnoreCase))
	{
		OnMarkersFromCameraCuts();
	}
	else if (Mode.Equals(TEXT("whole"), ESearchCase::IgnoreCase))
	{
		const FScopedTransaction Transaction(LOCTEXT("SeedMarkersTransaction", "Seed Zizeva Markers"));
		if (const UMovieSceneZizevaSection* New = ZizevaTrackEditor::SeedWholeMarker(Track))
		{
			MarkDirty(New->MarkerId);
		}
		// Sent even if no marker was seeded, as the track itself may be new.
		NotifyDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	}
}

// Adds one marker from the playback start to the first later marker or the playback end. With a
// range of 0 to 240 and a marker at 100 it covers 0 to 100. Returns null if a marker already
// covers the start.
UMovieSceneZizevaSection* ZizevaTrackEditor::SeedWholeMarker(UMovieSceneZizevaTrack* Track)
{
	int64 Start = 0;
	int64 End = 0;
	if (!Track || !PlaybackSpan(Track->GetTypedOuter<UMovieScene>(), Start, End))
	{
		return nullptr;
	}
	for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
	{
		// The first marker after the start limits the span, and the break relies on time order.
		// Earlier markers only matter if they reach past the start; one ending exactly on it
		// leaves the start free.
		if (Section->GetMarkerFrame().Value > Start)
		{
			End = FMath::Min<int64>(End, Section->GetMarkerFrame().Value);
			break;
		}
		if (Section->GetSpanEnd().Value > Start)
		{
			return nullptr;
		}
	}
	if (Start >= End)
	{
		return nullptr;
	}
	Track->Modify();
	return AddMarkerSection(Track, Start, End, FString());
}

#undef LOCTEXT_NAMESPACE
