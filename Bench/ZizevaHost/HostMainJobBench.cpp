// The plugin's main job as the headless host runs it: link a sequence, render and upload a still per
// marker, sync the markers, against the local dev service (Tests/Peers/dev-stack.mjs) on 127.0.0.1. Each
// iteration runs ZizevaHost once as a child process on a fresh dev service, with a sequence of N markers
// made for the run, and measures the child: the benchmark's time is its CPU time (user + system, from
// wait4), "peak_MB" its peak resident memory and "wall_s" its time from start to exit; "gc_collections",
// "gc_cpu_pct" and "gc_objects" are the garbage collections the host ran, their share of its CPU time and the live
// objects they went through on average, from the line the host logs at its end.
//
// The main job must grow linearly with the markers: compare the medians of MainJob/1000 with MainJob/100
// (time, wall_s and peak_MB at most 12 times as much), with the collector at most 3% of the CPU at both. Run with
// --benchmark_repetitions=N; each repetition is one host run.

#include "ZizevaNodePeer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
	/** A random hex string of Bytes bytes. */
	std::string RandomHex(std::mt19937_64& Random, int Bytes)
	{
		static const char Digits[] = "0123456789abcdef";
		std::string Text;
		for (int Index = 0; Index < Bytes; ++Index)
		{
			const unsigned Byte = static_cast<unsigned>(Random() & 0xFF);
			Text += Digits[Byte >> 4];
			Text += Digits[Byte & 15];
		}
		return Text;
	}

	/** A random GUID in the hyphenated upper-case form the sequences use. */
	std::string RandomGuid(std::mt19937_64& Random)
	{
		std::string Hex = RandomHex(Random, 16);
		for (char& C : Hex)
		{
			C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
		}
		return Hex.substr(0, 8) + "-" + Hex.substr(8, 4) + "-" + Hex.substr(12, 4) + "-" + Hex.substr(16, 4) + "-" + Hex.substr(20);
	}

	/** A sequence of NumMarkers markers of 4 s each, 1 s apart (spans the service takes), two keys each (one still), in
	 *  the format of Host/Samples/DemoSequence.json. */
	nlohmann::json MakeSequence(int NumMarkers, std::mt19937_64& Random)
	{
		nlohmann::json Markers = nlohmann::json::array();
		for (int Index = 0; Index < NumMarkers; ++Index)
		{
			const long long Start = static_cast<long long>(Index) * 120000;
			nlohmann::json Keys = nlohmann::json::array();
			Keys.push_back({{"id", RandomGuid(Random)}, {"frame", Start}, {"still", true}});
			Keys.push_back({{"id", RandomGuid(Random)}, {"frame", Start + 24000}, {"still", false}});
			Markers.push_back({
				{"id", RandomGuid(Random)},
				{"name", "Shot " + std::to_string(Index)},
				{"note", "Note for shot " + std::to_string(Index)},
				{"start", Start},
				{"end", Start + 96000},
				{"keys", Keys},
				{"camera", {
					{"name", "Cam_" + std::to_string(Index % 7)},
					{"focalLength", 35},
					{"sensorWidth", 36},
					{"location", {-800 + Index, 0, 300}},
					{"rotation", {-8, Index % 360, 0}},
					{"endLocation", {-500 + Index, 10, 280}},
					{"endRotation", {-6, (Index + 5) % 360, 0}},
				}},
			});
		}
		return {
			{"name", "Bench_Seq"},
			{"path", "/Game/Bench/Bench_Seq.Bench_Seq"},
			{"level", "/Game/Maps/Bench"},
			{"guid", RandomGuid(Random)},
			{"tickResolution", "24000/1"},
			{"displayRate", "24/1"},
			{"still", {{"width", 320}, {"height", 180}}},
			{"markers", Markers},
		};
	}

	struct FChildRun
	{
		int Status = -1;
		double CpuSeconds = 0;
		double WallSeconds = 0;
		double PeakMegabytes = 0;
	};

	/** Runs the host once with its output in LogPath, and measures it. */
	FChildRun RunHost(const std::string& ApiUrl, const std::string& ApiKey, const std::string& SequencePath, const std::string& LogPath)
	{
		FChildRun Run;
		std::string Host = ZIZEVA_HOST_PATH;
		std::vector<std::string> Argv = {Host, "--api-url", ApiUrl, "--sequence", SequencePath};
		std::vector<char*> ArgvPtrs;
		for (std::string& Arg : Argv)
		{
			ArgvPtrs.push_back(Arg.data());
		}
		ArgvPtrs.push_back(nullptr);
		const std::string KeyVariable = "ZIZEVA_API_KEY=" + ApiKey;

		const auto Started = std::chrono::steady_clock::now();
		const pid_t Child = fork();
		if (Child < 0)
		{
			return Run;
		}
		if (Child == 0)
		{
			const int Log = open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
			const int Null = open("/dev/null", O_RDWR | O_CLOEXEC);
			if (Log < 0 || Null < 0)
			{
				_exit(127);
			}
			dup2(Null, STDIN_FILENO);
			dup2(Null, STDOUT_FILENO);
			dup2(Log, STDERR_FILENO);
			// The key through the environment, as the demo hands it over.
			putenv(const_cast<char*>(KeyVariable.c_str()));
			execve(Host.c_str(), ArgvPtrs.data(), environ);
			_exit(127);
		}
		int Status = 0;
		rusage Usage{};
		while (wait4(Child, &Status, 0, &Usage) < 0 && errno == EINTR)
		{
		}
		Run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
		Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
		Run.CpuSeconds = static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec)
			+ static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
		// Linux reports kilobytes.
		Run.PeakMegabytes = static_cast<double>(Usage.ru_maxrss) / 1024.0;
		return Run;
	}

	std::string WorkDir;

	/** The last lines of a file, for an error message. */
	std::string TailOf(const std::string& Path)
	{
		std::ifstream In(Path);
		const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
		return Text.size() > 600 ? Text.substr(Text.size() - 600) : Text;
	}

	/** The collections, their CPU time and the live objects on average from the host's "Garbage collection: N
	 *  collections, X ms of CPU, M live objects on average" line. */
	bool ReadCollections(const std::string& LogPath, double& OutCollections, double& OutCpuSeconds, double& OutObjects)
	{
		std::ifstream In(LogPath);
		std::string Line;
		const std::string Marker = "Garbage collection: ";
		while (std::getline(In, Line))
		{
			const size_t At = Line.find(Marker);
			int Collections = 0;
			double Milliseconds = 0;
			double Objects = 0;
			if (At != std::string::npos
				&& std::sscanf(Line.c_str() + At + Marker.size(), "%d collections, %lf ms of CPU, %lf live", &Collections, &Milliseconds, &Objects) == 3)
			{
				OutCollections = Collections;
				OutCpuSeconds = Milliseconds / 1000.0;
				OutObjects = Objects;
				return true;
			}
		}
		return false;
	}

	void MainJob(benchmark::State& State)
	{
		const int NumMarkers = static_cast<int>(State.range(0));
		std::mt19937_64 Random(std::random_device{}());
		double Peak = 0;
		double Wall = 0;
		double Collections = 0;
		double CollectorShare = 0;
		double LiveObjects = 0;
		for (auto _ : State)
		{
			// A fresh dev service, key and sequence for every run: the host links and uploads everything.
			const std::string ApiKey = "zzv_dev_" + RandomHex(Random, 18);
			setenv("ZIZEVA_DEV_SERVICE_API_KEY", ApiKey.c_str(), 1);
			ZizevaTest::FNodePeer Stack;
			if (!Stack.Start("dev-stack.mjs", {ZIZEVA_DESCRIPTOR_SET_PATH}))
			{
				State.SkipWithError(("the dev service did not start: " + Stack.GetError()).c_str());
				return;
			}
			const std::string SequencePath = WorkDir + "/sequence-" + std::to_string(NumMarkers) + ".json";
			std::ofstream(SequencePath) << MakeSequence(NumMarkers, Random).dump();
			const std::string LogPath = WorkDir + "/host-" + std::to_string(NumMarkers) + ".log";
			const FChildRun Run = RunHost("http://127.0.0.1:" + std::to_string(Stack.GetPort()), ApiKey, SequencePath, LogPath);
			Stack.Stop();
			if (Run.Status != 0)
			{
				State.SkipWithError(("the host ended with status " + std::to_string(Run.Status) + ": " + TailOf(LogPath)).c_str());
				return;
			}
			double CollectorSeconds = 0;
			if (!ReadCollections(LogPath, Collections, CollectorSeconds, LiveObjects))
			{
				State.SkipWithError(("the host logged no garbage collection line: " + TailOf(LogPath)).c_str());
				return;
			}
			State.SetIterationTime(Run.CpuSeconds);
			Peak = Run.PeakMegabytes;
			Wall = Run.WallSeconds;
			CollectorShare = Run.CpuSeconds > 0 ? 100.0 * CollectorSeconds / Run.CpuSeconds : 0;
		}
		State.counters["peak_MB"] = Peak;
		State.counters["wall_s"] = Wall;
		State.counters["markers"] = NumMarkers;
		State.counters["gc_collections"] = Collections;
		State.counters["gc_cpu_pct"] = CollectorShare;
		State.counters["gc_objects"] = LiveObjects;
	}
}

BENCHMARK(MainJob)->Arg(100)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int Argc, char** Argv)
{
	char Template[] = "/tmp/zizeva-host-bench-XXXXXX";
	if (!mkdtemp(Template))
	{
		std::perror("mkdtemp");
		return 1;
	}
	WorkDir = Template;
	benchmark::Initialize(&Argc, Argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::error_code Ignored;
	std::filesystem::remove_all(WorkDir, Ignored);
	return 0;
}
