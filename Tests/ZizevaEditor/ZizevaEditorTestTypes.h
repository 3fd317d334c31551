// Reflected types the editor module's tests work on.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Brush.h"
#include "GameFramework/Actor.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaEditorTestTypes.generated.h"

/** A class derived from the marker section, which the marker track does not accept. */
UCLASS()
class UZizevaTestDerivedSection : public UMovieSceneZizevaSection
{
	GENERATED_BODY()
};

/** A class derived from the marker track, which the marker track editor does not take. */
UCLASS()
class UZizevaTestDerivedTrack : public UMovieSceneZizevaTrack
{
	GENERATED_BODY()
};

/** A sequence that is not a level sequence; it has a movie scene once a test gives it one, and its bindings
 *  locate the objects a test puts in BoundObjects. */
UCLASS()
class UZizevaTestSequence : public UMovieSceneSequence
{
	GENERATED_BODY()

public:
	virtual UMovieScene* GetMovieScene() const override { return MovieScene; }
	virtual void BindPossessableObject(const FGuid& ObjectId, UObject& PossessedObject, UObject* Context) override {}
	virtual bool CanPossessObject(UObject& Object, UObject* InPlaybackContext) const override { return false; }
	virtual void LocateBoundObjects(const FGuid& ObjectId, UObject* Context, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const override
	{
		if (UObject* Bound = BoundObjects.FindRef(ObjectId).Get())
		{
			OutObjects.Add(Bound);
		}
	}
	virtual void UnbindPossessableObjects(const FGuid& ObjectId) override {}

	UPROPERTY()
	TObjectPtr<UMovieScene> MovieScene;

	TMap<FGuid, TWeakObjectPtr<UObject>> BoundObjects;
};

/** A render graph output that writes movie files (".mov"), as a project's graph with a QuickTime output does. */
UCLASS()
class UZizevaTestMovieOutputNode : public UMovieGraphImageSequenceOutputNode
{
	GENERATED_BODY()

public:
	virtual FString GetFileExtension() const override { return TEXT("mov"); }
};

/** Stands for the engine's landscape actors, which the capture knows by class name only. */
UCLASS()
class ALandscapeProxy : public AActor
{
	GENERATED_BODY()
};

/** A landscape a project derives: its group comes from a super class. */
UCLASS()
class AZizevaTestLandscape : public ALandscapeProxy
{
	GENERATED_BODY()
};

/** Stands for the engine's crane rig, known by class name only. */
UCLASS()
class ACameraRig_Crane : public AActor
{
	GENERATED_BODY()
};

/** A volume: brush geometry, never an object. */
UCLASS()
class AZizevaTestVolume : public ABrush
{
	GENERATED_BODY()
};

/** An actor that names its selection parent and can refuse to be selected (as level instance contents and
 *  actors the editor keeps out of the selection do). */
UCLASS()
class AZizevaTestPickActor : public AActor
{
	GENERATED_BODY()

public:
	virtual AActor* GetSelectionParent() const override { return SelectionParent; }
	virtual bool IsSelectable() const override { return bPickable; }

	AActor* SelectionParent = nullptr;
	bool bPickable = true;
};
