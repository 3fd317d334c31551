// Test control of a class's reflected functions, for the engine a later version might be: while a change lives, the
// class that declares a UFUNCTION (and every class derived from it) has no function of that name, or has another
// function in its place, with that function's parameters and native code. UClass::FindFunctionByName and
// UObject::FindFunction answer with the change; it ends with the object.
#pragma once

#include "CoreMinimal.h"

class UClass;
class UFunction;

class COREUOBJECT_API FStandInFunctionChange
{
public:
	/** Class or one of its super classes must declare a function of that name. A null Replacement removes it. */
	FStandInFunctionChange(UClass* Class, FName FunctionName, UFunction* Replacement = nullptr);
	~FStandInFunctionChange();

	FStandInFunctionChange(const FStandInFunctionChange&) = delete;
	FStandInFunctionChange& operator=(const FStandInFunctionChange&) = delete;

private:
	UClass* Declaring = nullptr;
	FName Name;
	UFunction* Original = nullptr;
};
