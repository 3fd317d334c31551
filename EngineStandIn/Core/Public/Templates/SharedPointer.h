// The engine's reference-counted pointers: TSharedRef (never null), TSharedPtr, TWeakPtr, TSharedFromThis.
// Reference counts are atomic (ESPMode::ThreadSafe is the default). Objects may be held by pointers to an
// incomplete type; only the code that creates the first reference needs the complete type.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointerFwd.h"
#include "Templates/SharedPointerInternals.h"
#include "Templates/TypeHash.h"
#include "Templates/UnrealTemplate.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace SharedPointerInternals
{
	/** Tag of the constructor MakeShared uses: takes over an object and its new controller. */
	struct FMakeSharedTag {};

	/** Tag of the private constructors that take over a strong reference the caller already holds. */
	struct FAdoptTag {};

	// Points the weak self reference of a TSharedFromThis object at its first owner. The variadic overload
	// is picked for every other type.
	template <class SharedPtrType, class ObjectType, class OtherType, ESPMode Mode>
	void EnableSharedFromThis(const TSharedPtr<SharedPtrType, Mode>* InSharedPtr, const ObjectType* InObject, const TSharedFromThis<OtherType, Mode>* InShareable);

	template <class SharedRefType, class ObjectType, class OtherType, ESPMode Mode>
	void EnableSharedFromThis(const TSharedRef<SharedRefType, Mode>* InSharedRef, const ObjectType* InObject, const TSharedFromThis<OtherType, Mode>* InShareable);

	FORCEINLINE void EnableSharedFromThis(...)
	{
	}
}

/**
 * A non-null strong reference. Moving a TSharedRef copies it, so that the source stays valid.
 */
template <class ObjectType, ESPMode InMode>
class TSharedRef
{
public:
	using ElementType = ObjectType;
	static constexpr ESPMode Mode = InMode;

	/** Owns a new default-constructed object; lets containers default-construct shared references. */
	TSharedRef()
		requires std::is_default_constructible_v<ObjectType>
	{
		auto* NewController = new SharedPointerInternals::TIntrusiveReferenceController<std::remove_const_t<ObjectType>>();
		Object = NewController->GetObjectPtr();
		Controller = NewController;
		SharedPointerInternals::EnableSharedFromThis(this, Object, Object);
	}

	/** Takes ownership of a new object; the pointer must not be null. */
	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	explicit TSharedRef(OtherType* InObject)
		: Object(InObject)
	{
		check(InObject != nullptr);
		Controller = SharedPointerInternals::NewDefaultReferenceController(InObject);
		SharedPointerInternals::EnableSharedFromThis(this, InObject, InObject);
	}

	template <typename OtherType, typename DeleterType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedRef(OtherType* InObject, DeleterType&& InDeleter)
		: Object(InObject)
	{
		check(InObject != nullptr);
		Controller = SharedPointerInternals::NewCustomReferenceController(InObject, std::forward<DeleterType>(InDeleter));
		SharedPointerInternals::EnableSharedFromThis(this, InObject, InObject);
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedRef(const SharedPointerInternals::TRawPtrProxy<OtherType>& InRawPtrProxy)
		: Object(InRawPtrProxy.Object)
	{
		check(InRawPtrProxy.Object != nullptr);
		Controller = SharedPointerInternals::NewDefaultReferenceController(InRawPtrProxy.Object);
		SharedPointerInternals::EnableSharedFromThis(this, InRawPtrProxy.Object, InRawPtrProxy.Object);
	}

	template <typename OtherType, typename DeleterType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedRef(SharedPointerInternals::TRawPtrProxyWithDeleter<OtherType, DeleterType>&& InRawPtrProxy)
		: Object(InRawPtrProxy.Object)
	{
		check(InRawPtrProxy.Object != nullptr);
		Controller = SharedPointerInternals::NewCustomReferenceController(InRawPtrProxy.Object, std::move(InRawPtrProxy.Deleter));
		SharedPointerInternals::EnableSharedFromThis(this, InRawPtrProxy.Object, InRawPtrProxy.Object);
	}

	TSharedRef(const TSharedRef& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Controller->AddSharedReference();
	}

	/** Copies: a shared reference is never left null. */
	TSharedRef(TSharedRef&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Controller->AddSharedReference();
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Controller->AddSharedReference();
	}

	/** Aliasing: shares the ownership of Other while pointing at InObject (a member of it, usually). */
	template <typename OtherType>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other, ObjectType* InObject)
		: Object(InObject)
		, Controller(Other.Controller)
	{
		check(InObject != nullptr);
		Controller->AddSharedReference();
	}

	template <typename OtherType>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other, SharedPointerInternals::FStaticCastTag)
		: Object(static_cast<ObjectType*>(Other.Object))
		, Controller(Other.Controller)
	{
		Controller->AddSharedReference();
	}

	template <typename OtherType>
	TSharedRef(const TSharedRef<OtherType, Mode>& Other, SharedPointerInternals::FConstCastTag)
		: Object(const_cast<ObjectType*>(Other.Object))
		, Controller(Other.Controller)
	{
		Controller->AddSharedReference();
	}

	/** Used by MakeShared: adopts an object living in its own controller. */
	TSharedRef(ObjectType* InObject, SharedPointerInternals::FReferenceControllerBase* InController, SharedPointerInternals::FMakeSharedTag)
		: Object(InObject)
		, Controller(InController)
	{
		SharedPointerInternals::EnableSharedFromThis(this, InObject, InObject);
	}

	~TSharedRef()
	{
		Controller->ReleaseSharedReference();
	}

	TSharedRef& operator=(const TSharedRef& Other)
	{
		TSharedRef Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	/** Swaps, so that both references stay valid. */
	TSharedRef& operator=(TSharedRef&& Other)
	{
		SwapWith(Other);
		return *this;
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedRef& operator=(const SharedPointerInternals::TRawPtrProxy<OtherType>& InRawPtrProxy)
	{
		TSharedRef Temp(InRawPtrProxy);
		SwapWith(Temp);
		return *this;
	}

	[[nodiscard]] ObjectType& Get() const { return *Object; }
	[[nodiscard]] ObjectType& operator*() const { return *Object; }
	[[nodiscard]] ObjectType* operator->() const { return Object; }

	[[nodiscard]] TSharedPtr<ObjectType, Mode> ToSharedPtr() const { return TSharedPtr<ObjectType, Mode>(*this); }
	[[nodiscard]] TWeakPtr<ObjectType, Mode> ToWeakPtr() const { return TWeakPtr<ObjectType, Mode>(*this); }

	[[nodiscard]] int32 GetSharedReferenceCount() const { return Controller->GetSharedReferenceCount(); }
	[[nodiscard]] bool IsUnique() const { return GetSharedReferenceCount() == 1; }

	/** A shared reference always points at an object. */
	[[nodiscard]] bool IsValid() const { return true; }

	friend uint32 GetTypeHash(const TSharedRef& InSharedRef)
	{
		return ::PointerHash(InSharedRef.Object);
	}

private:
	template <class OtherType, ESPMode OtherMode> friend class TSharedRef;
	template <class OtherType, ESPMode OtherMode> friend class TSharedPtr;
	template <class OtherType, ESPMode OtherMode> friend class TWeakPtr;

	/** Takes over one strong reference the caller already holds. */
	TSharedRef(ObjectType* InObject, SharedPointerInternals::FReferenceControllerBase* InController, SharedPointerInternals::FAdoptTag)
		: Object(InObject)
		, Controller(InController)
	{
	}

	void SwapWith(TSharedRef& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Controller, Other.Controller);
	}

	ObjectType* Object;
	SharedPointerInternals::FReferenceControllerBase* Controller;
};

/**
 * A strong reference that may be null.
 */
template <class ObjectType, ESPMode InMode>
class TSharedPtr
{
public:
	using ElementType = ObjectType;
	static constexpr ESPMode Mode = InMode;

	TSharedPtr(std::nullptr_t = nullptr)
		: Object(nullptr)
		, Controller(nullptr)
	{
	}

	/** Takes ownership of a new object (or of nothing, for null). */
	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	explicit TSharedPtr(OtherType* InObject)
		: Object(InObject)
		, Controller(nullptr)
	{
		if (InObject != nullptr)
		{
			Controller = SharedPointerInternals::NewDefaultReferenceController(InObject);
			SharedPointerInternals::EnableSharedFromThis(this, InObject, InObject);
		}
	}

	template <typename OtherType, typename DeleterType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr(OtherType* InObject, DeleterType&& InDeleter)
		: Object(InObject)
		, Controller(nullptr)
	{
		if (InObject != nullptr)
		{
			Controller = SharedPointerInternals::NewCustomReferenceController(InObject, std::forward<DeleterType>(InDeleter));
			SharedPointerInternals::EnableSharedFromThis(this, InObject, InObject);
		}
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr(const SharedPointerInternals::TRawPtrProxy<OtherType>& InRawPtrProxy)
		: TSharedPtr(InRawPtrProxy.Object)
	{
	}

	template <typename OtherType, typename DeleterType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr(SharedPointerInternals::TRawPtrProxyWithDeleter<OtherType, DeleterType>&& InRawPtrProxy)
		: TSharedPtr(InRawPtrProxy.Object, std::move(InRawPtrProxy.Deleter))
	{
	}

	TSharedPtr(const TSharedPtr& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		AddRef();
	}

	TSharedPtr(TSharedPtr&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		AddRef();
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr(TSharedPtr<OtherType, Mode>&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		AddRef();
	}

	/** Aliasing: shares the ownership of Other while pointing at InObject. */
	template <typename OtherType>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other, ObjectType* InObject)
		: Object(InObject)
		, Controller(Other.Controller)
	{
		AddRef();
	}

	template <typename OtherType>
	TSharedPtr(TSharedPtr<OtherType, Mode>&& Other, ObjectType* InObject)
		: Object(InObject)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType>
	TSharedPtr(const TSharedRef<OtherType, Mode>& Other, ObjectType* InObject)
		: Object(InObject)
		, Controller(Other.Controller)
	{
		AddRef();
	}

	template <typename OtherType>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other, SharedPointerInternals::FStaticCastTag)
		: Object(static_cast<ObjectType*>(Other.Object))
		, Controller(Other.Controller)
	{
		AddRef();
	}

	template <typename OtherType>
	TSharedPtr(const TSharedPtr<OtherType, Mode>& Other, SharedPointerInternals::FConstCastTag)
		: Object(const_cast<ObjectType*>(Other.Object))
		, Controller(Other.Controller)
	{
		AddRef();
	}

	~TSharedPtr()
	{
		if (Controller != nullptr)
		{
			Controller->ReleaseSharedReference();
		}
	}

	TSharedPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	TSharedPtr& operator=(const TSharedPtr& Other)
	{
		TSharedPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	TSharedPtr& operator=(TSharedPtr&& Other)
	{
		if (this != &Other)
		{
			TSharedPtr Temp(std::move(Other));
			SwapWith(Temp);
		}
		return *this;
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TSharedPtr& operator=(const SharedPointerInternals::TRawPtrProxy<OtherType>& InRawPtrProxy)
	{
		TSharedPtr Temp(InRawPtrProxy);
		SwapWith(Temp);
		return *this;
	}

	/** The shared reference to the object; the pointer must be valid. */
	[[nodiscard]] TSharedRef<ObjectType, Mode> ToSharedRef() const&
	{
		check(IsValid());
		Controller->AddSharedReference();
		return TSharedRef<ObjectType, Mode>(Object, Controller, SharedPointerInternals::FAdoptTag());
	}

	[[nodiscard]] TSharedRef<ObjectType, Mode> ToSharedRef() &&
	{
		check(IsValid());
		TSharedRef<ObjectType, Mode> Result(Object, Controller, SharedPointerInternals::FAdoptTag());
		Object = nullptr;
		Controller = nullptr;
		return Result;
	}

	[[nodiscard]] TWeakPtr<ObjectType, Mode> ToWeakPtr() const { return TWeakPtr<ObjectType, Mode>(*this); }

	[[nodiscard]] ObjectType* Get() const { return Object; }
	[[nodiscard]] explicit operator bool() const { return Object != nullptr; }
	[[nodiscard]] bool IsValid() const { return Object != nullptr; }

	[[nodiscard]] std::add_lvalue_reference_t<ObjectType> operator*() const
	{
		check(IsValid());
		return *Object;
	}

	[[nodiscard]] ObjectType* operator->() const
	{
		check(IsValid());
		return Object;
	}

	void Reset()
	{
		TSharedPtr Temp;
		SwapWith(Temp);
	}

	[[nodiscard]] int32 GetSharedReferenceCount() const { return Controller != nullptr ? Controller->GetSharedReferenceCount() : 0; }
	[[nodiscard]] bool IsUnique() const { return GetSharedReferenceCount() == 1; }

	friend uint32 GetTypeHash(const TSharedPtr& InSharedPtr)
	{
		return ::PointerHash(InSharedPtr.Object);
	}

private:
	template <class OtherType, ESPMode OtherMode> friend class TSharedRef;
	template <class OtherType, ESPMode OtherMode> friend class TSharedPtr;
	template <class OtherType, ESPMode OtherMode> friend class TWeakPtr;

	/** Takes over one strong reference the caller already holds. */
	TSharedPtr(ObjectType* InObject, SharedPointerInternals::FReferenceControllerBase* InController, SharedPointerInternals::FAdoptTag)
		: Object(InObject)
		, Controller(InController)
	{
	}

	void AddRef()
	{
		if (Controller != nullptr)
		{
			Controller->AddSharedReference();
		}
	}

	void SwapWith(TSharedPtr& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Controller, Other.Controller);
	}

	ObjectType* Object;
	SharedPointerInternals::FReferenceControllerBase* Controller;
};

/**
 * A weak reference: does not keep the object alive; Pin() gives a strong one while the object lives.
 */
template <class ObjectType, ESPMode InMode>
class TWeakPtr
{
public:
	using ElementType = ObjectType;
	static constexpr ESPMode Mode = InMode;

	TWeakPtr(std::nullptr_t = nullptr)
		: Object(nullptr)
		, Controller(nullptr)
	{
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TWeakPtr(const TSharedRef<OtherType, Mode>& InSharedRef)
		: Object(InSharedRef.Object)
		, Controller(InSharedRef.Controller)
	{
		AddWeakRef();
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TWeakPtr(const TSharedPtr<OtherType, Mode>& InSharedPtr)
		: Object(InSharedPtr.Object)
		, Controller(InSharedPtr.Controller)
	{
		AddWeakRef();
	}

	TWeakPtr(const TWeakPtr& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		AddWeakRef();
	}

	TWeakPtr(TWeakPtr&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		AddWeakRef();
	}

	template <typename OtherType>
		requires std::is_convertible_v<OtherType*, ObjectType*>
	TWeakPtr(TWeakPtr<OtherType, Mode>&& Other)
		: Object(Other.Object)
		, Controller(Other.Controller)
	{
		Other.Object = nullptr;
		Other.Controller = nullptr;
	}

	template <typename OtherType>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other, SharedPointerInternals::FStaticCastTag)
		: Object(static_cast<ObjectType*>(Other.Object))
		, Controller(Other.Controller)
	{
		AddWeakRef();
	}

	template <typename OtherType>
	TWeakPtr(const TWeakPtr<OtherType, Mode>& Other, SharedPointerInternals::FConstCastTag)
		: Object(const_cast<ObjectType*>(Other.Object))
		, Controller(Other.Controller)
	{
		AddWeakRef();
	}

	~TWeakPtr()
	{
		if (Controller != nullptr)
		{
			Controller->ReleaseWeakReference();
		}
	}

	TWeakPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	TWeakPtr& operator=(const TWeakPtr& Other)
	{
		TWeakPtr Temp(Other);
		SwapWith(Temp);
		return *this;
	}

	TWeakPtr& operator=(TWeakPtr&& Other)
	{
		if (this != &Other)
		{
			TWeakPtr Temp(std::move(Other));
			SwapWith(Temp);
		}
		return *this;
	}

	/** A strong reference to the object, or null once the object is gone. */
	[[nodiscard]] TSharedPtr<ObjectType, Mode> Pin() const
	{
		if (Controller != nullptr && Controller->ConditionallyAddSharedReference())
		{
			return TSharedPtr<ObjectType, Mode>(Object, Controller, SharedPointerInternals::FAdoptTag());
		}
		return TSharedPtr<ObjectType, Mode>();
	}

	/** Whether the object still lives (it may die right after this returns on another thread). */
	[[nodiscard]] bool IsValid() const
	{
		return Object != nullptr && Controller != nullptr && Controller->GetSharedReferenceCount() > 0;
	}

	void Reset()
	{
		TWeakPtr Temp;
		SwapWith(Temp);
	}

	[[nodiscard]] bool HasSameObject(const void* InOtherPtr) const
	{
		return Pin().Get() == InOtherPtr;
	}

	/** Hashes the address the pointer was made from, which does not change when the object dies. */
	friend uint32 GetTypeHash(const TWeakPtr& InWeakPtr)
	{
		return ::PointerHash(InWeakPtr.Object);
	}

private:
	template <class OtherType, ESPMode OtherMode> friend class TWeakPtr;
	template <class OtherType, ESPMode OtherMode> friend class TSharedPtr;

	void AddWeakRef()
	{
		if (Controller != nullptr)
		{
			Controller->AddWeakReference();
		}
	}

	void SwapWith(TWeakPtr& Other)
	{
		std::swap(Object, Other.Object);
		std::swap(Controller, Other.Controller);
	}

	ObjectType* Object;
	SharedPointerInternals::FReferenceControllerBase* Controller;
};

/**
 * Base of classes whose objects hand out shared references to themselves. The self reference is set when
 * the first shared pointer or reference takes the object (MakeShared, MakeShareable, TSharedPtr(new ...)),
 * so AsShared() works only after construction. Copying an object never copies its self reference.
 */
template <class ObjectType, ESPMode Mode>
class TSharedFromThis
{
public:
	[[nodiscard]] TSharedRef<ObjectType, Mode> AsShared()
	{
		TSharedPtr<ObjectType, Mode> SharedThis(WeakThis.Pin());
		check(SharedThis.Get() == this);
		return std::move(SharedThis).ToSharedRef();
	}

	[[nodiscard]] TSharedRef<const ObjectType, Mode> AsShared() const
	{
		TSharedPtr<const ObjectType, Mode> SharedThis(WeakThis.Pin());
		check(SharedThis.Get() == this);
		return std::move(SharedThis).ToSharedRef();
	}

	[[nodiscard]] TWeakPtr<ObjectType, Mode> AsWeak()
	{
		return WeakThis;
	}

	[[nodiscard]] TWeakPtr<const ObjectType, Mode> AsWeak() const
	{
		return TWeakPtr<const ObjectType, Mode>(WeakThis);
	}

	/** Whether a shared reference owns this object now. */
	[[nodiscard]] bool DoesSharedInstanceExist() const
	{
		return WeakThis.IsValid();
	}

	/** Called by the shared pointers when they take the object; sets the self reference once. */
	template <class SharedPtrType, class OtherType>
	void UpdateWeakReferenceInternal(const TSharedPtr<SharedPtrType, Mode>* InSharedPtr, OtherType* InObject) const
	{
		if (!WeakThis.IsValid())
		{
			WeakThis = TSharedPtr<ObjectType, Mode>(*InSharedPtr, InObject);
		}
	}

	template <class SharedRefType, class OtherType>
	void UpdateWeakReferenceInternal(const TSharedRef<SharedRefType, Mode>* InSharedRef, OtherType* InObject) const
	{
		if (!WeakThis.IsValid())
		{
			WeakThis = TSharedRef<ObjectType, Mode>(*InSharedRef, InObject);
		}
	}

protected:
	/** A shared reference of the derived type, for use inside member functions: SharedThis(this). */
	template <class OtherType>
	[[nodiscard]] static TSharedRef<OtherType, Mode> SharedThis(OtherType* ThisPtr)
	{
		return TSharedRef<OtherType, Mode>(ThisPtr->AsShared(), SharedPointerInternals::FStaticCastTag());
	}

	template <class OtherType>
	[[nodiscard]] static TSharedRef<const OtherType, Mode> SharedThis(const OtherType* ThisPtr)
	{
		return TSharedRef<const OtherType, Mode>(ThisPtr->AsShared(), SharedPointerInternals::FStaticCastTag());
	}

	TSharedFromThis() {}
	TSharedFromThis(const TSharedFromThis&) {}
	TSharedFromThis& operator=(const TSharedFromThis&) { return *this; }
	~TSharedFromThis() {}

private:
	mutable TWeakPtr<ObjectType, Mode> WeakThis;
};

namespace SharedPointerInternals
{
	template <class SharedPtrType, class ObjectType, class OtherType, ESPMode Mode>
	void EnableSharedFromThis(const TSharedPtr<SharedPtrType, Mode>* InSharedPtr, const ObjectType* InObject, const TSharedFromThis<OtherType, Mode>* InShareable)
	{
		if (InShareable != nullptr)
		{
			InShareable->UpdateWeakReferenceInternal(InSharedPtr, const_cast<ObjectType*>(InObject));
		}
	}

	template <class SharedRefType, class ObjectType, class OtherType, ESPMode Mode>
	void EnableSharedFromThis(const TSharedRef<SharedRefType, Mode>* InSharedRef, const ObjectType* InObject, const TSharedFromThis<OtherType, Mode>* InShareable)
	{
		if (InShareable != nullptr)
		{
			InShareable->UpdateWeakReferenceInternal(InSharedRef, const_cast<ObjectType*>(InObject));
		}
	}
}

/** Creates an object and its reference counts in one allocation. */
template <typename InObjectType, ESPMode InMode = ESPMode::ThreadSafe, typename... InArgTypes>
[[nodiscard]] TSharedRef<InObjectType, InMode> MakeShared(InArgTypes&&... Args)
{
	auto* Controller = new SharedPointerInternals::TIntrusiveReferenceController<InObjectType>(std::forward<InArgTypes>(Args)...);
	return TSharedRef<InObjectType, InMode>(Controller->GetObjectPtr(), Controller, SharedPointerInternals::FMakeSharedTag());
}

/** Wraps a new object for a shared pointer or reference to take: TSharedPtr<T> P = MakeShareable(new T). */
template <class ObjectType>
[[nodiscard]] SharedPointerInternals::TRawPtrProxy<ObjectType> MakeShareable(ObjectType* InObject)
{
	return SharedPointerInternals::TRawPtrProxy<ObjectType>(InObject);
}

template <class ObjectType, class DeleterType>
[[nodiscard]] SharedPointerInternals::TRawPtrProxyWithDeleter<ObjectType, std::decay_t<DeleterType>> MakeShareable(ObjectType* InObject, DeleterType&& InDeleter)
{
	return SharedPointerInternals::TRawPtrProxyWithDeleter<ObjectType, std::decay_t<DeleterType>>(InObject, std::forward<DeleterType>(InDeleter));
}

template <class CastToType, class CastFromType, ESPMode Mode>
[[nodiscard]] TSharedRef<CastToType, Mode> StaticCastSharedRef(const TSharedRef<CastFromType, Mode>& InSharedRef)
{
	return TSharedRef<CastToType, Mode>(InSharedRef, SharedPointerInternals::FStaticCastTag());
}

template <class CastToType, class CastFromType, ESPMode Mode>
[[nodiscard]] TSharedPtr<CastToType, Mode> StaticCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InSharedPtr)
{
	return TSharedPtr<CastToType, Mode>(InSharedPtr, SharedPointerInternals::FStaticCastTag());
}

template <class CastToType, class CastFromType, ESPMode Mode>
[[nodiscard]] TWeakPtr<CastToType, Mode> StaticCastWeakPtr(const TWeakPtr<CastFromType, Mode>& InWeakPtr)
{
	return TWeakPtr<CastToType, Mode>(InWeakPtr, SharedPointerInternals::FStaticCastTag());
}

template <class CastToType, class CastFromType, ESPMode Mode>
[[nodiscard]] TSharedRef<CastToType, Mode> ConstCastSharedRef(const TSharedRef<CastFromType, Mode>& InSharedRef)
{
	return TSharedRef<CastToType, Mode>(InSharedRef, SharedPointerInternals::FConstCastTag());
}

template <class CastToType, class CastFromType, ESPMode Mode>
[[nodiscard]] TSharedPtr<CastToType, Mode> ConstCastSharedPtr(const TSharedPtr<CastFromType, Mode>& InSharedPtr)
{
	return TSharedPtr<CastToType, Mode>(InSharedPtr, SharedPointerInternals::FConstCastTag());
}

template <class CastToType, class CastFromType, ESPMode Mode>
[[nodiscard]] TWeakPtr<CastToType, Mode> ConstCastWeakPtr(const TWeakPtr<CastFromType, Mode>& InWeakPtr)
{
	return TWeakPtr<CastToType, Mode>(InWeakPtr, SharedPointerInternals::FConstCastTag());
}

// Comparisons compare the objects pointed at; != and the reversed forms come from these.

template <class ObjectTypeA, class ObjectTypeB, ESPMode Mode>
[[nodiscard]] bool operator==(const TSharedRef<ObjectTypeA, Mode>& A, const TSharedRef<ObjectTypeB, Mode>& B)
{
	return std::addressof(A.Get()) == std::addressof(B.Get());
}

template <class ObjectTypeA, class ObjectTypeB, ESPMode Mode>
[[nodiscard]] bool operator==(const TSharedPtr<ObjectTypeA, Mode>& A, const TSharedPtr<ObjectTypeB, Mode>& B)
{
	return A.Get() == B.Get();
}

template <class ObjectTypeA, class ObjectTypeB, ESPMode Mode>
[[nodiscard]] bool operator==(const TSharedRef<ObjectTypeA, Mode>& A, const TSharedPtr<ObjectTypeB, Mode>& B)
{
	return std::addressof(A.Get()) == B.Get();
}

template <class ObjectTypeA, ESPMode Mode>
[[nodiscard]] bool operator==(const TSharedPtr<ObjectTypeA, Mode>& A, std::nullptr_t)
{
	return !A.IsValid();
}

template <class ObjectTypeA, class ObjectTypeB, ESPMode Mode>
[[nodiscard]] bool operator==(const TWeakPtr<ObjectTypeA, Mode>& A, const TWeakPtr<ObjectTypeB, Mode>& B)
{
	return A.Pin().Get() == B.Pin().Get();
}

template <class ObjectTypeA, class ObjectTypeB, ESPMode Mode>
[[nodiscard]] bool operator==(const TWeakPtr<ObjectTypeA, Mode>& A, const TSharedRef<ObjectTypeB, Mode>& B)
{
	return A.Pin().Get() == std::addressof(B.Get());
}

template <class ObjectTypeA, class ObjectTypeB, ESPMode Mode>
[[nodiscard]] bool operator==(const TWeakPtr<ObjectTypeA, Mode>& A, const TSharedPtr<ObjectTypeB, Mode>& B)
{
	return A.Pin().Get() == B.Get();
}

template <class ObjectTypeA, ESPMode Mode>
[[nodiscard]] bool operator==(const TWeakPtr<ObjectTypeA, Mode>& A, std::nullptr_t)
{
	return !A.IsValid();
}
