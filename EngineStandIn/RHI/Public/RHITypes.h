// How a surface is read back to the CPU: range compression, cube face, gamma and depth range.
#pragma once

#include "CoreTypes.h"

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

struct FReadSurfaceDataFlags
{
	FReadSurfaceDataFlags(ERangeCompressionMode InCompressionMode = RCM_UNorm, ECubeFace InCubeFace = CubeFace_MAX)
		: CubeFace(InCubeFace)
		, CompressionMode(InCompressionMode)
	{
	}

	ECubeFace GetCubeFace() const { return CubeFace; }
	ERangeCompressionMode GetCompressionMode() const { return CompressionMode; }
	void SetLinearToGamma(bool Value) { bLinearToGamma = Value; }
	bool GetLinearToGamma() const { return bLinearToGamma; }
	void SetOutputStencil(bool Value) { bOutputStencil = Value; }
	bool GetOutputStencil() const { return bOutputStencil; }
	void SetMip(uint8 InMipLevel) { MipLevel = InMipLevel; }
	uint8 GetMip() const { return MipLevel; }
	void SetMaxDepthRange(float Value) { MaxDepthRange = Value; }
	float ComputeNormalizedDepth(float DeviceZ) const { return DeviceZ / MaxDepthRange; }

private:
	ECubeFace CubeFace = CubeFace_MAX;
	ERangeCompressionMode CompressionMode = RCM_UNorm;
	bool bLinearToGamma = true;
	float MaxDepthRange = 16000.0f;
	bool bOutputStencil = false;
	uint8 MipLevel = 0;
};
