// TAttribute: a value, or a getter that supplies the value each time it is read (Slate evaluates bound
// attributes when it paints or asks). An attribute that was never given a value or getter is not set.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Templates/SharedPointer.h"

#include <type_traits>
#include <utility>

template <typename ObjectType>
class TAttribute
{
public:
	using FGetter = TDelegate<ObjectType()>;

	/** Not set: Get() gives a default-constructed value. */
	TAttribute() = default;

	/** Set to a value (implicit, as in the engine, so that a plain value can stand for an attribute). */
	template <typename OtherType>
		requires(!std::is_same_v<std::decay_t<OtherType>, TAttribute> && std::is_constructible_v<ObjectType, OtherType &&>)
	TAttribute(OtherType&& InInitialValue)
		: Value(std::forward<OtherType>(InInitialValue))
		, bIsSet(true)
	{
	}

	/** Bound to a const method of a shared object (held weakly). */
	template <typename SourceType>
	TAttribute(const TSharedRef<SourceType>& InObject, typename TMemFunPtrType<true, SourceType, ObjectType()>::Type InMethod)
		: Getter(FGetter::CreateSP(InObject, InMethod))
		, bIsSet(true)
	{
	}

	/** Bound to a const method of an object that is shared-from-this (held weakly). */
	template <typename SourceType>
	TAttribute(SourceType* InObject, typename TMemFunPtrType<true, SourceType, ObjectType()>::Type InMethod)
		: Getter(FGetter::CreateSP(InObject, InMethod))
		, bIsSet(true)
	{
	}

	[[nodiscard]] static TAttribute Create(const FGetter& InGetter)
	{
		TAttribute Attribute;
		Attribute.Bind(InGetter);
		return Attribute;
	}

	[[nodiscard]] static TAttribute Create(FGetter&& InGetter)
	{
		TAttribute Attribute;
		Attribute.Bind(std::move(InGetter));
		return Attribute;
	}

	template <typename LambdaType>
	[[nodiscard]] static TAttribute CreateLambda(LambdaType&& InCallable)
	{
		return Create(FGetter::CreateLambda(std::forward<LambdaType>(InCallable)));
	}

	/** Sets a value and drops any getter. */
	template <typename OtherType>
	void Set(OtherType&& InNewValue)
	{
		Getter.Unbind();
		Value = std::forward<OtherType>(InNewValue);
		bIsSet = true;
	}

	void Bind(const FGetter& InGetter)
	{
		bIsSet = true;
		Getter = InGetter;
	}

	void Bind(FGetter&& InGetter)
	{
		bIsSet = true;
		Getter = std::move(InGetter);
	}

	template <typename LambdaType>
	void BindLambda(LambdaType&& InCallable)
	{
		Bind(FGetter::CreateLambda(std::forward<LambdaType>(InCallable)));
	}

	template <typename SourceType>
	void BindRaw(SourceType* InObject, typename TMemFunPtrType<true, SourceType, ObjectType()>::Type InMethod)
	{
		Bind(FGetter::CreateRaw(InObject, InMethod));
	}

	/** Whether a value or a getter was given. */
	[[nodiscard]] bool IsSet() const { return bIsSet; }

	/** Whether a getter is bound (and its object, if any, still lives). */
	[[nodiscard]] bool IsBound() const { return Getter.IsBound(); }

	[[nodiscard]] const FGetter& GetBinding() const { return Getter; }

	/** The value: the getter's answer when one is bound (read now), else the stored value. A getter whose
	 *  object is gone leaves the last value read. */
	[[nodiscard]] const ObjectType& Get() const
	{
		if (Getter.IsBound())
		{
			Value = Getter.Execute();
		}
		return Value;
	}

	/** The value, or DefaultValue while the attribute is not set. */
	[[nodiscard]] const ObjectType& Get(const ObjectType& DefaultValue) const
	{
		return bIsSet ? Get() : DefaultValue;
	}

	/** Same getter binding, or both plain values that compare equal. */
	[[nodiscard]] bool IdenticalTo(const TAttribute& Other) const
	{
		if (bIsSet != Other.bIsSet)
		{
			return false;
		}
		if (Getter.IsBound() || Other.Getter.IsBound())
		{
			return Getter.GetHandle() == Other.Getter.GetHandle();
		}
		return !bIsSet || Value == Other.Value;
	}

private:
	mutable ObjectType Value = ObjectType();
	FGetter Getter;
	bool bIsSet = false;
};

/** An attribute read from a lambda. */
template <typename LambdaType, typename... PayloadTypes>
[[nodiscard]] auto MakeAttributeLambda(LambdaType&& InCallable, PayloadTypes&&... InPayload)
{
	using ResultType = std::decay_t<decltype(InCallable(InPayload...))>;
	return TAttribute<ResultType>::Create(TAttribute<ResultType>::FGetter::CreateLambda(std::forward<LambdaType>(InCallable), std::forward<PayloadTypes>(InPayload)...));
}

/** An attribute read from a const method of a shared object (held weakly). */
template <typename ObjectType, typename UserClass, typename... PayloadTypes>
[[nodiscard]] TAttribute<ObjectType> MakeAttributeSP(UserClass* InObject, ObjectType (UserClass::*InMethod)(PayloadTypes...) const, std::decay_t<PayloadTypes>... InPayload)
{
	return TAttribute<ObjectType>::Create(TAttribute<ObjectType>::FGetter::CreateSP(InObject, InMethod, std::move(InPayload)...));
}

template <typename ObjectType, typename UserClass, ESPMode Mode, typename... PayloadTypes>
[[nodiscard]] TAttribute<ObjectType> MakeAttributeSP(const TSharedRef<UserClass, Mode>& InObject, ObjectType (UserClass::*InMethod)(PayloadTypes...) const, std::decay_t<PayloadTypes>... InPayload)
{
	return TAttribute<ObjectType>::Create(TAttribute<ObjectType>::FGetter::CreateSP(InObject, InMethod, std::move(InPayload)...));
}

/** An attribute read from a const method of an object the caller keeps alive. */
template <typename ObjectType, typename UserClass, typename... PayloadTypes>
[[nodiscard]] TAttribute<ObjectType> MakeAttributeRaw(const UserClass* InObject, ObjectType (UserClass::*InMethod)(PayloadTypes...) const, std::decay_t<PayloadTypes>... InPayload)
{
	return TAttribute<ObjectType>::Create(TAttribute<ObjectType>::FGetter::CreateRaw(InObject, InMethod, std::move(InPayload)...));
}
