#include "Sequence/ZizevaShotCollector.h"

#include "Evaluation/MovieSceneSequenceTransform.h"
#include "MovieScene.h"
#include "MovieScenePossessable.h"
#include "MovieSceneSequence.h"
#include "MovieSceneSpawnable.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Sections/MovieSceneCinematicShotSection.h"
#include "Sections/MovieSceneSubSection.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	/** Where a section starts for ordering: an open start first of all. */
	int64 StartKey(const TRange<FFrameNumber>& Range)
	{
		const TRangeBound<FFrameNumber> Lower = Range.GetLowerBound();
		if (Lower.IsOpen())
		{
			return MIN_int64;
		}
		return (int64)Lower.GetValue().Value + (Lower.IsExclusive() ? 1 : 0);
	}

	/** The part of the section range inside [Lo, Hi), as [OutStart, OutEnd); false when nothing is left. */
	bool ClipRange(const TRange<FFrameNumber>& Range, int64 Lo, int64 Hi, int64& OutStart, int64& OutEnd)
	{
		if (Range.IsEmpty())
		{
			return false;
		}
		const TRangeBound<FFrameNumber> Lower = Range.GetLowerBound();
		const TRangeBound<FFrameNumber> Upper = Range.GetUpperBound();
		OutStart = Lower.IsOpen() ? Lo : FMath::Max((int64)Lower.GetValue().Value + (Lower.IsExclusive() ? 1 : 0), Lo);
		OutEnd = Upper.IsOpen() ? Hi : FMath::Min((int64)Upper.GetValue().Value + (Upper.IsInclusive() ? 1 : 0), Hi);
		return OutStart < OutEnd;
	}

	FFrameTime FrameTimeOf(int64 Tick)
	{
		return FFrameTime(FFrameNumber((int32)FMath::Clamp(Tick, (int64)MIN_int32, (int64)MAX_int32)));
	}

	/** The name of the camera a cut looks through: its possessable's or spawnable's name, else empty. */
	FString CameraName(UMovieScene* MovieScene, const UMovieSceneCameraCutSection* Cut)
	{
		const FMovieSceneObjectBindingID& Binding = Cut->GetCameraBindingID();
		if (!Binding.GetGuid().IsValid())
		{
			return FString();
		}
		const FMovieSceneSequenceID SequenceID = Binding.GetRelativeSequenceID();
		UMovieScene* Holder = SequenceID == MovieSceneSequenceID::Root ? MovieScene : ZizevaShotCollector::FindSubSceneById(MovieScene, SequenceID);
		if (!Holder)
		{
			return FString();
		}
		if (const FMovieScenePossessable* Possessable = Holder->FindPossessable(Binding.GetGuid()))
		{
			return Possessable->GetName();
		}
		if (const FMovieSceneSpawnable* Spawnable = Holder->FindSpawnable(Binding.GetGuid()))
		{
			return Spawnable->GetName();
		}
		return FString();
	}

	UMovieScene* FindSubSceneBelow(const UMovieScene* MovieScene, FMovieSceneSequenceID SequenceID, TArray<FMovieSceneSequenceID>& Path)
	{
		for (const TPair<UMovieSceneSubSection*, int32>& Pair : ZizevaShotCollector::GetUsableSubSections(MovieScene))
		{
			UMovieScene* Inner = ZizevaReflectedCalls::GetSequence(Pair.Key).Get(nullptr)->GetMovieScene();
			Path.Push(Pair.Key->GetSequenceID());
			UMovieScene* Found = nullptr;
			if (ZizevaShotCollector::AccumulateSequenceId(Path) == SequenceID)
			{
				Found = Inner;
			}
			else if (Path.Num() < ZizevaShotCollector::MaxSequenceDepth)
			{
				Found = FindSubSceneBelow(Inner, SequenceID, Path);
			}
			Path.Pop();
			if (Found)
			{
				return Found;
			}
		}
		return nullptr;
	}
}

namespace ZizevaShotCollector
{
	bool IsCameraCutSection(const UMovieSceneSection* Section)
	{
		return Section && Section->IsA<UMovieSceneCameraCutSection>();
	}

	bool IsCinematicShotSection(const UMovieSceneSection* Section)
	{
		return Section && Section->IsA<UMovieSceneCinematicShotSection>();
	}

	bool GetPlaybackRange(const UMovieSceneSequence* Sequence, UMovieScene*& OutMovieScene, int64& OutLo, int64& OutHi)
	{
		OutMovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
		if (!OutMovieScene)
		{
			return false;
		}
		const TRange<FFrameNumber> Range = OutMovieScene->GetPlaybackRange();
		const TRangeBound<FFrameNumber> Lower = Range.GetLowerBound();
		const TRangeBound<FFrameNumber> Upper = Range.GetUpperBound();
		if (Lower.IsOpen() || Upper.IsOpen())
		{
			return false;
		}
		const int64 LowerValue = Lower.GetValue().Value;
		const int64 UpperValue = Upper.GetValue().Value;
		if (UpperValue < LowerValue || (UpperValue == LowerValue && (Lower.IsExclusive() || Upper.IsExclusive())))
		{
			return false;
		}
		OutLo = LowerValue + (Lower.IsExclusive() ? 1 : 0);
		OutHi = UpperValue + (Upper.IsInclusive() ? 1 : 0);
		return OutLo < OutHi;
	}

	TArray<UMovieSceneCameraCutSection*> GetUsableCameraCuts(const UMovieScene* MovieScene)
	{
		TArray<UMovieSceneCameraCutSection*> Cuts;
		const UMovieSceneTrack* Track = MovieScene ? MovieScene->GetCameraCutTrack() : nullptr;
		if (!Track || Track->IsEvalDisabled())
		{
			return Cuts;
		}
		for (UMovieSceneSection* Section : Track->GetAllSections())
		{
			if (IsCameraCutSection(Section) && Section->IsActive() && !Track->IsRowEvalDisabled(Section->GetRowIndex()))
			{
				Cuts.Add(static_cast<UMovieSceneCameraCutSection*>(Section));
			}
		}
		return Cuts;
	}

	TArray<TPair<UMovieSceneSubSection*, int32>> GetUsableSubSections(const UMovieScene* MovieScene)
	{
		TArray<TPair<UMovieSceneSubSection*, int32>> Result;
		if (!MovieScene)
		{
			return Result;
		}
		const TArray<UMovieSceneTrack*>& Tracks = MovieScene->GetTracks();
		for (int32 TrackIndex = 0; TrackIndex < Tracks.Num(); ++TrackIndex)
		{
			const UMovieSceneSubTrack* Track = Cast<UMovieSceneSubTrack>(Tracks[TrackIndex]);
			if (!Track || Track->IsEvalDisabled())
			{
				continue;
			}
			for (UMovieSceneSection* Section : Track->GetAllSections())
			{
				UMovieSceneSubSection* Sub = Cast<UMovieSceneSubSection>(Section);
				const UMovieSceneSequence* Played = Sub && Sub->IsActive() && !Track->IsRowEvalDisabled(Sub->GetRowIndex()) ? ZizevaReflectedCalls::GetSequence(Sub).Get(nullptr) : nullptr;
				if (Played && Played->GetMovieScene())
				{
					Result.Emplace(Sub, TrackIndex);
				}
			}
		}
		return Result;
	}

	bool HasCutsBelow(const UMovieScene* MovieScene, int32 Depth)
	{
		if (!MovieScene || Depth > ZizevaShotCollector::MaxSequenceDepth)
		{
			return false;
		}
		if (GetUsableCameraCuts(MovieScene).Num() > 0)
		{
			return true;
		}
		for (const TPair<UMovieSceneSubSection*, int32>& Pair : GetUsableSubSections(MovieScene))
		{
			if (HasCutsBelow(ZizevaReflectedCalls::GetSequence(Pair.Key).Get(nullptr)->GetMovieScene(), Depth + 1))
			{
				return true;
			}
		}
		return false;
	}

	UMovieScene* FindSubSceneById(const UMovieScene* MovieScene, FMovieSceneSequenceID SequenceID)
	{
		TArray<FMovieSceneSequenceID> Path;
		return FindSubSceneBelow(MovieScene, SequenceID, Path);
	}

	FMovieSceneSequenceID AccumulateSequenceId(TConstArrayView<FMovieSceneSequenceID> Path)
	{
		uint32 Value = 0;
		for (int32 Index = Path.Num() - 1; Index >= 0; --Index)
		{
			const uint32 Id = Path[Index].GetInternalValue();
			Value = Value == 0 ? Id : HashCombine(Value, Id);
		}
		return FMovieSceneSequenceID(Value);
	}

	FMovieSceneSequenceID ToRootSequenceId(FMovieSceneSequenceID FromFocused, FMovieSceneSequenceID FocusedTemplateID)
	{
		const uint32 Value = FromFocused.GetInternalValue();
		const uint32 Focused = FocusedTemplateID.GetInternalValue();
		if (Focused == 0)
		{
			return FromFocused;
		}
		return FMovieSceneSequenceID(Value == 0 ? Focused : HashCombine(Value, Focused));
	}

	void AddCovered(TArray<FCoveredRange>& Covered, int64 Start, int64 End)
	{
		Covered.Add({Start, End});
		Covered.StableSort([](const FCoveredRange& A, const FCoveredRange& B) { return A.Start < B.Start; });
		int32 Kept = 0;
		for (int32 Index = 0; Index < Covered.Num(); ++Index)
		{
			const FCoveredRange Range = Covered[Index];
			if (Kept == 0 || Covered[Kept - 1].End < Range.Start)
			{
				Covered[Kept++] = Range;
			}
			else
			{
				Covered[Kept - 1].End = FMath::Max(Covered[Kept - 1].End, Range.End);
			}
		}
		Covered.SetNum(Kept);
	}

	void SubtractCovered(const TArray<FCoveredRange>& Covered, const FCutSpan& Span, TArray<FCutSpan>& OutSpans)
	{
		if (!(Span.Start < Span.End))
		{
			return;
		}
		auto Emit = [&Span, &OutSpans](int64 Start, int64 End)
		{
			FCutSpan& Piece = OutSpans.Add_GetRef(Span);
			Piece.Start = Start;
			Piece.End = End;
		};
		int64 Cursor = Span.Start;
		for (const FCoveredRange& Range : Covered)
		{
			if (Range.End <= Cursor)
			{
				continue;
			}
			if (Range.Start >= Span.End)
			{
				break;
			}
			if (Cursor < Range.Start)
			{
				Emit(Cursor, Range.Start);
			}
			Cursor = FMath::Max(Cursor, Range.End);
			if (Cursor >= Span.End)
			{
				break;
			}
		}
		if (Cursor < Span.End)
		{
			Emit(Cursor, Span.End);
		}
	}

	void GatherLevel(UMovieScene* MovieScene, int64 Lo, int64 Hi, const FString& InheritedName, int32 Depth, TArray<FCutSpan>& OutSpans)
	{
		if (!MovieScene)
		{
			return;
		}
		TArray<FCoveredRange> Covered;

		// A level's own cuts win over the sub-sections under them; among cuts the later start wins.
		TArray<UMovieSceneCameraCutSection*> Cuts = GetUsableCameraCuts(MovieScene);
		Cuts.StableSort([](const UMovieSceneCameraCutSection& A, const UMovieSceneCameraCutSection& B) { return StartKey(A.GetRange()) > StartKey(B.GetRange()); });
		for (UMovieSceneCameraCutSection* Cut : Cuts)
		{
			FCutSpan Span;
			if (!ClipRange(Cut->GetRange(), Lo, Hi, Span.Start, Span.End))
			{
				continue;
			}
			Span.CutSection = Cut;
			Span.Name = CameraName(MovieScene, Cut);
			if (Span.Name.IsEmpty())
			{
				Span.Name = InheritedName;
			}
			SubtractCovered(Covered, Span, OutSpans);
			AddCovered(Covered, Span.Start, Span.End);
		}

		if (Depth < ZizevaShotCollector::MaxSequenceDepth)
		{
			TArray<TPair<UMovieSceneSubSection*, int32>> Subs = GetUsableSubSections(MovieScene);
			Subs.StableSort([](const TPair<UMovieSceneSubSection*, int32>& A, const TPair<UMovieSceneSubSection*, int32>& B)
			{
				if (A.Value != B.Value)
				{
					return A.Value < B.Value;
				}
				if (A.Key->GetRowIndex() != B.Key->GetRowIndex())
				{
					return A.Key->GetRowIndex() < B.Key->GetRowIndex();
				}
				return A.Key->GetOverlapPriority() > B.Key->GetOverlapPriority();
			});

			for (const TPair<UMovieSceneSubSection*, int32>& Pair : Subs)
			{
				UMovieSceneSubSection* Sub = Pair.Key;
				int64 Start = 0;
				int64 End = 0;
				if (!ClipRange(Sub->GetRange(), Lo, Hi, Start, End))
				{
					continue;
				}
				const FString Name = IsCinematicShotSection(Sub) ? ZizevaReflectedCalls::GetShotDisplayName(static_cast<UMovieSceneCinematicShotSection*>(Sub)).Get(FString()) : InheritedName;
				const FMovieSceneSequenceTransform Full = Sub->OuterToInnerTransform();
				const bool bLinear = Full.IsLinear() && FMath::Abs(Full.GetTimeScale()) > 1e-8f;
				const FMovieSceneTimeTransform T = bLinear ? Full.AsLinear() : FMovieSceneTimeTransform();
				UMovieScene* Inner = ZizevaReflectedCalls::GetSequence(Sub).Get(nullptr)->GetMovieScene();

				TArray<FCutSpan> Local;
				if (bLinear && Inner && HasCutsBelow(Inner, Depth + 1))
				{
					const FFrameTime A = FrameTimeOf(Start) * T;
					const FFrameTime B = FrameTimeOf(End) * T;
					const FFrameTime Low = FMath::Min(A, B);
					const FFrameTime High = FMath::Max(A, B);
					const int64 InnerLo = Low.GetFrame().Value;
					const int64 InnerHi = (int64)High.GetFrame().Value + (High.GetSubFrame() != 0.0f ? 1 : 0);
					GatherLevel(Inner, InnerLo, InnerHi, Name, Depth + 1, Local);

					const FMovieSceneTimeTransform Back = T.Inverse();
					for (FCutSpan& Span : Local)
					{
						const FFrameTime S = FrameTimeOf(Span.Start) * Back;
						const FFrameTime E = FrameTimeOf(Span.End) * Back;
						Span.Start = FMath::Max(Start, (int64)FMath::Min(S, E).RoundToFrame().Value);
						Span.End = FMath::Min(End, (int64)FMath::Max(S, E).RoundToFrame().Value);
						Span.Path.Insert(Sub->GetSequenceID(), 0);
						Span.Transform = Span.Transform * T;
					}
				}
				else
				{
					FCutSpan& Span = Local.AddDefaulted_GetRef();
					Span.Start = Start;
					Span.End = End;
					Span.Path.Add(Sub->GetSequenceID());
					Span.Transform = T;
					Span.Name = Name;
				}

				for (const FCutSpan& Span : Local)
				{
					SubtractCovered(Covered, Span, OutSpans);
				}
				AddCovered(Covered, Start, End);
			}
		}

		OutSpans.StableSort([](const FCutSpan& A, const FCutSpan& B) { return A.Start < B.Start; });
	}

	TArray<ZizevaLayoutMath::FShot> GatherCuts(const UMovieSceneSequence* Sequence)
	{
		TArray<ZizevaLayoutMath::FShot> Shots;
		UMovieScene* MovieScene = nullptr;
		int64 Lo = 0;
		int64 Hi = 0;
		if (!GetPlaybackRange(Sequence, MovieScene, Lo, Hi))
		{
			return Shots;
		}
		TArray<FCutSpan> Spans;
		GatherLevel(MovieScene, Lo, Hi, FString(), 0, Spans);
		Shots.Reserve(Spans.Num());
		for (const FCutSpan& Span : Spans)
		{
			ZizevaLayoutMath::FShot& Shot = Shots.AddDefaulted_GetRef();
			Shot.Start = Span.Start;
			Shot.End = Span.End;
			Shot.Name = Span.Name;
		}
		return Shots;
	}

	TArray<int64> CollectShots(const UMovieSceneSequence* Sequence)
	{
		TArray<int64> Frames;
		UMovieScene* MovieScene = nullptr;
		int64 Lo = 0;
		int64 Hi = 0;
		if (!GetPlaybackRange(Sequence, MovieScene, Lo, Hi))
		{
			return Frames;
		}
		const TArray<ZizevaLayoutMath::FShot> Shots = GatherCuts(Sequence);
		for (int32 Index = 0; Index < Shots.Num(); ++Index)
		{
			Frames.Add(Shots[Index].Start);
			const int64 Next = Index + 1 < Shots.Num() ? Shots[Index + 1].Start : Hi;
			if (Shots[Index].End < Next)
			{
				Frames.Add(Shots[Index].End);
			}
		}
		Frames.Sort();
		int32 Kept = 0;
		for (int32 Index = 0; Index < Frames.Num(); ++Index)
		{
			if (Kept == 0 || Frames[Kept - 1] != Frames[Index])
			{
				Frames[Kept++] = Frames[Index];
			}
		}
		Frames.SetNum(Kept);
		return Frames;
	}

	bool FindCameraCutInHierarchy(const UMovieSceneSequence* Sequence, int32 Frame, FZizevaCameraCutHit& OutHit)
	{
		OutHit = FZizevaCameraCutHit();
		UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
		if (!MovieScene)
		{
			return false;
		}
		TArray<FCutSpan> Spans;
		GatherLevel(MovieScene, Frame, (int64)Frame + 1, FString(), 0, Spans);
		for (const FCutSpan& Span : Spans)
		{
			if (Span.Start <= Frame && Frame < Span.End)
			{
				OutHit.CutSection = Span.CutSection;
				OutHit.SequenceID = AccumulateSequenceId(Span.Path);
				OutHit.LocalTime = FFrameTime(Frame) * Span.Transform;
				OutHit.Name = Span.Name;
				return true;
			}
		}
		return false;
	}
}
