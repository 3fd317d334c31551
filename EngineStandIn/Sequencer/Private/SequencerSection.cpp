/*
 * Supplies the default behaviour of section interfaces (height, edge dragging, background) and the
 * painter's colour handling. A section's OnPaintSection calls the painter, which finds the owning
 * track through the section's outers and takes its tint. Resizing writes straight to the section
 * object, clamped against the opposite edge.
 */
#include "ISequencerSection.h"

#include "Math/NumericLimits.h"
#include "MovieSceneTrack.h"
#include "SequencerSectionPainter.h"

// Section interfaces.

float ISequencerSection::GetSectionHeight() const
{
	return SequencerSectionConstants::DefaultSectionHeight;
}

// Forwards to the older overload, so a section that overrides only that one still gets its own
// height.
float ISequencerSection::GetSectionHeight(const UE::Sequencer::FViewDensityInfo& ViewDensity) const
{
	PRAGMA_DISABLE_DEPRECATION_WARNINGS
	return GetSectionHeight();
	PRAGMA_ENABLE_DEPRECATION_WARNINGS
}

void ISequencerSection::ResizeSection(ESequencerSectionResizeMode ResizeMode, FFrameNumber ResizeTime)
{
	UMovieSceneSection* SectionObject = GetSectionObject();
	if (SectionObject == nullptr)
	{
		return;
	}
	if (ResizeMode == SSRM_LeadingEdge)
	{
		// The end is exclusive, so the last allowed start is one frame before it: with a range of
		// 10 to 50, dragging to 60 gives start 49 and keeps one frame. An open end leaves the drag
		// unclamped.
		const FFrameNumber MaxFrame = SectionObject->HasEndFrame() ? SectionObject->GetExclusiveEndFrame() - 1 : FFrameNumber(TNumericLimits<int32>::Max());
		ResizeTime = FMath::Min(ResizeTime, MaxFrame);
		SectionObject->SetStartFrame(TRangeBound<FFrameNumber>::Inclusive(ResizeTime));
	}
	else
	{
		// The end cannot pass before the start: with a start of 10, dragging to 5 sets the
		// exclusive end to 10.
		const FFrameNumber MinFrame = SectionObject->HasStartFrame() ? SectionObject->GetInclusiveStartFrame() : FFrameNumber(TNumericLimits<int32>::Lowest());
		ResizeTime = FMath::Max(ResizeTime, MinFrame);
		SectionObject->SetEndFrame(TRangeBound<FFrameNumber>::Exclusive(ResizeTime));
	}
}

int32 FSequencerSection::OnPaintSection(FSequencerSectionPainter& Painter) const
{
	return Painter.PaintSectionBackground();
}

// Painters.

FSequencerSectionPainter::FSequencerSectionPainter(FSlateWindowElementList& OutDrawElements, const FGeometry& InSectionGeometry, UMovieSceneSection* InSection)
	: Section(InSection)
	, DrawElements(OutDrawElements)
	, SectionGeometry(InSectionGeometry)
	, HeaderGeometry(InSectionGeometry)
{
}

FSequencerSectionPainter::~FSequencerSectionPainter() = default;

int32 FSequencerSectionPainter::PaintSectionBackground()
{
	const UMovieSceneTrack* Track = GetTrack();
	// Without a track the tint is fully transparent black.
	return PaintSectionBackground(Track != nullptr ? FLinearColor(Track->GetColorTint()) : FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
}

UMovieSceneTrack* FSequencerSectionPainter::GetTrack() const
{
	return Section != nullptr ? Section->GetTypedOuter<UMovieSceneTrack>() : nullptr;
}

FLinearColor FSequencerSectionPainter::GetSectionColor() const
{
	const UMovieSceneTrack* Track = GetTrack();
	if (Track == nullptr)
	{
		return FLinearColor::White;
	}
	return BlendColor(FLinearColor(Track->GetColorTint())).CopyWithNewOpacity(1.0f);
}

FLinearColor FSequencerSectionPainter::BlendColor(FLinearColor InColor)
{
	static const FLinearColor BaseColor(FColor(71, 71, 71));
	const float Alpha = InColor.A;
	InColor.A = 1.0f;
	return BaseColor * (1.0f - Alpha) + InColor * Alpha;
}
