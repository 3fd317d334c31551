// Mean luma and perceptual hash of a 1920 x 1080 BGRA frame, against two baselines over the same buffer:
// a straightforward per-pixel luma loop in doubles, and a memcpy of the frame (the memory-bound floor).

#include "ZizevaFrameAnalysis.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
	constexpr int32 Width = 1920;
	constexpr int32 Height = 1080;

	const std::vector<FColor>& Frame()
	{
		static const std::vector<FColor> Pixels = []
		{
			std::mt19937 Random(42);
			std::vector<FColor> Out(static_cast<size_t>(Width) * Height);
			for (FColor& Pixel : Out)
			{
				const uint32 Bits = Random();
				Pixel = FColor(static_cast<uint8>(Bits), static_cast<uint8>(Bits >> 8), static_cast<uint8>(Bits >> 16), 255);
			}
			return Out;
		}();
		return Pixels;
	}

	TArrayView<const FColor> FrameView()
	{
		return TArrayView<const FColor>(Frame().data(), static_cast<int32>(Frame().size()));
	}

	void SetFrameBytes(benchmark::State& State)
	{
		State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Frame().size() * sizeof(FColor)));
	}

	void BM_MeanLuma(benchmark::State& State)
	{
		const TArrayView<const FColor> Pixels = FrameView();
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(ZizevaFrameAnalysis::MeanLuma(Pixels));
		}
		SetFrameBytes(State);
	}
	BENCHMARK(BM_MeanLuma);

	void BM_PerceptualHash(benchmark::State& State)
	{
		const TArrayView<const FColor> Pixels = FrameView();
		uint64 Hash = 0;
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(ZizevaFrameAnalysis::PerceptualHash(Pixels, FIntPoint(Width, Height), Hash));
			benchmark::DoNotOptimize(Hash);
		}
		SetFrameBytes(State);
	}
	BENCHMARK(BM_PerceptualHash);

	void BM_BaselinePerPixelLuma(benchmark::State& State)
	{
		const std::vector<FColor>& Pixels = Frame();
		for (auto _ : State)
		{
			double Sum = 0.0;
			for (const FColor& Pixel : Pixels)
			{
				Sum += 0.299 * Pixel.R + 0.587 * Pixel.G + 0.114 * Pixel.B;
			}
			benchmark::DoNotOptimize(Sum / static_cast<double>(Pixels.size()));
		}
		SetFrameBytes(State);
	}
	BENCHMARK(BM_BaselinePerPixelLuma);

	void BM_BaselineMemcpy(benchmark::State& State)
	{
		const std::vector<FColor>& Pixels = Frame();
		std::vector<FColor> Copy(Pixels.size());
		for (auto _ : State)
		{
			std::memcpy(Copy.data(), Pixels.data(), Pixels.size() * sizeof(FColor));
			benchmark::ClobberMemory();
		}
		SetFrameBytes(State);
	}
	BENCHMARK(BM_BaselineMemcpy);
}

BENCHMARK_MAIN();
