// TObjectPtr<T>: the engine's object reference for reflected members; here a plain pointer.
#pragma once

#include "Containers/ContainersFwd.h"
#include "CoreTypes.h"
#include "Templates/TypeHash.h"

#include <cstddef>
#include <type_traits>

template <typename T>
class TObjectPtr
{
public:
	using ElementType = T;

	TObjectPtr() = default;
	TObjectPtr(const TObjectPtr&) = default;
	TObjectPtr& operator=(const TObjectPtr&) = default;
	TObjectPtr(std::nullptr_t) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(U* Object)
		: Ptr(Object)
	{
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr(const TObjectPtr<U>& Other)
		: Ptr(Other.Get())
	{
	}

	TObjectPtr& operator=(std::nullptr_t)
	{
		Ptr = nullptr;
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr& operator=(U* Object)
	{
		Ptr = Object;
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TObjectPtr& operator=(const TObjectPtr<U>& Other)
	{
		Ptr = Other.Get();
		return *this;
	}

	FORCEINLINE T* Get() const { return Ptr; }
	FORCEINLINE operator T*() const { return Ptr; }
	FORCEINLINE T* operator->() const { return Ptr; }
	FORCEINLINE T& operator*() const { return *Ptr; }
	FORCEINLINE explicit operator bool() const { return Ptr != nullptr; }
	FORCEINLINE bool IsNull() const { return Ptr == nullptr; }
	FORCEINLINE bool IsResolved() const { return true; }

	template <typename U>
	friend bool operator==(const TObjectPtr& A, const TObjectPtr<U>& B) { return (const void*)A.Get() == (const void*)B.Get(); }
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, const T*> || std::is_convertible_v<T*, const U*>>>
	friend bool operator==(const TObjectPtr& A, U* B) { return (const void*)A.Get() == (const void*)B; }
	friend bool operator==(const TObjectPtr& A, std::nullptr_t) { return A.Get() == nullptr; }

	friend uint32 GetTypeHash(const TObjectPtr& Object) { return GetTypeHash((const void*)Object.Get()); }

private:
	T* Ptr = nullptr;
};

template <typename T>
FORCEINLINE T* ToRawPtr(const TObjectPtr<T>& Ptr)
{
	return Ptr.Get();
}

template <typename T>
FORCEINLINE T* ToRawPtr(T* Ptr)
{
	return Ptr;
}

template <typename T>
FORCEINLINE TObjectPtr<T> MakeObjectPtr(T* Obj)
{
	return TObjectPtr<T>(Obj);
}

/** The array viewed as raw pointers (a TObjectPtr holds nothing but its pointer). */
template <typename T>
FORCEINLINE TArray<T*>& ToRawPtrTArrayUnsafe(TArray<TObjectPtr<T>>& Array)
{
	static_assert(sizeof(TObjectPtr<T>) == sizeof(T*), "TObjectPtr must hold only its pointer");
	return reinterpret_cast<TArray<T*>&>(Array);
}

template <typename T>
FORCEINLINE const TArray<T*>& ToRawPtrTArrayUnsafe(const TArray<TObjectPtr<T>>& Array)
{
	static_assert(sizeof(TObjectPtr<T>) == sizeof(T*), "TObjectPtr must hold only its pointer");
	return reinterpret_cast<const TArray<T*>&>(Array);
}
