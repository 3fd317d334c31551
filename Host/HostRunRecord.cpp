#include "HostRunRecord.h"
#include "HostFolders.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "ZizevaOutsideText.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaStatePaths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	const TCHAR* const LockName = TEXT("host-run.lock");
	/** Far more than MaxRuns runs take, each with MaxResources resources; a larger file is no record of the host's. */
	constexpr int64 MaxRecordBytes = 1024 * 1024;

	FString Errno()
	{
		return FString(UTF8_TO_TCHAR(std::strerror(errno)));
	}

	/**
	 * What is at Path in the state folder in the place of a file the host keeps there, when it is no file ("a symbolic
	 * link to T", "a folder"); empty for a file, and for nothing at all. Links are not followed: a link would have two
	 * folders share one file, each under a lock of its own.
	 */
	FString NotAFileThere(const FString& Path)
	{
		const std::string Name = TCHAR_TO_UTF8(*Path);
		struct stat There;
		if (lstat(Name.c_str(), &There) != 0 || S_ISREG(There.st_mode))
		{
			return FString();
		}
		if (S_ISLNK(There.st_mode))
		{
			std::error_code NoTarget;
			const std::filesystem::path Target = std::filesystem::read_symlink(Name, NoTarget);
			return NoTarget ? FString(TEXT("a symbolic link")) : FString::Printf(TEXT("a symbolic link to %s"), *ZizevaOutsideText::OneLine(UTF8_TO_TCHAR(Target.string().c_str()), 200));
		}
		return S_ISDIR(There.st_mode) ? FString(TEXT("a folder")) : S_ISFIFO(There.st_mode) ? FString(TEXT("a FIFO")) : FString(TEXT("no file"));
	}

	/** A small file of the system's (their sizes say 0, so it is read to its end), at most 4 KiB; false when it
	 *  cannot be opened or read. */
	bool ReadSystemFile(const std::string& Path, std::string& OutText)
	{
		OutText.clear();
		const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
		if (Fd < 0)
		{
			return false;
		}
		char Buffer[4096];
		ssize_t Got = 0;
		while (OutText.size() < sizeof(Buffer) && (Got = read(Fd, Buffer, sizeof(Buffer) - OutText.size())) > 0)
		{
			OutText.append(Buffer, size_t(Got));
		}
		close(Fd);
		return Got >= 0;
	}
}

const TCHAR* const FHostRunRecord::FileName = TEXT("host-run.json");

TSharedPtr<FHostRunRecord> FHostRunRecord::Open(const FString& StateDir, FString& OutError)
{
	IFileManager& Files = IFileManager::Get();
	FString NotFollowed;
	const FString Dir = FHostFolders::FullPath(FPlatformProcess::BaseDir(), StateDir, FHostFolders::EUse::Make, NotFollowed);
	if (StateDir.IsEmpty())
	{
		OutError = TEXT("an empty path cannot be the state folder");
		return nullptr;
	}
	if (Dir.IsEmpty())
	{
		OutError = FString::Printf(TEXT("cannot make the state folder %s: %s"), *StateDir, *NotFollowed);
		return nullptr;
	}
	if (Files.FileExists(*Dir))
	{
		OutError = FString::Printf(TEXT("the state folder %s is a file; name a folder"), *Dir);
		return nullptr;
	}
	if (!ZizevaStatePaths::MakePrivateDirectory(Dir))
	{
		const FString Why = FHostFolders::WhyNotMade(Dir);
		OutError = Why.IsEmpty() ? FString::Printf(TEXT("cannot make the state folder %s"), *Dir) : FString::Printf(TEXT("cannot make the state folder %s: %s"), *Dir, *Why);
		return nullptr;
	}

	// Opening the lock for writing also shows that the folder takes files. Something else in its place was put there by
	// hand: what it is, and what to do, is said.
	TSharedPtr<FHostRunRecord> Record(new FHostRunRecord());
	const FString LockPath = Dir / LockName;
	const FString InTheLocksPlace = NotAFileThere(LockPath);
	if (!InTheLocksPlace.IsEmpty())
	{
		OutError = FString::Printf(TEXT("the state folder %s is not usable: its %s is %s, where the host keeps the file it locks the folder with; remove it, or give another --state-dir"),
			*Dir, LockName, *InTheLocksPlace);
		return nullptr;
	}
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
	// Anything at the record's place, a link to nothing included, is the record or in its way: what is not a file there
	// is the user's, and is neither read as no record nor replaced.
	struct stat There = {};
	const bool bSomethingThere = lstat(TCHAR_TO_UTF8(*Record->Path), &There) == 0;
	if (bSomethingThere || errno != ENOENT)
	{
		FString Text;
		FString Why;
		TArray<uint8> Bytes;
		int Error = 0;
		// A link is not followed: the host keeps its record as a file of the folder it locks, and replaces it so.
		const FString InTheRecordsPlace = bSomethingThere && S_ISLNK(There.st_mode) ? NotAFileThere(Record->Path) : FString();
		switch (!InTheRecordsPlace.IsEmpty() ? FHostFolders::EReadFile::NotAFile : FHostFolders::ReadFile(Record->Path, MaxRecordBytes, Bytes, Error))
		{
		case FHostFolders::EReadFile::Read:
			FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
			break;
		case FHostFolders::EReadFile::TooLarge:
			Why = FString::Printf(TEXT("it is larger than %lld bytes"), static_cast<long long>(MaxRecordBytes));
			break;
		default:
			// A link is in the record's place as much as a folder or a FIFO is.
			Why = !InTheRecordsPlace.IsEmpty() ? FString::Printf(TEXT("it is %s, where the host keeps its record as a file of the state folder's own"), *InTheRecordsPlace)
				: Error == 0 || Error == ENOENT ? FString(TEXT("it is no file")) : FString(UTF8_TO_TCHAR(std::strerror(Error)));
			break;
		}
		if (!Why.IsEmpty() || !Read(Text, Record->Runs, Why))
		{
			OutError = FString::Printf(TEXT("the host's record %s is not usable (%s); remove it to start afresh"), *Record->Path, *Why);
			return nullptr;
		}
	}
	// Only what a run whose process has ended left is cleared; a running run's things (this folder may be a copy
	// of the one it uses) and those of a run this host cannot tell about are left alone.
	for (const FRun& Run : Record->Runs)
	{
		FString Why;
		if (StateOf(Run, Why) == EProcessState::Ended)
		{
			Record->LeftRuns.Add(Run);
		}
		else
		{
			Record->KeptRuns.Add({Run, MoveTemp(Why)});
		}
	}
	return Record;
}

FHostRunRecord::~FHostRunRecord()
{
	if (LockFd >= 0)
	{
		close(LockFd);
	}
}

bool FHostRunRecord::Note(const FRun& InRun, FString& OutError)
{
	FRun Run = InRun;
	Run.ProcessId = FPlatformProcess::GetCurrentProcessId();
	Run.ProcessStart = ProcessStartOf(Run.ProcessId);
	Run.Machine = FPlatformProcess::ComputerName();
	Run.PidNamespace = PidNamespaceOfThisProcess();
	FRun* Listed = Runs.FindByPredicate([&Run](const FRun& Each) { return Each.SessionId.Equals(Run.SessionId, ESearchCase::IgnoreCase); });
	if (Listed == nullptr && IsFull())
	{
		OutError = FullRecordText(Run);
		return false;
	}
	if (Listed != nullptr)
	{
		Run.ResourceIds = MoveTemp(Listed->ResourceIds);
		Run.MayFinishUntil = MoveTemp(Listed->MayFinishUntil);
		Run.Service = Run.Service.IsEmpty() ? Listed->Service : Run.Service;
		Run.UserId = Run.UserId.IsEmpty() ? Listed->UserId : Run.UserId;
		*Listed = Run;
	}
	else
	{
		Runs.Add(Run);
	}
	return Save(OutError);
}

bool FHostRunRecord::NoteResources(const FString& SessionId, const TArray<FResource>& Resources, int32& OutLeftOut, FString& OutError)
{
	OutLeftOut = 0;
	FRun* Listed = Runs.FindByPredicate([&SessionId](const FRun& Each) { return Each.SessionId.Equals(SessionId, ESearchCase::IgnoreCase); });
	if (Listed == nullptr)
	{
		OutError = FString::Printf(TEXT("the host's record %s does not list this run"), *Path);
		return false;
	}
	for (const FResource& Resource : Resources)
	{
		const bool bListed = Listed->ResourceIds.ContainsByPredicate([&Resource](const FString& Each) { return Each.Equals(Resource.Id, ESearchCase::CaseSensitive); });
		if (!bListed && (Listed->ResourceIds.Num() >= MaxResources || Resource.Id.IsEmpty() || Resource.Id.Len() > MaxIdChars))
		{
			++OutLeftOut;
			continue;
		}
		if (!bListed)
		{
			Listed->ResourceIds.Add(Resource.Id);
		}
		if (Resource.MayFinishUntil != FDateTime())
		{
			FDateTime& Until = Listed->MayFinishUntil.FindOrAdd(Resource.Id);
			Until = FMath::Max(Until, Resource.MayFinishUntil);
		}
	}
	return Save(OutError);
}

FString FHostRunRecord::FullRecordText(const FRun& Own) const
{
	// The runs listed are the earlier runs this run's clean-up has seen: each of them is named in a line of it.
	int32 Unconfirmed = 0;
	int32 Unnamed = 0;
	int32 Others = 0;
	for (const FRun& Each : LeftRuns)
	{
		if (!IsOf(Each, Own.Service, Own.UserId))
		{
			++Others;
		}
		else if (Each.Service.IsEmpty())
		{
			++Unnamed;
		}
		else
		{
			++Unconfirmed;
		}
	}
	const int32 Running = Runs.Num() - LeftRuns.Num();
	TArray<FString> What;
	TArray<FString> Can;
	if (Unconfirmed > 0)
	{
		What.Add(FString::Printf(TEXT("%d of this service and user that this run could not finish clearing"), Unconfirmed));
		Can.Add(TEXT("run again later, which tries them again"));
	}
	if (Unnamed > 0)
	{
		What.Add(FString::Printf(TEXT("%d that an older host listed without their service"), Unnamed));
	}
	if (Others > 0)
	{
		What.Add(FString::Printf(TEXT("%d of other services or users"), Others));
	}
	if (Unnamed > 0 || Others > 0)
	{
		Can.Add(TEXT("run against their services as their users with this state folder, which clears what each left"));
	}
	if (Running > 0)
	{
		What.Add(FString::Printf(TEXT("%d whose host may still run"), Running));
		Can.Add(TEXT("let their hosts end"));
	}
	Can.Add(TEXT("give this run another --state-dir"));
	Can.Add(FString::Printf(TEXT("clear what those runs hold on their services and remove %s"), *Path));
	const FString Options = FString::Join(TArray<FString>(Can.GetData(), Can.Num() - 1), TEXT(", ")) + TEXT(", or ") + Can.Last();
	return FString::Printf(TEXT("the host's record %s lists %d runs that did not sign off, as many as it keeps, so this run cannot be listed in it: %s; %s"), *Path, Runs.Num(),
		*FString::Join(What, TEXT(", ")), *Options);
}

bool FHostRunRecord::IsOf(const FRun& Run, const FString& Service, const FString& UserId)
{
	const bool bService = Run.Service.IsEmpty() || Service.IsEmpty() || ServiceKey(Run.Service).Equals(ServiceKey(Service), ESearchCase::CaseSensitive);
	const bool bUser = Run.UserId.IsEmpty() || UserId.IsEmpty() || Run.UserId.Equals(UserId, ESearchCase::CaseSensitive);
	return bService && bUser;
}

FString FHostRunRecord::ServiceKey(const FString& Url)
{
	const FString Text = Url.TrimStartAndEnd();
	const int32 SchemeEnd = Text.Find(TEXT("://"));
	if (SchemeEnd == INDEX_NONE)
	{
		return Text;
	}
	const FString Scheme = Text.Left(SchemeEnd).ToLower();
	const FString Rest = Text.Mid(SchemeEnd + 3);
	int32 PathStart = Rest.Len();
	for (int32 Index = 0; Index < Rest.Len(); ++Index)
	{
		if (Rest[Index] == TEXT('/') || Rest[Index] == TEXT('?') || Rest[Index] == TEXT('#'))
		{
			PathStart = Index;
			break;
		}
	}
	const FString Authority = Rest.Left(PathStart);
	FString Path = Rest.Mid(PathStart);
	while (Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Path.LeftChopInline(1);
	}
	// The host, and the port after its ':' (an IPv6 address holds ':'s of its own, inside its brackets).
	FString Host = Authority;
	FString Port;
	if (Authority.StartsWith(TEXT("[")))
	{
		const int32 Close = Authority.Find(TEXT("]"));
		if (Close != INDEX_NONE)
		{
			Host = Authority.Mid(1, Close - 1);
			const FString After = Authority.Mid(Close + 1);
			Port = After.StartsWith(TEXT(":")) ? After.Mid(1) : After;
		}
	}
	else
	{
		int32 Colon = INDEX_NONE;
		if (Authority.FindLastChar(TEXT(':'), Colon))
		{
			Host = Authority.Left(Colon);
			Port = Authority.Mid(Colon + 1);
		}
	}
	Host.ToLowerInline();
	// A port in digits is its number; the scheme's own is no port at all.
	if (!Port.IsEmpty() && Port.Len() <= 5 && Port.FindLastCharByPredicate([](TCHAR Char) { return !FChar::IsDigit(Char); }) == INDEX_NONE)
	{
		const int32 Number = FCString::Atoi(*Port);
		Port = (Scheme == TEXT("http") && Number == 80) || (Scheme == TEXT("https") && Number == 443) ? FString() : FString::FromInt(Number);
	}
	// An address is read as one, in any of its forms; the loopback address is what localhost names.
	FString Zone;
	FString Address = Host;
	Host.Split(TEXT("%"), &Address, &Zone);
	in6_addr V6 = {};
	in_addr V4 = {};
	const bool bAddressLike = Host.FindLastCharByPredicate([](TCHAR Char) { return !FChar::IsHexDigit(Char) && Char != TEXT('.') && Char != TEXT('x'); }) == INDEX_NONE;
	bool bV4 = false;
	if (inet_pton(AF_INET6, TCHAR_TO_UTF8(*Address), &V6) == 1)
	{
		if (IN6_IS_ADDR_V4MAPPED(&V6))
		{
			std::memcpy(&V4, &V6.s6_addr[12], sizeof(V4));
			bV4 = true;
		}
		else if (IN6_IS_ADDR_LOOPBACK(&V6) && Zone.IsEmpty())
		{
			Host = TEXT("localhost");
		}
		else
		{
			char Shown[INET6_ADDRSTRLEN] = {};
			inet_ntop(AF_INET6, &V6, Shown, sizeof(Shown));
			Host = FString::Printf(TEXT("[%s%s%s]"), UTF8_TO_TCHAR(Shown), Zone.IsEmpty() ? TEXT("") : TEXT("%"), *Zone);
		}
	}
	else if (!Host.IsEmpty() && bAddressLike && inet_aton(TCHAR_TO_UTF8(*Host), &V4) != 0)
	{
		bV4 = true;
	}
	if (bV4)
	{
		char Shown[INET_ADDRSTRLEN] = {};
		inet_ntop(AF_INET, &V4, Shown, sizeof(Shown));
		Host = ntohl(V4.s_addr) == INADDR_LOOPBACK ? FString(TEXT("localhost")) : FString(UTF8_TO_TCHAR(Shown));
	}
	return Scheme + TEXT("://") + Host + (Port.IsEmpty() ? FString() : TEXT(":") + Port) + Path;
}

bool FHostRunRecord::Lists(const FString& SessionId) const
{
	return Runs.ContainsByPredicate([&SessionId](const FRun& Each) { return Each.SessionId.Equals(SessionId, ESearchCase::IgnoreCase); });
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
	FString Why;
	if (!ZizevaStatePaths::SaveStringAtomically(Write(Runs), Path, Why))
	{
		OutError = FString::Printf(TEXT("cannot write %s: %s"), *Path, *Why);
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
		if (Run.ProcessId != 0)
		{
			Object->SetNumberField(TEXT("pid"), double(Run.ProcessId));
		}
		if (!Run.ProcessStart.IsEmpty())
		{
			Object->SetStringField(TEXT("process_start"), Run.ProcessStart);
		}
		if (!Run.Machine.IsEmpty())
		{
			Object->SetStringField(TEXT("machine"), Run.Machine);
		}
		if (!Run.PidNamespace.IsEmpty())
		{
			Object->SetStringField(TEXT("pid_namespace"), Run.PidNamespace);
		}
		if (!Run.Service.IsEmpty())
		{
			Object->SetStringField(TEXT("service"), Run.Service);
		}
		if (!Run.UserId.IsEmpty())
		{
			Object->SetStringField(TEXT("user_id"), Run.UserId);
		}
		if (!Run.MayFinishUntil.IsEmpty())
		{
			TSharedRef<FJsonObject> Until = MakeShared<FJsonObject>();
			for (const TPair<FString, FDateTime>& Entry : Run.MayFinishUntil)
			{
				Until->SetStringField(Entry.Key, Entry.Value.ToIso8601());
			}
			Object->SetObjectField(TEXT("may_finish_until"), Until);
		}
		if (!Run.ResourceIds.IsEmpty())
		{
			TArray<TSharedPtr<FJsonValue>> Resources;
			for (const FString& ResourceId : Run.ResourceIds)
			{
				Resources.Add(MakeShared<FJsonValueString>(ResourceId));
			}
			Object->SetArrayField(TEXT("resources"), Resources);
		}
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
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (Text.TrimStartAndEnd().IsEmpty())
	{
		OutError = TEXT("it is empty");
		return false;
	}
	if (!FJsonSerializer::Deserialize(Reader, Root) || !Root.IsValid())
	{
		// What the reader says of the text (where it goes wrong), not that it lists no runs.
		const FString Said = ZizevaOutsideText::OneLine(Reader->GetErrorMessage(), 200);
		OutError = Said.IsEmpty() ? FString(TEXT("it is no JSON object")) : FString::Printf(TEXT("it is no JSON object: %s"), *Said);
		return false;
	}
	if (!Root->TryGetArrayField(TEXT("runs"), Values))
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
		// The run's host process; a run an older host listed has none.
		double ProcessId = 0.0;
		if ((*Object)->HasField(TEXT("pid"))
			&& (!(*Object)->HasTypedField(TEXT("pid"), EJson::Number) || !(*Object)->TryGetNumberField(TEXT("pid"), ProcessId) || ProcessId < 1.0
				|| ProcessId > double(MAX_int32) || ProcessId != double(int64(ProcessId))))
		{
			OutError = TEXT("a run whose pid is no positive whole number");
			OutRuns.Reset();
			return false;
		}
		Run.ProcessId = uint32(ProcessId);
		const auto ReadText = [&Object, &OutError](const TCHAR* Name, FString& OutText)
		{
			if ((*Object)->HasField(Name) && (!(*Object)->HasTypedField(Name, EJson::String) || !(*Object)->TryGetStringField(Name, OutText)))
			{
				OutError = FString::Printf(TEXT("a run whose %s is no text"), Name);
				return false;
			}
			return true;
		};
		if (!ReadText(TEXT("process_start"), Run.ProcessStart) || !ReadText(TEXT("machine"), Run.Machine) || !ReadText(TEXT("pid_namespace"), Run.PidNamespace)
			|| !ReadText(TEXT("service"), Run.Service) || !ReadText(TEXT("user_id"), Run.UserId))
		{
			OutRuns.Reset();
			return false;
		}
		if (Run.Service.Len() > MaxServiceChars)
		{
			OutError = FString::Printf(TEXT("a service URL longer than %d characters"), MaxServiceChars);
			OutRuns.Reset();
			return false;
		}
		if (Run.SessionId.Len() > MaxIdChars || Run.ProjectId.Len() > MaxIdChars || Run.SequenceGuid.Len() > MaxIdChars || Run.ProcessStart.Len() > MaxIdChars
			|| Run.PidNamespace.Len() > MaxIdChars || Run.UserId.Len() > MaxIdChars)
		{
			OutError = FString::Printf(TEXT("an id longer than %d characters"), MaxIdChars);
			OutRuns.Reset();
			return false;
		}
		if (Run.Machine.Len() > MaxMachineChars)
		{
			OutError = FString::Printf(TEXT("a machine name longer than %d characters"), MaxMachineChars);
			OutRuns.Reset();
			return false;
		}
		// The resources its uploads left; a run an older host listed has none.
		if ((*Object)->HasField(TEXT("resources")))
		{
			const TArray<TSharedPtr<FJsonValue>>* Resources = nullptr;
			if (!(*Object)->HasTypedField(TEXT("resources"), EJson::Array) || !(*Object)->TryGetArrayField(TEXT("resources"), Resources))
			{
				OutError = TEXT("a run whose resources are no list");
				OutRuns.Reset();
				return false;
			}
			if (Resources->Num() > MaxResources)
			{
				OutError = FString::Printf(TEXT("a run with more than %d resources"), MaxResources);
				OutRuns.Reset();
				return false;
			}
			for (const TSharedPtr<FJsonValue>& Resource : *Resources)
			{
				FString ResourceId;
				if (!Resource.IsValid() || Resource->Type != EJson::String || !Resource->TryGetString(ResourceId) || ResourceId.IsEmpty() || ResourceId.Len() > MaxIdChars)
				{
					OutError = FString::Printf(TEXT("a run whose resources are not all ids of 1 to %d characters"), MaxIdChars);
					OutRuns.Reset();
					return false;
				}
				Run.ResourceIds.Add(MoveTemp(ResourceId));
			}
		}
		// Until when a finalisation of its resources may land; a time that cannot be read is no record of the host's.
		if ((*Object)->HasField(TEXT("may_finish_until")))
		{
			const TSharedPtr<FJsonObject>* Until = nullptr;
			if (!(*Object)->HasTypedField(TEXT("may_finish_until"), EJson::Object) || !(*Object)->TryGetObjectField(TEXT("may_finish_until"), Until))
			{
				OutError = TEXT("a run whose may_finish_until is no object");
				OutRuns.Reset();
				return false;
			}
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : (*Until)->Values)
			{
				FString Text;
				FDateTime Time;
				if (!Entry.Value.IsValid() || Entry.Value->Type != EJson::String || !Entry.Value->TryGetString(Text) || !FDateTime::ParseIso8601(*Text, Time))
				{
					OutError = TEXT("a run whose may_finish_until names a time that is not one");
					OutRuns.Reset();
					return false;
				}
				// One for a resource the run does not list (a record edited by hand) says nothing.
				if (Run.ResourceIds.Contains(Entry.Key))
				{
					Run.MayFinishUntil.Add(Entry.Key, Time);
				}
			}
		}
		// Sessions are told apart as Note and Forget tell them; one listed twice would be both kept and cleared.
		if (OutRuns.ContainsByPredicate([&Run](const FRun& Each) { return Each.SessionId.Equals(Run.SessionId, ESearchCase::IgnoreCase); }))
		{
			OutError = FString::Printf(TEXT("the session \"%s\" listed twice"), *ZizevaOutsideText::OneLine(Run.SessionId, MaxIdChars));
			OutRuns.Reset();
			return false;
		}
		OutRuns.Add(MoveTemp(Run));
	}
	return true;
}

FHostRunRecord::EProcessState FHostRunRecord::StateOf(const FRun& Run, FString& OutWhy)
{
	OutWhy.Reset();
	if (Run.ProcessId == 0 || Run.ProcessStart.IsEmpty())
	{
		OutWhy = FString::Printf(TEXT("an older host listed it without its process, so whether it still runs is unknown (it stays listed; once it has ended, remove %s from the state folder)"), FileName);
		return EProcessState::Unknown;
	}
	const FString ThisMachine = FPlatformProcess::ComputerName();
	if (!Run.Machine.Equals(ThisMachine, ESearchCase::IgnoreCase))
	{
		const FString Shown = ZizevaOutsideText::OneLine(Run.Machine, MaxMachineChars);
		OutWhy = FString::Printf(TEXT("it ran on %s, not on this machine (%s), so whether it still runs is unknown"),
			Shown.IsEmpty() ? TEXT("an unnamed machine") : *FString::Printf(TEXT("\"%s\""), *Shown), *ThisMachine);
		return EProcessState::Unknown;
	}
	const FString ThisNamespace = PidNamespaceOfThisProcess();
	if (ProcessStartOf(FPlatformProcess::GetCurrentProcessId()).IsEmpty() || ThisNamespace.IsEmpty())
	{
		OutWhy = FString::Printf(TEXT("this system does not say whether its host (process %u) still runs"), Run.ProcessId);
		return EProcessState::Unknown;
	}
	// A process id of another pid namespace (another container, "unshare -p") names another process here.
	if (!Run.PidNamespace.IsEmpty() && !Run.PidNamespace.Equals(ThisNamespace, ESearchCase::CaseSensitive))
	{
		OutWhy = FString::Printf(TEXT("its host (process %u) ran in another pid namespace (\"%s\", not %s), so whether it still runs is unknown"), Run.ProcessId,
			*ZizevaOutsideText::OneLine(Run.PidNamespace, MaxIdChars), *ThisNamespace);
		return EProcessState::Unknown;
	}
	// Another start is another process that was given the same id later.
	if (ProcessStartOf(Run.ProcessId).Equals(Run.ProcessStart, ESearchCase::CaseSensitive))
	{
		OutWhy = FString::Printf(TEXT("its host (process %u) is still running; this state folder may be a copy of the one it uses"), Run.ProcessId);
		return EProcessState::Running;
	}
	// An older host did not note the namespace: its process may run in another one.
	if (Run.PidNamespace.IsEmpty())
	{
		OutWhy = FString::Printf(TEXT("an older host listed it without its pid namespace, so whether its host (process %u) still runs is unknown (it stays listed; once it has ended, remove %s from the state folder)"),
			Run.ProcessId, FileName);
		return EProcessState::Unknown;
	}
	return EProcessState::Ended;
}

FString FHostRunRecord::ProcessStartOf(uint32 ProcessId)
{
	if (ProcessId == 0 || ProcessId > uint32(MAX_int32))
	{
		return FString();
	}
	// The start tick counts from the machine's boot, so the boot goes with it.
	std::string Boot;
	std::string Stat;
	if (!ReadSystemFile("/proc/sys/kernel/random/boot_id", Boot) || !ReadSystemFile("/proc/" + std::to_string(ProcessId) + "/stat", Stat))
	{
		return FString();
	}
	while (!Boot.empty() && (Boot.back() == '\n' || Boot.back() == ' '))
	{
		Boot.pop_back();
	}
	// "pid (name) state ppid ... starttime ...": the name may hold spaces and parentheses, so the fields are
	// counted from the last ')'. The state is the first of them, the start tick the twentieth.
	const size_t NameEnd = Stat.rfind(')');
	if (Boot.empty() || Boot.size() > 40 || NameEnd == std::string::npos)
	{
		return FString();
	}
	std::string Fields[20];
	size_t At = NameEnd + 1;
	for (std::string& Field : Fields)
	{
		At = Stat.find_first_not_of(' ', At);
		const size_t End = At == std::string::npos ? std::string::npos : Stat.find(' ', At);
		if (At == std::string::npos || End == std::string::npos)
		{
			return FString();
		}
		Field = Stat.substr(At, End - At);
		At = End;
	}
	const std::string& State = Fields[0];
	const std::string& StartTick = Fields[19];
	// An exited process that its parent has not reaped yet no longer runs.
	if (State == "Z" || State == "X" || StartTick.empty() || StartTick.size() > 20 || StartTick.find_first_not_of("0123456789") != std::string::npos)
	{
		return FString();
	}
	return FString(UTF8_TO_TCHAR((Boot + ":" + StartTick).c_str()));
}

FString FHostRunRecord::PidNamespaceOfThisProcess()
{
	char Link[128];
	const ssize_t Length = readlink("/proc/self/ns/pid", Link, sizeof(Link) - 1);
	if (Length <= 0 || size_t(Length) >= sizeof(Link) - 1)
	{
		return FString();
	}
	Link[Length] = '\0';
	return FString(UTF8_TO_TCHAR(Link));
}
