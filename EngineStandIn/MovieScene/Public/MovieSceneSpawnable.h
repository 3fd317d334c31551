// FMovieSceneSpawnable: an object binding to an object the sequence makes while it plays, from a template
// that the sequence owns.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectPtr.h"
#include "MovieSceneSpawnable.generated.h"

USTRUCT()
struct MOVIESCENE_API FMovieSceneSpawnable
{
	GENERATED_BODY()

	FMovieSceneSpawnable() = default;
	FMovieSceneSpawnable(const FString& InitialName, UObject& InObjectTemplate)
		: Guid(FGuid::NewGuid())
		, Name(InitialName)
		, ObjectTemplate(&InObjectTemplate)
	{
	}

	const FGuid& GetGuid() const { return Guid; }
	void SetGuid(const FGuid& InGuid) { Guid = InGuid; }
	const FString& GetName() const { return Name; }
	void SetName(const FString& InName) { Name = InName; }
	UObject* GetObjectTemplate() const { return ObjectTemplate; }
	void SetObjectTemplate(UObject* InObjectTemplate) { ObjectTemplate = InObjectTemplate; }

	/** The possessables bound inside the spawned object (its components). */
	const TArray<FGuid>& GetChildPossessables() const { return ChildPossessables; }
	void AddChildPossessable(const FGuid& ChildGuid) { ChildPossessables.AddUnique(ChildGuid); }
	bool RemoveChildPossessable(const FGuid& ChildGuid) { return ChildPossessables.Remove(ChildGuid) > 0; }

	bool operator==(const FMovieSceneSpawnable& Other) const { return Guid == Other.Guid; }

private:
	UPROPERTY()
	FGuid Guid;

	UPROPERTY()
	FString Name;

	UPROPERTY()
	TObjectPtr<UObject> ObjectTemplate;

	UPROPERTY()
	TArray<FGuid> ChildPossessables;
};
