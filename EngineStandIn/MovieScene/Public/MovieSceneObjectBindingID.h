// FMovieSceneObjectBindingID: names an object binding (its GUID) and the sequence it lives in, either
// relative to the sequence that holds the reference or fixed from the root sequence.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneSequenceID.h"
#include "MovieSceneObjectBindingID.generated.h"

class IMovieScenePlayer;

UENUM()
enum class EMovieSceneObjectBindingSpace : uint8
{
	/** The sequence id is relative to the sequence that holds the reference. */
	Local,
	/** The sequence id is counted from the root sequence. */
	Root,
	Unused,
};

namespace UE::MovieScene
{
	/** A binding in the sequence that holds the reference, or in one of its sub-sequences. */
	struct FRelativeObjectBindingID
	{
		FRelativeObjectBindingID() = default;
		/** A binding of the sequence that holds the reference. */
		explicit FRelativeObjectBindingID(const FGuid& InGuid)
			: Guid(InGuid)
		{
		}
		explicit FRelativeObjectBindingID(const FGuid& InGuid, FMovieSceneSequenceID InSequenceID)
			: Guid(InGuid)
			, SequenceID(InSequenceID)
		{
		}

		FGuid Guid;
		FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;
	};

	/** A binding counted from the root sequence. */
	struct FFixedObjectBindingID
	{
		FFixedObjectBindingID() = default;
		FFixedObjectBindingID(const FGuid& InGuid, FMovieSceneSequenceID InSequenceID)
			: Guid(InGuid)
			, SequenceID(InSequenceID)
		{
		}

		FGuid Guid;
		FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;
	};
}

USTRUCT()
struct FMovieSceneObjectBindingID
{
	GENERATED_BODY()

	FMovieSceneObjectBindingID() = default;

	FMovieSceneObjectBindingID(const UE::MovieScene::FRelativeObjectBindingID& In)
		: Guid(In.Guid)
		, SequenceID((int32)In.SequenceID.GetInternalValue())
		, Space(EMovieSceneObjectBindingSpace::Local)
	{
	}

	FMovieSceneObjectBindingID(const UE::MovieScene::FFixedObjectBindingID& In)
		: Guid(In.Guid)
		, SequenceID((int32)In.SequenceID.GetInternalValue())
		, Space(EMovieSceneObjectBindingSpace::Root)
	{
	}

	bool IsValid() const { return Guid.IsValid(); }
	const FGuid& GetGuid() const { return Guid; }
	void SetGuid(const FGuid& InGuid) { Guid = InGuid; }
	FMovieSceneSequenceID GetRelativeSequenceID() const { return FMovieSceneSequenceID((uint32)SequenceID); }
	bool IsFixedBinding() const { return Space == EMovieSceneObjectBindingSpace::Root; }

	/** The binding's sequence counted from the root of Player's hierarchy, for a reference held by the
	 *  sequence SourceSequenceID. */
	MOVIESCENE_API FMovieSceneSequenceID ResolveSequenceID(FMovieSceneSequenceID SourceSequenceID, IMovieScenePlayer& Player) const;

	bool operator==(const FMovieSceneObjectBindingID& Other) const { return Guid == Other.Guid && SequenceID == Other.SequenceID && Space == Other.Space; }
	bool operator!=(const FMovieSceneObjectBindingID& Other) const { return !(*this == Other); }

private:
	UPROPERTY()
	FGuid Guid;

	UPROPERTY()
	int32 SequenceID = 0;

	UPROPERTY()
	EMovieSceneObjectBindingSpace Space = EMovieSceneObjectBindingSpace::Local;
};

template <>
struct TStructOpsTypeTraits<FMovieSceneObjectBindingID> : public TStructOpsTypeTraitsBase2<FMovieSceneObjectBindingID>
{
	enum
	{
		WithIdenticalViaEquality = true,
	};
};
