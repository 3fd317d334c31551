// FThreadSafeBool: a flag read and written atomically.
#pragma once

#include "CoreTypes.h"
#include "HAL/ThreadSafeCounter.h"

class FThreadSafeBool : private FThreadSafeCounter
{
public:
	FThreadSafeBool(bool bValue = false)
		: FThreadSafeCounter(bValue ? 1 : 0)
	{
	}

	operator bool() const
	{
		return GetValue() != 0;
	}

	FThreadSafeBool& operator=(bool bNewValue)
	{
		Set(bNewValue ? 1 : 0);
		return *this;
	}

	/** Sets the flag and returns its previous value. */
	bool AtomicSet(bool bNewValue)
	{
		return Set(bNewValue ? 1 : 0) != 0;
	}

	bool operator==(bool bValue) const
	{
		return (GetValue() != 0) == bValue;
	}
};
