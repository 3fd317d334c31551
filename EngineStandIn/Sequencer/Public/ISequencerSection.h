// ISequencerSection: how Sequencer shows one section: its paint, its widget, its title, tooltip and height,
// its menus and how its edges are dragged. FSequencerSection is the engine's plain interface over a
// section (it paints the section background).
#pragma once

#include "CoreMinimal.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Layout/Margin.h"
#include "MVVM/ViewModels/ViewDensity.h"
#include "MovieSceneSection.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Widgets/SNullWidget.h"

class FMenuBuilder;
class FSequencerSectionPainter;
struct FSlateBrush;

/** Which edge of a section is dragged. */
enum ESequencerSectionResizeMode : int
{
	SSRM_LeadingEdge,
	SSRM_TrailingEdge
};

namespace SequencerSectionConstants
{
	/** How far the mouse moves before a press becomes a drag. */
	const float SectionDragStartDistance = 5.0f;
	const FVector2D KeySize(12.0f, 12.0f);
	const float DefaultSectionGripSize = 8.0f;
	const float DefaultSectionHeight = 27.0f;
}

class SEQUENCER_API ISequencerSection
{
public:
	virtual ~ISequencerSection() = default;

	/** The section shown (null once it is gone). */
	virtual UMovieSceneSection* GetSectionObject() = 0;
	/** Paints the section through the painter; returns the last layer used. */
	virtual int32 OnPaintSection(FSequencerSectionPainter& InPainter) const = 0;
	/** A widget laid over the section (made when the section's view is made); none by default. */
	virtual TSharedRef<SWidget> GenerateSectionWidget() { return SNullWidget::NullWidget; }
	virtual FReply OnSectionDoubleClicked(const FGeometry& SectionGeometry, const FPointerEvent& MouseEvent) { return FReply::Unhandled(); }
	virtual FReply OnSectionDoubleClicked(const FGeometry& SectionGeometry, const FPointerEvent& MouseEvent, const FGuid& ObjectBinding) { return FReply::Unhandled(); }
	virtual FText GetSectionTitle() const { return FText(); }
	virtual const FSlateBrush* GetIconBrush() const { return nullptr; }
	/** The tooltip; the title by default. */
	virtual FText GetSectionToolTip() const { return GetSectionTitle(); }
	/** The padding of the title and other non-interactive content: 11 left and right, 6 top and bottom. */
	virtual FMargin GetContentPadding() const { return FMargin(11.0f, 6.0f); }
	/** The height of the section; 27 pixels by default. */
	UE_DEPRECATED(5.4, "Override GetSectionHeight(const UE::Sequencer::FViewDensityInfo&) instead.")
	virtual float GetSectionHeight() const;
	/** The height Sequencer asks for; the parameterless form's answer by default. */
	virtual float GetSectionHeight(const UE::Sequencer::FViewDensityInfo& ViewDensity) const;
	virtual float GetSectionGripSize() const { return SequencerSectionConstants::DefaultSectionGripSize; }
	virtual float GetSectionGripHeight(float InSectionHeight) const { return InSectionHeight; }
	virtual FVector2D GetKeySize() const { return SequencerSectionConstants::KeySize; }
	virtual bool SectionIsResizable() const { return true; }
	virtual bool IsReadOnly() const { return false; }
	virtual bool IsDeletable() const { return true; }
	virtual void Tick(const FGeometry& AllottedGeometry, const FGeometry& ClippedGeometry, const double InCurrentTime, const float InDeltaTime) {}
	virtual void BuildSectionContextMenu(FMenuBuilder& MenuBuilder, const FGuid& ObjectBinding) {}
	/** The sidebar's section menu; the context menu by default. */
	virtual void BuildSectionSidebarMenu(FMenuBuilder& MenuBuilder, const FGuid& ObjectBinding) { BuildSectionContextMenu(MenuBuilder, ObjectBinding); }
	virtual bool RequestDeleteCategory(const TArray<FName>& CategoryNamePath) { return false; }
	virtual bool RequestDeleteKeyArea(const TArray<FName>& KeyAreaNamePath) { return false; }
	/** Called when an edge drag starts. */
	virtual void BeginResizeSection() {}
	/** An edge drag to the frame: the leading edge becomes the inclusive start (at most the last frame),
	 *  the trailing edge the exclusive end (at least the first frame). */
	virtual void ResizeSection(ESequencerSectionResizeMode ResizeMode, FFrameNumber ResizeFrameNumber);
	virtual void BeginSlipSection() {}
	virtual void SlipSection(FFrameNumber SlipTime) {}
	virtual void BeginDilateSection() {}
	virtual void DilateSection(const TRange<FFrameNumber>& NewRange, float DilationFactor) {}
};

class SEQUENCER_API FSequencerSection : public ISequencerSection
{
public:
	FSequencerSection(UMovieSceneSection& InSection) : WeakSection(&InSection) {}

	/** Paints the section background in the track's tint. */
	virtual int32 OnPaintSection(FSequencerSectionPainter& Painter) const override;
	virtual UMovieSceneSection* GetSectionObject() override final { return WeakSection.Get(); }
	virtual bool IsReadOnly() const override { return WeakSection.IsValid() ? WeakSection.Get()->IsReadOnly() : false; }
	virtual void DilateSection(const TRange<FFrameNumber>& NewRange, float DilationFactor) override
	{
		if (GetSectionObject())
		{
			GetSectionObject()->SetRange(NewRange);
		}
	}

protected:
	TWeakObjectPtr<UMovieSceneSection> WeakSection;
};
