// Fuzzes the host's reading of its run record (host-run.json in the state folder): the input is the file's
// text (UTF-8). A record is read whole or refused with a reason; what is read keeps the record's bounds,
// lists each session once, shows on one line, and reads back the same from the text the host writes for it.
#include "CoreMinimal.h"
#include "ZizevaOutsideText.h"
#include "HostRunRecord.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	// The host reads no larger record.
	if (Size > 1024 * 1024)
	{
		return 0;
	}
	const FString Text(int32(Size), reinterpret_cast<const UTF8CHAR*>(Data));
	TArray<FHostRunRecord::FRun> Runs;
	FString Error;
	if (!FHostRunRecord::Read(Text, Runs, Error))
	{
		if (Error.IsEmpty() || !Runs.IsEmpty())
		{
			__builtin_trap();
		}
		return 0;
	}
	if (Runs.Num() > FHostRunRecord::MaxRuns)
	{
		__builtin_trap();
	}
	for (int32 Index = 0; Index < Runs.Num(); ++Index)
	{
		const FHostRunRecord::FRun& Run = Runs[Index];
		if (Run.SessionId.IsEmpty() || Run.SessionId.Len() > FHostRunRecord::MaxIdChars || Run.PidNamespace.Len() > FHostRunRecord::MaxIdChars
			|| Run.Machine.Len() > FHostRunRecord::MaxMachineChars || Run.ProcessId > uint32(MAX_int32) || Run.ResourceIds.Num() > FHostRunRecord::MaxResources)
		{
			__builtin_trap();
		}
		for (const FString& ResourceId : Run.ResourceIds)
		{
			if (ResourceId.IsEmpty() || ResourceId.Len() > FHostRunRecord::MaxIdChars)
			{
				__builtin_trap();
			}
		}
		for (int32 Other = 0; Other < Index; ++Other)
		{
			if (Runs[Other].SessionId.Equals(Run.SessionId, ESearchCase::IgnoreCase))
			{
				__builtin_trap();
			}
		}
		const FString Shown = ZizevaOutsideText::OneLine(Run.SessionId, FHostRunRecord::MaxIdChars);
		for (int32 Char = 0; Char < Shown.Len(); ++Char)
		{
			if (Shown[Char] < TEXT(' '))
			{
				__builtin_trap();
			}
		}
	}
	TArray<FHostRunRecord::FRun> Again;
	if (!FHostRunRecord::Read(FHostRunRecord::Write(Runs), Again, Error) || Again.Num() != Runs.Num())
	{
		__builtin_trap();
	}
	for (int32 Index = 0; Index < Runs.Num(); ++Index)
	{
		const FHostRunRecord::FRun& A = Runs[Index];
		const FHostRunRecord::FRun& B = Again[Index];
		if (!A.SessionId.Equals(B.SessionId, ESearchCase::CaseSensitive) || !A.ProjectId.Equals(B.ProjectId, ESearchCase::CaseSensitive)
			|| !A.SequenceGuid.Equals(B.SequenceGuid, ESearchCase::CaseSensitive) || A.ProcessId != B.ProcessId
			|| !A.ProcessStart.Equals(B.ProcessStart, ESearchCase::CaseSensitive) || !A.Machine.Equals(B.Machine, ESearchCase::CaseSensitive)
			|| !A.PidNamespace.Equals(B.PidNamespace, ESearchCase::CaseSensitive) || A.ResourceIds.Num() != B.ResourceIds.Num()
			|| !A.Service.Equals(B.Service, ESearchCase::CaseSensitive) || !A.UserId.Equals(B.UserId, ESearchCase::CaseSensitive)
			|| A.MayFinishUntil.Num() != B.MayFinishUntil.Num())
		{
			__builtin_trap();
		}
		// A time is kept only for a resource the run lists, and reads back the same.
		for (const TPair<FString, FDateTime>& Until : A.MayFinishUntil)
		{
			const FDateTime* Back = B.MayFinishUntil.Find(Until.Key);
			if (!A.ResourceIds.Contains(Until.Key) || Back == nullptr || *Back != Until.Value)
			{
				__builtin_trap();
			}
		}
		for (int32 Resource = 0; Resource < A.ResourceIds.Num(); ++Resource)
		{
			if (!A.ResourceIds[Resource].Equals(B.ResourceIds[Resource], ESearchCase::CaseSensitive))
			{
				__builtin_trap();
			}
		}
	}
	return 0;
}
