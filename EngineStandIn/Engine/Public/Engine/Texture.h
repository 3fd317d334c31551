// UTexture: the base of textures. Here there is no renderer: a texture's render resource is only counted.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Texture.generated.h"

UCLASS(Abstract)
class ENGINE_API UTexture : public UObject
{
	GENERATED_BODY()

public:
	UTexture(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Rebuilds the render resource from the texture's data. */
	virtual void UpdateResource();

	/** How many times the render resource was rebuilt (what a renderer would upload). */
	int32 GetResourceUpdateCount() const { return ResourceUpdateCount; }

private:
	int32 ResourceUpdateCount = 0;
};
