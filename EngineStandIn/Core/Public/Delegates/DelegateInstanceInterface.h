// The call interface of a delegate binding, per signature.
#pragma once

#include "CoreTypes.h"
#include "Delegates/IDelegateInstance.h"

#include <type_traits>

/** The member function pointer type of Class for a signature, const-qualified or not. */
template <bool bConst, typename Class, typename FuncType>
struct TMemFunPtrType;

template <typename Class, typename RetType, typename... ArgTypes>
struct TMemFunPtrType<false, Class, RetType(ArgTypes...)>
{
	using ClassType = std::remove_const_t<Class>;
	typedef RetType (ClassType::*Type)(ArgTypes...);
};

template <typename Class, typename RetType, typename... ArgTypes>
struct TMemFunPtrType<true, Class, RetType(ArgTypes...)>
{
	using ClassType = std::remove_const_t<Class>;
	typedef RetType (ClassType::*Type)(ArgTypes...) const;
};

template <typename FuncType>
class IBaseDelegateInstance;

template <typename RetType, typename... ParamTypes>
class IBaseDelegateInstance<RetType(ParamTypes...)> : public IDelegateInstance
{
public:
	/** A copy of this binding with the same handle. */
	virtual IBaseDelegateInstance* CreateCopy() const = 0;

	/** Runs the binding; its object must still live. */
	virtual RetType Execute(ParamTypes... Params) const = 0;

	/** Runs the binding if its object still lives (any return value is dropped); returns whether it ran. */
	virtual bool ExecuteIfSafe(ParamTypes... Params) const = 0;
};
