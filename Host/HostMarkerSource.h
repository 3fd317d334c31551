// The host's marker source: serves the markers of a sequence read from a file, as the editor's marker track
// would, and keeps what the sync service reports back about delivered key captures.
#pragma once

#include "CoreMinimal.h"
#include "HostSequence.h"
#include "ZizevaSyncTypes.h"

class FHostMarkerSource : public IZizevaMarkerSource
{
public:
	explicit FHostMarkerSource(TSharedRef<const FHostSequence> InSequence);

	virtual bool GetMarkers(TArray<FZizevaMarker>& OutMarkers) override;
	virtual int64 GetEndFrame() override;
	virtual ZizevaSpanMath::FZizevaRational GetTickResolution() override;
	virtual ZizevaSpanMath::FZizevaRational GetDisplayRate() override;
	virtual FString GetSequencePath() override;
	virtual FString GetSequenceGuid() override;
	virtual FString GetLevel() const override;

	/** The marker track's answer to a key-synced report: stored only while the key is still at Report.Frame. */
	void ApplySyncedKey(const FZizevaSyncedKey& Report);

	/** One marker of the sequence as the track would hold it. */
	static FZizevaMarker ToMarker(const FHostMarker& Marker);

	const FHostSequence& GetSequence() const { return *Sequence; }

private:
	TSharedRef<const FHostSequence> Sequence;
	/** The track: every marker made once from the file, with what sync reports stored on its keys. */
	TArray<FZizevaMarker> Markers;
	/** The first marker with each id. */
	TMap<FGuid, int32> MarkerIndexById;
};
