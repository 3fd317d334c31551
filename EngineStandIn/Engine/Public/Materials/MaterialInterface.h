// UMaterialInterface: what a primitive is drawn with (a material or an instance of one).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MaterialInterface.generated.h"

UCLASS(abstract)
class ENGINE_API UMaterialInterface : public UObject
{
	GENERATED_BODY()

public:
	UMaterialInterface(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
