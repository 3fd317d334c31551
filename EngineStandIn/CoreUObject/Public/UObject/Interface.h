// UInterface and IInterface: the bases of reflected interfaces. A UINTERFACE declares the U-class (the
// interface's reflection) and the I-class (its C++ methods); a UCLASS implements it by deriving from the
// I-class, and Cast<IFoo>(Object) reaches the methods.
#pragma once

#include "UObject/Object.h"

class COREUOBJECT_API UInterface : public UObject
{
public:
	typedef UInterface ThisClass;
	typedef UObject Super;

	static UClass* StaticClass();
	static const TCHAR* StaticPackage() { return TEXT("/Script/CoreUObject"); }

	explicit UInterface(const FObjectInitializer& ObjectInitializer)
		: UObject(ObjectInitializer)
	{
	}
};

class COREUOBJECT_API IInterface
{
protected:
	virtual ~IInterface() = default;

public:
	typedef UInterface UClassType;
};
