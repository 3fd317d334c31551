// The sync service's view of the markers in one Sequencer: every query answers for the sequence Sequencer
// currently shows (the focused sequence). The source holds Sequencer weakly and stays valid after it closes;
// its queries then give their empty values.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"
#include "ZizevaSyncTypes.h"

class ISequencer;
class UMovieScene;

class ZIZEVAEDITOR_API FZizevaSequencerMarkerSource : public IZizevaMarkerSource
{
public:
	explicit FZizevaSequencerMarkerSource(TWeakPtr<ISequencer> InSequencer);
	virtual ~FZizevaSequencerMarkerSource() override;

	/** Replaces OutMarkers with the focused sequence's markers; false (OutMarkers untouched) without a marker track. */
	virtual bool GetMarkers(TArray<FZizevaMarker>& OutMarkers) override;
	virtual int64 GetEndFrame() override;
	/** 0/1 without a focused movie scene; no marker track needed. */
	virtual ZizevaSpanMath::FZizevaRational GetTickResolution() override;
	virtual ZizevaSpanMath::FZizevaRational GetDisplayRate() override;
	/** The focused sequence's object path. */
	virtual FString GetSequencePath() override;
	/** The marker track's sequence GUID (made when still zero), hyphenated; empty without a marker track. */
	virtual FString GetSequenceGuid() override;
	virtual FString GetLevel() const override;
	/** "Return to <root> to sync." while Sequencer shows an unlinked sub-sequence of a linked root sequence. */
	virtual FString GetUnavailableReason() const override;

	/** The focused sequence's movie scene; null when Sequencer is gone or nothing is focused. */
	UMovieScene* GetFocusedMovieScene() const;

private:
	TWeakPtr<ISequencer> WeakSequencer;
};
