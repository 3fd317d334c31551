// Reference controllers behind the engine's shared pointers.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointerFwd.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

namespace SharedPointerInternals
{
	/**
	 * Counts for one shared object. Every strong reference counts once in SharedReferenceCount; all strong
	 * references together hold one weak reference, and every weak pointer holds one more. The object dies
	 * when the strong count reaches zero, the controller when the weak count does.
	 * The counts are atomic in both modes: the engine's default mode here is the thread-safe one, and an
	 * atomic count is never wrong for the other.
	 */
	class FReferenceControllerBase
	{
	public:
		FReferenceControllerBase() = default;
		FReferenceControllerBase(const FReferenceControllerBase&) = delete;
		FReferenceControllerBase& operator=(const FReferenceControllerBase&) = delete;

		/** Destroys the shared object (not the controller). */
		virtual void DestroyObject() = 0;

		int32 GetSharedReferenceCount() const
		{
			return SharedReferenceCount.load(std::memory_order_relaxed);
		}

		void AddSharedReference()
		{
			SharedReferenceCount.fetch_add(1, std::memory_order_relaxed);
		}

		/** Adds a strong reference unless the object is already gone (used by weak pointers). */
		bool ConditionallyAddSharedReference()
		{
			int32 Current = SharedReferenceCount.load(std::memory_order_relaxed);
			do
			{
				if (Current == 0)
				{
					return false;
				}
			}
			while (!SharedReferenceCount.compare_exchange_weak(Current, Current + 1, std::memory_order_acquire, std::memory_order_relaxed));
			return true;
		}

		void ReleaseSharedReference()
		{
			if (SharedReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
			{
				DestroyObject();
				ReleaseWeakReference();
			}
		}

		void AddWeakReference()
		{
			WeakReferenceCount.fetch_add(1, std::memory_order_relaxed);
		}

		void ReleaseWeakReference()
		{
			if (WeakReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
			{
				delete this;
			}
		}

	protected:
		virtual ~FReferenceControllerBase() = default;

	private:
		std::atomic<int32> SharedReferenceCount{1};
		std::atomic<int32> WeakReferenceCount{1};
	};

	/** Default deleter: delete. */
	template <typename Type>
	struct DefaultDeleter
	{
		void operator()(Type* Object) const
		{
			delete Object;
		}
	};

	/** Controller for an object allocated separately, destroyed by a deleter. */
	template <typename ObjectType, typename DeleterType>
	class TReferenceControllerWithDeleter final : public FReferenceControllerBase
	{
	public:
		TReferenceControllerWithDeleter(ObjectType* InObject, DeleterType&& InDeleter)
			: Object(InObject)
			, Deleter(std::move(InDeleter))
		{
		}

		void DestroyObject() override
		{
			Deleter(Object);
		}

	private:
		ObjectType* Object;
		DeleterType Deleter;
	};

	/** Controller that holds the object in its own allocation (MakeShared). */
	template <typename ObjectType>
	class TIntrusiveReferenceController final : public FReferenceControllerBase
	{
	public:
		template <typename... ArgTypes>
		explicit TIntrusiveReferenceController(ArgTypes&&... Args)
		{
			::new ((void*)&Storage) ObjectType(std::forward<ArgTypes>(Args)...);
		}

		ObjectType* GetObjectPtr() const
		{
			return std::launder((ObjectType*)&Storage);
		}

		void DestroyObject() override
		{
			GetObjectPtr()->~ObjectType();
		}

	private:
		alignas(ObjectType) mutable unsigned char Storage[sizeof(ObjectType)];
	};

	template <typename ObjectType, typename DeleterType>
	FReferenceControllerBase* NewCustomReferenceController(ObjectType* Object, DeleterType&& Deleter)
	{
		return new TReferenceControllerWithDeleter<ObjectType, std::decay_t<DeleterType>>(Object, std::forward<DeleterType>(Deleter));
	}

	template <typename ObjectType>
	FReferenceControllerBase* NewDefaultReferenceController(ObjectType* Object)
	{
		return new TReferenceControllerWithDeleter<ObjectType, DefaultDeleter<ObjectType>>(Object, DefaultDeleter<ObjectType>());
	}

	/** What MakeShareable returns: a raw pointer on its way into a shared pointer or reference. */
	template <typename ObjectType>
	struct TRawPtrProxy
	{
		ObjectType* Object;

		explicit TRawPtrProxy(ObjectType* InObject)
			: Object(InObject)
		{
		}
	};

	/** As TRawPtrProxy, with the deleter to destroy the object with. */
	template <typename ObjectType, typename DeleterType>
	struct TRawPtrProxyWithDeleter
	{
		ObjectType* Object;
		DeleterType Deleter;

		TRawPtrProxyWithDeleter(ObjectType* InObject, const DeleterType& InDeleter)
			: Object(InObject)
			, Deleter(InDeleter)
		{
		}

		TRawPtrProxyWithDeleter(ObjectType* InObject, DeleterType&& InDeleter)
			: Object(InObject)
			, Deleter(std::move(InDeleter))
		{
		}
	};

	/** Tags the private constructors the casts and weak pointers use. */
	struct FStaticCastTag {};
	struct FConstCastTag {};
}
