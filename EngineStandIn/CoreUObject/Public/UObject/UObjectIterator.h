// TObjectIterator<T>: every live object of class T (derived classes included unless asked otherwise).
// Class default objects, unreachable objects and objects still being constructed are not yielded;
// objects marked as garbage are. The objects are taken when the iterator is made; an object destroyed
// during the walk is skipped.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

class COREUOBJECT_API FObjectIterator
{
public:
	explicit FObjectIterator(UClass* InClass = UObject::StaticClass(), bool bOnlyGCedObjects = false, EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject,
		EInternalObjectFlags InternalExclusionFlags = EInternalObjectFlags::None, bool bIncludeDerivedClasses = true);

	explicit operator bool() const { return Index < Objects.Num(); }
	bool operator!() const { return !(bool)*this; }
	FObjectIterator& operator++();
	UObject* operator*() const { return Current; }
	UObject* operator->() const { return Current; }

private:
	void SkipStale();

	TArray<FWeakObjectPtr> Objects;
	int32 Index = 0;
	UObject* Current = nullptr;
};

template <class T>
class TObjectIterator : public FObjectIterator
{
public:
	explicit TObjectIterator(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeDerivedClasses = true, EInternalObjectFlags InternalExclusionFlags = EInternalObjectFlags::None)
		: FObjectIterator(T::StaticClass(), false, AdditionalExclusionFlags, InternalExclusionFlags, bIncludeDerivedClasses)
	{
	}

	TObjectIterator& operator++()
	{
		FObjectIterator::operator++();
		return *this;
	}
	T* operator*() const { return (T*)FObjectIterator::operator*(); }
	T* operator->() const { return (T*)FObjectIterator::operator*(); }
};

namespace UE::StandIn::Private
{
	/** A range-for over an iterator that tests itself with operator bool (object and actor ranges). */
	template <typename IteratorType>
	class TIteratorRange
	{
	public:
		template <typename... ArgTypes>
		explicit TIteratorRange(ArgTypes&&... Args)
			: It(std::forward<ArgTypes>(Args)...)
		{
		}

		struct FEnd
		{
		};

		struct FIterator
		{
			IteratorType* It;
			auto operator*() const { return **It; }
			FIterator& operator++()
			{
				++*It;
				return *this;
			}
			bool operator!=(FEnd) const { return (bool)*It; }
		};

		FIterator begin() { return FIterator{&It}; }
		FEnd end() { return FEnd(); }

	private:
		IteratorType It;
	};
}

/** for (T* Object : TObjectRange<T>()) */
template <class T>
class TObjectRange : public UE::StandIn::Private::TIteratorRange<TObjectIterator<T>>
{
public:
	explicit TObjectRange(EObjectFlags AdditionalExclusionFlags = RF_ClassDefaultObject, bool bIncludeDerivedClasses = true, EInternalObjectFlags InternalExclusionFlags = EInternalObjectFlags::None)
		: UE::StandIn::Private::TIteratorRange<TObjectIterator<T>>(AdditionalExclusionFlags, bIncludeDerivedClasses, InternalExclusionFlags)
	{
	}
};
