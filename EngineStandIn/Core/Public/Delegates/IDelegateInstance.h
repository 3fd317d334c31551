// FDelegateHandle and the interface every delegate binding implements.
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

/**
 * Identifies one delegate binding. Each binding made by Create.../Bind.../Add... gets a new handle; copies of a
 * delegate keep the handle of the binding they copy.
 */
class FDelegateHandle
{
public:
	enum EGenerateNewHandleType
	{
		GenerateNewHandle
	};

	FDelegateHandle()
		: ID(0)
	{
	}

	explicit FDelegateHandle(EGenerateNewHandleType)
		: ID(GenerateNewID())
	{
	}

	[[nodiscard]] bool IsValid() const { return ID != 0; }

	void Reset() { ID = 0; }

	[[nodiscard]] bool operator==(const FDelegateHandle& Rhs) const { return ID == Rhs.ID; }

	friend uint32 GetTypeHash(const FDelegateHandle& Key)
	{
		return ::GetTypeHash(Key.ID);
	}

private:
	/** A process-wide unique, non-zero id. */
	static CORE_API uint64 GenerateNewID();

	uint64 ID;
};

/**
 * One binding of a delegate: a function, a lambda or a method, with the object it is bound to and its payload.
 */
class IDelegateInstance
{
public:
	virtual ~IDelegateInstance() = default;

	/** The object the binding targets, for bindings to an object (null for static functions and plain lambdas). */
	virtual const void* GetObjectForTimerManager() const = 0;

	/** Whether the binding targets the given object. */
	virtual bool HasSameObject(const void* InUserObject) const = 0;

	/** Whether the binding can run now (its object, when it has one, still lives). */
	virtual bool IsSafeToExecute() const = 0;

	/** Whether a multicast delegate may drop the binding: its object is gone. */
	virtual bool IsCompactable() const
	{
		return !IsSafeToExecute();
	}

	virtual FDelegateHandle GetHandle() const = 0;
};
