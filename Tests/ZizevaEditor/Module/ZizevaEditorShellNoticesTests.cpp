// The toasts with rules of their own: the sync-failure toast (one per error code, refreshed in place, Retry
// and Copy details), the plugin-update notice (once per version and kind) and the lease request prompt's
// countdown.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "HAL/PlatformApplicationMisc.h"
#include "Misc/EngineVersion.h"
#include "StandIn/StandInClock.h"
#include "ZizevaNotifications.h"
#include "ZizevaSyncService.h"

using namespace ZizevaShellTest;

namespace
{
	// Turns the labels into strings, which can be compared and printed on failure. They keep the
	// order in which the toast shows them, so a comparison also checks that order.
	TArray<FString> VisibleButtons(const TSharedRef<SNotificationItem>& Toast)
	{
		TArray<FString> Texts;
		for (const FText& Text : FStandInNotifications::GetVisibleButtons(Toast))
		{
			Texts.Add(Text.ToString());
		}
		return Texts;
	}

	// Reads the platform's real clipboard, so it returns whatever was copied last; tests call it
	// right after clicking Copy details.
	FString Clipboard()
	{
		FString Text;
		FPlatformApplicationMisc::ClipboardPaste(Text);
		return Text;
	}
}

TEST_F(FEditorShellTest, ASyncFailureToastNamesTheCodeAndOffersRetryUnlessTheLinkIsGone)
{
	struct FCase
	{
		const TCHAR* Code;
		const TCHAR* Message;
		const TCHAR* Project;
		const TCHAR* Text;
		TArray<FString> Buttons;
		const TCHAR* CodeInDetails;
	};
	// A stale link is recognised in either spelling and offers no Retry, because the link to sync
	// through is gone. Its text falls back to "the project" when no name is given. An empty code
	// leaves out the brackets in the toast and becomes "none" in the copied details, while any
	// other code is copied as it was passed.
	const TArray<FCase> Cases = {
		{TEXT("link_stale"), TEXT("gone"), TEXT(""), TEXT("The link to the project is gone on Zizeva; unlinked."), {TEXT("Copy details"), TEXT("Dismiss")}, TEXT("link_stale")},
		{TEXT("LINK_STALE"), TEXT("gone"), TEXT("Moon"), TEXT("The link to Moon is gone on Zizeva; unlinked."), {TEXT("Copy details"), TEXT("Dismiss")}, TEXT("LINK_STALE")},
		{TEXT("PROJECT_NOT_LINKED"), TEXT("No longer linked."), TEXT("Moon"), TEXT("Zizeva sync failed (PROJECT_NOT_LINKED): No longer linked."),
			{TEXT("Retry"), TEXT("Copy details"), TEXT("Dismiss")}, TEXT("PROJECT_NOT_LINKED")},
		{TEXT(""), TEXT("Upload failed."), TEXT("Moon"), TEXT("Zizeva sync failed: Upload failed."), {TEXT("Retry"), TEXT("Copy details"), TEXT("Dismiss")}, TEXT("none")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Text)));
		FStandInNotifications::Reset();
		ZizevaNotifications::ShowSyncFailed(Case.Code, Case.Message, Case.Project);
		const TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
		ASSERT_EQ(Toasts.Num(), 1);
		EXPECT_EQ(Str(FStandInNotifications::GetText(Toasts[0])), Str(FString(Case.Text)));
		EXPECT_EQ(VisibleButtons(Toasts[0]), Case.Buttons);
		EXPECT_FALSE(FStandInNotifications::GetInfo(Toasts[0]).bFireAndForget) << "a sync failure stays until dismissed";
		// The click works through the button's own callback, so the clipboard check below covers
		// what a user would get.
		EXPECT_TRUE(FStandInNotifications::ClickButton(Toasts[0], FText::FromString(TEXT("Copy details"))));
		EXPECT_EQ(Str(Clipboard()), Str(FString::Printf(TEXT("Code: %s\nMessage: %s\nZizeva plugin: %s\nEngine: %s"), Case.CodeInDetails, Case.Message,
			*FZizevaSyncService::PluginVersion(), *FEngineVersion::Current().ToString())));
		// Dismissed, so that the next case of the same code makes its own toast.
		EXPECT_TRUE(FStandInNotifications::ClickButton(Toasts[0], FText::FromString(TEXT("Dismiss"))));
	}
}

TEST_F(FEditorShellTest, ASecondFailureWithTheSameCodeRefreshesTheToastUntilItIsDismissed)
{
	ZizevaNotifications::ShowSyncFailed(TEXT("UPLOAD_FAILED"), TEXT("first"), TEXT("Moon"));
	// The same code in other letters: it has to find the open toast and replace its text,
	// including the code as now spelled.
	ZizevaNotifications::ShowSyncFailed(TEXT("upload_failed"), TEXT("second"), TEXT("Moon"));
	TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
	ASSERT_EQ(Toasts.Num(), 1) << "codes that differ only in case share one toast";
	EXPECT_EQ(Str(FStandInNotifications::GetText(Toasts[0])), "Zizeva sync failed (upload_failed): second");
	FStandInNotifications::ClickButton(Toasts[0], FText::FromString(TEXT("Copy details")));
	// The line break at the end is part of the check: the message has to be exactly "second", with
	// nothing following it.
	EXPECT_TRUE(Clipboard().Contains(TEXT("Message: second\n"))) << "Copy details copies the latest failure";

	ZizevaNotifications::ShowSyncFailed(TEXT("OTHER"), TEXT("third"), TEXT("Moon"));
	EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), 2) << "another code has a toast of its own";

	FStandInNotifications::ClickButton(Toasts[0], FText::FromString(TEXT("Dismiss")));
	ZizevaNotifications::ShowSyncFailed(TEXT("UPLOAD_FAILED"), TEXT("fourth"), TEXT("Moon"));
	Toasts = FStandInNotifications::GetAllToasts();
	// The dismissed toast still counts in the list, which makes the new one the third, at index 2.
	ASSERT_EQ(Toasts.Num(), 3) << "after Dismiss the next failure shows a new toast";
	EXPECT_EQ(Str(FStandInNotifications::GetText(Toasts[2])), "Zizeva sync failed (UPLOAD_FAILED): fourth");
	// The OTHER toast is still open at index 1, so this refreshes it and adds nothing. The two
	// dismissals that follow then close every toast this test opened, leaving none for a later
	// test to refresh by accident.
	ZizevaNotifications::ShowSyncFailed(TEXT("OTHER"), TEXT("x"), TEXT(""));
	FStandInNotifications::ClickButton(FStandInNotifications::GetAllToasts()[1], FText::FromString(TEXT("Dismiss")));
	FStandInNotifications::ClickButton(Toasts[2], FText::FromString(TEXT("Dismiss")));
}

TEST_F(FEditorShellTest, RetryExplainsWhyNoSyncCanStartAndKeepsTheFailureToast)
{
	// Retry acts through the running module, so it has to be started even though nobody signs in.
	StartModule();
	// Signed out: the sync cannot start, so Retry says why in a short failure toast and the toast stays.
	ZizevaNotifications::ShowSyncFailed(TEXT("RETRY_CASE"), TEXT("failed"), TEXT("Moon"));
	// Kept by reference, because the click below adds a second toast and the state of this one is
	// checked afterwards.
	const TSharedRef<SNotificationItem> Failure = FStandInNotifications::GetAllToasts()[0];
	EXPECT_TRUE(FStandInNotifications::ClickButton(Failure, FText::FromString(TEXT("Retry"))));
	const TArray<FString> Texts = ToastTexts();
	ASSERT_EQ(Texts.Num(), 2);
	EXPECT_EQ(Str(Texts[1]), "Sign in to Zizeva first.");
	EXPECT_TRUE(FStandInNotifications::GetInfo(FStandInNotifications::GetAllToasts()[1]).bFireAndForget);
	// The state is still that of a failure: clicking Retry neither closes the toast nor marks it
	// as done.
	EXPECT_EQ(Failure->GetCompletionState(), SNotificationItem::CS_Fail) << "the failure toast stays";
	FStandInNotifications::ClickButton(Failure, FText::FromString(TEXT("Dismiss")));
}

TEST_F(FEditorShellTest, AnUpdateNoticeShowsOncePerVersionAndKind)
{
	struct FStep
	{
		const TCHAR* Version;
		bool bRequired;
		bool bToastsOn;
		EZizevaUpdateNotice Expected;
	};
	// The steps build on each other through the set of notices already shown. 1.0.2 appears twice,
	// first as available and then as required, since the kind is remembered along with the
	// version. An empty version never gives a notice, not even a required one.
	const TArray<FStep> Steps = {
		{TEXT(""), true, true, EZizevaUpdateNotice::None},
		{TEXT("1.0.1"), false, true, EZizevaUpdateNotice::Available},
		{TEXT("1.0.1"), false, true, EZizevaUpdateNotice::None},
		{TEXT("1.0.2"), false, true, EZizevaUpdateNotice::Available},
		{TEXT("1.0.2"), true, true, EZizevaUpdateNotice::Required},
		{TEXT("1.0.2"), true, true, EZizevaUpdateNotice::None},
		{TEXT("1.1.0"), true, true, EZizevaUpdateNotice::Required},
		// Toasts off: an available update is neither shown nor recorded; a required one ignores the preference.
		{TEXT("1.2.0"), false, false, EZizevaUpdateNotice::None},
		{TEXT("1.2.0"), false, true, EZizevaUpdateNotice::Available},
		{TEXT("1.3.0"), true, false, EZizevaUpdateNotice::Required},
	};
	// Lives outside the loop on purpose: it is the memory that makes a repeated step return None.
	TSet<FString> Shown;
	for (int32 Index = 0; Index < Steps.Num(); ++Index)
	{
		const FStep& Step = Steps[Index];
		SCOPED_TRACE(Index);
		// The call both decides and records. That is why 1.2.0 is still Available in the step
		// after the one with toasts off.
		EXPECT_EQ(ZizevaNotifications::UpdateNoticeKind(Step.Version, Step.bRequired, Step.bToastsOn, Shown), Step.Expected);
	}
}

TEST_F(FEditorShellTest, ARequiredUpdateStaysAndLinksOnlyToAWebAddress)
{
	struct FCase
	{
		bool bRequired;
		const TCHAR* Url;
		const TCHAR* Text;
		bool bSticky;
		const TCHAR* Link;
	};
	// Only http and https addresses get a link, and the scheme is compared without regard to case.
	// The ftp address and the empty one still show the notice, just without "Get update".
	const TArray<FCase> Cases = {
		{true, TEXT("HTTPS://example.test/get"), TEXT("Update Zizeva to 2.0.0 to keep syncing."), true, TEXT("Get update")},
		{true, TEXT("ftp://example.test/get"), TEXT("Update Zizeva to 2.0.0 to keep syncing."), true, TEXT("")},
		{false, TEXT("http://example.test/get"), TEXT("Zizeva 2.0.0 is available."), false, TEXT("Get update")},
		{false, TEXT(""), TEXT("Zizeva 2.0.0 is available."), false, TEXT("")},
	};
	// Sends opened addresses to LaunchedUrls, so that a click on the link can be checked without a
	// browser.
	RecordLaunchedUrls();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Url)));
		FStandInNotifications::Reset();
		LaunchedUrls.Reset();
		// A new set for each case, because all of them use 2.0.0 and a repeated kind would
		// otherwise show nothing.
		TSet<FString> Shown;
		ZizevaNotifications::ShowUpdateNotice(TEXT("2.0.0"), Case.bRequired, Case.Url, Shown);
		const TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
		ASSERT_EQ(Toasts.Num(), 1);
		EXPECT_EQ(Str(FStandInNotifications::GetText(Toasts[0])), Str(FString(Case.Text)));
		EXPECT_EQ(!FStandInNotifications::GetInfo(Toasts[0]).bFireAndForget, Case.bSticky);
		EXPECT_EQ(Str(FStandInNotifications::GetHyperlinkText(Toasts[0])), Str(FString(Case.Link)));
		// Cases without a link have an empty text here and nothing to click.
		if (*Case.Link)
		{
			FStandInNotifications::ClickHyperlink(Toasts[0]);
			// The address is opened exactly as passed in, capitals included.
			EXPECT_EQ(LaunchedUrls, TArray<FString>({Case.Url}));
		}
	}
}

TEST_F(FEditorShellTest, TheLeaseCountdownRoundsUpAndStopsAtZero)
{
	const FDateTime Now(2026, 12, 17, 10, 0, 0);
	FStandInClock::SetUtcNow(Now);
	struct FCase
	{
		double SecondsLeft;
		const char* Text;
	};
	// A started second counts as a whole one, so 4.2 s reads 5, while an exact 1.0 stays 1. A
	// grant time 3.5 s in the past reads 0 and never a negative number.
	const TArray<FCase> Cases = {
		{60.0, "Hands over in 60 s"},
		{4.2, "Hands over in 5 s"},
		{1.0, "Hands over in 1 s"},
		{0.0, "Hands over in 0 s"},
		{-3.5, "Hands over in 0 s"},
	};
	for (const FCase& Case : Cases)
	{
		// The function takes the moment of the grant in ticks, not the time left. With 10,000,000
		// ticks to a second, 4.2 s lies 42,000,000 ticks after the pinned clock.
		const int64 Grant = Now.GetTicks() + int64(Case.SecondsLeft * double(ETimespan::TicksPerSecond));
		EXPECT_EQ(Str(FZizevaEditorModule::LeaseCountdownText(Grant)), Case.Text) << Case.SecondsLeft;
	}
}
