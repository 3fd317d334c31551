// FSequencerSectionPainter: what a section interface paints with: the element list, the section's
// geometry, layer and clipping, whether the parent is enabled, the section background and the converter
// from frames to pixels across the section.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Math/Color.h"

class FSlateWindowElementList;
class UMovieSceneSection;
class UMovieSceneTrack;
struct FTimeToPixel;

class SEQUENCER_API FSequencerSectionPainter
{
public:
	FSequencerSectionPainter(const FSequencerSectionPainter&) = delete;
	FSequencerSectionPainter& operator=(const FSequencerSectionPainter&) = delete;

	FSequencerSectionPainter(FSlateWindowElementList& OutDrawElements, const FGeometry& InSectionGeometry, UMovieSceneSection* InSection);
	virtual ~FSequencerSectionPainter();

	/** Paints the section background tinted with the colour (blended with the base colour by its alpha);
	 *  returns the last layer used. */
	virtual int32 PaintSectionBackground(const FLinearColor& Tint) = 0;
	/** Paints the section background in the track's tint. */
	int32 PaintSectionBackground();

	UMovieSceneTrack* GetTrack() const;
	/** The track's tint blended with the base colour, opaque. */
	FLinearColor GetSectionColor() const;
	/** The colour over the base section colour (71, 71, 71) by its alpha, opaque. */
	static FLinearColor BlendColor(FLinearColor InColor);

	/** Frames to pixels across the section: its start at 0 and its end at the geometry's width. */
	virtual const FTimeToPixel& GetTimeConverter() const = 0;

public:
	/** The section being painted. */
	UMovieSceneSection* Section = nullptr;
	/** The element list the section paints into. */
	FSlateWindowElementList& DrawElements;
	/** The section's whole geometry. */
	FGeometry SectionGeometry;
	/** The section's top row (the whole section when it is collapsed). */
	FGeometry HeaderGeometry;
	/** The rectangle the section is clipped to, in window space. */
	FSlateRect SectionClippingRect;
	int32 LayerId = 0;
	bool bParentEnabled = true;
	bool bIsHighlighted = false;
	bool bIsSelected = false;
	float GhostAlpha = 1.0f;
};
