// Ready-made render-graph passes.
#pragma once

#include "CoreMinimal.h"
#include "RHIGPUReadback.h"
#include "RenderGraphBuilder.h"

/** The texture, made outside the graph, as a texture the graph's passes use. */
RENDERCORE_API FRDGTextureRef RegisterExternalTexture(FRDGBuilder& GraphBuilder, FRHITexture* Texture, const TCHAR* NameIfUnregistered);

/** Adds a pass that copies the rectangle of the texture (of its slice; the stand-in's textures have one)
 *  into the readback. */
RENDERCORE_API void AddEnqueueCopyPass(FRDGBuilder& GraphBuilder, FRHIGPUTextureReadback* Readback, FRDGTextureRef SourceTexture, FResolveRect Rect = FResolveRect(), uint32 SourceSlice = 0);
