// Render targets handed out by the renderer's pool.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"
#include "Templates/RefCounting.h"

class IPooledRenderTarget : public FRefCountBase
{
public:
	/** The texture the target renders into. */
	virtual FRHITexture* GetRHI() const = 0;
};
