#include "Engine/World.h"

#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "LevelUtils.h"
#include "Misc/PackageName.h"
#include "StandIn/StandInObjects.h"
#include "TimerManager.h"
#include "UObject/Package.h"

DEFINE_LOG_CATEGORY_STATIC(LogSpawn, Log, All);

FWorldDelegates::FWorldCleanupEvent FWorldDelegates::OnWorldCleanup;
FWorldDelegates::FWorldPostActorTick FWorldDelegates::OnWorldPostActorTick;

// ---------------------------------------------------------------------------------------------------
// ULevel, FLevelUtils

ULevel::ULevel(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UWorld* ULevel::GetWorld() const
{
	return OwningWorld ? OwningWorld.Get() : Super::GetWorld();
}

bool ULevel::IsPersistentLevel() const
{
	const UWorld* World = OwningWorld;
	return World && World->PersistentLevel == this;
}

bool FLevelUtils::IsLevelLocked(ULevel* Level)
{
#if WITH_EDITORONLY_DATA
	return Level && Level->bLocked;
#else
	return false;
#endif
}

bool FLevelUtils::IsLevelLocked(AActor* Actor)
{
	return Actor && IsLevelLocked(Actor->GetLevel());
}

void FLevelUtils::ToggleLevelLock(ULevel* Level)
{
#if WITH_EDITORONLY_DATA
	if (Level)
	{
		Level->bLocked = !Level->bLocked;
	}
#endif
}

bool FLevelUtils::IsLevelVisible(const ULevel* Level)
{
	return Level && Level->bIsVisible;
}

// ---------------------------------------------------------------------------------------------------
// UWorld

UWorld::UWorld(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
	, TimerManager(MakeUnique<FTimerManager>())
{
}

UWorld::~UWorld() = default;

UWorld* UWorld::CreateWorld(const EWorldType::Type InWorldType, bool bInformEngineOfWorld, FName WorldName, UPackage* InWorldPackage)
{
	UPackage* Package = InWorldPackage;
	if (!Package)
	{
		static int32 UntitledCount = 0;
		FString PackageName;
		do
		{
			PackageName = FString::Printf(TEXT("/Temp/Untitled_%d"), ++UntitledCount);
		} while (FindPackage(nullptr, *PackageName));
		Package = CreatePackage(*PackageName);
	}
	Package->SetPackageFlags(PKG_ContainsMap);
	if (InWorldType == EWorldType::PIE)
	{
		Package->SetPackageFlags(PKG_PlayInEditor);
	}
	const FName Name = WorldName.IsNone() ? FName(*FPackageName::GetShortName(Package->GetName())) : WorldName;
	UWorld* World = NewObject<UWorld>(Package, Name, RF_Public | RF_Standalone | RF_Transactional);
	World->WorldType = InWorldType;
	World->PersistentLevel = NewObject<ULevel>(World, TEXT("PersistentLevel"), RF_Transactional);
	World->PersistentLevel->OwningWorld = World;
	World->Levels.Add(World->PersistentLevel);
	if (bInformEngineOfWorld && GEngine)
	{
		GEngine->CreateNewWorldContext(InWorldType).SetCurrentWorld(World);
	}
	return World;
}

void UWorld::PostLoad()
{
	Super::PostLoad();
	for (ULevel* Level : Levels)
	{
		if (Level)
		{
			Level->OwningWorld = this;
		}
	}
}

void UWorld::CleanupWorld(bool bSessionEnded, bool bCleanupResources, UWorld* NewWorld)
{
	FWorldDelegates::OnWorldCleanup.Broadcast(this, bSessionEnded, bCleanupResources);
}

void UWorld::DestroyWorld(bool bInformEngineOfWorld)
{
	CleanupWorld(true, true);
	if (bInformEngineOfWorld && GEngine)
	{
		GEngine->DestroyWorldContext(this);
	}
	FStandInObjects::DestroyObject(this);
}

bool UWorld::AddLevel(ULevel* InLevel)
{
	if (!InLevel || Levels.Contains(InLevel))
	{
		return false;
	}
	Levels.Add(InLevel);
	InLevel->OwningWorld = this;
	return true;
}

bool UWorld::RemoveLevel(ULevel* InLevel)
{
	return InLevel != PersistentLevel && Levels.Remove(InLevel) > 0;
}

FString UWorld::GetMapName() const
{
	return FPackageName::GetShortName(GetOutermost()->GetName());
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation, const FActorSpawnParameters& SpawnParameters)
{
	FTransform Transform;
	if (Location)
	{
		Transform.SetLocation(*Location);
	}
	if (Rotation)
	{
		Transform.SetRotation(Rotation->Quaternion());
	}
	return SpawnActor(Class, &Transform, SpawnParameters);
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters)
{
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->HasAnyClassFlags(CLASS_Abstract))
	{
		UE_LOG(LogSpawn, Warning, TEXT("SpawnActor failed: %s is no actor class that can be made"), Class ? *Class->GetName() : TEXT("null"));
		return nullptr;
	}
	ULevel* Level = SpawnParameters.OverrideLevel ? SpawnParameters.OverrideLevel : GetCurrentLevel();
	FName Name = SpawnParameters.Name;
	if (!Name.IsNone() && StaticFindObjectFast(nullptr, Level, Name))
	{
		if (!SpawnParameters.bNoFail)
		{
			UE_LOG(LogSpawn, Error, TEXT("SpawnActor failed: an actor named %s already exists in %s"), *Name.ToString(), *Level->GetPathName());
			return nullptr;
		}
		Name = NAME_None;
	}
	if (Name.IsNone())
	{
		Name = MakeUniqueObjectName(Level, Class);
	}
	if (GUndo)
	{
		Level->Modify();
	}
	AActor* Actor = NewObject<AActor>(Level, Class, Name, SpawnParameters.ObjectFlags, SpawnParameters.Template);
	Level->Actors.Add(Actor);
	if (Transform)
	{
		Actor->SetActorTransform(*Transform);
	}
	Actor->RegisterAllComponents();
	return Actor;
}

bool UWorld::DestroyActor(AActor* ThisActor, bool bNetForce, bool bShouldModifyLevel)
{
	if (!IsValid(ThisActor))
	{
		return false;
	}
	ULevel* Level = ThisActor->GetLevel();
	if (Level)
	{
		if (bShouldModifyLevel)
		{
			Level->Modify();
		}
		const int32 Index = Level->Actors.Find(ThisActor);
		if (Index != INDEX_NONE)
		{
			Level->Actors[Index] = nullptr;
		}
	}
	ThisActor->Modify();
	ThisActor->UnregisterAllComponents();
	for (UActorComponent* Component : ThisActor->GetComponents())
	{
		Component->Modify();
		Component->MarkAsGarbage();
	}
	ThisActor->MarkAsGarbage();
	return true;
}

bool UWorld::EditorDestroyActor(AActor* ThisActor, bool bShouldModifyLevel)
{
	return DestroyActor(ThisActor, false, bShouldModifyLevel);
}

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds)
{
	FWorldDelegates::OnWorldPostActorTick.Broadcast(this, TickType, DeltaSeconds);
	TimerManager->Tick(DeltaSeconds);
}

// ---------------------------------------------------------------------------------------------------
// Actor iterators

UE::StandIn::Private::FActorIteratorState::FActorIteratorState(const UWorld* InWorld, UClass* Class, EActorIteratorFlags InFlags)
	: Flags(InFlags)
{
	if (InWorld && Class)
	{
		for (ULevel* Level : InWorld->GetLevels())
		{
			if (!Level || ((Flags & EActorIteratorFlags::OnlyActiveLevels) != EActorIteratorFlags::AllActors && !Level->bIsVisible))
			{
				continue;
			}
			for (AActor* Actor : Level->Actors)
			{
				if (Actor && Actor->IsA(Class))
				{
					Actors.Add(Actor);
				}
			}
		}
	}
	Advance();
}

void UE::StandIn::Private::FActorIteratorState::Advance()
{
	Current = nullptr;
	while (++Index < Actors.Num())
	{
		AActor* Candidate = Actors[Index].Get(true);
		if (!Candidate)
		{
			continue;
		}
		if ((Flags & EActorIteratorFlags::SkipPendingKill) != EActorIteratorFlags::AllActors && !IsValid(Candidate))
		{
			continue;
		}
		if ((Flags & EActorIteratorFlags::OnlySelectedActors) != EActorIteratorFlags::AllActors && !Candidate->IsSelected())
		{
			continue;
		}
		Current = Candidate;
		return;
	}
}

// ---------------------------------------------------------------------------------------------------
// FTimerManager

FTimerHandle FTimerManager::SetTimerForNextTick(TFunction<void(void)>&& Callback)
{
	FPending& Entry = Pending.AddDefaulted_GetRef();
	Entry.Handle.Handle = ++LastHandle;
	Entry.Function = MoveTemp(Callback);
	return Entry.Handle;
}

FTimerHandle FTimerManager::SetTimerForNextTick(const FTimerDelegate& InDelegate)
{
	FPending& Entry = Pending.AddDefaulted_GetRef();
	Entry.Handle.Handle = ++LastHandle;
	Entry.Delegate = InDelegate;
	return Entry.Handle;
}

void FTimerManager::ClearTimer(FTimerHandle& InHandle)
{
	Pending.RemoveAll([&InHandle](const FPending& Entry) { return Entry.Handle == InHandle; });
	InHandle.Invalidate();
}

bool FTimerManager::TimerExists(FTimerHandle InHandle) const
{
	return InHandle.IsValid() && Pending.ContainsByPredicate([&InHandle](const FPending& Entry) { return Entry.Handle == InHandle; });
}

void FTimerManager::Tick(float DeltaTime)
{
	// Timers set while these run wait for the next tick.
	const uint64 LastDue = LastHandle;
	while (Pending.Num() > 0 && Pending[0].Handle.Handle <= LastDue)
	{
		FPending Entry = MoveTemp(Pending[0]);
		Pending.RemoveAt(0);
		if (Entry.Function)
		{
			Entry.Function();
		}
		else
		{
			Entry.Delegate.ExecuteIfBound();
		}
	}
}
