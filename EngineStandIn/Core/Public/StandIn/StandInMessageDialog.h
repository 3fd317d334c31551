// Test and host control of FMessageDialog: every box shown is recorded; a handler, when set, answers it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "Templates/Function.h"

/** One message box shown. */
struct FStandInDialogQuestion
{
	EAppMsgCategory Category = EAppMsgCategory::Warning;
	EAppMsgType::Type MessageType = EAppMsgType::Ok;
	FString Message;
	FString Title;
	/** The answer the box gets when nobody answers it. */
	EAppReturnType::Type DefaultValue = EAppReturnType::Ok;
	/** The answer it got. */
	EAppReturnType::Type Answer = EAppReturnType::Ok;
};

struct CORE_API FStandInMessageDialog
{
	using FHandler = TFunction<EAppReturnType::Type(const FStandInDialogQuestion&)>;

	/** Answers the boxes from now on (an unset handler gives every box its default answer). */
	static void SetHandler(FHandler Handler);
	/** The boxes shown since the last Reset, in order, with their answers. */
	static TArray<FStandInDialogQuestion> GetQuestions();
	/** Forgets the boxes shown and the handler. */
	static void Reset();
};
