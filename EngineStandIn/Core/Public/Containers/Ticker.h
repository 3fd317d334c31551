// FTSTicker: callbacks fired on the ticker's own clock, which advances by the delta time of each Tick.
// Tickers may be added and removed from any thread; Tick runs on one thread (the game thread for the core
// ticker). The core ticker's Tick also runs the tasks queued for the game thread (AsyncTask), first.
// FTSTickerObjectBase: an object that a ticker ticks from its construction to its destruction.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"

#include <atomic>

/** Called with the delta time of the Tick; return false to be removed. */
DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

class CORE_API FTSTicker
{
public:
	struct FElement;
	using FElementPtr = TSharedPtr<FElement, ESPMode::ThreadSafe>;
	using FDelegateHandle = TWeakPtr<FElement, ESPMode::ThreadSafe>;

	FTSTicker();
	~FTSTicker();

	FTSTicker(const FTSTicker&) = delete;
	FTSTicker& operator=(const FTSTicker&) = delete;

	/** The ticker the engine loop (the host, or a test's pump) ticks on the game thread. */
	static FTSTicker& GetCoreTicker();

	/**
	 * Adds a ticker that fires every Delay seconds of ticker time (every Tick for 0), first at the first Tick
	 * at least Delay seconds after this call. A ticker added during a Tick is first considered by the next one.
	 */
	FDelegateHandle AddTicker(const FTickerDelegate& InDelegate, float InDelay = 0.0f);
	FDelegateHandle AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function);

	/**
	 * Removes a ticker; it never fires after this returns. Safe from inside any ticker, its own included; from
	 * another thread it waits while the ticker is firing. A stale handle is ignored.
	 */
	static void RemoveTicker(FDelegateHandle Handle);

	/** Advances the clock by DeltaTime and fires, in the order they were added, the tickers that are due. */
	void Tick(float DeltaTime);

	/** Drops every ticker. */
	void Reset();

	/** The ticker's clock in seconds (the sum of the delta times ticked so far). */
	double GetCurrentTime() const;

	struct FElement
	{
		FElement() = default;
		FElement(double InFireTime, float InDelayTime, const FTickerDelegate& InDelegate)
			: FireTime(InFireTime), DelayTime(InDelayTime), Delegate(InDelegate)
		{
		}

		static constexpr uint32 ExecutingState = 1;
		static constexpr uint32 RemovedState = 2;

		double FireTime = 0.0;
		float DelayTime = 0.0f;
		FTickerDelegate Delegate;
		std::atomic<uint32> State{0};
		std::atomic<uint32> ExecutingThreadId{0};
	};

private:
	struct FImpl;
	FImpl* Impl;
};

/** Base class for thread-safe ticker objects: registered with a ticker while it lives, which calls its Tick. */
class CORE_API FTSTickerObjectBase
{
public:
	/**
	 * Registers with Ticker. InDelay: delay until the next fire, 0 meaning the next frame (every tick after).
	 */
	FTSTickerObjectBase(float InDelay = 0.0f, FTSTicker& Ticker = FTSTicker::GetCoreTicker());

	/** Removes the object from its ticker. */
	virtual ~FTSTickerObjectBase();

	FTSTickerObjectBase(const FTSTickerObjectBase&) = delete;
	FTSTickerObjectBase& operator=(const FTSTickerObjectBase&) = delete;

	/** Called by the ticker with the time passed since the last call; true to go on ticking. */
	virtual bool Tick(float DeltaTime) = 0;

private:
	/** The registration with the ticker. */
	FTSTicker::FDelegateHandle TickHandle;
};
