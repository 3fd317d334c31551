// Markers becoming pending in the sync service, as a script that edits markers in a loop or a moved selection makes
// them: N markers marked with one MarkDirty call each inside one frame, then that frame's end (the next tick, where
// the pending-marker file is written), against the same markers marked with one MarkAllDirty and its frame, in the
// same run. Each iteration starts with nothing pending and no file. "writes" is how often sync-pending.json was
// written per iteration (inotify); the file is fsynced on a disk of its own, the state folder's.
//
// 1,000 MarkDirty calls and their frame: at most two writes, and in the same order of time as MarkAllDirty.

#include "ZizevaFileReplaceCounter.h"
#include "ZizevaTestPump.h"

#include "HAL/FileManager.h"
#include "Misc/CommandLine.h"
#include "StandIn/StandInGameThread.h"
#include "ZizevaLink.h"
#include "ZizevaSyncService.h"
#include "ZizevaSyncTypes.h"

#include <benchmark/benchmark.h>

namespace
{
	/** A marker source over fixed markers, as the marker track gives them. */
	class FBenchMarkerSource : public IZizevaMarkerSource
	{
	public:
		TArray<FZizevaMarker> Markers;
		FString SequenceGuid;

		virtual bool GetMarkers(TArray<FZizevaMarker>& OutMarkers) override
		{
			OutMarkers = Markers;
			return true;
		}
		virtual int64 GetEndFrame() override { return Markers.Num() > 0 ? Markers.Last().EndFrame : 0; }
		virtual ZizevaSpanMath::FZizevaRational GetTickResolution() override { return ZizevaSpanMath::FZizevaRational(24000, 1); }
		virtual ZizevaSpanMath::FZizevaRational GetDisplayRate() override { return ZizevaSpanMath::FZizevaRational(24, 1); }
		virtual FString GetSequencePath() override { return TEXT("/Game/Bench/Bench_Seq.Bench_Seq"); }
		virtual FString GetSequenceGuid() override { return SequenceGuid; }
		virtual FString GetLevel() const override { return TEXT("Bench"); }
		virtual FString GetUnavailableReason() const override { return FString(); }
	};

	/** A linked sync service that keeps its pending-marker file in a folder of its own, over N markers. */
	class FPendingBench
	{
	public:
		explicit FPendingBench(int32 NumMarkers)
			: SavedCommandLine(FCommandLine::Get())
			, Writes(Dir.GetPath(), FZizevaSyncService::PendingFileName)
		{
			FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Dir.GetPath()));
			Source->SequenceGuid = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
			for (int32 Index = 0; Index < NumMarkers; ++Index)
			{
				FZizevaMarker& Marker = Source->Markers.AddDefaulted_GetRef();
				Marker.Id = FGuid::NewGuid();
				Marker.Frame = int64(Index) * 120000;
				Marker.EndFrame = Marker.Frame + 96000;
				Marker.Name = FString::Printf(TEXT("Shot %d"), Index);
			}
			Link->SetLink(TEXT("project-1"), Source->GetSequencePath(), Source->SequenceGuid, EZizevaSyncTarget::Scenes);
		}

		~FPendingBench()
		{
			Release();
			FCommandLine::Set(*SavedCommandLine);
		}

		/** A new service with nothing pending and no file; the writes so far are forgotten. */
		void Renew()
		{
			Release();
			IFileManager::Get().Delete(*Dir.File(FZizevaSyncService::PendingFileName));
			Writes.Take();
			Service = FZizevaSyncService::CreateForTest(nullptr, Link, true);
			Service->SetMarkerSource(Source);
		}

		void Release()
		{
			if (Service.IsValid())
			{
				Service->Shutdown();
				Service.Reset();
			}
		}

		ZizevaTest::FTempDir Dir;
		FString SavedCommandLine;
		ZizevaTest::FFileReplaceCounter Writes;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedRef<FBenchMarkerSource> Source = MakeShared<FBenchMarkerSource>();
		TSharedPtr<FZizevaSyncService> Service;
	};

	void Mark(benchmark::State& State, bool bOneByOne)
	{
		FPendingBench Bench(static_cast<int32>(State.range(0)));
		if (!Bench.Writes.IsWatching())
		{
			State.SkipWithError("cannot watch the state folder (inotify)");
			return;
		}
		int64 Writes = 0;
		for (auto _ : State)
		{
			State.PauseTiming();
			Bench.Renew();
			State.ResumeTiming();
			if (bOneByOne)
			{
				for (const FZizevaMarker& Marker : Bench.Source->Markers)
				{
					Bench.Service->MarkDirty(Marker.Id, false);
				}
			}
			else
			{
				Bench.Service->MarkAllDirty(false, false);
			}
			// The frame's end: the tick that writes what became pending in it.
			FStandInGameThread::PumpOnce(0.0f);
			State.PauseTiming();
			Writes += Bench.Writes.Take();
			State.ResumeTiming();
		}
		State.counters["markers"] = static_cast<double>(State.range(0));
		State.counters["writes"] = benchmark::Counter(static_cast<double>(Writes), benchmark::Counter::kAvgIterations);
	}

	void MarkDirtyOneByOne(benchmark::State& State)
	{
		Mark(State, true);
	}

	void MarkAllDirtyAtOnce(benchmark::State& State)
	{
		Mark(State, false);
	}
}

BENCHMARK(MarkDirtyOneByOne)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(MarkAllDirtyAtOnce)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
