/*
 * Answers message boxes without showing one: each question is logged, answered by an installed
 * handler or by its default value, and recorded. The short Open overloads fill in the Warning
 * category, a default answer or an empty title and end in the full overload. SetHandler,
 * GetQuestions and Reset work on the same mutex-guarded state, so a caller can script the answers
 * and read back what was asked.
 */
#include "Misc/MessageDialog.h"

#include "Logging/LogMacros.h"
#include "StandIn/StandInMessageDialog.h"

#include <mutex>

DEFINE_LOG_CATEGORY_STATIC(LogMessageDialog, Log, All);

namespace
{
	struct FDialogState
	{
		std::mutex Mutex;
		FStandInMessageDialog::FHandler Handler;
		TArray<FStandInDialogQuestion> Questions;
	};

	// Built on first use, so it is ready even for calls made while other statics are being
	// initialised.
	FDialogState& State()
	{
		static FDialogState Instance;
		return Instance;
	}
}

// Prefers Cancel where it is among the choices. The types not listed answer No, and Ok has only
// one answer.
EAppReturnType::Type FMessageDialog::DefaultAnswer(EAppMsgType::Type MessageType)
{
	switch (MessageType)
	{
	case EAppMsgType::Ok:
		return EAppReturnType::Ok;
	case EAppMsgType::OkCancel:
	case EAppMsgType::YesNoCancel:
	case EAppMsgType::CancelRetryContinue:
	case EAppMsgType::YesNoYesAllNoAllCancel:
		return EAppReturnType::Cancel;
	default:
		return EAppReturnType::No;
	}
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title)
{
	FStandInDialogQuestion Question;
	Question.Category = MessageCategory;
	Question.MessageType = MessageType;
	Question.Message = Message.ToString();
	Question.Title = Title.ToString();
	Question.DefaultValue = DefaultValue;
	UE_LOG(LogMessageDialog, Log, TEXT("Message box: %s%s%s"), *Question.Title, Question.Title.IsEmpty() ? TEXT("") : TEXT(": "), *Question.Message);

	FStandInMessageDialog::FHandler Handler;
	{
		std::lock_guard<std::mutex> Lock(State().Mutex);
		// The handler is copied out so that it runs without the lock. It may then open another
		// dialog or call GetQuestions, which would otherwise deadlock on this non-recursive mutex.
		Handler = State().Handler;
	}
	Question.Answer = Handler ? Handler(Question) : DefaultValue;
	{
		std::lock_guard<std::mutex> Lock(State().Mutex);
		// Recorded after the answer is known, so a dialog opened from inside the handler appears
		// before the one that caused it.
		State().Questions.Add(Question);
	}
	return Question.Answer;
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message)
{
	return Open(EAppMsgCategory::Warning, MessageType, DefaultAnswer(MessageType), Message, FText::GetEmpty());
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	return Open(EAppMsgCategory::Warning, MessageType, DefaultAnswer(MessageType), Message, Title);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, const FText& Message)
{
	return Open(MessageCategory, MessageType, DefaultAnswer(MessageType), Message, FText::GetEmpty());
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgCategory MessageCategory, EAppMsgType::Type MessageType, const FText& Message, const FText& Title)
{
	return Open(MessageCategory, MessageType, DefaultAnswer(MessageType), Message, Title);
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message)
{
	return Open(EAppMsgCategory::Warning, MessageType, DefaultValue, Message, FText::GetEmpty());
}

EAppReturnType::Type FMessageDialog::Open(EAppMsgType::Type MessageType, EAppReturnType::Type DefaultValue, const FText& Message, const FText& Title)
{
	return Open(EAppMsgCategory::Warning, MessageType, DefaultValue, Message, Title);
}

void FStandInMessageDialog::SetHandler(FHandler Handler)
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	State().Handler = MoveTemp(Handler);
}

TArray<FStandInDialogQuestion> FStandInMessageDialog::GetQuestions()
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	// Returns a copy made under the lock, which later dialogs do not change.
	return State().Questions;
}

void FStandInMessageDialog::Reset()
{
	std::lock_guard<std::mutex> Lock(State().Mutex);
	State().Handler = nullptr;
	State().Questions.Reset();
}
