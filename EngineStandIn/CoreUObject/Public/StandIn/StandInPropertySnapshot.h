// The values of an object's reflected properties, copied out: what an undo step keeps of an object, and
// what the package round trip carries from the old objects to the new ones.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class FProperty;

class COREUOBJECT_API FStandInPropertySnapshot
{
public:
	FStandInPropertySnapshot() = default;
	FStandInPropertySnapshot(const FStandInPropertySnapshot&) = delete;
	FStandInPropertySnapshot& operator=(const FStandInPropertySnapshot&) = delete;
	FStandInPropertySnapshot(FStandInPropertySnapshot&& Other);
	FStandInPropertySnapshot& operator=(FStandInPropertySnapshot&& Other);
	~FStandInPropertySnapshot();

	/** Copies the values of the object's reflected properties that carry none of ExcludedFlags. */
	static FStandInPropertySnapshot Take(const UObject* Object, EPropertyFlags ExcludedFlags);

	/** Writes the copied values into Object, which must be of the class they were taken from (or derived). */
	void Restore(UObject* Object) const;

	/** The names of the copied properties whose values differ from Object's current ones. */
	TArray<FName> ChangedProperties(const UObject* Object) const;

	/** Visits every object reference inside the copied values; Visit may change it. */
	void ForEachObjectReference(TFunctionRef<void(UObject*& Reference)> Visit);

	bool IsEmpty() const { return Values.Num() == 0; }

private:
	struct FValue
	{
		const FProperty* Property = nullptr;
		void* Memory = nullptr;
	};

	void Release();

	TArray<FValue> Values;
};

namespace UE::StandIn
{
	/** Visits every object reference in the reflected properties of Container (an object or a struct value
	 *  of Struct) that carry none of ExcludedFlags: object and weak properties, inside structs, arrays and
	 *  map values. Visit may change the reference. References inside sets and map keys are not visited. */
	COREUOBJECT_API void ForEachObjectReference(const UStruct* Struct, void* Container, TFunctionRef<void(UObject*& Reference)> Visit, EPropertyFlags ExcludedFlags = CPF_None);

	/** Visits the object references inside one value of Property (ArrayDim elements at Value). */
	COREUOBJECT_API void ForEachObjectReferenceInValue(const FProperty* Property, void* Value, TFunctionRef<void(UObject*& Reference)> Visit);
}
