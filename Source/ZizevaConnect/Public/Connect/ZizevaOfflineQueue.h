// The offline queue of a transport: calls parked while the transport is offline, as three callbacks each,
// in a bounded list with a policy for what a full queue drops.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaOfflineQueue.generated.h"

/** One parked call. Unbound functions are not called; an unbound IsAlive counts as alive. */
struct FOfflineQueueEntry
{
	/** Sends the parked call again. */
	TFunction<void()> Replay;
	/** Tells the parked call that the queue dropped it. */
	TFunction<void()> OnDropped;
	/** False once the call no longer needs to be sent. */
	TFunction<bool()> IsAlive;
};

/** What a full offline queue drops. */
UENUM(BlueprintType)
enum class EZizevaOfflineDropPolicy : uint8
{
	/** Queue full -> drop the OLDEST queued entry to admit the new one (default). */
	DropOldest = 0,
	/** Queue full -> reject the NEW entry (the just-arrived call is dropped). */
	DropNewest = 1,
};

class ZIZEVACONNECT_API FConnectOfflineQueue
{
public:
	FConnectOfflineQueue() = default;

	/** Stores the entry; false when the policy rejected it (its OnDropped has then run). */
	bool Enqueue(FOfflineQueueEntry Entry);

	/** Empties the queue, then replays the entries that are still alive, oldest first. */
	void Flush();

	/** Empties the queue, telling every entry (oldest first, dead ones too) that it was dropped. */
	void DropAll();

	/** The number of stored entries, dead ones included. */
	int32 Num() const { return Entries.Num(); }

	int32 GetMaxSize() const { return MaxSize; }

	/** Stores the larger of the value and 1; removes nothing. */
	void SetMaxSize(int32 InMaxSize);

	EZizevaOfflineDropPolicy GetDropPolicy() const { return DropPolicy; }
	void SetDropPolicy(EZizevaOfflineDropPolicy InPolicy) { DropPolicy = InPolicy; }

private:
	/** Removes the entries that are no longer alive, without calling them. */
	void PruneDead();

	/** Oldest first. */
	TArray<FOfflineQueueEntry> Entries;
	int32 MaxSize = 64;
	EZizevaOfflineDropPolicy DropPolicy = EZizevaOfflineDropPolicy::DropOldest;
};
