// TWeakObjectPtr<T>: the typed weak object reference.
#pragma once

#include "CoreTypes.h"
#include "UObject/WeakObjectPtr.h"
#include "UObject/WeakObjectPtrTemplatesFwd.h"
#include "UObject/ObjectPtr.h"

#include <cstddef>
#include <type_traits>

template <class T, class TWeakObjectPtrBase>
struct TWeakObjectPtr : private TWeakObjectPtrBase
{
	template <class, class>
	friend struct TWeakObjectPtr;

public:
	using ElementType = T;

	TWeakObjectPtr() = default;
	TWeakObjectPtr(const TWeakObjectPtr&) = default;
	TWeakObjectPtr& operator=(const TWeakObjectPtr&) = default;
	TWeakObjectPtr(std::nullptr_t) {}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(U* Object)
		: TWeakObjectPtrBase((const UObject*)(T*)Object)
	{
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TObjectPtr<U>& Object)
		: TWeakObjectPtrBase((const UObject*)(T*)Object.Get())
	{
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U, TWeakObjectPtrBase>& Other)
		: TWeakObjectPtrBase(static_cast<const TWeakObjectPtrBase&>(Other))
	{
	}

	TWeakObjectPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr& operator=(U* Object)
	{
		TWeakObjectPtrBase::operator=((const UObject*)(T*)Object);
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr& operator=(const TObjectPtr<U>& Object)
	{
		TWeakObjectPtrBase::operator=((const UObject*)(T*)Object.Get());
		return *this;
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr& operator=(const TWeakObjectPtr<U, TWeakObjectPtrBase>& Other)
	{
		TWeakObjectPtrBase::operator=(static_cast<const TWeakObjectPtrBase&>(Other));
		return *this;
	}

	void Reset() { TWeakObjectPtrBase::Reset(); }

	T* Get(bool bEvenIfGarbage) const { return (T*)TWeakObjectPtrBase::Get(bEvenIfGarbage); }
	T* Get() const { return (T*)TWeakObjectPtrBase::Get(); }
	T* GetEvenIfUnreachable() const { return (T*)TWeakObjectPtrBase::GetEvenIfUnreachable(); }
	T& operator*() const { return *Get(); }
	T* operator->() const { return Get(); }

	bool IsValid(bool bEvenIfGarbage, bool bThreadsafeTest = false) const { return TWeakObjectPtrBase::IsValid(bEvenIfGarbage, bThreadsafeTest); }
	bool IsValid() const { return TWeakObjectPtrBase::IsValid(); }
	bool IsStale(bool bIncludingGarbage = true, bool bThreadsafeTest = false) const { return TWeakObjectPtrBase::IsStale(bIncludingGarbage, bThreadsafeTest); }
	bool IsExplicitlyNull() const { return TWeakObjectPtrBase::IsExplicitlyNull(); }
	explicit operator bool() const { return TWeakObjectPtrBase::IsValid(); }

	template <class U>
	bool HasSameIndexAndSerialNumber(const TWeakObjectPtr<U, TWeakObjectPtrBase>& Other) const
	{
		return static_cast<const TWeakObjectPtrBase&>(*this).HasSameIndexAndSerialNumber(static_cast<const TWeakObjectPtrBase&>(Other));
	}

	uint32 GetWeakPtrTypeHash() const { return TWeakObjectPtrBase::GetTypeHash(); }
	friend uint32 GetTypeHash(const TWeakObjectPtr& WeakObjectPtr) { return WeakObjectPtr.GetWeakPtrTypeHash(); }

	template <class U>
	friend bool operator==(const TWeakObjectPtr& Lhs, const TWeakObjectPtr<U, TWeakObjectPtrBase>& Rhs)
	{
		return static_cast<const TWeakObjectPtrBase&>(Lhs) == static_cast<const TWeakObjectPtrBase&>(Rhs);
	}
	template <class U, typename = std::enable_if_t<std::is_convertible_v<U*, const T*> || std::is_convertible_v<T*, const U*>>>
	friend bool operator==(const TWeakObjectPtr& Lhs, const U* Rhs)
	{
		return (const void*)Lhs.Get() == (const void*)Rhs;
	}
	friend bool operator==(const TWeakObjectPtr& Lhs, std::nullptr_t)
	{
		return !Lhs.IsValid();
	}
};

template <class T>
FORCEINLINE TWeakObjectPtr<T> MakeWeakObjectPtr(T* Obj)
{
	return TWeakObjectPtr<T>(Obj);
}
