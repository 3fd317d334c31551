// Test controls of the editor's selections. USelection is a MinimalAPI class, so other modules do not link its
// functions; the tests reach these here.
#pragma once

#include "CoreMinimal.h"
#include "Selection.h"

namespace StandInSelection
{
	/** USelection::SelectObjectEvent. */
	UNREALED_API USelection::FOnSelectionChanged& SelectObjectEvent();
	/** USelection::IsSelected, Num, Select and Deselect. */
	UNREALED_API bool IsSelected(const USelection* Selection, const UObject* InObject);
	UNREALED_API int32 Num(const USelection* Selection);
	UNREALED_API void Select(USelection* Selection, UObject* InObject);
	UNREALED_API void Deselect(USelection* Selection, UObject* InObject);
}
