/*
 * Records selected objects as weak pointers held outside the objects, so being selected does not
 * keep an object alive.
 */
#include "UObject/UObjectAnnotation.h"

FUObjectAnnotationSparseBool GSelectedObjectAnnotation;

void FUObjectAnnotationSparseBool::Set(const UObjectBase* Object)
{
	if (Object)
	{
		Annotated.Add(FWeakObjectPtr((const UObject*)Object));
	}
}

void FUObjectAnnotationSparseBool::Clear(const UObjectBase* Object)
{
	if (Object)
	{
		Annotated.Remove(FWeakObjectPtr((const UObject*)Object));
	}
}

bool FUObjectAnnotationSparseBool::Get(const UObjectBase* Object) const
{
	return Object && Annotated.Contains(FWeakObjectPtr((const UObject*)Object));
}

void FUObjectAnnotationSparseBool::ClearAll()
{
	Annotated.Empty();
}

int32 FUObjectAnnotationSparseBool::Num() const
{
	int32 Count = 0;
	for (const FWeakObjectPtr& Object : Annotated)
	{
		// Entries of destroyed objects linger uncounted, while garbage-marked ones count: of three
		// entries, one destroyed and one garbage, the result is 2.
		Count += Object.Get(true) ? 1 : 0;
	}
	return Count;
}

bool UObjectBaseUtility::IsSelectedInEditor() const
{
	return !IsUnreachable() && GSelectedObjectAnnotation.Get(this);
}
