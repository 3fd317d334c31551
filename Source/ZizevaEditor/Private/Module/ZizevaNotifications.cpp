/*
 * Builds the editor's Slate toasts and sorts them into three lifetimes: those that expire by
 * themselves, those that stay until dismissed, and progress toasts that the caller ends. The
 * public helpers fill an FNotificationInfo and hand it on to a shared path, which adds the toast
 * and then sets its completion state. That state also decides which buttons are visible. Success
 * and warning toasts obey the user's toast preference, while errors, progress and prompts ignore
 * it. Creating a toast depends on CanAnimate, so callers that get a pointer back must accept null
 * during the exit.
 */
#include "ZizevaNotifications.h"

#include "CoreGlobals.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Styling/AppStyle.h"
#include "ZizevaEditorPreferences.h"
#include "Link/ZizevaLinkFlow.h"

#define LOCTEXT_NAMESPACE "ZizevaNotifications"

namespace
{
	// A timed toast stays 5 s and then fades for 0.5 s, so it is gone about 5.5 s after it starts
	// to expire.
	constexpr float ShownSeconds = 5.0f;
	constexpr float FadeOutSeconds = 0.5f;

	/** Holds one toast weakly, for button actions made before the toast exists. */
	using FToastCell = TSharedRef<TWeakPtr<SNotificationItem>>;

	// The cell is shared so that it can be filled after the button lambdas have copied it. It
	// holds the toast weakly because the toast owns its buttons: a strong pointer would close a
	// cycle and keep the toast alive.
	FToastCell MakeToastCell()
	{
		return MakeShared<TWeakPtr<SNotificationItem>>();
	}

	const FSlateBrush* AppBrush(const TCHAR* Name)
	{
		return FAppStyle::GetBrush(FName(Name));
	}

	bool ToastsOn()
	{
		return UZizevaEditorPreferences::Get()->bShowToasts;
	}

	/** Ends the toast at once (a 0.5 s fade), unless it is gone. */
	void DismissToast(const FToastCell& Cell)
	{
		if (!ZizevaNotifications::CanAnimate())
		{
			return;
		}
		if (const TSharedPtr<SNotificationItem> Item = Cell->Pin())
		{
			Item->SetCompletionState(SNotificationItem::CS_None);
			// ShowSticky left the expire time at zero, so the fade starts without the reset that
			// DismissPrompt needs.
			Item->ExpireAndFadeout();
		}
	}

	/**
	 * Ends the prompt at once, unless it is gone or already dismissed. A lease prompt carries its countdown as
	 * its expire time, so that time is cleared first; otherwise the answered prompt would stay until then.
	 */
	void DismissPrompt(const FToastCell& Cell)
	{
		const TSharedPtr<SNotificationItem> Item = Cell->Pin();
		// A shown prompt is set to CS_Pending, so CS_None marks one already answered, and a second
		// click doesn't restart its fade.
		if (Item.IsValid() && Item->GetCompletionState() != SNotificationItem::CS_None && ZizevaNotifications::CanAnimate())
		{
			Item->SetCompletionState(SNotificationItem::CS_None);
			Item->SetExpireDuration(0.0f);
			Item->ExpireAndFadeout();
		}
	}

	// With toasts switched off the message is dropped, not queued. CanAnimate is tested first, so
	// the preference isn't read once the exit has closed Slate.
	void ShowIfOn(FNotificationInfo& Info, SNotificationItem::ECompletionState State)
	{
		if (ZizevaNotifications::CanAnimate() && ToastsOn())
		{
			ZizevaNotifications::Show(Info, State);
		}
	}
}

// False only when both hold: Slate is down and the exit was requested.
bool ZizevaNotifications::CanAnimate()
{
	// A run without Slate (a commandlet, a test) keeps its toasts' own clock until the exit.
	return FSlateApplication::IsInitialized() || !IsEngineExitRequested();
}

void ZizevaNotifications::SetIconForState(FNotificationInfo& Info, SNotificationItem::ECompletionState State)
{
	// An image chosen by the caller wins; ShowWarning relies on this, as its CS_None state has no
	// icon here.
	if (Info.Image != nullptr)
	{
		return;
	}
	if (State == SNotificationItem::CS_Success)
	{
		Info.Image = AppBrush(TEXT("Icons.SuccessWithColor.Large"));
	}
	else if (State == SNotificationItem::CS_Fail)
	{
		Info.Image = AppBrush(TEXT("Icons.ErrorWithColor.Large"));
	}
}

void ZizevaNotifications::Show(FNotificationInfo& Info, SNotificationItem::ECompletionState State)
{
	// Overwrites the lifetime fields of the caller's Info, so values set there beforehand are
	// lost.
	Info.bFireAndForget = true;
	Info.ExpireDuration = ShownSeconds;
	Info.FadeOutDuration = FadeOutSeconds;
	SetIconForState(Info, State);
	if (!CanAnimate())
	{
		return;
	}
	if (const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info))
	{
		Item->SetCompletionState(State);
	}
}

// Adds its button to the caller's Info, so passing the same Info twice would give the second toast
// two Dismiss buttons.
TSharedPtr<SNotificationItem> ZizevaNotifications::ShowSticky(FNotificationInfo& Info, SNotificationItem::ECompletionState State)
{
	Info.bFireAndForget = false;
	Info.FadeOutDuration = FadeOutSeconds;
	Info.ExpireDuration = 0.0f;
	SetIconForState(Info, State);
	if (!CanAnimate())
	{
		return nullptr;
	}
	const FToastCell Cell = MakeToastCell();
	// The last argument is the state in which the button is visible. It must match the state set
	// below, or the toast would stay with no way to dismiss it.
	Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("Dismiss", "Dismiss"), FText::GetEmpty(), FSimpleDelegate::CreateLambda([Cell]() { DismissToast(Cell); }), State));
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	if (Item.IsValid())
	{
		*Cell = Item;
		Item->SetCompletionState(State);
	}
	return Item;
}

void ZizevaNotifications::ShowError(const FText& Text)
{
	FNotificationInfo Info(Text);
	ShowSticky(Info, SNotificationItem::CS_Fail);
}

// Unlike ShowError, this goes through Show and disappears by itself.
void ZizevaNotifications::ShowErrorWithDetail(const FText& Text, const FText& Detail)
{
	FNotificationInfo Info(Text);
	if (!Detail.IsEmpty())
	{
		Info.SubText = Detail;
	}
	Show(Info, SNotificationItem::CS_Fail);
}

void ZizevaNotifications::ShowSuccess(const FText& Text)
{
	FNotificationInfo Info(Text);
	ShowIfOn(Info, SNotificationItem::CS_Success);
}

void ZizevaNotifications::ShowWarning(const FText& Text)
{
	FNotificationInfo Info(Text);
	Info.Image = AppBrush(TEXT("Icons.WarningWithColor.Large"));
	ShowIfOn(Info, SNotificationItem::CS_None);
}

void ZizevaNotifications::ShowSuccessWithLink(const FText& Text, const FString& ProjectId, const FString& DocumentId, const FString& View)
{
	FNotificationInfo Info(Text);
	SetOpenHyperlink(Info, ProjectId, DocumentId, View);
	ShowIfOn(Info, SNotificationItem::CS_Success);
}

void ZizevaNotifications::SetOpenHyperlink(FNotificationInfo& Info, const FString& ProjectId, const FString& DocumentId, const FString& View)
{
	if (ProjectId.IsEmpty())
	{
		return;
	}
	Info.HyperlinkText = LOCTEXT("Open", "Open");
	// The ids are captured by value because the click comes after the caller's references may be
	// gone.
	Info.Hyperlink = FSimpleDelegate::CreateLambda([ProjectId, DocumentId, View]() { ZizevaLinkFlow::OpenProjectPage(ProjectId, DocumentId, View); });
}

TSharedPtr<SNotificationItem> ZizevaNotifications::ShowProgress(const FText& Text, const FSimpleDelegate& OnCancel)
{
	FNotificationInfo Info(Text);
	Info.bFireAndForget = false;
	Info.FadeOutDuration = FadeOutSeconds;
	Info.ExpireDuration = 0.0f;
	if (!CanAnimate())
	{
		return nullptr;
	}
	// Cancel is tied to CS_Pending, so it vanishes when FinishProgress sets the result. Pressing
	// it runs the delegate but leaves the toast up until FinishProgress is called.
	if (OnCancel.IsBound())
	{
		Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("Cancel", "Cancel"), FText::GetEmpty(), OnCancel, SNotificationItem::CS_Pending));
	}
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	if (Item.IsValid())
	{
		Item->SetCompletionState(SNotificationItem::CS_Pending);
	}
	return Item;
}

void ZizevaNotifications::SetProgressText(const TSharedPtr<SNotificationItem>& Item, const FText& Text)
{
	if (Item.IsValid())
	{
		Item->SetText(Text);
	}
}

void ZizevaNotifications::FinishProgress(const TSharedPtr<SNotificationItem>& Item, bool bSuccess, const FText& Text)
{
	if (!Item.IsValid() || !CanAnimate())
	{
		// Let go as it stands: the engine's exit has closed the toasts' windows.
		return;
	}
	Item->SetText(Text);
	Item->SetCompletionState(bSuccess ? SNotificationItem::CS_Success : SNotificationItem::CS_Fail);
	// The toast was made with a zero expire time. Without this the result would fade at once, as
	// ExpireAndFadeout counts from the duration set before it.
	Item->SetExpireDuration(ShownSeconds);
	Item->SetFadeOutDuration(FadeOutSeconds);
	Item->ExpireAndFadeout();
}

TSharedPtr<SNotificationItem> ZizevaNotifications::ShowPrompt(FNotificationInfo& Info)
{
	Info.Image = AppBrush(TEXT("Icons.InfoWithColor.Large"));
	if (!CanAnimate())
	{
		return nullptr;
	}
	const FToastCell Cell = MakeToastCell();
	for (FNotificationButtonInfo& Button : Info.ButtonDetails)
	{
		// The capture copies the original action before the assignment replaces it. On a click the
		// prompt is dismissed first, so it already counts as answered while the action runs.
		Button.Callback = FSimpleDelegate::CreateLambda([Cell, Action = Button.Callback]()
			{
				DismissPrompt(Cell);
				Action.ExecuteIfBound();
			});
	}
	const TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	if (Item.IsValid())
	{
		*Cell = Item;
		// The buttons of both prompts below are visible in CS_Pending, so they appear through this
		// call.
		Item->SetCompletionState(SNotificationItem::CS_Pending);
	}
	return Item;
}

// Text and SubText are attributes, so bound ones can change while the prompt is up, as a countdown
// does. If the time runs out, neither delegate is called from here.
TSharedPtr<SNotificationItem> ZizevaNotifications::ShowLeasePrompt(const TAttribute<FText>& Text, const TAttribute<FText>& SubText, float Seconds,
	const FSimpleDelegate& OnKeep, const FSimpleDelegate& OnHandOver)
{
	FNotificationInfo Info(FText::GetEmpty());
	Info.Text = Text;
	Info.SubText = SubText;
	Info.bFireAndForget = true;
	// Keeps the prompt up for at least a second: 0.2 becomes 1, while 30 stays 30.
	Info.ExpireDuration = FMath::Max(Seconds, 1.0f);
	Info.FadeOutDuration = FadeOutSeconds;
	Info.bUseThrobber = false;
	Info.bUseSuccessFailIcons = false;
	Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("LeaseKeep", "Keep"), LOCTEXT("LeaseKeepTip", "Keep editing the sequence here."), OnKeep,
		SNotificationItem::CS_Pending));
	Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("LeaseHandOver", "Hand over"),
		LOCTEXT("LeaseHandOverTip", "Let them edit the sequence now. Your edits stay in this sequence."), OnHandOver, SNotificationItem::CS_Pending));
	return ShowPrompt(Info);
}

TSharedPtr<SNotificationItem> ZizevaNotifications::ShowPeekOffer(const FSimpleDelegate& OnShare, const FSimpleDelegate& OnNotNow)
{
	FNotificationInfo Info(LOCTEXT("PeekOffer", "While this sequence is linked, teammates on the project see a small picture of your viewport every few seconds."));
	Info.bFireAndForget = false;
	Info.FadeOutDuration = FadeOutSeconds;
	Info.ExpireDuration = 0.0f;
	// The pending state that shows the buttons would otherwise bring a throbber, as if work were
	// running.
	Info.bUseThrobber = false;
	Info.bUseSuccessFailIcons = false;
	Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("PeekShare", "Share viewport preview"),
		LOCTEXT("PeekShareTip", "Turn on Share viewport peek. Change it later in Editor Preferences > Plugins > Zizeva."), OnShare, SNotificationItem::CS_Pending));
	Info.ButtonDetails.Add(FNotificationButtonInfo(LOCTEXT("PeekNotNow", "Not now"), LOCTEXT("PeekNotNowTip", "Keep the viewport private. This offer does not show again."),
		OnNotNow, SNotificationItem::CS_Pending));
	return ShowPrompt(Info);
}

#undef LOCTEXT_NAMESPACE
