// The object the collector benchmark builds its shapes of: one hard reference, an array of them, and a value.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "CollectGarbageBenchTypes.generated.h"

UCLASS()
class UBenchNode : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY()
	TObjectPtr<UObject> Next;

	UPROPERTY()
	TArray<TObjectPtr<UObject>> Items;

	UPROPERTY()
	int32 Value = 0;
};
