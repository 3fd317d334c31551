// UActorComponent: a part of an actor (its outer). Registered components take part in the world.
#pragma once

#include "CoreMinimal.h"
#include "Engine/EngineTypes.h"
#include "UObject/Object.h"
#include "ActorComponent.generated.h"

class AActor;
class FRegisterComponentContext;
class UWorld;

/** How a transform update was asked for, when something moved. */
enum class EUpdateTransformFlags : int32
{
	None = 0x0,
	/** The physics state is left as it is. */
	SkipPhysicsUpdate = 0x1,
	/** The update comes from the parent's (it was not asked for directly). */
	PropagateFromParent = 0x2,
	/** Only a child attached to a socket of its parent updates. */
	OnlyUpdateIfUsingSocket = 0x4,
};

UCLASS(abstract)
class ENGINE_API UActorComponent : public UObject
{
	GENERATED_BODY()

public:
	UActorComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The actor among the component's outers. */
	AActor* GetOwner() const;
	/** The world the component is registered with, else its owner's. */
	virtual UWorld* GetWorld() const override;

	bool IsRegistered() const { return bRegistered; }
	/** Registers with the owner's world (OnRegister); nothing without one. */
	void RegisterComponent();
	/** Registers with the world (OnRegister), also a component no actor in that world owns. */
	void RegisterComponentWithWorld(UWorld* InWorld, FRegisterComponentContext* Context = nullptr);
	void UnregisterComponent();
	/** Unregisters, leaves the owner and marks the component as garbage. */
	void DestroyComponent(bool bPromoteChildren = false);
	/** DestroyComponent has run for the component. */
	bool IsBeingDestroyed() const { return bIsBeingDestroyed; }

	/** Recomputes the component's world transform; a component without one has nothing to do. */
	virtual void UpdateComponentToWorld(EUpdateTransformFlags UpdateTransformFlags = EUpdateTransformFlags::None, ETeleportType Teleport = ETeleportType::None) {}

	/** Ask for the whole render state to be rebuilt at the end of the frame. The headless renderer reads the
	 *  components when it draws; the request is only counted (FStandInWorlds::GetRenderStateChangeCount). */
	void MarkRenderStateDirty() { ++RenderStateChangeCount; }
	/** Ask for the transform, or the dynamic data (bone transforms), to reach the renderer at the end of the
	 *  frame. The headless renderer reads the components when it draws, so there is nothing to send. */
	void MarkRenderTransformDirty() {}
	void MarkRenderDynamicDataDirty() {}

	/** The component exists only in the editor. */
	virtual bool IsEditorOnly() const override { return bIsEditorOnly; }

	virtual void PostInitProperties() override;

#if WITH_EDITORONLY_DATA
	UPROPERTY()
	bool bIsEditorOnly = false;
#endif

protected:
	virtual void OnRegister() {}
	virtual void OnUnregister() {}

private:
	friend struct FStandInWorlds;

	bool bRegistered = false;
	int32 RenderStateChangeCount = 0;
	bool bIsBeingDestroyed = false;
	TWeakObjectPtr<UWorld> WorldPrivate;
};
