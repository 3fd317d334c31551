#include "HostRunRecord.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaStatePaths.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
	const TCHAR* const LockName = TEXT("host-run.lock");
	/** Far more than MaxRuns runs take; a larger file is no record of the host's. */
	constexpr int64 MaxRecordBytes = 64 * 1024;

	FString Errno()
	{
		return FString(UTF8_TO_TCHAR(std::strerror(errno)));
	}
}

const TCHAR* const FHostRunRecord::FileName = TEXT("host-run.json");

TSharedPtr<FHostRunRecord> FHostRunRecord::Open(const FString& StateDir, FString& OutError)
{
	IFileManager& Files = IFileManager::Get();
	const FString Dir = FPaths::ConvertRelativePathToFull(StateDir);
	if (StateDir.IsEmpty())
	{
		OutError = TEXT("an empty path cannot be the state folder");
		return nullptr;
	}
	if (Files.FileExists(*Dir))
	{
		OutError = FString::Printf(TEXT("the state folder %s is a file; name a folder"), *Dir);
		return nullptr;
	}
	if (!ZizevaStatePaths::MakePrivateDirectory(Dir))
	{
		OutError = FString::Printf(TEXT("cannot make the state folder %s"), *Dir);
		return nullptr;
	}

	// Opening the lock for writing also shows that the folder takes files.
	TSharedPtr<FHostRunRecord> Record(new FHostRunRecord());
	const FString LockPath = Dir / LockName;
	Record->LockFd = open(TCHAR_TO_UTF8(*LockPath), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (Record->LockFd < 0)
	{
		OutError = FString::Printf(TEXT("cannot write into the state folder %s: %s"), *Dir, *Errno());
		return nullptr;
	}
	if (flock(Record->LockFd, LOCK_EX | LOCK_NB) != 0)
	{
		OutError = errno == EWOULDBLOCK ? FString::Printf(TEXT("the state folder %s is in use by another host run"), *Dir)
										: FString::Printf(TEXT("cannot lock the state folder %s: %s"), *Dir, *Errno());
		return nullptr;
	}

	Record->Path = Dir / FileName;
	if (Files.FileExists(*Record->Path) || Files.DirectoryExists(*Record->Path))
	{
		FString Text;
		FString Why;
		const int64 Size = Files.FileSize(*Record->Path);
		if (Size < 0 || Size > MaxRecordBytes)
		{
			Why = Size < 0 ? FString(TEXT("it is no file")) : FString::Printf(TEXT("it is larger than %lld bytes"), static_cast<long long>(MaxRecordBytes));
		}
		else if (!FFileHelper::LoadFileToString(Text, *Record->Path))
		{
			Why = TEXT("it cannot be read");
		}
		if (!Why.IsEmpty() || !Read(Text, Record->Runs, Why))
		{
			OutError = FString::Printf(TEXT("the host's record %s is not usable (%s); remove it to start afresh"), *Record->Path, *Why);
			return nullptr;
		}
	}
	Record->LeftRuns = Record->Runs;
	return Record;
}

FHostRunRecord::~FHostRunRecord()
{
	if (LockFd >= 0)
	{
		close(LockFd);
	}
}

bool FHostRunRecord::Note(const FRun& Run, FString& OutError)
{
	FRun* Listed = Runs.FindByPredicate([&Run](const FRun& Each) { return Each.SessionId.Equals(Run.SessionId, ESearchCase::IgnoreCase); });
	if (Listed == nullptr && Runs.Num() >= MaxRuns)
	{
		OutError = FString::Printf(TEXT("the host's record %s lists %d runs that did not sign off; clear them on the service and remove it"), *Path, MaxRuns);
		return false;
	}
	if (Listed != nullptr)
	{
		*Listed = Run;
	}
	else
	{
		Runs.Add(Run);
	}
	return Save(OutError);
}

bool FHostRunRecord::Forget(const FString& SessionId, FString& OutError)
{
	const auto OfSession = [&SessionId](const FRun& Each) { return Each.SessionId.Equals(SessionId, ESearchCase::IgnoreCase); };
	LeftRuns.RemoveAll(OfSession);
	if (Runs.RemoveAll(OfSession) == 0)
	{
		return true;
	}
	return Save(OutError);
}

bool FHostRunRecord::Save(FString& OutError) const
{
	if (Runs.IsEmpty())
	{
		if (!IFileManager::Get().Delete(*Path, false, true, true))
		{
			OutError = FString::Printf(TEXT("cannot remove %s"), *Path);
			return false;
		}
		return true;
	}
	if (!ZizevaStatePaths::SaveStringAtomically(Write(Runs), Path))
	{
		OutError = FString::Printf(TEXT("cannot write %s"), *Path);
		return false;
	}
	return true;
}

FString FHostRunRecord::Write(const TArray<FRun>& Runs)
{
	TArray<TSharedPtr<FJsonValue>> Values;
	for (const FRun& Run : Runs)
	{
		TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("session_id"), Run.SessionId);
		Object->SetStringField(TEXT("project_id"), Run.ProjectId);
		Object->SetStringField(TEXT("sequence_guid"), Run.SequenceGuid);
		Values.Add(MakeShared<FJsonValueObject>(Object));
	}
	TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetArrayField(TEXT("runs"), Values);
	FString Text;
	FJsonSerializer::Serialize(Root, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text + TEXT("\n");
}

bool FHostRunRecord::Read(const FString& Text, TArray<FRun>& OutRuns, FString& OutError)
{
	OutRuns.Reset();
	TSharedPtr<FJsonObject> Root;
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Root) || !Root.IsValid() || !Root->TryGetArrayField(TEXT("runs"), Values))
	{
		OutError = TEXT("no list of runs");
		return false;
	}
	if (Values->Num() > MaxRuns)
	{
		OutError = FString::Printf(TEXT("more than %d runs"), MaxRuns);
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Value : *Values)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FRun Run;
		if (!Value.IsValid() || !Value->TryGetObject(Object) || !(*Object)->TryGetStringField(TEXT("session_id"), Run.SessionId) || Run.SessionId.IsEmpty())
		{
			OutError = TEXT("a run without a session id");
			OutRuns.Reset();
			return false;
		}
		(*Object)->TryGetStringField(TEXT("project_id"), Run.ProjectId);
		(*Object)->TryGetStringField(TEXT("sequence_guid"), Run.SequenceGuid);
		if (Run.SessionId.Len() > MaxIdChars || Run.ProjectId.Len() > MaxIdChars || Run.SequenceGuid.Len() > MaxIdChars)
		{
			OutError = FString::Printf(TEXT("an id longer than %d characters"), MaxIdChars);
			OutRuns.Reset();
			return false;
		}
		OutRuns.Add(MoveTemp(Run));
	}
	return true;
}
