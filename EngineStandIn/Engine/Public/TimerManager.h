// FTimerManager: calls the functions set for the next tick when it is ticked (by its world or the editor).
#pragma once

#include "CoreMinimal.h"
#include "Engine/TimerHandle.h"

DECLARE_DELEGATE(FTimerDelegate);

class ENGINE_API FTimerManager
{
public:
	FTimerManager() = default;
	FTimerManager(const FTimerManager&) = delete;
	FTimerManager& operator=(const FTimerManager&) = delete;

	/** Calls Callback at the next Tick (a function set during a Tick waits for the following one). */
	FTimerHandle SetTimerForNextTick(TFunction<void(void)>&& Callback);
	FTimerHandle SetTimerForNextTick(const FTimerDelegate& InDelegate);
	template <class UserClass>
	FTimerHandle SetTimerForNextTick(UserClass* InObj, typename TMemFunPtrType<false, UserClass, void()>::Type InTimerMethod)
	{
		return SetTimerForNextTick(FTimerDelegate::CreateUObject(InObj, InTimerMethod));
	}

	/** Drops the timer unless it already ran; the handle is invalidated. */
	void ClearTimer(FTimerHandle& InHandle);
	/** Whether the timer waits to run. */
	bool TimerExists(FTimerHandle InHandle) const;
	bool IsTimerPending(FTimerHandle InHandle) const { return TimerExists(InHandle); }

	/** Runs the timers set before this tick, in the order they were set. */
	void Tick(float DeltaTime);

private:
	struct FPending
	{
		FTimerHandle Handle;
		FTimerDelegate Delegate;
		TFunction<void(void)> Function;
	};

	TArray<FPending> Pending;
	uint64 LastHandle = 0;
};
