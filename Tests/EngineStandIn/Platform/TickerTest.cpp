// The ticker's order, delays and removal rules, and the game-thread queue fed from worker threads.
#include "PlatformTestSupport.h"

#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "HAL/Runnable.h"
#include "HAL/RunnableThread.h"
#include "HAL/PlatformTLS.h"
#include "Misc/ScopeLock.h"
#include "StandIn/StandInGameThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace PlatformTest;

namespace
{
	using FLog = std::vector<std::string>;

	/** Adds a ticker that appends its name to the log each time it fires and keeps going while it returns Keep. */
	FTSTicker::FDelegateHandle AddLogging(FTSTicker& Ticker, FLog& Log, const std::string& Name, float Delay = 0.0f, bool bKeep = true)
	{
		return Ticker.AddTicker(TEXT("Logging"), Delay, [&Log, Name, bKeep](float)
		{
			Log.push_back(Name);
			return bKeep;
		});
	}

	std::string Joined(const FLog& Log)
	{
		std::string Result;
		for (const std::string& Entry : Log)
		{
			Result += Result.empty() ? Entry : " " + Entry;
		}
		return Result;
	}

	/** One scenario: set up tickers, then tick with the given deltas; the log of each tick is joined with "|". */
	struct FTickerCase
	{
		const char* Name;
		std::function<void(FTSTicker&, FLog&)> Setup;
		std::vector<float> Deltas;
		const char* Expected;
	};
}

TEST(Ticker, FiresInOrderOnItsOwnClockAndHonoursRemoval)
{
	const std::vector<FTickerCase> Cases = {
		{"fires in the order added, every tick",
			[](FTSTicker& T, FLog& L) { AddLogging(T, L, "a"); AddLogging(T, L, "b"); AddLogging(T, L, "c"); },
			{0.1f, 0.1f}, "a b c|a b c"},
		{"delay counts ticker time, then restarts from the firing",
			[](FTSTicker& T, FLog& L) { AddLogging(T, L, "slow", 1.0f); AddLogging(T, L, "fast"); },
			{0.5f, 0.5f, 0.25f, 0.75f, 0.5f}, "fast|slow fast|fast|slow fast|fast"},
		{"a ticker returning false fires once",
			[](FTSTicker& T, FLog& L) { AddLogging(T, L, "once", 0.0f, false); AddLogging(T, L, "always"); },
			{0.1f, 0.1f}, "once always|always"},
		{"a ticker removing itself while firing does not fire again",
			[](FTSTicker& T, FLog& L)
			{
				auto Handle = std::make_shared<FTSTicker::FDelegateHandle>();
				*Handle = T.AddTicker(TEXT("Self"), 0.0f, [&L, Handle](float) { L.push_back("self"); FTSTicker::RemoveTicker(*Handle); return true; });
				AddLogging(T, L, "other");
			},
			{0.1f, 0.1f}, "self other|other"},
		{"a ticker removed by an earlier one in the same tick does not fire",
			[](FTSTicker& T, FLog& L)
			{
				auto Later = std::make_shared<FTSTicker::FDelegateHandle>();
				T.AddTicker(TEXT("Remover"), 0.0f, [&L, Later](float) { L.push_back("remover"); FTSTicker::RemoveTicker(*Later); return true; });
				*Later = AddLogging(T, L, "later");
			},
			{0.1f, 0.1f}, "remover|remover"},
		{"a ticker removed by a later one has fired in that tick but not after",
			[](FTSTicker& T, FLog& L)
			{
				auto Earlier = std::make_shared<FTSTicker::FDelegateHandle>();
				*Earlier = AddLogging(T, L, "earlier");
				T.AddTicker(TEXT("Remover"), 0.0f, [&L, Earlier](float) { L.push_back("remover"); FTSTicker::RemoveTicker(*Earlier); return true; });
			},
			{0.1f, 0.1f}, "earlier remover|remover"},
		{"a ticker added while ticking waits for the next tick",
			[](FTSTicker& T, FLog& L)
			{
				T.AddTicker(TEXT("Adder"), 0.0f, [&T, &L](float) { L.push_back("adder"); AddLogging(T, L, "added"); return false; });
			},
			{0.1f, 0.1f, 0.1f}, "adder|added|added"},
		{"Reset from inside a ticker drops every ticker",
			[](FTSTicker& T, FLog& L)
			{
				AddLogging(T, L, "first");
				T.AddTicker(TEXT("Resetter"), 0.0f, [&T, &L](float) { L.push_back("reset"); T.Reset(); return true; });
				AddLogging(T, L, "last");
			},
			{0.1f, 0.1f}, "first reset|"},
	};

	for (const FTickerCase& Case : Cases)
	{
		FTSTicker Ticker;
		FLog Log;
		Case.Setup(Ticker, Log);
		std::string Result;
		for (size_t Index = 0; Index < Case.Deltas.size(); ++Index)
		{
			Log.clear();
			Ticker.Tick(Case.Deltas[Index]);
			Result += (Index ? "|" : "") + Joined(Log);
		}
		EXPECT_EQ(Result, Case.Expected) << Case.Name;
	}
}

TEST(Ticker, PassesTheTickDeltaAndReleasesRemovedTickersOnTheNextTick)
{
	FTSTicker Ticker;
	std::vector<float> Deltas;
	auto Captured = std::make_shared<int>(0);
	const FTSTicker::FDelegateHandle Handle = Ticker.AddTicker(FTickerDelegate::CreateLambda([&Deltas, Captured](float Delta)
	{
		Deltas.push_back(Delta);
		return true;
	}), 0.0f);

	Ticker.Tick(0.25f);
	Ticker.Tick(0.5f);
	EXPECT_EQ(Deltas, (std::vector<float>{0.25f, 0.5f}));
	EXPECT_DOUBLE_EQ(Ticker.GetCurrentTime(), 0.75);

	FTSTicker::RemoveTicker(Handle);
	EXPECT_EQ(Captured.use_count(), 2) << "the ticker list still holds the removed entry until it ticks";
	Ticker.Tick(0.25f);
	EXPECT_EQ(Deltas.size(), 2u);
	EXPECT_EQ(Captured.use_count(), 1) << "what the removed ticker captured is released";
	EXPECT_FALSE(Handle.IsValid());

	// A stale or empty handle is ignored.
	FTSTicker::RemoveTicker(Handle);
	FTSTicker::RemoveTicker(FTSTicker::FDelegateHandle());
}

namespace
{
	/** A ticker object that notes the deltas it is ticked with. */
	struct FTickedObject : public FTSTickerObjectBase
	{
		using FTSTickerObjectBase::FTSTickerObjectBase;

		std::vector<float> Deltas;

		virtual bool Tick(float DeltaTime) override
		{
			Deltas.push_back(DeltaTime);
			return true;
		}
	};
}

TEST(Ticker, ATickerObjectIsTickedFromItsConstructionUntilItsDestruction)
{
	FTSTicker Ticker;
	std::vector<float> Seen;
	{
		FTickedObject Object(0.0f, Ticker);
		Ticker.Tick(0.25f);
		Ticker.Tick(0.5f);
		Seen = Object.Deltas;
		// Ticked directly, as code that waits while no frame runs may tick it.
		FTSTickerObjectBase& Base = Object;
		EXPECT_TRUE(Base.Tick(0.0f));
		EXPECT_EQ(Object.Deltas.size(), 3u);
	}
	EXPECT_EQ(Seen, (std::vector<float>{0.25f, 0.5f}));
	// Gone from the ticker with the object: a tick after its destruction reaches nothing.
	Ticker.Tick(0.25f);

	// With a delay, the first tick comes once that much ticker time has passed.
	FTickedObject Delayed(1.0f, Ticker);
	Ticker.Tick(0.5f);
	EXPECT_TRUE(Delayed.Deltas.empty());
	Ticker.Tick(0.6f);
	EXPECT_EQ(Delayed.Deltas.size(), 1u);
}

namespace
{
	struct FPoster : public FRunnable
	{
		int32 Index = 0;
		int32 Count = 0;
		std::vector<std::pair<int32, int32>>* Received = nullptr;
		std::atomic<int32>* OffGameThread = nullptr;

		virtual uint32 Run() override
		{
			for (int32 Seq = 0; Seq < Count; ++Seq)
			{
				AsyncTask(ENamedThreads::GameThread, [this, Seq]()
				{
					if (!IsInGameThread())
					{
						++*OffGameThread;
					}
					Received->emplace_back(Index, Seq);
				});
			}
			return 0;
		}
	};
}

TEST(GameThread, TasksFromWorkerThreadsRunOnTheGameThreadInTheirOrder)
{
	FStandInGameThread::MarkCurrentThread();
	ASSERT_TRUE(IsInGameThread());
	FStandInGameThread::DrainQueue();

	constexpr int32 NumThreads = 4;
	constexpr int32 PerThread = 250;
	std::vector<std::pair<int32, int32>> Received;
	std::atomic<int32> OffGameThread{0};
	std::vector<FPoster> Posters(NumThreads);
	std::vector<FRunnableThread*> Threads;
	for (int32 Index = 0; Index < NumThreads; ++Index)
	{
		Posters[Index].Index = Index;
		Posters[Index].Count = PerThread;
		Posters[Index].Received = &Received;
		Posters[Index].OffGameThread = &OffGameThread;
		Threads.push_back(FRunnableThread::Create(&Posters[Index], TEXT("PlatformTestPoster")));
		ASSERT_NE(Threads.back(), nullptr);
	}
	for (FRunnableThread* Thread : Threads)
	{
		Thread->WaitForCompletion();
		delete Thread;
	}

	EXPECT_TRUE(Received.empty()) << "nothing runs before the game thread pumps";
	EXPECT_EQ(FStandInGameThread::NumQueued(), NumThreads * PerThread);
	EXPECT_EQ(FStandInGameThread::PumpOnce(0.0f), NumThreads * PerThread);

	ASSERT_EQ(Received.size(), size_t(NumThreads * PerThread));
	EXPECT_EQ(OffGameThread.load(), 0);
	std::vector<int32> NextSeq(NumThreads, 0);
	for (const auto& [Index, Seq] : Received)
	{
		EXPECT_EQ(Seq, NextSeq[Index]) << "thread " << Index;
		NextSeq[Index] = Seq + 1;
	}
}

TEST(GameThread, TheCoreTickerRunsQueuedTasksFirstAndTasksQueuedMeanwhileWaitForTheNextTick)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInGameThread::DrainQueue();
	FLog Log;
	AsyncTask(ENamedThreads::GameThread, [&Log]()
	{
		Log.push_back("task");
		AsyncTask(ENamedThreads::GameThread, [&Log]() { Log.push_back("follow-up"); });
	});
	const FTSTicker::FDelegateHandle Handle = FTSTicker::GetCoreTicker().AddTicker(TEXT("Order"), 0.0f, [&Log](float)
	{
		Log.push_back("ticker");
		return true;
	});

	FTSTicker::GetCoreTicker().Tick(0.0f);
	EXPECT_EQ(Joined(Log), "task ticker");
	FTSTicker::GetCoreTicker().Tick(0.0f);
	EXPECT_EQ(Joined(Log), "task ticker follow-up ticker");
	FTSTicker::RemoveTicker(Handle);
}

TEST(GameThread, OtherNamedThreadsRunOffTheGameThreadAndEventsWake)
{
	FStandInGameThread::MarkCurrentThread();
	FEventRef Done;
	std::atomic<bool> bRanOnGameThread{true};
	AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [&]()
	{
		bRanOnGameThread = IsInGameThread();
		Done->Trigger();
	});
	ASSERT_TRUE(Done->Wait(FTimespan::FromSeconds(10.0)));
	EXPECT_FALSE(bRanOnGameThread.load());

	// A worker posting to the game thread wakes a waiting pump.
	AsyncTask(ENamedThreads::AnyThread, []() { AsyncTask(ENamedThreads::GameThread, []() {}); });
	EXPECT_TRUE(FStandInGameThread::WaitForQueued(10.0));
	EXPECT_EQ(FStandInGameThread::PumpOnce(0.0f), 1);
	EXPECT_FALSE(FStandInGameThread::WaitForQueued(0.0));
}

// A waiter frees its event as soon as its wait returns, which may be before the triggering thread has let the event go:
// nothing of the event may be touched after the waiter can see it signalled (a sanitized build reports a late touch).
TEST(GameThread, AnEventFreedAsItsWaitReturnsIsNoLongerTouchedByItsTrigger)
{
	for (int32 Round = 0; Round < 2000; ++Round)
	{
		FEventRef Done;
		AsyncTask(ENamedThreads::AnyBackgroundThreadNormalTask, [Event = Done.Get()]() { Event->Trigger(); });
		ASSERT_TRUE(Done->Wait(FTimespan::FromSeconds(10.0))) << "round " << Round;
	}
}

TEST(GameThread, AWaitServesReadySocketsOnTheWaitingThreadUntilTheServerIsRemoved)
{
	FStandInGameThread::MarkCurrentThread();
	int Pair[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, Pair), 0);
	std::vector<std::pair<int32, uint32>> Served;
	std::atomic<bool> bServedOffTheGameThread{false};
	FStandInGameThread::SetSocketServer([&](int32 Socket, uint32 Events)
	{
		bServedOffTheGameThread = bServedOffTheGameThread || !IsInGameThread();
		Served.emplace_back(Socket, Events);
		char Byte = 0;
		while (read(Socket, &Byte, 1) == 1)
		{
		}
		AsyncTask(ENamedThreads::GameThread, []() {});
	});
	epoll_event Event{};
	Event.events = EPOLLIN;
	Event.data.u64 = (uint64)Pair[0];
	ASSERT_EQ(epoll_ctl(FStandInGameThread::GetWaitSet(), EPOLL_CTL_ADD, Pair[0], &Event), 0);

	// Nothing ready: the wait runs out without serving anything.
	EXPECT_FALSE(FStandInGameThread::WaitForQueued(0.02));
	EXPECT_TRUE(Served.empty());

	// A byte written on another thread wakes the wait; the server takes it in on the waiting thread, and the
	// task it posts ends the wait.
	AsyncTask(ENamedThreads::AnyThread, [Writer = Pair[1]]() { EXPECT_EQ(write(Writer, "x", 1), 1); });
	EXPECT_TRUE(FStandInGameThread::WaitForQueued(10.0));
	ASSERT_EQ(Served.size(), 1u);
	EXPECT_EQ(Served[0].first, Pair[0]);
	EXPECT_TRUE(Served[0].second & EPOLLIN);
	EXPECT_FALSE(bServedOffTheGameThread.load());
	EXPECT_EQ(FStandInGameThread::PumpOnce(0.0f), 1);

	// Without a server a ready socket neither ends the wait nor stays in the set.
	FStandInGameThread::SetSocketServer({});
	ASSERT_EQ(write(Pair[1], "y", 1), 1);
	EXPECT_FALSE(FStandInGameThread::WaitForQueued(0.05));
	EXPECT_EQ(Served.size(), 1u);
	EXPECT_NE(epoll_ctl(FStandInGameThread::GetWaitSet(), EPOLL_CTL_DEL, Pair[0], nullptr), 0);
	close(Pair[0]);
	close(Pair[1]);
}

namespace
{
	struct FStoppable : public FRunnable
	{
		FEvent* Stopped = FPlatformProcess::GetSynchEventFromPool(true);
		std::atomic<bool> bInitRan{false};
		std::atomic<bool> bExitRan{false};
		uint32 ThreadIdSeen = 0;

		~FStoppable() override { FPlatformProcess::ReturnSynchEventToPool(Stopped); }
		virtual bool Init() override { bInitRan = true; return true; }
		virtual uint32 Run() override
		{
			ThreadIdSeen = FPlatformTLS::GetCurrentThreadId();
			Stopped->Wait();
			return 0;
		}
		virtual void Stop() override { Stopped->Trigger(); }
		virtual void Exit() override { bExitRan = true; }
	};
}

TEST(Threads, CreateRunsInitBeforeReturningAndKillStopsAndJoins)
{
	FStoppable Work;
	FRunnableThread* Thread = FRunnableThread::Create(&Work, TEXT("PlatformTestStoppable"));
	ASSERT_NE(Thread, nullptr);
	EXPECT_TRUE(Work.bInitRan.load());
	EXPECT_EQ(U8(Thread->GetThreadName()), "PlatformTestStoppable");
	Thread->Kill(true);
	EXPECT_TRUE(Work.bExitRan.load());
	EXPECT_EQ(Work.ThreadIdSeen, Thread->GetThreadID());
	EXPECT_NE(Thread->GetThreadID(), FPlatformTLS::GetCurrentThreadId());
	delete Thread;

	FCriticalSection Section;
	{
		FScopeLock Outer(&Section);
		FScopeLock Inner(&Section); // recursive, as the engine's on Linux
	}
	EXPECT_TRUE(Section.TryLock());
	Section.Unlock();
}
