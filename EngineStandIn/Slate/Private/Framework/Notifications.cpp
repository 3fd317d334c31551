/*
 * Models toast notifications as records whose life runs on the engine clock, without drawing
 * anything. AddNotification puts each toast in two lists: the core ticker prunes LiveItems as
 * toasts run out, while AllItems keeps them until Reset. A toast moves from Showing, through
 * Expiring if it has a wait, to FadingOut and Gone, and only ExpireAndFadeout or Fadeout starts
 * that countdown. The FStandInNotifications functions read the same records, press their buttons
 * and links, and end them all at engine exit or on Reset.
 */
#include "Framework/Notifications/NotificationManager.h"

#include "HAL/PlatformTime.h"
#include "StandIn/StandInNotifications.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Notifications/SNotificationList.h"

namespace
{
	/** Set once the engine's exit has shut Slate down: a toast's animation would ask the Slate application, gone by
	 *  then (in a test that never started Slate, toasts keep their own clock). */
	bool GSlateShutDownAtExit = false;

	void CheckAnimationCanStart()
	{
		checkf(!GSlateShutDownAtExit, TEXT("A toast's animation started after Slate shut down (FSlateApplicationBase::Get() is gone)"));
	}

	/** A toast on screen: its record and where it is in its life on the engine clock. */
	class SNotificationItemImpl : public SNotificationItem
	{
	public:
		SLATE_BEGIN_ARGS(SNotificationItemImpl) {}
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, const FNotificationInfo& InInfo)
		{
			Info = InInfo;
		}

		virtual void SetText(const TAttribute<FText>& InText) override { Info.Text = InText; }
		virtual void SetSubText(const TAttribute<FText>& InSubText) override { Info.SubText = InSubText; }
		virtual void SetHyperlink(const FSimpleDelegate& InHyperlink, const TAttribute<FText>& InHyperlinkText) override
		{
			// The delegate is replaced even by an unbound one, but an unset text leaves the
			// earlier link text in place.
			Info.Hyperlink = InHyperlink;
			if (InHyperlinkText.IsSet())
			{
				Info.HyperlinkText = InHyperlinkText;
			}
		}
		// Durations are read when a countdown starts, so changing one later does not move times
		// already worked out.
		virtual void SetExpireDuration(float ExpireDuration) override { Info.ExpireDuration = ExpireDuration; }
		virtual void SetFadeInDuration(float FadeInDuration) override { Info.FadeInDuration = FadeInDuration; }
		virtual void SetFadeOutDuration(float FadeOutDuration) override { Info.FadeOutDuration = FadeOutDuration; }
		virtual ECompletionState GetCompletionState() const override { return State; }
		// The state affects buttons, throbber and icon but never the phase: a toast marked as
		// succeeded stays up until it is told to expire or fade.
		virtual void SetCompletionState(ECompletionState InState) override
		{
			// A success or a failure plays the toast's glow.
			if (InState == CS_Success || InState == CS_Fail)
			{
				CheckAnimationCanStart();
			}
			State = InState;
		}
		virtual void ExpireAndFadeout() override
		{
			// Checked before the Gone test, so after engine exit even a finished toast trips it.
			CheckAnimationCanStart();
			if (Phase == EStandInToastPhase::Gone)
			{
				return;
			}
			const double Now = FPlatformTime::Seconds();
			// Negative durations count as zero, which keeps removal from falling before the fade.
			// At 100 s with an expiry of 5 and a fade of 2, the fade starts at 105 and removal
			// comes at 107.
			FadeOutStart = Now + FMath::Max(0.0f, Info.ExpireDuration);
			RemovalTime = FadeOutStart.GetValue() + FMath::Max(0.0f, Info.FadeOutDuration);
			// Only Gone is refused above, so a call during a fade puts the toast back to Expiring
			// with new times.
			Phase = EStandInToastPhase::Expiring;
			// Applies the new times at once: with both durations zero the toast is Gone before
			// this returns.
			Advance(Now);
		}
		virtual void Fadeout() override
		{
			CheckAnimationCanStart();
			if (Phase == EStandInToastPhase::Gone)
			{
				return;
			}
			const double Now = FPlatformTime::Seconds();
			FadeOutStart = Now;
			RemovalTime = Now + FMath::Max(0.0f, Info.FadeOutDuration);
			Phase = EStandInToastPhase::FadingOut;
			Advance(Now);
		}
		virtual void Pulse(const FLinearColor& GlowColor) override {}

		/** Moves the phase to what the clock says; returns whether the toast is gone. */
		bool Advance(double Now)
		{
			if (Phase == EStandInToastPhase::Expiring && FadeOutStart.IsSet() && Now >= FadeOutStart.GetValue())
			{
				Phase = EStandInToastPhase::FadingOut;
			}
			// A separate test rather than an else, so one late call can go through both steps.
			// With a fade start of 105 and removal at 107, a first call at 110 goes from Expiring
			// straight to Gone.
			if (Phase == EStandInToastPhase::FadingOut && RemovalTime.IsSet() && Now >= RemovalTime.GetValue())
			{
				Phase = EStandInToastPhase::Gone;
			}
			return Phase == EStandInToastPhase::Gone;
		}

		FNotificationInfo Info = FNotificationInfo(FText::GetEmpty());
		ECompletionState State = CS_None;
		EStandInToastPhase Phase = EStandInToastPhase::Showing;
		// Both times stay unset until a countdown starts, and a toast still Showing has no time
		// limit.
		TOptional<double> FadeOutStart;
		TOptional<double> RemovalTime;
	};

	// The cast is unchecked, so the toast must be one that AddNotification made.
	SNotificationItemImpl& Impl(const TSharedRef<SNotificationItem>& Toast)
	{
		return static_cast<SNotificationItemImpl&>(Toast.Get());
	}
}

FSlateNotificationManager::FSlateNotificationManager()
{
	TickerHandle = FTSTicker::GetCoreTicker().AddTicker(TEXT("SlateNotificationManager"), 0.0f, [this](float DeltaTime) { return Tick(DeltaTime); });
}

FSlateNotificationManager& FSlateNotificationManager::Get()
{
	static FSlateNotificationManager Manager;
	return Manager;
}

TSharedPtr<SNotificationItem> FSlateNotificationManager::AddNotification(const FNotificationInfo& Info)
{
	// Callers get a null pointer while notifications are off, as they are after EndAtEngineExit.
	if (!bAllowNotifications)
	{
		return TSharedPtr<SNotificationItem>();
	}
	TSharedRef<SNotificationItemImpl> Item = SNew(SNotificationItemImpl, Info);
	LiveItems.Add(Item);
	AllItems.Add(Item);
	if (Info.bFireAndForget)
	{
		Item->ExpireAndFadeout();
	}
	return Item;
}

bool FSlateNotificationManager::Tick(float DeltaTime)
{
	const double Now = FPlatformTime::Seconds();
	// The predicate also moves each toast's phase, so this one pass both ages and prunes the list.
	LiveItems.RemoveAll([Now](const TSharedRef<SNotificationItem>& Item) { return Impl(Item).Advance(Now); });
	// Returning true keeps the ticker registered.
	return true;
}

void FStandInNotifications::EndAtEngineExit()
{
	FSlateNotificationManager& Manager = FSlateNotificationManager::Get();
	// Goes through AllItems, which is kept here, so the toasts can still be inspected after exit
	// and read as Gone.
	for (const TSharedRef<SNotificationItem>& Item : Manager.AllItems)
	{
		Impl(Item).Phase = EStandInToastPhase::Gone;
	}
	Manager.LiveItems.Reset();
	Manager.bAllowNotifications = false;
	GSlateShutDownAtExit = true;
}

TArray<TSharedRef<SNotificationItem>> FStandInNotifications::GetLiveToasts()
{
	FSlateNotificationManager& Manager = FSlateNotificationManager::Get();
	// Drops toasts that ran out since the last engine tick before the list is copied.
	Manager.Tick(0.0f);
	return Manager.LiveItems;
}

TArray<TSharedRef<SNotificationItem>> FStandInNotifications::GetAllToasts()
{
	return FSlateNotificationManager::Get().AllItems;
}

void FStandInNotifications::Reset()
{
	FSlateNotificationManager& Manager = FSlateNotificationManager::Get();
	for (const TSharedRef<SNotificationItem>& Item : Manager.AllItems)
	{
		// Other code may still hold a toast after the lists are emptied; being Gone, it ignores
		// later requests to expire or fade.
		Impl(Item).Phase = EStandInToastPhase::Gone;
	}
	Manager.LiveItems.Reset();
	Manager.AllItems.Reset();
	Manager.bAllowNotifications = true;
}

const FNotificationInfo& FStandInNotifications::GetInfo(const TSharedRef<SNotificationItem>& Toast)
{
	return Impl(Toast).Info;
}

FText FStandInNotifications::GetText(const TSharedRef<SNotificationItem>& Toast)
{
	return Impl(Toast).Info.Text.Get();
}

FText FStandInNotifications::GetSubText(const TSharedRef<SNotificationItem>& Toast)
{
	return Impl(Toast).Info.SubText.Get();
}

EStandInToastPhase FStandInNotifications::GetPhase(const TSharedRef<SNotificationItem>& Toast)
{
	SNotificationItemImpl& Item = Impl(Toast);
	// Brings the phase up to date without waiting for a tick; a toast found Gone here stays in
	// LiveItems until the next one.
	Item.Advance(FPlatformTime::Seconds());
	return Item.Phase;
}

TOptional<double> FStandInNotifications::GetFadeOutStartTime(const TSharedRef<SNotificationItem>& Toast)
{
	return Impl(Toast).FadeOutStart;
}

TOptional<double> FStandInNotifications::GetRemovalTime(const TSharedRef<SNotificationItem>& Toast)
{
	return Impl(Toast).RemovalTime;
}

TArray<FText> FStandInNotifications::GetVisibleButtons(const TSharedRef<SNotificationItem>& Toast)
{
	TArray<FText> Buttons;
	SNotificationItemImpl& Item = Impl(Toast);
	// GetPhase also advances the toast, so one whose time has just run out shows no buttons.
	if (GetPhase(Toast) == EStandInToastPhase::Gone)
	{
		return Buttons;
	}
	for (const FNotificationButtonInfo& Button : Item.Info.ButtonDetails)
	{
		if (Button.GetVisibility(Item.State).IsVisible())
		{
			Buttons.Add(Button.Text);
		}
	}
	return Buttons;
}

bool FStandInNotifications::ClickButton(const TSharedRef<SNotificationItem>& Toast, const FText& ButtonText)
{
	SNotificationItemImpl& Item = Impl(Toast);
	if (GetPhase(Toast) == EStandInToastPhase::Gone)
	{
		return false;
	}
	for (const FNotificationButtonInfo& Button : Item.Info.ButtonDetails)
	{
		// Hidden buttons are passed over, so if two share a label and the first is hidden in the
		// current state, the second is pressed.
		if (Button.Text.ToString() == ButtonText.ToString() && Button.GetVisibility(Item.State).IsVisible())
		{
			// The callback may change the toast's buttons; run a copy.
			const FSimpleDelegate Callback = Button.Callback;
			Callback.ExecuteIfBound();
			// Reports that a visible button was found, even if its callback is unbound.
			return true;
		}
	}
	return false;
}

FText FStandInNotifications::GetHyperlinkText(const TSharedRef<SNotificationItem>& Toast)
{
	const SNotificationItemImpl& Item = Impl(Toast);
	// Link text without a bound delegate is reported as empty, since there is nothing to click.
	return Item.Info.Hyperlink.IsBound() ? Item.Info.HyperlinkText.Get() : FText::GetEmpty();
}

bool FStandInNotifications::ClickHyperlink(const TSharedRef<SNotificationItem>& Toast)
{
	SNotificationItemImpl& Item = Impl(Toast);
	if (GetPhase(Toast) == EStandInToastPhase::Gone || !Item.Info.Hyperlink.IsBound())
	{
		return false;
	}
	// Copied because the handler may call SetHyperlink on this same toast while it runs.
	const FSimpleDelegate Hyperlink = Item.Info.Hyperlink;
	Hyperlink.Execute();
	return true;
}

bool FStandInNotifications::IsThrobberShown(const TSharedRef<SNotificationItem>& Toast)
{
	const SNotificationItemImpl& Item = Impl(Toast);
	return Item.Info.bUseThrobber && Item.State == SNotificationItem::CS_Pending;
}

const FSlateBrush* FStandInNotifications::GetShownIcon(const TSharedRef<SNotificationItem>& Toast)
{
	const SNotificationItemImpl& Item = Impl(Toast);
	if (Item.Info.bUseSuccessFailIcons && Item.State == SNotificationItem::CS_Success)
	{
		return FCoreStyle::Get().GetBrush(FName(TEXT("NotificationList.SuccessImage")));
	}
	if (Item.Info.bUseSuccessFailIcons && Item.State == SNotificationItem::CS_Fail)
	{
		return FCoreStyle::Get().GetBrush(FName(TEXT("NotificationList.FailImage")));
	}
	// Pending and unset states end up here, as does any state when success and fail icons are
	// turned off.
	return Item.Info.Image;
}
