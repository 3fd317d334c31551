#include "Selection.h"
#include "StandIn/StandInSelection.h"

#include "UObject/UObjectAnnotation.h"

USelection::FOnSelectionChanged USelection::SelectionChangedEvent;
USelection::FOnSelectionChanged USelection::SelectObjectEvent;
FSimpleMulticastDelegate USelection::SelectNoneEvent;

USelection::USelection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void USelection::Select(UObject* InObject)
{
	check(InObject);
	if (!IsSelected(InObject))
	{
		SelectedObjects.Add(FWeakObjectPtr(InObject));
		GSelectedObjectAnnotation.Set(InObject);
		MarkBatchDirty();
	}
	SelectObjectEvent.Broadcast(InObject);
}

void USelection::Select(UObject* InObject, bool bSelect)
{
	if (bSelect)
	{
		Select(InObject);
	}
	else
	{
		Deselect(InObject);
	}
}

void USelection::Deselect(UObject* InObject)
{
	check(InObject);
	if (SelectedObjects.Remove(FWeakObjectPtr(InObject)) > 0)
	{
		GSelectedObjectAnnotation.Clear(InObject);
		MarkBatchDirty();
	}
	SelectObjectEvent.Broadcast(InObject);
}

void USelection::ToggleSelect(UObject* InObject)
{
	Select(InObject, !IsSelected(InObject));
}

void USelection::DeselectAll(UClass* InClass)
{
	const int32 Before = SelectedObjects.Num();
	SelectedObjects.RemoveAll([InClass](const FWeakObjectPtr& Selected) {
		UObject* Object = Selected.Get(true);
		if (Object && InClass && !Object->IsA(InClass))
		{
			return false;
		}
		GSelectedObjectAnnotation.Clear(Object);
		return true;
	});
	if (SelectedObjects.Num() != Before)
	{
		MarkBatchDirty();
	}
}

bool USelection::IsSelected(const UObject* InObject) const
{
	return InObject && SelectedObjects.Contains(FWeakObjectPtr(InObject));
}

int32 USelection::Num() const
{
	int32 Count = 0;
	for (const FWeakObjectPtr& Selected : SelectedObjects)
	{
		Count += Selected.Get() ? 1 : 0;
	}
	return Count;
}

UObject* USelection::GetSelectedObject(int32 InIndex) const
{
	for (const FWeakObjectPtr& Selected : SelectedObjects)
	{
		if (UObject* Object = Selected.Get())
		{
			if (InIndex-- == 0)
			{
				return Object;
			}
		}
	}
	return nullptr;
}

int32 USelection::GetSelectedObjects(UClass* FilterClass, TArray<UObject*>& OutSelectedObjects) const
{
	OutSelectedObjects.Reset();
	for (const FWeakObjectPtr& Selected : SelectedObjects)
	{
		UObject* Object = Selected.Get();
		if (Object && (!FilterClass || Object->IsA(FilterClass)))
		{
			OutSelectedObjects.Add(Object);
		}
	}
	return OutSelectedObjects.Num();
}

void USelection::BeginBatchSelectOperation()
{
	++SelectionMutex;
}

void USelection::EndBatchSelectOperation(bool bNotify)
{
	if (SelectionMutex == 0)
	{
		return;
	}
	if (--SelectionMutex == 0)
	{
		const bool bChanged = bIsBatchDirty;
		bIsBatchDirty = false;
		if (bChanged && bNotify)
		{
			SelectionChangedEvent.Broadcast(this);
		}
	}
}

void USelection::NoteSelectionChanged()
{
	SelectionChangedEvent.Broadcast(this);
}

FSelectionIterator::FSelectionIterator(USelection& InSelection)
{
	InSelection.GetSelectedObjects(nullptr, Objects);
	++*this;
}

void FSelectionIterator::operator++()
{
	Current = ++Index < Objects.Num() ? Objects[Index] : nullptr;
}

// Test controls.

USelection::FOnSelectionChanged& StandInSelection::SelectObjectEvent()
{
	return USelection::SelectObjectEvent;
}

bool StandInSelection::IsSelected(const USelection* Selection, const UObject* InObject)
{
	return Selection->IsSelected(InObject);
}

int32 StandInSelection::Num(const USelection* Selection)
{
	return Selection->Num();
}

void StandInSelection::Select(USelection* Selection, UObject* InObject)
{
	Selection->Select(InObject);
}

void StandInSelection::Deselect(USelection* Selection, UObject* InObject)
{
	Selection->Deselect(InObject);
}
