/*
 * Holds the application-wide state widgets rely on: the current application, focus and mouse
 * capture queries, and the active timers. TickActiveTimers drives each registered handle in two
 * steps, first marking it pending when its time has come and then executing it. Widgets are pinned
 * before use, and timers whose widget is gone are dropped.
 */
#include "Application/SlateApplicationBase.h"

#include "HAL/PlatformTime.h"
#include "Rendering/SlateRenderer.h"
#include "Types/WidgetActiveTimerDelegate.h"
#include "Widgets/SWidget.h"

FSlateApplicationBase* FSlateApplicationBase::CurrentBaseApplication = nullptr;

FSlateApplicationBase::FSlateApplicationBase()
	: Renderer(MakeUnique<FSlateRenderer>())
{
}

FSlateApplicationBase::~FSlateApplicationBase()
{
	// Another instance may have become current, so the pointer is cleared only if it is this one.
	if (CurrentBaseApplication == this)
	{
		CurrentBaseApplication = nullptr;
	}
}

double FSlateApplicationBase::GetCurrentTime() const
{
	return FPlatformTime::Seconds();
}

bool FSlateApplicationBase::HasFocusedDescendants(const TSharedRef<const SWidget>& Widget) const
{
	const TSharedPtr<SWidget> Focused = FocusedWidget.Pin();
	// The focused widget does not count as its own descendant.
	if (!Focused.IsValid() || Focused.Get() == &Widget.Get())
	{
		return false;
	}
	for (TSharedPtr<SWidget> Parent = Focused->GetParentWidget(); Parent.IsValid(); Parent = Parent->GetParentWidget())
	{
		if (Parent.Get() == &Widget.Get())
		{
			return true;
		}
	}
	return false;
}

bool FSlateApplicationBase::DoesWidgetHaveMouseCapture(const TSharedPtr<const SWidget> Widget) const
{
	// Without the validity check, a null widget would match an empty captor and report capture.
	return Widget.IsValid() && MouseCaptor.Pin().Get() == Widget.Get();
}

void FSlateApplicationBase::RegisterActiveTimer(const TSharedRef<SWidget>& Widget, const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle)
{
	ActiveTimers.Add(FRegisteredTimer{Widget, ActiveTimerHandle});
}

void FSlateApplicationBase::UnRegisterActiveTimer(const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle)
{
	ActiveTimers.RemoveAll([&ActiveTimerHandle](const FRegisteredTimer& Timer) { return Timer.Handle == ActiveTimerHandle; });
}

void FSlateApplicationBase::TickActiveTimers(double CurrentTime, float DeltaTime)
{
	// Timers registered while this runs wait for the next tick.
	const TArray<FRegisteredTimer> Timers = ActiveTimers;
	for (const FRegisteredTimer& Timer : Timers)
	{
		const TSharedPtr<SWidget> Widget = Timer.Widget.Pin();
		if (!Widget.IsValid())
		{
			UnRegisterActiveTimer(Timer.Handle);
			continue;
		}
		if (!Timer.Handle->UpdateExecutionPendingState(CurrentTime))
		{
			continue;
		}
		if (Timer.Handle->ExecuteIfPending(CurrentTime, DeltaTime) == EActiveTimerReturnType::Stop)
		{
			// Goes through the widget, not straight to the list here, so the widget can let go of
			// the handle too.
			Widget->UnRegisterActiveTimer(Timer.Handle);
		}
	}
}

bool FActiveTimerHandle::UpdateExecutionPendingState(double CurrentTime)
{
	if (!bExecutionPending && CurrentTime >= NextExecutionTime)
	{
		bExecutionPending = true;
	}
	return bExecutionPending;
}

EActiveTimerReturnType FActiveTimerHandle::ExecuteIfPending(double CurrentTime, float DeltaTime)
{
	if (!bExecutionPending)
	{
		return EActiveTimerReturnType::Continue;
	}
	// Cleared before the delegate runs, so a nested call does not execute it twice.
	bExecutionPending = false;
	// A negative LastExecutionTime means no run yet, so the frame's delta is used.
	const float TimerDelta = LastExecutionTime < 0.0 ? DeltaTime : float(CurrentTime - LastExecutionTime);
	LastExecutionTime = CurrentTime;
	// Counted from the actual run: with period 0.5, a run at 10.7 sets the next to 11.2, and
	// missed periods are not caught up.
	NextExecutionTime = CurrentTime + ExecutionPeriod;
	return TimerFunction.IsBound() ? TimerFunction.Execute(CurrentTime, TimerDelta) : EActiveTimerReturnType::Stop;
}
