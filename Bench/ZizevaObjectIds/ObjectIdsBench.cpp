// Ranking 500 unmeasured candidates with small shapes for a further pass on the 64 x 27 grid, against the
// same ranking that clears and sums the whole coverage grid for every candidate; and the depths of 254
// candidates over a 1280 x 720 owner map, against gathering each candidate's samples by its own scan.

#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ObjectIds/ZizevaObjectIdsPasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace
{
	constexpr int32 Columns = ZizevaObjectIds::DepthGridColumns;
	constexpr int32 Rows = ZizevaObjectIds::DepthGridRows;

	/** A grid at 1,000 cm, unclaimed weights of 4 per cell, and 500 candidates of one or two small shapes. */
	struct FRankingScene
	{
		FZizevaDepthGrid Grid;
		TArray<int32> Weights;
		TArray<FZizevaIdCandidate> Candidates;

		FRankingScene()
		{
			TArray<float> Depth;
			Depth.Init(1000.f, Columns * Rows);
			Grid = ZizevaObjectIds::BuildDepthGrid(Depth, FIntPoint(Columns, Rows), Columns, Rows);
			Weights.Init(4, Columns * Rows);
			std::mt19937 Random(7);
			std::uniform_real_distribution<double> Position(0.0, 0.95);
			std::uniform_real_distribution<double> Size(0.005, 0.04);
			for (int32 Index = 0; Index < 500; ++Index)
			{
				FZizevaIdCandidate& Candidate = Candidates.AddDefaulted_GetRef();
				Candidate.Path = FString::Printf(TEXT("/Game/Map.Map:PersistentLevel.Prop_%03d"), Index);
				for (int32 ShapeIndex = 0; ShapeIndex < 1 + Index % 2; ++ShapeIndex)
				{
					const double X = Position(Random);
					const double Y = Position(Random);
					FZizevaIdShape& Shape = Candidate.Shapes.AddDefaulted_GetRef();
					Shape.Box = FBox2D(FVector2D(X, Y), FVector2D(X + Size(Random), Y + Size(Random)));
					Shape.NearDepth = 950.f;
					Shape.FarDepth = 1050.f;
				}
			}
		}
	};

	const FRankingScene& RankingScene()
	{
		static const FRankingScene Scene;
		return Scene;
	}

	/** The ranking with a coverage grid cleared, filled and summed whole for every candidate. */
	TArray<int32> RankClearingWholeGrid(const FRankingScene& Scene, int32 Limit)
	{
		const FZizevaDepthGrid& Grid = Scene.Grid;
		TArray<TPair<double, int32>> Picks;
		TArray<float> Coverage;
		Coverage.SetNumZeroed(Columns * Rows);
		for (int32 Index = 0; Index < Scene.Candidates.Num(); ++Index)
		{
			const FZizevaIdCandidate& Candidate = Scene.Candidates[Index];
			for (float& Cell : Coverage)
			{
				Cell = 0.f;
			}
			for (const FZizevaIdShape& Shape : Candidate.Shapes)
			{
				const FZizevaCellRect Rect = ZizevaObjectIds::CellRectOf(Grid, Shape);
				for (int32 Row = Rect.MinRow; Row <= Rect.MaxRow; ++Row)
				{
					for (int32 Column = Rect.MinColumn; Column <= Rect.MaxColumn; ++Column)
					{
						const int32 Cell = Row * Columns + Column;
						if (ZizevaObjectIds::CellCanShow(Grid, Cell, Shape))
						{
							Coverage[Cell] = FMath::Max(Coverage[Cell], float(ZizevaObjectIds::CellCoverage(Grid, Column, Row, Shape)));
						}
					}
				}
			}
			double Score = 0.0;
			for (int32 Cell = 0; Cell < Coverage.Num(); ++Cell)
			{
				Score += float(Scene.Weights[Cell]) * Coverage[Cell];
			}
			if (Score > 0.0)
			{
				Picks.Add(TPair<double, int32>(Score, Index));
			}
		}
		Picks.Sort([&Scene](const TPair<double, int32>& A, const TPair<double, int32>& B)
		{
			return A.Key != B.Key ? A.Key > B.Key : Scene.Candidates[A.Value].Path.Compare(Scene.Candidates[B.Value].Path, ESearchCase::IgnoreCase) < 0;
		});
		TArray<int32> Result;
		for (int32 Rank = 0; Rank < Picks.Num() && Rank < Limit; ++Rank)
		{
			Result.Add(Picks[Rank].Value);
		}
		return Result;
	}

	void BM_RankNextPassPicks(benchmark::State& State)
	{
		const FRankingScene& Scene = RankingScene();
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(ZizevaObjectIds::RankNextPassPicks(Scene.Candidates, Scene.Grid, Scene.Weights, 254));
		}
	}
	BENCHMARK(BM_RankNextPassPicks);

	void BM_RankClearingWholeGrid(benchmark::State& State)
	{
		const FRankingScene& Scene = RankingScene();
		if (RankClearingWholeGrid(Scene, 254) != ZizevaObjectIds::RankNextPassPicks(Scene.Candidates, Scene.Grid, Scene.Weights, 254))
		{
			State.SkipWithError("the two rankings differ");
			return;
		}
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(RankClearingWholeGrid(Scene, 254));
		}
	}
	BENCHMARK(BM_RankClearingWholeGrid);

	constexpr int32 MapWidth = 1280;
	constexpr int32 MapHeight = 720;

	/** 254 candidates owning tiles of a 1280 x 720 owner map (some pixels owned by none), with a depth
	 *  picture of the same size whose sky pixels are the background. */
	struct FDepthScene
	{
		TArray<FZizevaIdCandidate> Candidates;
		TArray<uint16> Owners;
		TArray<float> Depth;

		FDepthScene()
		{
			Candidates.SetNum(254);
			Owners.SetNumUninitialized(MapWidth * MapHeight);
			Depth.SetNumUninitialized(MapWidth * MapHeight);
			std::mt19937 Random(11);
			std::uniform_real_distribution<float> Jitter(0.f, 50.f);
			for (int32 Y = 0; Y < MapHeight; ++Y)
			{
				for (int32 X = 0; X < MapWidth; ++X)
				{
					const int32 Tile = (Y / 48) * 17 + X / 80;
					const int32 Pixel = Y * MapWidth + X;
					Owners[Pixel] = uint16(Tile % 256 < 254 ? Tile % 254 + 1 : 0);
					Depth[Pixel] = Y < 20 ? ZizevaObjectIds::BackgroundDepth : 200.f + 10.f * (Tile % 254) + Jitter(Random);
				}
			}
		}
	};

	const FDepthScene& DepthScene()
	{
		static const FDepthScene Scene;
		return Scene;
	}

	/** Each candidate's samples gathered by a scan of the whole owner map of its own, then its median. */
	TArray<FZizevaCandidateDepth> DepthsScanningPerCandidate(const FDepthScene& Scene)
	{
		TArray<FZizevaCandidateDepth> Result;
		Result.SetNum(Scene.Candidates.Num());
		TArray<float> Samples;
		for (int32 Index = 0; Index < Scene.Candidates.Num(); ++Index)
		{
			Samples.Reset();
			for (int32 Pixel = 0; Pixel < Scene.Owners.Num(); ++Pixel)
			{
				if (Scene.Owners[Pixel] == Index + 1 && ZizevaObjectIds::IsValidDepth(Scene.Depth[Pixel]))
				{
					Samples.Add(Scene.Depth[Pixel]);
				}
			}
			if (Samples.Num() > 0)
			{
				Samples.Sort();
				const int32 Middle = Samples.Num() / 2;
				Result[Index].Depth = Samples.Num() % 2 == 1 ? Samples[Middle] : 0.5f * (Samples[Middle - 1] + Samples[Middle]);
			}
		}
		return Result;
	}

	void BM_CandidateDepths(benchmark::State& State)
	{
		const FDepthScene& Scene = DepthScene();
		const FIntPoint Size(MapWidth, MapHeight);
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(ZizevaObjectIds::CandidateDepths(Scene.Candidates, Scene.Owners, Size, Scene.Depth, Size));
		}
	}
	BENCHMARK(BM_CandidateDepths)->Unit(benchmark::kMillisecond);

	void BM_CandidateDepthsScanningPerCandidate(benchmark::State& State)
	{
		const FDepthScene& Scene = DepthScene();
		const FIntPoint Size(MapWidth, MapHeight);
		const TArray<FZizevaCandidateDepth> Ours = ZizevaObjectIds::CandidateDepths(Scene.Candidates, Scene.Owners, Size, Scene.Depth, Size);
		const TArray<FZizevaCandidateDepth> Theirs = DepthsScanningPerCandidate(Scene);
		for (int32 Index = 0; Index < Ours.Num(); ++Index)
		{
			if (Ours[Index].Depth != Theirs[Index].Depth)
			{
				State.SkipWithError("the two depth lists differ");
				return;
			}
		}
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(DepthsScanningPerCandidate(Scene));
		}
	}
	BENCHMARK(BM_CandidateDepthsScanningPerCandidate)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
