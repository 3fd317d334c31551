#include "StandIn/StandInSequencer.h"

#include "Containers/Ticker.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Commands/UICommandList.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencerModule.h"
#include "ISequencerTrackEditor.h"
#include "Math/NumericLimits.h"
#include "Modules/ModuleManager.h"
#include "MovieScene.h"
#include "MovieSceneSection.h"
#include "MovieSceneSequence.h"
#include "MovieSceneTrack.h"
#include "Rendering/DrawElements.h"
#include "ScopedTransaction.h"
#include "Sequencer.h"
#include "SequencerSectionPainter.h"
#include "SequencerToolMenuContext.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateColor.h"
#include "TimeToPixel.h"
#include "UObject/StrongObjectPtr.h"
#include "ToolMenus.h"
#include "StandIn/StandInToolMenus.h"

#define LOCTEXT_NAMESPACE "Sequencer"

namespace
{
	TArray<TSharedRef<ISequencer>>& OpenSequencers()
	{
		static TArray<TSharedRef<ISequencer>> Sequencers;
		return Sequencers;
	}

	TAttribute<UObject*>& DefaultPlaybackContext()
	{
		static TAttribute<UObject*> Context;
		return Context;
	}

	TArray<TStrongObjectPtr<UMovieSceneSection>>& Clipboard()
	{
		static TArray<TStrongObjectPtr<UMovieSceneSection>> Sections;
		return Sections;
	}

	FSequencer& AsImpl(const TSharedRef<ISequencer>& Sequencer)
	{
		return static_cast<FSequencer&>(Sequencer.Get());
	}

	FModifierKeysState MakeModifierKeys(uint32 ModifierKeys)
	{
		return FModifierKeysState((ModifierKeys & EModifierKey::Shift) != 0, false, (ModifierKeys & EModifierKey::Control) != 0, false, (ModifierKeys & EModifierKey::Alt) != 0,
			false, (ModifierKeys & EModifierKey::Command) != 0, false, false);
	}

	/** Frames to pixels across a section: its start at 0 and its end at the width (the view range stands in
	 *  for an open bound). */
	FTimeToPixel MakeSectionTimeConverter(const FGeometry& Geometry, const UMovieSceneSection& Section, FSequencer& Sequencer)
	{
		const TRange<double> ViewRange = Sequencer.GetViewRange();
		const UMovieScene* MovieScene = Section.GetTypedOuter<UMovieScene>();
		const FFrameRate TickResolution = MovieScene != nullptr ? MovieScene->GetTickResolution() : Sequencer.GetFocusedTickResolution();
		const double Lower = Section.HasStartFrame() ? TickResolution.AsSeconds(FFrameTime(Section.GetInclusiveStartFrame())) : ViewRange.GetLowerBoundValue();
		const double Upper = Section.HasEndFrame() ? TickResolution.AsSeconds(FFrameTime(Section.GetExclusiveEndFrame())) : ViewRange.GetUpperBoundValue();
		return FTimeToPixel(Geometry, TRange<double>(Lower, Upper), TickResolution);
	}

	/** The painter Sequencer's section views paint with. */
	struct FStandInSectionPainter final : FSequencerSectionPainter
	{
		FStandInSectionPainter(FSequencer& InSequencer, UMovieSceneSection& InSection, FSlateWindowElementList& OutDrawElements, const FGeometry& InSectionGeometry)
			: FSequencerSectionPainter(OutDrawElements, InSectionGeometry, &InSection)
			, TimeConverter(MakeSectionTimeConverter(InSectionGeometry, InSection, InSequencer))
		{
		}

		/** The background box, the tint box over it, a layer for easing when the section blends, and the
		 *  selection overlay of a selected section. */
		virtual int32 PaintSectionBackground(const FLinearColor& Tint) override
		{
			const ESlateDrawEffect DrawEffects = bParentEnabled ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect;
			FLinearColor FinalTint = BlendColor(Tint);
			if (bIsHighlighted && Section->GetRange() != TRange<FFrameNumber>::All())
			{
				const float Luminance = (FinalTint.R * 0.3f + FinalTint.G * 0.59f + FinalTint.B * 0.11f) * 0.2f;
				FinalTint = FinalTint + FLinearColor(Luminance, Luminance, Luminance, 0.0f);
			}
			FinalTint.A *= GhostAlpha;

			// An open bound reaches past the visible area so its rounded end does not show.
			const float LowerOffset = Section->HasStartFrame() ? 0.0f : 100.0f;
			const float SizeOffset = LowerOffset + (Section->HasEndFrame() ? 0.0f : 100.0f);
			const FPaintGeometry PaintGeometry = SectionGeometry.ToPaintGeometry(FVector2D(SectionGeometry.GetLocalSize()) + FVector2D(SizeOffset, 0.0f),
				FSlateLayoutTransform(FVector2D(-LowerOffset, 0.0f)));

			FSlateDrawElement::MakeBox(DrawElements, LayerId, PaintGeometry, FAppStyle::GetBrush(FName(TEXT("Sequencer.Section.Background"))), DrawEffects);
			++LayerId;
			FSlateDrawElement::MakeBox(DrawElements, LayerId, PaintGeometry, FAppStyle::GetBrush(FName(TEXT("Sequencer.Section.BackgroundTint"))), DrawEffects, FinalTint);
			++LayerId;
			if (Section->GetBlendType().IsValid())
			{
				++LayerId;
			}
			if (bIsSelected && Section->GetRange() != TRange<FFrameNumber>::All())
			{
				FSlateDrawElement::MakeBox(DrawElements, LayerId,
					SectionGeometry.ToPaintGeometry(FVector2D(SectionGeometry.GetLocalSize()) - FVector2D(2.0, 2.0), FSlateLayoutTransform(FVector2D(1.0, 1.0))),
					FAppStyle::GetBrush(FName(TEXT("Sequencer.Section.SelectedSectionOverlay"))), DrawEffects,
					FStyleColors::Select.GetSpecifiedColor().CopyWithNewOpacity(0.8f));
			}
			return LayerId;
		}

		virtual const FTimeToPixel& GetTimeConverter() const override { return TimeConverter; }

		FTimeToPixel TimeConverter;
	};

	/** The sections that bound where a section may go on its row: the closest before and after that are
	 *  not being dragged. */
	TRange<FFrameNumber> GetSectionBoundaries(const UMovieSceneSection* Section, const TArray<UMovieSceneSection*>& Dragged)
	{
		FFrameNumber LowerBound = TNumericLimits<int32>::Lowest();
		FFrameNumber UpperBound = TNumericLimits<int32>::Max();
		const UMovieSceneTrack* Track = Section->GetTypedOuter<UMovieSceneTrack>();
		if (Track == nullptr)
		{
			return TRange<FFrameNumber>(LowerBound, UpperBound);
		}
		for (const UMovieSceneSection* Other : Track->GetAllSections())
		{
			if (Other == nullptr || Dragged.Contains(Other) || Other->GetRowIndex() != Section->GetRowIndex())
			{
				continue;
			}
			if (Other->HasEndFrame() && Section->HasStartFrame() && Other->GetExclusiveEndFrame() <= Section->GetInclusiveStartFrame() && Other->GetExclusiveEndFrame() > LowerBound)
			{
				LowerBound = Other->GetExclusiveEndFrame();
			}
			if (Other->HasStartFrame() && Section->HasEndFrame() && Other->GetInclusiveStartFrame() >= Section->GetExclusiveEndFrame() && Other->GetInclusiveStartFrame() < UpperBound)
			{
				UpperBound = Other->GetInclusiveStartFrame();
			}
		}
		return TRange<FFrameNumber>(LowerBound, UpperBound);
	}

	/** The tick delta that puts the time on the nearest frame of the display rate. */
	FFrameNumber SnapDeltaToDisplayFrames(FFrameNumber Time, FFrameNumber Delta, const ISequencer& Sequencer)
	{
		const FFrameRate TickResolution = Sequencer.GetFocusedTickResolution();
		const FFrameRate DisplayRate = Sequencer.GetFocusedDisplayRate();
		const FFrameNumber DisplayFrame = FFrameRate::TransformTime(FFrameTime(Time + Delta), TickResolution, DisplayRate).RoundToFrame();
		const FFrameNumber Snapped = FFrameRate::TransformTime(FFrameTime(DisplayFrame), DisplayRate, TickResolution).RoundToFrame();
		return Snapped - Time;
	}
}

// Drags.

struct FStandInSectionDrag::FImpl
{
	TSharedPtr<ISequencer> Sequencer;
	TArray<UMovieSceneSection*> Sections;
	TUniquePtr<FScopedTransaction> Transaction;
	bool bResize = false;
	bool bDuplicate = false;
	ESequencerSectionResizeMode Edge = SSRM_TrailingEdge;
	/** Move: the delta applied so far. Resize: the edge of each section when the drag began. */
	FFrameNumber AppliedDelta = 0;
	TArray<FFrameNumber> InitTimes;
	bool bReleased = false;

	void BeginTransaction(const FText& Description)
	{
		Transaction = MakeUnique<FScopedTransaction>(Description);
		Sections.RemoveAll([](UMovieSceneSection* Section) {
			Section->SetFlags(RF_Transactional);
			return !Section->TryModify();
		});
	}

	/** Closes the undo step and tells Sequencer the tracks' values changed. */
	void EndTransaction()
	{
		Transaction.Reset();
		Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::TrackValueChanged);
	}

	EMovieSceneSectionMovedResult TellTracks(EPropertyChangeType::Type MoveType, bool bModifyTracks)
	{
		EMovieSceneSectionMovedResult Result = EMovieSceneSectionMovedResult::None;
		const FMovieSceneSectionMovedParams Params(MoveType);
		for (UMovieSceneSection* Section : Sections)
		{
			if (UMovieSceneTrack* Track = Section->GetTypedOuter<UMovieSceneTrack>())
			{
				if (bModifyTracks)
				{
					Track->Modify();
				}
				if (Track->OnSectionMoved(*Section, Params) != EMovieSceneSectionMovedResult::None)
				{
					Result = EMovieSceneSectionMovedResult::SectionsChanged;
				}
			}
		}
		return Result;
	}

	/** How far the sections may move without running into the sections beside them (unless they blend). */
	TOptional<FFrameNumber> GetMovementDeltaX(FFrameNumber MouseDeltaTime) const
	{
		TOptional<FFrameNumber> DeltaX;
		for (const UMovieSceneSection* Section : Sections)
		{
			if (Section->GetBlendType().IsValid())
			{
				continue;
			}
			const TRange<FFrameNumber> Bounds = GetSectionBoundaries(Section, Sections);
			if (Section->HasStartFrame() && Section->GetInclusiveStartFrame() + MouseDeltaTime < Bounds.GetLowerBoundValue())
			{
				const FFrameNumber Clamped = Bounds.GetLowerBoundValue() - Section->GetInclusiveStartFrame();
				if (!DeltaX.IsSet() || DeltaX.GetValue() > Clamped)
				{
					DeltaX = Clamped;
				}
			}
			if (Section->HasEndFrame() && Section->GetExclusiveEndFrame() + MouseDeltaTime > Bounds.GetUpperBoundValue())
			{
				const FFrameNumber Clamped = Bounds.GetUpperBoundValue() - Section->GetExclusiveEndFrame();
				if (!DeltaX.IsSet() || DeltaX.GetValue() > Clamped)
				{
					DeltaX = Clamped;
				}
			}
		}
		return DeltaX;
	}

	void DragMove(FFrameNumber Delta)
	{
		if (Sections.Num() == 0)
		{
			return;
		}
		FSequencer& Seq = AsImpl(Sequencer.ToSharedRef());
		if (Seq.bForceWholeFrames && Sections[0]->HasStartFrame())
		{
			const FFrameNumber Start = Sections[0]->GetInclusiveStartFrame() - AppliedDelta;
			Delta = SnapDeltaToDisplayFrames(Start, Delta, *Sequencer);
		}
		const FFrameNumber MouseDeltaTime = Delta - AppliedDelta;
		const TOptional<FFrameNumber> MaxDeltaX = GetMovementDeltaX(MouseDeltaTime);
		const FFrameNumber Applied = MaxDeltaX.Get(MouseDeltaTime);
		AppliedDelta = AppliedDelta + Applied;
		if (MouseDeltaTime != 0)
		{
			for (UMovieSceneSection* Section : Sections)
			{
				Section->MoveSection(Applied);
			}
		}
		const EMovieSceneSectionMovedResult Result = TellTracks(EPropertyChangeType::Interactive, false);
		Sequencer->NotifyMovieSceneDataChanged(Result != EMovieSceneSectionMovedResult::None ? EMovieSceneDataChangeType::MovieSceneStructureItemsChanged
																							   : EMovieSceneDataChangeType::TrackValueChanged);
	}

	void DragResize(FFrameNumber Delta)
	{
		FSequencer& Seq = AsImpl(Sequencer.ToSharedRef());
		const FFrameRate TickResolution = Sequencer->GetFocusedTickResolution();
		const FFrameRate DisplayRate = Sequencer->GetFocusedDisplayRate();
		if (Seq.bForceWholeFrames && InitTimes.Num() > 0)
		{
			Delta = SnapDeltaToDisplayFrames(InitTimes[0], Delta, *Sequencer);
		}
		const int32 IntervalSnapThreshold = FMath::RoundToInt((TickResolution / DisplayRate).AsDecimal());
		EMovieSceneSectionMovedResult Result = EMovieSceneSectionMovedResult::None;
		for (int32 Index = 0; Index < Sections.Num(); ++Index)
		{
			UMovieSceneSection* Section = Sections[Index];
			const TSharedPtr<ISequencerSection> Interface = Seq.FindSectionInterface(Section);
			if (!Interface.IsValid())
			{
				continue;
			}
			TOptional<FFrameNumber> LeftMovementMaximum;
			TOptional<FFrameNumber> RightMovementMaximum;
			if (!Section->GetBlendType().IsValid())
			{
				const TRange<FFrameNumber> Bounds = GetSectionBoundaries(Section, Sections);
				LeftMovementMaximum = Bounds.GetLowerBoundValue();
				RightMovementMaximum = Bounds.GetUpperBoundValue();
			}
			FFrameNumber NewTime = InitTimes[Index] + Delta;
			if (Edge == SSRM_TrailingEdge)
			{
				FFrameNumber MinFrame = Section->HasStartFrame() ? Section->GetInclusiveStartFrame() : FFrameNumber(TNumericLimits<int32>::Lowest());
				if (Seq.bForceWholeFrames)
				{
					MinFrame = MinFrame + IntervalSnapThreshold;
				}
				NewTime = FMath::Clamp(NewTime, MinFrame, RightMovementMaximum.Get(TNumericLimits<int32>::Max()));
				Interface->ResizeSection(SSRM_TrailingEdge, NewTime);
			}
			else
			{
				FFrameNumber MaxFrame = Section->HasEndFrame() ? Section->GetExclusiveEndFrame() - 1 : FFrameNumber(TNumericLimits<int32>::Max());
				if (Seq.bForceWholeFrames)
				{
					MaxFrame = MaxFrame - IntervalSnapThreshold;
				}
				NewTime = FMath::Clamp(NewTime, LeftMovementMaximum.Get(TNumericLimits<int32>::Lowest()), MaxFrame);
				Interface->ResizeSection(SSRM_LeadingEdge, NewTime);
			}
			if (UMovieSceneTrack* Track = Section->GetTypedOuter<UMovieSceneTrack>())
			{
				Track->Modify();
				if (Track->OnSectionMoved(*Section, FMovieSceneSectionMovedParams(EPropertyChangeType::Interactive)) != EMovieSceneSectionMovedResult::None)
				{
					Result = EMovieSceneSectionMovedResult::SectionsChanged;
				}
			}
		}
		Sequencer->NotifyMovieSceneDataChanged(Result != EMovieSceneSectionMovedResult::None ? EMovieSceneDataChangeType::MovieSceneStructureItemsChanged
																							   : EMovieSceneDataChangeType::TrackValueChanged);
	}
};

TSharedRef<FStandInSectionDrag> FStandInSectionDrag::BeginMove(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, bool bDuplicate)
{
	TSharedRef<FStandInSectionDrag> Drag = MakeShared<FStandInSectionDrag>();
	Drag->Impl = MakeUnique<FImpl>();
	FImpl& Self = *Drag->Impl;
	Self.Sequencer = Sequencer;
	Self.bDuplicate = bDuplicate;
	for (UMovieSceneSection* Section : Sections)
	{
		if (Section != nullptr && !Section->IsReadOnly())
		{
			Self.Sections.AddUnique(Section);
		}
	}
	AsImpl(Sequencer).SetSelectedSections(Self.Sections);
	if (Self.Sections.Num() == 0)
	{
		return Drag;
	}
	if (bDuplicate)
	{
		Self.BeginTransaction(LOCTEXT("DuplicateKeysTransaction", "Duplicate Keys or Sections"));
		for (UMovieSceneSection* Section : Self.Sections)
		{
			UMovieSceneTrack* Track = Section->GetTypedOuter<UMovieSceneTrack>();
			if (Track == nullptr)
			{
				continue;
			}
			UMovieSceneSection* Copy = DuplicateObject<UMovieSceneSection>(Section, Section->GetOuter());
			Track->Modify();
			Track->AddSection(*Copy);
		}
	}
	else
	{
		Self.BeginTransaction(LOCTEXT("MoveKeyAndSectionTransaction", "Move Keys or Sections"));
	}
	return Drag;
}

TSharedRef<FStandInSectionDrag> FStandInSectionDrag::BeginResize(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, ESequencerSectionResizeMode Edge)
{
	TSharedRef<FStandInSectionDrag> Drag = MakeShared<FStandInSectionDrag>();
	Drag->Impl = MakeUnique<FImpl>();
	FImpl& Self = *Drag->Impl;
	Self.Sequencer = Sequencer;
	Self.bResize = true;
	Self.Edge = Edge;
	for (UMovieSceneSection* Section : Sections)
	{
		if (Section != nullptr && (Edge == SSRM_TrailingEdge ? Section->HasEndFrame() : Section->HasStartFrame()))
		{
			Self.Sections.AddUnique(Section);
		}
	}
	AsImpl(Sequencer).SetSelectedSections(Self.Sections);
	Self.BeginTransaction(LOCTEXT("DragSectionEdgeTransaction", "Resize section"));
	for (UMovieSceneSection* Section : Self.Sections)
	{
		if (const TSharedPtr<ISequencerSection> Interface = AsImpl(Sequencer).FindSectionInterface(Section))
		{
			Interface->BeginResizeSection();
		}
		Self.InitTimes.Add(Edge == SSRM_TrailingEdge ? Section->GetExclusiveEndFrame() : Section->GetInclusiveStartFrame());
	}
	return Drag;
}

void FStandInSectionDrag::DragTo(FFrameNumber Delta)
{
	if (Impl->bReleased)
	{
		return;
	}
	if (Impl->bResize)
	{
		Impl->DragResize(Delta);
	}
	else
	{
		Impl->DragMove(Delta);
	}
}

void FStandInSectionDrag::Release()
{
	FImpl& Self = *Impl;
	if (Self.bReleased)
	{
		return;
	}
	Self.bReleased = true;
	if (Self.bResize)
	{
		const EMovieSceneSectionMovedResult Result = Self.TellTracks(EPropertyChangeType::ValueSet, true);
		Self.EndTransaction();
		if (Result != EMovieSceneSectionMovedResult::None)
		{
			Self.Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemsChanged);
		}
		return;
	}
	if (Self.Sections.Num() == 0)
	{
		return;
	}
	Self.TellTracks(EPropertyChangeType::ValueSet, true);
	Self.EndTransaction();
	if (Self.bDuplicate)
	{
		// The duplicate drag ends its move, then its own step.
		Self.EndTransaction();
	}
}

FStandInSectionDrag::~FStandInSectionDrag()
{
	if (Impl.IsValid() && !Impl->bReleased)
	{
		Release();
	}
}

// Opening.

TSharedRef<ISequencer> FStandInSequencer::Open(UMovieSceneSequence* Sequence, bool bReadOnly, TAttribute<UObject*> PlaybackContext)
{
	ISequencerModule& Module = FModuleManager::LoadModuleChecked<ISequencerModule>(FName(TEXT("Sequencer")));
	FSequencerInitParams Params;
	Params.RootSequence = Sequence;
	Params.ViewParams.bReadOnly = bReadOnly;
	Params.bEditWithinLevelEditor = true;
	Params.PlaybackContext = PlaybackContext.IsSet() ? PlaybackContext : DefaultPlaybackContext();
	TSharedRef<ISequencer> Sequencer = Module.CreateSequencer(Params);
	OpenSequencers().Add(Sequencer);
	Sequencer->OnCloseEvent().AddLambda([](TSharedRef<ISequencer> Closed) {
		OpenSequencers().RemoveAll([&Closed](const TSharedRef<ISequencer>& Candidate) { return Candidate == Closed; });
	});
	return Sequencer;
}

void FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*> PlaybackContext)
{
	DefaultPlaybackContext() = PlaybackContext;
}

namespace
{
	/** A sequence whose asset editor is on its way; TicksLeft is INDEX_NONE for one that never comes. */
	struct FWaitingOpen
	{
		TWeakObjectPtr<UMovieSceneSequence> Sequence;
		int32 TicksLeft = 0;
	};

	struct FAssetEditorOpens
	{
		int32 DelayTicks = 0;
		TArray<FWaitingOpen> Waiting;
		FTSTicker::FDelegateHandle Ticker;
	};

	FAssetEditorOpens& AssetEditorOpens()
	{
		static FAssetEditorOpens Instance;
		return Instance;
	}

	bool TickWaitingOpens(float)
	{
		FAssetEditorOpens& Opens = AssetEditorOpens();
		TArray<UMovieSceneSequence*> Due;
		for (int32 Index = Opens.Waiting.Num() - 1; Index >= 0; --Index)
		{
			FWaitingOpen& Open = Opens.Waiting[Index];
			if (!Open.Sequence.IsValid())
			{
				Opens.Waiting.RemoveAt(Index);
			}
			else if (Open.TicksLeft != INDEX_NONE && --Open.TicksLeft <= 0)
			{
				Due.Insert(Open.Sequence.Get(), 0);
				Opens.Waiting.RemoveAt(Index);
			}
		}
		for (UMovieSceneSequence* Sequence : Due)
		{
			if (!FStandInSequencer::FindOpenSequencer(Sequence).IsValid())
			{
				FStandInSequencer::Open(Sequence);
			}
		}
		const bool bMore = Opens.Waiting.ContainsByPredicate([](const FWaitingOpen& Open) { return Open.TicksLeft != INDEX_NONE; });
		if (!bMore)
		{
			Opens.Ticker.Reset();
		}
		return bMore;
	}
}

void FStandInSequencer::SetAssetEditorOpenDelay(int32 Ticks)
{
	AssetEditorOpens().DelayTicks = Ticks;
}

void FStandInSequencer::OpenAsAssetEditor(UMovieSceneSequence* Sequence)
{
	if (Sequence == nullptr || IsOpenOrOpening(Sequence))
	{
		return;
	}
	FAssetEditorOpens& Opens = AssetEditorOpens();
	if (Opens.DelayTicks == 0)
	{
		Open(Sequence);
		return;
	}
	Opens.Waiting.Add(FWaitingOpen{Sequence, Opens.DelayTicks});
	if (Opens.DelayTicks != INDEX_NONE && !Opens.Ticker.IsValid())
	{
		Opens.Ticker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateStatic(&TickWaitingOpens), 0.0f);
	}
}

bool FStandInSequencer::IsOpenOrOpening(const UMovieSceneSequence* Sequence)
{
	return FindOpenSequencer(Sequence).IsValid()
		|| AssetEditorOpens().Waiting.ContainsByPredicate([Sequence](const FWaitingOpen& Open) { return Open.Sequence.Get() == Sequence; });
}

void FStandInSequencer::Close(const TSharedRef<ISequencer>& Sequencer)
{
	Sequencer->Close();
	OpenSequencers().RemoveAll([&Sequencer](const TSharedRef<ISequencer>& Candidate) { return Candidate == Sequencer; });
}

void FStandInSequencer::CloseAll()
{
	const TArray<TSharedRef<ISequencer>> Sequencers = OpenSequencers();
	for (const TSharedRef<ISequencer>& Sequencer : Sequencers)
	{
		Close(Sequencer);
	}
	Clipboard().Reset();
	DefaultPlaybackContext() = TAttribute<UObject*>();
	FAssetEditorOpens& Opens = AssetEditorOpens();
	if (Opens.Ticker.IsValid())
	{
		FTSTicker::RemoveTicker(Opens.Ticker);
		Opens.Ticker.Reset();
	}
	Opens.Waiting.Reset();
	Opens.DelayTicks = 0;
}

TArray<TSharedRef<ISequencer>> FStandInSequencer::GetOpenSequencers()
{
	return OpenSequencers();
}

TSharedPtr<ISequencer> FStandInSequencer::FindOpenSequencer(const UMovieSceneSequence* RootSequence)
{
	for (const TSharedRef<ISequencer>& Sequencer : OpenSequencers())
	{
		if (Sequencer->GetRootMovieSceneSequence() == RootSequence)
		{
			return Sequencer;
		}
	}
	return TSharedPtr<ISequencer>();
}

// State.

void FStandInSequencer::Tick(const TSharedRef<ISequencer>& Sequencer, float DeltaTime)
{
	AsImpl(Sequencer).Tick(DeltaTime);
}

TArray<TSharedRef<ISequencerTrackEditor>> FStandInSequencer::GetTrackEditors(const TSharedRef<ISequencer>& Sequencer)
{
	TArray<TSharedRef<ISequencerTrackEditor>> Editors;
	for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : AsImpl(Sequencer).TrackEditors)
	{
		Editors.Add(TrackEditor.ToSharedRef());
	}
	return Editors;
}

TSharedPtr<ISequencerSection> FStandInSequencer::GetSectionInterface(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section)
{
	return AsImpl(Sequencer).FindSectionInterface(Section);
}

TArray<EMovieSceneDataChangeType> FStandInSequencer::GetDataChanges(const TSharedRef<ISequencer>& Sequencer)
{
	return AsImpl(Sequencer).DataChanges;
}

void FStandInSequencer::ClearDataChanges(const TSharedRef<ISequencer>& Sequencer)
{
	AsImpl(Sequencer).DataChanges.Reset();
}

int32 FStandInSequencer::GetEvaluationCount(const TSharedRef<ISequencer>& Sequencer)
{
	return AsImpl(Sequencer).EvaluationCount;
}

void FStandInSequencer::SetViewRange(const TSharedRef<ISequencer>& Sequencer, const TRange<double>& ViewRange)
{
	AsImpl(Sequencer).ViewRangeOverride = ViewRange;
}

void FStandInSequencer::SetForceWholeFrames(const TSharedRef<ISequencer>& Sequencer, bool bForceWholeFrames)
{
	AsImpl(Sequencer).bForceWholeFrames = bForceWholeFrames;
}

// Views.

int32 FStandInSequencer::PaintSection(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section, const FVector2D& Size, FSlateWindowElementList& OutElements,
	const FStandInSectionPaintOptions& Options)
{
	const TSharedPtr<ISequencerSection> Interface = AsImpl(Sequencer).FindSectionInterface(Section);
	if (!Interface.IsValid())
	{
		return Options.LayerId;
	}
	const FGeometry Geometry = FGeometry::MakeRoot(Size, FSlateLayoutTransform(Options.Position));
	const FSlateRect ClippingRect = Options.ClippingRect.IsSet() ? Options.ClippingRect.GetValue() : FSlateRect(Options.Position, Options.Position + Size);
	FStandInSectionPainter Painter(AsImpl(Sequencer), *Section, OutElements, Geometry);
	Painter.SectionClippingRect = ClippingRect;
	Painter.LayerId = Options.LayerId;
	Painter.bParentEnabled = Options.bParentEnabled;
	Painter.bIsSelected = Options.bSelected;
	Painter.bIsHighlighted = Options.bHighlighted;
	OutElements.PushClip(FSlateClippingZone(ClippingRect));
	const int32 LastLayer = Interface->OnPaintSection(Painter);
	OutElements.PopClip();
	return LastLayer;
}

TSharedRef<SWidget> FStandInSequencer::GetSectionWidget(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section)
{
	return AsImpl(Sequencer).GetSectionWidget(Section);
}

FReply FStandInSequencer::DoubleClickSection(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section, const FVector2D& Size, const FVector2D& LocalPosition)
{
	const TSharedPtr<ISequencerSection> Interface = AsImpl(Sequencer).FindSectionInterface(Section);
	if (!Interface.IsValid())
	{
		return FReply::Unhandled();
	}
	const FGeometry Geometry = FGeometry::MakeRoot(Size, FSlateLayoutTransform());
	const FPointerEvent MouseEvent(0, LocalPosition, LocalPosition, TSet<FKey>(), EKeys::LeftMouseButton, 0.0f, FModifierKeysState());
	FReply Reply = Interface->OnSectionDoubleClicked(Geometry, MouseEvent);
	if (!Reply.IsEventHandled())
	{
		const UMovieSceneTrack* Track = Section->GetTypedOuter<UMovieSceneTrack>();
		Reply = Interface->OnSectionDoubleClicked(Geometry, MouseEvent, AsImpl(Sequencer).FindObjectBinding(Track));
	}
	return Reply.IsEventHandled() ? Reply : FReply::Handled();
}

// Menus.

namespace
{
	template <typename FillType>
	TSharedRef<SWidget> BuildMenu(const TSharedRef<ISequencer>& Sequencer, FillType&& Fill)
	{
		FMenuBuilder MenuBuilder(true, Sequencer->GetCommandBindings());
		Fill(MenuBuilder);
		return MenuBuilder.MakeWidget();
	}
}

TSharedRef<SWidget> FStandInSequencer::BuildAddTrackMenu(const TSharedRef<ISequencer>& Sequencer)
{
	return BuildMenu(Sequencer, [&Sequencer](FMenuBuilder& MenuBuilder) {
		for (const TSharedPtr<ISequencerTrackEditor>& TrackEditor : AsImpl(Sequencer).TrackEditors)
		{
			TrackEditor->BuildAddTrackMenu(MenuBuilder);
		}
	});
}

TSharedRef<SWidget> FStandInSequencer::BuildTrackContextMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneTrack* Track)
{
	return BuildMenu(Sequencer, [&Sequencer, Track](FMenuBuilder& MenuBuilder) {
		if (const TSharedPtr<ISequencerTrackEditor> TrackEditor = AsImpl(Sequencer).FindTrackEditor(Track))
		{
			TrackEditor->BuildTrackContextMenu(MenuBuilder, Track);
		}
	});
}

TSharedRef<SWidget> FStandInSequencer::BuildTrackSidebarMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneTrack* Track)
{
	return BuildMenu(Sequencer, [&Sequencer, Track](FMenuBuilder& MenuBuilder) {
		if (const TSharedPtr<ISequencerTrackEditor> TrackEditor = AsImpl(Sequencer).FindTrackEditor(Track))
		{
			TrackEditor->BuildTrackSidebarMenu(MenuBuilder, Track);
		}
	});
}

TSharedRef<SWidget> FStandInSequencer::BuildSectionContextMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section)
{
	return BuildMenu(Sequencer, [&Sequencer, Section](FMenuBuilder& MenuBuilder) {
		if (const TSharedPtr<ISequencerSection> Interface = AsImpl(Sequencer).FindSectionInterface(Section))
		{
			Interface->BuildSectionContextMenu(MenuBuilder, AsImpl(Sequencer).FindObjectBinding(Section->GetTypedOuter<UMovieSceneTrack>()));
		}
	});
}

TSharedRef<SWidget> FStandInSequencer::BuildSectionSidebarMenu(const TSharedRef<ISequencer>& Sequencer, UMovieSceneSection* Section)
{
	return BuildMenu(Sequencer, [&Sequencer, Section](FMenuBuilder& MenuBuilder) {
		if (const TSharedPtr<ISequencerSection> Interface = AsImpl(Sequencer).FindSectionInterface(Section))
		{
			Interface->BuildSectionSidebarMenu(MenuBuilder, AsImpl(Sequencer).FindObjectBinding(Section->GetTypedOuter<UMovieSceneTrack>()));
		}
	});
}

TSharedPtr<SWidget> FStandInSequencer::BuildOutlinerEditWidget(const TSharedRef<ISequencer>& Sequencer, UMovieSceneTrack* Track, TAttribute<bool> NodeIsHovered)
{
	const TSharedPtr<ISequencerTrackEditor> TrackEditor = AsImpl(Sequencer).FindTrackEditor(Track);
	if (!TrackEditor.IsValid())
	{
		return TSharedPtr<SWidget>();
	}
	FBuildEditWidgetParams Params;
	Params.NodeIsHovered = NodeIsHovered;
	return TrackEditor->BuildOutlinerEditWidget(AsImpl(Sequencer).FindObjectBinding(Track), Track, Params);
}

TSharedRef<SWidget> FStandInSequencer::GenerateMainToolBar(const TSharedRef<ISequencer>& Sequencer)
{
	const FName MenuName(TEXT("Sequencer.MainToolBar"));
	if (!FStandInToolMenus::IsMenuRegistered(MenuName))
	{
		FStandInToolMenus::RegisterMenu(MenuName, NAME_None, EMultiBoxType::SlimHorizontalToolBar);
	}
	USequencerToolMenuContext* Context = NewObject<USequencerToolMenuContext>();
	Context->WeakSequencer = Sequencer;
	FToolMenuContext MenuContext(Sequencer->GetCommandBindings(), nullptr, Context);
	return FStandInToolMenus::GenerateWidget(MenuName, MenuContext);
}

// Input.

bool FStandInSequencer::PressKey(const TSharedRef<ISequencer>& Sequencer, const FKey& Key, uint32 ModifierKeys, bool bRepeat)
{
	const TSharedPtr<FUICommandList> Bindings = Sequencer->GetCommandBindings();
	return Bindings.IsValid() && Bindings->ProcessCommandBindings(Key, MakeModifierKeys(ModifierKeys), bRepeat);
}

// Edits.

void FStandInSequencer::MoveSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, FFrameNumber Delta)
{
	const TSharedRef<FStandInSectionDrag> Drag = FStandInSectionDrag::BeginMove(Sequencer, Sections);
	Drag->DragTo(Delta);
	Drag->Release();
}

void FStandInSequencer::DuplicateSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, FFrameNumber Delta)
{
	const TSharedRef<FStandInSectionDrag> Drag = FStandInSectionDrag::BeginMove(Sequencer, Sections, true);
	Drag->DragTo(Delta);
	Drag->Release();
}

void FStandInSequencer::ResizeSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections, ESequencerSectionResizeMode Edge, FFrameNumber Delta)
{
	const TSharedRef<FStandInSectionDrag> Drag = FStandInSectionDrag::BeginResize(Sequencer, Sections, Edge);
	Drag->DragTo(Delta);
	Drag->Release();
}

void FStandInSequencer::TrimSections(const TSharedRef<ISequencer>& Sequencer, bool bTrimLeft)
{
	FScopedTransaction Transaction(LOCTEXT("TrimSection_Transaction", "Trim Section"));
	TArray<UMovieSceneSection*> Selected;
	Sequencer->GetSelectedSections(Selected);
	const FQualifiedFrameTime Time = Sequencer->GetLocalTime();
	for (UMovieSceneSection* Section : Selected)
	{
		Section->TrimSection(Time, bTrimLeft, false);
	}
	Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::TrackValueChanged);
}

void FStandInSequencer::SplitSections(const TSharedRef<ISequencer>& Sequencer)
{
	FScopedTransaction Transaction(LOCTEXT("SplitSection_Transaction", "Split Section"));
	TArray<UMovieSceneSection*> Selected;
	Sequencer->GetSelectedSections(Selected);
	const FQualifiedFrameTime SplitFrame(FFrameTime(Sequencer->GetLocalTime().Time.FrameNumber), Sequencer->GetFocusedTickResolution());
	for (UMovieSceneSection* Section : Selected)
	{
		Section->SplitSection(SplitFrame, false);
	}
	Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
}

void FStandInSequencer::DeleteSections(const TSharedRef<ISequencer>& Sequencer, const TArray<UMovieSceneSection*>& Sections)
{
	bool bAnythingRemoved = false;
	{
		FScopedTransaction Transaction(LOCTEXT("DeleteSection_Transaction", "Delete Section"));
		for (UMovieSceneSection* Section : Sections)
		{
			if (Section == nullptr || Section->IsLocked())
			{
				continue;
			}
			UMovieSceneTrack* Track = Cast<UMovieSceneTrack>(Section->GetOuter());
			if (Track == nullptr)
			{
				continue;
			}
			Track->SetFlags(RF_Transactional);
			Track->Modify();
			Track->RemoveSection(*Section);
			bAnythingRemoved = true;
		}
	}
	if (bAnythingRemoved)
	{
		Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemRemoved);
	}
	AsImpl(Sequencer).SetSelectedSections(TArray<UMovieSceneSection*>());
}

void FStandInSequencer::CopySections(const TArray<UMovieSceneSection*>& Sections)
{
	Clipboard().Reset();
	for (UMovieSceneSection* Section : Sections)
	{
		if (Section != nullptr)
		{
			Clipboard().Emplace(DuplicateObject<UMovieSceneSection>(Section, nullptr));
		}
	}
}

bool FStandInSequencer::PasteSections(const TSharedRef<ISequencer>& Sequencer)
{
	TArray<UMovieSceneTrack*> Tracks;
	Sequencer->GetSelectedTracks(Tracks);
	TOptional<FFrameNumber> FirstFrame;
	for (const TStrongObjectPtr<UMovieSceneSection>& Copied : Clipboard())
	{
		if (Copied->HasStartFrame() && (!FirstFrame.IsSet() || Copied->GetInclusiveStartFrame() < FirstFrame.GetValue()))
		{
			FirstFrame = Copied->GetInclusiveStartFrame();
		}
	}
	const FFrameNumber LocalFrame = Sequencer->GetLocalTime().Time.FrameNumber;
	FScopedTransaction Transaction(LOCTEXT("PasteSections", "Paste clipboard contents"));
	TArray<UMovieSceneSection*> Pasted;
	for (UMovieSceneTrack* Track : Tracks)
	{
		for (const TStrongObjectPtr<UMovieSceneSection>& Copied : Clipboard())
		{
			if (!Track->SupportsType(Copied->GetClass()))
			{
				continue;
			}
			UMovieSceneSection* Section = DuplicateObject<UMovieSceneSection>(Copied.Get(), Track);
			Section->SetFlags(RF_Transactional);
			Track->Modify();
			Track->AddSection(*Section);
			if (Section->HasStartFrame() && FirstFrame.IsSet())
			{
				const FFrameNumber NewStart = LocalFrame + (Section->GetInclusiveStartFrame() - FirstFrame.GetValue());
				Section->MoveSection(NewStart - Section->GetInclusiveStartFrame());
			}
			Pasted.Add(Section);
		}
	}
	if (Pasted.Num() == 0)
	{
		Transaction.Cancel();
		return false;
	}
	Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
	AsImpl(Sequencer).SetSelectedSections(Pasted);
	return true;
}

bool FStandInSequencer::Undo()
{
	return GEditor != nullptr && GEditor->UndoTransaction();
}

bool FStandInSequencer::Redo()
{
	return GEditor != nullptr && GEditor->RedoTransaction();
}

#undef LOCTEXT_NAMESPACE
