// The pure helpers of the clip render: what planning a clip or still render needs, and how rendered files are
// told apart. No engine objects are touched here.
#include "ClipRender/ZizevaClipRenderTypes.h"

#include "Misc/Paths.h"
#include "Capture/ZizevaFrameCapture.h"

DEFINE_LOG_CATEGORY(LogZizevaClipRender);

namespace
{
	/** The part of the file's base name after its last dot; empty without a dot. */
	FString PassToken(const FString& File)
	{
		const FString Base = FPaths::GetBaseFilename(File);
		int32 Dot = INDEX_NONE;
		return Base.FindLastChar(TEXT('.'), Dot) ? Base.Mid(Dot + 1) : FString();
	}

	bool AllDigits(const FString& Text)
	{
		if (Text.IsEmpty())
		{
			return false;
		}
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			if (Char < TEXT('0') || Char > TEXT('9'))
			{
				return false;
			}
		}
		return true;
	}

	/** The decimal value of digits, or -1 when it passes int32. */
	int64 DigitsValue(const FString& Digits)
	{
		int64 Value = 0;
		for (int32 Index = 0; Index < Digits.Len(); ++Index)
		{
			Value = Value * 10 + (Digits[Index] - TEXT('0'));
			if (Value > MAX_int32)
			{
				return -1;
			}
		}
		return Value;
	}
}

namespace ZizevaClipRender
{
	FGuid StillIdentity(const FGuid& MarkerId, const FGuid& KeyId)
	{
		return KeyId.IsValid() ? KeyId : MarkerId;
	}

	FString StillRenderKey(const FZizevaDeliveredStill& Still, const FZizevaCaptureSwitches& Switches)
	{
		return FString::Printf(TEXT("%lld|%s|f%dm%dd%d"), (long long)Still.Frame, *Still.ContentHash, Switches.bFade ? 1 : 0, Switches.bMotionBlur ? 1 : 0,
			Switches.bDepthOfField ? 1 : 0);
	}

	FIntPoint ClipOutputSize(const FString& AspectRatio, int32 LongEdge, float CameraAspect, EZizevaCaptureAspectPolicy Policy)
	{
		return ZizevaFrameCapture::ComputeCaptureLayout(AspectRatio, LongEdge, CameraAspect, Policy).OutputSize;
	}

	int32 ConvertFrame(int32 Frame, FFrameRate From, FFrameRate To, bool bFloor)
	{
		if (From == To)
		{
			return Frame;
		}
		const FFrameTime Time = FFrameRate::TransformTime(FFrameTime(FFrameNumber(Frame)), From, To);
		return Time.GetFrame().Value + (!bFloor && Time.GetSubFrame() >= 0.5f ? 1 : 0);
	}

	FString FindRenderedOutput(const TArray<FString>& Files, EZizevaClipPass Pass)
	{
		const TCHAR* Sought = Pass == EZizevaClipPass::Matte ? TEXT("FinalImageZizevaMatte") : Pass == EZizevaClipPass::Clay ? TEXT("LightingOnly") : TEXT("FinalImage");
		FString Fallback;
		for (const FString& File : Files)
		{
			const FString Extension = FPaths::GetExtension(File).ToLower();
			if (Extension != TEXT("mp4") && Extension != TEXT("mov"))
			{
				continue;
			}
			const FString Token = PassToken(File);
			if (Token.Equals(Sought, ESearchCase::IgnoreCase))
			{
				return File;
			}
			if (Pass == EZizevaClipPass::Beauty && Fallback.IsEmpty() && !Token.Contains(TEXT("ZizevaMatte"), ESearchCase::IgnoreCase)
				&& !Token.StartsWith(TEXT("LightingOnly"), ESearchCase::IgnoreCase))
			{
				Fallback = File;
			}
		}
		return Fallback;
	}

	FString StillClipMismatch(bool bLetterboxOrCrop, FIntPoint StillSize, FIntPoint ClipSize)
	{
		if (bLetterboxOrCrop)
		{
			return TEXT("the Letterbox and Crop policies frame the clip differently from the still");
		}
		if (StillSize == ClipSize)
		{
			return FString();
		}
		return FString::Printf(TEXT("the still is %dx%d and the clip is %dx%d"), StillSize.X, StillSize.Y, ClipSize.X, ClipSize.Y);
	}

	TArray<FZizevaExactStillTarget> ExactStillTargets(const FZizevaMarker& Marker)
	{
		TArray<FZizevaExactStillTarget> Targets;
		FZizevaExactStillTarget& Still = Targets.AddDefaulted_GetRef();
		Still.Frame = Marker.StillFrame();
		const FZizevaMarkerKey* StillKey = Marker.StillKey();
		for (const FZizevaMarkerKey& Key : Marker.Keys)
		{
			if (&Key == StillKey || Key.Frame < Marker.Frame || Key.Frame >= Marker.EndFrame)
			{
				continue;
			}
			FZizevaExactStillTarget& Target = Targets.AddDefaulted_GetRef();
			Target.KeyId = Key.Id;
			Target.Frame = Key.Frame;
		}
		return Targets;
	}

	FString ClipLabel(const FString& Name, const FGuid& MarkerId)
	{
		return Name.IsEmpty() ? MarkerId.ToString(EGuidFormats::DigitsWithHyphens) : Name;
	}

	TArray<TArray<FZizevaPlannedStill>> PlanStillJobs(TConstArrayView<FZizevaPlannedStill> Stills)
	{
		TArray<FZizevaPlannedStill> Kept;
		for (const FZizevaPlannedStill& Still : Stills)
		{
			if (Still.Size.X <= 0 || Still.Size.Y <= 0)
			{
				continue;
			}
			const FGuid Identity = StillIdentity(Still.MarkerId, Still.KeyId);
			Kept.RemoveAll([&Identity](const FZizevaPlannedStill& Earlier) { return StillIdentity(Earlier.MarkerId, Earlier.KeyId) == Identity; });
			Kept.Add(Still);
		}

		TArray<TArray<FZizevaPlannedStill>> Jobs;
		TArray<FIntPoint> Sizes;
		for (const FZizevaPlannedStill& Still : Kept)
		{
			int32 Job = Sizes.IndexOfByKey(Still.Size);
			if (Job == INDEX_NONE)
			{
				Job = Sizes.Add(Still.Size);
				Jobs.AddDefaulted();
			}
			Jobs[Job].Add(Still);
		}
		return Jobs;
	}

	FString FindExactStillFile(const TArray<FString>& FileNames, int32 Frame)
	{
		for (const FString& Name : FileNames)
		{
			if (FPaths::GetExtension(Name).ToLower() != TEXT("png"))
			{
				continue;
			}
			TArray<FString> Parts;
			FPaths::GetBaseFilename(Name).ParseIntoArray(Parts, TEXT("."), true);
			if (Parts.Num() < 2 || !AllDigits(Parts.Last()) || DigitsValue(Parts.Last()) != (int64)Frame)
			{
				continue;
			}
			if (Parts.Num() == 2 || (Parts.Num() == 3 && Parts[1].Equals(TEXT("FinalImage"), ESearchCase::IgnoreCase)))
			{
				return Name;
			}
		}
		return FString();
	}

	bool EncodeExactStill(TArray<uint8>& Still, EZizevaStillFormat Format, FString& OutError)
	{
		// Only a picture that decodes whole stands in for a still: a file cut short can still carry a whole header.
		TArray<FColor> Pixels;
		FIntPoint Size;
		if (!ZizevaFrameCapture::DecodePng(Still, Pixels, Size, OutError))
		{
			return false;
		}
		if (Format != EZizevaStillFormat::Jpeg)
		{
			return true;
		}
		TArray<uint8> Jpeg;
		FString Error;
		if (!ZizevaFrameCapture::EncodeOpaqueJpeg(MoveTemp(Pixels), Size, Jpeg, Error))
		{
			UE_LOG(LogZizevaClipRender, Warning, TEXT("An exact still stays a PNG: %s"), *Error);
			return true;
		}
		Still = MoveTemp(Jpeg);
		return true;
	}
}
