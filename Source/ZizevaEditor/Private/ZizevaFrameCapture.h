// Frame capture: the framing of pictures, the settings of a sync still, the readback helpers and the facts
// of a captured frame. Free functions; the framing and facts functions are pure and reentrant.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaCaptureTypes.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaCapture, Log, All);

enum class EImageFormat : int8;
class AActor;
class FJsonObject;
class ISequencer;
class UCameraComponent;
struct FPostProcessSettings;

namespace ZizevaFrameCapture
{
	// Framing

	/** Width / height of "W:H" or of a plain ratio such as "2.39"; 16/9 for anything unreadable or not positive. */
	float ParseAspectRatio(const FString& Text);

	/**
	 * The framing of a picture of the project aspect at the long edge (clamped to 16..8192) for a camera of
	 * that aspect (0 or less: none known) under the policy. Every output size is even and at least 2.
	 */
	FZizevaCaptureLayout ComputeCaptureLayout(const FString& AspectText, int32 LongEdge, float CameraAspect, EZizevaCaptureAspectPolicy Policy);

	/** The largest frame near the long edge of the camera aspect that Movie Render Queue renders without a bar. */
	FIntPoint NativeSize(float CameraAspect, int32 LongEdge);

	/** A frame of that size shows a camera of that aspect edge to edge in Movie Render Queue. */
	bool RendersWithoutBar(FIntPoint FrameSize, float CameraAspect);

	/**
	 * The part of the delivered image a world box covers through a camera of that horizontal field of view
	 * (degrees), as output fractions (0..1, y down). False, leaving OutRect alone, for an invalid box, a
	 * degenerate layout, a box not more than 1 unit in front of the camera or one wholly outside the frame.
	 */
	bool ProjectBounds(const FBox& Box, const FVector& CameraLocation, const FRotator& CameraRotation, float FovDegrees, const FZizevaCaptureLayout& Layout, FBox2D& OutRect);

	// Cameras of the sequence

	/** Moves Sequencer to the global time (no snapping), evaluates, and brings animated poses up to it. */
	void SeekSequencer(const TSharedPtr<ISequencer>& Sequencer, FFrameTime Time);

	/** The camera component of the camera-cut camera at Sequencer's current time, or null; OutActor is the
	 *  actor bound to the cut (also when it has no camera component), else null. */
	UCameraComponent* FindCutCamera(const TSharedPtr<ISequencer>& Sequencer, AActor*& OutActor);

	/** The aspect ratio of the camera-cut camera at the global frame, 0 when none is shown there. Sequencer
	 *  is moved there for the reading and back to the time it had. */
	float GetCameraAspectRatioAt(const TSharedPtr<ISequencer>& Sequencer, int32 Frame);

	// Settings of a sync still

	/** The request of a sync still from the project settings and the focused sequence's switches. */
	FZizevaCaptureSettings MakeCaptureSettings(const FString& AspectRatio);

	/** The anti-aliasing and warm-up of a still's captures for the renderer (an EZizevaStillRenderer byte). */
	FZizevaStillAntiAliasing ChooseStillAntiAliasing(uint8 Renderer, int32 WarmUpCaptures);

	/** The temporal weight of the Index-th capture of a series, so that the series averages evenly. */
	float TaaCurrentFrameWeight(int32 Index);

	/** 1 and 2 as they are; anything else 0. */
	uint8 ToCaptureEnum(uint8 Value);

	// Pixels

	/** Copies Size.Y rows of Size.X pixels from rows Pitch bytes apart into tight rows; empty on bad input. */
	void UnpackRows(const uint8* Source, int32 Pitch, int32 BytesPerPixel, FIntPoint Size, TArray<uint8>& Out);

	// Encoding

	/**
	 * Turns the read-back pixels of a captured frame into its delivered passes with their hashes, the listed
	 * objects of its facts with their boxes, and sets bIsEncoded last. Without beauty pixels the frame fails
	 * and nothing else is encoded. Any thread; the record must be valid and touched by nobody else meanwhile.
	 */
	void EncodePass(const TSharedPtr<FZizevaCaptureResult>& Record);

	/** B, G, R, A pixels of that size compressed in the format at the quality; OutBytes is left alone on failure. */
	bool EncodeImage(const TArray<FColor>& Pixels, FIntPoint Size, EImageFormat Format, int32 Quality, TArray<uint8>& OutBytes, FString& OutError);

	/** EncodeImage as JPEG at quality 95. */
	bool EncodeJpeg(const TArray<FColor>& Pixels, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError);

	/** EncodeImage as PNG at zlib level 3. */
	bool EncodePng(const TArray<FColor>& Pixels, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError);

	/** One 8-bit grey byte per pixel as PNG at zlib level 3. */
	bool EncodeGreyPng(const TArray<uint8>& Grey, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError);

	/** Scene depths (cm) to grey: the nearest surface 0, the farthest 255; sky, background and unreadable
	 *  samples (not finite, 0 or below, 1e6 or above) 255, without stretching the range. */
	void NormaliseDepth(TConstArrayView<float> Depths, TArray<uint8>& OutGrey);

	/** Whether the pass is written as JPEG: only "beauty" and "clay" (any case), and only when JPEG is asked for. */
	bool UsesJpeg(const FString& Pass, bool bJpeg);

	/** A PNG re-encoded as an opaque JPEG at quality 95. */
	bool TranscodePngToJpeg(const TArray<uint8>& Png, TArray<uint8>& OutJpeg, FString& OutError);

	// Object-id maps

	/** At most half of the values are foreign to a map whose highest given id is MaxId; an empty map is one. */
	bool IsStencilMap(const TArray<uint8>& Ids, int32 MaxId);

	/**
	 * The facts' object list from the final id map: ids 1..254 only; with a map, the objects it shows by
	 * coverage, largest first; without one, all by id with coverage 0. At most 254; a parent that is not
	 * listed (or the object itself) reads 0.
	 */
	void ListObjects(TConstArrayView<uint8> Ids, TArray<FZizevaFactsObject>& Objects);

	/** 256 boxes, one per stencil value, as output fractions of the layout's frame (the map stretched over
	 *  its destination rect); a value that does not occur, and 0 always, has an invalid box. */
	void ComputeStencilBoxes(TConstArrayView<uint8> Ids, FIntPoint Size, const FZizevaCaptureLayout& Layout, TArray<FBox2D>& OutBoxes);

	/** Writes Value at every set bit of the mask that lies inside the map. */
	void PaintMask(TArray<uint8>& Map, const TBitArray<>& Mask, uint8 Value);
	void PaintMask(TArray<uint16>& Map, const TBitArray<>& Mask, uint16 Value);

	// Hashes

	/** SHA-256 of the bytes as 64 lower-case hexadecimal characters. */
	FString Sha256Hex(TConstArrayView<uint8> Bytes);

	// Facts

	/** The facts as the one facts JSON of the plugin; never null. */
	TSharedPtr<FJsonObject> BuildFactsJson(const FZizevaCaptureFacts& Facts);

	/** The picture area of a letterboxed layout, output fractions; unset for a frame without bars. */
	TOptional<FBox2D> ImageRectOf(const FZizevaCaptureLayout& Layout);

	/** Focus distance (metres) and f-stop of the view's post-process settings; 0 for what they do not set. */
	void ReadFocusFacts(const FPostProcessSettings& Settings, FZizevaCameraFacts& Camera);
}
