// TAtomic: the engine's atomic value, over std::atomic.
#pragma once

#include "CoreTypes.h"

#include <atomic>
#include <type_traits>

enum class EMemoryOrder
{
	Relaxed,
	SequentiallyConsistent
};

namespace UE::Core::Private::Atomic
{
	constexpr std::memory_order ToStd(EMemoryOrder Order)
	{
		return Order == EMemoryOrder::Relaxed ? std::memory_order_relaxed : std::memory_order_seq_cst;
	}
}

template <typename T>
class TAtomic
{
	static_assert(std::is_trivially_copyable_v<T>, "TAtomic is only usable with trivially copyable types");

public:
	using ElementType = T;

	constexpr TAtomic() : Element() {}
	constexpr TAtomic(T Value) : Element(Value) {}

	TAtomic(const TAtomic&) = delete;
	TAtomic& operator=(const TAtomic&) = delete;

	operator T() const { return Element.load(); }

	T operator=(T Value)
	{
		Element.store(Value);
		return Value;
	}

	T Load(EMemoryOrder Order = EMemoryOrder::SequentiallyConsistent) const
	{
		return Element.load(UE::Core::Private::Atomic::ToStd(Order));
	}

	void Store(T Value, EMemoryOrder Order = EMemoryOrder::SequentiallyConsistent)
	{
		Element.store(Value, UE::Core::Private::Atomic::ToStd(Order));
	}

	/** Stores Value and returns the previous value. */
	T Exchange(T Value)
	{
		return Element.exchange(Value);
	}

	/** Stores Value if the current value equals Expected; otherwise loads the current value into Expected. */
	bool CompareExchange(T& Expected, T Value)
	{
		return Element.compare_exchange_strong(Expected, Value);
	}

	// Arithmetic (integers and pointers). The *Exchange forms return the previous value, the operators the new one.

	T operator++() requires(std::is_integral_v<T> || std::is_pointer_v<T>) { return ++Element; }
	T operator++(int) requires(std::is_integral_v<T> || std::is_pointer_v<T>) { return Element++; }
	T operator--() requires(std::is_integral_v<T> || std::is_pointer_v<T>) { return --Element; }
	T operator--(int) requires(std::is_integral_v<T> || std::is_pointer_v<T>) { return Element--; }

	template <typename DiffType>
		requires(std::is_integral_v<T> || std::is_pointer_v<T>)
	T operator+=(DiffType Value) { return Element += Value; }

	template <typename DiffType>
		requires(std::is_integral_v<T> || std::is_pointer_v<T>)
	T operator-=(DiffType Value) { return Element -= Value; }

	T operator&=(T Value) requires std::is_integral_v<T> { return Element &= Value; }
	T operator|=(T Value) requires std::is_integral_v<T> { return Element |= Value; }
	T operator^=(T Value) requires std::is_integral_v<T> { return Element ^= Value; }

	T IncrementExchange() requires(std::is_integral_v<T> || std::is_pointer_v<T>) { return Element++; }
	T DecrementExchange() requires(std::is_integral_v<T> || std::is_pointer_v<T>) { return Element--; }

	template <typename DiffType>
		requires(std::is_integral_v<T> || std::is_pointer_v<T>)
	T AddExchange(DiffType Value) { return Element.fetch_add(Value); }

	template <typename DiffType>
		requires(std::is_integral_v<T> || std::is_pointer_v<T>)
	T SubExchange(DiffType Value) { return Element.fetch_sub(Value); }

	T AndExchange(T Value) requires std::is_integral_v<T> { return Element.fetch_and(Value); }
	T OrExchange(T Value) requires std::is_integral_v<T> { return Element.fetch_or(Value); }
	T XorExchange(T Value) requires std::is_integral_v<T> { return Element.fetch_xor(Value); }

private:
	std::atomic<T> Element;
};
