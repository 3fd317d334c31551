// FMovieScenePossessable: an object binding to an object that exists outside the sequence (an actor of the
// world); the sequence finds it through its binding references.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"
#include "MovieScenePossessable.generated.h"

class UMovieScene;

USTRUCT()
struct MOVIESCENE_API FMovieScenePossessable
{
	GENERATED_BODY()

	FMovieScenePossessable() = default;
	FMovieScenePossessable(const FString& InitialName, UClass* InPossessedObjectClass)
		: Guid(FGuid::NewGuid())
		, Name(InitialName)
		, PossessedObjectClass(InPossessedObjectClass)
	{
	}

	const FGuid& GetGuid() const { return Guid; }
	void SetGuid(const FGuid& InGuid) { Guid = InGuid; }
	const FString& GetName() const { return Name; }
	void SetName(const FString& InName) { Name = InName; }
	const UClass* GetPossessedObjectClass() const { return PossessedObjectClass; }
	void SetPossessedObjectClass(UClass* InClass) { PossessedObjectClass = InClass; }

	/** The binding this one is a child of (a component of a bound actor), or the zero GUID. */
	const FGuid& GetParent() const { return ParentGuid; }
	void SetParent(const FGuid& InParentGuid, UMovieScene* Owner = nullptr) { ParentGuid = InParentGuid; }

	/** The spawnable this possessable belongs to, or the zero GUID. */
	const FGuid& GetSpawnableObjectBindingID() const { return SpawnableObjectBindingID; }
	void SetSpawnableObjectBindingID(const FGuid& InID) { SpawnableObjectBindingID = InID; }

	bool operator==(const FMovieScenePossessable& Other) const { return Guid == Other.Guid; }

private:
	UPROPERTY()
	FGuid Guid;

	UPROPERTY()
	FString Name;

	UPROPERTY()
	TObjectPtr<UClass> PossessedObjectClass;

	UPROPERTY()
	FGuid ParentGuid;

	UPROPERTY()
	FGuid SpawnableObjectBindingID;
};
