// Cast<T>, CastChecked<T> and ExactCast<T> between object types, checked against the reflected class.
// Casts to and from an interface's I-class (a type with a UClassType) go through the C++ type itself.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include <type_traits>

namespace UE::StandIn::Private
{
	template <class T>
	inline constexpr bool TIsIInterface = requires { typename T::UClassType; } && !std::is_base_of_v<UObject, T>;
}

template <class To, class From>
FORCEINLINE To* Cast(From* Src)
{
	if constexpr (std::is_base_of_v<To, From>)
	{
		return Src;
	}
	else if constexpr (UE::StandIn::Private::TIsIInterface<From>)
	{
		// From an interface: back to the object that implements it first.
		return Cast<To>(dynamic_cast<UObject*>(Src));
	}
	else if constexpr (UE::StandIn::Private::TIsIInterface<To>)
	{
		return Src ? dynamic_cast<To*>((UObject*)Src) : nullptr;
	}
	else
	{
		return (Src && ((const UObject*)Src)->IsA(To::StaticClass())) ? (To*)Src : nullptr;
	}
}

template <class To, class From>
FORCEINLINE const To* Cast(const From* Src)
{
	return Cast<To>(const_cast<From*>(Src));
}

template <class To, class From>
FORCEINLINE To* Cast(const TObjectPtr<From>& Src)
{
	return Cast<To>(Src.Get());
}

template <class To, class From>
FORCEINLINE To* ExactCast(From* Src)
{
	return (Src && ((const UObject*)Src)->GetClass() == To::StaticClass()) ? (To*)Src : nullptr;
}

enum class ECastCheckedType : uint8
{
	NullAllowed,
	NullChecked,
};

namespace UE::StandIn::Private
{
	template <class To>
	FString CastTargetName()
	{
		if constexpr (TIsIInterface<To>)
		{
			return To::UClassType::StaticClass()->GetName();
		}
		else
		{
			return To::StaticClass()->GetName();
		}
	}
}

template <class To, class From>
FORCEINLINE To* CastChecked(From* Src, ECastCheckedType CheckType = ECastCheckedType::NullChecked)
{
	if (Src == nullptr)
	{
		checkf(CheckType == ECastCheckedType::NullAllowed, TEXT("Cast of nullptr to %s failed"), *UE::StandIn::Private::CastTargetName<To>());
		return nullptr;
	}
	To* Result = Cast<To>(Src);
	checkf(Result != nullptr, TEXT("Cast to %s failed"), *UE::StandIn::Private::CastTargetName<To>());
	return Result;
}

template <class To, class From>
FORCEINLINE To* CastChecked(const TObjectPtr<From>& Src, ECastCheckedType CheckType = ECastCheckedType::NullChecked)
{
	return CastChecked<To>(Src.Get(), CheckType);
}
