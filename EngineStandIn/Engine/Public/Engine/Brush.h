// ABrush: a piece of level geometry built from a brush shape (volumes and BSP).
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Brush.generated.h"

UCLASS()
class ENGINE_API ABrush : public AActor
{
	GENERATED_BODY()

public:
	ABrush(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
