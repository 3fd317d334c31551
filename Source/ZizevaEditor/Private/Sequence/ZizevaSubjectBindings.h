// Subjects: the actors a level sequence binds that are not cameras, camera rigs, environment or brushes.
// Found for the focused sequence in the editor, and listed as bindings for renders in a play world. Game thread.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "MovieSceneSequenceID.h"

class AActor;
class ISequencer;
class UMovieSceneSequence;
class UObject;
class UPrimitiveComponent;
class UWorld;


/** One subject binding: its GUID and the sequence that holds it, relative to the searched one (0: itself). */
struct FZizevaSubjectBindingRef
{
	FGuid Guid;
	FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;

	bool operator==(const FZizevaSubjectBindingRef& Other) const { return Guid == Other.Guid && SequenceID == Other.SequenceID; }
};

namespace ZizevaSubjectBindings
{
	/** False for no actor or one marked as garbage, a camera actor, an actor whose root is a camera
	 *  component, a camera rig, and environment actors and brushes; true otherwise. */
	bool IsSubjectActor(const AActor* Actor);

	/** The bindings of the sequence and its sub-sequences (16 levels) that are no camera-cut camera and
	 *  hang under none, in order. Empty for no sequence or one without movie scene. */
	TArray<FZizevaSubjectBindingRef> ComputeKey(const UMovieSceneSequence* Sequence);

	/** The subject actors the focused sequence binds, with the subjects attached to them. */
	TSet<AActor*> Collect(const TSharedRef<ISequencer>& Sequencer);

	/** One row of the gathering: a binding, the sequence that holds it and its possessable's parent. */
	struct FBindingRow
	{
		FGuid Guid;
		FMovieSceneSequenceID SequenceID = MovieSceneSequenceID::Root;
		FGuid ParentGuid;
	};

	/** Rows for every binding of the sequence and its sub-sequences; camera-cut cameras into Excluded. */
	void GatherBindings(const UMovieSceneSequence* Sequence, TArray<FMovieSceneSequenceID>& Path, TArray<FBindingRow>& Rows, TSet<FGuid>& Excluded, int32 Depth);
}

/** A primitive component's custom-depth state before the watch changed it. */
struct FZizevaSavedCustomDepth
{
	TWeakObjectPtr<UPrimitiveComponent> Component;
	bool bRenderCustomDepth = false;
	int32 CustomDepthStencilValue = 0;
};

/**
 * Marks the subjects of a binding list in play-in-editor worlds: after every actor tick of such a world, every
 * primitive component of every bound subject renders custom depth with the stencil value 251. What each
 * component had before is kept until RestoreCustomDepth. Game thread; must stay at one address while watching.
 */
struct FZizevaSubjectBindings
{
	/** The stencil value that marks subjects. */
	static constexpr int32 SubjectStencil = 251;

	FZizevaSubjectBindings() = default;
	FZizevaSubjectBindings(const FZizevaSubjectBindings&) = delete;
	FZizevaSubjectBindings& operator=(const FZizevaSubjectBindings&) = delete;
	~FZizevaSubjectBindings();

	/** Restores everything, then watches the new bindings. */
	FZizevaSubjectBindings& operator=(TArray<FZizevaSubjectBindingRef>&& InBindings);

	/** Stops watching and puts every changed component back as it was. */
	void RestoreCustomDepth();

	bool IsWatching() const { return TickHandle.IsValid(); }

	TArray<FZizevaSubjectBindingRef> Bindings;
	TMap<TWeakObjectPtr<UPrimitiveComponent>, FZizevaSavedCustomDepth> SavedDepth;
	FDelegateHandle TickHandle;

private:
	void OnWorldPostActorTick(UWorld* World, ELevelTick TickType, float DeltaSeconds);
};

namespace ZizevaSubjectBindings
{
	/** The primitive components a bound object stands for: a subject actor's and its attached subjects', or
	 *  a subject's scene component with everything under it; editor-only ones left out, each added once. */
	void CollectPrimitives(UObject* Object, TArray<UPrimitiveComponent*>& OutPrimitives);
	/** The actor's primitive components, those of its child actors included; editor-only ones left out. */
	void AddActorPrimitives(AActor* Actor, TArray<UPrimitiveComponent*>& OutPrimitives);
}
