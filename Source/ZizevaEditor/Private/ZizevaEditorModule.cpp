#include "ZizevaEditorModule.h"

#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "ISequencerModule.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "ToolMenus.h"
#include "ZizevaApi.h"
#include "ZizevaCommandRouter.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaProjectSettingsCustomization.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSequencerCommands.h"
#include "ZizevaSession.h"
#include "ZizevaStyle.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaEditor"

namespace
{
	/** The module-wide copy of the holder that GetServices hands out. */
	TSharedPtr<FZizevaEditorServices> GModuleServices;

	const FName PropertyEditorModuleName(TEXT("PropertyEditor"));
	const FName ToolMenusModuleName(TEXT("ToolMenus"));
	const FName SequencerModuleName(TEXT("Sequencer"));

	/** The class name the project settings' details customisation is registered under. */
	FName ProjectSettingsClassName()
	{
		return UZizevaProjectSettings::StaticClass()->GetFName();
	}
}

IMPLEMENT_MODULE(FZizevaEditorModule, ZizevaEditor)

TSharedPtr<FZizevaEditorServices> FZizevaEditorModule::GetServices()
{
	return GModuleServices;
}

int32 FZizevaEditorModule::GetIdleSeconds()
{
	if (!FSlateApplication::IsInitialized())
	{
		return 0;
	}
	const double Idle = FPlatformTime::Seconds() - FSlateApplication::Get().GetLastUserInteractionTime();
	return int32(FMath::Max(0.0, Idle));
}

void FZizevaEditorModule::StartupModule()
{
	Services = MakeShared<FZizevaEditorServices>();
	Services->SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	GModuleServices = Services;

	// The runtime services, each from the ones made before it.
	Services->Session = FZizevaSession::Create();
	Services->Session->Initialize();
	Services->Api = FZizevaApi::Create(Services->Session.ToSharedRef());
	Services->Session->AttachTransport(Services->Api->GetTransport());
	Services->Realtime = FZizevaRealtime::Create(Services->Session.ToSharedRef(), FZizevaApi::RealtimeUrlFor(Services->Api->GetBaseUrl()));
	Services->Link = MakeShared<FZizevaLink>();
	Services->SceneMirror = FZizevaSceneMirror::Create();
	Services->Sync = FZizevaSyncService::Create(Services->Api.ToSharedRef(), Services->Link.ToSharedRef());
	Services->Sync->SetSessionId(Services->SessionId);
	Services->Lease = FZizevaSequenceLease::Create(Services->Api.ToSharedRef(), Services->Sync.ToSharedRef());
	Services->Lease->SetSessionId(Services->SessionId);
	Services->Lease->BindSession(Services->Session.ToSharedRef());
	Services->Lease->SetIdleSource(&FZizevaEditorModule::GetIdleSeconds);

	// The host command router runs the commands the service sends this editor.
	CommandRouter = FZizevaCommandRouter::Create(Services);

	// The level-viewport capture goes through the host command router; without one it cannot run.
	Services->RequestViewportCapture = [](TFunction<void(bool, const FString&)> OnDone)
	{
		if (OnDone)
		{
			OnDone(false, LOCTEXT("NotInitialised", "Zizeva is not initialised.").ToString());
		}
	};

	FZizevaSequencerCommands::Register();

	BindHandlers();

	ISequencerModule& SequencerModule = FModuleManager::LoadModuleChecked<ISequencerModule>(SequencerModuleName);
	TrackEditorHandle = SequencerModule.RegisterTrackEditor(FOnCreateTrackEditor::CreateStatic(&FZizevaTrackEditor::CreateTrackEditor));

	FZizevaStyle::Initialize();

	FPropertyEditorModule& PropertyEditor = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(PropertyEditorModuleName);
	PropertyEditor.RegisterCustomClassLayout(ProjectSettingsClassName(),
		FOnGetDetailCustomizationInstance::CreateStatic(&FZizevaProjectSettingsCustomization::MakeInstance));

	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FZizevaEditorModule::RegisterMenus));

	// The silent sign-in waits for the first tick, so that everything above is in place when it reports.
	SilentSignInTicker = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaEditorModule::TickSilentSignIn), 0.0f);
}

void FZizevaEditorModule::BindHandlers()
{
	Services->Session->OnAuthStatus.AddRaw(this, &FZizevaEditorModule::HandleSignInStatus);
	Services->Lease->OnError.AddRaw(this, &FZizevaEditorModule::HandleLeaseNotice);
	Services->Realtime->OnSequenceLeaseEvent.AddRaw(this, &FZizevaEditorModule::HandleLeaseEvent);
	Services->SceneMirror->OnSceneChanged.AddRaw(this, &FZizevaEditorModule::HandleMirrorSceneUpdated);
	Services->SceneMirror->OnThumbnailReady.AddRaw(this, &FZizevaEditorModule::HandleMirrorSceneUpdated);
}

void FZizevaEditorModule::ShutdownModule()
{
	FZizevaSequencerCommands::Unregister();

	if (FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(PropertyEditorModuleName))
	{
		PropertyEditor->UnregisterCustomClassLayout(ProjectSettingsClassName());
	}

	RemoveTicker(SilentSignInTicker);

	if (Services && Services->Lease)
	{
		Services->Lease->OnError.RemoveAll(this);
		Services->Lease->Shutdown();
	}

	if (ISequencerModule* SequencerModule = FModuleManager::GetModulePtr<ISequencerModule>(SequencerModuleName))
	{
		if (TrackEditorHandle.IsValid())
		{
			SequencerModule->UnRegisterTrackEditor(TrackEditorHandle);
			TrackEditorHandle.Reset();
		}
	}

	UToolMenus::UnRegisterStartupCallback(this);
	if (FModuleManager::Get().IsModuleLoaded(ToolMenusModuleName))
	{
		if (UToolMenus* Menus = UToolMenus::Get())
		{
			Menus->UnregisterOwner(this);
		}
	}

	FZizevaStyle::Shutdown();

	if (CommandRouter)
	{
		CommandRouter->Shutdown();
		CommandRouter.Reset();
	}

	if (Services)
	{
		if (Services->Session)
		{
			Services->Session->CancelSilentRetry();
			Services->Session->OnAuthStatus.RemoveAll(this);
		}
		if (Services->Sync)
		{
			Services->Sync->Shutdown();
		}
		if (Services->Realtime)
		{
			Services->Realtime->OnSequenceLeaseEvent.RemoveAll(this);
			Services->Realtime->Disconnect();
		}
		if (Services->SceneMirror)
		{
			Services->SceneMirror->OnSceneChanged.RemoveAll(this);
			Services->SceneMirror->OnThumbnailReady.RemoveAll(this);
		}
		if (Services->Api)
		{
			Services->Api->Shutdown();
		}
	}

	Services.Reset();
	GModuleServices.Reset();
}

void FZizevaEditorModule::RegisterMenus()
{
	UToolMenus::PushOwner(this);
	UToolMenus::PopOwner(this);
}

void FZizevaEditorModule::RemoveTicker(FTSTicker::FDelegateHandle& Handle)
{
	if (Handle.IsValid())
	{
		FTSTicker::RemoveTicker(Handle);
		Handle.Reset();
	}
}

bool FZizevaEditorModule::TickSilentSignIn(float DeltaTime)
{
	SilentSignInTicker.Reset();
	if (Services && Services->Session)
	{
		Services->Session->TrySilentSignIn();
	}
	return false;
}

void FZizevaEditorModule::HandleSignInStatus(bool bFinished, bool bSucceeded, const FString& Message)
{
	if (!Services)
	{
		return;
	}
	Services->SignInStatus = Message;
	Services->bSignInBusy = !bFinished;
	if (bFinished)
	{
		// Only a sign-in the user or a script asked for reports its failure; the silent one stays quiet.
		if (!bSucceeded && Services->bSignInRequested)
		{
			ZizevaNotifications::ShowError(FText::FromString(Message));
		}
		Services->bSignInRequested = false;
	}
	Services->OnChanged.Broadcast();
}

void FZizevaEditorModule::HandleLeaseNotice(const FText& Notice)
{
	if (!Services)
	{
		return;
	}
	ZizevaNotifications::ShowErrorWithDetail(Notice, FText::GetEmpty());
}

void FZizevaEditorModule::HandleLeaseEvent(const FZizevaSequenceLeaseEvent& Event)
{
	if (Services && Services->Lease)
	{
		Services->Lease->HandleEvent(Event);
	}
}

void FZizevaEditorModule::HandleMirrorSceneUpdated(const FString& SceneId)
{
	if (Services && Services->RefreshOrphans)
	{
		Services->RefreshOrphans(SceneId);
	}
}

#undef LOCTEXT_NAMESPACE
