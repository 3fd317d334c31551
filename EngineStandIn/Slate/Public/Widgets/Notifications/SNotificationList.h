// Toasts: FNotificationInfo describes one (texts, timings, icons, buttons, hyperlink) and SNotificationItem
// is the toast on screen. A fire-and-forget toast expires by itself: it stays ExpireDuration seconds on
// the engine clock, then fades out over FadeOutDuration and leaves. Another stays until
// ExpireAndFadeout() (the same two steps) or Fadeout() (the fade alone). A button is shown, and can be
// clicked, only in the completion states its visibilities allow.
#pragma once

#include "CoreMinimal.h"
#include "Layout/Visibility.h"
#include "Styling/SlateBrush.h"
#include "Types/SlateStructs.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SNotificationItem : public SCompoundWidget
{
public:
	enum ECompletionState
	{
		CS_None,
		CS_Pending,
		CS_Success,
		CS_Fail,
	};

	virtual ~SNotificationItem() override = default;

	virtual void SetText(const TAttribute<FText>& InText) = 0;
	virtual void SetSubText(const TAttribute<FText>& InSubText) = 0;
	virtual void SetHyperlink(const FSimpleDelegate& InHyperlink, const TAttribute<FText>& InHyperlinkText = TAttribute<FText>()) = 0;
	virtual void SetExpireDuration(float ExpireDuration) = 0;
	virtual void SetFadeInDuration(float FadeInDuration) = 0;
	virtual void SetFadeOutDuration(float FadeOutDuration) = 0;
	virtual ECompletionState GetCompletionState() const = 0;
	virtual void SetCompletionState(ECompletionState State) = 0;
	/** Waits the expire duration, then fades out and leaves. */
	virtual void ExpireAndFadeout() = 0;
	/** Fades out now and leaves. */
	virtual void Fadeout() = 0;
	virtual void Pulse(const FLinearColor& GlowColor) = 0;
};

/** A button of a toast with one visibility per completion state. */
struct FNotificationButtonInfo
{
	/** A button visible only in the given state. */
	FNotificationButtonInfo(const FText& InText, const FText& InToolTip, FSimpleDelegate InCallback, SNotificationItem::ECompletionState VisibleInState = SNotificationItem::CS_Pending)
		: Text(InText)
		, ToolTip(InToolTip)
		, Callback(MoveTemp(InCallback))
	{
		VisibilityOnNone = VisibleInState == SNotificationItem::CS_None ? EVisibility::Visible : EVisibility::Collapsed;
		VisibilityOnPending = VisibleInState == SNotificationItem::CS_Pending ? EVisibility::Visible : EVisibility::Collapsed;
		VisibilityOnSuccess = VisibleInState == SNotificationItem::CS_Success ? EVisibility::Visible : EVisibility::Collapsed;
		VisibilityOnFail = VisibleInState == SNotificationItem::CS_Fail ? EVisibility::Visible : EVisibility::Collapsed;
	}

	FNotificationButtonInfo(const FText& InText, const FText& InToolTip, FSimpleDelegate InCallback, EVisibility InVisibilityOnNone, EVisibility InVisibilityOnPending,
		EVisibility InVisibilityOnSuccess, EVisibility InVisibilityOnFail)
		: Text(InText)
		, ToolTip(InToolTip)
		, Callback(MoveTemp(InCallback))
		, VisibilityOnNone(InVisibilityOnNone)
		, VisibilityOnPending(InVisibilityOnPending)
		, VisibilityOnSuccess(InVisibilityOnSuccess)
		, VisibilityOnFail(InVisibilityOnFail)
	{
	}

	/** The button's visibility in a completion state. */
	EVisibility GetVisibility(SNotificationItem::ECompletionState State) const
	{
		switch (State)
		{
		case SNotificationItem::CS_None: return VisibilityOnNone;
		case SNotificationItem::CS_Pending: return VisibilityOnPending;
		case SNotificationItem::CS_Success: return VisibilityOnSuccess;
		case SNotificationItem::CS_Fail: return VisibilityOnFail;
		}
		return EVisibility::Collapsed;
	}

	FText Text;
	FText ToolTip;
	FSimpleDelegate Callback;
	EVisibility VisibilityOnNone;
	EVisibility VisibilityOnPending;
	EVisibility VisibilityOnSuccess;
	EVisibility VisibilityOnFail;
};

struct FNotificationInfo
{
	FNotificationInfo(const FText& InText) : Text(InText) {}

	TAttribute<FText> Text;
	TAttribute<FText> SubText;
	TArray<FNotificationButtonInfo> ButtonDetails;
	const FSlateBrush* Image = nullptr;
	float FadeInDuration = 0.5f;
	float FadeOutDuration = 2.0f;
	float ExpireDuration = 1.0f;
	bool bUseThrobber = true;
	bool bUseSuccessFailIcons = true;
	bool bUseLargeFont = true;
	FOptionalSize WidthOverride = 320.0f;
	bool bFireAndForget = true;
	TAttribute<ECheckBoxState> CheckBoxState;
	FSimpleDelegate Hyperlink;
	TAttribute<FText> HyperlinkText = NSLOCTEXT("SlateCore", "ShowLog", "Show Log");
	bool bAllowThrottleWhenFrameRateIsLow = true;
};

class SNotificationList : public SCompoundWidget
{
};
