// FThreadSafeCounter: a 32-bit counter updated atomically.
#pragma once

#include "CoreTypes.h"

#include <atomic>

class FThreadSafeCounter
{
public:
	using IntegerType = int32;

	FThreadSafeCounter() = default;

	explicit FThreadSafeCounter(int32 Value)
		: Counter(Value)
	{
	}

	/** Copies the value; the copy is a separate counter. */
	FThreadSafeCounter(const FThreadSafeCounter& Other)
		: Counter(Other.GetValue())
	{
	}

	/** Not thread safe as a whole, so not offered. */
	FThreadSafeCounter& operator=(const FThreadSafeCounter&) = delete;

	/** Returns the new value. */
	int32 Increment() { return Counter.fetch_add(1) + 1; }
	/** Returns the previous value. */
	int32 Add(int32 Amount) { return Counter.fetch_add(Amount); }
	/** Returns the new value. */
	int32 Decrement() { return Counter.fetch_sub(1) - 1; }
	/** Returns the previous value. */
	int32 Subtract(int32 Amount) { return Counter.fetch_sub(Amount); }
	/** Returns the previous value. */
	int32 Set(int32 Value) { return Counter.exchange(Value); }
	/** Sets zero; returns the previous value. */
	int32 Reset() { return Counter.exchange(0); }
	int32 GetValue() const { return Counter.load(); }

private:
	std::atomic<int32> Counter{0};
};
