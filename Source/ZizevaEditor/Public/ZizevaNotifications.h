// Every toast of the editor goes through these functions: they alone decide toast timings, icons, buttons and
// whether the "Show success notifications" preference hides a toast. Callers pass texts and actions. Success,
// success-with-link and warning toasts show only while the preference is on; errors, progress and prompts
// always show. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

/** Which plugin-update notice a host-session answer calls for. */
enum class EZizevaUpdateNotice : uint8
{
	None = 0,
	Available = 1,
	Required = 2,
};

namespace ZizevaNotifications
{
	/**
	 * Whether toasts may be shown and animated: not once the engine's exit has shut Slate down (a toast's animation
	 * asks the Slate application, gone by then). A toast still open then is let go as it stands.
	 */
	ZIZEVAEDITOR_API bool CanAnimate();

	/** Fire-and-forget: 5 s, then a 0.5 s fade; the icon by state when the record has none. */
	ZIZEVAEDITOR_API void Show(FNotificationInfo& Info, SNotificationItem::ECompletionState State);

	/** Stays until its "Dismiss" (appended after the record's buttons, visible only in State) is clicked. */
	ZIZEVAEDITOR_API TSharedPtr<SNotificationItem> ShowSticky(FNotificationInfo& Info, SNotificationItem::ECompletionState State);

	/** A record without an icon gets the success icon for CS_Success and the error icon for CS_Fail. */
	ZIZEVAEDITOR_API void SetIconForState(FNotificationInfo& Info, SNotificationItem::ECompletionState State);

	/** A failure that stays until dismissed. */
	ZIZEVAEDITOR_API void ShowError(const FText& Text);

	/** A failure that leaves after 5 s; the detail, when not empty, is its sub text. */
	ZIZEVAEDITOR_API void ShowErrorWithDetail(const FText& Text, const FText& Detail);

	/** Shown only while success notifications are on. */
	ZIZEVAEDITOR_API void ShowSuccess(const FText& Text);
	ZIZEVAEDITOR_API void ShowWarning(const FText& Text);

	/** As ShowSuccess, with an "Open" link to the project's page when a project id is given. */
	ZIZEVAEDITOR_API void ShowSuccessWithLink(const FText& Text, const FString& ProjectId, const FString& DocumentId, const FString& View);

	/** With a project id: the "Open" hyperlink, which opens the project's page with the three values. */
	ZIZEVAEDITOR_API void SetOpenHyperlink(FNotificationInfo& Info, const FString& ProjectId, const FString& DocumentId, const FString& View);

	/** A pending toast with a throbber, and a "Cancel" button when the action is bound; the caller keeps it. */
	ZIZEVAEDITOR_API TSharedPtr<SNotificationItem> ShowProgress(const FText& Text, const FSimpleDelegate& OnCancel);
	ZIZEVAEDITOR_API void SetProgressText(const TSharedPtr<SNotificationItem>& Item, const FText& Text);
	/** Success or failure with the text, visible 5 s, then a 0.5 s fade. */
	ZIZEVAEDITOR_API void FinishProgress(const TSharedPtr<SNotificationItem>& Item, bool bSuccess, const FText& Text);

	/**
	 * A pending prompt with the info icon: each of the record's buttons first dismisses the toast and then runs
	 * its own action (when its object is still there), so an action runs at most once per toast.
	 */
	ZIZEVAEDITOR_API TSharedPtr<SNotificationItem> ShowPrompt(FNotificationInfo& Info);

	/** "Keep" and "Hand over" for Seconds (at least 1 s); text and sub text may be bound to getters. */
	ZIZEVAEDITOR_API TSharedPtr<SNotificationItem> ShowLeasePrompt(const TAttribute<FText>& Text, const TAttribute<FText>& SubText, float Seconds,
		const FSimpleDelegate& OnKeep, const FSimpleDelegate& OnHandOver);

	/** The viewport preview offer; stays until one of its buttons is clicked. */
	ZIZEVAEDITOR_API TSharedPtr<SNotificationItem> ShowPeekOffer(const FSimpleDelegate& OnShare, const FSimpleDelegate& OnNotNow);

	// Sync failures and plugin updates

	/**
	 * The failure toast of a sync error code (codes compare without case; the empty code is one of its own):
	 * refreshed in place while it shows, else a new sticky toast with "Retry" (not for a stale link), "Copy
	 * details" and "Dismiss".
	 */
	ZIZEVAEDITOR_API void ShowSyncFailed(const FString& Code, const FString& Message, const FString& ProjectName);

	/** The text "Copy details" copies: the code ("none" when empty), the message and the plugin and engine versions. */
	ZIZEVAEDITOR_API FString FormatSyncDetails(const FString& Code, const FString& Message);

	/** "Retry": syncs again and dismisses the toast in the cell, or says in a short failure toast why it cannot. */
	ZIZEVAEDITOR_API void RetrySync(const TSharedRef<TWeakPtr<SNotificationItem>>& Toast);

	/**
	 * The notice of a newer plugin version, once per version and kind in this editor run (ShownKeys): a sticky
	 * warning when required, a short info toast when only available and success notifications are on, with
	 * "Get update" for an http(s) address.
	 */
	ZIZEVAEDITOR_API void ShowUpdateNotice(const FString& LatestVersion, bool bRequired, const FString& UpdateUrl, TSet<FString>& ShownKeys);

	/** ShowUpdateNotice's decision with the preference passed in: records the key the same way and shows nothing. */
	ZIZEVAEDITOR_API EZizevaUpdateNotice UpdateNoticeKind(const FString& LatestVersion, bool bRequired, bool bToastsOn, TSet<FString>& ShownKeys);
}
