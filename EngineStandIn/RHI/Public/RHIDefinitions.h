// Shader platforms and the rectangle a resolve or copy reads.
#pragma once

#include "CoreTypes.h"

enum EShaderPlatform : uint16
{
	SP_PCD3D_SM5 = 0,
	SP_PCD3D_SM6 = 1,
	SP_VULKAN_SM5 = 2,
	SP_VULKAN_SM6 = 3,
	SP_NumPlatforms = 4,
};

/** A rectangle of a texture (X2, Y2 exclusive); all -1 means the whole texture. */
struct FResolveRect
{
	int32 X1 = -1;
	int32 Y1 = -1;
	int32 X2 = -1;
	int32 Y2 = -1;

	FResolveRect() = default;
	FResolveRect(int32 InX1, int32 InY1, int32 InX2, int32 InY2)
		: X1(InX1)
		, Y1(InY1)
		, X2(InX2)
		, Y2(InY2)
	{
	}

	bool IsValid() const { return X1 >= 0 && Y1 >= 0 && X2 - X1 > 0 && Y2 - Y1 > 0; }
};
