#include "Capture/ZizevaLayoutSampler.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "ISequencer.h"
#include "Modules/ModuleManager.h"
#include "ZizevaFrameAnalysis.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaProjectSettings.h"

namespace
{
	/** The long edge of the sampled stills, pixels. */
	constexpr int32 SampleLongEdge = 384;
}

ZizevaLayoutSampler::~ZizevaLayoutSampler()
{
	Abort();
}

bool ZizevaLayoutSampler::SampleFrames(const TSharedPtr<ISequencer>& Sequencer, const TArray<int64>& Frames, const FString& AspectRatio, FOnSamples InOnDone)
{
	Abort();
	if (!Sequencer.IsValid() || Frames.IsEmpty())
	{
		return false;
	}

	FZizevaCaptureSettings Settings;
	Settings.AspectRatio = AspectRatio;
	Settings.LongEdge = SampleLongEdge;
	Settings.AspectPolicy = uint8(EZizevaCaptureAspectPolicy::Crop);
	Settings.SettleTicks = UZizevaProjectSettings::Get()->CaptureSettleTicks;
	Settings.bObjectList = false;
	Settings.bBackground = true;
	TArray<int32> CaptureFrames;
	CaptureFrames.Reserve(Frames.Num());
	for (const int64 Frame : Frames)
	{
		CaptureFrames.Add(int32(uint32(uint64(Frame) & 0xFFFFFFFFu)));
	}

	Samples.Reset();
	OnDone = MoveTemp(InOnDone);
	const TWeakPtr<ZizevaLayoutSampler> WeakSampler = AsShared();
	JobId = FZizevaFrameCapture::Get().EnqueueSampleCapture(
		Sequencer, CaptureFrames, Settings,
		[WeakSampler](int32 Frame, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)
		{
			if (const TSharedPtr<ZizevaLayoutSampler> Sampler = WeakSampler.Pin())
			{
				Sampler->OnFrameCaptured(Frame, bOk, Payload, Camera);
			}
		},
		[WeakSampler]()
		{
			if (const TSharedPtr<ZizevaLayoutSampler> Sampler = WeakSampler.Pin())
			{
				Sampler->OnCaptureDone();
			}
		});
	return true;
}

void ZizevaLayoutSampler::Cancel(bool bRestorePlayhead)
{
	if (JobId != 0)
	{
		FZizevaFrameCapture::Get().CancelJob(JobId, bRestorePlayhead);
		JobId = 0;
	}
	Finish();
}

void ZizevaLayoutSampler::Abort()
{
	if (JobId != 0)
	{
		FZizevaFrameCapture::Get().CancelJob(JobId, true);
		JobId = 0;
	}
	OnDone = nullptr;
	Samples.Empty();
}

void ZizevaLayoutSampler::OnFrameCaptured(int32 Frame, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera)
{
	if (!bOk)
	{
		return;
	}
	ZizevaLayoutMath::FSample Sample;
	if (MakeSample(Frame, Payload.Passes, Camera, Sample))
	{
		Samples.Add(Sample);
	}
}

void ZizevaLayoutSampler::OnCaptureDone()
{
	JobId = 0;
	Finish();
}

void ZizevaLayoutSampler::Finish()
{
	FOnSamples Callback = MoveTemp(OnDone);
	OnDone = nullptr;
	TArray<ZizevaLayoutMath::FSample> Gathered = MoveTemp(Samples);
	Samples.Reset();
	if (Callback)
	{
		Callback(MoveTemp(Gathered));
	}
}

bool ZizevaLayoutSampler::MakeSample(int64 Frame, const TMap<FString, TArray<uint8>>& Passes, const FZizevaCaptureCamera& Camera, ZizevaLayoutMath::FSample& OutSample)
{
	OutSample = ZizevaLayoutMath::FSample();
	OutSample.Frame = Frame;
	const TArray<uint8>* Beauty = nullptr;
	for (const TPair<FString, TArray<uint8>>& Pass : Passes)
	{
		if (Pass.Key.Equals(TEXT("beauty"), ESearchCase::IgnoreCase))
		{
			Beauty = &Pass.Value;
			break;
		}
	}
	if (!Beauty || !MeasureBeauty(*Beauty, OutSample))
	{
		return false;
	}
	OutSample.bHasCamera = !Camera.bFromViewport;
	if (OutSample.bHasCamera)
	{
		OutSample.Location = Camera.Location;
		OutSample.Rotation = Camera.Rotation;
		OutSample.FieldOfView = Camera.FieldOfView;
	}
	return true;
}

bool ZizevaLayoutSampler::MeasureBeauty(const TArray<uint8>& Bytes, ZizevaLayoutMath::FSample& Sample)
{
	if (Bytes.IsEmpty())
	{
		return false;
	}
	IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	const EImageFormat Format = ImageWrapperModule.DetectImageFormat(Bytes.GetData(), Bytes.Num());
	if (Format == EImageFormat::Invalid)
	{
		return false;
	}
	const TSharedPtr<IImageWrapper> Wrapper = ImageWrapperModule.CreateImageWrapper(Format);
	TArray64<uint8> Raw;
	if (!Wrapper.IsValid() || !Wrapper->SetCompressed(Bytes.GetData(), Bytes.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw))
	{
		return false;
	}
	const int64 Width = Wrapper->GetWidth();
	const int64 Height = Wrapper->GetHeight();
	if (Width <= 0 || Height <= 0 || Width * Height * 4 != Raw.Num())
	{
		return false;
	}
	const TArrayView<const FColor> Pixels(reinterpret_cast<const FColor*>(Raw.GetData()), int32(Width * Height));
	Sample.MeanLuma = ZizevaFrameAnalysis::MeanLuma(Pixels);
	Sample.bHasHash = ZizevaFrameAnalysis::PerceptualHash(Pixels, FIntPoint(int32(Width), int32(Height)), Sample.Hash);
	return Sample.MeanLuma >= 0.f;
}
