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

	/**
	 * Walks JSON text once, token by token, without building a tree. In its reading pass it checks the
	 * syntax (one object or array, RFC 8259) and notes whether any member is named by the redactor; in its
	 * writing pass it writes the same document in the pretty form, every such member's value replaced by the
	 * placeholder. Nesting is bounded, so the walk's recursion is too.
	 */
	class FRedactWalk
	{
	public:
		enum class EResult : uint8
		{
			Valid,
			Invalid,
			TooDeep,
		};

		FRedactWalk(const FTrafficRedactor& InRedactor, int32 InLongestName, const FString& Text, TJsonWriter<TCHAR>* InWriter)
			: Redactor(InRedactor)
			, LongestName(InLongestName)
			, Ptr(*Text)
			, End(*Text + Text.Len())
			, Writer(InWriter)
		{
		}

		EResult Run()
		{
			SkipSpace();
			if (Ptr == End || (*Ptr != TEXT('{') && *Ptr != TEXT('[')))
			{
				// The engine's reader takes only an object or an array as a whole document.
				return EResult::Invalid;
			}
			if (!Value(nullptr, 0))
			{
				return Result;
			}
			SkipSpace();
			return Ptr == End ? EResult::Valid : EResult::Invalid;
		}

		/** Whether the reading pass met a member to mask. */
		bool bMasks = false;

	private:
		bool Fail(EResult InResult)
		{
			Result = InResult;
			return false;
		}

		void SkipSpace()
		{
			while (Ptr != End && (*Ptr == TEXT(' ') || *Ptr == TEXT('\t') || *Ptr == TEXT('\n') || *Ptr == TEXT('\r')))
			{
				++Ptr;
			}
		}

		static int32 HexDigit(TCHAR C)
		{
			if (C >= TEXT('0') && C <= TEXT('9'))
			{
				return C - TEXT('0');
			}
			if (C >= TEXT('a') && C <= TEXT('f'))
			{
				return C - TEXT('a') + 10;
			}
			if (C >= TEXT('A') && C <= TEXT('F'))
			{
				return C - TEXT('A') + 10;
			}
			return -1;
		}

		/**
		 * Reads the string at Ptr (at its opening quote). Decodes it into Out when given; into Name (a member
		 * name to look up) while it is no longer than the longest redacted name.
		 */
		bool String(FString* Out, bool bIsName)
		{
			++Ptr;
			NameLength = 0;
			bool bNameFits = bIsName;
			auto Put = [&](TCHAR C)
			{
				if (Out)
				{
					Out->AppendChar(C);
				}
				if (bNameFits)
				{
					if (NameLength < LongestName && NameLength < MaxNameBuffer)
					{
						Name[NameLength++] = C;
					}
					else
					{
						bNameFits = false;
					}
				}
			};
			while (Ptr != End)
			{
				const TCHAR C = *Ptr++;
				if (C == TEXT('"'))
				{
					if (bIsName && !bNameFits)
					{
						NameLength = -1;
					}
					return true;
				}
				if (static_cast<uint32>(C) < 0x20)
				{
					return Fail(EResult::Invalid);
				}
				if (C != TEXT('\\'))
				{
					Put(C);
					continue;
				}
				if (Ptr == End)
				{
					break;
				}
				const TCHAR Escape = *Ptr++;
				switch (Escape)
				{
				case TEXT('"'): Put(TEXT('"')); break;
				case TEXT('\\'): Put(TEXT('\\')); break;
				case TEXT('/'): Put(TEXT('/')); break;
				case TEXT('b'): Put(TEXT('\b')); break;
				case TEXT('f'): Put(TEXT('\f')); break;
				case TEXT('n'): Put(TEXT('\n')); break;
				case TEXT('r'): Put(TEXT('\r')); break;
				case TEXT('t'): Put(TEXT('\t')); break;
				case TEXT('u'):
				{
					if (End - Ptr < 4)
					{
						return Fail(EResult::Invalid);
					}
					uint32 Unit = 0;
					for (int32 Index = 0; Index < 4; ++Index)
					{
						const int32 Digit = HexDigit(Ptr[Index]);
						if (Digit < 0)
						{
							return Fail(EResult::Invalid);
						}
						Unit = (Unit << 4) | static_cast<uint32>(Digit);
					}
					Ptr += 4;
					// TCHAR is UTF-16: an escaped surrogate pair arrives as its two units.
					Put(static_cast<TCHAR>(Unit));
					break;
				}
				default:
					return Fail(EResult::Invalid);
				}
			}
			return Fail(EResult::Invalid);
		}

		bool Digits()
		{
			const TCHAR* Start = Ptr;
			while (Ptr != End && *Ptr >= TEXT('0') && *Ptr <= TEXT('9'))
			{
				++Ptr;
			}
			return Ptr != Start;
		}

		bool Number()
		{
			const TCHAR* Start = Ptr;
			if (*Ptr == TEXT('-'))
			{
				++Ptr;
			}
			if (Ptr != End && *Ptr == TEXT('0'))
			{
				++Ptr;
			}
			else if (!Digits())
			{
				return Fail(EResult::Invalid);
			}
			if (Ptr != End && *Ptr == TEXT('.'))
			{
				++Ptr;
				if (!Digits())
				{
					return Fail(EResult::Invalid);
				}
			}
			if (Ptr != End && (*Ptr == TEXT('e') || *Ptr == TEXT('E')))
			{
				++Ptr;
				if (Ptr != End && (*Ptr == TEXT('+') || *Ptr == TEXT('-')))
				{
					++Ptr;
				}
				if (!Digits())
				{
					return Fail(EResult::Invalid);
				}
			}
			if (Writer)
			{
				// The number is written as it stood, so no digit of it is lost.
				const FStringView Text(Start, static_cast<int32>(Ptr - Start));
				Identifier ? Writer->WriteRawJSONValue(*Identifier, Text) : Writer->WriteRawJSONValue(Text);
			}
			return true;
		}

		bool Literal(const TCHAR* Text, int32 Length)
		{
			if (End - Ptr < Length || FCString::Strncmp(Ptr, Text, Length) != 0)
			{
				return Fail(EResult::Invalid);
			}
			Ptr += Length;
			return true;
		}

		/** Whether the member name just read is one the redactor masks. */
		bool NameIsRedacted() const
		{
			return NameLength >= 0 && Redactor.IsRedacted(FStringView(Name, NameLength));
		}

		/** One value; a member's when MemberName is given, else an array element or the document. */
		bool Value(const FString* MemberName, int32 Depth)
		{
			Identifier = MemberName;
			SkipSpace();
			if (Ptr == End)
			{
				return Fail(EResult::Invalid);
			}
			switch (*Ptr)
			{
			case TEXT('{'):
				return Container(MemberName, Depth + 1, true);
			case TEXT('['):
				return Container(MemberName, Depth + 1, false);
			case TEXT('"'):
			{
				if (!Writer)
				{
					return String(nullptr, false);
				}
				FString Text;
				if (!String(&Text, false))
				{
					return false;
				}
				MemberName ? Writer->WriteValue(*MemberName, Text) : Writer->WriteValue(Text);
				return true;
			}
			case TEXT('t'):
				if (!Literal(TEXT("true"), 4))
				{
					return false;
				}
				if (Writer)
				{
					MemberName ? Writer->WriteValue(*MemberName, true) : Writer->WriteValue(true);
				}
				return true;
			case TEXT('f'):
				if (!Literal(TEXT("false"), 5))
				{
					return false;
				}
				if (Writer)
				{
					MemberName ? Writer->WriteValue(*MemberName, false) : Writer->WriteValue(false);
				}
				return true;
			case TEXT('n'):
				if (!Literal(TEXT("null"), 4))
				{
					return false;
				}
				if (Writer)
				{
					MemberName ? Writer->WriteNull(*MemberName) : Writer->WriteNull();
				}
				return true;
			default:
				if (*Ptr == TEXT('-') || (*Ptr >= TEXT('0') && *Ptr <= TEXT('9')))
				{
					return Number();
				}
				return Fail(EResult::Invalid);
			}
		}

		/** An object or an array (bObject), its members or elements, and its end. */
		bool Container(const FString* MemberName, int32 Depth, bool bObject)
		{
			if (Depth > MaxRedactDepth)
			{
				return Fail(EResult::TooDeep);
			}
			const TCHAR Close = bObject ? TEXT('}') : TEXT(']');
			if (Writer)
			{
				if (bObject)
				{
					MemberName ? Writer->WriteObjectStart(*MemberName) : Writer->WriteObjectStart();
				}
				else
				{
					MemberName ? Writer->WriteArrayStart(*MemberName) : Writer->WriteArrayStart();
				}
			}
			++Ptr;
			SkipSpace();
			bool bClosed = Ptr != End && *Ptr == Close;
			FString Key;
			while (!bClosed)
			{
				if (!(bObject ? Member(Key, Depth) : Value(nullptr, Depth)))
				{
					return false;
				}
				SkipSpace();
				if (Ptr == End || (*Ptr != TEXT(',') && *Ptr != Close))
				{
					return Fail(EResult::Invalid);
				}
				bClosed = *Ptr == Close;
				if (!bClosed)
				{
					++Ptr;
					SkipSpace();
				}
			}
			++Ptr;
			if (Writer)
			{
				bObject ? Writer->WriteObjectEnd() : Writer->WriteArrayEnd();
			}
			return true;
		}

		/** One member of an object: its name, and its value or, for a redacted name, the placeholder. */
		bool Member(FString& Key, int32 Depth)
		{
			if (Ptr == End || *Ptr != TEXT('"'))
			{
				return Fail(EResult::Invalid);
			}
			Key.Reset();
			if (!String(Writer ? &Key : nullptr, true))
			{
				return false;
			}
			const bool bMasked = NameIsRedacted();
			bMasks |= bMasked;
			SkipSpace();
			if (Ptr == End || *Ptr != TEXT(':'))
			{
				return Fail(EResult::Invalid);
			}
			++Ptr;
			if (!bMasked || !Writer)
			{
				return Value(&Key, Depth);
			}
			// Whatever the value was (text, number, object), it becomes the placeholder text in place; it is
			// still read, for its syntax, but not written.
			Writer->WriteValue(Key, FTrafficRedactor::RedactedPlaceholder());
			TJsonWriter<TCHAR>* Kept = Writer;
			Writer = nullptr;
			const bool bRead = Value(nullptr, Depth);
			Writer = Kept;
			return bRead;
		}

		static constexpr int32 MaxNameBuffer = 64;

		const FTrafficRedactor& Redactor;
		const int32 LongestName;
		const TCHAR* Ptr;
		const TCHAR* const End;
		TJsonWriter<TCHAR>* Writer;
		/** The member name of the scalar being written, or null. */
		const FString* Identifier = nullptr;
		EResult Result = EResult::Invalid;
		/** The last member name read, when it may be a redacted one; NameLength -1 when it is longer. */
		TCHAR Name[MaxNameBuffer];
		int32 NameLength = 0;
	};

	/** Whether any name of the set occurs anywhere in Text, ignoring case. */
	static bool MentionsAnyName(const TSet<FString>& Names, const FString& Text)
	{
		for (const FString& Name : Names)
		{
			if (Text.Contains(Name, ESearchCase::IgnoreCase))
			{
				return true;
			}
		}
		return false;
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
		AddRedactedName(FString(Name));
	}
}

void FTrafficRedactor::SetRedactedNames(const TArray<FString>& Names)
{
	RedactedNames.Empty();
	LongestName = 0;
	for (const FString& Name : Names)
	{
		AddRedactedName(Name);
	}
}

void FTrafficRedactor::AddRedactedName(const FString& Name)
{
	RedactedNames.Add(Name.ToLower());
	LongestName = FMath::Max(LongestName, Name.Len());
}

bool FTrafficRedactor::IsRedacted(FStringView Name) const
{
	// Called for every member name of every payload: compared in place, without making a string of it.
	if (Name.Len() > LongestName)
	{
		return false;
	}
	for (const FString& Redacted : RedactedNames)
	{
		if (Redacted.Len() == Name.Len() && FCString::Strnicmp(*Redacted, Name.GetData(), Name.Len()) == 0)
		{
			return true;
		}
	}
	return false;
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

	FRedactWalk Read(*this, LongestName, Json, nullptr);
	const FRedactWalk::EResult Result = Read.Run();
	if (Result != FRedactWalk::EResult::Valid)
	{
		// Text that cannot be read as one JSON document (or nests too deeply to walk) gives no way to tell
		// where a credential in it would begin or end: if it mentions a name at all, none of it is kept.
		return MentionsAnyName(RedactedNames, Json) ? FString(RedactedPlaceholder()) : Json;
	}
	if (!Read.bMasks)
	{
		return Json;
	}

	FString Out;
	{
		const TSharedRef<TJsonWriter<TCHAR>> Writer = TJsonWriterFactory<TCHAR>::Create(&Out);
		FRedactWalk Write(*this, LongestName, Json, &Writer.Get());
		if (Write.Run() != FRedactWalk::EResult::Valid || !Writer->Close())
		{
			return FString(RedactedPlaceholder());
		}
	}
	Out.TrimEndInline();
	return Out;
}

void FTrafficRedactor::FinishRecord(FTrafficRecord& Record) const
{
	Record.RenderWirePayload();
	Record.Payload = RedactJson(Record.Payload);
}

void FTrafficRecord::RenderWirePayload()
{
	if (!WirePayload.IsValid())
	{
		return;
	}
	const TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> Wire = MoveTemp(WirePayload);
	WirePayload.Reset();
	Payload = Wire->Render ? Wire->Render(*Wire, MessageType) : FString();
	if (Wire->bSizeIsTextLength)
	{
		SizeBytes = Payload.Len();
	}
}

// ---------------------------------------------------------------------------------------------------------
// FTrafficRecorder

FTrafficRecorder::FTrafficRecorder(int32 InCapacity, int64 InMaxPayloadBytes)
	: CapacityValue(InCapacity >= 1 ? InCapacity : 1)
	, MaxPayloadBytes(FMath::Max<int64>(InMaxPayloadBytes, 0))
{
	Ring.Reserve(FMath::Min(CapacityValue, 1024));
}

namespace
{
	/** What a record's payload holds in memory: its wire bytes and its text. */
	int64 PayloadSize(const FTrafficRecord& Record)
	{
		return (Record.WirePayload.IsValid() ? int64(Record.WirePayload->Bytes.Num()) : 0) + int64(Record.Payload.Len()) * int64(sizeof(TCHAR));
	}

	void DropPayload(FTrafficRecord& Record)
	{
		Record.WirePayload.Reset();
		Record.Payload.Empty();
	}
}

void FTrafficRecorder::KeepPayloadsWithinBoundLocked(const FTrafficRecord& Stored)
{
	KeptPayloadBytes += PayloadSize(Stored);
	if (KeptPayloadBytes <= MaxPayloadBytes)
	{
		return;
	}
	// Kept records have consecutive ids, oldest first from the head once the ring is full.
	const int32 Count = Ring.Num();
	const bool bFull = Count >= CapacityValue;
	const uint64 OldestId = Ring[bFull ? Head : 0].Id;
	PayloadFloorId = FMath::Max(PayloadFloorId, OldestId);
	while (KeptPayloadBytes > MaxPayloadBytes && PayloadFloorId < Stored.Id)
	{
		const int32 Position = int32(PayloadFloorId - OldestId);
		FTrafficRecord& Oldest = Ring[bFull ? (Head + Position) % CapacityValue : Position];
		KeptPayloadBytes -= PayloadSize(Oldest);
		DropPayload(Oldest);
		++PayloadFloorId;
	}
}

void FTrafficRecorder::Add(FTrafficRecord Record)
{
	// Listeners receive a copy with the payload rendered; without listeners nothing is copied or rendered.
	const bool bListened = OnRecordAdded.IsBound();
	TOptional<FTrafficRecord> Stored;
	{
		FScopeLock ScopeLock(&Lock);
		if (!bEnabled)
		{
			return;
		}
		Record.Id = NextId++;
		FTrafficRecord* Slot = nullptr;
		if (Ring.Num() < CapacityValue)
		{
			Slot = &Ring.Add_GetRef(MoveTemp(Record));
		}
		else
		{
			Slot = &Ring[Head];
			KeptPayloadBytes -= PayloadSize(*Slot);
			*Slot = MoveTemp(Record);
			Head = (Head + 1) % CapacityValue;
		}
		KeepPayloadsWithinBoundLocked(*Slot);
		if (bListened)
		{
			Stored.Emplace(*Slot);
		}
	}
	if (Stored.IsSet())
	{
		if (Stored->WirePayload.IsValid())
		{
			RedactorValue.FinishRecord(Stored.GetValue());
		}
		OnRecordAdded.Broadcast(Stored.GetValue());
	}
}

namespace
{
	/** Record at its defaults, stamped now; its text is emptied by assignment, which keeps the buffers it had. */
	void ResetKeepingBuffers(FTrafficRecord& Record)
	{
		static const FTrafficRecord Defaults;
		Record = Defaults;
		Record.Timestamp = FDateTime::UtcNow();
	}
}

void FTrafficRecorder::AddInPlace(TFunctionRef<void(FTrafficRecord&)> Fill)
{
	const bool bListened = OnRecordAdded.IsBound();
	TOptional<FTrafficRecord> Stored;
	{
		FScopeLock ScopeLock(&Lock);
		if (!bEnabled)
		{
			return;
		}
		FTrafficRecord* Slot = nullptr;
		if (Ring.Num() < CapacityValue)
		{
			Slot = &Ring.AddDefaulted_GetRef();
		}
		else
		{
			Slot = &Ring[Head];
			Head = (Head + 1) % CapacityValue;
			KeptPayloadBytes -= PayloadSize(*Slot);
			ResetKeepingBuffers(*Slot);
		}
		Fill(*Slot);
		Slot->Id = NextId++;
		if (!Slot->WirePayload.IsValid() && !Slot->Payload.IsEmpty())
		{
			Slot->Payload = RedactorValue.RedactJson(Slot->Payload);
		}
		KeepPayloadsWithinBoundLocked(*Slot);
		if (bListened)
		{
			Stored.Emplace(*Slot);
		}
	}
	if (Stored.IsSet())
	{
		if (Stored->WirePayload.IsValid())
		{
			RedactorValue.FinishRecord(Stored.GetValue());
		}
		OnRecordAdded.Broadcast(Stored.GetValue());
	}
}

void FTrafficRecorder::Clear()
{
	FScopeLock ScopeLock(&Lock);
	Ring.Reset();
	Head = 0;
	KeptPayloadBytes = 0;
	PayloadFloorId = NextId;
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

int64 FTrafficRecorder::PayloadBytes() const
{
	FScopeLock ScopeLock(&Lock);
	return KeptPayloadBytes;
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
	{
		FScopeLock ScopeLock(&Lock);
		CopyOrderedLocked(Out);
	}
	FinishCopies(Out);
	return Out;
}

void FTrafficRecorder::FinishCopies(TArray<FTrafficRecord>& Copies) const
{
	for (FTrafficRecord& Copy : Copies)
	{
		if (Copy.WirePayload.IsValid())
		{
			RedactorValue.FinishRecord(Copy);
		}
	}
}

TArray<FTrafficRecord> FTrafficRecorder::CopyRecordsSince(uint64 SinceId) const
{
	TArray<FTrafficRecord> Out;
	{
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
	}
	FinishCopies(Out);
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
	const FTrafficRedactor& Redactor = RecorderValue.Redactor();
	// Masked before anything else sees the record: sinks, the recorder and its listeners only ever get
	// the redacted payload. A payload still in its wire encoding is masked when it is rendered.
	if (!Record.WirePayload.IsValid())
	{
		Record.Payload = Redactor.RedactJson(Record.Payload);
	}

	TArray<TDelegate<void(FTrafficRecord)>> SinksCopy;
	{
		FScopeLock ScopeLock(&SinkLock);
		SinksCopy.Reserve(Sinks.Num());
		for (const TPair<FDelegateHandle, TDelegate<void(FTrafficRecord)>>& Pair : Sinks)
		{
			SinksCopy.Add(Pair.Value);
		}
	}
	if (SinksCopy.Num() > 0)
	{
		// The sinks receive the record now, so its payload is rendered now, once for all of them and the recorder.
		if (Record.WirePayload.IsValid())
		{
			Redactor.FinishRecord(Record);
		}
		for (const TDelegate<void(FTrafficRecord)>& Sink : SinksCopy)
		{
			Sink.ExecuteIfBound(Record);
		}
	}

	RecorderValue.Add(MoveTemp(Record));
}

void FProtoTrafficHub::EmitInPlace(TFunctionRef<void(FTrafficRecord&)> Fill)
{
	bool bHasSinks = false;
	{
		FScopeLock ScopeLock(&SinkLock);
		bHasSinks = Sinks.Num() > 0;
	}
	if (bHasSinks)
	{
		FTrafficRecord Record;
		Fill(Record);
		Emit(MoveTemp(Record));
		return;
	}
	RecorderValue.AddInPlace(Fill);
}

bool FProtoTrafficHub::IsCapturing() const
{
	if (RecorderValue.IsEnabled())
	{
		return true;
	}
	FScopeLock ScopeLock(&SinkLock);
	return Sinks.Num() > 0;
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
