#include "Serialization/BulkData.h"

void* FByteBulkData::Lock(uint32 LockFlags)
{
	check(!bLocked);
	bLocked = true;
	return Bytes.GetData();
}

const void* FByteBulkData::LockReadOnly() const
{
	check(!bLocked);
	bLocked = true;
	return Bytes.GetData();
}

void FByteBulkData::Unlock() const
{
	check(bLocked);
	bLocked = false;
}

void* FByteBulkData::Realloc(int64 SizeInBytes)
{
	check(bLocked);
	Bytes.SetNumZeroed((int32)SizeInBytes);
	return Bytes.GetData();
}
