// The conversion step of the exact-still collector: eight 1920x1080 PNG stills, each decoded, turned into a
// JPEG at quality 95 and hashed with SHA-256, one picture per parallel task, against the same work done one
// picture after another on the calling thread. Both are timed by the wall clock.

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "ClipRender/ZizevaClipRenderTypes.h"
#include "Capture/ZizevaFrameCapture.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
	constexpr int32 Width = 1920;
	constexpr int32 Height = 1080;
	constexpr int32 StillCount = 8;

	/** Eight shaded PNG frames with fine noise, each a little different. */
	const TArray<TArray<uint8>>& Pngs()
	{
		static const TArray<TArray<uint8>> Files = []
		{
			IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
			TArray<TArray<uint8>> Out;
			for (int32 Still = 0; Still < StillCount; ++Still)
			{
				std::mt19937 Random(17 + Still);
				std::uniform_int_distribution<int> Noise(0, 12);
				TArray<uint8> Pixels;
				Pixels.SetNumUninitialized(Width * Height * 4);
				for (int32 Y = 0; Y < Height; ++Y)
				{
					for (int32 X = 0; X < Width; ++X)
					{
						uint8* P = Pixels.GetData() + (Y * Width + X) * 4;
						P[0] = (uint8)((X / 8 + Still * 9 + Noise(Random)) & 0xFF);
						P[1] = (uint8)((Y / 5 + Noise(Random)) & 0xFF);
						P[2] = (uint8)(((X + Y) / 12 + Noise(Random)) & 0xFF);
						P[3] = 255;
					}
				}
				const TSharedPtr<IImageWrapper> Wrapper = Wrappers.CreateImageWrapper(EImageFormat::PNG);
				Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), Width, Height, ERGBFormat::BGRA, 8);
				const TArray64<uint8> Compressed = Wrapper->GetCompressed(0);
				Out.Add(TArray<uint8>(Compressed));
			}
			return Out;
		}();
		return Files;
	}

	TArray<FZizevaEncodedStill> Entries()
	{
		TArray<FZizevaEncodedStill> Stills;
		for (const TArray<uint8>& Png : Pngs())
		{
			Stills.AddDefaulted_GetRef().Bytes = Png;
		}
		return Stills;
	}

	void BM_ExactStillsSerial(benchmark::State& State)
	{
		for (auto _ : State)
		{
			TArray<FZizevaEncodedStill> Stills = Entries();
			for (FZizevaEncodedStill& Still : Stills)
			{
				if (ZizevaClipRender::EncodeExactStill(Still.Bytes, EZizevaStillFormat::Jpeg, Still.Error))
				{
					Still.ContentHash = ZizevaFrameCapture::Sha256Hex(Still.Bytes);
				}
			}
			benchmark::DoNotOptimize(Stills.GetData());
		}
	}
	BENCHMARK(BM_ExactStillsSerial)->Unit(benchmark::kMillisecond)->UseRealTime();

	void BM_ExactStillsParallel(benchmark::State& State)
	{
		for (auto _ : State)
		{
			TArray<FZizevaEncodedStill> Stills = Entries();
			ZizevaClipRender::EncodeStillsInParallel(Stills, EZizevaStillFormat::Jpeg);
			benchmark::DoNotOptimize(Stills.GetData());
		}
	}
	BENCHMARK(BM_ExactStillsParallel)->Unit(benchmark::kMillisecond)->UseRealTime();
}
