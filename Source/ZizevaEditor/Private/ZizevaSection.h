// How Sequencer shows one marker section: its painting (thumbnail, status strip, camera cuts, voiceover,
// chips, keys, the dragged key and the capture outline), title, tooltip, height, key-handles widget, menus
// and edge drags; and the status and reason texts the painting and tooltip share with other views.
#pragma once

#include "CoreMinimal.h"
#include "ISequencerSection.h"
#include "ZizevaStyle.h"

class FDeferredCleanupSlateBrush;
class FZizevaTrackEditor;
class SZizevaKeyHandles;
class UMovieSceneZizevaSection;

namespace ZizevaTrackEditor
{
	/** The span's length in seconds at the focused movie scene's tick resolution; 0 without one. */
	ZIZEVAEDITOR_API double SpanSeconds(const UMovieSceneZizevaSection& Section, const FZizevaTrackEditor& Editor);
	/** Error outside 3-10 s, else Muted for an orphan, Error for a bad span verdict, Pending while out of
	 *  date, else Synced. */
	ZIZEVAEDITOR_API EZizevaPaletteColor SectionStatus(const UMovieSceneZizevaSection& Section, double Seconds);
	/** The server's span verdict in words; empty for "ok" or none. */
	ZIZEVAEDITOR_API FText SpanStatusText(const FString& SpanStatus);
	/** One out-of-date reason in words; an unknown reason as it stands. */
	ZIZEVAEDITOR_API FText DirtyReasonText(const FString& Reason);
	/** "Out of date: ..." over the reasons, leaving out the one the span verdict already says; empty when none is left. */
	ZIZEVAEDITOR_API FText DirtyReasonsText(const TArray<FString>& DirtyReasons, const FString& SpanStatus);
}

/** The section interface of one marker section, made by the marker track editor. */
class ZIZEVAEDITOR_API FZizevaSection : public ISequencerSection, public TSharedFromThis<FZizevaSection>
{
public:
	FZizevaSection(UMovieSceneSection& InSection, TWeakPtr<FZizevaTrackEditor> InTrackEditor);
	virtual ~FZizevaSection() override;

	virtual UMovieSceneSection* GetSectionObject() override;
	virtual int32 OnPaintSection(FSequencerSectionPainter& Painter) const override;
	virtual TSharedRef<SWidget> GenerateSectionWidget() override;
	virtual FReply OnSectionDoubleClicked(const FGeometry& SectionGeometry, const FPointerEvent& MouseEvent) override;
	virtual FText GetSectionTitle() const override;
	virtual FText GetSectionToolTip() const override;
	virtual float GetSectionHeight(const UE::Sequencer::FViewDensityInfo& ViewDensity) const override;
	virtual void BuildSectionContextMenu(FMenuBuilder& MenuBuilder, const FGuid& ObjectBinding) override;
	virtual void ResizeSection(ESequencerSectionResizeMode ResizeMode, FFrameNumber ResizeFrameNumber) override;

	/** The key-handles widget while it lives. */
	TSharedPtr<SZizevaKeyHandles> GetKeyHandles() const { return KeyHandles.Pin(); }

private:
	/** The marker section while it lives; null once it is gone or for another kind of section. */
	UMovieSceneZizevaSection* MarkerSection() const;
	/** The thumbnail's brush, made once per key; null without a picture. */
	const FSlateBrush* ThumbnailFor(const UMovieSceneZizevaSection& Marker, const FZizevaTrackEditor& Editor) const;

	TWeakObjectPtr<UMovieSceneSection> Section;
	TWeakPtr<FZizevaTrackEditor> TrackEditor;
	TWeakPtr<SZizevaKeyHandles> KeyHandles;
	mutable TSharedPtr<FDeferredCleanupSlateBrush> ThumbnailBrush;
	mutable FString ThumbnailKey;
};
