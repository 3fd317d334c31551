// TStrongObjectPtr<T>: holds an object from code outside the reflected graph. The object counts as
// referenced while the pointer holds it (FStandInObjects::CollectGarbage leaves it alone, and
// FStandInObjects::DestroyObject refuses it).
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

#include <cstddef>
#include <type_traits>

class UObject;

namespace UE::StandIn::Private
{
	COREUOBJECT_API void AddStrongReference(const UObject* Object);
	COREUOBJECT_API void ReleaseStrongReference(const UObject* Object);
	/** A failed check when the object system has ended (the engine's exit purged every object, held or not). */
	COREUOBJECT_API void CheckStrongObjectAsked(const UObject* Object);
	COREUOBJECT_API void CheckObjectSystemStands(const TCHAR* What);
	COREUOBJECT_API bool HasObjectSystemEnded();
}

template <typename ObjectType>
class TStrongObjectPtr
{
public:
	TStrongObjectPtr() = default;
	TStrongObjectPtr(std::nullptr_t) {}

	explicit TStrongObjectPtr(ObjectType* InObject)
	{
		Reset(InObject);
	}

	TStrongObjectPtr(const TStrongObjectPtr& Other)
	{
		Reset(Other.Get());
	}

	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, ObjectType*>>>
	TStrongObjectPtr(const TStrongObjectPtr<U>& Other)
	{
		Reset(Other.Get());
	}

	TStrongObjectPtr(TStrongObjectPtr&& Other) noexcept
		: Object(Other.Object)
	{
		Other.Object = nullptr;
	}

	~TStrongObjectPtr()
	{
		Reset();
	}

	TStrongObjectPtr& operator=(const TStrongObjectPtr& Other)
	{
		if (this != &Other)
		{
			Reset(Other.Object);
		}
		return *this;
	}

	TStrongObjectPtr& operator=(TStrongObjectPtr&& Other) noexcept
	{
		if (this != &Other)
		{
			Reset();
			Object = Other.Object;
			Other.Object = nullptr;
		}
		return *this;
	}

	ObjectType* Get() const
	{
		UE::StandIn::Private::CheckStrongObjectAsked((const UObject*)Object);
		return Object;
	}
	ObjectType& operator*() const { return *Get(); }
	ObjectType* operator->() const { return Get(); }
	bool IsValid() const { return Object != nullptr; }
	explicit operator bool() const { return Object != nullptr; }

	void Reset(ObjectType* NewObject = nullptr)
	{
		if (NewObject)
		{
			UE::StandIn::Private::AddStrongReference((const UObject*)NewObject);
		}
		if (Object)
		{
			UE::StandIn::Private::ReleaseStrongReference((const UObject*)Object);
		}
		Object = NewObject;
	}

	template <typename U>
	friend bool operator==(const TStrongObjectPtr& A, const TStrongObjectPtr<U>& B) { return (const void*)A.Get() == (const void*)B.Get(); }
	friend bool operator==(const TStrongObjectPtr& A, std::nullptr_t) { return A.Object == nullptr; }
	friend uint32 GetTypeHash(const TStrongObjectPtr& Ptr) { return GetTypeHash((const void*)Ptr.Get()); }

private:
	ObjectType* Object = nullptr;
};
