#include "ZizevaProtoTraffic.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/ScopeLock.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace ZizevaProtoTrafficPrivate
{
	static const TCHAR* const KindNames[] = {
		TEXT("ConnectUnary"),
		TEXT("ConnectStreamInit"),
		TEXT("ConnectStreamMsg"),
		TEXT("ConnectStreamEnd"),
		TEXT("CentrifugePublication"),
		TEXT("CentrifugePublishCmd"),
		TEXT("CentrifugeHistory"),
		TEXT("CentrifugePresence"),
		TEXT("CentrifugePresenceStats"),
		TEXT("CentrifugeSubscribe"),
		TEXT("CentrifugeUnsubscribe"),
		TEXT("CentrifugeJoin"),
		TEXT("CentrifugeLeave"),
		TEXT("CentrifugeRefresh"),
		TEXT("CentrifugeReply"),
	};

	/**
	 * Member names whose values are credentials. The first eleven are the generic header and OAuth names;
	 * the rest are the credential fields of the service's own messages, in their JSON and schema spellings.
	 */
	static const TCHAR* const DefaultRedactedNames[] = {
		TEXT("authorization"),
		TEXT("token"),
		TEXT("access_token"),
		TEXT("refresh_token"),
		TEXT("accesstoken"),
		TEXT("refreshtoken"),
		TEXT("password"),
		TEXT("secret"),
		TEXT("cookie"),
		TEXT("set-cookie"),
		TEXT("x-api-key"),
		TEXT("apikey"),
		TEXT("api_key"),
		TEXT("newpassword"),
		TEXT("new_password"),
		TEXT("currentpassword"),
		TEXT("current_password"),
		TEXT("hydraaccesstoken"),
		TEXT("hydra_access_token"),
	};

	/** Deeper documents than this are not walked; they are masked whole instead. */
	static constexpr int32 MaxRedactDepth = 256;

	enum class ERedactWalk : uint8
	{
		Unchanged,
		Masked,
		TooDeep,
	};

	static ERedactWalk RedactValue(const FTrafficRedactor& Redactor, const TSharedPtr<FJsonValue>& Value, int32 Depth);

	static ERedactWalk RedactObject(const FTrafficRedactor& Redactor, const TSharedPtr<FJsonObject>& Object, int32 Depth)
	{
		if (!Object.IsValid())
		{
			return ERedactWalk::Unchanged;
		}
		if (Depth > MaxRedactDepth)
		{
			return ERedactWalk::TooDeep;
		}

		ERedactWalk Result = ERedactWalk::Unchanged;
		TArray<FString> Matched;
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : Object->Values)
		{
			if (Redactor.IsRedacted(Member.Key))
			{
				Matched.Add(Member.Key);
				continue;
			}
			const ERedactWalk Inner = RedactValue(Redactor, Member.Value, Depth + 1);
			if (Inner == ERedactWalk::TooDeep)
			{
				return Inner;
			}
			if (Inner == ERedactWalk::Masked)
			{
				Result = ERedactWalk::Masked;
			}
		}
		for (const FString& Name : Matched)
		{
			// Whatever the value was (text, number, object), it becomes the placeholder text in place.
			Object->SetStringField(Name, FTrafficRedactor::RedactedPlaceholder());
			Result = ERedactWalk::Masked;
		}
		return Result;
	}

	static ERedactWalk RedactArray(const FTrafficRedactor& Redactor, const TArray<TSharedPtr<FJsonValue>>& Elements, int32 Depth)
	{
		if (Depth > MaxRedactDepth)
		{
			return ERedactWalk::TooDeep;
		}
		ERedactWalk Result = ERedactWalk::Unchanged;
		for (const TSharedPtr<FJsonValue>& Element : Elements)
		{
			const ERedactWalk Inner = RedactValue(Redactor, Element, Depth + 1);
			if (Inner == ERedactWalk::TooDeep)
			{
				return Inner;
			}
			if (Inner == ERedactWalk::Masked)
			{
				Result = ERedactWalk::Masked;
			}
		}
		return Result;
	}

	static ERedactWalk RedactValue(const FTrafficRedactor& Redactor, const TSharedPtr<FJsonValue>& Value, int32 Depth)
	{
		if (!Value.IsValid())
		{
			return ERedactWalk::Unchanged;
		}
		if (Value->Type == EJson::Object)
		{
			return RedactObject(Redactor, Value->AsObject(), Depth);
		}
		if (Value->Type == EJson::Array)
		{
			return RedactArray(Redactor, Value->AsArray(), Depth);
		}
		return ERedactWalk::Unchanged;
	}
}

const TCHAR* LexToString(ETrafficKind Kind)
{
	const int32 Index = static_cast<int32>(Kind);
	if (Index >= 0 && Index < static_cast<int32>(UE_ARRAY_COUNT(ZizevaProtoTrafficPrivate::KindNames)))
	{
		return ZizevaProtoTrafficPrivate::KindNames[Index];
	}
	return TEXT("Unknown");
}

// ---------------------------------------------------------------------------------------------------------
// FTrafficRedactor

FTrafficRedactor::FTrafficRedactor()
{
	for (const TCHAR* Name : ZizevaProtoTrafficPrivate::DefaultRedactedNames)
	{
		RedactedNames.Add(FString(Name));
	}
}

void FTrafficRedactor::SetRedactedNames(const TArray<FString>& Names)
{
	RedactedNames.Empty();
	for (const FString& Name : Names)
	{
		AddRedactedName(Name);
	}
}

void FTrafficRedactor::AddRedactedName(const FString& Name)
{
	RedactedNames.Add(Name.ToLower());
}

bool FTrafficRedactor::IsRedacted(FStringView Name) const
{
	return RedactedNames.Contains(FString(Name));
}

FString FTrafficRedactor::RedactHeaderValue(const FString& Name, const FString& Value) const
{
	return IsRedacted(Name) ? FString(RedactedPlaceholder()) : Value;
}

const TCHAR* FTrafficRedactor::RedactedPlaceholder()
{
	return TEXT("[REDACTED]");
}

FString FTrafficRedactor::RedactJson(const FString& Json) const
{
	using namespace ZizevaProtoTrafficPrivate;

	if (Json.IsEmpty() || RedactedNames.Num() == 0)
	{
		return Json;
	}

	// Most payloads mention no credential name at all; those pass without being parsed.
	bool bMentionsName = false;
	for (const FString& Name : RedactedNames)
	{
		if (Json.Contains(Name, ESearchCase::IgnoreCase))
		{
			bMentionsName = true;
			break;
		}
	}
	if (!bMentionsName)
	{
		return Json;
	}

	TSharedPtr<FJsonValue> Root;
	const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Json);
	if (!FJsonSerializer::Deserialize(Reader, Root) || !Root.IsValid())
	{
		// A name occurs in text that cannot be read as JSON: there is no way to tell where a credential
		// in it would begin or end, so none of it is kept.
		return FString(RedactedPlaceholder());
	}
	if (Root->Type != EJson::Object && Root->Type != EJson::Array)
	{
		// A lone string, number or literal has no member names; a name inside a string value is just text.
		return Json;
	}

	const ERedactWalk Walk = RedactValue(*this, Root, 0);
	if (Walk == ERedactWalk::Unchanged)
	{
		return Json;
	}
	if (Walk == ERedactWalk::TooDeep)
	{
		return FString(RedactedPlaceholder());
	}

	FString Out;
	const TSharedRef<TJsonWriter<TCHAR>> Writer = TJsonWriterFactory<TCHAR>::Create(&Out);
	bool bWritten = false;
	if (Root->Type == EJson::Object)
	{
		bWritten = FJsonSerializer::Serialize(Root->AsObject().ToSharedRef(), Writer);
	}
	else
	{
		bWritten = FJsonSerializer::Serialize(Root->AsArray(), Writer);
	}
	if (!bWritten)
	{
		return FString(RedactedPlaceholder());
	}
	Out.TrimEndInline();
	return Out;
}

// ---------------------------------------------------------------------------------------------------------
// FTrafficRecorder

FTrafficRecorder::FTrafficRecorder(int32 InCapacity)
	: CapacityValue(InCapacity >= 1 ? InCapacity : 1)
{
	Ring.Reserve(FMath::Min(CapacityValue, 1024));
}

void FTrafficRecorder::Add(FTrafficRecord Record)
{
	FTrafficRecord Stored;
	{
		FScopeLock ScopeLock(&Lock);
		if (!bEnabled)
		{
			return;
		}
		Record.Id = NextId++;
		if (Ring.Num() < CapacityValue)
		{
			Ring.Add(MoveTemp(Record));
			Stored = Ring.Last();
		}
		else
		{
			Ring[Head] = MoveTemp(Record);
			Stored = Ring[Head];
			Head = (Head + 1) % CapacityValue;
		}
	}
	OnRecordAdded.Broadcast(Stored);
}

void FTrafficRecorder::Clear()
{
	FScopeLock ScopeLock(&Lock);
	Ring.Reset();
	Head = 0;
	++ClearCountValue;
}

void FTrafficRecorder::SetEnabled(bool bInEnabled)
{
	FScopeLock ScopeLock(&Lock);
	bEnabled = bInEnabled;
}

bool FTrafficRecorder::IsEnabled() const
{
	FScopeLock ScopeLock(&Lock);
	return bEnabled;
}

int32 FTrafficRecorder::Num() const
{
	FScopeLock ScopeLock(&Lock);
	return Ring.Num();
}

uint64 FTrafficRecorder::LastRecordId() const
{
	FScopeLock ScopeLock(&Lock);
	return NextId - 1;
}

uint64 FTrafficRecorder::ClearCount() const
{
	FScopeLock ScopeLock(&Lock);
	return ClearCountValue;
}

TArray<FTrafficRecord> FTrafficRecorder::Snapshot() const
{
	TArray<FTrafficRecord> Out;
	FScopeLock ScopeLock(&Lock);
	CopyOrderedLocked(Out);
	return Out;
}

TArray<FTrafficRecord> FTrafficRecorder::CopyRecordsSince(uint64 SinceId) const
{
	TArray<FTrafficRecord> Out;
	FScopeLock ScopeLock(&Lock);
	const int32 Count = Ring.Num();
	const bool bFull = Count >= CapacityValue;
	auto RecordAt = [this, bFull](int32 Index) -> const FTrafficRecord&
	{
		return Ring[bFull ? (Index + Head) % CapacityValue : Index];
	};

	// Walk back from the newest to the first record at or below SinceId, then copy oldest first.
	int32 First = Count;
	while (First > 0 && RecordAt(First - 1).Id > SinceId)
	{
		--First;
	}
	Out.Reserve(Count - First);
	for (int32 Index = First; Index < Count; ++Index)
	{
		Out.Add(RecordAt(Index));
	}
	return Out;
}

void FTrafficRecorder::CopyOrderedLocked(TArray<FTrafficRecord>& Out) const
{
	Out.Reset();
	const int32 Count = Ring.Num();
	Out.Reserve(Count);
	if (Count < CapacityValue)
	{
		Out.Append(Ring);
		return;
	}
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Out.Add(Ring[(Head + Index) % CapacityValue]);
	}
}

// ---------------------------------------------------------------------------------------------------------
// FProtoTrafficHub

FProtoTrafficHub& FProtoTrafficHub::Get()
{
	static FProtoTrafficHub Hub;
	return Hub;
}

FProtoTrafficHub::FProtoTrafficHub()
	: RecorderValue(10000)
{
}

FProtoTrafficHub::~FProtoTrafficHub() = default;

void FProtoTrafficHub::Emit(FTrafficRecord Record)
{
	// Masked before anything else sees the record: sinks, the recorder and its listeners only ever get
	// the redacted payload.
	Record.Payload = RecorderValue.Redactor().RedactJson(Record.Payload);

	TArray<TDelegate<void(FTrafficRecord)>> SinksCopy;
	{
		FScopeLock ScopeLock(&SinkLock);
		SinksCopy.Reserve(Sinks.Num());
		for (const TPair<FDelegateHandle, TDelegate<void(FTrafficRecord)>>& Pair : Sinks)
		{
			SinksCopy.Add(Pair.Value);
		}
	}
	for (const TDelegate<void(FTrafficRecord)>& Sink : SinksCopy)
	{
		Sink.ExecuteIfBound(Record);
	}

	RecorderValue.Add(MoveTemp(Record));
}

FDelegateHandle FProtoTrafficHub::AddSink(TDelegate<void(FTrafficRecord)> Sink)
{
	const FDelegateHandle Handle(FDelegateHandle::GenerateNewHandle);
	FScopeLock ScopeLock(&SinkLock);
	Sinks.Emplace(Handle, MoveTemp(Sink));
	return Handle;
}

void FProtoTrafficHub::RemoveSink(FDelegateHandle Handle)
{
	FScopeLock ScopeLock(&SinkLock);
	Sinks.RemoveAll([&Handle](const TPair<FDelegateHandle, TDelegate<void(FTrafficRecord)>>& Pair)
	{
		return Pair.Key == Handle;
	});
}
