// FMessageDialog: a modal message box. Here the answer comes from the host (StandIn/StandInMessageDialog.h);
// without one, each box gets its default answer.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "Internationalization/Text.h"

struct CORE_API FMessageDialog
{
	/** Shows the message and returns the button chosen. The default answer (without a host answer) is the
	 *  box's safe one: Ok for Ok, No for the yes/no kinds, Cancel where there is a Cancel button. */
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title);
	static EAppReturnType::Type Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, const FText& Message);
	static EAppReturnType::Type Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, const FText& Message, const FText& Title);
	/** As above, with the answer a box gets when nobody answers it. */
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message);
	static EAppReturnType::Type Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title);
	static EAppReturnType::Type Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title);

	/** The answer a box of that kind gets when nobody answers it. */
	static EAppReturnType::Type DefaultAnswer(EAppMsgType::Type MessageType);
};
