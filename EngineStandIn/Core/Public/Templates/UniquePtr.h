// TUniquePtr: single ownership of a heap object, as the engine spells it.
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <type_traits>
#include <utility>

template <typename T>
struct TDefaultDelete
{
	TDefaultDelete() = default;

	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TDefaultDelete(const TDefaultDelete<U>&)
	{
	}

	void operator()(T* Ptr) const
	{
		static_assert(sizeof(T) > 0, "cannot delete an incomplete type");
		delete Ptr;
	}
};

template <typename T>
struct TDefaultDelete<T[]>
{
	void operator()(T* Ptr) const
	{
		static_assert(sizeof(T) > 0, "cannot delete an incomplete type");
		delete[] Ptr;
	}
};

template <typename T, typename Deleter = TDefaultDelete<T>>
class TUniquePtr
{
public:
	using ElementType = T;

	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}

	explicit TUniquePtr(T* InPtr)
		: Ptr(InPtr)
	{
	}

	TUniquePtr(T* InPtr, const Deleter& InDeleter)
		: Ptr(InPtr)
		, Del(InDeleter)
	{
	}

	TUniquePtr(TUniquePtr&& Other)
		: Ptr(Other.Ptr)
		, Del(std::move(Other.Del))
	{
		Other.Ptr = nullptr;
	}

	template <typename OtherT, typename OtherDeleter>
		requires(std::is_convertible_v<OtherT*, T*> && !std::is_array_v<OtherT>)
	TUniquePtr(TUniquePtr<OtherT, OtherDeleter>&& Other)
		: Ptr(Other.Release())
		, Del(std::move(Other.GetDeleter()))
	{
	}

	TUniquePtr(const TUniquePtr&) = delete;
	TUniquePtr& operator=(const TUniquePtr&) = delete;

	~TUniquePtr()
	{
		if (Ptr != nullptr)
		{
			Del(Ptr);
		}
	}

	TUniquePtr& operator=(TUniquePtr&& Other)
	{
		if (this != &Other)
		{
			Reset(Other.Release());
			Del = std::move(Other.Del);
		}
		return *this;
	}

	template <typename OtherT, typename OtherDeleter>
		requires(std::is_convertible_v<OtherT*, T*> && !std::is_array_v<OtherT>)
	TUniquePtr& operator=(TUniquePtr<OtherT, OtherDeleter>&& Other)
	{
		Reset(Other.Release());
		Del = std::move(Other.GetDeleter());
		return *this;
	}

	TUniquePtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	[[nodiscard]] T* Get() const { return Ptr; }
	[[nodiscard]] bool IsValid() const { return Ptr != nullptr; }
	[[nodiscard]] explicit operator bool() const { return Ptr != nullptr; }
	[[nodiscard]] T* operator->() const { return Ptr; }
	[[nodiscard]] T& operator*() const { return *Ptr; }

	/** Gives up ownership without destroying the object. */
	[[nodiscard]] T* Release()
	{
		T* Result = Ptr;
		Ptr = nullptr;
		return Result;
	}

	/** Destroys the owned object (if any) and takes InPtr. */
	void Reset(T* InPtr = nullptr)
	{
		if (Ptr != InPtr)
		{
			T* Old = Ptr;
			Ptr = InPtr;
			if (Old != nullptr)
			{
				Del(Old);
			}
		}
	}

	Deleter& GetDeleter() { return Del; }
	const Deleter& GetDeleter() const { return Del; }

private:
	T* Ptr = nullptr;
	[[no_unique_address]] Deleter Del;
};

template <typename T, typename Deleter>
class TUniquePtr<T[], Deleter>
{
public:
	using ElementType = T;

	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}

	explicit TUniquePtr(T* InPtr)
		: Ptr(InPtr)
	{
	}

	TUniquePtr(TUniquePtr&& Other)
		: Ptr(Other.Ptr)
		, Del(std::move(Other.Del))
	{
		Other.Ptr = nullptr;
	}

	TUniquePtr(const TUniquePtr&) = delete;
	TUniquePtr& operator=(const TUniquePtr&) = delete;

	~TUniquePtr()
	{
		if (Ptr != nullptr)
		{
			Del(Ptr);
		}
	}

	TUniquePtr& operator=(TUniquePtr&& Other)
	{
		if (this != &Other)
		{
			Reset(Other.Release());
			Del = std::move(Other.Del);
		}
		return *this;
	}

	TUniquePtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	[[nodiscard]] T* Get() const { return Ptr; }
	[[nodiscard]] bool IsValid() const { return Ptr != nullptr; }
	[[nodiscard]] explicit operator bool() const { return Ptr != nullptr; }
	[[nodiscard]] T& operator[](SIZE_T Index) const { return Ptr[Index]; }

	[[nodiscard]] T* Release()
	{
		T* Result = Ptr;
		Ptr = nullptr;
		return Result;
	}

	void Reset(T* InPtr = nullptr)
	{
		if (Ptr != InPtr)
		{
			T* Old = Ptr;
			Ptr = InPtr;
			if (Old != nullptr)
			{
				Del(Old);
			}
		}
	}

	Deleter& GetDeleter() { return Del; }
	const Deleter& GetDeleter() const { return Del; }

private:
	T* Ptr = nullptr;
	[[no_unique_address]] Deleter Del;
};

template <typename LhsT, typename LhsDeleter, typename RhsT, typename RhsDeleter>
[[nodiscard]] bool operator==(const TUniquePtr<LhsT, LhsDeleter>& Lhs, const TUniquePtr<RhsT, RhsDeleter>& Rhs)
{
	return Lhs.Get() == Rhs.Get();
}

template <typename T, typename Deleter>
[[nodiscard]] bool operator==(const TUniquePtr<T, Deleter>& Lhs, std::nullptr_t)
{
	return !Lhs.IsValid();
}

/** Creates a single object owned by a TUniquePtr. */
template <typename T, typename... TArgs>
	requires(!std::is_array_v<T>)
[[nodiscard]] TUniquePtr<T> MakeUnique(TArgs&&... Args)
{
	return TUniquePtr<T>(new T(std::forward<TArgs>(Args)...));
}

/** Creates an array of value-initialized elements owned by a TUniquePtr. */
template <typename T>
	requires std::is_unbounded_array_v<T>
[[nodiscard]] TUniquePtr<T> MakeUnique(SIZE_T Size)
{
	using ElementType = std::remove_extent_t<T>;
	return TUniquePtr<T>(new ElementType[Size]());
}
