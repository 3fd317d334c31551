// The helpers every suite leans on: if these are wrong, other tests pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "ZizevaMachineLock.h"
#include "ZizevaNodePeer.h"
#include "ZizevaTestLoopback.h"
#include "ZizevaTestPump.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <optional>
#include <thread>
#include <unistd.h>


IMPLEMENT_MODULE(FDefaultModuleImpl, TestSupportWorkerLoaded)

namespace
{
	/** Loads a module on a worker thread; it must fail. */
	class FLoadsAModuleOnAWorker : public testing::Test
	{
		virtual void TestBody() override
		{
			std::thread([] { FModuleManager::Get().LoadModule(TEXT("TestSupportWorkerLoaded")); }).join();
		}
	};

	// The test below runs this program again to run that one; only there is it a test, so no list of this program's
	// tests (CTest's among them) holds it.
	const bool bWorkerLoadRegistered = std::getenv("ZIZEVA_TEST_LOAD_MODULE_ON_WORKER") != nullptr
		&& testing::RegisterTest("ModuleLoadCheck", "LoadsAModuleOnAWorkerWhenAsked", nullptr, nullptr, __FILE__, __LINE__,
			   []() -> testing::Test* { return new FLoadsAModuleOnAWorker(); }) != nullptr;
}

TEST(ModuleLoadCheck, FailsTheTestThatLoadedAModuleOffTheGameThread)
{
	char Self[4096] = {};
	ASSERT_GT(readlink("/proc/self/exe", Self, sizeof(Self) - 1), 0);
	const std::string Command = "ZIZEVA_TEST_LOAD_MODULE_ON_WORKER=1 '" + std::string(Self) + "' --gtest_filter=ModuleLoadCheck.LoadsAModuleOnAWorkerWhenAsked 2>&1";
	FILE* Child = popen(Command.c_str(), "r");
	ASSERT_NE(Child, nullptr);
	std::string Output;
	char Buffer[512];
	for (size_t Got = 0; (Got = fread(Buffer, 1, sizeof(Buffer), Child)) > 0;)
	{
		Output.append(Buffer, Got);
	}
	const int Status = pclose(Child);
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) != 0) << Output;
	EXPECT_NE(Output.find("module 'TestSupportWorkerLoaded' was loaded off the game thread"), std::string::npos) << Output;
	EXPECT_NE(Output.find("[  FAILED  ] ModuleLoadCheck.LoadsAModuleOnAWorkerWhenAsked"), std::string::npos) << Output;
}

TEST(NodePeer, StartsAnnouncesServesAndStops)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("ping-peer.mjs")) << Peer.GetError();
	const int Port = Peer.GetPort();
	ASSERT_GT(Port, 0) << Peer.GetAnnounce();
	EXPECT_NE(ZizevaTest::LoopbackGet(Port, "/ping").find("pong"), std::string::npos);

	const int Pid = Peer.GetPid();
	Peer.Stop();
	EXPECT_FALSE(Peer.IsRunning());
	EXPECT_NE(kill(Pid, 0), 0) << "the peer process is still alive after Stop";
	EXPECT_TRUE(ZizevaTest::LoopbackGet(Port, "/ping").empty());
}

TEST(NodePeer, APeerThatCannotStartIsReportedWithItsCommandAndItsError)
{
	struct FCase
	{
		const char* Script;
		std::vector<std::string> Expected;
	};
	const FCase Cases[] = {
		{"broken-peer.mjs", {"peer broken-peer.mjs exited with status 1 before it announced its port",
			"command: " + ZizevaTest::FNodePeer::NodeCommand() + " " + ZizevaTest::FNodePeer::PeersDir() + "/broken-peer.mjs --flag",
			"its standard error begins:", "ReferenceError: zizevaMissingRuntimeGlobal is not defined"}},
		{"no-such-peer.mjs", {"peer no-such-peer.mjs exited with status 1 before it announced its port", "/no-such-peer.mjs --flag",
			"Cannot find module"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Script);
		ZizevaTest::FNodePeer Peer;
		EXPECT_FALSE(Peer.Start(Case.Script, {"--flag"}, 10.0));
		EXPECT_FALSE(Peer.IsRunning());
		for (const std::string& Text : Case.Expected)
		{
			EXPECT_NE(Peer.GetError().find(Text), std::string::npos) << Text << "\n" << Peer.GetError();
		}
	}
}

TEST(NodePeer, APeerThatDiesAfterItStartedIsNoLongerRunning)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("ping-peer.mjs")) << Peer.GetError();
	ASSERT_EQ(kill(Peer.GetPid(), SIGKILL), 0);
	EXPECT_TRUE(ZizevaTest::PumpUntil([&Peer] { return !Peer.IsRunning(); }, 10.0));
	EXPECT_NE(Peer.GetError().find("peer ping-peer.mjs was ended by signal 9"), std::string::npos) << Peer.GetError();
	EXPECT_NE(Peer.GetError().find("after it had started"), std::string::npos) << Peer.GetError();
}

TEST(Pump, RunsWorkThatWorkerThreadsQueueForTheGameThread)
{
	bool bRanOnGameThread = false;
	std::thread Worker([&bRanOnGameThread]
	{
		AsyncTask(ENamedThreads::GameThread, [&bRanOnGameThread] { bRanOnGameThread = IsInGameThread(); });
	});
	EXPECT_TRUE(ZizevaTest::PumpUntil([&] { return bRanOnGameThread; }, 10.0));
	Worker.join();
}

TEST(Pump, GivesUpAtItsBound)
{
	EXPECT_FALSE(ZizevaTest::PumpUntil([] { return false; }, 0.05));
}

TEST(Pump, WaitsLongerForRealWorkOnlyInASanitizerBuild)
{
	// The build's scale reaches the test support: a sanitized program runs slower, a plain run waits no longer.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
	EXPECT_GT(ZizevaTest::WorkSeconds(10.0), 10.0);
#else
	EXPECT_EQ(ZizevaTest::WorkSeconds(10.0), 10.0);
#endif
}

TEST(Pump, StepsTheVirtualClockThroughTimersInOrder)
{
	ZizevaTest::FScopedVirtualClock Clock;
	TArray<int32> Fired;
	FTSTicker::FDelegateHandle Late = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&Fired](float) { Fired.Add(2); return false; }), 2.0f);
	FTSTicker::FDelegateHandle Early = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([&Fired](float) { Fired.Add(1); return false; }), 0.5f);

	ZizevaTest::StepVirtual(0.4);
	EXPECT_EQ(Fired.Num(), 0);
	ZizevaTest::StepVirtual(1.0);
	ASSERT_EQ(Fired.Num(), 1);
	EXPECT_TRUE(ZizevaTest::StepVirtualUntil([&] { return Fired.Num() == 2; }, 5.0));
	EXPECT_EQ(Fired[0], 1);
	EXPECT_EQ(Fired[1], 2);
	FTSTicker::GetCoreTicker().RemoveTicker(Late);
	FTSTicker::GetCoreTicker().RemoveTicker(Early);
}

TEST(TempDir, IsEmptyAndRemovedWithItsContents)
{
	FString Kept;
	{
		ZizevaTest::FTempDir Dir;
		Kept = Dir.GetPath();
		EXPECT_TRUE(IFileManager::Get().DirectoryExists(*Kept));
		EXPECT_TRUE(FFileHelper::SaveStringToFile(TEXT("x"), *Dir.File(TEXT("sub.txt"))));
	}
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Kept));
}

namespace
{
	/** Whether another program could take the lock file at Path now (a fresh open of it, as another program's). */
	bool FreeForAnotherProgram(const std::string& Path)
	{
		const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
		const bool bFree = Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) == 0;
		if (Fd >= 0)
		{
			close(Fd);
		}
		return bFree;
	}

	/**
	 * Another test program: a child process that keeps none of this one's descriptors (its holds on locks among them)
	 * and makes raw calls only. It runs Body(Say, Hear), which writes what it found to Say and reads the test's go from
	 * Hear, and exits.
	 */
	class FOtherProgram
	{
	public:
		explicit FOtherProgram(const std::function<void(int Say, int Hear)>& Body)
		{
			int ToParent[2];
			int ToChild[2];
			if (pipe(ToParent) != 0 || pipe(ToChild) != 0)
			{
				return;
			}
			Pid = fork();
			if (Pid == 0)
			{
				for (int Inherited = 3; Inherited < 1024; ++Inherited)
				{
					if (Inherited != ToParent[1] && Inherited != ToChild[0])
					{
						close(Inherited);
					}
				}
				Body(ToParent[1], ToChild[0]);
				_exit(0);
			}
			close(ToParent[1]);
			close(ToChild[0]);
			FromChild = ToParent[0];
			ToChildEnd = ToChild[1];
		}

		~FOtherProgram()
		{
			ExitedCleanly();
		}

		FOtherProgram(const FOtherProgram&) = delete;
		FOtherProgram& operator=(const FOtherProgram&) = delete;

		pid_t GetPid() const { return Pid; }

		/** The next character the program wrote; 0 once it has ended. */
		char Heard() const
		{
			char Seen = 0;
			return read(FromChild, &Seen, 1) == 1 ? Seen : 0;
		}

		/** Tells the program to go on. */
		void Go() const
		{
			(void)!write(ToChildEnd, "x", 1);
		}

		/** Waits for the program's end, letting it go on first: whether it exited with status 0. */
		bool ExitedCleanly()
		{
			if (Pid <= 0)
			{
				return false;
			}
			close(ToChildEnd);
			close(FromChild);
			int Status = 0;
			const bool bClean = waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
			Pid = -1;
			return bClean;
		}

	private:
		pid_t Pid = -1;
		int FromChild = -1;
		int ToChildEnd = -1;
	};
}

TEST(MachineLock, AnotherProgramTakesItsTurnAfterTheHolderWhateverItsTmpdir)
{
	// A name of this run's own: the suite's other copies use the lock of the same test, and must not meet this one.
	const std::string Name = "self-check-" + std::to_string(getpid());
	const std::string Path = ZizevaTest::FMachineLock::PathOf(Name.c_str());
	const char* const SavedTmpdir = std::getenv("TMPDIR");
	const std::string Saved = SavedTmpdir ? SavedTmpdir : "";
	setenv("TMPDIR", "/nonexistent-tmpdir-of-another-copy", 1);
	EXPECT_EQ(ZizevaTest::FMachineLock::PathOf(Name.c_str()), Path) << "the place does not depend on TMPDIR";
	EXPECT_EQ(Path, "/tmp/zizeva-test-" + Name + ".lock");
	SavedTmpdir ? setenv("TMPDIR", Saved.c_str(), 1) : unsetenv("TMPDIR");

	{
		std::optional<ZizevaTest::FMachineLock> Outer;
		Outer.emplace(Name.c_str());
		ASSERT_TRUE(Outer->IsHeld()) << Outer->GetError();
		EXPECT_FALSE(FreeForAnotherProgram(Path));

		// Another program finds it taken, waits, and gets it once the holder lets go.
		FOtherProgram Other([&Path](int Say, int Hear)
		{
			const int Fd = open(Path.c_str(), O_RDONLY);
			const bool bBusy = Fd >= 0 && flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
			(void)!write(Say, bBusy ? "b" : "f", 1);
			const bool bGot = Fd >= 0 && flock(Fd, LOCK_EX) == 0;
			(void)!write(Say, bGot ? "g" : "n", 1);
			char Go = 0;
			(void)!read(Hear, &Go, 1);
		});
		ASSERT_GT(Other.GetPid(), 0);
		EXPECT_EQ(Other.Heard(), 'b') << "the other program found the lock free while it was held";

		{
			// Locks of one name in one process nest: an inner one neither waits for the outer nor lets the file go.
			ZizevaTest::FMachineLock Inner(Name.c_str());
			EXPECT_TRUE(Inner.IsHeld()) << Inner.GetError();
		}
		EXPECT_FALSE(FreeForAnotherProgram(Path)) << "the inner lock let the file go";

		Outer.reset();
		EXPECT_EQ(Other.Heard(), 'g') << "the other program did not get the lock after the holder let go";
		Other.Go();
		EXPECT_TRUE(Other.ExitedCleanly());
	}
	EXPECT_TRUE(FreeForAnotherProgram(Path));
	unlink(Path.c_str());
}

TEST(MachineLock, AWaitGivesUpAtItsBoundNamingTheHolderAndTakesTheLockOnceItIsLetGo)
{
	const std::string Name = "bound-check-" + std::to_string(getpid());
	const std::string Path = ZizevaTest::FMachineLock::PathOf(Name.c_str());

	// Another program takes the lock and keeps it until it is told to let go, as a hung test program would keep it.
	FOtherProgram Holder([&Path](int Say, int Hear)
	{
		const int Fd = open(Path.c_str(), O_RDWR | O_CREAT, 0666);
		const bool bGot = Fd >= 0 && flock(Fd, LOCK_EX) == 0;
		(void)!write(Say, bGot ? "g" : "n", 1);
		char Go = 0;
		(void)!read(Hear, &Go, 1);
	});
	ASSERT_GT(Holder.GetPid(), 0);
	ASSERT_EQ(Holder.Heard(), 'g') << "the other program could not take the lock";

	{
		const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
		ZizevaTest::FMachineLock Waiter(Name.c_str(), 0.3);
		const double Waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
		EXPECT_FALSE(Waiter.IsHeld());
		EXPECT_GE(Waited, 0.3) << "it gave up before its bound";
		// The holder is the child, a copy of this test program: its process and command line are named.
		const std::string& Error = Waiter.GetError();
		const std::string Holding = "gave up after 0.3 s waiting for the machine-wide lock " + Path + ", which process " + std::to_string(Holder.GetPid()) + " (";
		EXPECT_EQ(Error.rfind(Holding, 0), 0u) << Error;
		EXPECT_NE(Error.find("ZizevaTestSupportTests"), std::string::npos) << Error;
		EXPECT_EQ(Error.substr(Error.size() - 7), ") holds") << Error;
	}
	EXPECT_FALSE(FreeForAnotherProgram(Path)) << "the lock that gave up took the holder's lock away";

	// Within its bound, a wait takes the lock once the holder lets go.
	std::atomic<bool> bWaiting{false};
	std::optional<ZizevaTest::FMachineLock> Taken;
	std::thread Waiting([&]
	{
		bWaiting = true;
		Taken.emplace(Name.c_str(), ZizevaTest::WorkSeconds(30.0));
	});
	while (!bWaiting)
	{
		std::this_thread::yield();
	}
	Holder.Go();
	Waiting.join();
	EXPECT_TRUE(Taken->IsHeld()) << Taken->GetError();
	EXPECT_TRUE(Holder.ExitedCleanly());
	Taken.reset();
	EXPECT_TRUE(FreeForAnotherProgram(Path));
	unlink(Path.c_str());
}
