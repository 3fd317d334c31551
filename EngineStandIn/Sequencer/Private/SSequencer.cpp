#include "SSequencer.h"

#include "ISequencerTrackEditor.h"
#include "MovieSceneSection.h"
#include "MovieSceneTrack.h"
#include "Sequencer.h"
#include "StandIn/StandInSequencer.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

void SSequencerOutlinerViewRow::Construct(const FArguments& InArgs)
{
	ChildSlot[InArgs._Content.Widget];
}

SSequencerTrackLane::SSequencerTrackLane()
	: Children(this)
{
}

void SSequencerTrackLane::Construct(const FArguments& InArgs, TWeakPtr<FSequencer> InSequencer)
{
	Sequencer = MoveTemp(InSequencer);
}

void SSequencerTrackLane::AddSection(UMovieSceneSection* Section, const TSharedRef<SWidget>& Widget)
{
	TUniquePtr<FSectionSlot> Slot = MakeUnique<FSectionSlot>();
	Slot->Section = Section;
	Children.Add(MoveTemp(Slot));
	Children[Children.Num() - 1].AttachWidget(Widget);
}

FVector2D SSequencerTrackLane::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
	return FVector2D(0.0, SSequencer::RowHeight);
}

void SSequencerTrackLane::OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const
{
	const TSharedPtr<FSequencer> Pinned = Sequencer.Pin();
	if (!Pinned.IsValid())
	{
		return;
	}
	const TRange<double> ViewRange = Pinned->GetViewRange();
	const double ViewStart = ViewRange.GetLowerBoundValue();
	const double ViewSeconds = ViewRange.GetUpperBoundValue() - ViewStart;
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	if (ViewSeconds <= 0.0 || Size.X <= 0.0)
	{
		return;
	}
	const FFrameRate TickResolution = Pinned->GetFocusedTickResolution();
	const auto ToX = [&](FFrameNumber Frame) { return (TickResolution.AsSeconds(FFrameTime(Frame)) - ViewStart) / ViewSeconds * Size.X; };
	for (int32 Index = 0; Index < Children.Num(); ++Index)
	{
		const FSectionSlot& Slot = Children[Index];
		const UMovieSceneSection* Section = Slot.Section.Get();
		if (Section == nullptr)
		{
			continue;
		}
		const TRange<FFrameNumber> Range = Section->GetRange();
		const double Left = Range.HasLowerBound() ? ToX(Range.GetLowerBoundValue()) : 0.0;
		const double Right = Range.HasUpperBound() ? ToX(Range.GetUpperBoundValue()) : Size.X;
		// A section wholly outside the view range is not on screen.
		if (Right <= 0.0 || Left >= Size.X || Right <= Left)
		{
			continue;
		}
		ArrangedChildren.AddWidget(AllottedGeometry.MakeChild(Slot.GetWidget(), FVector2D(Left, 0.0), FVector2D(Right - Left, Size.Y)));
	}
}

void SSequencer::Construct(const FArguments& InArgs, TWeakPtr<FSequencer> InSequencer)
{
	Sequencer = MoveTemp(InSequencer);
	Rebuild();
}

void SSequencer::Rebuild()
{
	const TSharedPtr<FSequencer> Pinned = Sequencer.Pin();
	if (!Pinned.IsValid() || Pinned->IsClosed())
	{
		ChildSlot[SNullWidget::NullWidget];
		return;
	}
	const TSharedRef<SVerticalBox> Outliner = SNew(SVerticalBox);
	const TSharedRef<SVerticalBox> Lanes = SNew(SVerticalBox);
	for (UMovieSceneTrack* Track : Pinned->GetFocusedTracks())
	{
		const TSharedRef<SHorizontalBox> RowContent = SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f)[SNew(STextBlock).Text(Track->GetDisplayName())];
		if (const TSharedPtr<SWidget> EditWidget = FStandInSequencer::BuildOutlinerEditWidget(Pinned.ToSharedRef(), Track))
		{
			RowContent->AddSlot().AutoWidth()[EditWidget.ToSharedRef()];
		}
		Outliner->AddSlot().AutoHeight()[SNew(SBox).HeightOverride(RowHeight)[SNew(SSequencerOutlinerViewRow)[RowContent]]];

		const TSharedRef<SSequencerTrackLane> Lane = SNew(SSequencerTrackLane, Sequencer);
		for (UMovieSceneSection* Section : Track->GetAllSections())
		{
			if (Section != nullptr)
			{
				Lane->AddSection(Section, Pinned->GetSectionWidget(Section));
			}
		}
		Lanes->AddSlot().AutoHeight()[Lane];
	}
	ChildSlot
	[
		SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[FStandInSequencer::GenerateMainToolBar(Pinned.ToSharedRef())]
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth()[SNew(SBox).WidthOverride(OutlinerWidth)[Outliner]]
			+ SHorizontalBox::Slot().FillWidth(1.0f)[Lanes]
		]
	];
}
