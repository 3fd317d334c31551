// How a surface is read back to the CPU (range compression, cube face, gamma and depth range), and the
// rectangles of a texture update.
#pragma once

#include "CoreTypes.h"
#include "RHIDefinitions.h"

class FReadSurfaceDataFlags
{
public:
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

/** A rectangle of a texture update: where it lands in the texture and where it is read in the source. */
struct FUpdateTextureRegion2D
{
	uint32 DestX = 0;
	uint32 DestY = 0;
	int32 SrcX = 0;
	int32 SrcY = 0;
	uint32 Width = 0;
	uint32 Height = 0;

	FUpdateTextureRegion2D() = default;
	FUpdateTextureRegion2D(uint32 InDestX, uint32 InDestY, int32 InSrcX, int32 InSrcY, uint32 InWidth, uint32 InHeight)
		: DestX(InDestX), DestY(InDestY), SrcX(InSrcX), SrcY(InSrcY), Width(InWidth), Height(InHeight)
	{
	}
};
