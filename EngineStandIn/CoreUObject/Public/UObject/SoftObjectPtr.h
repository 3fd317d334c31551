// TSoftObjectPtr: a reference to an object by its path, resolved while the object is in memory and loaded on
// request; the object it was made from is remembered while it lives.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Casts.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/WeakObjectPtrTemplates.h"

template <class T = UObject>
struct TSoftObjectPtr
{
	TSoftObjectPtr() = default;
	TSoftObjectPtr(std::nullptr_t) {}
	template <class U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSoftObjectPtr(const U* Object)
		: ObjectPath(static_cast<const UObject*>(Object))
		, Cached(const_cast<UObject*>(static_cast<const UObject*>(Object)))
	{
	}
	explicit TSoftObjectPtr(const FSoftObjectPath& InObjectPath)
		: ObjectPath(InObjectPath)
	{
	}

	/** The object when it is in memory, else null. */
	T* Get() const
	{
		if (UObject* Object = Cached.Get())
		{
			return Cast<T>(Object);
		}
		return Cast<T>(ObjectPath.ResolveObject());
	}

	/** The object, loaded first when it is not in memory; null when it cannot be. */
	T* LoadSynchronous() const
	{
		if (T* Object = Get())
		{
			return Object;
		}
		return Cast<T>(ObjectPath.TryLoad());
	}

	bool IsNull() const { return ObjectPath.IsNull() && !Cached.IsValid(); }
	bool IsValid() const { return Get() != nullptr; }
	/** Names an object that is not in memory now. */
	bool IsPending() const { return !IsNull() && !IsValid(); }
	explicit operator bool() const { return IsValid(); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }

	const FSoftObjectPath& ToSoftObjectPath() const { return ObjectPath; }
	FString ToString() const { return ObjectPath.ToString(); }
	void Reset() { *this = TSoftObjectPtr(); }

	bool operator==(const TSoftObjectPtr& Other) const { return ObjectPath == Other.ObjectPath && Get() == Other.Get(); }
	bool operator!=(const TSoftObjectPtr& Other) const { return !(*this == Other); }

private:
	FSoftObjectPath ObjectPath;
	TWeakObjectPtr<UObject> Cached;
};
