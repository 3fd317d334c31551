#include "Containers/Ticker.h"

#include "HAL/PlatformTLS.h"
#include "Misc/AssertionMacros.h"
#include "StandIn/StandInInternal.h"

#include <mutex>
#include <thread>
#include <vector>

namespace
{
	/** The tickers of a finished Tick that stay for the next one, in their order. */
	void KeepLive(std::vector<FTSTicker::FElementPtr>& Ticked, std::vector<FTSTicker::FElementPtr>& OutElements)
	{
		std::vector<FTSTicker::FElementPtr> Live;
		Live.reserve(Ticked.size());
		for (FTSTicker::FElementPtr& Element : Ticked)
		{
			if ((Element->State.load() & FTSTicker::FElement::RemovedState) == 0)
			{
				Live.push_back(MoveTemp(Element));
			}
		}
		OutElements = MoveTemp(Live);
	}
}

struct FTSTicker::FImpl
{
	/** Guards Added and CurrentTime (read by AddTicker from any thread). */
	mutable std::mutex Mutex;
	std::vector<FElementPtr> Added;
	double CurrentTime = 0.0;

	/** Touched only by the ticking thread. */
	std::vector<FElementPtr> Elements;

	/** While Tick runs: the list it walks, so that Reset from inside a ticker reaches it. */
	std::vector<FElementPtr>* Ticking = nullptr;
};

FTSTicker::FTSTicker()
	: Impl(new FImpl())
{
}

FTSTicker::~FTSTicker()
{
	delete Impl;
}

FTSTicker& FTSTicker::GetCoreTicker()
{
	// Never destroyed: tickers may be removed while static objects are torn down.
	static FTSTicker* CoreTicker = new FTSTicker();
	return *CoreTicker;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const FTickerDelegate& InDelegate, float InDelay)
{
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	FElementPtr Element = MakeShared<FElement, ESPMode::ThreadSafe>(Impl->CurrentTime + InDelay, InDelay, InDelegate);
	Impl->Added.push_back(Element);
	return Element;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const TCHAR* InName, float InDelay, TFunction<bool(float)> Function)
{
	return AddTicker(FTickerDelegate::CreateLambda(MoveTemp(Function)), InDelay);
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	FElementPtr Element = Handle.Pin();
	if (!Element.IsValid())
	{
		return;
	}
	const uint32 Previous = Element->State.fetch_or(FElement::RemovedState);
	if ((Previous & FElement::ExecutingState) != 0 && Element->ExecutingThreadId.load() != FPlatformTLS::GetCurrentThreadId())
	{
		// Firing on the ticking thread: wait until it is done, so that nothing it uses goes away under it.
		while ((Element->State.load() & FElement::ExecutingState) != 0)
		{
			std::this_thread::yield();
		}
	}
}

void FTSTicker::Tick(float DeltaTime)
{
	if (this == &GetCoreTicker())
	{
		StandIn::RunGameThreadTasksForCoreTick();
	}

	double CurrentTime;
	{
		std::lock_guard<std::mutex> Lock(Impl->Mutex);
		for (FElementPtr& Element : Impl->Added)
		{
			Impl->Elements.push_back(MoveTemp(Element));
		}
		Impl->Added.clear();
		Impl->CurrentTime += DeltaTime;
		CurrentTime = Impl->CurrentTime;
	}

	std::vector<FElementPtr> Ticking = MoveTemp(Impl->Elements);
	Impl->Elements.clear();
	Impl->Ticking = &Ticking;
	const uint32 ThisThread = FPlatformTLS::GetCurrentThreadId();

	for (FElementPtr& Element : Ticking)
	{
		if ((Element->State.load() & FElement::RemovedState) != 0 || Element->FireTime > CurrentTime)
		{
			continue;
		}

		Element->ExecutingThreadId.store(ThisThread);
		uint32 Expected = 0;
		if (!Element->State.compare_exchange_strong(Expected, FElement::ExecutingState))
		{
			continue; // removed just now
		}

		bool bKeep = false;
		try
		{
			bKeep = Element->Delegate.IsBound() && Element->Delegate.Execute(DeltaTime);
		}
		catch (...)
		{
			// Only a test's failure handler throws. The interrupted ticker is dropped; the others stay.
			Element->State.fetch_or(FElement::RemovedState);
			Element->State.fetch_and(~FElement::ExecutingState);
			Impl->Ticking = nullptr;
			KeepLive(Ticking, Impl->Elements);
			throw;
		}

		const uint32 Previous = Element->State.fetch_and(~FElement::ExecutingState);
		if (bKeep && (Previous & FElement::RemovedState) == 0)
		{
			Element->FireTime = CurrentTime + Element->DelayTime;
		}
		else
		{
			Element->State.fetch_or(FElement::RemovedState);
		}
	}

	Impl->Ticking = nullptr;
	KeepLive(Ticking, Impl->Elements);
}

void FTSTicker::Reset()
{
	std::vector<FElementPtr> Dropped;
	{
		std::lock_guard<std::mutex> Lock(Impl->Mutex);
		Dropped = MoveTemp(Impl->Added);
		Impl->Added.clear();
	}
	for (FElementPtr& Element : Impl->Elements)
	{
		Element->State.fetch_or(FElement::RemovedState);
	}
	if (Impl->Ticking)
	{
		for (FElementPtr& Element : *Impl->Ticking)
		{
			Element->State.fetch_or(FElement::RemovedState);
		}
	}
	for (FElementPtr& Element : Dropped)
	{
		Element->State.fetch_or(FElement::RemovedState);
	}
	Impl->Elements.clear();
}

double FTSTicker::GetCurrentTime() const
{
	std::lock_guard<std::mutex> Lock(Impl->Mutex);
	return Impl->CurrentTime;
}

FTSTickerObjectBase::FTSTickerObjectBase(float InDelay, FTSTicker& Ticker)
{
	// The ticker calls the derived class's Tick; it first fires on a Tick after this constructor has returned.
	TickHandle = Ticker.AddTicker(TEXT("FTSTickerObjectBase"), InDelay, [this](float DeltaTime) { return Tick(DeltaTime); });
}

FTSTickerObjectBase::~FTSTickerObjectBase()
{
	FTSTicker::RemoveTicker(TickHandle);
}
