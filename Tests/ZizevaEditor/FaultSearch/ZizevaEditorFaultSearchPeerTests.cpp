// The editor's fault search as tests: each seed is a test of its own (a program of its own under CTest, as the engine
// exits once per program), EditorFaultSearch.Seed<N>, which draws the seed's plan, runs it against the dev service,
// judges the invariants and prints the seed's one line. The fixed seeds below are those the suite runs; the search
// itself (scripts/editor-fault-search.sh) runs any seeds through ZIZEVA_EDITOR_FAULT_SEED, which makes the program
// hold that one seed's test alone, drawn by the draws ZIZEVA_EDITOR_FAULT_DRAWS names (the latest unless it does), and
// names in ZIZEVA_EDITOR_FAULT_REPLAY the command that replays a seed (without it, the one of this build).
#include "FaultSearch/ZizevaEditorFaultPlan.h"
#include "FaultSearch/ZizevaEditorFaultRecord.h"
#include "FaultSearch/ZizevaEditorFaultWorld.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/StandInEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
	using namespace ZizevaEditorFaultSearch;

	/** The seeds the suite runs, each a test of its own, which hold on the current build: themes of every kind, runs that
	 *  close early and runs that outlive every bound. */
	const uint32 SuiteSeeds[] = {2, 7, 8, 19, 22, 33, 44, 55, 69, 103, 108, 120, 144, 184, 192};

	/**
	 * The seeds that found a fault, each with the fault it found and the draws it found it by (ZizevaEditorFaultPlan.h).
	 * Each becomes a test of the suite (its DISABLED_ prefix goes) once its fault is mended; until then it is listed
	 * disabled, and runs with --gtest_also_run_disabled_tests.
	 */
	struct FFoundSeed
	{
		uint32 Seed;
		const char* Fault;
		bool bMended;
		int32 Draws = 1;
	};
	const FFoundSeed FoundSeeds[] = {
		{3, "closing the editor after a sign-out sends the presence's clear with no sign-in", true},
		{9, "a viewport.capture command said TIMEOUT, and its picture went up all the same", true},
		{15, "a shut-down while a finalisation's answer is on its way leaves the finished picture, noted nowhere", true},
		{16, "the lease's expiry read on the editor's clock, with the service's clock behind: claims every few seconds", true},
		{20, "a scene shows the older of two sends, and both said Sent (the first one's resend landed last)", true},
		{27, "the first user's presence and host session stay after a sign-in as another user", true},
		{28, "a placement the service answered busy for every send says the picture may be there", true},
		{45, "a link the service made after the editor's deadline is never known", true},
		{53, "a send split across two projects when the send project changed during its ride-out", true},
		{75, "the exit's clear of a presence is cut short by the exit's wait, and nothing says so", true},
		{97, "the exit's clear of the host session answered busy is not sent again within the exit's wait", true},
		{153, "a lease claim held behind a release renews 20 s after it was asked, not after it went", true},
		{156, "a lease release riding out an unavailable service at the sign-out stops unsent, its sign-in not carried", true},
		{162, "a host session's clear answered unavailable once is never sent again while the editor runs on", true},
		{279, "a release of a peek picture looks it up as the user signed in since, finds nothing, and leaves it", true},
		{165, "the exit's clear of a presence the service stays too busy for is cut short, and nothing says so or keeps it", true},
		{5034, "a capture's result the service was away for is dropped after the sign-out and another user's sign-in, its picture named nowhere", true},
		{5052, "a release held behind a late claim after another user's sign-in is cut short by the exit, and nothing says so or keeps it", true},
		{7048, "a host session's clear answered busy once at the sign-out is never sent again", true},
		{7053, "the release after a held claim that landed after the sign-out's release is not sent, for want of a sign-in", true},
		{7059, "a release answered unavailable before another user's sign-in never goes again as its user; that user's claims are granted in the first user's name", true},
		{117, "a send whose placement was held past its deadline places its picture once more over the scene the user changed on the web since", true, 2},
	};

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** The command that replays a seed: the one the search ran with, else the script with this build. */
	FString ReplayCommand(const FPlan& Plan)
	{
		const char* Given = getenv("ZIZEVA_EDITOR_FAULT_REPLAY");
		const FString Command = Given != nullptr && *Given != 0 ? FString(UTF8_TO_TCHAR(Given))
			: FString::Printf(TEXT("bash %s/scripts/editor-fault-search.sh --build %s"), TEXT(ZIZEVA_SOURCE_DIR), TEXT(ZIZEVA_BINARY_DIR));
		return FString::Printf(TEXT("%s --seed %u%s"), *Command, Plan.Seed, Plan.Draws != LatestDraws ? *FString::Printf(TEXT(" --draws %d"), Plan.Draws) : TEXT(""));
	}

	/** Runs one seed and prints its line: "seed N: ok ..." or "seed N: FAILED invariant I (...): ... | drew: ...". */
	void RunSeed(uint32 Seed, int32 Draws)
	{
		if (FStandInEngine::HasExited())
		{
			GTEST_SKIP() << "the engine has exited in this program: each seed runs in a program of its own";
		}
		const FPlan Plan = DrawPlan(Seed, Draws);
		FRunRecord Run;
		FServiceRecord Service;
		const auto Started = std::chrono::steady_clock::now();
		RunPlan(Plan, Run, Service);
		const TArray<FProblem> Problems = Judge(Plan, Run, Service);
		const double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();

		FString Line;
		const FString Ran = FString::Printf(TEXT("%s at %.1f s"), Run.bRanToTheEnd ? TEXT("closed") : TEXT("closed early"), Run.ShutdownAt);
		const FString Drew = Plan.Describe(&Run.ActionsDone, &Run.FaultsSet, Run.ShutdownAt);
		if (Problems.IsEmpty())
		{
			Line = FString::Printf(TEXT("seed %u: ok in %.1f s (%s) | drew: %s"), Seed, Took, *Ran, *Drew);
		}
		else
		{
			TArray<int32> Invariants;
			TArray<FString> Texts;
			for (const FProblem& Problem : Problems)
			{
				Invariants.AddUnique(Problem.Invariant);
				Texts.Add(FString::Printf(TEXT("[%d] %s"), Problem.Invariant, *Problem.Text));
			}
			TArray<FString> Numbers;
			TArray<FString> Names;
			for (const int32 Invariant : Invariants)
			{
				Numbers.Add(FString::FromInt(Invariant));
				Names.Add(InvariantName(Invariant));
			}
			Line = FString::Printf(TEXT("seed %u: FAILED invariant %s (%s): %s | ran: %s in %.1f s | drew: %s | replay: %s"), Seed, *FString::Join(Numbers, TEXT(", ")),
				*FString::Join(Names, TEXT("; ")), *FString::Join(Texts, TEXT("; ")), *Ran, Took, *Drew, *ReplayCommand(Plan));
		}
		std::printf("%s\n", Str(Line).c_str());
		if (getenv("ZIZEVA_EDITOR_FAULT_VERBOSE") != nullptr)
		{
			for (const FWordsAt& Done : Run.Done)
			{
				std::printf("  %7.2f did: %s\n", Done.At, Str(Done.Text).c_str());
			}
			for (const FWordsAt& Toast : Run.Toasts)
			{
				std::printf("  %7.2f toast: %s\n", Toast.At, Str(Toast.Text).c_str());
			}
			for (const FWordsAt& Log : Run.Log)
			{
				std::printf("  %7.2f log: %s\n", Log.At, Str(Log.Text.Left(300)).c_str());
			}
			std::printf("  noted unreleased at the exit: %s\n", Run.Unsettled.IsEmpty() ? "none" : Str(FString::Join(Run.Unsettled, TEXT(", "))).c_str());
		}
		if (const char* Keep = getenv("ZIZEVA_EDITOR_FAULT_KEEP"))
		{
			// What the service held and was called with, for a closer look at a seed.
			const FString Folder = FString(UTF8_TO_TCHAR(Keep));
			const auto Write = [&Folder](const TCHAR* Name, const FString& Text)
			{
				FFileHelper::SaveStringToFile(Text, *(Folder / Name), FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
			};
			FString Calls;
			FJsonSerializer::Serialize(Service.Calls, TJsonWriterFactory<>::Create(&Calls));
			FString State;
			if (Service.State.IsValid())
			{
				FJsonSerializer::Serialize(Service.State.ToSharedRef(), TJsonWriterFactory<>::Create(&State));
			}
			Write(*FString::Printf(TEXT("seed-%u-calls.json"), Seed), Calls);
			Write(*FString::Printf(TEXT("seed-%u-state.json"), Seed), State);
		}
		std::fflush(stdout);
		EXPECT_TRUE(Problems.IsEmpty()) << Str(Line);
	}

	class FEditorFaultSearchSeed : public ::testing::Test
	{
	public:
		FEditorFaultSearchSeed(uint32 InSeed, int32 InDraws)
			: Seed(InSeed)
			, Draws(InDraws)
		{
		}
		void TestBody() override { RunSeed(Seed, Draws); }

	private:
		uint32 Seed;
		int32 Draws;
	};

	void Register(uint32 Seed, int32 Draws, bool bDisabled = false)
	{
		const std::string Name = (bDisabled ? "DISABLED_Seed" : "Seed") + std::to_string(Seed);
		::testing::RegisterTest("EditorFaultSearch", Name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
			[Seed, Draws]() -> ::testing::Test* { return new FEditorFaultSearchSeed(Seed, Draws); });
	}

	[[maybe_unused]] const bool bRegistered = []()
	{
		if (const char* Given = getenv("ZIZEVA_EDITOR_FAULT_SEED"))
		{
			const char* GivenDraws = getenv("ZIZEVA_EDITOR_FAULT_DRAWS");
			const int32 Draws = GivenDraws != nullptr && *GivenDraws != 0 ? int32(std::strtol(GivenDraws, nullptr, 10)) : LatestDraws;
			if (Draws < 1 || Draws > LatestDraws)
			{
				std::fprintf(stderr, "ZIZEVA_EDITOR_FAULT_DRAWS=%s: the draws are 1 to %d\n", GivenDraws, LatestDraws);
				std::exit(2);
			}
			Register(uint32(std::strtoul(Given, nullptr, 10)), Draws);
			return true;
		}
		for (const uint32 Seed : SuiteSeeds)
		{
			Register(Seed, LatestDraws);
		}
		for (const FFoundSeed& Found : FoundSeeds)
		{
			Register(Found.Seed, Found.Draws, !Found.bMended);
		}
		return true;
	}();
}
