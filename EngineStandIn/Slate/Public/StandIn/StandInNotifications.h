// Test controls of the toasts: read the live ones field by field and click their buttons and hyperlinks.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

/** Where a toast is in its life. */
enum class EStandInToastPhase : uint8
{
	/** Shown and waiting (sticky, or before its expiry). */
	Showing,
	/** Shown, expiring: it starts fading when its expire time passes. */
	Expiring,
	/** Fading out. */
	FadingOut,
	/** Gone from the screen. */
	Gone,
};

struct SLATE_API FStandInNotifications
{
	/** The toasts on screen (fading ones included), oldest first. */
	static TArray<TSharedRef<SNotificationItem>> GetLiveToasts();
	/** Every toast added since the last reset, oldest first. */
	static TArray<TSharedRef<SNotificationItem>> GetAllToasts();
	/** Removes every toast at once and forgets them (a test's reset); notifications are allowed again. */
	static void Reset();
	/** The engine's exit shutting Slate down (FStandInEngine::Exit calls it): every toast is gone, none is added
	 *  again, and a toast's animation started from then on is a failed check, as it would ask the application. */
	static void EndAtEngineExit();

	/** The record the toast was added with, as it is now (texts, durations and hyperlink as last set). */
	static const FNotificationInfo& GetInfo(const TSharedRef<SNotificationItem>& Toast);
	static FText GetText(const TSharedRef<SNotificationItem>& Toast);
	static FText GetSubText(const TSharedRef<SNotificationItem>& Toast);
	static EStandInToastPhase GetPhase(const TSharedRef<SNotificationItem>& Toast);
	/** The engine time the toast started (or will start) fading; unset while it waits for ExpireAndFadeout. */
	static TOptional<double> GetFadeOutStartTime(const TSharedRef<SNotificationItem>& Toast);
	/** The engine time it leaves the screen; unset while it waits. */
	static TOptional<double> GetRemovalTime(const TSharedRef<SNotificationItem>& Toast);
	/** The texts of the buttons visible in the toast's current state, in order. */
	static TArray<FText> GetVisibleButtons(const TSharedRef<SNotificationItem>& Toast);
	/** Clicks the button of that text; false (nothing runs) when it is not visible in the current state or
	 *  the toast is gone. */
	static bool ClickButton(const TSharedRef<SNotificationItem>& Toast, const FText& ButtonText);
	/** The hyperlink text when a hyperlink is bound, else empty. */
	static FText GetHyperlinkText(const TSharedRef<SNotificationItem>& Toast);
	static bool ClickHyperlink(const TSharedRef<SNotificationItem>& Toast);
	/** Whether the toast shows its throbber now (pending with the throbber on). */
	static bool IsThrobberShown(const TSharedRef<SNotificationItem>& Toast);
	/** The icon the toast shows now: the success or fail icon in those states when success/fail icons are
	 *  on, else the record's image. */
	static const FSlateBrush* GetShownIcon(const TSharedRef<SNotificationItem>& Toast);
};
