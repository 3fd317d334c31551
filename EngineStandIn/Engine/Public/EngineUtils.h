// TActorIterator: the actors of a world's levels, of a class (derived classes included), skipping empty
// entries and actors marked as garbage. The actors are taken when the iterator is made.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "UObject/UObjectIterator.h"
#include "UObject/WeakObjectPtrTemplates.h"

enum class EActorIteratorFlags
{
	AllActors = 0x00000000,
	OnlyActiveLevels = 0x00000001,
	OnlySelectedActors = 0x00000002,
	SkipPendingKill = 0x00000004,
};
UE_STANDIN_ENUM_FLAGS(EActorIteratorFlags, int32)

#define UE_STANDIN_DEFAULT_ACTOR_ITERATOR_FLAGS (EActorIteratorFlags::OnlyActiveLevels | EActorIteratorFlags::SkipPendingKill)

namespace UE::StandIn::Private
{
	/** The actors an iterator visits, taken when it is made, and the one it is at. */
	class ENGINE_API FActorIteratorState
	{
	public:
		FActorIteratorState(const UWorld* InWorld, UClass* InClass, EActorIteratorFlags InFlags);

		/** Moves to the next actor still alive and wanted; Current is null past the end. */
		void Advance();

		AActor* Current = nullptr;

	private:
		TArray<TWeakObjectPtr<AActor>> Actors;
		int32 Index = -1;
		EActorIteratorFlags Flags;
	};
}

/** What the actor iterators share: the walk over the actors. */
template <typename Derived>
class TActorIteratorBase
{
public:
	explicit operator bool() const { return State.Current != nullptr; }
	void operator++() { State.Advance(); }
	AActor* operator*() const { return State.Current; }
	AActor* operator->() const { return State.Current; }

protected:
	TActorIteratorBase(const UWorld* InWorld, TSubclassOf<AActor> InClass, const EActorIteratorFlags InFlags)
		: State(InWorld, InClass.Get(), InFlags)
	{
	}

private:
	UE::StandIn::Private::FActorIteratorState State;
};

/** Every actor. */
class FActorIterator : public TActorIteratorBase<FActorIterator>
{
public:
	explicit FActorIterator(const UWorld* InWorld, const EActorIteratorFlags InFlags = UE_STANDIN_DEFAULT_ACTOR_ITERATOR_FLAGS)
		: TActorIteratorBase<FActorIterator>(InWorld, AActor::StaticClass(), InFlags)
	{
	}
	FActorIterator(const UWorld* InWorld, const TSubclassOf<AActor> InClass, const EActorIteratorFlags InFlags = UE_STANDIN_DEFAULT_ACTOR_ITERATOR_FLAGS)
		: TActorIteratorBase<FActorIterator>(InWorld, InClass, InFlags)
	{
	}
};

/** The actors of a class. */
template <typename ActorType>
class TActorIterator : public TActorIteratorBase<TActorIterator<ActorType>>
{
	using Super = TActorIteratorBase<TActorIterator<ActorType>>;

public:
	explicit TActorIterator(const UWorld* InWorld, TSubclassOf<ActorType> InClass = ActorType::StaticClass(), EActorIteratorFlags InFlags = UE_STANDIN_DEFAULT_ACTOR_ITERATOR_FLAGS)
		: Super(InWorld, InClass.Get(), InFlags)
	{
	}

	ActorType* operator*() const { return (ActorType*)Super::operator*(); }
	ActorType* operator->() const { return (ActorType*)Super::operator*(); }
};

/** for (ActorType* Actor : TActorRange<ActorType>(World)) */
template <typename ActorType>
class TActorRange : public UE::StandIn::Private::TIteratorRange<TActorIterator<ActorType>>
{
public:
	explicit TActorRange(const UWorld* InWorld, TSubclassOf<ActorType> InClass = ActorType::StaticClass(), EActorIteratorFlags InFlags = UE_STANDIN_DEFAULT_ACTOR_ITERATOR_FLAGS)
		: UE::StandIn::Private::TIteratorRange<TActorIterator<ActorType>>(InWorld, InClass, InFlags)
	{
	}
};
