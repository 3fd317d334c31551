// AStaticMeshActor: an actor whose root is a static mesh component.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "StaticMeshActor.generated.h"

class UStaticMeshComponent;

UCLASS()
class ENGINE_API AStaticMeshActor : public AActor
{
	GENERATED_BODY()

public:
	AStaticMeshActor(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UStaticMeshComponent* GetStaticMeshComponent() const { return StaticMeshComponent; }

private:
	UPROPERTY()
	TObjectPtr<UStaticMeshComponent> StaticMeshComponent;
};
