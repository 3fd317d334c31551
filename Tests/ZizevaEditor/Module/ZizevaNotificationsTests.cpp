// The editor's toasts: what each kind shows (timings, icon, state, buttons, link), which ones the "Show success
// notifications" preference hides, how long each stays on the engine clock, and what their buttons do.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Styling/AppStyle.h"
#include "ZizevaNotifications.h"

using namespace ZizevaShellTest;

namespace
{
	/** One toast as the user sees it. */
	struct FToastLook
	{
		// The rows of the first test fill these members by position, so a new or moved member has
		// to be matched in each braced list. Swapping neighbours of one type, such as Expire and
		// FadeOut or Hyperlink and SubText, would still compile and compare the wrong values.
		bool bFireAndForget = true;
		float Expire = 0.0f;
		float FadeOut = 0.0f;
		/** App style icon name of the record, "" for none. */
		FString Icon;
		SNotificationItem::ECompletionState State = SNotificationItem::CS_None;
		// Labels of the buttons visible in the toast's current state, in display order; the array
		// comparison fails on a different order too.
		TArray<FString> Buttons;
		FString Hyperlink;
		FString SubText;
		bool bThrobber = false;
	};

	// Turns a brush back into a style name by comparing its address with what the app style
	// returns for each of the four known names. A null brush gives "", and a brush that matches
	// none of them gives "other", so a custom icon can be told apart from no icon.
	FString IconName(const FSlateBrush* Image)
	{
		for (const TCHAR* Name : {TEXT("Icons.SuccessWithColor.Large"), TEXT("Icons.ErrorWithColor.Large"), TEXT("Icons.WarningWithColor.Large"),
				 TEXT("Icons.InfoWithColor.Large")})
		{
			if (Image != nullptr && Image == FAppStyle::GetBrush(FName(Name)))
			{
				return Name;
			}
		}
		return Image == nullptr ? FString() : FString(TEXT("other"));
	}

	// Takes the timings and the icon from the notification record, but state, buttons, link, sub
	// text and throbber from the toast itself, so later changes to the toast show up in the
	// result.
	FToastLook LookOf(const TSharedRef<SNotificationItem>& Toast)
	{
		const FNotificationInfo& Info = FStandInNotifications::GetInfo(Toast);
		FToastLook Look;
		Look.bFireAndForget = Info.bFireAndForget;
		Look.Expire = Info.ExpireDuration;
		Look.FadeOut = Info.FadeOutDuration;
		Look.Icon = IconName(Info.Image);
		Look.State = Toast->GetCompletionState();
		for (const FText& Button : FStandInNotifications::GetVisibleButtons(Toast))
		{
			Look.Buttons.Add(Button.ToString());
		}
		Look.Hyperlink = FStandInNotifications::GetHyperlinkText(Toast).ToString();
		Look.SubText = FStandInNotifications::GetSubText(Toast).ToString();
		Look.bThrobber = FStandInNotifications::IsThrobberShown(Toast);
		return Look;
	}

	/** The one toast the last call added; null when it added none. */
	TSharedPtr<SNotificationItem> LastToast()
	{
		const TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
		return Toasts.IsEmpty() ? TSharedPtr<SNotificationItem>() : TSharedPtr<SNotificationItem>(Toasts.Last());
	}

	/** Steps the clock in tenths until the toast is gone; the seconds that took, or -1 within Limit. */
	double SecondsUntilGone(const TSharedRef<SNotificationItem>& Toast, double Limit = 100.0)
	{
		for (int32 Tenth = 1; Tenth <= int32(Limit * 10.0); ++Tenth)
		{
			ZizevaTest::StepVirtual(0.1, 0.1);
			if (FStandInNotifications::GetPhase(Toast) == EStandInToastPhase::Gone)
			{
				return Tenth * 0.1;
			}
		}
		return -1.0;
	}

	// Shared message of the toasts in these tests; ShowPeekOffer is the one call that takes no
	// message and is checked against its own sentence.
	const FText Text = FText::FromString(TEXT("Something happened"));
}

// Runs each row twice, with the preference on and then off. Rows that follow the preference must
// add no toast in the second pass, while errors, progress and prompts must look the same in both.
TEST_F(FEditorShellTest, EachToastKindHasItsLookAndOnlySuccessesAndWarningsFollowThePreference)
{
	const SNotificationItem::ECompletionState None = SNotificationItem::CS_None;
	const SNotificationItem::ECompletionState Pending = SNotificationItem::CS_Pending;
	const SNotificationItem::ECompletionState Success = SNotificationItem::CS_Success;
	const SNotificationItem::ECompletionState Fail = SNotificationItem::CS_Fail;
	// Whether the delegate is bound decides if ShowProgress offers Cancel. Bound does nothing when
	// run, because this test only looks at the toasts and clicks nothing.
	const FSimpleDelegate Unbound;
	const FSimpleDelegate Bound = FSimpleDelegate::CreateLambda([]() {});
	struct FRow
	{
		const char* Name;
		TFunction<void()> Show;
		// True when the toast must be absent while bShowToasts is off; Expected is then checked
		// only in the pass with toasts on.
		bool bFollowsPreference;
		FToastLook Expected;
	};
	const TArray<FRow> Rows = {
		{"Show", [&]() { FNotificationInfo Info(Text); ZizevaNotifications::Show(Info, Success); }, false,
			{true, 5.0f, 0.5f, TEXT("Icons.SuccessWithColor.Large"), Success, {}, TEXT(""), TEXT(""), false}},
		{"ShowSticky after the record's own button", [&]()
			{
				// The record brings its own Retry button, and the expected order Retry, Dismiss
				// shows that ShowSticky appends to the record's buttons instead of replacing them.
				// Retry is given the Fail state because a button is visible only in the state it
				// names, and the default, pending, would keep it hidden here.
				FNotificationInfo Info(Text);
				Info.ButtonDetails.Add(FNotificationButtonInfo(FText::FromString(TEXT("Retry")), FText::GetEmpty(), Bound, Fail));
				ZizevaNotifications::ShowSticky(Info, Fail);
			},
			false, {false, 0.0f, 0.5f, TEXT("Icons.ErrorWithColor.Large"), Fail, {TEXT("Retry"), TEXT("Dismiss")}, TEXT(""), TEXT(""), false}},
		{"ShowError", [&]() { ZizevaNotifications::ShowError(Text); }, false,
			{false, 0.0f, 0.5f, TEXT("Icons.ErrorWithColor.Large"), Fail, {TEXT("Dismiss")}, TEXT(""), TEXT(""), false}},
		{"ShowErrorWithDetail", [&]() { ZizevaNotifications::ShowErrorWithDetail(Text, FText::FromString(TEXT("The service said no."))); }, false,
			{true, 5.0f, 0.5f, TEXT("Icons.ErrorWithColor.Large"), Fail, {}, TEXT(""), TEXT("The service said no."), false}},
		{"ShowErrorWithDetail without detail", [&]() { ZizevaNotifications::ShowErrorWithDetail(Text, FText::GetEmpty()); }, false,
			{true, 5.0f, 0.5f, TEXT("Icons.ErrorWithColor.Large"), Fail, {}, TEXT(""), TEXT(""), false}},
		{"ShowSuccess", [&]() { ZizevaNotifications::ShowSuccess(Text); }, true,
			{true, 5.0f, 0.5f, TEXT("Icons.SuccessWithColor.Large"), Success, {}, TEXT(""), TEXT(""), false}},
		{"ShowSuccessWithLink", [&]() { ZizevaNotifications::ShowSuccessWithLink(Text, TEXT("p1"), TEXT(""), TEXT("")); }, true,
			{true, 5.0f, 0.5f, TEXT("Icons.SuccessWithColor.Large"), Success, {}, TEXT("Open"), TEXT(""), false}},
		{"ShowSuccessWithLink without a project", [&]() { ZizevaNotifications::ShowSuccessWithLink(Text, TEXT(""), TEXT("d7"), TEXT("board")); }, true,
			{true, 5.0f, 0.5f, TEXT("Icons.SuccessWithColor.Large"), Success, {}, TEXT(""), TEXT(""), false}},
		{"ShowWarning", [&]() { ZizevaNotifications::ShowWarning(Text); }, true,
			{true, 5.0f, 0.5f, TEXT("Icons.WarningWithColor.Large"), None, {}, TEXT(""), TEXT(""), false}},
		{"ShowProgress without cancel", [&]() { ZizevaNotifications::ShowProgress(Text, Unbound); }, false,
			{false, 0.0f, 0.5f, TEXT(""), Pending, {}, TEXT(""), TEXT(""), true}},
		{"ShowProgress with cancel", [&]() { ZizevaNotifications::ShowProgress(Text, Bound); }, false,
			{false, 0.0f, 0.5f, TEXT(""), Pending, {TEXT("Cancel")}, TEXT(""), TEXT(""), true}},
		{"ShowLeasePrompt for 0.2 s", [&]() { ZizevaNotifications::ShowLeasePrompt(Text, FText::FromString(TEXT("30 s")), 0.2f, Bound, Bound); }, false,
			{true, 1.0f, 0.5f, TEXT("Icons.InfoWithColor.Large"), Pending, {TEXT("Keep"), TEXT("Hand over")}, TEXT(""), TEXT("30 s"), false}},
		{"ShowLeasePrompt for 30 s", [&]() { ZizevaNotifications::ShowLeasePrompt(Text, FText::GetEmpty(), 30.0f, Bound, Bound); }, false,
			{true, 30.0f, 0.5f, TEXT("Icons.InfoWithColor.Large"), Pending, {TEXT("Keep"), TEXT("Hand over")}, TEXT(""), TEXT(""), false}},
		{"ShowPeekOffer", [&]() { ZizevaNotifications::ShowPeekOffer(Bound, Bound); }, false,
			{false, 0.0f, 0.5f, TEXT("Icons.InfoWithColor.Large"), Pending, {TEXT("Share viewport preview"), TEXT("Not now")}, TEXT(""), TEXT(""), false}},
	};
	for (const bool bToastsOn : {true, false})
	{
		Environment.Prefs->bShowToasts = bToastsOn;
		for (const FRow& Row : Rows)
		{
			SCOPED_TRACE(std::string(Row.Name) + (bToastsOn ? ", toasts on" : ", toasts off"));
			// Clears the toasts of the row before. Without this, LastToast would return that older
			// toast when the preference suppresses the current one, and the check for no toast
			// would fail.
			FStandInNotifications::Reset();
			Row.Show();
			const TSharedPtr<SNotificationItem> Toast = LastToast();
			if (Row.bFollowsPreference && !bToastsOn)
			{
				EXPECT_FALSE(Toast.IsValid());
				continue;
			}
			// Stops the whole test, not just this row, because ToSharedRef below must not be
			// called on a null pointer.
			ASSERT_TRUE(Toast.IsValid());
			const FToastLook Look = LookOf(Toast.ToSharedRef());
			EXPECT_EQ(Look.bFireAndForget, Row.Expected.bFireAndForget);
			EXPECT_FLOAT_EQ(Look.Expire, Row.Expected.Expire);
			EXPECT_FLOAT_EQ(Look.FadeOut, Row.Expected.FadeOut);
			EXPECT_EQ(Look.Icon, Row.Expected.Icon);
			EXPECT_EQ(Look.State, Row.Expected.State);
			EXPECT_EQ(Look.Buttons, Row.Expected.Buttons);
			EXPECT_EQ(Look.Hyperlink, Row.Expected.Hyperlink);
			EXPECT_EQ(Look.SubText, Row.Expected.SubText);
			EXPECT_EQ(Look.bThrobber, Row.Expected.bThrobber);
			// The fade-in is 0.5 s for each kind, so it is checked here once instead of being a
			// column of the table.
			EXPECT_FLOAT_EQ(FStandInNotifications::GetInfo(Toast.ToSharedRef()).FadeInDuration, 0.5f);
			const bool bOwnText = FString(Row.Name) == TEXT("ShowPeekOffer");
			EXPECT_EQ(FStandInNotifications::GetText(Toast.ToSharedRef()).ToString(),
				bOwnText ? TEXT("While this sequence is linked, teammates on the project see a small picture of your viewport every few seconds.") : Text.ToString());
		}
	}
}

TEST_F(FEditorShellTest, ARecordKeepsItsOwnIconAndOnlyEndStatesGetOne)
{
	// A brush outside the four names IconName knows, so it reads as "other". If SetIconForState
	// replaced it, the result would be the success or error name and the case would fail.
	const FSlateBrush* Custom = FAppStyle::GetBrush(FName(TEXT("Icons.Lock")));
	struct FCase
	{
		const char* Name;
		const FSlateBrush* Given;
		SNotificationItem::ECompletionState State;
		FString Expected;
	};
	const FCase Cases[] = {
		{"success without icon", nullptr, SNotificationItem::CS_Success, TEXT("Icons.SuccessWithColor.Large")},
		{"failure without icon", nullptr, SNotificationItem::CS_Fail, TEXT("Icons.ErrorWithColor.Large")},
		{"pending without icon", nullptr, SNotificationItem::CS_Pending, TEXT("")},
		{"none without icon", nullptr, SNotificationItem::CS_None, TEXT("")},
		{"success with its own icon", Custom, SNotificationItem::CS_Success, TEXT("other")},
		{"failure with its own icon", Custom, SNotificationItem::CS_Fail, TEXT("other")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FNotificationInfo Info(Text);
		Info.Image = Case.Given;
		ZizevaNotifications::SetIconForState(Info, Case.State);
		EXPECT_EQ(IconName(Info.Image), Case.Expected);
	}
}

TEST_F(FEditorShellTest, ToastsStayAsLongAsTheirKindOnTheEngineClock)
{
	struct FRow
	{
		const char* Name;
		// Shows the toast and returns it. The error rows fetch it through LastToast, which works
		// because the toasts are reset before each row.
		TFunction<TSharedPtr<SNotificationItem>()> Show;
		/** After 2 s: a button clicked, or progress finished (as failure). */
		FString Then;
		/** Seconds from showing until gone; -1 for still there after 100 s. */
		double GoneAfter;
	};
	const FSimpleDelegate Bound = FSimpleDelegate::CreateLambda([]() {});
	const TArray<FRow> Rows = {
		{"error", [&]() { ZizevaNotifications::ShowError(Text); return LastToast(); }, TEXT(""), -1.0},
		{"error, dismissed", [&]() { ZizevaNotifications::ShowError(Text); return LastToast(); }, TEXT("Dismiss"), 2.5},
		{"error with detail", [&]() { ZizevaNotifications::ShowErrorWithDetail(Text, Text); return LastToast(); }, TEXT(""), 5.5},
		{"progress", [&]() { return ZizevaNotifications::ShowProgress(Text, Bound); }, TEXT(""), -1.0},
		{"progress, finished", [&]() { return ZizevaNotifications::ShowProgress(Text, Bound); }, TEXT("finish"), 7.5},
		{"lease prompt of 0.2 s", [&]() { return ZizevaNotifications::ShowLeasePrompt(Text, Text, 0.2f, Bound, Bound); }, TEXT(""), 1.5},
		{"lease prompt of 30 s", [&]() { return ZizevaNotifications::ShowLeasePrompt(Text, Text, 30.0f, Bound, Bound); }, TEXT(""), 30.5},
		{"lease prompt, kept", [&]() { return ZizevaNotifications::ShowLeasePrompt(Text, Text, 30.0f, Bound, Bound); }, TEXT("Keep"), 2.5},
		{"peek offer", [&]() { return ZizevaNotifications::ShowPeekOffer(Bound, Bound); }, TEXT(""), -1.0},
		{"peek offer, answered", [&]() { return ZizevaNotifications::ShowPeekOffer(Bound, Bound); }, TEXT("Not now"), 2.5},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		FStandInNotifications::Reset();
		const TSharedPtr<SNotificationItem> Toast = Row.Show();
		ASSERT_TRUE(Toast.IsValid());
		double Gone = -1.0;
		// Steps the clock itself instead of calling SecondsUntilGone, since the row's action has
		// to happen partway through. The loop ends as soon as Gone is set, or after 1000 steps of
		// 0.1 s, which is 100 s.
		for (int32 Tenth = 1; Tenth <= 1000 && Gone < 0.0; ++Tenth)
		{
			ZizevaTest::StepVirtual(0.1, 0.1);
			// Step 20 has already been taken here, so the action falls at 20 * 0.1 = 2.0 s on the
			// clock.
			if (Tenth == 20 && Row.Then == TEXT("finish"))
			{
				ZizevaNotifications::FinishProgress(Toast, false, FText::FromString(TEXT("It failed.")));
				EXPECT_EQ(Toast->GetCompletionState(), SNotificationItem::CS_Fail);
				EXPECT_EQ(FStandInNotifications::GetText(Toast.ToSharedRef()).ToString(), TEXT("It failed."));
				EXPECT_TRUE(FStandInNotifications::GetVisibleButtons(Toast.ToSharedRef()).IsEmpty()) << "Cancel goes with the pending state";
			}
			else if (Tenth == 20 && !Row.Then.IsEmpty())
			{
				EXPECT_TRUE(FStandInNotifications::ClickButton(Toast.ToSharedRef(), FText::FromString(Row.Then)));
			}
			Gone = FStandInNotifications::GetPhase(Toast.ToSharedRef()) == EStandInToastPhase::Gone ? Tenth * 0.1 : -1.0;
		}
		if (Row.GoneAfter < 0.0)
		{
			EXPECT_LT(Gone, 0.0);
		}
		else
		{
			// The tolerance allows one step of 0.1 s either way, plus rounding.
			EXPECT_NEAR(Gone, Row.GoneAfter, 0.11);
		}
	}
}

TEST_F(FEditorShellTest, APromptButtonDismissesFirstAndRunsItsActionOnce)
{
	// Collects the actions in the order they run, so one comparison at the end proves both which
	// ran and that none ran twice.
	TArray<FString> Ran;
	const TSharedRef<SNotificationItem> Lease = ZizevaNotifications::ShowLeasePrompt(Text, Text, 30.0f,
		FSimpleDelegate::CreateLambda([&Ran]() { Ran.Add(TEXT("keep")); }),
		FSimpleDelegate::CreateLambda([&Ran]() { Ran.Add(TEXT("hand over")); }))
		.ToSharedRef();
	// The action finds its toast already dismissed.
	TSharedPtr<SNotificationItem> OfferSeen;
	const TSharedRef<SNotificationItem> Offer = ZizevaNotifications::ShowPeekOffer(
		FSimpleDelegate::CreateLambda([&Ran]() { Ran.Add(TEXT("share")); }),
		FSimpleDelegate::CreateLambda([&Ran, &OfferSeen]()
			{
				// CS_None means the toast was dismissed before the action ran. In any other state
				// a different string is recorded, which makes the final comparison of Ran fail.
				Ran.Add(OfferSeen->GetCompletionState() == SNotificationItem::CS_None ? TEXT("not now") : TEXT("not now, toast still pending"));
			}))
		.ToSharedRef();
	// Must be set before Not now is clicked, as the action dereferences it.
	OfferSeen = Offer;

	EXPECT_TRUE(FStandInNotifications::ClickButton(Lease, FText::FromString(TEXT("Keep"))));
	EXPECT_EQ(Lease->GetCompletionState(), SNotificationItem::CS_None);
	EXPECT_TRUE(FStandInNotifications::GetVisibleButtons(Lease).IsEmpty()) << "Hand over vanished with Keep";
	// Both buttons are gone once the prompt leaves the pending state, so further clicks find
	// nothing to press and return false. This is what keeps an action from running twice, or the
	// opposite one from running after it.
	EXPECT_FALSE(FStandInNotifications::ClickButton(Lease, FText::FromString(TEXT("Keep"))));
	EXPECT_FALSE(FStandInNotifications::ClickButton(Lease, FText::FromString(TEXT("Hand over"))));

	EXPECT_TRUE(FStandInNotifications::ClickButton(Offer, FText::FromString(TEXT("Not now"))));
	EXPECT_EQ(Offer->GetCompletionState(), SNotificationItem::CS_None);
	EXPECT_FALSE(FStandInNotifications::ClickButton(Offer, FText::FromString(TEXT("Share viewport preview"))));
	// The two prompts were open together, and each click ran only the action of its own button:
	// neither hand over nor share appears.
	EXPECT_EQ(Ran, TArray<FString>({TEXT("keep"), TEXT("not now")}));

	// An action whose object has gone is skipped; the toast is still dismissed.
	struct FListener
	{
		void Keep() { ++Kept; }
		int32 Kept = 0;
	};
	// CreateSP keeps only a weak reference, so this pointer is the sole owner and resetting it
	// destroys the listener while the toast still holds the delegate.
	TSharedPtr<FListener> Listener = MakeShared<FListener>();
	const TSharedRef<SNotificationItem> Orphan = ZizevaNotifications::ShowLeasePrompt(Text, Text, 30.0f,
		FSimpleDelegate::CreateSP(Listener.ToSharedRef(), &FListener::Keep), FSimpleDelegate()).ToSharedRef();
	Listener.Reset();
	EXPECT_TRUE(FStandInNotifications::ClickButton(Orphan, FText::FromString(TEXT("Keep"))));
	EXPECT_EQ(Orphan->GetCompletionState(), SNotificationItem::CS_None);
	// No time has passed since the click, so just the 0.5 s fade-out remains. The exact comparison
	// works because 5 * 0.1 rounds to exactly 0.5 in a double.
	EXPECT_EQ(SecondsUntilGone(Orphan), 0.5);
}

TEST_F(FEditorShellTest, ProgressTextAndEndIgnoreAMissingToast)
{
	const TSharedPtr<SNotificationItem> Progress = ZizevaNotifications::ShowProgress(Text, FSimpleDelegate());
	ZizevaNotifications::SetProgressText(Progress, FText::FromString(TEXT("Uploading 2 of 3")));
	EXPECT_EQ(FStandInNotifications::GetText(Progress.ToSharedRef()).ToString(), TEXT("Uploading 2 of 3"));
	ZizevaNotifications::FinishProgress(Progress, true, FText::FromString(TEXT("Uploaded")));
	EXPECT_EQ(Progress->GetCompletionState(), SNotificationItem::CS_Success);
	// Progress starts with an expire duration of 0 and stays until it is finished; finishing gives
	// it the 5 s of an ordinary toast.
	EXPECT_FLOAT_EQ(FStandInNotifications::GetInfo(Progress.ToSharedRef()).ExpireDuration, 5.0f);

	// A null toast must be accepted by both calls and must not lead to a new one. The count of 1
	// below is the progress toast from the start of this test, so the test relies on beginning
	// with none.
	const TSharedPtr<SNotificationItem> Missing;
	ZizevaNotifications::SetProgressText(Missing, Text);
	ZizevaNotifications::FinishProgress(Missing, false, Text);
	EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), 1);
}

TEST_F(FEditorShellTest, TheOpenLinkOpensTheProjectPage)
{
	// Has to come before the first click, because the opened addresses are read back from
	// LaunchedUrls.
	RecordLaunchedUrls();
	ZizevaNotifications::ShowSuccessWithLink(Text, TEXT("p1"), TEXT("d7"), TEXT(""));
	ZizevaNotifications::ShowSuccessWithLink(Text, TEXT("p1"), TEXT(""), TEXT(""));
	// Clicks the links in the order the toasts were shown, which the expected array depends on.
	// The first toast has document d7 and an empty last argument, and its address carries
	// view=script and doc=d7; the second has neither and opens the project page with no query.
	for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
	{
		EXPECT_TRUE(FStandInNotifications::ClickHyperlink(Toast));
	}
	EXPECT_EQ(LaunchedUrls, TArray<FString>({TEXT("https://app.example.test/editor/p1?view=script&doc=d7"), TEXT("https://app.example.test/editor/p1")}));
}
