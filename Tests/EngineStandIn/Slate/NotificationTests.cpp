/*
 * Checks toast notifications: their default fields, how long they live, and which of their buttons
 * accept a click. Each test fills an FNotificationInfo, hands it to the notification manager and
 * inspects the returned item through FStandInNotifications. Time moves only when a test steps the
 * fixture's virtual clock, so lifetimes can be checked without waiting. The completion state set
 * on an item decides its icon, its throbber and its visible buttons.
 */
#include "SlateTestFixture.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Styling/AppStyle.h"
#include "Widgets/Notifications/SNotificationList.h"

TEST_F(FSlateTest, ToastRecordsKeepEveryFieldWithTheEngineDefaults)
{
	FNotificationInfo Info(FText::FromString(TEXT("Saved")));
	EXPECT_FLOAT_EQ(Info.FadeInDuration, 0.5f);
	EXPECT_FLOAT_EQ(Info.FadeOutDuration, 2.0f);
	EXPECT_FLOAT_EQ(Info.ExpireDuration, 1.0f);
	EXPECT_TRUE(Info.bUseThrobber);
	EXPECT_TRUE(Info.bUseSuccessFailIcons);
	EXPECT_TRUE(Info.bUseLargeFont);
	EXPECT_TRUE(Info.bFireAndForget);
	EXPECT_FLOAT_EQ(Info.WidthOverride.Get(), 320.0f);
	EXPECT_EQ(Info.HyperlinkText.Get().ToString(), TEXT("Show Log"));
	EXPECT_EQ(Info.Image, nullptr);

	FString Countdown = TEXT("30 s");
	// Bound to a local so that the change to "29 s", made after the toast exists, must show up in
	// its sub-text.
	Info.SubText = TAttribute<FText>::CreateLambda([&Countdown] { return FText::FromString(Countdown); });
	Info.Image = FAppStyle::GetBrush(FName(TEXT("Icons.InfoWithColor.Large")));
	TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	ASSERT_TRUE(Item.IsValid());
	const TSharedRef<SNotificationItem> Toast = Item.ToSharedRef();
	EXPECT_EQ(FStandInNotifications::GetText(Toast).ToString(), TEXT("Saved"));
	Countdown = TEXT("29 s");
	EXPECT_EQ(FStandInNotifications::GetSubText(Toast).ToString(), TEXT("29 s"));
	// Without a completion state the toast shows the caller's image, and it is the very same brush
	// pointer. Once the state is success, the success icon takes its place, because
	// bUseSuccessFailIcons is on by default.
	EXPECT_EQ(FStandInNotifications::GetShownIcon(Toast), Info.Image);
	Item->SetCompletionState(SNotificationItem::CS_Success);
	EXPECT_EQ(FStandInNotifications::GetShownIcon(Toast)->GetResourceName(), FName(TEXT("NotificationList.SuccessImage")));
	Item->SetText(FText::FromString(TEXT("Saved again")));
	EXPECT_EQ(FStandInNotifications::GetText(Toast).ToString(), TEXT("Saved again"));

	// Comes last because no toast can be added from here on; the manager then returns a null
	// pointer instead of an item.
	FSlateNotificationManager::Get().SetAllowNotifications(false);
	EXPECT_FALSE(FSlateNotificationManager::Get().AddNotification(Info).IsValid());
}

TEST_F(FSlateTest, ToastsLeaveAfterTheirDurationsOnTheEngineClock)
{
	struct FRow
	{
		const TCHAR* Name;
		bool bFireAndForget;
		float Expire;
		float FadeOut;
		/** What happens after 1 s: nothing, ExpireAndFadeout or Fadeout. */
		const TCHAR* LaterCall;
		/** Seconds after the start at which the toast is fading, and gone (negative: never within 100 s). */
		double FadesAt;
		double GoneAt;
	};
	// Fading starts when the expire time has run out, and the toast is gone one fade-out later:
	// 5.0 and 0.5 give 5.0 and 5.5. A toast that is not fire-and-forget starts counting only when
	// told to at 1 s, so expiring gives 1 + 5 = 6.0 and 6.5, while fading at once gives 1.0 and
	// 1.5.
	const FRow Rows[] = {
		{TEXT("engine defaults"), true, 1.0f, 2.0f, TEXT(""), 1.0, 3.0},
		{TEXT("five seconds"), true, 5.0f, 0.5f, TEXT(""), 5.0, 5.5},
		{TEXT("sticky"), false, 0.0f, 0.5f, TEXT(""), -1.0, -1.0},
		{TEXT("sticky, then expire and fade"), false, 5.0f, 0.5f, TEXT("expire"), 6.0, 6.5},
		{TEXT("sticky, then fade"), false, 5.0f, 0.5f, TEXT("fade"), 1.0, 1.5},
	};
	for (const FRow& Row : Rows)
	{
		// Clears the toasts of the previous row, such as the sticky one that never leaves by
		// itself.
		FStandInNotifications::Reset();
		FNotificationInfo Info(FText::FromString(Row.Name));
		Info.bFireAndForget = Row.bFireAndForget;
		Info.ExpireDuration = Row.Expire;
		Info.FadeOutDuration = Row.FadeOut;
		const TSharedRef<SNotificationItem> Toast = FSlateNotificationManager::Get().AddNotification(Info).ToSharedRef();
		TOptional<double> Fading;
		TOptional<double> Gone;
		// 1000 steps of 0.1 s cover the 100 s limit; the loop ends early once the toast is gone.
		for (int32 Tenth = 1; Tenth <= 1000 && !Gone.IsSet(); ++Tenth)
		{
			ZizevaTest::StepVirtual(0.1, 0.1);
			// Computed from the step number so that rounding errors don't add up over the steps.
			const double Elapsed = Tenth * 0.1;
			// Step 10 is 1 s. The call comes before the phase is read, so a fade started here can
			// already be seen in this step.
			if (Tenth == 10 && FString(Row.LaterCall) == TEXT("expire"))
			{
				Toast->ExpireAndFadeout();
			}
			if (Tenth == 10 && FString(Row.LaterCall) == TEXT("fade"))
			{
				Toast->Fadeout();
			}
			const EStandInToastPhase Phase = FStandInNotifications::GetPhase(Toast);
			// Keeps only the first step at which fading is seen.
			if (!Fading.IsSet() && Phase == EStandInToastPhase::FadingOut)
			{
				Fading = Elapsed;
			}
			if (Phase == EStandInToastPhase::Gone)
			{
				Gone = Elapsed;
				EXPECT_FALSE(FStandInNotifications::GetLiveToasts().Contains(Toast)) << FString(Row.Name);
			}
		}
		if (Row.GoneAt < 0.0)
		{
			EXPECT_FALSE(Gone.IsSet()) << FString(Row.Name);
			EXPECT_EQ(FStandInNotifications::GetPhase(Toast), EStandInToastPhase::Showing) << FString(Row.Name);
			continue;
		}
		// Must stop the test here, since reading an unset Gone below would be invalid.
		ASSERT_TRUE(Gone.IsSet()) << FString(Row.Name);
		// If no step caught the toast fading, the time it was gone is used instead. The tolerance
		// is just over one 0.1 s step, because a change is noticed only at the end of a step.
		EXPECT_NEAR(Fading.Get(Gone.GetValue()), Row.FadesAt, 0.11) << FString(Row.Name);
		EXPECT_NEAR(Gone.GetValue(), Row.GoneAt, 0.11) << FString(Row.Name);
	}
}

TEST_F(FSlateTest, OnlyAButtonVisibleInTheCurrentStateCanBeClicked)
{
	TArray<FString> Clicks;
	FNotificationInfo Info(FText::FromString(TEXT("Lease")));
	Info.bFireAndForget = false;
	// No visibility state is given, so the default applies: the button shows only while the toast
	// is pending.
	Info.ButtonDetails.Add(FNotificationButtonInfo(FText::FromString(TEXT("Keep")), FText::GetEmpty(), FSimpleDelegate::CreateLambda([&Clicks] { Clicks.Add(TEXT("Keep")); })));
	Info.ButtonDetails.Add(FNotificationButtonInfo(FText::FromString(TEXT("Dismiss")), FText::GetEmpty(), FSimpleDelegate::CreateLambda([&Clicks] { Clicks.Add(TEXT("Dismiss")); }),
		SNotificationItem::CS_Fail));
	Info.Hyperlink = FSimpleDelegate::CreateLambda([&Clicks] { Clicks.Add(TEXT("Open")); });
	Info.HyperlinkText = FText::FromString(TEXT("Open"));
	const TSharedRef<SNotificationItem> Toast = FSlateNotificationManager::Get().AddNotification(Info).ToSharedRef();

	struct FRow
	{
		SNotificationItem::ECompletionState State;
		const TCHAR* Visible;
		bool bKeepClicks;
		bool bDismissClicks;
		bool bThrobber;
	};
	// The state is set anew for each row on the same toast, so buttons must appear and vanish with
	// it. The throbber belongs to the pending state alone.
	const FRow Rows[] = {
		{SNotificationItem::CS_None, TEXT(""), false, false, false},
		{SNotificationItem::CS_Pending, TEXT("Keep"), true, false, true},
		{SNotificationItem::CS_Success, TEXT(""), false, false, false},
		{SNotificationItem::CS_Fail, TEXT("Dismiss"), false, true, false},
	};
	for (const FRow& Row : Rows)
	{
		Toast->SetCompletionState(Row.State);
		TArray<FString> Visible;
		for (const FText& Button : FStandInNotifications::GetVisibleButtons(Toast))
		{
			Visible.Add(Button.ToString());
		}
		EXPECT_EQ(FString::Join(Visible, TEXT(",")), Row.Visible);
		EXPECT_EQ(FStandInNotifications::ClickButton(Toast, FText::FromString(TEXT("Keep"))), Row.bKeepClicks);
		EXPECT_EQ(FStandInNotifications::ClickButton(Toast, FText::FromString(TEXT("Dismiss"))), Row.bDismissClicks);
		EXPECT_EQ(FStandInNotifications::IsThrobberShown(Toast), Row.bThrobber);
	}
	// Across all four rows each button ran its delegate once, so the refused clicks called
	// nothing.
	EXPECT_EQ(Clicks, (TArray<FString>{TEXT("Keep"), TEXT("Dismiss")}));
	EXPECT_EQ(FStandInNotifications::GetHyperlinkText(Toast).ToString(), TEXT("Open"));
	EXPECT_TRUE(FStandInNotifications::ClickHyperlink(Toast));

	// A gone toast takes no clicks.
	Toast->SetCompletionState(SNotificationItem::CS_Pending);
	Toast->Fadeout();
	// Three seconds outlast the default fade-out of 2 s. The toast was set to pending first, which
	// would show "Keep", so the refusal below comes from the toast being gone and not from its
	// state.
	ZizevaTest::StepVirtual(3.0, 0.5);
	EXPECT_FALSE(FStandInNotifications::ClickButton(Toast, FText::FromString(TEXT("Keep"))));
	EXPECT_FALSE(FStandInNotifications::ClickHyperlink(Toast));
	EXPECT_EQ(Clicks, (TArray<FString>{TEXT("Keep"), TEXT("Dismiss"), TEXT("Open")}));
}
