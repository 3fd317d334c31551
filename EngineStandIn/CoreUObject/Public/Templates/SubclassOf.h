// TSubclassOf<T>: a class that is T's class or derived from it (null otherwise).
#pragma once

#include "UObject/Class.h"
#include "UObject/Object.h"

template <class T>
class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(std::nullptr_t) {}

	/** A class that is not T or derived from it reads as null. */
	TSubclassOf(UClass* From)
		: Class(From)
	{
	}

	template <class U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
	TSubclassOf(const TSubclassOf<U>& From)
		: Class(*From)
	{
	}

	TSubclassOf& operator=(UClass* From)
	{
		Class = From;
		return *this;
	}

	/** The class, or null when it is not T's class or derived from it. */
	UClass* Get() const { return Class && Class->IsChildOf(T::StaticClass()) ? Class : nullptr; }
	UClass* operator*() const { return Get(); }
	UClass* operator->() const { return Get(); }
	operator UClass*() const { return Get(); }

	/** The class default object, as T. */
	T* GetDefaultObject() const
	{
		UClass* Result = Get();
		return Result ? (T*)Result->GetDefaultObject() : nullptr;
	}

	friend bool operator==(const TSubclassOf& A, const TSubclassOf& B) { return A.Get() == B.Get(); }
	friend uint32 GetTypeHash(const TSubclassOf& Value) { return GetTypeHash((const void*)Value.Get()); }

private:
	UClass* Class = nullptr;
};
