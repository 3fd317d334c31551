// TOptional: a value that may be unset.
#pragma once

#include "CoreTypes.h"
#if __has_include("Templates/UnrealTemplate.h")
#include "Templates/UnrealTemplate.h"
#endif
#include "Templates/TypeHash.h"

#include <optional>
#include <type_traits>
#include <utility>

// Wraps std::optional in the engine's naming and adds a check before a value is read. NullOpt and
// InPlace are tags that pick a constructor or assignment: the first means no value, the second
// builds the value from arguments. Reading through GetValue or the operators needs a set value;
// Get and GetPtrOrNull also accept an unset one.
struct FNullOpt
{
	// The int parameter leaves FNullOpt without a default constructor, so an empty {} cannot turn
	// into one.
	explicit constexpr FNullOpt(int) {}
};
inline constexpr FNullOpt NullOpt{0};

enum EInPlace
{
	InPlace
};

template <typename OptionalType>
class TOptional
{
public:
	using ElementType = OptionalType;

	constexpr TOptional() = default;
	constexpr TOptional(FNullOpt) {}

	TOptional(const OptionalType& InValue) : Value(InValue) {}
	TOptional(OptionalType&& InValue) : Value(std::move(InValue)) {}

	// Builds the value inside the optional, so no temporary has to be copied or moved.
	template <typename... ArgTypes>
	explicit TOptional(EInPlace, ArgTypes&&... Args) : Value(std::in_place, std::forward<ArgTypes>(Args)...)
	{
	}

	TOptional& operator=(const OptionalType& InValue)
	{
		Value = InValue;
		return *this;
	}
	TOptional& operator=(OptionalType&& InValue)
	{
		Value = std::move(InValue);
		return *this;
	}
	TOptional& operator=(FNullOpt)
	{
		Value.reset();
		return *this;
	}

	template <typename... ArgTypes>
	OptionalType& Emplace(ArgTypes&&... Args)
	{
		// Any old value is destroyed first, so references to it must not be used afterwards.
		return Value.emplace(std::forward<ArgTypes>(Args)...);
	}

	void Reset() { Value.reset(); }

	[[nodiscard]] bool IsSet() const { return Value.has_value(); }
	[[nodiscard]] explicit operator bool() const { return Value.has_value(); }

	[[nodiscard]] OptionalType& GetValue()
	{
		// Dereferencing an empty std::optional is undefined, so the check has to come first.
		checkf(IsSet(), TEXT("It is an error to call GetValue() on an unset TOptional. Please either check IsSet() or use Get(DefaultValue) instead."));
		return *Value;
	}
	[[nodiscard]] const OptionalType& GetValue() const
	{
		checkf(IsSet(), TEXT("It is an error to call GetValue() on an unset TOptional. Please either check IsSet() or use Get(DefaultValue) instead."));
		return *Value;
	}

	[[nodiscard]] OptionalType* operator->() { return &GetValue(); }
	[[nodiscard]] const OptionalType* operator->() const { return &GetValue(); }
	[[nodiscard]] OptionalType& operator*() { return GetValue(); }
	[[nodiscard]] const OptionalType& operator*() const { return GetValue(); }

	/** The value when set, else the given default. */
	[[nodiscard]] const OptionalType& Get(const OptionalType& DefaultValue) const { return IsSet() ? *Value : DefaultValue; }

	[[nodiscard]] OptionalType* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	[[nodiscard]] const OptionalType* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }

	[[nodiscard]] friend bool operator==(const TOptional& Lhs, const TOptional& Rhs)
	{
		if (Lhs.IsSet() != Rhs.IsSet())
		{
			return false;
		}
		// Both sides agree on being set here, so two unset optionals are equal and values are
		// compared only when both exist.
		return !Lhs.IsSet() || *Lhs.Value == *Rhs.Value;
	}

	[[nodiscard]] friend uint32 GetTypeHash(const TOptional& Optional)
	{
		// A set value may also hash to 0; equality still tells it from an unset one.
		return Optional.IsSet() ? GetTypeHash(*Optional.Value) : 0;
	}

private:
	std::optional<OptionalType> Value;
};

template <typename T>
[[nodiscard]] TOptional<std::decay_t<T>> MakeOptional(T&& Value)
{
	// decay_t drops the reference and const, so a const int& argument gives a TOptional<int>
	// holding its own copy.
	return TOptional<std::decay_t<T>>(std::forward<T>(Value));
}
