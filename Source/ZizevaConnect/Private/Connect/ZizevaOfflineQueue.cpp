#include "Connect/ZizevaOfflineQueue.h"

namespace
{
	bool IsEntryAlive(const FOfflineQueueEntry& Entry)
	{
		return !Entry.IsAlive || Entry.IsAlive();
	}
}

void FConnectOfflineQueue::PruneDead()
{
	if (Entries.Num() == 0)
	{
		return;
	}
	TArray<FOfflineQueueEntry> Taken = MoveTemp(Entries);
	Entries.Reset();
	for (FOfflineQueueEntry& Entry : Taken)
	{
		if (IsEntryAlive(Entry))
		{
			Entries.Add(MoveTemp(Entry));
		}
	}
}

bool FConnectOfflineQueue::Enqueue(FOfflineQueueEntry Entry)
{
	PruneDead();
	if (Entries.Num() >= MaxSize)
	{
		if (DropPolicy == EZizevaOfflineDropPolicy::DropNewest)
		{
			if (Entry.OnDropped)
			{
				Entry.OnDropped();
			}
			return false;
		}
		FOfflineQueueEntry Oldest = MoveTemp(Entries[0]);
		Entries.RemoveAt(0);
		if (Oldest.OnDropped)
		{
			Oldest.OnDropped();
		}
	}
	Entries.Add(MoveTemp(Entry));
	return true;
}

void FConnectOfflineQueue::Flush()
{
	TArray<FOfflineQueueEntry> Taken = MoveTemp(Entries);
	Entries.Reset();
	for (FOfflineQueueEntry& Entry : Taken)
	{
		if (Entry.IsAlive && !Entry.IsAlive())
		{
			continue;
		}
		if (Entry.Replay)
		{
			Entry.Replay();
		}
	}
}

void FConnectOfflineQueue::DropAll()
{
	while (Entries.Num() > 0)
	{
		FOfflineQueueEntry Head = MoveTemp(Entries[0]);
		Entries.RemoveAt(0);
		if (Head.OnDropped)
		{
			Head.OnDropped();
		}
	}
}

void FConnectOfflineQueue::SetMaxSize(int32 InMaxSize)
{
	MaxSize = FMath::Max(InMaxSize, 1);
}
