// The host's frame capture, standing in for the editor's: renders the asked frame with the synthetic
// renderer, encodes it as a JPEG still through the engine's image wrapper module and hashes it, and answers
// on a later tick of the game thread, as the editor's capture does.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "HostSequence.h"
#include "ZizevaSyncTypes.h"

class FHostFrameCapture : public TSharedFromThis<FHostFrameCapture>
{
public:
	/** What one capture produced, for the host's report. */
	struct FRecord
	{
		int64 Frame = 0;
		FGuid MarkerId;
		int32 Bytes = 0;
		FString Sha256;
		TArray<uint8> Picture;
	};

	static TSharedRef<FHostFrameCapture> Create(TSharedRef<const FHostSequence> InSequence);
	~FHostFrameCapture();

	/** The sync service's frame capture: Done is called once, on a later tick. */
	void Capture(int64 Frame, int64 EndFrame, TFunction<void(bool, FZizevaCaptureOutput)> Done);

	/** Answers every capture still waiting with a failure. */
	void CancelAll();

	/** Renders, encodes and hashes one frame at once. */
	static bool CaptureNow(const FHostSequence& Sequence, int64 Frame, FZizevaCaptureOutput& OutOutput, FString& OutError);

	/** Lower-case hexadecimal SHA-256 of Bytes. */
	static FString Sha256Hex(TArrayView<const uint8> Bytes);

	/** Called for every capture that succeeded. */
	TFunction<void(const FRecord&)> OnCaptured;

private:
	explicit FHostFrameCapture(TSharedRef<const FHostSequence> InSequence);
	bool HandleTick(float DeltaTime);

	struct FPending
	{
		int64 Frame = 0;
		TFunction<void(bool, FZizevaCaptureOutput)> Done;
	};

	TSharedRef<const FHostSequence> Sequence;
	TArray<FPending> Pending;
	FTSTicker::FDelegateHandle TickHandle;
};
