// The object ids of a captured still: the measurement passes that find which candidates really show and
// where, the depth match of priority candidates that draw no stencil, and the helpers that bring the maps
// of those steps into the delivered frame. Game thread; the passes and the depth match block on readbacks.
#pragma once

#include "Containers/BitArray.h"
#include "CoreMinimal.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ObjectIds/ZizevaObjectIdsGeometry.h"

class FZizevaStencilScope;
class UMaterial;
class USceneCaptureComponent2D;
class UTextureRenderTarget2D;
struct FZizevaGatherResult;

/** What the measurement passes found. */
struct FZizevaObjectIdMeasurement
{
	/** The stencil map of the last pass that read back as one, row by row; empty when no pass did. */
	TArray<uint8> Pixels;
	FIntPoint Size = FIntPoint(0, 0);
	/** The pass id of each candidate in that pass. */
	TArray<int32> Ids;
	/** Passes that read back as stencil maps, 0 to 3. */
	int32 Passes = 0;
	/** The share of the last map's pixels that show background where an unmeasured candidate could draw. */
	double UnclaimedShare = 0.0;
};

/** The scene depth and, per matched candidate, the pixels where its own surface is the scene's nearest. */
struct FZizevaDepthMatchResult
{
	/** 0 x 0 when nothing was matched. */
	FIntPoint Size = FIntPoint(0, 0);
	/** cm per pixel, row by row. */
	TArray<float> SceneDepth;
	/** One per matched candidate, in the order asked for; one bit per scene-depth pixel. */
	TArray<TBitArray<>> Masks;
};

namespace ZizevaFrameCapture
{
	/** The longest a blocking readback of the object-id steps is waited for, seconds. */
	inline constexpr double ObjectIdReadbackLimit = 10.0;

	/**
	 * Renders the object-id pass up to three times into the target, through the scope's stencil values: the
	 * first pass draws the best-placed candidates, each further pass gives the ids of what showed too little
	 * to candidates that can still claim background. Measures the candidates of the gather result and, when
	 * asked, records the pixel owners. A pass that does not read back as a stencil map ends the passes.
	 */
	void MeasureObjectIds(FZizevaObjectIdMeasurement& Out, USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const FIntRect& Rect, UMaterial* IdMaterial,
		FZizevaGatherResult& Gather, FZizevaStencilScope& Scope, const FZizevaDepthGrid& Prior, bool bSubjectsFirst, float MinListedShare, TArray<uint16>* OwnerMap);

	/**
	 * Renders the scene depth, then each listed candidate's primitives alone, and marks per candidate the pixels
	 * where its own depth is the scene's depth (a pixel goes to the first candidate that matches it). The
	 * component is left as it was. Empty without component, target or candidates, or when the scene depth
	 * does not read back.
	 */
	FZizevaDepthMatchResult DepthMatch(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const FIntRect& Rect, const FZizevaGatherResult& Gather, const TArray<int32>& Candidates);

	/** The depth grid of a scene-depth readback (64 x 27 cells), with the read-back depths; an unusable grid
	 *  when the readback has no depths. */
	FZizevaDepthGrid BuildDepthPrior(const TSharedPtr<FReadbackState>& Readback, TArray<float>& OutDepth);

	/** A map of the layout's output size filled with Fill, with the source rows copied into the layout's
	 *  destination rect (clipped to the source and the rect). */
	void PlaceMap(TConstArrayView<uint16> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, uint16 Fill, TArray<uint16>& Out);
	void PlaceMap(TConstArrayView<float> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, float Fill, TArray<float>& Out);
}
