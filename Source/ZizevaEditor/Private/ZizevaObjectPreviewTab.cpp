// The "Zizeva Object Ids" nomad tab: its spawner in the window menu, the one open panel and its tab (held
// weakly), opening it for a Sequencer, and closing it when the editor module shuts down.
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "CoreGlobals.h"
#include "Modules/ModuleManager.h"
#include "SZizevaObjectPreview.h"
#include "WorkspaceMenuStructure.h"
#include "WorkspaceMenuStructureModule.h"
#include "Widgets/Docking/SDockTab.h"
#include "ZizevaEditorModule.h"
#include "ZizevaStyle.h"

#define LOCTEXT_NAMESPACE "ZizevaObjectPreview"

const FName ZizevaObjectPreview::ObjectIdsTabId(TEXT("ZizevaObjectIds"));

namespace
{
	TWeakPtr<SZizevaObjectPreview> OpenPanel;
	TWeakPtr<SDockTab> OpenTabWidget;
}

TSharedPtr<SZizevaObjectPreview> ZizevaObjectPreview::GetOpenPanel()
{
	return OpenPanel.Pin();
}

void ZizevaObjectPreview::RegisterTab()
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	const IWorkspaceMenuStructure& Menus = WorkspaceMenu::GetMenuStructure();
	FGlobalTabmanager::Get()
		->RegisterNomadTabSpawner(ObjectIdsTabId, FOnSpawnTab::CreateStatic(&ZizevaObjectPreview::SpawnTab))
		.SetDisplayName(LOCTEXT("TabTitle", "Zizeva Object Ids"))
		.SetTooltipText(LOCTEXT("TabTip", "Check which actors get an object id at the playhead, and why. Nothing uploads."))
		.SetIcon(FSlateIcon(FZizevaStyle::GetStyleSetName(), "Zizeva.Icon"))
		.SetGroup(Menus.GetLevelEditorCategory());
}

TSharedRef<SDockTab> ZizevaObjectPreview::SpawnTab(const FSpawnTabArgs& Args)
{
	const TSharedRef<SZizevaObjectPreview> Panel = SNew(SZizevaObjectPreview);
	const TWeakPtr<SZizevaObjectPreview> WeakPanel = Panel;
	const TSharedRef<SDockTab> Tab = SNew(SDockTab)
		.TabRole(ETabRole::NomadTab)
		.Label(LOCTEXT("TabLabel", "Zizeva Object Ids"))
		.OnTabClosed_Lambda([WeakPanel](TSharedRef<SDockTab>)
			{
				if (const TSharedPtr<SZizevaObjectPreview> Closing = WeakPanel.Pin())
				{
					Closing->Detach();
				}
			})
		[
			Panel
		];
	OpenPanel = Panel;
	OpenTabWidget = Tab;
	Panel->SetServices(FZizevaEditorModule::GetServices(), nullptr);
	Panel->ScheduleFirstRefresh();
	return Tab;
}

void ZizevaObjectPreview::OpenTab(const TSharedPtr<FZizevaEditorServices>& Services, const TSharedPtr<ISequencer>& Sequencer)
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(ObjectIdsTabId));
	if (const TSharedPtr<SZizevaObjectPreview> Panel = OpenPanel.Pin())
	{
		Panel->SetServices(Services, Sequencer);
	}
}

void ZizevaObjectPreview::OpenTabAndRefresh(const TSharedPtr<FZizevaEditorServices>& Services, const TSharedPtr<ISequencer>& Sequencer)
{
	OpenTab(Services, Sequencer);
	if (const TSharedPtr<SZizevaObjectPreview> Panel = OpenPanel.Pin())
	{
		Panel->RefreshAtPlayhead();
	}
}

void ZizevaObjectPreview::CloseTab()
{
	if (const TSharedPtr<SZizevaObjectPreview> Panel = OpenPanel.Pin())
	{
		Panel->Detach();
	}
	if (const TSharedPtr<SDockTab> Tab = OpenTabWidget.Pin())
	{
		if (!IsEngineExitRequested() && FSlateApplication::IsInitialized())
		{
			Tab->RequestCloseTab();
		}
	}
	OpenPanel.Reset();
	OpenTabWidget.Reset();
}

void ZizevaObjectPreview::UnregisterTab()
{
	if (FSlateApplication::IsInitialized())
	{
		FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(ObjectIdsTabId);
	}
}

#undef LOCTEXT_NAMESPACE
