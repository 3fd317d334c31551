// The kinds of message boxes and their answers.
#pragma once

#include "CoreTypes.h"

namespace EAppMsgType
{
	/** Which buttons a message box shows. */
	enum Type
	{
		Ok,
		YesNo,
		OkCancel,
		YesNoCancel,
		CancelRetryContinue,
		YesNoYesAllNoAll,
		YesNoYesAllNoAllCancel,
		YesNoYesAll,
	};
}

namespace EAppReturnType
{
	/** The button the user chose. */
	enum Type
	{
		No,
		Yes,
		YesAll,
		NoAll,
		Cancel,
		Ok,
		Retry,
		Continue,
	};
}

/** The look of a message box. */
enum class EAppMsgCategory : uint8
{
	Warning,
	Error,
	Success,
	Info,
};
