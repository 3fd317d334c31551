// How a section's values combine with others on the same property.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneBlendType.generated.h"

UENUM()
enum class EMovieSceneBlendType : uint8
{
	Invalid = 0x0,
	Absolute = 0x1,
	Additive = 0x2,
	Relative = 0x4,
	AdditiveFromBase = 0x8,
	Override = 0x10,
};

/** The set of blend types a track supports. */
USTRUCT()
struct MOVIESCENE_API FMovieSceneBlendTypeField
{
	GENERATED_BODY()

	static FMovieSceneBlendTypeField All();
	static FMovieSceneBlendTypeField None() { return FMovieSceneBlendTypeField(); }

	void Add(EMovieSceneBlendType Type) { BlendTypeField |= (uint8)Type; }
	void Remove(EMovieSceneBlendType Type) { BlendTypeField &= ~(uint8)Type; }
	bool Contains(EMovieSceneBlendType Type) const { return (BlendTypeField & (uint8)Type) != 0; }
	int32 Num() const;

	bool operator==(const FMovieSceneBlendTypeField& Other) const { return BlendTypeField == Other.BlendTypeField; }

private:
	UPROPERTY()
	uint8 BlendTypeField = 0;
};

/** A blend type that may be unset (a section made before it had one). */
USTRUCT()
struct MOVIESCENE_API FOptionalMovieSceneBlendType
{
	GENERATED_BODY()

	FOptionalMovieSceneBlendType() = default;
	FOptionalMovieSceneBlendType(EMovieSceneBlendType InBlendType)
		: BlendType(InBlendType)
		, bIsValid(true)
	{
	}

	bool IsValid() const { return bIsValid; }
	EMovieSceneBlendType Get() const
	{
		check(bIsValid);
		return BlendType;
	}
	void Reset() { *this = FOptionalMovieSceneBlendType(); }

	bool operator==(const FOptionalMovieSceneBlendType& Other) const { return bIsValid == Other.bIsValid && (!bIsValid || BlendType == Other.BlendType); }

	UPROPERTY()
	EMovieSceneBlendType BlendType = EMovieSceneBlendType::Absolute;

	UPROPERTY()
	bool bIsValid = false;
};
