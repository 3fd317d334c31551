// Delegate user policies: whether a delegate guards its binding with a lock of its own.
#pragma once

#include "CoreTypes.h"

#include <mutex>

/** Delegates used from one thread at a time (the engine's default): no lock. */
struct FNotThreadSafeDelegateMode
{
	struct FLock
	{
		void Lock() const {}
		void Unlock() const {}
	};
};

/**
 * Delegates that may be bound, unbound, copied and executed from several threads: every operation holds
 * the delegate's own recursive critical section, execution and broadcast included.
 */
struct FThreadSafeDelegateMode
{
	struct FLock
	{
		FLock() = default;
		FLock(const FLock&) {}
		FLock& operator=(const FLock&) { return *this; }

		void Lock() const { Mutex.lock(); }
		void Unlock() const { Mutex.unlock(); }

	private:
		mutable std::recursive_mutex Mutex;
	};
};

struct FDefaultDelegateUserPolicy
{
	using FThreadSafetyMode = FNotThreadSafeDelegateMode;
};

struct FDefaultTSDelegateUserPolicy
{
	using FThreadSafetyMode = FThreadSafeDelegateMode;
};

namespace UE::Delegates::Private
{
	template <typename LockType>
	class TScopeLock
	{
	public:
		explicit TScopeLock(const LockType& InLock)
			: Lock(InLock)
		{
			Lock.Lock();
		}

		~TScopeLock()
		{
			Lock.Unlock();
		}

		TScopeLock(const TScopeLock&) = delete;
		TScopeLock& operator=(const TScopeLock&) = delete;

	private:
		const LockType& Lock;
	};
}

template <typename DelegateSignature, typename UserPolicy = FDefaultDelegateUserPolicy>
class TDelegate;

template <typename DelegateSignature, typename UserPolicy = FDefaultDelegateUserPolicy>
class TMulticastDelegate;

/** A multicast delegate that may be used from several threads. */
template <typename DelegateSignature>
using TTSMulticastDelegate = TMulticastDelegate<DelegateSignature, FDefaultTSDelegateUserPolicy>;

/** A single-cast delegate that may be bound and executed from several threads. */
template <typename DelegateSignature>
using TTSDelegate = TDelegate<DelegateSignature, FDefaultTSDelegateUserPolicy>;
