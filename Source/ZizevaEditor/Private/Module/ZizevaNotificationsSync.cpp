// The sync-failure toast (one per error code, refreshed in place, with Retry and Copy details) and the
// plugin-update notice (once per version and kind in an editor run).
#include "ZizevaNotifications.h"

#include "Framework/Notifications/NotificationManager.h"
#include "HAL/PlatformApplicationMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/EngineVersion.h"
#include "Styling/AppStyle.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaSyncService.h"

#define LOCTEXT_NAMESPACE "ZizevaNotifications"

namespace
{
	/** The toast shown for one error code and the details its "Copy details" copies. */
	struct FZizevaSyncFailureToast
	{
		// The table does not keep a closed toast alive. Once the toast is gone, Pin() gives null
		// and ShowSyncFailed builds a new one.
		TWeakPtr<SNotificationItem> Item;
		// The copy button's delegate holds the same pointer, so writing a new text into this
		// string changes what a toast already on screen copies.
		TSharedPtr<FString> Details;
	};

	/** The failure toasts by error code; the keys compare without case. */
	TMap<FString, FZizevaSyncFailureToast>& SyncFailureToasts()
	{
		// Built on first use and kept for the whole run. Entries are not removed when their toast
		// closes; the next failure with the same code overwrites them.
		static TMap<FString, FZizevaSyncFailureToast> Toasts;
		return Toasts;
	}

	bool IsStaleLink(const FString& Code)
	{
		return Code.Equals(TEXT("LINK_STALE"), ESearchCase::IgnoreCase);
	}

	FText SyncFailedText(const FString& Code, const FString& Message, const FString& ProjectName)
	{
		if (IsStaleLink(Code))
		{
			return FText::Format(LOCTEXT("LinkStale", "The link to {0} is gone on Zizeva; unlinked."),
				FText::FromString(ProjectName.IsEmpty() ? FString(TEXT("the project")) : ProjectName));
		}
		if (!Code.IsEmpty())
		{
			return FText::Format(LOCTEXT("SyncErrorCoded", "Zizeva sync failed ({0}): {1}"), FText::FromString(Code), FText::FromString(Message));
		}
		return FText::Format(LOCTEXT("SyncError", "Zizeva sync failed: {0}"), FText::FromString(Message));
	}

	// Looks at the prefix alone. An empty address or one with another scheme fails, and the update
	// notice then shows without a link.
	bool IsWebAddress(const FString& Url)
	{
		return Url.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase) || Url.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase);
	}
}

FString ZizevaNotifications::FormatSyncDetails(const FString& Code, const FString& Message)
{
	return FString::Printf(TEXT("Code: %s\nMessage: %s\nZizeva plugin: %s\nEngine: %s"), Code.IsEmpty() ? TEXT("none") : *Code, *Message,
		*FZizevaSyncService::PluginVersion(), *FEngineVersion::Current().ToString());
}

void ZizevaNotifications::ShowSyncFailed(const FString& Code, const FString& Message, const FString& ProjectName)
{
	const FText Text = SyncFailedText(Code, Message, ProjectName);
	// An empty code is a key like the others, so failures without a code share one toast.
	FZizevaSyncFailureToast& Entry = SyncFailureToasts().FindOrAdd(Code);
	const TSharedPtr<SNotificationItem> Shown = Entry.Item.Pin();
	// RetrySync sets CS_None before it fades a toast out. Such a toast may still be alive here,
	// but it is on its way out, so the new failure gets a fresh one.
	if (Shown.IsValid() && Shown->GetCompletionState() != SNotificationItem::CS_None && Entry.Details.IsValid())
	{
		Shown->SetText(Text);
		*Entry.Details = FormatSyncDetails(Code, Message);
		return;
	}

	// A new string instead of a write into the old one, so an earlier toast that is still fading
	// keeps its own details.
	Entry.Details = MakeShared<FString>(FormatSyncDetails(Code, Message));
	// The retry delegate needs the toast, but the toast exists only after Info is complete. The
	// delegate therefore captures this empty cell, which is filled in once ShowSticky returns.
	const TSharedRef<TWeakPtr<SNotificationItem>> Cell = MakeShared<TWeakPtr<SNotificationItem>>();
	FNotificationInfo Info(Text);
	if (!IsStaleLink(Code))
	{
		// Nothing is left to sync after a stale link was dropped.
		Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("SyncRetry", "Retry"), LOCTEXT("SyncRetryTip", "Sync the markers of this sequence again."),
			FSimpleDelegate::CreateLambda([Cell]() { RetrySync(Cell); }), SNotificationItem::CS_Fail));
	}
	// The delegate captures the shared string and not Entry, because Entry points into the map and
	// can dangle when the map grows.
	const TSharedPtr<FString> Details = Entry.Details;
	// The last argument ties the button to the failed state, so the button disappears when the
	// toast goes to CS_None.
	Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("SyncCopyDetails", "Copy details"),
		LOCTEXT("SyncCopyDetailsTip", "Copy the error code, the message and the plugin and engine versions."),
		FSimpleDelegate::CreateLambda([Details]() { FPlatformApplicationMisc::ClipboardCopy(**Details); }), SNotificationItem::CS_Fail));
	const TSharedPtr<SNotificationItem> Item = ShowSticky(Info, SNotificationItem::CS_Fail);
	// The table may have grown while the toast was shown; look the entry up again.
	SyncFailureToasts().FindOrAdd(Code).Item = Item;
	*Cell = Item;
}

void ZizevaNotifications::RetrySync(const TSharedRef<TWeakPtr<SNotificationItem>>& Toast)
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	const FText Reason = ZizevaLinkFlow::SyncBlockedReason(Services);
	// A blocked retry leaves the failure toast open, so the user can clear the reason and press
	// Retry again.
	if (!Reason.IsEmpty())
	{
		ShowErrorWithDetail(Reason, FText::GetEmpty());
		return;
	}
	ZizevaLinkFlow::SyncNow(Services);
	const TSharedPtr<SNotificationItem> Item = Toast->Pin();
	if (Item.IsValid() && Item->GetCompletionState() != SNotificationItem::CS_None && CanAnimate())
	{
		// Leaving CS_Fail takes the buttons away during the fade and tells ShowSyncFailed not to
		// reuse this toast.
		Item->SetCompletionState(SNotificationItem::CS_None);
		Item->ExpireAndFadeout();
	}
}

EZizevaUpdateNotice ZizevaNotifications::UpdateNoticeKind(const FString& LatestVersion, bool bRequired, bool bToastsOn, TSet<FString>& ShownKeys)
{
	// A required update ignores the toast preference. Returning before the key is recorded means
	// that an optional notice held back by the preference can still appear once toasts are turned
	// on.
	if (LatestVersion.IsEmpty() || (!bRequired && !bToastsOn))
	{
		return EZizevaUpdateNotice::None;
	}
	bool bAlreadyShown = false;
	// The kind is part of the key. After "available|1.2.0" was shown, "required|1.2.0" is still
	// new, so a version that becomes required is announced a second time.
	ShownKeys.Add(FString::Printf(TEXT("%s|%s"), bRequired ? TEXT("required") : TEXT("available"), *LatestVersion), &bAlreadyShown);
	if (bAlreadyShown)
	{
		return EZizevaUpdateNotice::None;
	}
	return bRequired ? EZizevaUpdateNotice::Required : EZizevaUpdateNotice::Available;
}

void ZizevaNotifications::ShowUpdateNotice(const FString& LatestVersion, bool bRequired, const FString& UpdateUrl, TSet<FString>& ShownKeys)
{
	// This call also records the notice in ShownKeys, so asking twice for the same version and
	// kind gives None the second time.
	const EZizevaUpdateNotice Kind = UpdateNoticeKind(LatestVersion, bRequired, UZizevaEditorPreferences::Get()->bShowToasts, ShownKeys);
	if (Kind == EZizevaUpdateNotice::None)
	{
		return;
	}
	FNotificationInfo Info(Kind == EZizevaUpdateNotice::Required
		? FText::Format(LOCTEXT("UpdateRequired", "Update Zizeva to {0} to keep syncing."), FText::FromString(LatestVersion))
		: FText::Format(LOCTEXT("UpdateAvailable", "Zizeva {0} is available."), FText::FromString(LatestVersion)));
	if (IsWebAddress(UpdateUrl))
	{
		Info.HyperlinkText = LOCTEXT("GetUpdate", "Get update");
		// The address is captured by value because the click comes after this function has
		// returned.
		Info.Hyperlink = FSimpleDelegate::CreateLambda([UpdateUrl]() { FPlatformProcess::LaunchURL(*UpdateUrl, nullptr, nullptr); });
	}
	if (Kind == EZizevaUpdateNotice::Required)
	{
		Info.Image = FAppStyle::GetBrush(FName(TEXT("Icons.WarningWithColor.Large")));
		ShowSticky(Info, SNotificationItem::CS_None);
	}
	else
	{
		Info.Image = FAppStyle::GetBrush(FName(TEXT("Icons.InfoWithColor.Large")));
		Show(Info, SNotificationItem::CS_None);
	}
}

#undef LOCTEXT_NAMESPACE
