// Encoding of a captured frame: the read-back pixels of each pass placed into the delivered frame (letterbox
// bars filled per pass), encoded as JPEG or PNG through the engine's image wrapper, and hashed. The encoders
// keep no state and run on any thread once the image wrapper module is loaded (LoadImageWrapperModule, on the
// game thread); EncodePass runs on a worker task for one frame record.
#include "Capture/ZizevaFrameCapture.h"

#include "HAL/PlatformTime.h"
#include "HAL/UnrealMemory.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "Capture/ZizevaCaptureReadback.h"

#include <algorithm>

namespace
{
	const FName ImageWrapperName(TEXT("ImageWrapper"));
	constexpr int32 JpegQuality = 95;
	/** zlib level 3: PNG passes favour speed over size. */
	constexpr int32 PngQuality = -3;

	/**
	 * The image wrapper module. Modules are loaded on the game thread only (the editor module loads this one
	 * when it starts); a worker gets the loaded module and finds none when nothing loaded it.
	 */
	IImageWrapperModule* ImageWrappers()
	{
		if (IsInGameThread())
		{
			return FModuleManager::LoadModulePtr<IImageWrapperModule>(ImageWrapperName);
		}
		return FModuleManager::GetModulePtr<IImageWrapperModule>(ImageWrapperName);
	}

	const TCHAR* FormatName(EImageFormat Format)
	{
		return Format == EImageFormat::JPEG ? TEXT("JPEG") : TEXT("PNG");
	}

	/** The raw image handed to a new wrapper of the format and compressed; Buffer names it in the errors
	 *  ("pixel" or "grey"). OutBytes is replaced only on success. */
	bool EncodeRaw(const void* Data, int64 NumBytes, FIntPoint Size, ERGBFormat Layout, EImageFormat Format, int32 Quality, const TCHAR* Buffer,
		TArray<uint8>& OutBytes, FString& OutError)
	{
		IImageWrapperModule* Module = ImageWrappers();
		const TSharedPtr<IImageWrapper> Wrapper = Module ? Module->CreateImageWrapper(Format) : nullptr;
		if (!Wrapper.IsValid())
		{
			OutError = FString::Printf(TEXT("No %s image wrapper"), FormatName(Format));
			return false;
		}
		if (!Wrapper->SetRaw(Data, NumBytes, Size.X, Size.Y, Layout, 8))
		{
			OutError = FString::Printf(TEXT("%s encode rejected the %s buffer"), FormatName(Format), Buffer);
			return false;
		}
		TArray64<uint8> Compressed = Wrapper->GetCompressed(Quality);
		if (Compressed.IsEmpty())
		{
			OutError = FString::Printf(TEXT("%s encode produced no bytes"), FormatName(Format));
			return false;
		}
		OutBytes = TArray<uint8>(MoveTemp(Compressed));
		return true;
	}

	/**
	 * Output = the layout's output size, the source rows copied into its destination rect (only as much as both
	 * the source and the rect hold; nothing outside the output is written) and Fill everywhere else. Each output
	 * element is written once.
	 */
	template <typename ElementType>
	void Letterbox(TConstArrayView<ElementType> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, ElementType Fill, TArray<ElementType>& Output)
	{
		const int32 OutW = FMath::Max(Layout.OutputSize.X, 0);
		const int32 OutH = FMath::Max(Layout.OutputSize.Y, 0);
		Output.SetNumUninitialized(OutW * OutH);
		ElementType* Out = Output.GetData();

		const FIntRect& Dest = Layout.DestRect;
		int32 Rows = 0;
		int32 Columns = 0;
		if (SourceSize.X > 0 && SourceSize.Y > 0 && Dest.Min.X >= 0 && Dest.Min.Y >= 0)
		{
			// A rect reaching past the output or a short source is clipped rather than overrun.
			Rows = FMath::Min3(SourceSize.Y, Dest.Max.Y - Dest.Min.Y, FMath::Min(OutH - Dest.Min.Y, Source.Num() / SourceSize.X));
			Columns = FMath::Min3(SourceSize.X, Dest.Max.X - Dest.Min.X, OutW - Dest.Min.X);
		}
		if (Rows < 1 || Columns < 1)
		{
			Rows = 0;
			Columns = 0;
		}
		const int32 FirstRow = Rows > 0 ? Dest.Min.Y : OutH;
		const int32 Left = Rows > 0 ? Dest.Min.X : 0;
		for (int32 Y = 0; Y < OutH; ++Y)
		{
			ElementType* Line = Out + (int64)Y * OutW;
			const int32 SourceRow = Y - FirstRow;
			if (SourceRow < 0 || SourceRow >= Rows)
			{
				std::fill(Line, Line + OutW, Fill);
				continue;
			}
			std::fill(Line, Line + Left, Fill);
			FMemory::Memcpy(Line + Left, Source.GetData() + (int64)SourceRow * SourceSize.X, sizeof(ElementType) * Columns);
			std::fill(Line + Left + Columns, Line + OutW, Fill);
		}
	}

	void LetterboxColor(TConstArrayView<FColor> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, FColor Fill, TArray<FColor>& Output)
	{
		Letterbox<FColor>(Source, SourceSize, Layout, Fill, Output);
	}

	void LetterboxGrey(TConstArrayView<uint8> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, uint8 Fill, TArray<uint8>& Output)
	{
		Letterbox<uint8>(Source, SourceSize, Layout, Fill, Output);
	}

	/** The colour pass of the readback as delivered: opaque pixels in the letterboxed frame, encoded. */
	bool EncodeColorPass(const FZizevaCaptureResult& Result, int32 NumPixels, const FZizevaCaptureLayout& Layout, const TSharedPtr<FReadbackState>& Readback,
		bool bJpeg, TArray<uint8>& OutBytes, FString& OutError)
	{
		// The readback's bytes are B, G, R, A pixels already. JPEG has no alpha, so a frame without bars goes to
		// the encoder as it was read back; otherwise the canvas is made opaque in one pass (bars are).
		const FIntRect Whole(0, 0, Layout.OutputSize.X, Layout.OutputSize.Y);
		if (bJpeg && Result.ReadSize == Layout.OutputSize && Layout.DestRect == Whole)
		{
			return EncodeRaw(Readback->Pixels.GetData(), (int64)NumPixels * 4, Layout.OutputSize, ERGBFormat::BGRA, EImageFormat::JPEG, JpegQuality, TEXT("pixel"),
				OutBytes, OutError);
		}
		const TConstArrayView<FColor> Pixels(reinterpret_cast<const FColor*>(Readback->Pixels.GetData()), NumPixels);
		TArray<FColor> Canvas;
		LetterboxColor(Pixels, Result.ReadSize, Layout, FColor(0, 0, 0, 255), Canvas);
		if (!bJpeg)
		{
			for (FColor& Pixel : Canvas)
			{
				Pixel.A = 255;
			}
		}
		return ZizevaFrameCapture::EncodeImage(Canvas, Layout.OutputSize, bJpeg ? EImageFormat::JPEG : EImageFormat::PNG, bJpeg ? JpegQuality : PngQuality,
			OutBytes, OutError);
	}

	/** Width x height of the size; 0 when either is not positive or the count passes what a pixel array holds. */
	int32 PixelCountOf(FIntPoint Size)
	{
		const int64 Count = (int64)Size.X * Size.Y;
		return Size.X > 0 && Size.Y > 0 && Count <= (int64)(MAX_int32 / 16) ? (int32)Count : 0;
	}

	/** The grey canvas of the pass encoded into the payload under Pass; a warning with Failure otherwise. */
	void EncodeGreyPass(FZizevaCaptureResult& Result, const TCHAR* Pass, const TArray<uint8>& Canvas, const TCHAR* Failure)
	{
		TArray<uint8> Bytes;
		FString Error;
		if (ZizevaFrameCapture::EncodeGreyPng(Canvas, Result.Layout.OutputSize, Bytes, Error))
		{
			Result.Payload.Passes.Add(Pass, MoveTemp(Bytes));
		}
		else
		{
			UE_LOG(LogZizevaCapture, Warning, TEXT("%s: %s"), Failure, *Error);
		}
	}
}

namespace ZizevaFrameCapture
{
	bool EncodeImage(const TArray<FColor>& Pixels, FIntPoint Size, EImageFormat Format, int32 Quality, TArray<uint8>& OutBytes, FString& OutError)
	{
		return EncodeRaw(Pixels.GetData(), (int64)Pixels.Num() * sizeof(FColor), Size, ERGBFormat::BGRA, Format, Quality, TEXT("pixel"), OutBytes, OutError);
	}

	bool EncodeJpeg(const TArray<FColor>& Pixels, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError)
	{
		return EncodeImage(Pixels, Size, EImageFormat::JPEG, JpegQuality, OutBytes, OutError);
	}

	bool EncodePng(const TArray<FColor>& Pixels, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError)
	{
		return EncodeImage(Pixels, Size, EImageFormat::PNG, PngQuality, OutBytes, OutError);
	}

	bool EncodeGreyPng(const TArray<uint8>& Grey, FIntPoint Size, TArray<uint8>& OutBytes, FString& OutError)
	{
		return EncodeRaw(Grey.GetData(), Grey.Num(), Size, ERGBFormat::Gray, EImageFormat::PNG, PngQuality, TEXT("grey"), OutBytes, OutError);
	}

	void NormaliseDepth(TConstArrayView<float> Depths, TArray<uint8>& OutGrey)
	{
		auto IsValidDepth = [](float Depth) { return FMath::IsFinite(Depth) && Depth > 0.0f && Depth < 1.0e6f; };

		float Min = TNumericLimits<float>::Max();
		float Max = TNumericLimits<float>::Lowest();
		for (const float Depth : Depths)
		{
			if (IsValidDepth(Depth))
			{
				Min = FMath::Min(Min, Depth);
				Max = FMath::Max(Max, Depth);
			}
		}
		const float Range = Max > Min ? Max - Min : 0.0f;

		OutGrey.SetNumUninitialized(Depths.Num());
		for (int32 Index = 0; Index < Depths.Num(); ++Index)
		{
			const float Depth = Depths[Index];
			if (!IsValidDepth(Depth))
			{
				OutGrey[Index] = 255;
			}
			else if (Range == 0.0f)
			{
				OutGrey[Index] = 0;
			}
			else
			{
				const float T = (Depth - Min) / Range;
				OutGrey[Index] = (uint8)FMath::Clamp(FMath::RoundToInt(T * 255.0f), 0, 255);
			}
		}
	}

	bool LoadImageWrapperModule()
	{
		return ImageWrappers() != nullptr;
	}

	bool UsesJpeg(const FString& Pass, bool bJpeg)
	{
		return bJpeg && (Pass.Equals(TEXT("beauty"), ESearchCase::IgnoreCase) || Pass.Equals(TEXT("clay"), ESearchCase::IgnoreCase));
	}

	bool DecodePng(const TArray<uint8>& Png, TArray<FColor>& OutPixels, FIntPoint& OutSize, FString& OutError)
	{
		IImageWrapperModule* Module = ImageWrappers();
		const TSharedPtr<IImageWrapper> Wrapper = Module ? Module->CreateImageWrapper(EImageFormat::PNG) : nullptr;
		TArray64<uint8> Raw;
		if (!Wrapper.IsValid() || !Wrapper->SetCompressed(Png.GetData(), Png.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw))
		{
			OutError = TEXT("PNG decode failed");
			return false;
		}
		const int64 Width = Wrapper->GetWidth();
		const int64 Height = Wrapper->GetHeight();
		if (Width <= 0 || Height <= 0 || Width * Height > (int64)(MAX_int32 / 4) || Raw.Num() != Width * Height * 4)
		{
			OutError = TEXT("PNG decode gave no pixels");
			return false;
		}
		OutPixels.SetNumUninitialized((int32)(Width * Height));
		FMemory::Memcpy(OutPixels.GetData(), Raw.GetData(), Raw.Num());
		OutSize = FIntPoint((int32)Width, (int32)Height);
		return true;
	}

	bool EncodeOpaqueJpeg(TArray<FColor> Pixels, FIntPoint Size, TArray<uint8>& OutJpeg, FString& OutError)
	{
		for (FColor& Pixel : Pixels)
		{
			Pixel.A = 255;
		}
		return EncodeImage(Pixels, Size, EImageFormat::JPEG, JpegQuality, OutJpeg, OutError);
	}

	bool TranscodePngToJpeg(const TArray<uint8>& Png, TArray<uint8>& OutJpeg, FString& OutError)
	{
		TArray<FColor> Pixels;
		FIntPoint Size;
		return DecodePng(Png, Pixels, Size, OutError) && EncodeOpaqueJpeg(MoveTemp(Pixels), Size, OutJpeg, OutError);
	}

	void EncodePass(const TSharedPtr<FZizevaCaptureResult>& Record)
	{
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_Encode);
		const double StartedAt = FPlatformTime::Seconds();
		FZizevaCaptureResult& R = *Record;
		const int32 N = PixelCountOf(R.ReadSize);

		// Beauty: the frame stands or falls with it.
		if (N > 0 && HasReadbackPixels(R.BeautyReadback, N) && R.BeautyReadback->BytesPerPixel == 4)
		{
			TArray<uint8> Bytes;
			FString EncodeError;
			if (EncodeColorPass(R, N, R.Layout, R.BeautyReadback, UsesJpeg(TEXT("beauty"), R.bJpeg), Bytes, EncodeError))
			{
				R.Payload.Passes.Add(TEXT("beauty"), MoveTemp(Bytes));
			}
			else
			{
				R.Error = EncodeError;
			}
		}
		else
		{
			R.Error = TEXT("Short pixel readback");
		}

		if (R.Error.IsEmpty() && R.ClayReadback.IsValid())
		{
			FString Message = TEXT("short pixel readback");
			TArray<uint8> Bytes;
			if (N > 0 && HasReadbackPixels(R.ClayReadback, N) && R.ClayReadback->BytesPerPixel == 4)
			{
				if (EncodeColorPass(R, N, R.Layout, R.ClayReadback, UsesJpeg(TEXT("clay"), R.bJpeg), Bytes, Message))
				{
					R.Payload.Passes.Add(TEXT("clay"), MoveTemp(Bytes));
					Message.Reset();
				}
			}
			if (!Message.IsEmpty())
			{
				UE_LOG(LogZizevaCapture, Warning, TEXT("clay pass dropped: %s"), *Message);
			}
		}

		if (R.Error.IsEmpty())
		{
			TArray<float> Depths;
			if (ReadDepthFloats(R.DepthReadback, Depths) && Depths.Num() == N)
			{
				TArray<uint8> Grey;
				NormaliseDepth(Depths, Grey);
				Depths.Empty();
				TArray<uint8> Canvas;
				LetterboxGrey(Grey, R.ReadSize, R.Layout, 255, Canvas);
				EncodeGreyPass(R, TEXT("depth"), Canvas, TEXT("depth pass encode failed"));
			}
		}

		// Object ids: the ids already on the CPU, else those of the id readback.
		TArray<uint8> Ids;
		FIntPoint IdsSize(0, 0);
		if (R.Error.IsEmpty())
		{
			if (!R.Stencil.IsEmpty())
			{
				Ids = MoveTemp(R.Stencil);
				R.Stencil.Reset();
				IdsSize = R.StencilSize;
			}
			else if (ReadStencilBytes(R.ObjectIdReadback, Ids))
			{
				IdsSize = R.ObjectIdReadback->Size;
			}
		}
		if (!Ids.IsEmpty())
		{
			if (!IsStencilMap(Ids, R.MaxStencilId))
			{
				UE_LOG(LogZizevaCapture, Warning, TEXT("object_id pass dropped: the readback is not a stencil map"));
				Ids.Reset();
			}
			else if (IdsSize == R.MatchSize)
			{
				for (const FZizevaMatchedMask& Matched : R.MatchedMasks)
				{
					PaintMask(Ids, Matched.Mask, Matched.Id);
				}
			}
		}

		ListObjects(Ids, R.Payload.Facts.Objects);

		if (!Ids.IsEmpty())
		{
			TArray<FBox2D> Boxes;
			ComputeStencilBoxes(Ids, IdsSize, R.Layout, Boxes);
			for (FZizevaFactsObject& Object : R.Payload.Facts.Objects)
			{
				const FBox2D& Box = Boxes[FMath::Clamp(Object.Id, 0, 255)];
				Object.bHasBox = Box.bIsValid;
				Object.Box = Box;
			}
			if (R.bObjectIdPass)
			{
				TArray<uint8> Canvas;
				LetterboxGrey(Ids, IdsSize, R.Layout, 0, Canvas);
				EncodeGreyPass(R, TEXT("object_id"), Canvas, TEXT("object_id pass encode failed"));
			}
		}

		for (const TPair<FString, TArray<uint8>>& Pass : R.Payload.Passes)
		{
			R.Payload.Hashes.Add(Pass.Key, Sha256Hex(Pass.Value));
		}

		R.BeautyReadback.Reset();
		R.DepthReadback.Reset();
		R.ObjectIdReadback.Reset();
		R.ClayReadback.Reset();

		R.EncodeMs = (FPlatformTime::Seconds() - StartedAt) * 1000.0;
		R.bIsEncoded.store(true, std::memory_order_seq_cst);
	}
}
