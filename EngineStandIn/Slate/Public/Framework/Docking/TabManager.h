// The tab managers: FGlobalTabmanager keeps the editor's root window, the nomad tab spawners and the tabs
// that are open. Invoking a tab spawns it the first time (through its spawner) and brings it to the front.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Docking/WorkspaceItem.h"
#include "Textures/SlateIcon.h"
#include "Widgets/Docking/SDockTab.h"

class SWindow;

struct FTabId
{
	FTabId() = default;
	FTabId(const FName InTabType) : TabType(InTabType) {}
	FTabId(const FName InTabType, const int32 InInstanceId) : TabType(InTabType), InstanceId(InInstanceId) {}

	FName TabType;
	int32 InstanceId = INDEX_NONE;

	bool operator==(const FTabId& Other) const { return TabType == Other.TabType && InstanceId == Other.InstanceId; }
	FString ToString() const { return TabType.ToString(); }
};

class FSpawnTabArgs
{
public:
	FSpawnTabArgs(const TSharedPtr<SWindow>& InOwnerWindow, const FTabId& InTabBeingSpawenedId) : OwnerWindow(InOwnerWindow), TabIdBeingSpawned(InTabBeingSpawenedId) {}

	const TSharedPtr<SWindow>& GetOwnerWindow() const { return OwnerWindow; }
	const FTabId& GetTabId() const { return TabIdBeingSpawned; }

private:
	TSharedPtr<SWindow> OwnerWindow;
	FTabId TabIdBeingSpawned;
};

DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SDockTab>, FOnSpawnTab, const FSpawnTabArgs&);
DECLARE_DELEGATE_RetVal_OneParam(bool, FCanSpawnTab, const FSpawnTabArgs&);

namespace ETabSpawnerMenuType
{
	enum Type : uint8
	{
		Enabled,
		Disabled,
		Hidden,
	};
}

/** A registered spawner and what the window menu shows for it (its name and icon are the workspace item's). */
struct SLATE_API FTabSpawnerEntry : public FWorkspaceItem
{
public:
	FTabSpawnerEntry(const FName& InTabType, const FOnSpawnTab& InSpawnTabMethod, const FCanSpawnTab& InCanSpawnTab)
		: FWorkspaceItem(FText(), FSlateIcon())
		, TabType(InTabType)
		, OnSpawnTab(InSpawnTabMethod)
		, CanSpawnTab(InCanSpawnTab)
	{
	}

	FTabSpawnerEntry& SetDisplayName(const FText& InLegibleName) { DisplayName = InLegibleName; return *this; }
	FTabSpawnerEntry& SetTooltipText(const FText& InTooltipText) { TooltipText = InTooltipText; return *this; }
	FTabSpawnerEntry& SetIcon(const FSlateIcon& InIcon) { Icon = InIcon; return *this; }
	FTabSpawnerEntry& SetGroup(const TSharedRef<FWorkspaceItem>& InGroup) { Group = InGroup; return *this; }
	FTabSpawnerEntry& SetMenuType(const TAttribute<ETabSpawnerMenuType::Type>& InMenuType) { MenuType = InMenuType; return *this; }

	const FText& GetTooltipText() const { return TooltipText; }
	TSharedPtr<FWorkspaceItem> GetGroup() const { return Group; }
	FName GetTabType() const { return TabType; }
	const FOnSpawnTab& GetSpawnTabMethod() const { return OnSpawnTab; }

private:
	FName TabType;
	FOnSpawnTab OnSpawnTab;
	FCanSpawnTab CanSpawnTab;
	FText TooltipText;
	TSharedPtr<FWorkspaceItem> Group;
	TAttribute<ETabSpawnerMenuType::Type> MenuType = ETabSpawnerMenuType::Enabled;
};

class SLATE_API FTabManager : public TSharedFromThis<FTabManager>
{
public:
	virtual ~FTabManager() = default;

	/** The open tab of the id, or null. */
	TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const;
	/** The open tab of the id, spawned first when needed, and brought to the front; null without a spawner. */
	virtual TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive = false);
	/** The open tabs, oldest first. */
	const TArray<TSharedRef<SDockTab>>& GetLiveTabs() const { return LiveTabs; }

protected:
	friend class SDockTab;

	virtual const TSharedRef<FTabSpawnerEntry>* FindSpawner(const FName& TabType) const = 0;
	/** The window new tabs are spawned for. */
	virtual TSharedPtr<SWindow> GetSpawnOwnerWindow() const { return TSharedPtr<SWindow>(); }
	void OnTabClosed(const TSharedRef<SDockTab>& ClosedTab) { LiveTabs.Remove(ClosedTab); }

	TArray<TSharedRef<SDockTab>> LiveTabs;
};

class SLATE_API FGlobalTabmanager : public FTabManager
{
public:
	static const TSharedRef<FGlobalTabmanager>& Get();

	FTabSpawnerEntry& RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());
	void UnregisterNomadTabSpawner(const FName TabId);
	bool HasTabSpawner(FName TabId) const { return FindSpawner(TabId) != nullptr; }
	/** The registered spawner of the id, or null. */
	TSharedPtr<FTabSpawnerEntry> FindTabSpawnerFor(FName TabId) const;

	/** The editor's main window; null until one is set. */
	TSharedPtr<SWindow> GetRootWindow() const { return RootWindow.Pin(); }
	void SetRootWindow(const TSharedRef<SWindow> InRootWindow) { RootWindow = InRootWindow; }

protected:
	friend struct FStandInSlate;

	virtual const TSharedRef<FTabSpawnerEntry>* FindSpawner(const FName& TabType) const override;
	virtual TSharedPtr<SWindow> GetSpawnOwnerWindow() const override { return GetRootWindow(); }

private:
	TMap<FName, TSharedRef<FTabSpawnerEntry>> NomadTabSpawners;
	TWeakPtr<SWindow> RootWindow;
};
