// The callback of a widget's active timer: called with the current time and the time since the previous
// call; it answers whether the timer keeps running.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"

DECLARE_DELEGATE_RetVal_TwoParams(EActiveTimerReturnType, FWidgetActiveTimerDelegate, double, float);

/** A registered active timer. */
class SLATECORE_API FActiveTimerHandle
{
public:
	FActiveTimerHandle(double InExecutionPeriod, FWidgetActiveTimerDelegate InTimerFunction, double InNextExecutionTime)
		: ExecutionPeriod(InExecutionPeriod)
		, TimerFunction(MoveTemp(InTimerFunction))
		, NextExecutionTime(InNextExecutionTime)
	{
	}

	bool IsPendingExecution() const { return bExecutionPending; }

	/** Runs the timer when it is due at CurrentTime; answers whether it keeps running. */
	EActiveTimerReturnType ExecuteIfPending(double CurrentTime, float DeltaTime);
	/** Marks the timer due when its next time has come. */
	bool UpdateExecutionPendingState(double CurrentTime);

	double GetNextExecutionTime() const { return NextExecutionTime; }
	double GetExecutionPeriod() const { return ExecutionPeriod; }

private:
	double ExecutionPeriod;
	FWidgetActiveTimerDelegate TimerFunction;
	double NextExecutionTime;
	double LastExecutionTime = -1.0;
	bool bExecutionPending = false;
};
