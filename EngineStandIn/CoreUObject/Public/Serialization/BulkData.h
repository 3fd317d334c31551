// FByteBulkData: a block of bytes an asset keeps (a texture's mip), locked while it is read or written.
#pragma once

#include "CoreMinimal.h"

enum EBulkDataLockFlags : uint32
{
	LOCK_READ_ONLY = 1,
	LOCK_READ_WRITE = 2,
};

class COREUOBJECT_API FByteBulkData
{
public:
	/** The bytes, for as long as the lock holds. */
	void* Lock(uint32 LockFlags);
	const void* LockReadOnly() const;
	void Unlock() const;
	bool IsLocked() const { return bLocked; }
	/** Resizes the block while it is locked for writing; returns the bytes. */
	void* Realloc(int64 SizeInBytes);
	int64 GetBulkDataSize() const { return Bytes.Num(); }

private:
	TArray<uint8> Bytes;
	mutable bool bLocked = false;
};
