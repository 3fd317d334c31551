// TTuple, the engine's tuple. A two-element tuple is also TPair, whose members are named Key and Value.
#pragma once

#include "CoreTypes.h"
#if __has_include("Templates/UnrealTemplate.h")
#include "Templates/UnrealTemplate.h"
#endif
#include "Templates/TypeHash.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

// Holds a fixed list of values of mixed types and lets callers read, compare, hash and unpack them
// by position. The general template keeps its elements in a std::tuple and forwards most work to
// it, while a specialization for exactly two types stores named members and repeats the same
// interface by hand. MakeTuple and Tie build either form, depending on the number of arguments.
// The std specializations and the free get functions at the end let structured bindings reach both
// forms through Get.
template <typename... Types>
struct TTuple
{
	std::tuple<Types...> Storage;

	constexpr TTuple() = default;

	// The argument count must match the element count, and the empty tuple is excluded so that
	// only the default constructor serves it. With a single element the constructor is explicit,
	// so a plain value doesn't silently turn into a tuple.
	template <typename... ArgTypes>
		requires(sizeof...(ArgTypes) == sizeof...(Types) && sizeof...(Types) > 0 && (std::is_constructible_v<Types, ArgTypes&&> && ...))
	constexpr explicit(sizeof...(Types) == 1) TTuple(ArgTypes&&... Args)
		: Storage(std::forward<ArgTypes>(Args)...)
	{
	}

	template <std::size_t Index>
	[[nodiscard]] constexpr auto& Get() & { return std::get<Index>(Storage); }
	template <std::size_t Index>
	[[nodiscard]] constexpr const auto& Get() const& { return std::get<Index>(Storage); }
	// On an expiring tuple this only casts the chosen element to an rvalue; the other elements
	// keep their values.
	template <std::size_t Index>
	[[nodiscard]] constexpr auto&& Get() && { return std::get<Index>(std::move(Storage)); }

	/** Calls Func with the elements as arguments after the given leading arguments. */
	template <typename FuncType, typename... ArgTypes>
	decltype(auto) ApplyAfter(FuncType&& Func, ArgTypes&&... Args) const
	{
		// The lambda runs before std::apply returns, so capturing by reference is sound. With
		// elements (2, 3, 4) and the leading argument 1, Func receives (1, 2, 3, 4), the elements
		// as const.
		return std::apply([&](const Types&... Elements) -> decltype(auto) { return std::forward<FuncType>(Func)(std::forward<ArgTypes>(Args)..., Elements...); }, Storage);
	}

	template <typename FuncType, typename... ArgTypes>
	decltype(auto) ApplyBefore(FuncType&& Func, ArgTypes&&... Args) const
	{
		return std::apply([&](const Types&... Elements) -> decltype(auto) { return std::forward<FuncType>(Func)(Elements..., std::forward<ArgTypes>(Args)...); }, Storage);
	}

	[[nodiscard]] friend bool operator==(const TTuple& A, const TTuple& B) { return A.Storage == B.Storage; }
	[[nodiscard]] friend bool operator<(const TTuple& A, const TTuple& B) { return A.Storage < B.Storage; }

	[[nodiscard]] friend uint32 GetTypeHash(const TTuple& Tuple)
	{
		uint32 Hash = 0;
		// The comma fold runs left to right, so each element's hash is combined into the result of
		// those before it. An empty tuple hashes to 0.
		std::apply([&Hash](const Types&... Elements) { ((Hash = HashCombine(Hash, GetTypeHash(Elements))), ...); }, Tuple.Storage);
		return Hash;
	}
};

// A specialization inherits nothing from the general template, so a change to the interface there
// has to be repeated here.
template <typename KeyType, typename ValueType>
struct TTuple<KeyType, ValueType>
{
	KeyType Key;
	ValueType Value;

	// Value-initializes both members, so built-in types start at zero instead of being
	// indeterminate.
	constexpr TTuple() : Key(), Value() {}

	template <typename KeyArgType, typename ValueArgType>
		requires(std::is_constructible_v<KeyType, KeyArgType&&> && std::is_constructible_v<ValueType, ValueArgType&&>)
	constexpr TTuple(KeyArgType&& InKey, ValueArgType&& InValue)
		: Key(std::forward<KeyArgType>(InKey))
		, Value(std::forward<ValueArgType>(InValue))
	{
	}

	// Converts between pairs of different types, such as int32/float to int64/double, by copying
	// both members. The pair's own type is excluded and left to the implicit copy and move
	// constructors.
	template <typename OtherKeyType, typename OtherValueType>
		requires(!std::is_same_v<TTuple<OtherKeyType, OtherValueType>, TTuple> && std::is_constructible_v<KeyType, const OtherKeyType&> && std::is_constructible_v<ValueType, const OtherValueType&>)
	constexpr TTuple(const TTuple<OtherKeyType, OtherValueType>& Other)
		: Key(Other.Key)
		, Value(Other.Value)
	{
	}

	template <std::size_t Index>
	[[nodiscard]] constexpr auto& Get() &
	{
		// Without this check, an index such as 5 would fall into the else branch and return Value.
		static_assert(Index < 2, "TPair has two elements");
		if constexpr (Index == 0) { return Key; } else { return Value; }
	}
	template <std::size_t Index>
	[[nodiscard]] constexpr const auto& Get() const&
	{
		static_assert(Index < 2, "TPair has two elements");
		if constexpr (Index == 0) { return Key; } else { return Value; }
	}
	template <std::size_t Index>
	[[nodiscard]] constexpr auto&& Get() &&
	{
		static_assert(Index < 2, "TPair has two elements");
		if constexpr (Index == 0) { return std::move(Key); } else { return std::move(Value); }
	}

	template <typename FuncType, typename... ArgTypes>
	decltype(auto) ApplyAfter(FuncType&& Func, ArgTypes&&... Args) const
	{
		return std::forward<FuncType>(Func)(std::forward<ArgTypes>(Args)..., Key, Value);
	}

	template <typename FuncType, typename... ArgTypes>
	decltype(auto) ApplyBefore(FuncType&& Func, ArgTypes&&... Args) const
	{
		return std::forward<FuncType>(Func)(Key, Value, std::forward<ArgTypes>(Args)...);
	}

	[[nodiscard]] friend bool operator==(const TTuple& A, const TTuple& B) { return A.Key == B.Key && A.Value == B.Value; }
	// Orders by Key first and needs only operator< from both types. (1, 5) < (2, 0) is settled by
	// the first test, (2, 0) < (1, 5) by the second, and (1, 5) < (1, 7) falls through to Value.
	[[nodiscard]] friend bool operator<(const TTuple& A, const TTuple& B)
	{
		if (A.Key < B.Key) { return true; }
		if (B.Key < A.Key) { return false; }
		return A.Value < B.Value;
	}

	[[nodiscard]] friend uint32 GetTypeHash(const TTuple& Tuple)
	{
		return HashCombine(GetTypeHash(Tuple.Key), GetTypeHash(Tuple.Value));
	}
};

template <typename KeyType, typename ValueType>
using TPair = TTuple<KeyType, ValueType>;

// Decay makes the tuple own its elements: references are copied or moved from, and an array
// argument is stored as a pointer.
template <typename... Types>
[[nodiscard]] constexpr TTuple<std::decay_t<Types>...> MakeTuple(Types&&... Args)
{
	return TTuple<std::decay_t<Types>...>(std::forward<Types>(Args)...);
}

// Stores references, not copies, so the variables must outlive the result.
template <typename... Types>
[[nodiscard]] constexpr TTuple<Types&...> Tie(Types&... Args)
{
	return TTuple<Types&...>(Args...);
}

// Left undefined so that asking for the arity of anything but a TTuple fails to compile.
template <typename T>
struct TTupleArity;

template <typename... Types>
struct TTupleArity<TTuple<Types...>> : std::integral_constant<uint32, sizeof...(Types)>
{
};

// Structured bindings: auto [A, B] = Tuple;
namespace std
{
	template <typename... Types>
	struct tuple_size<TTuple<Types...>> : std::integral_constant<std::size_t, sizeof...(Types)>
	{
	};

	template <std::size_t Index, typename... Types>
	struct tuple_element<Index, TTuple<Types...>>
	{
		using type = std::tuple_element_t<Index, std::tuple<Types...>>;
	};
}

// Structured bindings find these by argument-dependent lookup, which is why they sit beside TTuple
// under the lower-case name.
template <std::size_t Index, typename... Types>
[[nodiscard]] constexpr decltype(auto) get(TTuple<Types...>& Tuple) { return Tuple.template Get<Index>(); }
template <std::size_t Index, typename... Types>
[[nodiscard]] constexpr decltype(auto) get(const TTuple<Types...>& Tuple) { return Tuple.template Get<Index>(); }
template <std::size_t Index, typename... Types>
[[nodiscard]] constexpr decltype(auto) get(TTuple<Types...>&& Tuple) { return std::move(Tuple).template Get<Index>(); }
