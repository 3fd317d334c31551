// A waitable event: auto-reset (one waiter released per Trigger) or manual-reset (stays signalled).
#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"

class CORE_API FEvent
{
public:
	virtual ~FEvent() = default;

	virtual bool Create(bool bIsManualReset = false) = 0;
	virtual bool IsManualReset() = 0;
	virtual void Trigger() = 0;
	virtual void Reset() = 0;

	/** Waits up to WaitTime milliseconds (forever by default); true when the event was signalled. */
	virtual bool Wait(uint32 WaitTime, const bool bIgnoreThreadIdleStats = false) = 0;

	bool Wait()
	{
		return Wait(0xffffffffu);
	}

	bool Wait(const FTimespan& WaitTime, const bool bIgnoreThreadIdleStats = false)
	{
		const double Milliseconds = WaitTime.GetTotalMilliseconds();
		return Wait(Milliseconds <= 0.0 ? 0u : (Milliseconds >= 4294967295.0 ? 0xfffffffeu : (uint32)Milliseconds), bIgnoreThreadIdleStats);
	}
};

enum class EEventMode
{
	AutoReset,
	ManualReset
};

/** Owns an event from the pool for the lifetime of the object. */
class CORE_API FEventRef final
{
public:
	explicit FEventRef(EEventMode Mode = EEventMode::AutoReset);
	~FEventRef();

	FEventRef(const FEventRef&) = delete;
	FEventRef& operator=(const FEventRef&) = delete;

	FEvent* operator->() const { return Event; }
	FEvent* Get() { return Event; }

private:
	FEvent* Event;
};
