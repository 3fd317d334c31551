// The Zizeva marker track of a level sequence: one section per marker (UMovieSceneZizevaSection), the
// sequence's identity for the service, its link to a Zizeva project and its own capture settings.
//
// Spans never overlap and no edit opens a gap between touching spans; edge drags keep a span between 3 s
// and 10 s long (or at its current length when it already lies outside); time freed between touching spans
// goes to a neighbour. Sections are kept in insertion order; GetMarkerSections gives them by marker frame.
#pragma once

#include "CoreMinimal.h"
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "MovieSceneNameableTrack.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "MovieSceneZizevaTrack.generated.h"

class UMovieSceneZizevaSection;

UCLASS()
class ZIZEVAEDITOR_API UMovieSceneZizevaTrack : public UMovieSceneNameableTrack
{
	GENERATED_BODY()

public:
	UMovieSceneZizevaTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	// Identity and link
	/** The sequence GUID, made (Modify first) when it is still zero. */
	FGuid EnsureSequenceGuid();
	/** A new sequence GUID and a new identity for every marker and key (Modify, dirty). */
	void RegenerateSequenceGuid();
	/** Links the track to a project (Modify, dirty). A link to another project (letter case aside) forgets the
	 *  synced captures; the scene bindings of the sections remain. */
	void SetLink(const FString& InProjectId, EZizevaSyncTarget InSyncTarget);
	/** Unlinks (Modify, dirty); the sequence GUID and the sections' scene ids remain. */
	void ClearLink();
	/** Nothing when equal in any letter case; else Modify, assign, dirty. */
	void SetStoryboardDocumentId(const FString& InDocumentId);

	// Capture settings
	/** Back to the project's passes and switches; nothing when already there. */
	void UseProjectCaptureDefaults();
	/** The sequence's own passes and switches (Modify, dirty). */
	void SetCaptureSettings(const TArray<FString>& InPasses, const FZizevaCaptureSwitches& InSwitches);
	/** The three stored switches, whatever bUsesProjectCaptureDefaults says. */
	FZizevaCaptureSwitches GetCaptureSwitches() const;

	// Sections
	/** Every marker section forgets its synced captures. */
	void ForgetSyncedCaptures();
	/** The marker sections sorted by marker frame (ties in no defined order). */
	TArray<UMovieSceneZizevaSection*> GetMarkerSections() const;
	/** The first marker section, in insertion order, that holds a key with that id; null for a zero id. */
	UMovieSceneZizevaSection* FindSectionByKeyId(const FGuid& KeyId) const;
	/** Gives copies of a marker, scene or key a new identity (the first holder keeps it); returns the
	 *  sections it changed, in insertion order. */
	TArray<UMovieSceneZizevaSection*> ReidDuplicates();
	/** Gives every section without a still key one (a stable id derived from the marker id); returns how many. */
	int32 AssignMissingStillKeys();
	/** Folds legacy end-marker sections into the last span; true when one was folded. */
	bool FoldLegacyEndMarkers();
	void SetShotEdges(TArray<int64>&& InShotEdges);
	const TArray<int64>& GetShotEdges() const { return ShotEdges; }

	// Time base and span geometry
	/** ZizevaSpanMath::SecondsToFrames with the tick resolution (0 without a movie scene). */
	int64 SecondsToTicks(double Seconds) const;
	/** A span edge on the display grid inside [Min, Max], pulled to a shot edge within half a second when
	 *  bSnapToShots; Fallback when the limits cross or nothing fits. */
	int64 SnapEdge(int64 Frame, int64 Min, int64 Max, bool bSnapToShots, int64 Fallback) const;
	/** A marker frame on the grid within one display frame or one second of Frame. */
	int64 SnapMarkerFrame(int64 Frame, bool bSnapToShots) const;
	/** Where an end-edge drag of Section may go. */
	int64 ClampEndEdge(const UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots, bool bIgnoreNext) const;
	/** Where a start-edge drag of Section may go. */
	int64 ClampStartEdge(const UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots) const;
	/** Applies ClampEndEdge, rolling a touching next span; false when the edge stays. */
	bool MoveEndEdge(UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots);
	/** Applies ClampStartEdge, rolling a touching previous span; false when the edge stays. */
	bool MoveStartEdge(UMovieSceneZizevaSection* Section, int64 Frame, bool bSnapToShots);
	/** The end of a new marker's span starting at MarkerFrame. */
	int64 DefaultSpanEnd(int64 MarkerFrame) const;
	/** Cuts overlaps, gives every span at least one display frame, refreshes cached marker frames and blend types. */
	void NormalizeSpans();
	/** Neighbour pairs in marker order with time between them. */
	int32 CountGaps() const;
	/** The next marker section after Section (by cached marker frame); null for none. */
	UMovieSceneZizevaSection* FindNextSection(const UMovieSceneZizevaSection* Section) const;
	/** Hands the freed range [Start, End) to a touching neighbour within 10 s; the neighbour, or null when it stays a gap. */
	UMovieSceneZizevaSection* GiveGapToNeighbour(int64 Start, int64 End, bool bNextMayGrowBack);

	// Read accessors
	const FGuid& GetSequenceGuid() const { return SequenceGuid; }
	const FString& GetProjectId() const { return ProjectId; }
	bool IsLinked() const { return !ProjectId.IsEmpty(); }
	EZizevaSyncTarget GetSyncTarget() const { return SyncTarget; }
	const FString& GetStoryboardDocumentId() const { return StoryboardDocumentId; }
	const FDateTime& GetLinkedAt() const { return LinkedAt; }
	bool UsesProjectCaptureDefaults() const { return bUsesProjectCaptureDefaults; }
	const TArray<FString>& GetCapturePasses() const { return CapturePasses; }

	// UObject
	virtual void PostLoad() override;
	/** The track's class lives in the editor module: a cooked game leaves the track out of the sequence. */
	virtual bool IsEditorOnly() const override { return true; }

	// UMovieSceneTrack
	virtual bool IsEmpty() const override;
	virtual void RemoveAllAnimationData() override;
	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const override;
	virtual UMovieSceneSection* CreateNewSection() override;
	virtual const TArray<UMovieSceneSection*>& GetAllSections() const override;
	virtual bool HasSection(const UMovieSceneSection& Section) const override;
	/** Refuses body drags: the marker goes back to its cached frame, a copy left on its range is removed. */
	virtual EMovieSceneSectionMovedResult OnSectionMoved(UMovieSceneSection& Section, const FMovieSceneSectionMovedParams& Params) override;
#if WITH_EDITOR
	virtual FText GetDefaultDisplayName() const override;
#endif
	virtual void AddSection(UMovieSceneSection& Section) override;
	/** Removes the section and hands its range to a neighbour (the caller Modifies the track). */
	virtual void RemoveSection(UMovieSceneSection& Section) override;
	virtual void RemoveSectionAt(int32 SectionIndex) override;

private:
	/** The marker section before Section whose cached marker frame is before Section's; null for none. */
	UMovieSceneZizevaSection* FindPreviousSection(const UMovieSceneZizevaSection* Section) const;

	UPROPERTY(Instanced)
	TArray<TObjectPtr<UMovieSceneSection>> Sections;

	UPROPERTY()
	FGuid SequenceGuid;

	UPROPERTY()
	FString ProjectId;

	UPROPERTY()
	EZizevaSyncTarget SyncTarget = EZizevaSyncTarget::Scenes;

	UPROPERTY()
	FString StoryboardDocumentId;

	UPROPERTY()
	FDateTime LinkedAt;

	UPROPERTY()
	bool bUsesProjectCaptureDefaults = true;

	UPROPERTY()
	TArray<FString> CapturePasses;

	UPROPERTY()
	bool bCaptureFade = false;

	UPROPERTY()
	bool bCaptureMotionBlur = false;

	UPROPERTY()
	bool bCaptureDepthOfField = true;

	/** Edges of the sequence's camera-cut shots in ticks, ascending; filled by the track editor. */
	TArray<int64> ShotEdges;
};

namespace ZizevaTrack
{
	/** Ticks of one display frame of the track's movie scene, at least 1. */
	ZIZEVAEDITOR_API int64 TicksPerDisplayFrame(const UMovieSceneZizevaTrack* Track);
}
