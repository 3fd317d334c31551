// ZizevaFrameCapture::EncodePass of a 1920x1080 frame (beauty as JPEG at quality 95, depth as a grey PNG at zlib
// level 3, SHA-256 of both) against the floor: libjpeg-turbo compressing the read-back B, G, R, A rows directly,
// libpng writing the grey bytes of the same depth mapping directly, and OpenSSL hashing each result. Then the
// object list and the 256 boxes of a 1920x1080 id map against one plain 256-bin histogram of it.

#include "RHIGPUReadback.h"
#include "Capture/ZizevaFrameCapture.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <openssl/sha.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
	constexpr int32 Width = 1920;
	constexpr int32 Height = 1080;
	constexpr int32 NumPixels = Width * Height;

	/** A shaded frame with fine noise, so that the JPEG encoder has real work. */
	const TArray<uint8>& BeautyBytes()
	{
		static const TArray<uint8> Bytes = []
		{
			std::mt19937 Random(11);
			std::uniform_int_distribution<int> Noise(0, 12);
			TArray<uint8> Out;
			Out.SetNumUninitialized(NumPixels * 4);
			for (int32 Y = 0; Y < Height; ++Y)
			{
				for (int32 X = 0; X < Width; ++X)
				{
					uint8* P = Out.GetData() + (Y * Width + X) * 4;
					P[0] = (uint8)((X / 8 + Noise(Random)) & 0xFF);
					P[1] = (uint8)((Y / 5 + Noise(Random)) & 0xFF);
					P[2] = (uint8)(((X + Y) / 12 + Noise(Random)) & 0xFF);
					P[3] = 0;
				}
			}
			return Out;
		}();
		return Bytes;
	}

	/** Scene depth in cm: a floor rising into the distance, a box in front, sky above. */
	const TArray<float>& Depths()
	{
		static const TArray<float> Values = []
		{
			TArray<float> Out;
			Out.SetNumUninitialized(NumPixels);
			for (int32 Y = 0; Y < Height; ++Y)
			{
				for (int32 X = 0; X < Width; ++X)
				{
					float Depth = Y < Height / 3 ? 1.0e7f : 200.0f + 400000.0f / (float)(Y - Height / 3 + 1);
					if (X > 700 && X < 1100 && Y > 500 && Y < 900)
					{
						Depth = 350.0f + (float)(X - 700) * 0.25f;
					}
					Out[Y * Width + X] = Depth;
				}
			}
			return Out;
		}();
		return Values;
	}

	TSharedPtr<FReadbackState> MakeState(int32 BytesPerPixel, TArray<uint8> Pixels)
	{
		TSharedPtr<FReadbackState> State = MakeShared<FReadbackState>();
		State->Size = FIntPoint(Width, Height);
		State->BytesPerPixel = BytesPerPixel;
		State->Pixels = MoveTemp(Pixels);
		State->bDone = true;
		return State;
	}

	const TSharedPtr<FReadbackState>& BeautyState()
	{
		static const TSharedPtr<FReadbackState> State = MakeState(4, BeautyBytes());
		return State;
	}

	const TSharedPtr<FReadbackState>& DepthState()
	{
		static const TSharedPtr<FReadbackState> State = []
		{
			TArray<uint8> Bytes;
			Bytes.SetNumZeroed(NumPixels * 16);
			for (int32 Index = 0; Index < NumPixels; ++Index)
			{
				std::memcpy(Bytes.GetData() + (int64)Index * 16, &Depths()[Index], sizeof(float));
			}
			return MakeState(16, MoveTemp(Bytes));
		}();
		return State;
	}

	TSharedPtr<FZizevaCaptureResult> MakeRecord(bool bDepth)
	{
		TSharedPtr<FZizevaCaptureResult> Record = MakeShared<FZizevaCaptureResult>();
		Record->Layout.OutputSize = FIntPoint(Width, Height);
		Record->Layout.RenderSize = FIntPoint(Width, Height);
		Record->Layout.DestRect = FIntRect(0, 0, Width, Height);
		Record->ReadSize = FIntPoint(Width, Height);
		Record->bJpeg = true;
		Record->BeautyReadback = BeautyState();
		if (bDepth)
		{
			Record->DepthReadback = DepthState();
		}
		return Record;
	}

	void Sha256(const std::vector<uint8>& Bytes, unsigned char (&Digest)[SHA256_DIGEST_LENGTH])
	{
		SHA256(Bytes.data(), Bytes.size(), Digest);
	}

	/** libjpeg-turbo on the readback rows as they are: B, G, R, X at quality 95 with the library's defaults. */
	std::vector<uint8> DirectJpeg(const uint8* Pixels)
	{
		jpeg_compress_struct Info;
		jpeg_error_mgr Error;
		Info.err = jpeg_std_error(&Error);
		jpeg_create_compress(&Info);
		unsigned char* Buffer = nullptr;
		unsigned long Size = 0;
		jpeg_mem_dest(&Info, &Buffer, &Size);
		Info.image_width = Width;
		Info.image_height = Height;
		Info.input_components = 4;
		Info.in_color_space = JCS_EXT_BGRX;
		jpeg_set_defaults(&Info);
		jpeg_set_quality(&Info, 95, TRUE);
		jpeg_start_compress(&Info, TRUE);
		while (Info.next_scanline < Info.image_height)
		{
			JSAMPROW Row = const_cast<JSAMPROW>(Pixels + (size_t)Info.next_scanline * Width * 4);
			jpeg_write_scanlines(&Info, &Row, 1);
		}
		jpeg_finish_compress(&Info);
		std::vector<uint8> Out(Buffer, Buffer + Size);
		jpeg_destroy_compress(&Info);
		std::free(Buffer);
		return Out;
	}

	void PngWrite(png_structp Png, png_bytep Data, png_size_t Length)
	{
		std::vector<uint8>* Out = static_cast<std::vector<uint8>*>(png_get_io_ptr(Png));
		Out->insert(Out->end(), Data, Data + Length);
	}

	void PngFlush(png_structp)
	{
	}

	/** libpng writing 8-bit grey rows at zlib level 3 with the library's default filters. */
	std::vector<uint8> DirectGreyPng(const uint8* Grey)
	{
		std::vector<uint8> Out;
		png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
		png_infop Info = png_create_info_struct(Png);
		png_set_write_fn(Png, &Out, PngWrite, PngFlush);
		png_set_compression_level(Png, 3);
		png_set_IHDR(Png, Info, Width, Height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_write_info(Png, Info);
		for (int32 Row = 0; Row < Height; ++Row)
		{
			png_write_row(Png, const_cast<png_bytep>(Grey + (size_t)Row * Width));
		}
		png_write_end(Png, nullptr);
		png_destroy_write_struct(&Png, &Info);
		return Out;
	}

	/** The same depth mapping written plainly over the packed floats: range of valid samples, then bytes. */
	void DirectGrey(const float* Depth, uint8* Grey)
	{
		float Min = 3.4e38f;
		float Max = -3.4e38f;
		for (int32 Index = 0; Index < NumPixels; ++Index)
		{
			const float D = Depth[Index];
			if (std::isfinite(D) && D > 0.0f && D < 1.0e6f)
			{
				Min = std::min(Min, D);
				Max = std::max(Max, D);
			}
		}
		const float Range = Max > Min ? Max - Min : 0.0f;
		for (int32 Index = 0; Index < NumPixels; ++Index)
		{
			const float D = Depth[Index];
			if (!(std::isfinite(D) && D > 0.0f && D < 1.0e6f))
			{
				Grey[Index] = 255;
			}
			else
			{
				Grey[Index] = Range == 0.0f ? 0 : (uint8)std::floor((D - Min) / Range * 255.0f + 0.5f);
			}
		}
	}

	void BM_EncodePassBeautyJpeg(benchmark::State& State)
	{
		for (auto _ : State)
		{
			const TSharedPtr<FZizevaCaptureResult> Record = MakeRecord(false);
			ZizevaFrameCapture::EncodePass(Record);
			benchmark::DoNotOptimize(Record->Payload.Hashes.Num());
		}
	}
	BENCHMARK(BM_EncodePassBeautyJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

	void BM_DirectJpegAndSha256(benchmark::State& State)
	{
		const uint8* Pixels = BeautyBytes().GetData();
		for (auto _ : State)
		{
			unsigned char Digest[SHA256_DIGEST_LENGTH];
			Sha256(DirectJpeg(Pixels), Digest);
			benchmark::DoNotOptimize(Digest);
		}
	}
	BENCHMARK(BM_DirectJpegAndSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

	void BM_EncodePassBeautyJpegAndDepthPng(benchmark::State& State)
	{
		for (auto _ : State)
		{
			const TSharedPtr<FZizevaCaptureResult> Record = MakeRecord(true);
			ZizevaFrameCapture::EncodePass(Record);
			if (Record->Payload.Hashes.Num() != 2)
			{
				State.SkipWithError("a pass is missing");
			}
		}
	}
	BENCHMARK(BM_EncodePassBeautyJpegAndDepthPng)->Unit(benchmark::kMillisecond)->UseRealTime();

	void BM_DirectJpegAndGreyPngAndSha256(benchmark::State& State)
	{
		const uint8* Pixels = BeautyBytes().GetData();
		std::vector<float> Depth(Depths().GetData(), Depths().GetData() + NumPixels);
		std::vector<uint8> Grey(NumPixels);
		for (auto _ : State)
		{
			unsigned char Digest[SHA256_DIGEST_LENGTH];
			Sha256(DirectJpeg(Pixels), Digest);
			benchmark::DoNotOptimize(Digest);
			DirectGrey(Depth.data(), Grey.data());
			Sha256(DirectGreyPng(Grey.data()), Digest);
			benchmark::DoNotOptimize(Digest);
		}
	}
	BENCHMARK(BM_DirectJpegAndGreyPngAndSha256)->Unit(benchmark::kMillisecond)->UseRealTime();

	/** An id map of 40 objects as blocks of runs over a background, and 60 listed objects. */
	struct FIdScene
	{
		TArray<uint8> Ids;
		TArray<FZizevaFactsObject> Objects;
		FZizevaCaptureLayout Layout;

		FIdScene()
		{
			Ids.SetNumZeroed(NumPixels);
			std::mt19937 Random(5);
			std::uniform_int_distribution<int> X(0, Width - 200);
			std::uniform_int_distribution<int> Y(0, Height - 150);
			std::uniform_int_distribution<int> W(20, 200);
			std::uniform_int_distribution<int> H(20, 150);
			for (int32 Id = 1; Id <= 40; ++Id)
			{
				const int32 X0 = X(Random);
				const int32 Y0 = Y(Random);
				const int32 BoxW = W(Random);
				const int32 BoxH = H(Random);
				for (int32 Row = Y0; Row < Y0 + BoxH; ++Row)
				{
					std::memset(Ids.GetData() + Row * Width + X0, Id, BoxW);
				}
			}
			for (int32 Id = 1; Id <= 60; ++Id)
			{
				FZizevaFactsObject& Object = Objects.AddDefaulted_GetRef();
				Object.Id = Id;
				Object.Parent = Id > 1 ? Id - 1 : 0;
			}
			Layout.OutputSize = FIntPoint(Width, Height);
			Layout.RenderSize = FIntPoint(Width, Height);
			Layout.DestRect = FIntRect(0, 0, Width, Height);
		}
	};

	const FIdScene& IdScene()
	{
		static const FIdScene Scene;
		return Scene;
	}

	void BM_ListObjectsAndStencilBoxes(benchmark::State& State)
	{
		const FIdScene& Scene = IdScene();
		TArray<FBox2D> Boxes;
		for (auto _ : State)
		{
			TArray<FZizevaFactsObject> Objects = Scene.Objects;
			ZizevaFrameCapture::ListObjects(Scene.Ids, Objects);
			ZizevaFrameCapture::ComputeStencilBoxes(Scene.Ids, FIntPoint(Width, Height), Scene.Layout, Boxes);
			benchmark::DoNotOptimize(Objects.Num());
			benchmark::DoNotOptimize(Boxes.GetData());
		}
	}
	BENCHMARK(BM_ListObjectsAndStencilBoxes)->Unit(benchmark::kMicrosecond);

	void BM_PlainHistogram(benchmark::State& State)
	{
		const FIdScene& Scene = IdScene();
		for (auto _ : State)
		{
			uint32 Counts[256] = {};
			for (const uint8 Value : Scene.Ids)
			{
				++Counts[Value];
			}
			benchmark::DoNotOptimize(Counts);
		}
	}
	BENCHMARK(BM_PlainHistogram)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
