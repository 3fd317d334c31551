// The engine's default sort predicate.
#pragma once

#include <utility>

template <typename T = void>
struct TLess
{
	[[nodiscard]] constexpr bool operator()(const T& A, const T& B) const { return A < B; }
};

template <>
struct TLess<void>
{
	template <typename T, typename U>
	[[nodiscard]] constexpr bool operator()(T&& A, U&& B) const { return std::forward<T>(A) < std::forward<U>(B); }
};
