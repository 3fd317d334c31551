// A group of the editor's window menu under which tab spawners are listed.
#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"

class SLATE_API FWorkspaceItem : public TSharedFromThis<FWorkspaceItem>
{
public:
	static TSharedRef<FWorkspaceItem> NewGroup(const FText& DisplayName, const FSlateIcon& Icon = FSlateIcon(), const bool bSortChildren = false)
	{
		return MakeShared<FWorkspaceItem>(DisplayName, Icon);
	}

	FWorkspaceItem(const FText& InDisplayName, const FSlateIcon& InIcon) : DisplayName(InDisplayName), Icon(InIcon) {}
	virtual ~FWorkspaceItem() = default;

	TSharedRef<FWorkspaceItem> AddGroup(const FText& InDisplayName, const FSlateIcon& InIcon = FSlateIcon())
	{
		TSharedRef<FWorkspaceItem> NewItem = NewGroup(InDisplayName, InIcon);
		NewItem->ParentItem = AsShared();
		ChildItems.Add(NewItem);
		return NewItem;
	}

	const FText& GetDisplayName() const { return DisplayName; }
	const FSlateIcon& GetIcon() const { return Icon; }
	const TArray<TSharedRef<FWorkspaceItem>>& GetChildItems() const { return ChildItems; }
	TSharedPtr<FWorkspaceItem> GetParent() const { return ParentItem.Pin(); }

protected:
	FText DisplayName;
	FSlateIcon Icon;

private:
	TWeakPtr<FWorkspaceItem> ParentItem;
	TArray<TSharedRef<FWorkspaceItem>> ChildItems;
};
