// FWeakObjectPtr: a reference to an object that does not keep it alive and reads as null once the object
// is destroyed or marked as garbage. It holds the object's table index and serial number.
#pragma once

#include "CoreTypes.h"
#include "UObject/WeakObjectPtrTemplatesFwd.h"

#include <cstddef>

class UObject;

struct COREUOBJECT_API FWeakObjectPtr
{
	FWeakObjectPtr() = default;
	FWeakObjectPtr(std::nullptr_t) {}
	FWeakObjectPtr(const UObject* Object) { (*this) = Object; }
	FWeakObjectPtr(const FWeakObjectPtr&) = default;
	FWeakObjectPtr& operator=(const FWeakObjectPtr&) = default;

	void operator=(const UObject* Object);

	/** Two pointers are equal when they name the same object, or when neither names a live one. */
	bool operator==(const FWeakObjectPtr& Other) const
	{
		return (ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber) || (!IsValid() && !Other.IsValid());
	}
	bool operator!=(const FWeakObjectPtr& Other) const { return !(*this == Other); }

	void Reset()
	{
		ObjectIndex = INDEX_NONE;
		ObjectSerialNumber = 0;
	}

	/** The object, or null when it is gone or marked as garbage. */
	UObject* Get() const;
	UObject* Get(bool bEvenIfGarbage) const;
	UObject* GetEvenIfUnreachable() const;

	bool IsValid(bool bEvenIfGarbage, bool bThreadsafeTest = false) const;
	bool IsValid() const;
	/** Pointed at an object once, and that object is gone. */
	bool IsStale(bool bIncludingGarbage = true, bool bThreadsafeTest = false) const;
	/** Never pointed at an object (or was reset). */
	bool IsExplicitlyNull() const { return ObjectIndex == INDEX_NONE; }

	bool HasSameIndexAndSerialNumber(const FWeakObjectPtr& Other) const
	{
		return ObjectIndex == Other.ObjectIndex && ObjectSerialNumber == Other.ObjectSerialNumber;
	}

	uint32 GetTypeHash() const { return uint32(ObjectIndex) ^ uint32(ObjectSerialNumber); }
	friend uint32 GetTypeHash(const FWeakObjectPtr& WeakObjectPtr) { return WeakObjectPtr.GetTypeHash(); }

private:
	int32 ObjectIndex = INDEX_NONE;
	int32 ObjectSerialNumber = 0;
};
