// The engine's delegates: TDelegate (single-cast, may return a value) and TMulticastDelegate (any number of
// bindings, void only), with the DECLARE_* macros of DelegateCombinations.h.
//
// Multicast order and safety, as in the engine:
//  - Broadcast calls the invocation list from its last entry to its first, so the binding added last runs
//    first while nothing has been removed. Removal fills the hole with the last entry (the engine's
//    swap-removal), which changes the order of what follows.
//  - During a broadcast the list is locked: removals only unbind their entries, bindings added are appended
//    and not called by that broadcast, and nothing is compacted. A binding removed during a broadcast (its
//    own removal included) is destroyed once the outermost broadcast has finished.
//  - Entries whose shared-pointer or UObject target is gone are skipped by Broadcast and dropped afterwards.
#pragma once

#include "CoreTypes.h"
#include "Delegates/DelegateBase.h"
#include "Delegates/DelegateInstanceInterface.h"
#include "Delegates/DelegateInstancesImpl.h"
#include "Delegates/IDelegateInstance.h"
#include "Templates/SharedPointer.h"
#include "Templates/UnrealTemplate.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <typename InRetValType, typename... ParamTypes, typename UserPolicy>
class TDelegate<InRetValType(ParamTypes...), UserPolicy>
{
	using FuncType = InRetValType(ParamTypes...);
	using DelegateInstanceInterfaceType = IBaseDelegateInstance<FuncType>;
	using FLock = typename UserPolicy::FThreadSafetyMode::FLock;
	using FScopeLock = UE::Delegates::Private::TScopeLock<FLock>;

	template <typename, typename> friend class TMulticastDelegate;

public:
	using RetValType = InRetValType;
	using TFuncType = FuncType;

	TDelegate() = default;

	TDelegate(std::nullptr_t)
	{
	}

	TDelegate(const TDelegate& Other)
	{
		FScopeLock OtherLock(Other.AccessLock);
		Instance = Other.Instance != nullptr ? Other.Instance->CreateCopy() : nullptr;
	}

	TDelegate(TDelegate&& Other)
	{
		FScopeLock OtherLock(Other.AccessLock);
		Instance = Other.Instance;
		Other.Instance = nullptr;
	}

	~TDelegate()
	{
		delete Instance;
	}

	TDelegate& operator=(const TDelegate& Other)
	{
		if (this != &Other)
		{
			DelegateInstanceInterfaceType* NewInstance = nullptr;
			{
				FScopeLock OtherLock(Other.AccessLock);
				NewInstance = Other.Instance != nullptr ? Other.Instance->CreateCopy() : nullptr;
			}
			ReplaceInstance(NewInstance);
		}
		return *this;
	}

	TDelegate& operator=(TDelegate&& Other)
	{
		if (this != &Other)
		{
			DelegateInstanceInterfaceType* NewInstance = nullptr;
			{
				FScopeLock OtherLock(Other.AccessLock);
				NewInstance = Other.Instance;
				Other.Instance = nullptr;
			}
			ReplaceInstance(NewInstance);
		}
		return *this;
	}

	// Factories. Payload values (Vars) are stored with the binding and passed after the call's arguments.

	template <typename... VarTypes>
	[[nodiscard]] static TDelegate CreateStatic(typename TIdentity<RetValType (*)(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return TDelegate(new TBaseStaticDelegateInstance<FuncType, std::decay_t<VarTypes>...>(InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename FunctorType, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateLambda(FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return TDelegate(new TBaseFunctorDelegateInstance<FuncType, std::decay_t<FunctorType>, std::decay_t<VarTypes>...>(std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	/** A lambda that runs only while the UObject lives. */
	template <typename UserClass, typename FunctorType, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateWeakLambda(UserClass* InUserObject, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return TDelegate(new TWeakBaseFunctorDelegateInstance<UserClass, FuncType, std::decay_t<FunctorType>, std::decay_t<VarTypes>...>(InUserObject, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	/** A lambda that runs only while the shared object lives (and keeps it alive while it runs). */
	template <typename UserClass, ESPMode Mode, typename FunctorType, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateSPLambda(const TSharedRef<UserClass, Mode>& InUserObjectRef, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return TDelegate(new TBaseSPLambdaDelegateInstance<UserClass, Mode, FuncType, std::decay_t<FunctorType>, std::decay_t<VarTypes>...>(InUserObjectRef, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename FunctorType, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateSPLambda(UserClass* InUserObject, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return CreateSPLambda(StaticCastSharedRef<UserClass>(InUserObject->AsShared()), std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...);
	}

	/** A method of an object the caller keeps alive for as long as the delegate may run. */
	template <typename UserClass, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateRaw(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		static_assert(!std::is_const_v<UserClass>, "Attempting to bind a delegate with a const object pointer and non-const member function.");
		return TDelegate(new TBaseRawMethodDelegateInstance<false, UserClass, FuncType, std::decay_t<VarTypes>...>(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateRaw(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return TDelegate(new TBaseRawMethodDelegateInstance<true, const UserClass, FuncType, std::decay_t<VarTypes>...>(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	/** A method of a shared object; the delegate holds it weakly and is unbound once it is gone. */
	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		static_assert(!std::is_const_v<UserClass>, "Attempting to bind a delegate with a const object pointer and non-const member function.");
		return TDelegate(new TBaseSPMethodDelegateInstance<false, UserClass, Mode, FuncType, std::decay_t<VarTypes>...>(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return TDelegate(new TBaseSPMethodDelegateInstance<true, const UserClass, Mode, FuncType, std::decay_t<VarTypes>...>(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...));
	}

	/** As above, for an object deriving from TSharedFromThis that a shared reference already owns. */
	template <typename UserClass, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateSP(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		static_assert(!std::is_const_v<UserClass>, "Attempting to bind a delegate with a const object pointer and non-const member function.");
		return CreateSP(StaticCastSharedRef<UserClass>(InUserObject->AsShared()), InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateSP(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return CreateSP(StaticCastSharedRef<const UserClass>(InUserObject->AsShared()), InFunc, std::forward<VarTypes>(Vars)...);
	}

	/** A method of a UObject; the delegate holds it weakly and is unbound once it is gone. */
	template <typename UserClass, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateUObject(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		static_assert(!std::is_const_v<UserClass>, "Attempting to bind a delegate with a const object pointer and non-const member function.");
		return TDelegate(new TBaseUObjectMethodDelegateInstance<false, UserClass, FuncType, std::decay_t<VarTypes>...>(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	[[nodiscard]] static TDelegate CreateUObject(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return TDelegate(new TBaseUObjectMethodDelegateInstance<true, const UserClass, FuncType, std::decay_t<VarTypes>...>(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	// Binders: each replaces the current binding with a new one (and a new handle).

	template <typename... VarTypes>
	void BindStatic(typename TIdentity<RetValType (*)(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateStatic(InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename FunctorType, typename... VarTypes>
	void BindLambda(FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		*this = CreateLambda(std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename FunctorType, typename... VarTypes>
	void BindWeakLambda(UserClass* InUserObject, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		*this = CreateWeakLambda(InUserObject, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, ESPMode Mode, typename FunctorType, typename... VarTypes>
	void BindSPLambda(const TSharedRef<UserClass, Mode>& InUserObjectRef, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		*this = CreateSPLambda(InUserObjectRef, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename FunctorType, typename... VarTypes>
	void BindSPLambda(UserClass* InUserObject, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		*this = CreateSPLambda(InUserObject, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindRaw(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateRaw(InUserObject, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindRaw(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateRaw(InUserObject, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateSP(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	void BindSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateSP(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindSP(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindSP(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindUObject(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateUObject(InUserObject, InFunc, std::forward<VarTypes>(Vars)...);
	}

	template <typename UserClass, typename... VarTypes>
	void BindUObject(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, RetValType(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		*this = CreateUObject(InUserObject, InFunc, std::forward<VarTypes>(Vars)...);
	}

	// Use.

	/** Runs the binding; a fatal error when unbound or when its object is gone. */
	RetValType Execute(ParamTypes... Params) const
	{
		FScopeLock Lock(AccessLock);
		checkf(Instance != nullptr, TEXT("Executing an unbound delegate"));
		return Instance->Execute(std::forward<ParamTypes>(Params)...);
	}

	/** Runs the binding if there is one and its object lives; returns whether it ran. */
	bool ExecuteIfBound(ParamTypes... Params) const
		requires std::is_void_v<RetValType>
	{
		FScopeLock Lock(AccessLock);
		if (Instance != nullptr)
		{
			return Instance->ExecuteIfSafe(std::forward<ParamTypes>(Params)...);
		}
		return false;
	}

	/** Whether the delegate has a binding that can run (its object, if any, still lives). */
	[[nodiscard]] bool IsBound() const
	{
		FScopeLock Lock(AccessLock);
		return Instance != nullptr && Instance->IsSafeToExecute();
	}

	/** Whether the binding targets the given object. */
	[[nodiscard]] bool IsBoundToObject(const void* InUserObject) const
	{
		if (InUserObject == nullptr)
		{
			return false;
		}
		FScopeLock Lock(AccessLock);
		return Instance != nullptr && Instance->HasSameObject(InUserObject);
	}

	void Unbind()
	{
		ReplaceInstance(nullptr);
	}

	/** The handle of the current binding; an invalid handle when unbound. */
	[[nodiscard]] FDelegateHandle GetHandle() const
	{
		FScopeLock Lock(AccessLock);
		return Instance != nullptr ? Instance->GetHandle() : FDelegateHandle();
	}

	/** The object the binding targets, if any. */
	[[nodiscard]] const void* GetObjectForTimerManager() const
	{
		FScopeLock Lock(AccessLock);
		return Instance != nullptr ? Instance->GetObjectForTimerManager() : nullptr;
	}

private:
	explicit TDelegate(DelegateInstanceInterfaceType* InInstance)
		: Instance(InInstance)
	{
	}

	/** Swaps the binding in under the lock and destroys the old one outside it. */
	void ReplaceInstance(DelegateInstanceInterfaceType* NewInstance)
	{
		DelegateInstanceInterfaceType* OldInstance = nullptr;
		{
			FScopeLock Lock(AccessLock);
			OldInstance = Instance;
			Instance = NewInstance;
		}
		delete OldInstance;
	}

	/** Takes the binding out (for a multicast delegate's list). */
	DelegateInstanceInterfaceType* ReleaseInstance()
	{
		FScopeLock Lock(AccessLock);
		DelegateInstanceInterfaceType* Result = Instance;
		Instance = nullptr;
		return Result;
	}

	[[no_unique_address]] FLock AccessLock;
	DelegateInstanceInterfaceType* Instance = nullptr;
};

template <typename InRetValType, typename... ParamTypes, typename UserPolicy>
class TMulticastDelegate<InRetValType(ParamTypes...), UserPolicy>
{
	static_assert(sizeof(InRetValType) == 0, "Multicast delegates must return void");
};

template <typename... ParamTypes, typename UserPolicy>
class TMulticastDelegate<void(ParamTypes...), UserPolicy>
{
	using FuncType = void(ParamTypes...);
	using DelegateInstanceInterfaceType = IBaseDelegateInstance<FuncType>;
	using FEntry = std::unique_ptr<DelegateInstanceInterfaceType>;
	using FLock = typename UserPolicy::FThreadSafetyMode::FLock;
	using FScopeLock = UE::Delegates::Private::TScopeLock<FLock>;

public:
	/** The single-cast delegate type of one binding. */
	using FDelegate = TDelegate<void(ParamTypes...), UserPolicy>;

	TMulticastDelegate() = default;

	TMulticastDelegate(const TMulticastDelegate& Other)
	{
		FScopeLock OtherLock(Other.AccessLock);
		CopyListFrom(Other);
	}

	TMulticastDelegate(TMulticastDelegate&& Other)
	{
		FScopeLock OtherLock(Other.AccessLock);
		InvocationList = std::move(Other.InvocationList);
		CompactionThreshold = Other.CompactionThreshold;
		Other.InvocationList.clear();
		Other.CompactionThreshold = 2;
	}

	TMulticastDelegate& operator=(const TMulticastDelegate& Other)
	{
		if (this != &Other)
		{
			TMulticastDelegate Copy(Other);
			*this = std::move(Copy);
		}
		return *this;
	}

	TMulticastDelegate& operator=(TMulticastDelegate&& Other)
	{
		if (this != &Other)
		{
			std::vector<FEntry> Taken;
			int32 TakenThreshold = 2;
			{
				FScopeLock OtherLock(Other.AccessLock);
				Taken = std::move(Other.InvocationList);
				TakenThreshold = Other.CompactionThreshold;
				Other.InvocationList.clear();
				Other.CompactionThreshold = 2;
			}
			std::vector<FEntry> Garbage;
			{
				FScopeLock Lock(AccessLock);
				for (FEntry& Entry : InvocationList)
				{
					Garbage.push_back(std::move(Entry));
				}
				InvocationList = std::move(Taken);
				CompactionThreshold = TakenThreshold;
				if (InvocationListLockCount > 0)
				{
					// A broadcast is walking the old list; keep its bindings until it ends.
					for (FEntry& Entry : Garbage)
					{
						PendingDestroy.push_back(std::move(Entry));
					}
					Garbage.clear();
				}
			}
		}
		return *this;
	}

	~TMulticastDelegate() = default;

	// Adding. Each returns the new binding's handle (invalid when nothing was added).

	FDelegateHandle Add(FDelegate&& InNewDelegate)
	{
		return AddDelegateInstance(FEntry(InNewDelegate.ReleaseInstance()));
	}

	FDelegateHandle Add(const FDelegate& InNewDelegate)
	{
		FDelegate Copy(InNewDelegate);
		return AddDelegateInstance(FEntry(Copy.ReleaseInstance()));
	}

	template <typename... VarTypes>
	FDelegateHandle AddStatic(typename TIdentity<void (*)(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateStatic(InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename FunctorType, typename... VarTypes>
	FDelegateHandle AddLambda(FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateLambda(std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename FunctorType, typename... VarTypes>
	FDelegateHandle AddWeakLambda(UserClass* InUserObject, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateWeakLambda(InUserObject, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename FunctorType, typename... VarTypes>
	FDelegateHandle AddSPLambda(const TSharedRef<UserClass, Mode>& InUserObjectRef, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSPLambda(InUserObjectRef, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename FunctorType, typename... VarTypes>
	FDelegateHandle AddSPLambda(UserClass* InUserObject, FunctorType&& InFunctor, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSPLambda(InUserObject, std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddRaw(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateRaw(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddRaw(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateRaw(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	FDelegateHandle AddSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, typename TMemFunPtrType<false, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, ESPMode Mode, typename... VarTypes>
	FDelegateHandle AddSP(const TSharedRef<UserClass, Mode>& InUserObjectRef, typename TMemFunPtrType<true, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddSP(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddSP(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddUObject(UserClass* InUserObject, typename TMemFunPtrType<false, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateUObject(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	template <typename UserClass, typename... VarTypes>
	FDelegateHandle AddUObject(UserClass* InUserObject, typename TMemFunPtrType<true, UserClass, void(ParamTypes..., std::decay_t<VarTypes>...)>::Type InFunc, VarTypes&&... Vars)
	{
		return Add(FDelegate::CreateUObject(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
	}

	// Removing.

	/** Removes the binding with this handle; returns whether one was found. */
	bool Remove(FDelegateHandle Handle)
	{
		std::vector<FEntry> Garbage;
		bool bRemoved = false;
		{
			FScopeLock Lock(AccessLock);
			for (FEntry& Entry : InvocationList)
			{
				if (Entry != nullptr && Entry->GetHandle() == Handle)
				{
					UnbindEntry(Entry, Garbage);
					bRemoved = true;
					break;
				}
			}
			if (bRemoved)
			{
				CompactInvocationList(false, Garbage);
			}
		}
		return bRemoved;
	}

	/** Removes every binding that targets the object; returns how many. The order of the rest may change. */
	int32 RemoveAll(const void* InUserObject)
	{
		std::vector<FEntry> Garbage;
		int32 Removed = 0;
		{
			FScopeLock Lock(AccessLock);
			if (InvocationListLockCount > 0)
			{
				for (FEntry& Entry : InvocationList)
				{
					if (Entry != nullptr && Entry->HasSameObject(InUserObject))
					{
						UnbindEntry(Entry, Garbage);
						++Removed;
					}
				}
				// The list cannot be compacted now; make the next Add do it.
				if (!InvocationList.empty())
				{
					CompactionThreshold = 0;
				}
			}
			else
			{
				for (int32 Index = 0; Index < (int32)InvocationList.size();)
				{
					FEntry& Entry = InvocationList[Index];
					const bool bSameObject = Entry != nullptr && Entry->HasSameObject(InUserObject);
					if (Entry == nullptr || bSameObject || Entry->IsCompactable())
					{
						Removed += bSameObject ? 1 : 0;
						RemoveAtSwap(Index, Garbage);
					}
					else
					{
						++Index;
					}
				}
				CompactionThreshold = std::max(2, 2 * (int32)InvocationList.size());
			}
		}
		return Removed;
	}

	/** Removes every binding. */
	void Clear()
	{
		std::vector<FEntry> Garbage;
		{
			FScopeLock Lock(AccessLock);
			for (FEntry& Entry : InvocationList)
			{
				if (Entry != nullptr)
				{
					UnbindEntry(Entry, Garbage);
				}
			}
			CompactInvocationList(false, Garbage);
		}
	}

	// Use.

	/** Whether any binding is present (bindings whose object is gone count until they are dropped). */
	[[nodiscard]] bool IsBound() const
	{
		FScopeLock Lock(AccessLock);
		for (const FEntry& Entry : InvocationList)
		{
			if (Entry != nullptr)
			{
				return true;
			}
		}
		return false;
	}

	[[nodiscard]] bool IsBoundToObject(const void* InUserObject) const
	{
		FScopeLock Lock(AccessLock);
		for (const FEntry& Entry : InvocationList)
		{
			if (Entry != nullptr && Entry->HasSameObject(InUserObject))
			{
				return true;
			}
		}
		return false;
	}

	/** Calls every binding whose object lives, from the last added to the first. */
	void Broadcast(ParamTypes... Params) const
	{
		std::vector<FEntry> Garbage;
		{
			FScopeLock Lock(AccessLock);
			bool bNeedsCompaction = false;

			++InvocationListLockCount;
			for (int32 Index = (int32)InvocationList.size() - 1; Index >= 0; --Index)
			{
				if (Index >= (int32)InvocationList.size())
				{
					continue;
				}
				const DelegateInstanceInterfaceType* Instance = InvocationList[Index].get();
				if (Instance == nullptr || !Instance->ExecuteIfSafe(Params...))
				{
					bNeedsCompaction = true;
				}
			}
			--InvocationListLockCount;

			if (InvocationListLockCount == 0)
			{
				Garbage = std::move(PendingDestroy);
				PendingDestroy.clear();
			}
			if (bNeedsCompaction)
			{
				const_cast<TMulticastDelegate*>(this)->CompactInvocationList(false, Garbage);
			}
		}
	}

private:
	void CopyListFrom(const TMulticastDelegate& Other)
	{
		InvocationList.reserve(Other.InvocationList.size());
		for (const FEntry& Entry : Other.InvocationList)
		{
			InvocationList.push_back(FEntry(Entry != nullptr ? Entry->CreateCopy() : nullptr));
		}
		CompactionThreshold = Other.CompactionThreshold;
	}

	FDelegateHandle AddDelegateInstance(FEntry&& NewEntry)
	{
		FDelegateHandle Result;
		std::vector<FEntry> Garbage;
		if (NewEntry != nullptr)
		{
			FScopeLock Lock(AccessLock);
			Result = NewEntry->GetHandle();
			CompactInvocationList(true, Garbage);
			InvocationList.push_back(std::move(NewEntry));
		}
		return Result;
	}

	/**
	 * Takes a binding out of its entry. Bindings are destroyed after the list is consistent again and the
	 * lock is released (their destructors may call back into this delegate), and not before the outermost
	 * broadcast ends (one of them may be running).
	 */
	void UnbindEntry(FEntry& Entry, std::vector<FEntry>& Garbage)
	{
		if (InvocationListLockCount > 0)
		{
			PendingDestroy.push_back(std::move(Entry));
		}
		else
		{
			Garbage.push_back(std::move(Entry));
		}
		Entry.reset();
	}

	void RemoveAtSwap(int32 Index, std::vector<FEntry>& Garbage)
	{
		if (InvocationList[Index] != nullptr)
		{
			UnbindEntry(InvocationList[Index], Garbage);
		}
		if (Index != (int32)InvocationList.size() - 1)
		{
			InvocationList[Index] = std::move(InvocationList.back());
		}
		InvocationList.pop_back();
	}

	/**
	 * Drops empty entries and bindings whose object is gone, filling each hole with the last entry. Not while
	 * a broadcast runs. With bCheckThreshold (on Add), only every so often, as the list grows.
	 */
	void CompactInvocationList(bool bCheckThreshold, std::vector<FEntry>& Garbage)
	{
		if (InvocationListLockCount > 0)
		{
			return;
		}
		if (bCheckThreshold && --CompactionThreshold > (int32)InvocationList.size())
		{
			return;
		}
		for (int32 Index = 0; Index < (int32)InvocationList.size();)
		{
			const FEntry& Entry = InvocationList[Index];
			if (Entry == nullptr || Entry->IsCompactable())
			{
				RemoveAtSwap(Index, Garbage);
			}
			else
			{
				++Index;
			}
		}
		CompactionThreshold = std::max(2, 2 * (int32)InvocationList.size());
	}

	[[no_unique_address]] FLock AccessLock;
	std::vector<FEntry> InvocationList;
	int32 CompactionThreshold = 2;
	mutable int32 InvocationListLockCount = 0;
	mutable std::vector<FEntry> PendingDestroy;
};

/** A delegate without parameters or result. */
typedef TDelegate<void()> FSimpleDelegate;

/** A multicast delegate without parameters. */
typedef TMulticastDelegate<void()> FSimpleMulticastDelegate;

/** A thread-safe multicast delegate without parameters. */
typedef TTSMulticastDelegate<void()> FTSSimpleMulticastDelegate;

#include "Delegates/DelegateCombinations.h"
