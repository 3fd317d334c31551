// Shader platforms, cube faces and range compression modes.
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

enum ECubeFace : uint32
{
	CubeFace_PosX = 0,
	CubeFace_NegX,
	CubeFace_PosY,
	CubeFace_NegY,
	CubeFace_PosZ,
	CubeFace_NegZ,
	CubeFace_MAX,
};

/** How values outside 0..1 are brought into the range of the output format. */
enum ERangeCompressionMode
{
	/** Clamped to 0..1. */
	RCM_UNorm,
	RCM_SNorm,
	RCM_MinMaxNorm,
	RCM_MinMax,
};
