// The kinds of delegate binding: static function, functor (lambda), raw method, shared-pointer method,
// shared-pointer lambda, UObject method and UObject-guarded lambda. Each carries its payload (extra
// arguments given at bind time, passed after the call's own arguments) and its handle.
#pragma once

#include "CoreTypes.h"
#include "Delegates/DelegateInstanceInterface.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "UObject/WeakObjectPtrTemplatesFwd.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace UE::Delegates::Private
{
	/** Calls Callable with Args followed by the payload values (as lvalues). */
	template <typename RetType, typename CallableType, typename PayloadType, std::size_t... Indices, typename... ArgTypes>
	FORCEINLINE RetType InvokeWithPayload(CallableType& Callable, PayloadType& Payload, std::index_sequence<Indices...>, ArgTypes&&... Args)
	{
		return UE::Core::Private::Function::InvokeAs<RetType>(Callable, std::forward<ArgTypes>(Args)..., std::get<Indices>(Payload)...);
	}
}

/** Payload and handle, common to every kind of binding. */
template <typename FuncType, typename... VarTypes>
class TCommonDelegateInstanceState : public IBaseDelegateInstance<FuncType>
{
public:
	template <typename... InVarTypes>
		requires(sizeof...(InVarTypes) == sizeof...(VarTypes))
	explicit TCommonDelegateInstanceState(InVarTypes&&... Vars)
		: Payload(std::forward<InVarTypes>(Vars)...)
		, Handle(FDelegateHandle::GenerateNewHandle)
	{
	}

	FDelegateHandle GetHandle() const final
	{
		return Handle;
	}

protected:
	using FPayloadIndices = std::index_sequence_for<VarTypes...>;

	mutable std::tuple<VarTypes...> Payload;
	FDelegateHandle Handle;
};

template <typename FuncType, typename... VarTypes>
class TBaseStaticDelegateInstance;

template <typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseStaticDelegateInstance<RetType(ParamTypes...), VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;

public:
	using FFuncPtr = RetType (*)(ParamTypes..., VarTypes...);

	template <typename... InVarTypes>
	explicit TBaseStaticDelegateInstance(FFuncPtr InStaticFuncPtr, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, StaticFuncPtr(InStaticFuncPtr)
	{
		check(StaticFuncPtr != nullptr);
	}

	const void* GetObjectForTimerManager() const override { return nullptr; }
	bool HasSameObject(const void*) const override { return false; }
	bool IsSafeToExecute() const override { return true; }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TBaseStaticDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		return UE::Delegates::Private::InvokeWithPayload<RetType>(StaticFuncPtr, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(StaticFuncPtr, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	FFuncPtr StaticFuncPtr;
};

template <typename FuncType, typename FunctorType, typename... VarTypes>
class TBaseFunctorDelegateInstance;

template <typename RetType, typename... ParamTypes, typename FunctorType, typename... VarTypes>
class TBaseFunctorDelegateInstance<RetType(ParamTypes...), FunctorType, VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;

public:
	template <typename InFunctorType, typename... InVarTypes>
	explicit TBaseFunctorDelegateInstance(InFunctorType&& InFunctor, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, Functor(std::forward<InFunctorType>(InFunctor))
	{
	}

	const void* GetObjectForTimerManager() const override { return nullptr; }
	bool HasSameObject(const void*) const override { return false; }
	bool IsSafeToExecute() const override { return true; }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TBaseFunctorDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		return UE::Delegates::Private::InvokeWithPayload<RetType>(Functor, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(Functor, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	// Lambdas marked mutable may change their captures when called.
	mutable FunctorType Functor;
};

template <bool bConst, typename UserClass, typename FuncType, typename... VarTypes>
class TBaseRawMethodDelegateInstance;

template <bool bConst, typename UserClass, typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseRawMethodDelegateInstance<bConst, UserClass, RetType(ParamTypes...), VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;

public:
	using FMethodPtr = typename TMemFunPtrType<bConst, UserClass, RetType(ParamTypes..., VarTypes...)>::Type;

	template <typename... InVarTypes>
	TBaseRawMethodDelegateInstance(UserClass* InUserObject, FMethodPtr InMethodPtr, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, UserObject(InUserObject)
		, MethodPtr(InMethodPtr)
	{
		check(InUserObject != nullptr && MethodPtr != nullptr);
	}

	const void* GetObjectForTimerManager() const override { return UserObject; }
	bool HasSameObject(const void* InUserObject) const override { return UserObject == InUserObject; }
	bool IsSafeToExecute() const override { return true; }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TBaseRawMethodDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		return UE::Delegates::Private::InvokeWithPayload<RetType>(MethodPtr, this->Payload, typename Super::FPayloadIndices(), UserObject, std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(MethodPtr, this->Payload, typename Super::FPayloadIndices(), UserObject, std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	UserClass* UserObject;
	FMethodPtr MethodPtr;
};

template <bool bConst, typename UserClass, ESPMode Mode, typename FuncType, typename... VarTypes>
class TBaseSPMethodDelegateInstance;

template <bool bConst, typename UserClass, ESPMode Mode, typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseSPMethodDelegateInstance<bConst, UserClass, Mode, RetType(ParamTypes...), VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;

public:
	using FMethodPtr = typename TMemFunPtrType<bConst, UserClass, RetType(ParamTypes..., VarTypes...)>::Type;

	template <typename... InVarTypes>
	TBaseSPMethodDelegateInstance(const TSharedRef<UserClass, Mode>& InUserObject, FMethodPtr InMethodPtr, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, UserObject(InUserObject)
		, MethodPtr(InMethodPtr)
	{
		check(MethodPtr != nullptr);
	}

	const void* GetObjectForTimerManager() const override { return UserObject.Pin().Get(); }
	bool HasSameObject(const void* InUserObject) const override { return UserObject.HasSameObject(InUserObject); }
	bool IsSafeToExecute() const override { return UserObject.IsValid(); }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TBaseSPMethodDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		// The pin keeps the object alive for the duration of the call.
		TSharedPtr<UserClass, Mode> Pinned = UserObject.Pin();
		checkf(Pinned.IsValid(), TEXT("Executing a delegate whose shared object is gone"));
		return UE::Delegates::Private::InvokeWithPayload<RetType>(MethodPtr, this->Payload, typename Super::FPayloadIndices(), Pinned.Get(), std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		TSharedPtr<UserClass, Mode> Pinned = UserObject.Pin();
		if (!Pinned.IsValid())
		{
			return false;
		}
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(MethodPtr, this->Payload, typename Super::FPayloadIndices(), Pinned.Get(), std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	TWeakPtr<UserClass, Mode> UserObject;
	FMethodPtr MethodPtr;
};

template <typename UserClass, ESPMode Mode, typename FuncType, typename FunctorType, typename... VarTypes>
class TBaseSPLambdaDelegateInstance;

template <typename UserClass, ESPMode Mode, typename RetType, typename... ParamTypes, typename FunctorType, typename... VarTypes>
class TBaseSPLambdaDelegateInstance<UserClass, Mode, RetType(ParamTypes...), FunctorType, VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;

public:
	template <typename InFunctorType, typename... InVarTypes>
	TBaseSPLambdaDelegateInstance(const TSharedRef<UserClass, Mode>& InContextObject, InFunctorType&& InFunctor, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, ContextObject(InContextObject)
		, Functor(std::forward<InFunctorType>(InFunctor))
	{
	}

	const void* GetObjectForTimerManager() const override { return ContextObject.Pin().Get(); }
	bool HasSameObject(const void* InUserObject) const override { return ContextObject.HasSameObject(InUserObject); }
	bool IsSafeToExecute() const override { return ContextObject.IsValid(); }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TBaseSPLambdaDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		TSharedPtr<UserClass, Mode> Pinned = ContextObject.Pin();
		checkf(Pinned.IsValid(), TEXT("Executing a delegate whose shared object is gone"));
		return UE::Delegates::Private::InvokeWithPayload<RetType>(Functor, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		TSharedPtr<UserClass, Mode> Pinned = ContextObject.Pin();
		if (!Pinned.IsValid())
		{
			return false;
		}
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(Functor, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	TWeakPtr<UserClass, Mode> ContextObject;
	mutable FunctorType Functor;
};

// The UObject bindings name TWeakObjectPtr<UserClass> only through their template parameter, so Core
// compiles without CoreUObject; code that binds a UObject has TWeakObjectPtr defined.

template <bool bConst, typename UserClass, typename FuncType, typename... VarTypes>
class TBaseUObjectMethodDelegateInstance;

template <bool bConst, typename UserClass, typename RetType, typename... ParamTypes, typename... VarTypes>
class TBaseUObjectMethodDelegateInstance<bConst, UserClass, RetType(ParamTypes...), VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using MutableUserClass = std::remove_const_t<UserClass>;

public:
	using FMethodPtr = typename TMemFunPtrType<bConst, UserClass, RetType(ParamTypes..., VarTypes...)>::Type;

	template <typename... InVarTypes>
	TBaseUObjectMethodDelegateInstance(UserClass* InUserObject, FMethodPtr InMethodPtr, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, UserObject(const_cast<MutableUserClass*>(InUserObject))
		, MethodPtr(InMethodPtr)
	{
		check(InUserObject != nullptr && MethodPtr != nullptr);
	}

	const void* GetObjectForTimerManager() const override { return UserObject.Get(); }
	bool HasSameObject(const void* InUserObject) const override { return (const void*)UserObject.Get() == InUserObject; }
	bool IsSafeToExecute() const override { return UserObject.IsValid(); }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TBaseUObjectMethodDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		UserClass* Object = UserObject.Get();
		checkf(Object != nullptr, TEXT("Executing a delegate whose object is gone"));
		return UE::Delegates::Private::InvokeWithPayload<RetType>(MethodPtr, this->Payload, typename Super::FPayloadIndices(), Object, std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		UserClass* Object = UserObject.Get();
		if (Object == nullptr)
		{
			return false;
		}
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(MethodPtr, this->Payload, typename Super::FPayloadIndices(), Object, std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	TWeakObjectPtr<MutableUserClass> UserObject;
	FMethodPtr MethodPtr;
};

template <typename UserClass, typename FuncType, typename FunctorType, typename... VarTypes>
class TWeakBaseFunctorDelegateInstance;

template <typename UserClass, typename RetType, typename... ParamTypes, typename FunctorType, typename... VarTypes>
class TWeakBaseFunctorDelegateInstance<UserClass, RetType(ParamTypes...), FunctorType, VarTypes...> final : public TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>
{
	using Super = TCommonDelegateInstanceState<RetType(ParamTypes...), VarTypes...>;
	using MutableUserClass = std::remove_const_t<UserClass>;

public:
	template <typename InFunctorType, typename... InVarTypes>
	TWeakBaseFunctorDelegateInstance(UserClass* InContextObject, InFunctorType&& InFunctor, InVarTypes&&... Vars)
		: Super(std::forward<InVarTypes>(Vars)...)
		, ContextObject(const_cast<MutableUserClass*>(InContextObject))
		, Functor(std::forward<InFunctorType>(InFunctor))
	{
	}

	const void* GetObjectForTimerManager() const override { return ContextObject.Get(); }
	bool HasSameObject(const void* InUserObject) const override { return (const void*)ContextObject.Get() == InUserObject; }
	bool IsSafeToExecute() const override { return ContextObject.IsValid(); }

	IBaseDelegateInstance<RetType(ParamTypes...)>* CreateCopy() const override
	{
		return new TWeakBaseFunctorDelegateInstance(*this);
	}

	RetType Execute(ParamTypes... Params) const override
	{
		return UE::Delegates::Private::InvokeWithPayload<RetType>(Functor, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
	}

	bool ExecuteIfSafe(ParamTypes... Params) const override
	{
		if (ContextObject.Get() == nullptr)
		{
			return false;
		}
		(void)UE::Delegates::Private::InvokeWithPayload<RetType>(Functor, this->Payload, typename Super::FPayloadIndices(), std::forward<ParamTypes>(Params)...);
		return true;
	}

private:
	TWeakObjectPtr<MutableUserClass> ContextObject;
	mutable FunctorType Functor;
};
