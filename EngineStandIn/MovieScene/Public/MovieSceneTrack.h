// UMovieSceneTrack: the base of tracks. A track owns its sections; what kinds it accepts, how it makes new
// ones and how it answers a section being moved are up to each track class.
#pragma once

#include "CoreMinimal.h"
#include "Evaluation/Blending/MovieSceneBlendType.h"
#include "MovieSceneSignedObject.h"
#include "Templates/SubclassOf.h"
#include "UObject/UnrealType.h"
#include "MovieSceneTrack.generated.h"

class UMovieSceneSection;

/** What a track answers when a section of it was moved (dragged) in the editor. */
enum class EMovieSceneSectionMovedResult
{
	None,
	/** The track changed sections (the editor refreshes). */
	SectionsChanged,
};

struct FMovieSceneSectionMovedParams
{
	explicit FMovieSceneSectionMovedParams(EPropertyChangeType::Type InMoveType)
		: MoveType(InMoveType)
	{
	}

	/** Interactive while the drag goes on; ValueSet when it is released. */
	EPropertyChangeType::Type MoveType;
};

/** A MinimalAPI class, as in the engine: other modules link its type, its constructor, destructor and virtual
 *  functions (classes of other modules derive from it); IsRowEvalDisabled stays exported here, unsettled (see the module's
 *  API.md). */
UCLASS(Abstract, DefaultToInstanced, MinimalAPI, BlueprintType)
class UMovieSceneTrack : public UMovieSceneSignedObject
{
	GENERATED_BODY()

public:
	MOVIESCENE_API UMovieSceneTrack(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	MOVIESCENE_API virtual ~UMovieSceneTrack() override;

	// Sections
	virtual bool SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const { return false; }
	/** A new section for this track, with the track as outer and RF_Transactional; not yet added. */
	virtual UMovieSceneSection* CreateNewSection() = 0;
	virtual const TArray<UMovieSceneSection*>& GetAllSections() const = 0;
	virtual bool HasSection(const UMovieSceneSection& Section) const = 0;
	virtual void AddSection(UMovieSceneSection& Section) = 0;
	virtual void RemoveSection(UMovieSceneSection& Section) = 0;
	virtual void RemoveSectionAt(int32 SectionIndex) = 0;
	virtual bool IsEmpty() const = 0;
	virtual void RemoveAllAnimationData() {}
	/** The name of the property or thing the track animates, NAME_None for most tracks. */
	virtual FName GetTrackName() const { return NAME_None; }
	/** The largest row index of the sections, 0 without sections. */
	int32 GetMaxRowIndex() const;
	virtual EMovieSceneSectionMovedResult OnSectionMoved(UMovieSceneSection& Section, const FMovieSceneSectionMovedParams& Params) { return EMovieSceneSectionMovedResult::None; }

	// Blending
	const FMovieSceneBlendTypeField& GetSupportedBlendTypes() const { return SupportedBlendTypes; }

	// Evaluation switches
	/** Disabled for evaluation, also when disabled locally (for this user only). */
	bool IsEvalDisabled() const { return bIsEvalDisabled || bIsLocalEvalDisabled; }
	void SetEvalDisabled(bool bEvalDisabled) { bIsEvalDisabled = bEvalDisabled; }
	bool IsLocalEvalDisabled() const { return bIsLocalEvalDisabled; }
	void SetLocalEvalDisabled(bool bEvalDisabled) { bIsLocalEvalDisabled = bEvalDisabled; }
	MOVIESCENE_API bool IsRowEvalDisabled(int32 RowIndex) const;
	void SetRowEvalDisabled(bool bEvalDisabled, int32 RowIndex);
	void SetLocalRowEvalDisabled(bool bEvalDisabled, int32 RowIndex);

#if WITH_EDITOR
	/** The name shown for the track; the default name unless a derived class stores one. */
	virtual FText GetDisplayName() const { return GetDefaultDisplayName(); }
	virtual FText GetDefaultDisplayName() const { return FText::FromString(GetClass()->GetName()); }
#endif

#if WITH_EDITORONLY_DATA
	FColor GetColorTint() const { return TrackTint; }
	void SetColorTint(const FColor& InTrackTint) { TrackTint = InTrackTint; }
#endif

protected:
	UPROPERTY()
	FMovieSceneBlendTypeField SupportedBlendTypes;

	UPROPERTY()
	bool bIsEvalDisabled = false;

	UPROPERTY()
	TArray<int32> RowsDisabled;

#if WITH_EDITORONLY_DATA
	UPROPERTY()
	FColor TrackTint = FColor(0, 0, 0, 0);

	UPROPERTY(Transient)
	bool bIsLocalEvalDisabled = false;

	UPROPERTY(Transient)
	TArray<int32> LocalRowsDisabled;
#endif
};
