// Looks at frames of the focused sequence before markers are planned from its camera cuts: one background
// capture job of small stills, each reduced to its mean luma, a perceptual hash and the camera's pose.
// Game thread.
#pragma once

#include "CoreMinimal.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ZizevaLayoutMath.h"

class ISequencer;

class ZizevaLayoutSampler : public TSharedFromThis<ZizevaLayoutSampler>
{
public:
	using FOnSamples = TFunction<void(TArray<ZizevaLayoutMath::FSample>&&)>;

	ZizevaLayoutSampler() = default;
	ZizevaLayoutSampler(const ZizevaLayoutSampler&) = delete;
	ZizevaLayoutSampler& operator=(const ZizevaLayoutSampler&) = delete;
	/** Aborts a run that is still going. */
	~ZizevaLayoutSampler();

	/**
	 * Queues one background capture of the frames (ticks of the focused sequence) at the aspect ratio; the
	 * samples of the frames that came through reach OnDone when the job ends. False, dropping OnDone without
	 * calling it, without a Sequencer or frames. An earlier run is aborted first.
	 */
	bool SampleFrames(const TSharedPtr<ISequencer>& Sequencer, const TArray<int64>& Frames, const FString& AspectRatio, FOnSamples InOnDone);

	/** Stops the run; OnDone gets the samples gathered so far. */
	void Cancel(bool bRestorePlayhead);

	/** Stops the run; OnDone is dropped without being called. */
	void Abort();

	/** A sample of the frame from its "beauty" pass and camera; false when there is no such pass or it does
	 *  not decode. */
	static bool MakeSample(int64 Frame, const TMap<FString, TArray<uint8>>& Passes, const FZizevaCaptureCamera& Camera, ZizevaLayoutMath::FSample& OutSample);

	/** The running capture job; 0 when none. */
	int32 JobId = 0;
	/** In delivery order. */
	TArray<ZizevaLayoutMath::FSample> Samples;
	FOnSamples OnDone;

private:
	void OnFrameCaptured(int32 Frame, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera);
	void OnCaptureDone();
	void Finish();
	/** Mean luma and perceptual hash of an encoded image; false when it does not decode. */
	static bool MeasureBeauty(const TArray<uint8>& Bytes, ZizevaLayoutMath::FSample& Sample);
};
