// The pending-marker file "sync-pending.json": the markers that the service has yet to confirm, per sequence
// GUID, so that they survive a restart. Written whole and atomically; a file that cannot be read is kept
// until there is real state to write over it.
#include "ZizevaSyncService.h"

#include "Containers/Ticker.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaLink.h"
#include "ZizevaStatePaths.h"

const TCHAR* FZizevaSyncService::PendingFileName = TEXT("sync-pending.json");

FString FZizevaSyncService::SerializePending(const TMap<FString, TSet<FGuid>>& InParked)
{
	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetNumberField(TEXT("version"), 2);
	const TSharedRef<FJsonObject> Sequences = MakeShared<FJsonObject>();
	for (const TPair<FString, TSet<FGuid>>& Entry : InParked)
	{
		if (Entry.Key.IsEmpty() || Entry.Value.Num() == 0)
		{
			continue;
		}
		TArray<TSharedPtr<FJsonValue>> Markers;
		for (const FGuid& Id : Entry.Value)
		{
			Markers.Add(MakeShared<FJsonValueString>(Id.ToString(EGuidFormats::DigitsWithHyphens)));
		}
		Sequences->SetArrayField(Entry.Key, Markers);
	}
	Root->SetObjectField(TEXT("sequences"), Sequences);

	FString Text;
	const TSharedRef<TJsonWriter<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>> Writer = TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text);
	FJsonSerializer::Serialize(Root, Writer);
	return Text;
}

bool FZizevaSyncService::ParsePending(const FString& Text, TMap<FString, TSet<FGuid>>& OutParked)
{
	OutParked.Empty();
	TSharedPtr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Root) || !Root.IsValid())
	{
		return false;
	}
	const TSharedPtr<FJsonObject>* Sequences = nullptr;
	if (!Root->TryGetObjectField(TEXT("sequences"), Sequences) || Sequences == nullptr || !Sequences->IsValid())
	{
		return true;
	}
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : (*Sequences)->Values)
	{
		if (Member.Key.IsEmpty() || !Member.Value.IsValid() || Member.Value->Type != EJson::Array)
		{
			continue;
		}
		TSet<FGuid> Markers;
		for (const TSharedPtr<FJsonValue>& Element : Member.Value->AsArray())
		{
			FString GuidText;
			FGuid Id;
			if (Element.IsValid() && Element->Type == EJson::String && Element->TryGetString(GuidText) && FGuid::Parse(GuidText, Id) && Id.IsValid())
			{
				Markers.Add(Id);
			}
		}
		if (Markers.Num() > 0)
		{
			OutParked.FindOrAdd(Member.Key).Append(Markers);
		}
	}
	return true;
}

FString FZizevaSyncService::PendingFilePath() const
{
	return ZizevaStatePaths::File(PendingFileName);
}

void FZizevaSyncService::LoadPending()
{
	const FString Path = PendingFilePath();
	if (!IFileManager::Get().FileExists(*Path))
	{
		return;
	}
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		bPendingLoadFailed = true;
		UE_LOG(LogZizevaSync, Warning, TEXT("could not read %s; it is kept until there are pending markers to write"), *Path);
		return;
	}
	if (!ParsePending(Text, Parked))
	{
		bPendingLoadFailed = true;
		UE_LOG(LogZizevaSync, Warning, TEXT("%s is not a JSON object; it is kept until there are pending markers to write"), *Path);
	}
}

void FZizevaSyncService::SavePending() const
{
	// This write holds whatever a scheduled one would.
	if (PendingSaveHandle.IsValid())
	{
		FTSTicker::RemoveTicker(PendingSaveHandle);
		PendingSaveHandle.Reset();
	}
	if (!bPersistPending)
	{
		return;
	}
	TMap<FString, TSet<FGuid>> Copy = Parked;
	if (Link.IsValid() && !Link->GetProjectId().IsEmpty() && !Link->GetSequenceGuid().IsEmpty() && Pending.Num() > 0)
	{
		Copy.FindOrAdd(Link->GetSequenceGuid()).Append(Pending);
	}

	if (bPendingLoadFailed)
	{
		bool bAnything = false;
		for (const TPair<FString, TSet<FGuid>>& Entry : Copy)
		{
			bAnything |= !Entry.Key.IsEmpty() && Entry.Value.Num() > 0;
		}
		if (!bAnything)
		{
			return;
		}
	}

	const FString Path = PendingFilePath();
	FString Why;
	if (ZizevaStatePaths::SaveStringAtomically(SerializePending(Copy), Path, Why))
	{
		if (bPendingWriteFailed)
		{
			UE_LOG(LogZizevaSync, Log, TEXT("wrote %s again"), *Path);
		}
		bPendingWriteFailed = false;
		bPendingLoadFailed = false;
		if (PendingRetryHandle.IsValid())
		{
			FTSTicker::RemoveTicker(PendingRetryHandle);
			PendingRetryHandle.Reset();
		}
	}
	else
	{
		// Once for a run of failures (a full disk fails every save until space is made), not once per save.
		if (!bPendingWriteFailed)
		{
			if (bShuttingDown)
			{
				UE_LOG(LogZizevaSync, Warning, TEXT("could not write %s: %s; the file keeps what it held"), *Path, *Why);
			}
			else
			{
				UE_LOG(LogZizevaSync, Warning, TEXT("could not write %s: %s; the file keeps what it held, and later saves try again"), *Path, *Why);
			}
		}
		bPendingWriteFailed = true;
		// Tried again on a timer until it works, so that the file catches up once the folder is writable again even
		// when nothing else becomes pending; a shut-down service leaves it at this try.
		if (!bShuttingDown && !PendingRetryHandle.IsValid())
		{
			const TWeakPtr<const FZizevaSyncService> Weak = AsShared();
			PendingRetryHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime)
			{
				const TSharedPtr<const FZizevaSyncService> Service = Weak.Pin();
				return Service.IsValid() ? Service->HandlePendingRetry(DeltaTime) : false;
			}), PendingSaveRetrySeconds);
		}
	}
}

bool FZizevaSyncService::HandlePendingRetry(float /*DeltaTime*/) const
{
	// A save that fails again arms the next try.
	PendingRetryHandle.Reset();
	SavePending();
	return false;
}

void FZizevaSyncService::SchedulePendingSave()
{
	if (!bPersistPending || PendingSaveHandle.IsValid())
	{
		return;
	}
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	PendingSaveHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		return Service.IsValid() ? Service->HandlePendingSave(DeltaTime) : false;
	}), 0.0f);
}

void FZizevaSyncService::FlushPendingSave()
{
	if (PendingSaveHandle.IsValid())
	{
		bPendingChanged = false;
		SavePending();
	}
}

bool FZizevaSyncService::HandlePendingSave(float /*DeltaTime*/)
{
	PendingSaveHandle.Reset();
	bPendingChanged = false;
	SavePending();
	return false;
}

bool FZizevaSyncService::RestorePending()
{
	if (!Link.IsValid() || Link->GetProjectId().IsEmpty() || Link->GetSequenceGuid().Len() < 2)
	{
		return false;
	}
	TSet<FGuid> Restored;
	if (!Parked.RemoveAndCopyValue(Link->GetSequenceGuid(), Restored))
	{
		return false;
	}
	if (Restored.Num() == 0)
	{
		return false;
	}
	Pending.Append(Restored);
	bPendingChanged = true;
	return true;
}
