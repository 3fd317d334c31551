// Intrusive reference counting: FRefCountBase keeps its own count, TRefCountPtr holds a reference.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <utility>

/** An object that counts its references (thread-safe) and deletes itself when the last one goes. */
class FRefCountBase
{
public:
	FRefCountBase() = default;
	virtual ~FRefCountBase() = default;
	FRefCountBase(const FRefCountBase&) = delete;
	FRefCountBase& operator=(const FRefCountBase&) = delete;

	uint32 AddRef() const { return ++NumRefs; }
	uint32 Release() const
	{
		const uint32 Refs = --NumRefs;
		if (Refs == 0)
		{
			delete this;
		}
		return Refs;
	}
	uint32 GetRefCount() const { return NumRefs.load(); }

private:
	mutable std::atomic<uint32> NumRefs{0};
};

template <typename ReferencedType>
class TRefCountPtr
{
public:
	TRefCountPtr() = default;
	TRefCountPtr(ReferencedType* InReference, bool bAddRef = true)
		: Reference(InReference)
	{
		if (Reference && bAddRef)
		{
			Reference->AddRef();
		}
	}
	TRefCountPtr(const TRefCountPtr& Other)
		: TRefCountPtr(Other.Reference)
	{
	}
	TRefCountPtr(TRefCountPtr&& Other)
		: Reference(std::exchange(Other.Reference, nullptr))
	{
	}
	~TRefCountPtr()
	{
		if (Reference)
		{
			Reference->Release();
		}
	}

	TRefCountPtr& operator=(const TRefCountPtr& Other)
	{
		TRefCountPtr(Other).Swap(*this);
		return *this;
	}
	TRefCountPtr& operator=(TRefCountPtr&& Other)
	{
		TRefCountPtr(std::move(Other)).Swap(*this);
		return *this;
	}
	TRefCountPtr& operator=(ReferencedType* InReference)
	{
		TRefCountPtr(InReference).Swap(*this);
		return *this;
	}

	ReferencedType* operator->() const { return Reference; }
	operator ReferencedType*() const { return Reference; }
	ReferencedType* GetReference() const { return Reference; }
	bool IsValid() const { return Reference != nullptr; }
	void SafeRelease() { *this = nullptr; }

	void Swap(TRefCountPtr& Other) { std::swap(Reference, Other.Reference); }

private:
	ReferencedType* Reference = nullptr;
};
