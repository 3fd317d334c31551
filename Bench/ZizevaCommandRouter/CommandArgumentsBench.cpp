// The host command router's list arguments, N distinct elements up to the list bound of 4,096: "passes"
// and "paths" read and deduplicated (ignoring case) by ParsePassesArg and ReadActorPaths, and the argument
// bounds checked over the whole object, against the same deduplication done by comparing each element with
// every earlier one. The readers must grow linearly: compare the reported complexity (O(N)) and the times
// at 4,096 and 512 elements (at most about 8 times as much), while the pairwise search grows as N^2.

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "ZizevaCommandRouter.h"

#include <benchmark/benchmark.h>

namespace
{
	/** Arguments with Count distinct paths, as an editor session may send them. */
	TSharedPtr<FJsonObject> PathArgs(int32 Count, const TCHAR* Key)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Values.Add(MakeShared<FJsonValueString>(FString::Printf(TEXT("/Game/Maps/Main.Main:PersistentLevel.StaticMeshActor_%d"), Index)));
		}
		TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetArrayField(Key, Values);
		return Args;
	}

	void ReadActorPaths(benchmark::State& State)
	{
		const TSharedPtr<FJsonObject> Args = PathArgs(int32(State.range(0)), TEXT("paths"));
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(FZizevaCommandRouter::ReadActorPaths(Args));
		}
		State.SetComplexityN(State.range(0));
	}

	void ParsePasses(benchmark::State& State)
	{
		const TSharedPtr<FJsonObject> Args = PathArgs(int32(State.range(0)), TEXT("passes"));
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(FZizevaCommandRouter::ParsePassesArg(Args));
		}
		State.SetComplexityN(State.range(0));
	}

	void CheckBounds(benchmark::State& State)
	{
		const TSharedPtr<FJsonObject> Args = PathArgs(int32(State.range(0)), TEXT("paths"));
		for (auto _ : State)
		{
			FString Error;
			benchmark::DoNotOptimize(FZizevaCommandRouter::CheckArgumentBounds(Args, Error));
		}
		State.SetComplexityN(State.range(0));
	}

	/** The baseline: the paths read the same way, each compared with every one kept before it. */
	void PairwiseActorPaths(benchmark::State& State)
	{
		const TSharedPtr<FJsonObject> Args = PathArgs(int32(State.range(0)), TEXT("paths"));
		for (auto _ : State)
		{
			TArray<FString> Paths;
			for (const TSharedPtr<FJsonValue>& Value : Args->GetArrayField(TEXT("paths")))
			{
				const FString Path = Value->AsString().TrimStartAndEnd();
				if (!Path.IsEmpty() && !Paths.ContainsByPredicate([&Path](const FString& Each) { return Each.Equals(Path, ESearchCase::IgnoreCase); }))
				{
					Paths.Add(Path);
				}
			}
			benchmark::DoNotOptimize(Paths);
		}
		State.SetComplexityN(State.range(0));
	}
}

BENCHMARK(ReadActorPaths)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN);
BENCHMARK(ParsePasses)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN);
BENCHMARK(CheckBounds)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oN);
BENCHMARK(PairwiseActorPaths)->RangeMultiplier(2)->Range(512, 4096)->Complexity(benchmark::oNSquared);

BENCHMARK_MAIN();
