/*
 * Console handlers that act on the single recorder reached through FProtoTrafficHub::Get().
 * Enable, Disable and Clear change the recorder and then log that they did, while Dump reads a
 * snapshot and prints its tail. Each Make function binds one handler to a command name and hands
 * the command to the caller, whose pointer decides how long the name stays registered.
 */
#include "Traffic/ZizevaTrafficConsole.h"

#include "Misc/CString.h"
#include "ZizevaProtobufLog.h"
#include "ZizevaProtoTraffic.h"

namespace ZizevaTrafficConsolePrivate
{
	static constexpr int32 DefaultDumpCount = 20;

	static void Enable()
	{
		FProtoTrafficHub::Get().Recorder().SetEnabled(true);
		UE_LOG(LogZizevaProtobuf, Display, TEXT("[zizeva.proto.traffic] capture ENABLED"));
	}

	static void Disable()
	{
		FProtoTrafficHub::Get().Recorder().SetEnabled(false);
		UE_LOG(LogZizevaProtobuf, Display, TEXT("[zizeva.proto.traffic] capture DISABLED"));
	}

	static void Clear()
	{
		FProtoTrafficHub::Get().Recorder().Clear();
		UE_LOG(LogZizevaProtobuf, Display, TEXT("[zizeva.proto.traffic] recorder cleared"));
	}
}

void ZizevaTrafficConsole::Dump(const TArray<FString>& Args)
{
	int32 Count = ZizevaTrafficConsolePrivate::DefaultDumpCount;
	if (Args.Num() > 0)
	{
		// Atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all keep the default,
		// while "7" gives 7.
		const int32 Parsed = FCString::Atoi(*Args[0]);
		if (Parsed >= 1)
		{
			Count = Parsed;
		}
	}

	// The loop below reads this local array, so its indices stay valid whatever the recorder does
	// meanwhile.
	const TArray<FTrafficRecord> Records = FProtoTrafficHub::Get().Recorder().Snapshot();
	// With Display output suppressed, none of the strings below would be shown, so the formatting
	// is skipped.
	if (!UE_LOG_ACTIVE(LogZizevaProtobuf, Display))
	{
		return;
	}

	const int32 Total = Records.Num();
	// With 50 records and Count 20, Start is 30 and indices 30 to 49 are printed. With 5 records
	// the difference is -15, which Max raises to 0, so all 5 are printed.
	const int32 Start = FMath::Max(0, Total - Count);
	UE_LOG(LogZizevaProtobuf, Display, TEXT("[zizeva.proto.traffic] dumping %d of %d record(s):"), Total - Start, Total);
	for (int32 Index = Start; Index < Total; ++Index)
	{
		const FTrafficRecord& Record = Records[Index];
		// Held in a named local because the log call takes a raw pointer into it. Without a debug
		// name it adds nothing to the line.
		const FString Source = Record.DebugName.IsEmpty() ? FString() : FString::Printf(TEXT(" (%s)"), *Record.DebugName);
		UE_LOG(LogZizevaProtobuf, Display, TEXT("  #%llu [%s] %-4s %-22s status=%d lat=%dms size=%dB %s%s"),
			static_cast<unsigned long long>(Record.Id),
			*Record.ProtocolTag.ToString(),
			Record.bIncoming ? TEXT("IN") : TEXT("OUT"),
			LexToString(Record.Kind),
			Record.Status,
			Record.LatencyMs,
			Record.SizeBytes,
			*Record.Target,
			*Source);
	}
}

TUniquePtr<FAutoConsoleCommand> ZizevaTrafficConsole::MakeDumpCommand()
{
	return MakeUnique<FAutoConsoleCommand>(
		TEXT("zizeva.proto.traffic.dump"),
		TEXT("Log the last N captured traffic records (default 20). Usage: zizeva.proto.traffic.dump [N]"),
		FConsoleCommandWithArgsDelegate::CreateStatic(&ZizevaTrafficConsole::Dump));
}

TUniquePtr<FAutoConsoleCommand> ZizevaTrafficConsole::MakeEnableCommand()
{
	return MakeUnique<FAutoConsoleCommand>(
		TEXT("zizeva.proto.traffic.enable"),
		TEXT("Resume capturing traffic into the hub recorder."),
		FConsoleCommandDelegate::CreateStatic(&ZizevaTrafficConsolePrivate::Enable));
}

TUniquePtr<FAutoConsoleCommand> ZizevaTrafficConsole::MakeDisableCommand()
{
	return MakeUnique<FAutoConsoleCommand>(
		TEXT("zizeva.proto.traffic.disable"),
		TEXT("Pause traffic capture (records are dropped until re-enabled)."),
		FConsoleCommandDelegate::CreateStatic(&ZizevaTrafficConsolePrivate::Disable));
}

TUniquePtr<FAutoConsoleCommand> ZizevaTrafficConsole::MakeClearCommand()
{
	return MakeUnique<FAutoConsoleCommand>(
		TEXT("zizeva.proto.traffic.clear"),
		TEXT("Empty the hub recorder ring buffer."),
		FConsoleCommandDelegate::CreateStatic(&ZizevaTrafficConsolePrivate::Clear));
}
