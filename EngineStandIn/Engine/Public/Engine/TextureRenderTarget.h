// UTextureRenderTarget: the base of textures that the scene renders into.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Texture.h"
#include "TextureRenderTarget.generated.h"

class FTextureRenderTargetResource;

UCLASS(Abstract)
class ENGINE_API UTextureRenderTarget : public UTexture
{
	GENERATED_BODY()

public:
	UTextureRenderTarget(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The render resource as the game thread sees it; null until the resource was made. */
	virtual FTextureRenderTargetResource* GameThread_GetRenderTargetResource() { return nullptr; }

	UPROPERTY()
	float TargetGamma = 0.0f;
};
