// Cast<T>, CastChecked<T> and ExactCast<T> between object types, checked against the reflected class.
#pragma once

#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"

#include <type_traits>

template <class To, class From>
FORCEINLINE To* Cast(From* Src)
{
	if constexpr (std::is_base_of_v<To, From>)
	{
		return Src;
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

template <class To, class From>
FORCEINLINE To* CastChecked(From* Src, ECastCheckedType CheckType = ECastCheckedType::NullChecked)
{
	if (Src == nullptr)
	{
		checkf(CheckType == ECastCheckedType::NullAllowed, TEXT("Cast of nullptr to %s failed"), *To::StaticClass()->GetName());
		return nullptr;
	}
	To* Result = Cast<To>(Src);
	checkf(Result != nullptr, TEXT("Cast of %s to %s failed"), *((const UObject*)Src)->GetFullName(), *To::StaticClass()->GetName());
	return Result;
}

template <class To, class From>
FORCEINLINE To* CastChecked(const TObjectPtr<From>& Src, ECastCheckedType CheckType = ECastCheckedType::NullChecked)
{
	return CastChecked<To>(Src.Get(), CheckType);
}
