// UWorld: a map: its persistent level, the levels streamed into it, spawning and destroying actors, its
// timer manager and tick. FWorldDelegates announce world clean-up and ticks.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineBaseTypes.h"
#include "Engine/EngineTypes.h"
#include "Engine/Level.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "World.generated.h"

class AActor;
class FTimerManager;
class UPackage;

/** How SpawnActor makes an actor. */
struct FActorSpawnParameters
{
	/** The actor's object name; a unique one is made when None. */
	FName Name;
	/** An actor whose values the new one starts from. */
	AActor* Template = nullptr;
	AActor* Owner = nullptr;
	/** The level to spawn into; the persistent level when null. */
	ULevel* OverrideLevel = nullptr;
	EObjectFlags ObjectFlags = RF_Transactional;
	/** An occupied name fails the spawn unless this is set (then a unique name is made). */
	bool bNoFail = false;
};

UCLASS()
class ENGINE_API UWorld : public UObject
{
	GENERATED_BODY()

public:
	UWorld(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	virtual ~UWorld() override;

	/** A new world with its persistent level, in InWorldPackage (or a new "/Temp/Untitled_<n>" package),
	 *  named WorldName (or the package's short name); with bInformEngineOfWorld the engine gets a context
	 *  running it. */
	static UWorld* CreateWorld(const EWorldType::Type InWorldType, bool bInformEngineOfWorld, FName WorldName = NAME_None, UPackage* InWorldPackage = nullptr);

	/** Cleans up (FWorldDelegates::OnWorldCleanup), removes the engine's context of the world and destroys it
	 *  and its levels' actors. */
	void DestroyWorld(bool bInformEngineOfWorld);
	/** Broadcasts FWorldDelegates::OnWorldCleanup. */
	void CleanupWorld(bool bSessionEnded = true, bool bCleanupResources = true, UWorld* NewWorld = nullptr);

	UPROPERTY()
	TObjectPtr<ULevel> PersistentLevel;

	EWorldType::Type WorldType = EWorldType::None;

	virtual UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }
	/** The world's levels learn their owning world again. */
	virtual void PostLoad() override;
	const TArray<ULevel*>& GetLevels() const { return reinterpret_cast<const TArray<ULevel*>&>(Levels); }
	int32 GetNumLevels() const { return Levels.Num(); }
	ULevel* GetLevel(int32 InLevelIndex) const { return Levels[InLevelIndex]; }
	ULevel* GetCurrentLevel() const { return CurrentLevel ? CurrentLevel.Get() : PersistentLevel.Get(); }
	void SetCurrentLevel(ULevel* InLevel) { CurrentLevel = InLevel; }
	/** Adds a level to the world's levels; false when it is already one. */
	bool AddLevel(ULevel* InLevel);
	bool RemoveLevel(ULevel* InLevel);
	bool IsPlayInEditor() const { return WorldType == EWorldType::PIE; }
	bool IsEditorWorld() const { return WorldType == EWorldType::Editor || WorldType == EWorldType::EditorPreview || WorldType == EWorldType::PIE; }
	/** The map's short name ("Main"). */
	FString GetMapName() const;

	// Actors
	/** Makes an actor of Class in the level, at the location and rotation given (when given), and registers
	 *  its components. Returns null for a class that is no actor, is abstract, or a taken name. */
	AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());
	AActor* SpawnActor(UClass* Class, const FTransform* Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters());

	template <class T>
	T* SpawnActor(const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return CastChecked<T>(SpawnActor(T::StaticClass(), nullptr, nullptr, SpawnParameters), ECastCheckedType::NullAllowed);
	}
	template <class T>
	T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return CastChecked<T>(SpawnActor(T::StaticClass(), &Location, &Rotation, SpawnParameters), ECastCheckedType::NullAllowed);
	}
	template <class T>
	T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& SpawnParameters = FActorSpawnParameters())
	{
		return CastChecked<T>(SpawnActor(Class, &Transform, SpawnParameters), ECastCheckedType::NullAllowed);
	}

	/** Takes the actor out of its level (the entry becomes null; Modify first when asked) and marks it and its
	 *  components as garbage (each Modified first, so that undo brings them back). */
	bool DestroyActor(AActor* Actor, bool bNetForce = false, bool bShouldModifyLevel = true);
	/** DestroyActor as the editor's delete does. */
	bool EditorDestroyActor(AActor* Actor, bool bShouldModifyLevel);

	// Time
	FTimerManager& GetTimerManager() const { return *TimerManager; }
	/** Broadcasts FWorldDelegates::OnWorldPostActorTick, then ticks the timer manager. */
	void Tick(ELevelTick TickType, float DeltaSeconds);

private:
	UPROPERTY()
	TArray<TObjectPtr<ULevel>> Levels;

	UPROPERTY(Transient)
	TObjectPtr<ULevel> CurrentLevel;

	TUniquePtr<FTimerManager> TimerManager;
};

/** Events of all worlds. */
class ENGINE_API FWorldDelegates
{
public:
	DECLARE_MULTICAST_DELEGATE_ThreeParams(FWorldCleanupEvent, UWorld*, bool /*bSessionEnded*/, bool /*bCleanupResources*/);
	DECLARE_MULTICAST_DELEGATE_ThreeParams(FWorldPostActorTick, UWorld*, ELevelTick, float);

	/** A world is being cleaned up (closed, or a new map replaces it). */
	static FWorldCleanupEvent OnWorldCleanup;
	/** A world ticked its actors. */
	static FWorldPostActorTick OnWorldPostActorTick;
};
