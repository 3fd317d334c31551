// The engine's callable wrappers: TFunction (copyable), TUniqueFunction (move-only) and TFunctionRef
// (a non-owning reference to a callable, valid while the callable lives).
// A wrapper holds its callable on the heap; calling an empty wrapper is a fatal error.
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

template <typename FuncType> class TFunction;
template <typename FuncType> class TUniqueFunction;
template <typename FuncType> class TFunctionRef;

namespace UE::Core::Private::Function
{
	template <typename T> struct TIsFunctionWrapper : std::false_type {};
	template <typename F> struct TIsFunctionWrapper<TFunction<F>> : std::true_type {};
	template <typename F> struct TIsFunctionWrapper<TUniqueFunction<F>> : std::true_type {};

	template <typename T> struct TMemberFunctionClass;
	template <typename ReturnType, typename ClassType> struct TMemberFunctionClass<ReturnType ClassType::*> { using Type = ClassType; };

	template <typename T> struct TIsUniqueFunction : std::false_type {};
	template <typename F> struct TIsUniqueFunction<TUniqueFunction<F>> : std::true_type {};

	/** Whether a callable about to be wrapped is set: null function pointers and empty wrappers are not. */
	template <typename T>
	bool IsCallableSet(const T& Callable)
	{
		if constexpr (std::is_pointer_v<T> || std::is_member_pointer_v<T>)
		{
			return Callable != nullptr;
		}
		else if constexpr (TIsFunctionWrapper<T>::value)
		{
			return Callable.IsSet();
		}
		else
		{
			return true;
		}
	}

	/**
	 * Calls a callable the way std::invoke does: member function pointers take the object (a reference or a
	 * pointer) as their first argument.
	 */
	template <typename CallableType, typename... ArgTypes>
	FORCEINLINE decltype(auto) Invoke(CallableType&& Callable, ArgTypes&&... Args)
	{
		return std::invoke(std::forward<CallableType>(Callable), std::forward<ArgTypes>(Args)...);
	}

// GCC 12 reports a false -Warray-bounds when a member function pointer is called on an object without a
// vtable that it can see (it reads the object as if it had one to test for a virtual function).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
	template <typename CallableType, typename ObjectType, typename... ArgTypes>
		requires std::is_member_function_pointer_v<std::remove_cvref_t<CallableType>>
	FORCEINLINE decltype(auto) Invoke(CallableType&& Callable, ObjectType&& Object, ArgTypes&&... Args)
	{
		using FClassType = typename TMemberFunctionClass<std::remove_cvref_t<CallableType>>::Type;
		if constexpr (std::is_base_of_v<FClassType, std::remove_cvref_t<ObjectType>>)
		{
			return (std::forward<ObjectType>(Object).*Callable)(std::forward<ArgTypes>(Args)...);
		}
		else
		{
			return ((*std::forward<ObjectType>(Object)).*Callable)(std::forward<ArgTypes>(Args)...);
		}
	}
#pragma GCC diagnostic pop

	/** Invokes a callable, converting (or dropping) its result to the wrapper's return type. */
	template <typename Ret, typename CallableType, typename... ArgTypes>
	FORCEINLINE Ret InvokeAs(CallableType& Callable, ArgTypes&&... Args)
	{
		if constexpr (std::is_void_v<Ret>)
		{
			Invoke(Callable, std::forward<ArgTypes>(Args)...);
		}
		else
		{
			return Invoke(Callable, std::forward<ArgTypes>(Args)...);
		}
	}

	template <typename Ret, typename... ParamTypes>
	struct IFunctionHolder
	{
		virtual ~IFunctionHolder() = default;
		virtual Ret Invoke(ParamTypes&&... Params) = 0;
		virtual IFunctionHolder* Clone() const = 0;
	};

	template <typename CallableType, typename Ret, typename... ParamTypes>
	struct TFunctionHolder final : IFunctionHolder<Ret, ParamTypes...>
	{
		template <typename InCallableType>
		explicit TFunctionHolder(InCallableType&& InCallable)
			: Callable(std::forward<InCallableType>(InCallable))
		{
		}

		Ret Invoke(ParamTypes&&... Params) override
		{
			return InvokeAs<Ret>(Callable, std::forward<ParamTypes>(Params)...);
		}

		IFunctionHolder<Ret, ParamTypes...>* Clone() const override
		{
			if constexpr (std::is_copy_constructible_v<CallableType>)
			{
				return new TFunctionHolder(Callable);
			}
			else
			{
				// Only TUniqueFunction holds move-only callables, and it never copies.
				std::abort();
			}
		}

		CallableType Callable;
	};

	[[noreturn]] inline void CallUnbound()
	{
		checkf(false, TEXT("Attempting to call an unbound TFunction!"));
		std::abort();
	}

	/** The storage shared by TFunction and TUniqueFunction. */
	template <typename Ret, typename... ParamTypes>
	class TFunctionStorage
	{
	public:
		using FHolder = IFunctionHolder<Ret, ParamTypes...>;

		TFunctionStorage() = default;

		TFunctionStorage(TFunctionStorage&& Other)
			: Holder(Other.Holder)
		{
			Other.Holder = nullptr;
		}

		~TFunctionStorage()
		{
			delete Holder;
		}

		template <typename FunctorType>
		void Bind(FunctorType&& InFunc)
		{
			using DecayedType = std::decay_t<FunctorType>;
			if (IsCallableSet(InFunc))
			{
				Holder = new TFunctionHolder<DecayedType, Ret, ParamTypes...>(std::forward<FunctorType>(InFunc));
			}
		}

		void CopyFrom(const TFunctionStorage& Other)
		{
			FHolder* NewHolder = Other.Holder != nullptr ? Other.Holder->Clone() : nullptr;
			delete Holder;
			Holder = NewHolder;
		}

		void MoveFrom(TFunctionStorage& Other)
		{
			if (this != &Other)
			{
				FHolder* NewHolder = Other.Holder;
				Other.Holder = nullptr;
				delete Holder;
				Holder = NewHolder;
			}
		}

		void Reset()
		{
			FHolder* Old = Holder;
			Holder = nullptr;
			delete Old;
		}

		bool IsSet() const { return Holder != nullptr; }

		Ret Call(ParamTypes&&... Params) const
		{
			if (Holder == nullptr)
			{
				CallUnbound();
			}
			return Holder->Invoke(std::forward<ParamTypes>(Params)...);
		}

	private:
		FHolder* Holder = nullptr;
	};
}

/**
 * A copyable owner of any callable with the given signature. Callables must be copyable.
 */
template <typename Ret, typename... ParamTypes>
class TFunction<Ret(ParamTypes...)>
{
public:
	TFunction(std::nullptr_t = nullptr) {}

	template <typename FunctorType>
		requires(!std::is_same_v<std::decay_t<FunctorType>, TFunction>
			&& !UE::Core::Private::Function::TIsUniqueFunction<std::decay_t<FunctorType>>::value
			&& std::is_copy_constructible_v<std::decay_t<FunctorType>>
			&& std::is_invocable_r_v<Ret, std::decay_t<FunctorType>&, ParamTypes...>)
	TFunction(FunctorType&& InFunc)
	{
		Storage.Bind(std::forward<FunctorType>(InFunc));
	}

	TFunction(const TFunction& Other)
	{
		Storage.CopyFrom(Other.Storage);
	}

	TFunction(TFunction&& Other)
		: Storage(std::move(Other.Storage))
	{
	}

	TFunction& operator=(const TFunction& Other)
	{
		if (this != &Other)
		{
			Storage.CopyFrom(Other.Storage);
		}
		return *this;
	}

	TFunction& operator=(TFunction&& Other)
	{
		Storage.MoveFrom(Other.Storage);
		return *this;
	}

	TFunction& operator=(std::nullptr_t)
	{
		Storage.Reset();
		return *this;
	}

	~TFunction() = default;

	Ret operator()(ParamTypes... Params) const
	{
		return Storage.Call(std::forward<ParamTypes>(Params)...);
	}

	[[nodiscard]] explicit operator bool() const { return Storage.IsSet(); }
	[[nodiscard]] bool IsSet() const { return Storage.IsSet(); }

	/** Drops the callable; the function becomes empty. */
	void Reset() { Storage.Reset(); }

	/** Fatal error when empty. */
	void CheckCallable() const
	{
		checkf(Storage.IsSet(), TEXT("Attempting to call an unbound TFunction!"));
	}

private:
	template <typename> friend class TUniqueFunction;

	UE::Core::Private::Function::TFunctionStorage<Ret, ParamTypes...> Storage;
};

/**
 * A move-only owner of any callable with the given signature (move-only callables welcome).
 */
template <typename Ret, typename... ParamTypes>
class TUniqueFunction<Ret(ParamTypes...)>
{
public:
	TUniqueFunction(std::nullptr_t = nullptr) {}

	template <typename FunctorType>
		requires(!std::is_same_v<std::decay_t<FunctorType>, TUniqueFunction>
			&& !std::is_same_v<std::decay_t<FunctorType>, TFunction<Ret(ParamTypes...)>>
			&& std::is_invocable_r_v<Ret, std::decay_t<FunctorType>&, ParamTypes...>)
	TUniqueFunction(FunctorType&& InFunc)
	{
		Storage.Bind(std::forward<FunctorType>(InFunc));
	}

	/** Takes over the callable of a TFunction. */
	TUniqueFunction(TFunction<Ret(ParamTypes...)>&& Other)
		: Storage(std::move(Other.Storage))
	{
	}

	TUniqueFunction(const TFunction<Ret(ParamTypes...)>& Other)
	{
		Storage.CopyFrom(Other.Storage);
	}

	TUniqueFunction(TUniqueFunction&& Other)
		: Storage(std::move(Other.Storage))
	{
	}

	TUniqueFunction(const TUniqueFunction&) = delete;
	TUniqueFunction& operator=(const TUniqueFunction&) = delete;

	TUniqueFunction& operator=(TUniqueFunction&& Other)
	{
		Storage.MoveFrom(Other.Storage);
		return *this;
	}

	TUniqueFunction& operator=(std::nullptr_t)
	{
		Storage.Reset();
		return *this;
	}

	~TUniqueFunction() = default;

	Ret operator()(ParamTypes... Params) const
	{
		return Storage.Call(std::forward<ParamTypes>(Params)...);
	}

	[[nodiscard]] explicit operator bool() const { return Storage.IsSet(); }
	[[nodiscard]] bool IsSet() const { return Storage.IsSet(); }

	void Reset() { Storage.Reset(); }

	void CheckCallable() const
	{
		checkf(Storage.IsSet(), TEXT("Attempting to call an unbound TFunction!"));
	}

private:
	UE::Core::Private::Function::TFunctionStorage<Ret, ParamTypes...> Storage;
};

/**
 * A reference to a callable, for parameters that are called before the function returns. It does not
 * own the callable and is never empty.
 */
template <typename Ret, typename... ParamTypes>
class TFunctionRef<Ret(ParamTypes...)>
{
public:
	template <typename FunctorType>
		requires(!std::is_same_v<std::decay_t<FunctorType>, TFunctionRef>
			&& std::is_invocable_r_v<Ret, std::remove_reference_t<FunctorType>&, ParamTypes...>)
	TFunctionRef(FunctorType&& InFunc)
		: Callable((void*)std::addressof(InFunc))
		, Thunk(&CallThunk<std::remove_reference_t<FunctorType>>)
	{
		if constexpr (UE::Core::Private::Function::TIsFunctionWrapper<std::remove_cv_t<std::remove_reference_t<FunctorType>>>::value)
		{
			checkf(InFunc.IsSet(), TEXT("Cannot bind a null TFunction to a TFunctionRef"));
		}
	}

	TFunctionRef(const TFunctionRef&) = default;
	TFunctionRef& operator=(const TFunctionRef&) = delete;
	~TFunctionRef() = default;

	Ret operator()(ParamTypes... Params) const
	{
		return Thunk(Callable, std::forward<ParamTypes>(Params)...);
	}

private:
	template <typename FunctorType>
	static Ret CallThunk(void* InCallable, ParamTypes&&... Params)
	{
		return UE::Core::Private::Function::InvokeAs<Ret>(*(FunctorType*)InCallable, std::forward<ParamTypes>(Params)...);
	}

	void* Callable;
	Ret (*Thunk)(void*, ParamTypes&&...);
};

template <typename FuncType>
[[nodiscard]] bool operator==(const TFunction<FuncType>& Func, std::nullptr_t)
{
	return !Func.IsSet();
}

template <typename FuncType>
[[nodiscard]] bool operator==(const TUniqueFunction<FuncType>& Func, std::nullptr_t)
{
	return !Func.IsSet();
}
