// FSlateNotificationManager: adds toasts and keeps the live ones; the core ticker moves their lifetimes
// on the engine clock. Tests read and click them through FStandInNotifications.
#pragma once

#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "Widgets/Notifications/SNotificationList.h"

class SLATE_API FSlateNotificationManager
{
public:
	static FSlateNotificationManager& Get();

	/** Shows the toast; null while notifications are not allowed. */
	TSharedPtr<SNotificationItem> AddNotification(const FNotificationInfo& Info);
	void SetAllowNotifications(const bool bInAllowNotifications) { bAllowNotifications = bInAllowNotifications; }
	bool AreNotificationsAllowed() const { return bAllowNotifications; }

private:
	friend struct FStandInNotifications;

	FSlateNotificationManager();
	bool Tick(float DeltaTime);

	TArray<TSharedRef<SNotificationItem>> LiveItems;
	TArray<TSharedRef<SNotificationItem>> AllItems;
	FTSTicker::FDelegateHandle TickerHandle;
	bool bAllowNotifications = true;
};
