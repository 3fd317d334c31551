// The main of a benchmark program whose code runs on the game thread (the sync service, the editor, the collector):
// the thread that runs the benchmarks is marked as the game thread first, as the thread that starts the engine is.
#include "StandIn/StandInGameThread.h"

#include <benchmark/benchmark.h>

int main(int Argc, char** Argv)
{
	FStandInGameThread::MarkCurrentThread();
	benchmark::Initialize(&Argc, Argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
