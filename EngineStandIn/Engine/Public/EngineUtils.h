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

class ENGINE_API FActorIterator
{
public:
	explicit FActorIterator(const UWorld* InWorld, TSubclassOf<AActor> InClass = AActor::StaticClass(), EActorIteratorFlags InFlags = EActorIteratorFlags::OnlyActiveLevels | EActorIteratorFlags::SkipPendingKill);

	explicit operator bool() const { return Current != nullptr; }
	FActorIterator& operator++();
	AActor* operator*() const { return Current; }
	AActor* operator->() const { return Current; }

private:
	void Advance();

	TArray<TWeakObjectPtr<AActor>> Actors;
	int32 Index = -1;
	AActor* Current = nullptr;
	EActorIteratorFlags Flags;
};

template <typename ActorType>
class TActorIterator : public FActorIterator
{
public:
	explicit TActorIterator(const UWorld* InWorld, TSubclassOf<ActorType> InClass = ActorType::StaticClass(), EActorIteratorFlags InFlags = EActorIteratorFlags::OnlyActiveLevels | EActorIteratorFlags::SkipPendingKill)
		: FActorIterator(InWorld, InClass.Get(), InFlags)
	{
	}

	TActorIterator& operator++()
	{
		FActorIterator::operator++();
		return *this;
	}
	ActorType* operator*() const { return (ActorType*)FActorIterator::operator*(); }
	ActorType* operator->() const { return (ActorType*)FActorIterator::operator*(); }
};

/** for (ActorType* Actor : TActorRange<ActorType>(World)) */
template <typename ActorType>
class TActorRange : public UE::StandIn::Private::TIteratorRange<TActorIterator<ActorType>>
{
public:
	explicit TActorRange(const UWorld* InWorld, TSubclassOf<ActorType> InClass = ActorType::StaticClass(), EActorIteratorFlags InFlags = EActorIteratorFlags::OnlyActiveLevels | EActorIteratorFlags::SkipPendingKill)
		: UE::StandIn::Private::TIteratorRange<TActorIterator<ActorType>>(InWorld, InClass, InFlags)
	{
	}
};
