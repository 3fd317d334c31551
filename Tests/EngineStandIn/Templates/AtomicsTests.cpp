/*
 * Checks the return values and final values of the thread-safe counters, the flag, TAtomic and
 * TGuardValue. The single-threaded tests chain their operations, so an expectation depends on the
 * steps before it. The last test lets several threads update one counter and one TAtomic, and
 * reads the totals only after joining them.
 */
#include "HAL/ThreadSafeBool.h"
#include "HAL/ThreadSafeCounter.h"
#include "HAL/ThreadSafeCounter64.h"
#include "Templates/Atomic.h"
#include "Templates/UnrealTemplate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The counters return the new value from Increment/Decrement and the previous value from everything else.
TEST(Atomics, CounterOperationsReturnTheEnginesValues)
{
	FThreadSafeCounter Counter(10);
	FThreadSafeCounter64 Counter64(10);

	struct FCase
	{
		const char* Name;
		int32 Returned;
		int64 Returned64;
		int32 Expected;
		int32 ValueAfter;
	};
	// A braced list is evaluated left to right, so the rows are one sequence on both counters: 10,
	// 11, 16, 15, 12, 40, 0. Reordering rows changes what they return.
	const FCase Cases[] = {
		{"Increment", Counter.Increment(), Counter64.Increment(), 11, 11},
		{"Add", Counter.Add(5), Counter64.Add(5), 11, 16},
		{"Decrement", Counter.Decrement(), Counter64.Decrement(), 15, 15},
		{"Subtract", Counter.Subtract(3), Counter64.Subtract(3), 15, 12},
		{"Set", Counter.Set(40), Counter64.Set(40), 12, 40},
		{"Reset", Counter.Reset(), Counter64.Reset(), 40, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.Returned, Case.Expected);
		EXPECT_EQ(Case.Returned64, Case.Expected);
	}
	EXPECT_EQ(Counter.GetValue(), 0);

	FThreadSafeCounter Source(7);
	FThreadSafeCounter Copy(Source);
	EXPECT_EQ(Copy.GetValue(), 7);
}

TEST(Atomics, FlagAndAtomicValue)
{
	FThreadSafeBool Flag;
	EXPECT_FALSE(Flag);
	EXPECT_FALSE(Flag.AtomicSet(true)) << "AtomicSet returns the previous value";
	EXPECT_TRUE(Flag.AtomicSet(true));
	Flag = false;
	EXPECT_TRUE(Flag == false);

	TAtomic<int32> Value(3);
	EXPECT_EQ(++Value, 4);
	EXPECT_EQ(Value++, 4);
	EXPECT_EQ(Value += 10, 15);
	// AddExchange returns the old 15 and leaves 20, unlike += above, which returned the new value.
	EXPECT_EQ(Value.AddExchange(5), 15);
	EXPECT_EQ(Value.Exchange(1), 20);
	int32 Expected = 2;
	// The stored value is 1, not 2, so this fails and writes 1 into Expected, which lets the
	// identical call below succeed.
	EXPECT_FALSE(Value.CompareExchange(Expected, 9));
	EXPECT_EQ(Expected, 1);
	EXPECT_TRUE(Value.CompareExchange(Expected, 9));
	EXPECT_EQ(Value.Load(EMemoryOrder::Relaxed), 9);

	int32 Guarded = 1;
	{
		TGuardValue<int32> Guard(Guarded, 2);
		EXPECT_EQ(Guarded, 2);
	}
	EXPECT_EQ(Guarded, 1);
}

TEST(Atomics, ConcurrentIncrementsAreNotLost)
{
	constexpr int32 NumThreads = 8;
	constexpr int32 PerThread = 50000;
	FThreadSafeCounter Counter;
	TAtomic<int64> Total(0);
	std::vector<std::thread> Threads;
	for (int32 Index = 0; Index < NumThreads; ++Index)
	{
		Threads.emplace_back([&]()
		{
			for (int32 Step = 0; Step < PerThread; ++Step)
			{
				Counter.Increment();
				Total += 2;
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(Counter.GetValue(), NumThreads * PerThread);
	EXPECT_EQ(Total.Load(), 2LL * NumThreads * PerThread);
}
