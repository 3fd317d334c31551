// FThreadSafeCounter64: a 64-bit counter updated atomically.
#pragma once

#include "CoreTypes.h"

#include <atomic>

class FThreadSafeCounter64
{
public:
	using IntegerType = int64;

	FThreadSafeCounter64() = default;

	explicit FThreadSafeCounter64(int64 Value)
		: Counter(Value)
	{
	}

	FThreadSafeCounter64(const FThreadSafeCounter64& Other)
		: Counter(Other.GetValue())
	{
	}

	FThreadSafeCounter64& operator=(const FThreadSafeCounter64&) = delete;

	/** Returns the new value. */
	int64 Increment() { return Counter.fetch_add(1) + 1; }
	/** Returns the previous value. */
	int64 Add(int64 Amount) { return Counter.fetch_add(Amount); }
	/** Returns the new value. */
	int64 Decrement() { return Counter.fetch_sub(1) - 1; }
	/** Returns the previous value. */
	int64 Subtract(int64 Amount) { return Counter.fetch_sub(Amount); }
	/** Returns the previous value. */
	int64 Set(int64 Value) { return Counter.exchange(Value); }
	/** Sets zero; returns the previous value. */
	int64 Reset() { return Counter.exchange(0); }
	int64 GetValue() const { return Counter.load(); }

private:
	std::atomic<int64> Counter{0};
};
