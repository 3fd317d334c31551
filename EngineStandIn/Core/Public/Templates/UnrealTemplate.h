// Small generic helpers of the engine: moves, forwards, swaps and scoped value guards.
#pragma once

#include "CoreTypes.h"

#include <type_traits>
#include <utility>

/** The type without a reference. */
template <typename T> struct TRemoveReference { typedef T Type; };
template <typename T> struct TRemoveReference<T&> { typedef T Type; };
template <typename T> struct TRemoveReference<T&&> { typedef T Type; };

/** The type without a top-level pointer. */
template <typename T> struct TRemovePointer { typedef T Type; };
template <typename T> struct TRemovePointer<T*> { typedef T Type; };

/** Identity, used to keep a parameter out of template argument deduction. */
template <typename T> struct TIdentity { typedef T Type; };
template <typename T> using TIdentity_T = typename TIdentity<T>::Type;

/**
 * Casts a non-const lvalue to an rvalue. Refuses rvalues and const objects at compile time, because a move
 * of either silently becomes a copy.
 */
template <typename T>
FORCEINLINE typename TRemoveReference<T>::Type&& MoveTemp(T&& Obj)
{
	typedef typename TRemoveReference<T>::Type CastType;
	static_assert(std::is_lvalue_reference_v<T>, "MoveTemp called on an rvalue");
	static_assert(!std::is_const_v<CastType>, "MoveTemp called on a const object");
	return (CastType&&)Obj;
}

/** As MoveTemp, without the compile-time checks (for generic code). */
template <typename T>
FORCEINLINE typename TRemoveReference<T>::Type&& MoveTempIfPossible(T&& Obj)
{
	typedef typename TRemoveReference<T>::Type CastType;
	return (CastType&&)Obj;
}

/** A copy of the argument, as a prvalue. */
template <typename T>
FORCEINLINE std::decay_t<T> CopyTemp(T&& Val)
{
	return std::decay_t<T>(std::forward<T>(Val));
}

template <typename T>
FORCEINLINE constexpr T&& Forward(typename TRemoveReference<T>::Type& Obj)
{
	return (T&&)Obj;
}

template <typename T>
FORCEINLINE constexpr T&& Forward(typename TRemoveReference<T>::Type&& Obj)
{
	return (T&&)Obj;
}

/** Swaps two values. */
template <typename T>
inline void Swap(T& A, T& B)
{
	T Temp = MoveTemp(A);
	A = MoveTemp(B);
	B = MoveTemp(Temp);
}

/** The engine's older name for Swap. */
template <typename T>
inline void Exchange(T& A, T& B)
{
	Swap(A, B);
}

/** A const view of an lvalue. */
template <typename T>
FORCEINLINE const T& AsConst(T& Ref)
{
	return Ref;
}

/** Sets a variable for the lifetime of the guard and restores its old value afterwards. */
template <typename RefType, typename AssignedType = RefType>
struct TGuardValue
{
	[[nodiscard]] TGuardValue(RefType& ReferenceValue, const AssignedType& NewValue)
		: RefValue(ReferenceValue)
		, OriginalValue(ReferenceValue)
	{
		RefValue = NewValue;
	}

	~TGuardValue()
	{
		RefValue = OriginalValue;
	}

	TGuardValue(const TGuardValue&) = delete;
	TGuardValue& operator=(const TGuardValue&) = delete;

	/** The value the variable had when the guard was made. */
	const AssignedType& GetOriginalValue() const { return OriginalValue; }

private:
	RefType& RefValue;
	AssignedType OriginalValue;
};

/** Base of classes that may not be copied. */
class FNoncopyable
{
protected:
	FNoncopyable() {}
	~FNoncopyable() {}

private:
	FNoncopyable(const FNoncopyable&) = delete;
	FNoncopyable& operator=(const FNoncopyable&) = delete;
};

#define UE_NONCOPYABLE(TypeName) \
	TypeName(TypeName&&) = delete; \
	TypeName(const TypeName&) = delete; \
	TypeName& operator=(const TypeName&) = delete; \
	TypeName& operator=(TypeName&&) = delete;
