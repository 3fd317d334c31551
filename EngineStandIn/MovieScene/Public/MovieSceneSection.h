// UMovieSceneSection: a range of time on a track. Range changes go through TryModify, which refuses a
// read-only section (locked, or in a read-only movie scene).
#pragma once

#include "CoreMinimal.h"
#include "Math/Range.h"
#include "Misc/QualifiedFrameTime.h"
#include "Evaluation/Blending/MovieSceneBlendType.h"
#include "MovieSceneFrameMigration.h"
#include "MovieSceneSignedObject.h"
#include "MovieSceneSection.generated.h"

class UMovieSceneTrack;

UCLASS(abstract)
class MOVIESCENE_API UMovieSceneSection : public UMovieSceneSignedObject
{
	GENERATED_BODY()

public:
	UMovieSceneSection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	// Range
	/** Sets the range unless the section is read-only (then nothing changes). The bounds must not cross. */
	virtual void SetRange(const TRange<FFrameNumber>& NewRange);
	TRange<FFrameNumber> GetRange() const { return SectionRange.Value; }
	TRange<FFrameNumber> GetTrueRange() const { return SectionRange.Value; }
	bool HasStartFrame() const { return SectionRange.Value.GetLowerBound().IsClosed(); }
	bool HasEndFrame() const { return SectionRange.Value.GetUpperBound().IsClosed(); }
	/** The first frame inside the range (lower bound, plus one when exclusive); the bound must be closed. */
	FFrameNumber GetInclusiveStartFrame() const;
	/** The first frame after the range (upper bound, plus one when inclusive); the bound must be closed. */
	FFrameNumber GetExclusiveEndFrame() const;
	void SetStartFrame(TRangeBound<FFrameNumber> NewStartFrame);
	void SetEndFrame(TRangeBound<FFrameNumber> NewEndFrame);

	// Flags and placement
	bool IsActive() const { return bIsActive; }
	void SetIsActive(bool bInIsActive);
	bool IsLocked() const { return bIsLocked; }
	void SetIsLocked(bool bInIsLocked);
	/** Locked, or in a read-only movie scene. */
	virtual bool IsReadOnly() const;
	int32 GetRowIndex() const { return RowIndex; }
	void SetRowIndex(int32 NewRowIndex);
	int32 GetOverlapPriority() const { return OverlapPriority; }
	void SetOverlapPriority(int32 NewPriority);

	// Blending
	FOptionalMovieSceneBlendType GetBlendType() const { return BlendType; }
	/** Sets the blend type when the owning track supports it. */
	virtual void SetBlendType(EMovieSceneBlendType InBlendType);
	/** The blend types of the owning track (none when the section has no track). */
	FMovieSceneBlendTypeField GetSupportedBlendTypes() const;

	/** Modify, unless the section is read-only; true when it was modified. */
	bool TryModify(bool bAlwaysMarkDirty = true);

	// Editing
	/** Moves both closed bounds by DeltaTime (nothing when read-only). */
	virtual void MoveSection(FFrameNumber DeltaTime);
	/** Cuts the section at TrimTime when the range contains it: a left trim makes TrimTime the inclusive
	 *  start, a right trim the exclusive end (nothing when read-only). */
	virtual void TrimSection(FQualifiedFrameTime TrimTime, bool bTrimLeft, bool bDeleteKeys);
	/** Splits at SplitTime when the range contains it: the section is duplicated into its track, the copy
	 *  trimmed on the left and this one on the right. Returns the copy, or null. */
	virtual UMovieSceneSection* SplitSection(FQualifiedFrameTime SplitTime, bool bDeleteKeys);

protected:
	UPROPERTY()
	FMovieSceneFrameRange SectionRange;

	UPROPERTY()
	int32 RowIndex = 0;

	UPROPERTY()
	int32 OverlapPriority = 0;

	UPROPERTY()
	bool bIsActive = true;

	UPROPERTY()
	bool bIsLocked = false;

	UPROPERTY()
	FOptionalMovieSceneBlendType BlendType;
};
