// USelection: a set of selected objects (the editor's actor selection is one). SelectObjectEvent tells of
// each object selected or deselected; SelectionChangedEvent tells that a selection changed, when the editor
// notes it (UEditorEngine::NoteSelectionChange) or a batch of changes ends; SelectNoneEvent tells that the
// editor's selection was cleared.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "Selection.generated.h"

/**
 * A MinimalAPI class, as in the engine: other modules link its type and the members whose export mark a public
 * source shows. None is shown; the events and batch functions the plugin uses stay exported here, unsettled (see
 * the module's API.md): they are neither UFUNCTIONs nor virtual. An object's own selection state is read through
 * UObjectBaseUtility::IsSelected instead of IsSelected(Object).
 */
UCLASS(Transient, MinimalAPI)
class USelection : public UObject
{
	GENERATED_BODY()

public:
	USelection(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	DECLARE_EVENT_OneParam(USelection, FOnSelectionChanged, UObject*);

	/** A selection changed (the selection is the argument). */
	static UNREALED_API FOnSelectionChanged SelectionChangedEvent;
	/** One object was selected or deselected (the object is the argument). */
	static FOnSelectionChanged SelectObjectEvent;
	/** The editor's selection was cleared. */
	static UNREALED_API FSimpleMulticastDelegate SelectNoneEvent;

	void Select(UObject* InObject);
	void Select(UObject* InObject, bool bSelect);
	void Deselect(UObject* InObject);
	void ToggleSelect(UObject* InObject);
	/** Deselects every object (of InClass, when given). */
	void DeselectAll(UClass* InClass = nullptr);

	bool IsSelected(const UObject* InObject) const;
	/** The number of selected objects that still exist. */
	int32 Num() const;
	UObject* GetSelectedObject(int32 InIndex) const;
	int32 GetSelectedObjects(UClass* FilterClass, TArray<UObject*>& OutSelectedObjects) const;
	template <class T>
	int32 GetSelectedObjects(TArray<T*>& OutSelectedObjects) const
	{
		OutSelectedObjects.Reset();
		for (const FWeakObjectPtr& Selected : SelectedObjects)
		{
			if (T* Typed = Cast<T>(Selected.Get()))
			{
				OutSelectedObjects.Add(Typed);
			}
		}
		return OutSelectedObjects.Num();
	}
	template <class T>
	int32 CountSelections() const
	{
		TArray<T*> Objects;
		return GetSelectedObjects(Objects);
	}

	// Batches: changes inside a batch are told once, when the outermost batch ends.
	UNREALED_API void BeginBatchSelectOperation();
	/** Ends a batch; the outermost end broadcasts SelectionChangedEvent when something changed and bNotify. */
	UNREALED_API void EndBatchSelectOperation(bool bNotify = true);
	bool IsBatchSelecting() const { return SelectionMutex > 0; }
	void MarkBatchDirty() { bIsBatchDirty = true; }
	void ForceBatchDirty() { bIsBatchDirty = true; }
	/** Broadcasts SelectionChangedEvent with this selection. */
	void NoteSelectionChanged();

private:
	/** In selection order. */
	TArray<FWeakObjectPtr> SelectedObjects;

	int32 SelectionMutex = 0;
	bool bIsBatchDirty = false;
};

/** Walks the objects of a selection (those that still exist). */
class UNREALED_API FSelectionIterator
{
public:
	explicit FSelectionIterator(USelection& InSelection);

	explicit operator bool() const { return Current != nullptr; }
	void operator++();
	UObject* operator*() const { return Current; }
	UObject* operator->() const { return Current; }

private:
	TArray<UObject*> Objects;
	int32 Index = -1;
	UObject* Current = nullptr;
};
