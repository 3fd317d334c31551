// What a generated menu is about: context objects (a Sequencer, an asset editor) and command lists.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UICommandList.h"
#include "Templates/Casts.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"

struct TOOLMENUS_API FToolMenuContext
{
	FToolMenuContext() = default;
	explicit FToolMenuContext(UObject* InContext) { AddObject(InContext); }
	FToolMenuContext(const TSharedPtr<FUICommandList>& InCommandList, TSharedPtr<class FExtender> InExtender = nullptr, UObject* InContext = nullptr);

	void AddObject(UObject* InObject)
	{
		if (InObject != nullptr)
		{
			ContextObjects.AddUnique(InObject);
		}
	}
	void AppendCommandList(const TSharedRef<FUICommandList>& InCommandList) { CommandLists.Add(InCommandList); }
	void AppendCommandList(const TSharedPtr<FUICommandList>& InCommandList)
	{
		if (InCommandList.IsValid())
		{
			CommandLists.Add(InCommandList.ToSharedRef());
		}
	}

	/** The first live context object of the class (or a subclass), or null. */
	template <typename ContextType>
	ContextType* FindContext() const
	{
		for (const TWeakObjectPtr<UObject>& Object : ContextObjects)
		{
			if (ContextType* Found = Cast<ContextType>(Object.Get()))
			{
				return Found;
			}
		}
		return nullptr;
	}

	UObject* FindByClass(UClass* InClass) const;
	const TArray<TWeakObjectPtr<UObject>>& GetContextObjects() const { return ContextObjects; }
	/** A command list holding the context's lists (null without any). */
	TSharedPtr<FUICommandList> GetCommandList() const;
	bool IsEditing() const { return bIsEditing; }

private:
	TArray<TWeakObjectPtr<UObject>> ContextObjects;
	TArray<TSharedRef<FUICommandList>> CommandLists;
	bool bIsEditing = false;
};
