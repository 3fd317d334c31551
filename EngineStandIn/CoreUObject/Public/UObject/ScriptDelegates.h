// Dynamic delegates: bindings to a UObject and the name of one of its functions, declared with
// DECLARE_DYNAMIC_DELEGATE* / DECLARE_DYNAMIC_MULTICAST_DELEGATE* and bound with BindDynamic,
// AddDynamic, RemoveDynamic (UObject method pointers whose names identify the bindings).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "UObject/NameTypes.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <memory>
#include <type_traits>

class UObject;

namespace UE::Delegates::Private
{
	/** The function's name from the text of a member pointer: "&UMyClass::OnChanged" gives "OnChanged". */
	COREUOBJECT_API FName GetTrimmedMemberFunctionName(const TCHAR* InMacroFunctionName);
}

#define STATIC_FUNCTION_FNAME(str) UE::Delegates::Private::GetTrimmedMemberFunctionName(str)

/** Calls the function a dynamic delegate is bound to; made for one signature by the typed delegate. */
struct IScriptDelegateInvoker
{
	virtual ~IScriptDelegateInvoker() = default;
};

template <typename RetValType, typename... ParamTypes>
struct TScriptDelegateInvoker : public IScriptDelegateInvoker
{
	virtual RetValType Invoke(UObject* Object, ParamTypes... Params) const = 0;
};

template <typename UserClass, typename MethodPtrType, typename RetValType, typename... ParamTypes>
struct TScriptMethodInvoker final : public TScriptDelegateInvoker<RetValType, ParamTypes...>
{
	explicit TScriptMethodInvoker(MethodPtrType InMethodPtr)
		: MethodPtr(InMethodPtr)
	{
	}

	virtual RetValType Invoke(UObject* Object, ParamTypes... Params) const override
	{
		return (static_cast<UserClass*>(Object)->*MethodPtr)(Params...);
	}

	MethodPtrType MethodPtr;
};

/** One binding: the object (held weakly) and the name of its function. */
template <typename TWeakPtr = FWeakObjectPtr>
class TScriptDelegate
{
public:
	TScriptDelegate() = default;

	/** Binds by name only; such a binding can be compared and removed but not executed here. */
	void BindUFunction(UObject* InObject, const FName& InFunctionName)
	{
		Object = InObject;
		FunctionName = InFunctionName;
		Invoker.reset();
	}

	/** True while the object is alive (and not garbage). */
	bool IsBound() const { return FunctionName != NAME_None && Object.Get() != nullptr; }
	bool IsBoundToObject(const void* InUserObject) const { return InUserObject && (const void*)Object.Get() == InUserObject; }
	bool IsBoundToObjectEvenIfUnreachable(const void* InUserObject) const { return InUserObject && (const void*)Object.Get(true) == InUserObject; }
	/** The object is gone: the binding can be dropped. */
	bool IsCompactable() const { return FunctionName == NAME_None || !Object.Get(true); }

	void Unbind()
	{
		Object.Reset();
		FunctionName = NAME_None;
		Invoker.reset();
	}
	void Clear() { Unbind(); }

	UObject* GetUObject() const { return Object.Get(); }
	UObject* GetUObjectEvenIfUnreachable() const { return Object.GetEvenIfUnreachable(); }
	FName GetFunctionName() const { return FunctionName; }

	bool operator==(const TScriptDelegate& Other) const { return Object == Other.Object && FunctionName == Other.FunctionName; }
	bool operator!=(const TScriptDelegate& Other) const { return !(*this == Other); }

protected:
	template <typename, typename, typename...>
	friend class TBaseDynamicDelegate;
	template <typename, typename, typename...>
	friend class TBaseDynamicMulticastDelegate;

	TWeakPtr Object;
	FName FunctionName;
	std::shared_ptr<const IScriptDelegateInvoker> Invoker;
};

typedef TScriptDelegate<> FScriptDelegate;

/** A list of bindings, called in the order they were added. */
template <typename TWeakPtr = FWeakObjectPtr>
class TMulticastScriptDelegate
{
public:
	typedef TScriptDelegate<TWeakPtr> UnicastDelegateType;

	TMulticastScriptDelegate() = default;

	bool IsBound() const { return InvocationList.Num() > 0; }

	bool Contains(const UnicastDelegateType& InDelegate) const { return InvocationList.Contains(InDelegate); }
	bool Contains(const UObject* InObject, FName InFunctionName) const
	{
		return InvocationList.ContainsByPredicate([InObject, InFunctionName](const UnicastDelegateType& Delegate) {
			return Delegate.GetFunctionName() == InFunctionName && Delegate.IsBoundToObjectEvenIfUnreachable(InObject);
		});
	}

	/** Adds a binding; adding the same binding twice is reported and adds it again. */
	void Add(const UnicastDelegateType& InDelegate)
	{
		CompactInvocationList();
		ensureMsgf(!Contains(InDelegate), TEXT("Dynamic delegate already bound to %s"), *InDelegate.GetFunctionName().ToString());
		InvocationList.Add(InDelegate);
	}

	void AddUnique(const UnicastDelegateType& InDelegate)
	{
		CompactInvocationList();
		if (!Contains(InDelegate))
		{
			InvocationList.Add(InDelegate);
		}
	}

	void Remove(const UnicastDelegateType& InDelegate)
	{
		const int32 Index = InvocationList.IndexOfByKey(InDelegate);
		if (Index != INDEX_NONE)
		{
			InvocationList.RemoveAtSwap(Index, 1, EAllowShrinking::No);
		}
	}

	void Remove(const UObject* InObject, FName InFunctionName)
	{
		const int32 Index = InvocationList.IndexOfByPredicate([InObject, InFunctionName](const UnicastDelegateType& Delegate) {
			return Delegate.GetFunctionName() == InFunctionName && Delegate.IsBoundToObjectEvenIfUnreachable(InObject);
		});
		if (Index != INDEX_NONE)
		{
			InvocationList.RemoveAtSwap(Index, 1, EAllowShrinking::No);
		}
	}

	/** Removes every binding to the object. */
	void RemoveAll(const UObject* Object)
	{
		for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
		{
			if (InvocationList[Index].IsBoundToObjectEvenIfUnreachable(Object) || InvocationList[Index].IsCompactable())
			{
				InvocationList.RemoveAtSwap(Index, 1, EAllowShrinking::No);
			}
		}
	}

	void Clear() { InvocationList.Empty(); }

	TArray<UObject*> GetAllObjects() const
	{
		TArray<UObject*> Result;
		for (const UnicastDelegateType& Delegate : InvocationList)
		{
			if (UObject* Object = Delegate.GetUObject())
			{
				Result.Add(Object);
			}
		}
		return Result;
	}

	bool operator==(const TMulticastScriptDelegate& Other) const { return InvocationList == Other.InvocationList; }

protected:
	void CompactInvocationList() const
	{
		for (int32 Index = InvocationList.Num() - 1; Index >= 0; --Index)
		{
			if (InvocationList[Index].IsCompactable())
			{
				InvocationList.RemoveAtSwap(Index, 1, EAllowShrinking::No);
			}
		}
	}

	mutable TArray<UnicastDelegateType> InvocationList;
};

typedef TMulticastScriptDelegate<> FMulticastScriptDelegate;

template <typename TWeakPtr, typename RetValType, typename... ParamTypes>
class TBaseDynamicDelegate : public TScriptDelegate<TWeakPtr>
{
	using FInvoker = TScriptDelegateInvoker<RetValType, ParamTypes...>;

public:
	TBaseDynamicDelegate() = default;
	explicit TBaseDynamicDelegate(const TScriptDelegate<TWeakPtr>& InScriptDelegate)
		: TScriptDelegate<TWeakPtr>(InScriptDelegate)
	{
	}

	template <class UserClass>
	void __Internal_BindDynamic(UserClass* InUserObject, RetValType (UserClass::*InMethodPtr)(ParamTypes...), FName InFunctionName)
	{
		Bind<UserClass>(InUserObject, InMethodPtr, InFunctionName);
	}

	template <class UserClass>
	void __Internal_BindDynamic(UserClass* InUserObject, RetValType (UserClass::*InMethodPtr)(ParamTypes...) const, FName InFunctionName)
	{
		Bind<UserClass>(InUserObject, InMethodPtr, InFunctionName);
	}

	/** Calls the bound function; the delegate must be bound. */
	RetValType Execute(ParamTypes... Params) const
	{
		UObject* Object = this->Object.Get();
		checkf(Object != nullptr && this->Invoker != nullptr, TEXT("Executing an unbound dynamic delegate (%s)"), *this->FunctionName.ToString());
		return static_cast<const FInvoker*>(this->Invoker.get())->Invoke(Object, Params...);
	}

	/** Calls the bound function when the object is still alive; true when it was called. */
	bool ExecuteIfBound(ParamTypes... Params) const
	{
		UObject* Object = this->Object.Get();
		if (Object == nullptr || this->Invoker == nullptr)
		{
			return false;
		}
		static_cast<const FInvoker*>(this->Invoker.get())->Invoke(Object, Params...);
		return true;
	}

private:
	template <class UserClass, typename MethodPtrType>
	void Bind(UserClass* InUserObject, MethodPtrType InMethodPtr, FName InFunctionName)
	{
		check(InUserObject != nullptr && InMethodPtr != nullptr);
		this->Object = (UObject*)InUserObject;
		this->FunctionName = InFunctionName;
		this->Invoker = std::make_shared<TScriptMethodInvoker<UserClass, MethodPtrType, RetValType, ParamTypes...>>(InMethodPtr);
	}
};

template <typename TWeakPtr, typename RetValType, typename... ParamTypes>
class TBaseDynamicMulticastDelegate : public TMulticastScriptDelegate<TWeakPtr>
{
	static_assert(std::is_void_v<RetValType>, "Dynamic multicast delegates return nothing");
	using FInvoker = TScriptDelegateInvoker<RetValType, ParamTypes...>;
	using FBinding = TScriptDelegate<TWeakPtr>;

public:
	TBaseDynamicMulticastDelegate() = default;

	template <class UserClass, typename MethodPtrType>
	void __Internal_AddDynamic(UserClass* InUserObject, MethodPtrType InMethodPtr, FName InFunctionName)
	{
		this->Add(MakeBinding<UserClass>(InUserObject, InMethodPtr, InFunctionName));
	}

	template <class UserClass, typename MethodPtrType>
	void __Internal_AddUniqueDynamic(UserClass* InUserObject, MethodPtrType InMethodPtr, FName InFunctionName)
	{
		this->AddUnique(MakeBinding<UserClass>(InUserObject, InMethodPtr, InFunctionName));
	}

	template <class UserClass, typename MethodPtrType>
	void __Internal_RemoveDynamic(UserClass* InUserObject, MethodPtrType InMethodPtr, FName InFunctionName)
	{
		check(InUserObject != nullptr && InMethodPtr != nullptr);
		this->Remove((const UObject*)InUserObject, InFunctionName);
	}

	template <class UserClass, typename MethodPtrType>
	bool __Internal_IsAlreadyBound(UserClass* InUserObject, MethodPtrType InMethodPtr, FName InFunctionName) const
	{
		check(InUserObject != nullptr && InMethodPtr != nullptr);
		return this->Contains((const UObject*)InUserObject, InFunctionName);
	}

	/** Calls every binding whose object is alive, in order, on a copy of the list (bindings added or
	 *  removed by a callee take effect on the next broadcast). */
	void Broadcast(ParamTypes... Params) const
	{
		const TArray<FBinding> Bindings = this->InvocationList;
		for (const FBinding& Binding : Bindings)
		{
			UObject* Object = Binding.Object.Get();
			if (Object != nullptr && Binding.Invoker != nullptr)
			{
				static_cast<const FInvoker*>(Binding.Invoker.get())->Invoke(Object, Params...);
			}
		}
	}

private:
	template <class UserClass, typename MethodPtrType>
	static FBinding MakeBinding(UserClass* InUserObject, MethodPtrType InMethodPtr, FName InFunctionName)
	{
		static_assert(std::is_same_v<MethodPtrType, void (UserClass::*)(ParamTypes...)> || std::is_same_v<MethodPtrType, void (UserClass::*)(ParamTypes...) const>,
			"The function's signature does not match the delegate's");
		check(InUserObject != nullptr && InMethodPtr != nullptr);
		FBinding Binding;
		Binding.Object = (UObject*)InUserObject;
		Binding.FunctionName = InFunctionName;
		Binding.Invoker = std::make_shared<TScriptMethodInvoker<UserClass, MethodPtrType, RetValType, ParamTypes...>>(InMethodPtr);
		return Binding;
	}
};

#define FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, ReturnType, ...) \
	class DelegateName : public TBaseDynamicDelegate<FWeakObjectPtr, ReturnType __VA_OPT__(,) __VA_ARGS__> \
	{ \
	public: \
		DelegateName() = default; \
		explicit DelegateName(const TScriptDelegate<>& InScriptDelegate) \
			: TBaseDynamicDelegate<FWeakObjectPtr, ReturnType __VA_OPT__(,) __VA_ARGS__>(InScriptDelegate) \
		{ \
		} \
	};

#define FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, ...) \
	class DelegateName : public TBaseDynamicMulticastDelegate<FWeakObjectPtr, void __VA_OPT__(,) __VA_ARGS__> \
	{ \
	public: \
		DelegateName() = default; \
	};

#define DECLARE_DYNAMIC_DELEGATE(DelegateName) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void)
#define DECLARE_DYNAMIC_DELEGATE_OneParam(DelegateName, T1, N1) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void, T1)
#define DECLARE_DYNAMIC_DELEGATE_TwoParams(DelegateName, T1, N1, T2, N2) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void, T1, T2)
#define DECLARE_DYNAMIC_DELEGATE_ThreeParams(DelegateName, T1, N1, T2, N2, T3, N3) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void, T1, T2, T3)
#define DECLARE_DYNAMIC_DELEGATE_FourParams(DelegateName, T1, N1, T2, N2, T3, N3, T4, N4) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void, T1, T2, T3, T4)
#define DECLARE_DYNAMIC_DELEGATE_FiveParams(DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void, T1, T2, T3, T4, T5)
#define DECLARE_DYNAMIC_DELEGATE_SixParams(DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, void, T1, T2, T3, T4, T5, T6)

#define DECLARE_DYNAMIC_DELEGATE_RetVal(RetType, DelegateName) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(RetType, DelegateName, T1, N1) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType, T1)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_TwoParams(RetType, DelegateName, T1, N1, T2, N2) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType, T1, T2)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_ThreeParams(RetType, DelegateName, T1, N1, T2, N2, T3, N3) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType, T1, T2, T3)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_FourParams(RetType, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType, T1, T2, T3, T4)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_FiveParams(RetType, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType, T1, T2, T3, T4, T5)
#define DECLARE_DYNAMIC_DELEGATE_RetVal_SixParams(RetType, DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) FUNC_DECLARE_DYNAMIC_DELEGATE(DelegateName, RetType, T1, T2, T3, T4, T5, T6)

#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(DelegateName, T1, N1) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, T1)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(DelegateName, T1, N1, T2, N2) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, T1, T2)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_ThreeParams(DelegateName, T1, N1, T2, N2, T3, N3) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, T1, T2, T3)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FourParams(DelegateName, T1, N1, T2, N2, T3, N3, T4, N4) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, T1, T2, T3, T4)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_FiveParams(DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, T1, T2, T3, T4, T5)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_SixParams(DelegateName, T1, N1, T2, N2, T3, N3, T4, N4, T5, N5, T6, N6) FUNC_DECLARE_DYNAMIC_MULTICAST_DELEGATE(DelegateName, T1, T2, T3, T4, T5, T6)

#define BindDynamic(UserObject, FuncName) __Internal_BindDynamic(UserObject, FuncName, STATIC_FUNCTION_FNAME(TEXT(#FuncName)))
#define AddDynamic(UserObject, FuncName) __Internal_AddDynamic(UserObject, FuncName, STATIC_FUNCTION_FNAME(TEXT(#FuncName)))
#define AddUniqueDynamic(UserObject, FuncName) __Internal_AddUniqueDynamic(UserObject, FuncName, STATIC_FUNCTION_FNAME(TEXT(#FuncName)))
#define RemoveDynamic(UserObject, FuncName) __Internal_RemoveDynamic(UserObject, FuncName, STATIC_FUNCTION_FNAME(TEXT(#FuncName)))
#define IsAlreadyBound(UserObject, FuncName) __Internal_IsAlreadyBound(UserObject, FuncName, STATIC_FUNCTION_FNAME(TEXT(#FuncName)))
