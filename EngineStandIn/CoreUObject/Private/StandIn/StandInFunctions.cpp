#include "StandIn/StandInFunctions.h"

#include "UObject/Class.h"

FStandInFunctionChange::FStandInFunctionChange(UClass* Class, FName FunctionName, UFunction* Replacement)
	: Name(FunctionName)
{
	for (UClass* Current = Class; Current && !Declaring; Current = Current->GetSuperClass())
	{
		if (UFunction* const* Found = Current->FuncMap.Find(FunctionName))
		{
			Declaring = Current;
			Original = *Found;
		}
	}
	checkf(Declaring && Original, TEXT("%s has no function %s to change"), Class ? *Class->GetName() : TEXT("(null)"), *FunctionName.ToString());
	// A null entry ends the look-up at the declaring class, as if neither it nor its super classes had the function.
	Declaring->FuncMap.Add(FunctionName, Replacement);
}

FStandInFunctionChange::~FStandInFunctionChange()
{
	Declaring->FuncMap.Add(Name, Original);
}
