/*
 * Records each ShowViewer request in one list that the module writes and the static test controls
 * read and clear. No window is opened.
 */
#include "ISettingsModule.h"

#include "Modules/ModuleManager.h"
#include "StandIn/StandInSettings.h"

namespace
{
	TArray<FStandInSettingsView>& ShownViewers()
	{
		// Function-local, so it is built on first use, whichever side calls first.
		static TArray<FStandInSettingsView> Views;
		return Views;
	}
}

class FSettingsModule : public ISettingsModule
{
public:
	virtual void ShutdownModule() override
	{
		// Requests do not outlive the module's shutdown.
		ShownViewers().Reset();
	}

	virtual void ShowViewer(const FName& ContainerName, const FName& CategoryName, const FName& SectionName) override
	{
		ShownViewers().Add(FStandInSettingsView{ContainerName, CategoryName, SectionName});
	}
};

IMPLEMENT_MODULE(FSettingsModule, Settings)

TArray<FStandInSettingsView> FStandInSettings::GetShownViewers()
{
	return ShownViewers();
}

void FStandInSettings::Reset()
{
	ShownViewers().Reset();
}
