// The preview panel's object-id overlay on a 1280 x 720 frame (ids, owners, a depth window, a selection
// with hover and level marks, Tint), against the same composition that computes the id colour of every
// pixel instead of reading it from the palette built once per call. The reference checks that both give the
// same picture.

#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ObjectPreview/ZizevaObjectPreview.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
	constexpr int32 Width = 1280;
	constexpr int32 Height = 720;

	/** A frame of 300 rectangles over a gradient: ids 1..254 and the shared 255, one owner each, depths from
	 *  near to far with sky behind; eight owners selected, one hovered, two marked in the level. */
	struct FOverlayScene
	{
		TArray<FColor> Beauty;
		TArray<uint8> Ids;
		TArray<uint16> Owners;
		TArray<float> Depth;
		TArray<uint8> Flags;
		TArray<FColor> Colors;
		FZizevaOverlayInput Input;

		FOverlayScene()
		{
			const int32 Pixels = Width * Height;
			Beauty.SetNumUninitialized(Pixels);
			for (int32 Y = 0; Y < Height; ++Y)
			{
				for (int32 X = 0; X < Width; ++X)
				{
					Beauty[Y * Width + X] = FColor(uint8(X * 255 / Width), uint8(Y * 255 / Height), uint8((X + Y) & 255), 255);
				}
			}
			Ids.Init(0, Pixels);
			Owners.Init(0, Pixels);
			Depth.Init(ZizevaObjectIds::BackgroundDepth, Pixels);
			constexpr int32 Objects = 300;
			Flags.Init(0, Objects + 1);
			Colors.Init(FColor(255, 180, 40, 255), Objects + 1);
			std::mt19937 Random(11);
			std::uniform_int_distribution<int32> Left(0, Width - 40);
			std::uniform_int_distribution<int32> Top(0, Height - 40);
			std::uniform_int_distribution<int32> Extent(20, 160);
			std::uniform_real_distribution<float> Distance(80.f, 20000.f);
			for (int32 Object = 1; Object <= Objects; ++Object)
			{
				const int32 X0 = Left(Random);
				const int32 Y0 = Top(Random);
				const int32 X1 = FMath::Min(Width, X0 + Extent(Random));
				const int32 Y1 = FMath::Min(Height, Y0 + Extent(Random));
				const uint8 Id = uint8(Object <= 254 ? Object : 255);
				const float ObjectDepth = Distance(Random);
				for (int32 Y = Y0; Y < Y1; ++Y)
				{
					for (int32 X = X0; X < X1; ++X)
					{
						Ids[Y * Width + X] = Id;
						Owners[Y * Width + X] = uint16(Object);
						Depth[Y * Width + X] = ObjectDepth;
					}
				}
			}
			for (int32 Object = 10; Object < 90; Object += 10)
			{
				Flags[Object] = ZizevaOwnerFlags::Selected;
			}
			Flags[5] |= ZizevaOwnerFlags::Hovered;
			Flags[120] |= ZizevaOwnerFlags::LevelSelected;
			Flags[121] |= ZizevaOwnerFlags::LevelSelected;

			Input.Beauty = Beauty;
			Input.Size = FIntPoint(Width, Height);
			Input.Ids = Ids;
			Input.Owners = Owners;
			Input.Depth = Depth;
			Input.OwnerFlags = Flags;
			Input.OwnerColors = Colors;
			Input.Mode = EZizevaIdOverlay::Tint;
			Input.Opacity = 0.6f;
			Input.bDimOthers = true;
			Input.LevelColor = FColor(233, 160, 10, 255);
			Input.DepthWindow.Near = 200.f;
			Input.DepthWindow.Far = 5000.f;
			Input.DepthWindow.bOpenNear = false;
			Input.DepthWindow.bOpenFar = false;
		}
	};

	const FOverlayScene& OverlayScene()
	{
		static const FOverlayScene Scene;
		return Scene;
	}

	/** The composition with IdColor called for every tinted pixel. */
	void ComposeWithIdColorPerPixel(const FZizevaOverlayInput& Input, TArray<FColor>& Out)
	{
		const int32 W = Input.Size.X;
		const int32 H = Input.Size.Y;
		Out.SetNumUninitialized(W * H);
		const uint32 Weight = uint32(FMath::FloorToInt(200.f * FMath::Clamp(Input.Opacity, 0.f, 1.f) + 0.5f));
		const uint32 Dim = Input.bIsolate ? 70u : 196u;
		const FZizevaDepthFilter& Window = Input.DepthWindow;
		const FColor Amber(255, 200, 40, 255);
		for (int32 Y = 0; Y < H; ++Y)
		{
			for (int32 X = 0; X < W; ++X)
			{
				const int32 Index = Y * W + X;
				FColor Pixel = Input.Beauty[Index];
				Pixel.A = 255;
				const int32 Id = Input.Ids[Index];
				if (Id != 0)
				{
					const FColor Tint = ZizevaObjectPreview::IdColor(Id);
					Pixel.R = uint8((Pixel.R * (256 - Weight) + Tint.R * Weight) >> 8);
					Pixel.G = uint8((Pixel.G * (256 - Weight) + Tint.G * Weight) >> 8);
					Pixel.B = uint8((Pixel.B * (256 - Weight) + Tint.B * Weight) >> 8);
				}
				const int32 Owner = Input.Owners[Index];
				const uint8 Flags = (Owner != 0 && Owner < Input.OwnerFlags.Num()) ? Input.OwnerFlags[Owner] : 0;
				if (Flags & 1)
				{
					const FColor Tint = Owner < Input.OwnerColors.Num() ? Input.OwnerColors[Owner] : Amber;
					Pixel.R = uint8((Pixel.R * 106 + Tint.R * 150) >> 8);
					Pixel.G = uint8((Pixel.G * 106 + Tint.G * 150) >> 8);
					Pixel.B = uint8((Pixel.B * 106 + Tint.B * 150) >> 8);
				}
				else if (Flags & 4)
				{
					Pixel.R = uint8((Pixel.R * 136 + Amber.R * 120) >> 8);
					Pixel.G = uint8((Pixel.G * 136 + Amber.G * 120) >> 8);
					Pixel.B = uint8((Pixel.B * 136 + Amber.B * 120) >> 8);
				}
				else if (Input.bDimOthers)
				{
					Pixel.R = uint8((Pixel.R * Dim) >> 8);
					Pixel.G = uint8((Pixel.G * Dim) >> 8);
					Pixel.B = uint8((Pixel.B * Dim) >> 8);
				}
				const float D = Input.Depth[Index];
				const bool bOutside = ZizevaObjectIds::IsValidDepth(D) ? ((!Window.bOpenNear && D < Window.Near) || (!Window.bOpenFar && D > Window.Far)) : !Window.bOpenFar;
				if (bOutside)
				{
					Pixel.R = uint8((Pixel.R * 56) >> 8);
					Pixel.G = uint8((Pixel.G * 56) >> 8);
					Pixel.B = uint8((Pixel.B * 56) >> 8);
				}
				if (Flags != 0)
				{
					const int32 Span = (Flags & 1) ? 2 : 1;
					bool bEdge = false;
					for (int32 Step = 1; Step <= Span; ++Step)
					{
						bEdge |= (X - Step >= 0 && Input.Owners[Index - Step] != Owner) || (X + Step < W && Input.Owners[Index + Step] != Owner)
							|| (Y - Step >= 0 && Input.Owners[Index - Step * W] != Owner) || (Y + Step < H && Input.Owners[Index + Step * W] != Owner);
					}
					if (bEdge)
					{
						Pixel = (Flags & 1) ? FColor(56, 160, 255, 255) : ((Flags & 6) ? FColor(255, 255, 255, 255) : FColor(Input.LevelColor.R, Input.LevelColor.G, Input.LevelColor.B, 255));
					}
				}
				Out[Index] = Pixel;
			}
		}
	}

	void BM_ComposeIdOverlay(benchmark::State& State)
	{
		const FOverlayScene& Scene = OverlayScene();
		TArray<FColor> Out;
		for (auto _ : State)
		{
			ZizevaObjectPreview::ComposeIdOverlay(Scene.Input, Out);
			benchmark::DoNotOptimize(Out.GetData());
			benchmark::ClobberMemory();
		}
		State.SetItemsProcessed(State.iterations() * Width * Height);
	}
	BENCHMARK(BM_ComposeIdOverlay)->Unit(benchmark::kMillisecond);

	void BM_ComposeWithIdColorPerPixel(benchmark::State& State)
	{
		const FOverlayScene& Scene = OverlayScene();
		TArray<FColor> Expected;
		ZizevaObjectPreview::ComposeIdOverlay(Scene.Input, Expected);
		TArray<FColor> Out;
		ComposeWithIdColorPerPixel(Scene.Input, Out);
		if (Out != Expected)
		{
			State.SkipWithError("the two compositions differ");
			return;
		}
		for (auto _ : State)
		{
			ComposeWithIdColorPerPixel(Scene.Input, Out);
			benchmark::DoNotOptimize(Out.GetData());
			benchmark::ClobberMemory();
		}
		State.SetItemsProcessed(State.iterations() * Width * Height);
	}
	BENCHMARK(BM_ComposeWithIdColorPerPixel)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
