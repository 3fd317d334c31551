// The part of the Slate application that widgets themselves reach: the renderer (font measure), the
// application clock, keyboard focus, mouse capture, active timers and window destruction.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"

class FActiveTimerHandle;
class FSlateRenderer;
class SWidget;
class SWindow;

class SLATECORE_API FSlateApplicationBase
{
public:
	virtual ~FSlateApplicationBase();

	static FSlateApplicationBase& Get() { return *CurrentBaseApplication; }
	static bool IsInitialized() { return CurrentBaseApplication != nullptr; }

	FSlateRenderer* GetRenderer() const { return Renderer.Get(); }
	/** The engine clock (FPlatformTime::Seconds). */
	double GetCurrentTime() const;

	/** The widget that has keyboard focus, if it still lives. */
	TSharedPtr<SWidget> GetKeyboardFocusedWidget() const { return FocusedWidget.Pin(); }
	/** Whether a descendant of the widget (not the widget itself) has keyboard focus. */
	bool HasFocusedDescendants(const TSharedRef<const SWidget>& Widget) const;
	TSharedPtr<SWidget> GetMouseCaptor() const { return MouseCaptor.Pin(); }
	bool DoesWidgetHaveMouseCapture(const TSharedPtr<const SWidget> Widget) const;
	bool HasAnyMouseCaptor() const { return MouseCaptor.IsValid(); }

	/** Tracks a widget's active timer so the application runs it. */
	void RegisterActiveTimer(const TSharedRef<SWidget>& Widget, const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle);
	void UnRegisterActiveTimer(const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle);
	int32 GetNumActiveTimers() const { return ActiveTimers.Num(); }

	/** Queues the window for destruction at the next tick. */
	virtual void RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy) = 0;
	/** Destroys the window now. */
	virtual void DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy) = 0;

protected:
	FSlateApplicationBase();

	/** Runs the active timers that are due at the current time. */
	void TickActiveTimers(double CurrentTime, float DeltaTime);

	static FSlateApplicationBase* CurrentBaseApplication;

	TUniquePtr<FSlateRenderer> Renderer;
	TWeakPtr<SWidget> FocusedWidget;
	TWeakPtr<SWidget> MouseCaptor;

	struct FRegisteredTimer
	{
		TWeakPtr<SWidget> Widget;
		TSharedRef<FActiveTimerHandle> Handle;
	};
	TArray<FRegisteredTimer> ActiveTimers;
};
