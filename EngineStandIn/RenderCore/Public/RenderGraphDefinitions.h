// Types of the render graph.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

enum class ERDGBuilderFlags
{
	None = 0,
	Parallel = 1,
};

enum class ERDGPassFlags : uint16
{
	None = 0,
	Raster = 1 << 0,
	Compute = 1 << 1,
	Copy = 1 << 3,
	Readback = Copy | (1 << 4),
	NeverCull = 1 << 5,
};

enum class ERDGTextureFlags : uint8
{
	None = 0,
};

/** A texture known to a graph. */
class RENDERCORE_API FRDGTexture
{
public:
	FRDGTexture(const TCHAR* InName, FRHITexture* InTexture)
		: Name(InName)
		, Texture(InTexture)
	{
	}

	FRHITexture* GetRHI() const { return Texture; }
	const TCHAR* GetName() const { return Name; }

private:
	const TCHAR* Name;
	FTextureRHIRef Texture;
};

using FRDGTextureRef = FRDGTexture*;
