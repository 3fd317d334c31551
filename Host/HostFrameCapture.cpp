/*
 * Turns frames of the described sequence into hashed JPEG stills, one per ticker call. Requests
 * queue up until the core ticker calls back; each is then rendered, encoded and hashed in one
 * synchronous step, reported to the listener if it succeeded, and answered through its own
 * callback. The ticker is registered only while there is work, so its handle doubles as the
 * "already scheduled" flag. Queue and handle carry no lock: requests, cancels and ticks belong on
 * one thread.
 */
#include "HostFrameCapture.h"

#include "Dom/JsonObject.h"
#include "HostLog.h"
#include "HostStillRenderer.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

#include <openssl/sha.h>

namespace
{
	// Changing this changes the JPEG bytes and so the picture's hash, but not the content hash,
	// which is taken from the scene text.
	constexpr int32 StillQuality = 90;
}

TSharedRef<FHostFrameCapture> FHostFrameCapture::Create(TSharedRef<const FHostSequence> InSequence)
{
	return MakeShareable(new FHostFrameCapture(MoveTemp(InSequence)));
}

FHostFrameCapture::FHostFrameCapture(TSharedRef<const FHostSequence> InSequence)
	: Sequence(MoveTemp(InSequence))
{
}

FHostFrameCapture::~FHostFrameCapture()
{
	FTSTicker::RemoveTicker(TickHandle);
}

FString FHostFrameCapture::Sha256Hex(TArrayView<const uint8> Bytes)
{
	uint8 Digest[SHA256_DIGEST_LENGTH];
	SHA256(Bytes.GetData(), size_t(Bytes.Num()), Digest);
	static const TCHAR Hex[] = TEXT("0123456789abcdef");
	FString Out;
	for (uint8 Byte : Digest)
	{
		// High half first, so 0xA5 gives "a5"; a leading zero is kept and the result always has 64
		// characters.
		Out.AppendChar(Hex[Byte >> 4]);
		Out.AppendChar(Hex[Byte & 15]);
	}
	return Out;
}

bool FHostFrameCapture::CaptureNow(const FHostSequence& InSequence, int64 Frame, FZizevaCaptureOutput& OutOutput, FString& OutError)
{
	TArray<uint8> Pixels;
	FHostStillRenderer::Render(InSequence, Frame, Pixels);

	IImageWrapperModule& ImageWrapper = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
	TSharedPtr<IImageWrapper> Wrapper = ImageWrapper.CreateImageWrapper(EImageFormat::JPEG);
	if (!Wrapper.IsValid())
	{
		OutError = TEXT("No JPEG image wrapper");
		return false;
	}
	if (!Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), InSequence.StillWidth, InSequence.StillHeight, ERGBFormat::BGRA, 8))
	{
		OutError = TEXT("JPEG encode rejected the pixel buffer");
		return false;
	}
	TArray<uint8> Jpeg(Wrapper->GetCompressed(StillQuality));
	if (Jpeg.Num() == 0)
	{
		OutError = TEXT("JPEG encode produced no bytes");
		return false;
	}

	// What the camera sees: its pose quantised (1 mm, 0.01 degree), its lens and the level.
	const FHostMarker* Marker = InSequence.FindMarkerAt(Frame);
	FHostCameraPose Pose;
	FString CameraName;
	float Focal = 35.0f;
	// Without a marker or its camera, the default pose, the 35 mm lens and an empty camera name
	// stand.
	if (Marker && Marker->bHasCamera)
	{
		Pose = FHostSequence::PoseAt(*Marker, Frame);
		CameraName = Marker->Camera.Name;
		Focal = Marker->Camera.FocalLengthMm;
	}
	// Rounding to whole numbers keeps tiny floating-point differences out of the hash: an X of
	// 123.46 cm is written as 1235, a 35 mm lens as 3500.
	const FString Scene = FString::Printf(TEXT("level=%s\ncamera=%lld,%lld,%lld,%lld,%lld,%lld,%lld\n"), *InSequence.Level,
		int64(FMath::RoundToDouble(Pose.Location.X * 10.0)), int64(FMath::RoundToDouble(Pose.Location.Y * 10.0)), int64(FMath::RoundToDouble(Pose.Location.Z * 10.0)),
		int64(FMath::RoundToDouble(Pose.Rotation.Pitch * 100.0)), int64(FMath::RoundToDouble(Pose.Rotation.Yaw * 100.0)), int64(FMath::RoundToDouble(Pose.Rotation.Roll * 100.0)),
		int64(FMath::RoundToDouble(double(Focal) * 100.0)));
	const FTCHARToUTF8 SceneUtf8(*Scene);

	OutOutput = FZizevaCaptureOutput();
	OutOutput.ContentHash = Sha256Hex(TArrayView<const uint8>(reinterpret_cast<const uint8*>(SceneUtf8.Get()), SceneUtf8.Length()));
	// Must come before the next line, which moves the bytes out of Jpeg.
	OutOutput.PassHashes.Add(TEXT("beauty"), Sha256Hex(Jpeg));
	OutOutput.Passes.Add(TEXT("beauty"), MoveTemp(Jpeg));
	OutOutput.Facts = MakeShared<FJsonObject>();
	OutOutput.Facts->SetStringField(TEXT("level"), InSequence.Level);
	OutOutput.Facts->SetStringField(TEXT("content_hash"), OutOutput.ContentHash);
	OutOutput.Facts->SetStringField(TEXT("camera"), CameraName);
	return true;
}

void FHostFrameCapture::Capture(int64 Frame, int64 EndFrame, TFunction<void(bool, FZizevaCaptureOutput)> Done)
{
	Pending.Add(FPending{Frame, MoveTemp(Done)});
	if (!TickHandle.IsValid())
	{
		TickHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateSP(this, &FHostFrameCapture::HandleTick), 0.0f);
	}
}

void FHostFrameCapture::CancelAll()
{
	// The queue is emptied before any callback runs, so a callback that asks for a new capture
	// adds to the fresh queue, not to the array being walked. The ticker stays registered and ends
	// itself on its next call.
	TArray<FPending> Cancelled = MoveTemp(Pending);
	Pending.Reset();
	for (FPending& Entry : Cancelled)
	{
		if (Entry.Done)
		{
			Entry.Done(false, FZizevaCaptureOutput());
		}
	}
}

bool FHostFrameCapture::HandleTick(float DeltaTime)
{
	// One capture per tick, as a viewport renders one frame at a time.
	if (Pending.Num() == 0)
	{
		TickHandle.Reset();
		return false;
	}
	// Taken off the queue before the callbacks run, so a cancel made from one of them cannot
	// answer this entry twice.
	FPending Entry = MoveTemp(Pending[0]);
	Pending.RemoveAt(0);
	FZizevaCaptureOutput Output;
	FString Error;
	const bool bOk = CaptureNow(*Sequence, Entry.Frame, Output, Error);
	// The listener comes before Done, because Done is given the output by move.
	if (bOk && OnCaptured)
	{
		FRecord Record;
		Record.Frame = Entry.Frame;
		const FHostMarker* Marker = Sequence->FindMarkerAt(Entry.Frame);
		Record.MarkerId = Marker ? Marker->Id : FGuid();
		Record.Bytes = Output.Passes.FindRef(TEXT("beauty")).Num();
		Record.Sha256 = Output.PassHashes.FindRef(TEXT("beauty"));
		Record.Picture = Output.Passes.FindRef(TEXT("beauty"));
		OnCaptured(Record);
	}
	if (!bOk)
	{
		UE_LOG(LogZizevaHost, Warning, TEXT("frame capture failed at %lld: %s"), Entry.Frame, *Error);
	}
	if (Entry.Done)
	{
		Entry.Done(bOk, MoveTemp(Output));
	}
	// Counted again because Done may have queued another frame; the handle was still valid then,
	// so Capture added no second ticker and this one must go on.
	if (Pending.Num() == 0)
	{
		TickHandle.Reset();
		return false;
	}
	return true;
}
