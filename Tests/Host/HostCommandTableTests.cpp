// The host's table of the commands it served: whatever a command carries, its line stays short.
#include <gtest/gtest.h>

#include "Dom/JsonObject.h"
#include "HostJob.h"
#include "ZizevaRealtime.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#include <string>

TEST(HostCommandTable, LongIdsNamesAndResultsAreShownShort)
{
	const FString Huge = FString::ChrN(1 << 20, TEXT('x'));
	FZizevaHostCommand Command;
	Command.CommandId = TEXT("cmd-") + Huge;
	Command.Name = TEXT("sequence.") + Huge;
	Command.SessionId = Huge;
	Command.Args = MakeShared<FJsonObject>();
	Command.Args->SetStringField(TEXT("marker_id"), Huge);
	const FString Summary = FHostJob::CommandSummary(Command);
	EXPECT_LT(Summary.Len(), 400);
	EXPECT_TRUE(Summary.StartsWith(TEXT("cmd-xxx"))) << TCHAR_TO_UTF8(*Summary.Left(100));
	EXPECT_TRUE(Summary.Contains(TEXT("... sequence.xxx"))) << TCHAR_TO_UTF8(*Summary);
	EXPECT_TRUE(Summary.Contains(TEXT("... {\"marker_id\":\"xxx"))) << TCHAR_TO_UTF8(*Summary);

	// An ordinary command shows whole.
	FZizevaHostCommand Seek;
	Seek.CommandId = TEXT("cmd-seek-1");
	Seek.Name = TEXT("sequence.seek");
	Seek.Args = MakeShared<FJsonObject>();
	Seek.Args->SetStringField(TEXT("marker_id"), TEXT("11111111-2222-3333-4444-555555555555"));
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::CommandSummary(Seek))), "cmd-seek-1 sequence.seek {\"marker_id\":\"11111111-2222-3333-4444-555555555555\"}");

	FZizevaHostsV1CommandResult Failed;
	Failed.ErrorCode = Huge;
	Failed.Error = Huge;
	EXPECT_LT(FHostJob::CommandOutcome(Failed).Len(), 500);
	FZizevaHostsV1CommandResult Refused;
	Refused.ErrorCode = TEXT("INVALID_ARGS");
	Refused.Error = TEXT("paths has more than 4096 elements.");
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::CommandOutcome(Refused))), "INVALID_ARGS: paths has more than 4096 elements.");
}

TEST(HostCommandTable, TheServicesLineEndsCannotForgeALineOfTheReport)
{
	FZizevaHostCommand Command;
	Command.CommandId = TEXT("cmd-1\nDone: all 4 markers synced");
	Command.Name = TEXT("sequence.seek\r\n");
	Command.Args = MakeShared<FJsonObject>();
	Command.Args->SetStringField(TEXT("marker_id"), TEXT("a\nb"));
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::CommandSummary(Command))), "cmd-1?Done: all 4 markers synced sequence.seek?? {\"marker_id\":\"a\\nb\"}");

	FZizevaHostsV1CommandResult Failed;
	Failed.ErrorCode = TEXT("INVALID_ARGS\n");
	Failed.Error = TEXT("bad\nFAILED: forged");
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*FHostJob::CommandOutcome(Failed))), "INVALID_ARGS?: bad?FAILED: forged");
}
