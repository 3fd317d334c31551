// Pixel formats of textures.
#pragma once

#include "CoreTypes.h"

enum EPixelFormat : uint8
{
	PF_Unknown = 0,
	PF_A32B32G32R32F = 1,
	PF_B8G8R8A8 = 2,
	PF_G8 = 3,
	PF_R8G8B8A8 = 37,
};

/** Bytes per pixel of the uncompressed formats above; 0 for others. */
inline int32 GetPixelFormatBytes(EPixelFormat Format)
{
	switch (Format)
	{
	case PF_A32B32G32R32F: return 16;
	case PF_B8G8R8A8: return 4;
	case PF_R8G8B8A8: return 4;
	case PF_G8: return 1;
	default: return 0;
	}
}
