// A small synthetic renderer standing in for the editor's viewport: it draws what a marker's camera would
// see of a fixed test world (sky, horizon, ground bands and coloured posts around the origin), so that every
// camera pose gives its own, reproducible picture.
#pragma once

#include "CoreMinimal.h"
#include "HostSequence.h"

class FHostStillRenderer
{
public:
	/**
	 * Draws the frame of Sequence at Frame as Width x Height pixels in B, G, R, A order. The camera is the
	 * camera of the marker that holds Frame, at its pose for that frame; without one, a default camera at the
	 * origin looking along +X.
	 */
	static void Render(const FHostSequence& Sequence, int64 Frame, TArray<uint8>& OutBgra);

	/** Draws one camera pose; Progress (0 to 1) fills the strip along the bottom edge. */
	static void RenderPose(const FHostCameraPose& Pose, float FocalLengthMm, float SensorWidthMm, float Progress, int32 Width, int32 Height, TArray<uint8>& OutBgra);
};
