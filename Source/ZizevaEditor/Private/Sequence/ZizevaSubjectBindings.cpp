#include "Sequence/ZizevaSubjectBindings.h"

#include "Camera/CameraActor.h"
#include "Components/PrimitiveComponent.h"
#include "EngineUtils.h"
#include "Engine/World.h"
#include "LevelSequenceActor.h"
#include "LevelSequencePlayer.h"
#include "MovieSceneObjectBindingID.h"
#include "Camera/CameraComponent.h"
#include "GameFramework/Actor.h"
#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieScenePossessable.h"
#include "MovieSceneSequence.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Sections/MovieSceneSubSection.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "ObjectIds/ZizevaObjectIds.h"
#include "Sequence/ZizevaShotCollector.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	bool IsCameraRigClass(const UClass* Class)
	{
		for (; Class; Class = Class->GetSuperClass())
		{
			const FString Name = Class->GetName();
			if (Name == TEXT("CameraRig_Rail") || Name == TEXT("CameraRig_Crane"))
			{
				return true;
			}
		}
		return false;
	}

	/** Adds the actor when it is a subject, then every subject attached below it. */
	void AddSubjectWithAttached(AActor* Actor, TSet<AActor*>& Subjects)
	{
		if (!ZizevaSubjectBindings::IsSubjectActor(Actor))
		{
			return;
		}
		Subjects.Add(Actor);
		TArray<AActor*> Attached;
		Actor->GetAttachedActors(Attached, true, true);
		for (AActor* Child : Attached)
		{
			if (ZizevaSubjectBindings::IsSubjectActor(Child))
			{
				Subjects.Add(Child);
			}
		}
	}
}

namespace ZizevaSubjectBindings
{
	bool IsSubjectActor(const AActor* Actor)
	{
		if (!IsValid(Actor) || Actor->IsA<ACameraActor>())
		{
			return false;
		}
		const USceneComponent* Root = Actor->GetRootComponent();
		if ((Root && Root->IsA<UCameraComponent>()) || IsCameraRigClass(Actor->GetClass()))
		{
			return false;
		}
		bool bBrush = false;
		return ZizevaObjectIds::EnvironmentGroupOf(Actor, bBrush).IsEmpty() && !bBrush;
	}

	void GatherBindings(const UMovieSceneSequence* Sequence, TArray<FMovieSceneSequenceID>& Path, TArray<FBindingRow>& Rows, TSet<FGuid>& Excluded, int32 Depth)
	{
		UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
		if (!MovieScene || Depth >= ZizevaShotCollector::MaxSequenceDepth)
		{
			return;
		}
		const FMovieSceneSequenceID LevelID = ZizevaShotCollector::AccumulateSequenceId(Path);
		// Each possessable's parent, read once: a lookup per binding would search every possessable.
		TMap<FGuid, FGuid> ParentOf;
		ParentOf.Reserve(MovieScene->GetPossessableCount());
		for (int32 Index = 0; Index < MovieScene->GetPossessableCount(); ++Index)
		{
			const FMovieScenePossessable& Possessable = MovieScene->GetPossessable(Index);
			// The first possessable with a GUID is the one a lookup finds.
			ParentOf.FindOrAdd(Possessable.GetGuid(), Possessable.GetParent());
		}
		for (const FMovieSceneBinding& Binding : MovieScene->GetBindings())
		{
			FBindingRow& Row = Rows.AddDefaulted_GetRef();
			Row.Guid = Binding.GetObjectGuid();
			Row.SequenceID = LevelID;
			if (const FGuid* Parent = ParentOf.Find(Row.Guid))
			{
				Row.ParentGuid = *Parent;
			}
		}
		if (const UMovieSceneTrack* CutTrack = MovieScene->GetCameraCutTrack())
		{
			for (const UMovieSceneSection* Section : CutTrack->GetAllSections())
			{
				if (ZizevaShotCollector::IsCameraCutSection(Section))
				{
					Excluded.Add(static_cast<const UMovieSceneCameraCutSection*>(Section)->GetCameraBindingID().GetGuid());
				}
			}
		}
		for (const UMovieSceneTrack* Track : MovieScene->GetTracks())
		{
			const UMovieSceneSubTrack* SubTrack = Cast<UMovieSceneSubTrack>(Track);
			if (!SubTrack || SubTrack->IsEvalDisabled())
			{
				continue;
			}
			for (const UMovieSceneSection* Section : SubTrack->GetAllSections())
			{
				const UMovieSceneSubSection* Sub = Cast<UMovieSceneSubSection>(Section);
				const UMovieSceneSequence* Played = Sub && Sub->IsActive() ? ZizevaReflectedCalls::GetSequence(Sub).Get(nullptr) : nullptr;
				if (Played)
				{
					Path.Push(Sub->GetSequenceID());
					GatherBindings(Played, Path, Rows, Excluded, Depth + 1);
					Path.Pop();
				}
			}
		}
	}

	TArray<FZizevaSubjectBindingRef> ComputeKey(const UMovieSceneSequence* Sequence)
	{
		TArray<FZizevaSubjectBindingRef> Result;
		TArray<FMovieSceneSequenceID> Path;
		TArray<FBindingRow> Rows;
		TSet<FGuid> Excluded;
		GatherBindings(Sequence, Path, Rows, Excluded, 0);

		// What hangs under an excluded binding (a camera's own components) is excluded too.
		bool bAdded = true;
		while (bAdded)
		{
			bAdded = false;
			for (const FBindingRow& Row : Rows)
			{
				if (Row.ParentGuid.IsValid() && Excluded.Contains(Row.ParentGuid) && !Excluded.Contains(Row.Guid))
				{
					Excluded.Add(Row.Guid);
					bAdded = true;
				}
			}
		}

		for (const FBindingRow& Row : Rows)
		{
			if (Row.Guid.IsValid() && !Excluded.Contains(Row.Guid))
			{
				Result.Add({Row.Guid, Row.SequenceID});
			}
		}
		return Result;
	}

	TSet<AActor*> Collect(const TSharedRef<ISequencer>& Sequencer)
	{
		TSet<AActor*> Subjects;
		UMovieSceneSequence* Focused = Sequencer->GetFocusedMovieSceneSequence();
		if (!Focused)
		{
			return Subjects;
		}
		const FMovieSceneSequenceID FocusedID = Sequencer->GetFocusedTemplateID();
		for (const FZizevaSubjectBindingRef& Ref : ComputeKey(Focused))
		{
			const FMovieSceneSequenceID RootID = ZizevaShotCollector::ToRootSequenceId(Ref.SequenceID, FocusedID);
			for (const TWeakObjectPtr<>& Weak : Sequencer->FindBoundObjects(Ref.Guid, RootID))
			{
				UObject* Object = Weak.Get();
				AActor* Actor = Cast<AActor>(Object);
				if (!Actor)
				{
					if (const UActorComponent* Component = Cast<UActorComponent>(Object))
					{
						Actor = Component->GetOwner();
					}
				}
				if (Actor)
				{
					AddSubjectWithAttached(Actor, Subjects);
				}
			}
		}
		return Subjects;
	}
}

namespace ZizevaSubjectBindings
{
	void AddActorPrimitives(AActor* Actor, TArray<UPrimitiveComponent*>& OutPrimitives)
	{
		if (!Actor)
		{
			return;
		}
		TArray<UPrimitiveComponent*> Primitives;
		Actor->GetComponents(Primitives, true);
		for (UPrimitiveComponent* Primitive : Primitives)
		{
			if (Primitive && !Primitive->IsEditorOnly())
			{
				OutPrimitives.AddUnique(Primitive);
			}
		}
	}

	void CollectPrimitives(UObject* Object, TArray<UPrimitiveComponent*>& OutPrimitives)
	{
		if (AActor* Actor = Cast<AActor>(Object))
		{
			if (!IsSubjectActor(Actor))
			{
				return;
			}
			AddActorPrimitives(Actor, OutPrimitives);
			TArray<AActor*> Attached;
			Actor->GetAttachedActors(Attached, true, true);
			for (AActor* Child : Attached)
			{
				if (IsSubjectActor(Child))
				{
					AddActorPrimitives(Child, OutPrimitives);
				}
			}
			return;
		}
		USceneComponent* Component = Cast<USceneComponent>(Object);
		if (!Component || !IsSubjectActor(Component->GetOwner()))
		{
			return;
		}
		// The component's descendants, then the component itself.
		TArray<USceneComponent*> Below;
		TArray<USceneComponent*> Pending(Component->GetAttachChildren());
		while (Pending.Num() > 0)
		{
			USceneComponent* Next = Pending[0];
			Pending.RemoveAt(0);
			if (Next)
			{
				Below.Add(Next);
				Pending.Append(Next->GetAttachChildren());
			}
		}
		Below.Add(Component);
		for (USceneComponent* Each : Below)
		{
			UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Each);
			if (Primitive && !Primitive->IsEditorOnly())
			{
				OutPrimitives.AddUnique(Primitive);
			}
		}
	}
}

FZizevaSubjectBindings::~FZizevaSubjectBindings()
{
	RestoreCustomDepth();
}

FZizevaSubjectBindings& FZizevaSubjectBindings::operator=(TArray<FZizevaSubjectBindingRef>&& InBindings)
{
	RestoreCustomDepth();
	Bindings = MoveTemp(InBindings);
	TickHandle = FWorldDelegates::OnWorldPostActorTick.AddRaw(this, &FZizevaSubjectBindings::OnWorldPostActorTick);
	return *this;
}

void FZizevaSubjectBindings::RestoreCustomDepth()
{
	if (TickHandle.IsValid())
	{
		FWorldDelegates::OnWorldPostActorTick.Remove(TickHandle);
		TickHandle.Reset();
	}
	for (const TPair<TWeakObjectPtr<UPrimitiveComponent>, FZizevaSavedCustomDepth>& Entry : SavedDepth)
	{
		if (UPrimitiveComponent* Component = Entry.Value.Component.Get())
		{
			Component->SetCustomDepthStencilValue(Entry.Value.CustomDepthStencilValue);
			Component->SetRenderCustomDepth(Entry.Value.bRenderCustomDepth);
		}
	}
	SavedDepth.Empty();
	Bindings.Empty();
}

void FZizevaSubjectBindings::OnWorldPostActorTick(UWorld* World, ELevelTick TickType, float DeltaSeconds)
{
	if (!World || !World->IsPlayInEditor() || Bindings.IsEmpty())
	{
		return;
	}
	TArray<UPrimitiveComponent*> Primitives;
	for (TActorIterator<ALevelSequenceActor> It(World); It; ++It)
	{
		ALevelSequenceActor* SequenceActor = *It;
		ULevelSequencePlayer* Player = IsValid(SequenceActor) ? SequenceActor->GetSequencePlayer() : nullptr;
		if (!IsValid(Player))
		{
			continue;
		}
		for (const FZizevaSubjectBindingRef& Ref : Bindings)
		{
			const FMovieSceneObjectBindingID Binding = UE::MovieScene::FFixedObjectBindingID(Ref.Guid, Ref.SequenceID);
			for (UObject* Object : Player->GetBoundObjects(Binding))
			{
				ZizevaSubjectBindings::CollectPrimitives(Object, Primitives);
			}
		}
	}
	for (UPrimitiveComponent* Primitive : Primitives)
	{
		const TWeakObjectPtr<UPrimitiveComponent> Key(Primitive);
		if (!SavedDepth.Contains(Key))
		{
			SavedDepth.Add(Key, FZizevaSavedCustomDepth{Key, Primitive->bRenderCustomDepth, Primitive->CustomDepthStencilValue});
		}
		if (Primitive->CustomDepthStencilValue != SubjectStencil)
		{
			Primitive->SetCustomDepthStencilValue(SubjectStencil);
		}
		if (!Primitive->bRenderCustomDepth)
		{
			Primitive->SetRenderCustomDepth(true);
		}
	}
}
