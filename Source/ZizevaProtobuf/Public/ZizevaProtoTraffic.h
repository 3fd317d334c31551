// In-memory capture of the plugin's protocol traffic for diagnosis: the record type, the redactor that
// masks credentials in record payloads, the numbered ring buffer and the process-wide hub producers emit to.
#pragma once

#include "CoreMinimal.h"
#include "HAL/CriticalSection.h"
#include "ZizevaProtoDesc.h"

/** The kind of a captured protocol message: 0-3 Connect, 4-14 Centrifuge. */
enum class ETrafficKind : uint8
{
	ConnectUnary = 0,
	ConnectStreamInit = 1,
	ConnectStreamMsg = 2,
	ConnectStreamEnd = 3,
	CentrifugePublication = 4,
	CentrifugePublishCmd = 5,
	CentrifugeHistory = 6,
	CentrifugePresence = 7,
	CentrifugePresenceStats = 8,
	CentrifugeSubscribe = 9,
	CentrifugeUnsubscribe = 10,
	CentrifugeJoin = 11,
	CentrifugeLeave = 12,
	CentrifugeRefresh = 13,
	CentrifugeReply = 14,
};

/** The enumerator's name; "Unknown" for any other value. */
ZIZEVAPROTOBUF_API const TCHAR* LexToString(ETrafficKind Kind);

struct FTrafficWirePayload;

/** Turns a payload kept in its wire encoding into JSON text; MessageType is the record's. */
using FTrafficPayloadRenderer = FString (*)(const FTrafficWirePayload& Payload, const FString& MessageType);

/**
 * A record's payload kept as the bytes that went over the wire, until someone receives the record: a sink,
 * a listener of the recorder, or a reader of the recorder's copies. Only then is it rendered into the
 * record's JSON text and redacted, so traffic that nobody reads costs one copy of its bytes.
 */
struct FTrafficWirePayload
{
	/** The message as encoded on the wire (before compression). */
	TArray<uint8> Bytes;
	EConnectWireFormat::Type Format = EConnectWireFormat::Proto;
	FTrafficPayloadRenderer Render = nullptr;
	/** The producer's own data for Render (for example the operations of the message's type). */
	const void* Context = nullptr;
	/** The record's SizeBytes is the length of the rendered JSON text, known once it is rendered. */
	bool bSizeIsTextLength = false;
};

/** One captured protocol message. */
struct FTrafficRecord
{
	/** Sequence number given by the recorder when it stores the record; 0 before that. */
	uint64 Id = 0;
	/** When the record was made, in UTC. */
	FDateTime Timestamp = FDateTime::UtcNow();
	/** False for a message the plugin sends, true for one it receives. */
	bool bIncoming = false;
	ETrafficKind Kind = ETrafficKind::ConnectUnary;
	/** The RPC path, or the channel or other target of a Centrifuge message. */
	FString Target;
	/** Full protobuf name of the message's type. */
	FString MessageType;
	/** Encoding of a Connect message body; Centrifuge records leave it at binary. */
	EConnectWireFormat::Type WireFormat = EConnectWireFormat::Proto;
	/** Size of the message as its producer counts it. */
	int32 SizeBytes = 0;
	/** 0 for success, otherwise the error code of a failed response or reply. */
	int32 Status = 0;
	FString ErrorMessage;
	/** Ties a response to its request. */
	FString CorrelationId;
	/** Milliseconds from request to response; -1 when not measured. */
	int32 LatencyMs = -1;
	/** The request body was sent gzip-compressed. */
	bool bCompressed = false;
	/** The message as JSON text; credentials in it are masked when the record is emitted. */
	FString Payload;
	/** Debug name of the transport or client that produced the record. */
	FString DebugName;
	/** "connect", "grpc-web" or "centrifuge". */
	FName ProtocolTag = FName(TEXT("connect"));
	/** The payload still in its wire encoding; rendered into Payload before anyone receives the record. */
	TSharedPtr<const FTrafficWirePayload, ESPMode::ThreadSafe> WirePayload;

	/** Renders WirePayload into Payload (and SizeBytes, for a text-length size) and drops it; redacts nothing. */
	ZIZEVAPROTOBUF_API void RenderWirePayload();
};

/**
 * Masks the values of credential members (names compared whole, ignoring case) in JSON payloads, at every
 * depth. Not locked: change the names only while nothing is being emitted.
 */
class ZIZEVAPROTOBUF_API FTrafficRedactor
{
public:
	/** Starts with the default credential names. */
	FTrafficRedactor();

	/** Replaces the set of names (stored lower-cased); an empty array turns redaction off. */
	void SetRedactedNames(const TArray<FString>& Names);

	/** Adds one name (stored lower-cased). */
	void AddRedactedName(const FString& Name);

	/** True when Name equals one of the names, ignoring case. */
	bool IsRedacted(FStringView Name) const;

	/** The placeholder for a redacted header name, else a copy of Value. */
	FString RedactHeaderValue(const FString& Name, const FString& Value) const;

	/**
	 * Json with the value of every member named by the set, at any depth, replaced by the placeholder and
	 * the result pretty-printed. Text in which no member is so named comes back unchanged. Text that mentions
	 * a name but cannot be read as JSON comes back as the placeholder alone, since no credential in it could
	 * be located. One pass reads the text; a second writes it only when something is masked.
	 */
	FString RedactJson(const FString& Json) const;

	/** Renders a record's wire payload, if it has one, and then redacts its payload. */
	void FinishRecord(FTrafficRecord& Record) const;

	/** "[REDACTED]". */
	static const TCHAR* RedactedPlaceholder();

private:
	/** Lower-cased names; FString set keys compare ignoring case. */
	TSet<FString> RedactedNames;
	/** The length of the longest name: longer member names are never looked up. */
	int32 LongestName = 0;
};

/** A bounded ring buffer of traffic records that numbers what it stores. All operations are thread-safe. */
class ZIZEVAPROTOBUF_API FTrafficRecorder
{
public:
	/** Broadcast with each stored record, on the storing thread, with no lock held. */
	TMulticastDelegate<void(const FTrafficRecord&)> OnRecordAdded;

	/** The payload bytes a recorder keeps by default: 64 MiB. */
	static constexpr int64 DefaultMaxPayloadBytes = int64(64) << 20;

	/**
	 * Capacity below 1 is raised to 1. The kept records' payloads (wire bytes or text) are bounded too: once
	 * they take more than MaxPayloadBytes, the oldest records lose their payloads (left empty) until they fit
	 * again; the newest record always keeps its own. Without that bound, large messages (a sync of thousands of
	 * markers is hundreds of kilobytes per send) would fill memory long before the ring is full.
	 */
	explicit FTrafficRecorder(int32 InCapacity = 10000, int64 InMaxPayloadBytes = DefaultMaxPayloadBytes);

	FTrafficRecorder(const FTrafficRecorder&) = delete;
	FTrafficRecorder& operator=(const FTrafficRecorder&) = delete;

	/** Numbers and stores the record while enabled, overwriting the oldest once full; drops it while disabled. */
	void Add(FTrafficRecord Record);

	/**
	 * Stores, as Add does, the record that Fill writes where it is kept: once the ring is full, over the oldest
	 * record, whose text buffers it reuses, so that a record that fits them costs no allocation. Fill receives
	 * the record at its defaults, stamped now; it runs under the recorder's lock and must only set fields. A
	 * payload it sets is redacted. Nothing runs while the recorder is disabled.
	 */
	void AddInPlace(TFunctionRef<void(FTrafficRecord&)> Fill);

	/** Drops every record; ids keep counting. */
	void Clear();

	void SetEnabled(bool bInEnabled);
	bool IsEnabled() const;

	/** The number of kept records. */
	int32 Num() const;
	/** The bytes of the payloads the kept records still hold. */
	int64 PayloadBytes() const;
	int32 Capacity() const { return CapacityValue; }

	/** The last id given out; 0 when none was. */
	uint64 LastRecordId() const;

	/** How many times the recorder was cleared. */
	uint64 ClearCount() const;

	/** Copies of the kept records, oldest first, with their payloads rendered and redacted. */
	TArray<FTrafficRecord> Snapshot() const;

	/** Copies of the kept records with an id above SinceId, oldest first, payloads rendered and redacted. */
	TArray<FTrafficRecord> CopyRecordsSince(uint64 SinceId) const;

	FTrafficRedactor& Redactor() { return RedactorValue; }
	const FTrafficRedactor& Redactor() const { return RedactorValue; }

private:
	void CopyOrderedLocked(TArray<FTrafficRecord>& Out) const;
	/** Renders and redacts the payloads of copies taken under the lock, after it is released. */
	void FinishCopies(TArray<FTrafficRecord>& Copies) const;
	/** Counts the stored record's payload and drops the oldest payloads past the bound; the lock is held. */
	void KeepPayloadsWithinBoundLocked(const FTrafficRecord& Stored);

	mutable FCriticalSection Lock;
	TArray<FTrafficRecord> Ring;
	int32 CapacityValue = 1;
	int64 MaxPayloadBytes = DefaultMaxPayloadBytes;
	/** Bytes of the payloads held by kept records. */
	int64 KeptPayloadBytes = 0;
	/** Records with a lower id have had their payloads dropped (or are gone). */
	uint64 PayloadFloorId = 1;
	int32 Head = 0;
	uint64 NextId = 1;
	uint64 ClearCountValue = 0;
	bool bEnabled = true;
	FTrafficRedactor RedactorValue;
};

/**
 * The process-wide traffic hub. Producers Emit every protocol message; the hub masks credentials in the
 * payload, then hands copies of the masked record to its sinks and stores it in its recorder.
 */
class ZIZEVAPROTOBUF_API FProtoTrafficHub
{
public:
	/** The one hub, made on first use from any thread. */
	static FProtoTrafficHub& Get();

	~FProtoTrafficHub();
	FProtoTrafficHub(const FProtoTrafficHub&) = delete;
	FProtoTrafficHub& operator=(const FProtoTrafficHub&) = delete;

	/**
	 * Redacts the record's payload, gives each sink a copy, then stores it. Any thread. A payload still in
	 * its wire encoding is rendered (and then redacted) only when a sink or a listener of the recorder will
	 * receive it now; the recorder keeps it encoded until its records are copied out.
	 */
	void Emit(FTrafficRecord Record);

	/**
	 * Emits the record that Fill writes, as Emit does. While no sink takes records it goes straight to the
	 * recorder's storage (FTrafficRecorder::AddInPlace), so that steady traffic costs no allocation for its
	 * records; Fill must only set fields.
	 */
	void EmitInPlace(TFunctionRef<void(FTrafficRecord&)> Fill);

	/** Whether an emitted record reaches anyone: an enabled recorder or a sink. Producers skip records otherwise. */
	bool IsCapturing() const;

	/** Adds a sink; it receives only redacted records. */
	FDelegateHandle AddSink(TDelegate<void(FTrafficRecord)> Sink);

	/** Removes the sink added with Handle; an unknown handle changes nothing. */
	void RemoveSink(FDelegateHandle Handle);

	FTrafficRecorder& Recorder() { return RecorderValue; }
	const FTrafficRecorder& Recorder() const { return RecorderValue; }

private:
	FProtoTrafficHub();

	FTrafficRecorder RecorderValue;
	mutable FCriticalSection SinkLock;
	TArray<TPair<FDelegateHandle, TDelegate<void(FTrafficRecord)>>> Sinks;
};
