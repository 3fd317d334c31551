// The editor module "ZizevaEditor": the composition root of the plugin. Its start-up creates the runtime
// services, publishes them in the services holder, binds its handlers to their events, registers the
// editor extensions and arms its tickers; its shut-down undoes all of it in a fixed order.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Modules/ModuleInterface.h"

class FZizevaCommandRouter;
struct FZizevaEditorServices;
struct FZizevaSequenceLeaseEvent;

class ZIZEVAEDITOR_API FZizevaEditorModule : public IModuleInterface
{
public:
	virtual void StartupModule() override;
	virtual void ShutdownModule() override;

	/**
	 * The services holder of this editor run: null before start-up has made it and after shut-down has
	 * finished; during start-up it may hold only the services made so far.
	 */
	static TSharedPtr<FZizevaEditorServices> GetServices();

	/** Whole seconds since the user's last input; 0 without a Slate application. The lease's idle source. */
	static int32 GetIdleSeconds();

	/** The menus start-up callback: registers the module's menu extensions under its owner. */
	void RegisterMenus();

private:
	void BindHandlers();

	void HandleSignInStatus(bool bFinished, bool bSucceeded, const FString& Message);
	void HandleLeaseNotice(const FText& Notice);
	void HandleLeaseEvent(const FZizevaSequenceLeaseEvent& Event);
	void HandleMirrorSceneUpdated(const FString& SceneId);

	bool TickSilentSignIn(float DeltaTime);

	/** Removes the ticker from the core ticker when the handle is still valid, and resets the handle. */
	static void RemoveTicker(FTSTicker::FDelegateHandle& Handle);

	TSharedPtr<FZizevaEditorServices> Services;
	/** Runs the host commands; made after the services it uses, shut down before they are released. */
	TSharedPtr<FZizevaCommandRouter> CommandRouter;
	FTSTicker::FDelegateHandle SilentSignInTicker;
	/** The marker track editor's registration with the Sequencer module. */
	FDelegateHandle TrackEditorHandle;
};
