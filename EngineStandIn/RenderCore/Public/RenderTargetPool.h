// The pool of render targets; CreateRenderTarget wraps an existing texture as a pooled target.
#pragma once

#include "CoreMinimal.h"
#include "RendererInterface.h"

RENDERCORE_API TRefCountPtr<IPooledRenderTarget> CreateRenderTarget(FRHITexture* Texture, const TCHAR* Name);
