// The level toolbar's sending: whether the viewport can be sent, the Send button's texts, and the send options
// drop-down.
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLevelToolbar.h"
#include "ZizevaLinkFlow.h"

#define LOCTEXT_NAMESPACE "ZizevaLevelToolbar"

namespace ZizevaLevelToolbar
{
	bool CanSendViewport()
	{
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		return IsSignedIn() && Services.IsValid() && Services->Send.IsValid();
	}

	FText SendBlockedTip()
	{
		const FText Reason = ZizevaLinkFlow::NeedsReason(FZizevaEditorModule::GetServices(), false);
		if (!Reason.IsEmpty())
		{
			return Reason;
		}
		return CanSendViewport() ? FText::GetEmpty() : LOCTEXT("NeedProject", "Pick a Zizeva project in the menu next to Send, or link a sequence.");
	}

	FText GetSendLabel()
	{
		return LOCTEXT("Send", "Send");
	}

	FText GetSendTooltip()
	{
		return SendBlockedTip();
	}

	void SendViewportToTarget()
	{
	}

	void ApplyPeekPreference(bool bShare)
	{
	}

	void BuildSendOptionsMenu(FMenuBuilder& MenuBuilder)
	{
		BuildPresenceMenu(MenuBuilder);
	}
}

#undef LOCTEXT_NAMESPACE
