// A kind of property a track editor animates (by property type and object type).
#pragma once

#include "CoreMinimal.h"

struct FAnimatedPropertyKey
{
	FName PropertyTypeName;
	FName ObjectTypeName;

	friend bool operator==(const FAnimatedPropertyKey& A, const FAnimatedPropertyKey& B)
	{
		return A.PropertyTypeName == B.PropertyTypeName && A.ObjectTypeName == B.ObjectTypeName;
	}
};
