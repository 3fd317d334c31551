// Annotations: a flag kept beside objects without changing them (for example, which objects the editor has
// selected). An object that is destroyed drops out.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

class COREUOBJECT_API FUObjectAnnotationSparseBool
{
public:
	void Set(const UObjectBase* Object);
	void Clear(const UObjectBase* Object);
	bool Get(const UObjectBase* Object) const;
	void ClearAll();
	int32 Num() const;

private:
	TSet<FWeakObjectPtr> Annotated;
};

/** The objects selected in the editor (UObjectBaseUtility::IsSelected reads it). */
extern COREUOBJECT_API FUObjectAnnotationSparseBool GSelectedObjectAnnotation;
