// Sequencer's widget as the stand-in lays it out: its main toolbar above the outliner and the track area.
// Each track of the focused movie scene has an outliner row (its name and the widget its track editor
// builds for the row) beside a track lane that places the widgets of the track's sections over their
// time ranges in the view range, so a section outside the view range is not on screen.
#pragma once

#include "CoreMinimal.h"
#include "Layout/SlotBase.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SPanel.h"

class FSequencer;
class UMovieSceneSection;

/** One row of the outliner. */
class SSequencerOutlinerViewRow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SSequencerOutlinerViewRow) {}
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
};

/** The lane of one track: its section widgets at the x of their ranges. */
class SSequencerTrackLane : public SPanel
{
public:
	class FSectionSlot : public TSlotBase<FSectionSlot>
	{
	public:
		TWeakObjectPtr<UMovieSceneSection> Section;
	};

	SLATE_BEGIN_ARGS(SSequencerTrackLane) {}
	SLATE_END_ARGS()

	SSequencerTrackLane();
	void Construct(const FArguments& InArgs, TWeakPtr<FSequencer> InSequencer);
	void AddSection(UMovieSceneSection* Section, const TSharedRef<SWidget>& Widget);

	virtual FChildren* GetChildren() override { return &Children; }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const override;

private:
	TWeakPtr<FSequencer> Sequencer;
	TPanelChildren<FSectionSlot> Children;
};

/** The whole Sequencer: toolbar, outliner and track area, rebuilt when Sequencer refreshes its tree. */
class SSequencer : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SSequencer) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, TWeakPtr<FSequencer> InSequencer);
	/** Builds the rows and lanes of the focused movie scene's tracks again. */
	void Rebuild();

	static constexpr float OutlinerWidth = 300.0f;
	static constexpr float RowHeight = 28.0f;

private:
	TWeakPtr<FSequencer> Sequencer;
};
