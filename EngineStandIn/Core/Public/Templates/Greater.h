// Descending-order sort predicate.
#pragma once

#include <utility>

template <typename T = void>
struct TGreater
{
	[[nodiscard]] constexpr bool operator()(const T& A, const T& B) const { return B < A; }
};

template <>
struct TGreater<void>
{
	template <typename T, typename U>
	[[nodiscard]] constexpr bool operator()(T&& A, U&& B) const { return std::forward<U>(B) < std::forward<T>(A); }
};
