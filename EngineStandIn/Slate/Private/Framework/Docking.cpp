/*
 * Opens, finds and closes dock tabs. TryInvokeTab reuses a live tab or runs the spawner registered
 * for its type, and FGlobalTabmanager keeps the spawners by tab name. A closing tab asks its own
 * delegate for leave, then notifies its owner's delegate and the global manager.
 */
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Widgets/Docking/SDockTab.h"

TSharedPtr<SDockTab> FTabManager::FindExistingLiveTab(const FTabId& TabId) const
{
	for (const TSharedRef<SDockTab>& Tab : LiveTabs)
	{
		// Only the type is compared, so one live tab answers for its whole type.
		if (Tab->GetLayoutIdentifier() == TabId.TabType)
		{
			return Tab;
		}
	}
	return TSharedPtr<SDockTab>();
}

TSharedPtr<SDockTab> FTabManager::TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive)
{
	TSharedPtr<SDockTab> Existing = FindExistingLiveTab(TabId);
	if (!Existing.IsValid())
	{
		const TSharedRef<FTabSpawnerEntry>* Spawner = FindSpawner(TabId.TabType);
		if (Spawner == nullptr || !(*Spawner)->GetSpawnTabMethod().IsBound())
		{
			// An unknown type or an unbound spawn delegate gives a null tab.
			return TSharedPtr<SDockTab>();
		}
		TSharedRef<SDockTab> NewTab = (*Spawner)->GetSpawnTabMethod().Execute(FSpawnTabArgs(GetSpawnOwnerWindow(), TabId));
		// The identifier is what FindExistingLiveTab matches on; without it the next call would
		// spawn a second tab.
		NewTab->SetLayoutIdentifier(TabId.TabType);
		LiveTabs.Add(NewTab);
		Existing = NewTab;
	}
	if (!bInvokeAsInactive)
	{
		Existing->ActivateInParent(0);
	}
	return Existing;
}

const TSharedRef<FGlobalTabmanager>& FGlobalTabmanager::Get()
{
	static const TSharedRef<FGlobalTabmanager> Instance = MakeShared<FGlobalTabmanager>();
	return Instance;
}

FTabSpawnerEntry& FGlobalTabmanager::RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	// Reports a duplicate but goes on, and the Add below replaces the older entry.
	ensureMsgf(!NomadTabSpawners.Contains(TabId), TEXT("A nomad tab spawner '%s' is already registered"), *TabId.ToString());
	TSharedRef<FTabSpawnerEntry> Entry = MakeShared<FTabSpawnerEntry>(TabId, OnSpawnTab, CanSpawnTab);
	NomadTabSpawners.Add(TabId, Entry);
	return Entry.Get();
}

void FGlobalTabmanager::UnregisterNomadTabSpawner(const FName TabId)
{
	NomadTabSpawners.Remove(TabId);
}

TSharedPtr<FTabSpawnerEntry> FGlobalTabmanager::FindTabSpawnerFor(FName TabId) const
{
	const TSharedRef<FTabSpawnerEntry>* Found = FindSpawner(TabId);
	return Found != nullptr ? TSharedPtr<FTabSpawnerEntry>(*Found) : TSharedPtr<FTabSpawnerEntry>();
}

const TSharedRef<FTabSpawnerEntry>* FGlobalTabmanager::FindSpawner(const FName& TabType) const
{
	return NomadTabSpawners.Find(TabType);
}

SDockTab::SDockTab()
{
}

void SDockTab::Construct(const FArguments& InArgs)
{
	TabRole = InArgs._TabRole;
	TabLabel = InArgs._Label;
	OnTabClosed = InArgs._OnTabClosed;
	OnCanCloseTab = InArgs._OnCanCloseTab;
	if (InArgs._ToolTipText.IsSet())
	{
		SetToolTipText(InArgs._ToolTipText);
	}
	ChildSlot[InArgs._Content.Widget];
}

bool SDockTab::RequestCloseTab()
{
	if (bClosed)
	{
		return true;
	}
	if (OnCanCloseTab.IsBound() && !OnCanCloseTab.Execute())
	{
		return false;
	}
	// Set before the callbacks, so a callback that asks to close again returns at the top instead
	// of recursing.
	bClosed = true;
	// Keeps the tab alive while the callbacks drop their references to it.
	TSharedRef<SDockTab> Self = SharedThis(this);
	OnTabClosed.ExecuteIfBound(Self);
	FGlobalTabmanager::Get()->OnTabClosed(Self);
	return true;
}
