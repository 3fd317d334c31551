#include "ZizevaEditorModule.h"

#include "Connect/ZizevaConnectAnnounceCalls.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "ISequencerModule.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "ToolMenus.h"
#include "UObject/UObjectBase.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaApi.h"
#include "Commands/ZizevaCommandRouter.h"
#include "ZizevaEditorPreferences.h"
#include "Send/ZizevaSend.h"
#include "ZizevaEditorServices.h"
#include "ObjectPreview/SZizevaObjectPreview.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Toolbars/ZizevaLevelToolbar.h"
#include "ZizevaLink.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "Module/ZizevaProjectSettingsCustomization.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "ZizevaSequenceLease.h"
#include "Toolbars/ZizevaSequencerCommands.h"
#include "Toolbars/ZizevaSequencerToolbar.h"
#include "ZizevaSession.h"
#include "ZizevaStatePaths.h"
#include "ZizevaStyle.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaEditor"

namespace
{
	/** The module-wide copy of the holder that GetServices hands out. */
	TSharedPtr<FZizevaEditorServices> GModuleServices;

	const FName PropertyEditorModuleName(TEXT("PropertyEditor"));
	const FName SequencerModuleName(TEXT("Sequencer"));

	/** The class name the project settings' details customisation is registered under, taken at start-up: the
	 *  modules' shut-down comes after the engine's exit has purged the classes. */
	FName GProjectSettingsClassName;

	constexpr float HeartbeatSeconds = 20.0f;
	constexpr float HostSessionCheckSeconds = 1.0f;
}

IMPLEMENT_MODULE(FZizevaEditorModule, ZizevaEditor)

FZizevaEditorModule::FZizevaEditorModule()
	: CaptureJobs(MakeShared<FZizevaCaptureJobs>())
	, ShownUpdateNotices(MakeShared<TSet<FString>>())
{
}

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
	// Captures, clip renders and previews encode and decode images on worker threads, where a module may only
	// be got, never loaded: the image wrapper is loaded here, on the game thread, before any of them runs.
	ZizevaFrameCapture::LoadImageWrapperModule();
	// The exit's own calls and the uploads it cancels go through the HTTP module: loaded here, it starts before this
	// module and so shuts down after it.
	FModuleManager::LoadModuleChecked<FHttpModule>(TEXT("HTTP"));

	Services = MakeShared<FZizevaEditorServices>();
	Services->SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	Services->Announces = MakeShared<FConnectAnnounceCalls>();
	GModuleServices = Services;

	// The runtime services, each from the ones made before it.
	Services->Session = FZizevaSession::Create();
	Services->Session->Initialize();
	Services->Api = FZizevaApi::Create(Services->Session.ToSharedRef());
	Services->Session->AttachTransport(Services->Api->GetTransport());
	// What an earlier run could not send at its exit goes once its user is signed in.
	Services->Api->GetOwed()->KeepIn(ZizevaStatePaths::File(FZizevaOwed::FileName));
	Services->Realtime = FZizevaRealtime::Create(Services->Session.ToSharedRef(), FZizevaApi::RealtimeUrlFor(Services->Api->GetBaseUrl()));
	Services->Link = MakeShared<FZizevaLink>();
	Services->SceneMirror = FZizevaSceneMirror::Create();
	Services->Sync = FZizevaSyncService::Create(Services->Api.ToSharedRef(), Services->Link.ToSharedRef());
	Services->Sync->SetSessionId(Services->SessionId);
	Services->Lease = FZizevaSequenceLease::Create(Services->Api.ToSharedRef(), Services->Sync.ToSharedRef());
	Services->Lease->SetSessionId(Services->SessionId);
	Services->Lease->BindSession(Services->Session.ToSharedRef());
	Services->Lease->SetIdleSource(&FZizevaEditorModule::GetIdleSeconds);

	// The sync service's callbacks hold their targets weakly, so that a call after they are gone does nothing.
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	const TWeakPtr<FZizevaCaptureJobs> WeakJobs = CaptureJobs;
	Services->Sync->SetFrameCapture([WeakServices, WeakJobs](int64 Frame, int64 SpanEnd, TFunction<void(bool, FZizevaCaptureOutput)> Done)
		{
			CaptureFrameForSync(WeakServices, WeakJobs, Frame, SpanEnd, MoveTemp(Done));
		});
	Services->Sync->SetFrameCaptureCancel([WeakServices, WeakJobs]() { CancelAllCaptures(WeakServices, WeakJobs); });
	const TWeakPtr<FZizevaSceneMirror> WeakMirror = Services->SceneMirror;
	Services->Sync->SetLocalStillSink([WeakMirror](const FGuid& MarkerId, const TArray<uint8>& Bytes)
		{
			if (const TSharedPtr<FZizevaSceneMirror> Mirror = WeakMirror.Pin())
			{
				Mirror->StoreLocalThumbnail(MarkerId.ToString(EGuidFormats::DigitsWithHyphens), Bytes);
			}
		});
	const TWeakPtr<FZizevaRealtime> WeakRealtime = Services->Realtime;
	Services->Sync->SetOpIdSink([WeakRealtime](const FString& OpId)
		{
			if (const TSharedPtr<FZizevaRealtime> Realtime = WeakRealtime.Pin())
			{
				Realtime->NoteSentOpId(OpId);
			}
		});

	Services->ClipRender = FZizevaClipRender::Create(Services.ToSharedRef());
	Services->GraphSend = FZizevaGraphSend::Create(Services);

	// The host command router runs the commands the service sends this editor.
	CommandRouter = FZizevaCommandRouter::Create(Services);

	// The level-viewport capture goes through the host command router; without one it cannot run. The text of
	// the outcome is the uploaded picture's resource id, or why there is none.
	const TWeakPtr<FZizevaCommandRouter> WeakRouter = CommandRouter;
	Services->RequestViewportCapture = [WeakRouter](TFunction<void(bool, const FString&)> OnDone)
	{
		const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
		if (!Router.IsValid())
		{
			if (OnDone)
			{
				OnDone(false, LOCTEXT("NotInitialised", "Zizeva is not initialised.").ToString());
			}
			return;
		}
		Router->HandleViewportCapture(0, [OnDone = MoveTemp(OnDone)](bool bOk, const FString& Error, const FString& ResourceId)
			{
				if (OnDone)
				{
					OnDone(bOk, bOk ? ResourceId : Error);
				}
			});
	};

	FZizevaSequencerCommands::Register();

	Services->Send = MakeShared<FZizevaSend>(Services);

	BindHandlers();

	ISequencerModule& SequencerModule = FModuleManager::LoadModuleChecked<ISequencerModule>(SequencerModuleName);
	TrackEditorHandle = SequencerModule.RegisterTrackEditor(FOnCreateTrackEditor::CreateStatic(&FZizevaTrackEditor::CreateTrackEditor));

	FZizevaStyle::Initialize();
	ZizevaObjectPreview::RegisterTab();

	FPropertyEditorModule& PropertyEditor = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(PropertyEditorModuleName);
	GProjectSettingsClassName = UZizevaProjectSettings::StaticClass()->GetFName();
	PropertyEditor.RegisterCustomClassLayout(GProjectSettingsClassName,
		FOnGetDetailCustomizationInstance::CreateStatic(&FZizevaProjectSettingsCustomization::MakeInstance));

	UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(this, &FZizevaEditorModule::RegisterMenus));

	FTSTicker& Ticker = FTSTicker::GetCoreTicker();
	HeartbeatTicker = Ticker.AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaEditorModule::TickHeartbeat), HeartbeatSeconds);
	HostSessionTicker = Ticker.AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaEditorModule::TickHostSession), HostSessionCheckSeconds);
	// The silent sign-in waits for the first tick, so that everything above is in place when it reports.
	SilentSignInTicker = Ticker.AddTicker(FTickerDelegate::CreateRaw(this, &FZizevaEditorModule::TickSilentSignIn), 0.0f);
}

void FZizevaEditorModule::BindHandlers()
{
	PreferencesChangedHandle = GetMutableDefault<UZizevaEditorPreferences>()->OnSettingChanged().AddRaw(this, &FZizevaEditorModule::HandlePreferencesChanged);

	FZizevaSession& Session = *Services->Session;
	Session.OnTokensChanged.AddRaw(this, &FZizevaEditorModule::HandleSignedIn);
	Session.OnSigningOut.AddRaw(this, &FZizevaEditorModule::HandleSigningOut);
	Session.OnSignedOut.AddRaw(this, &FZizevaEditorModule::HandleSignedOut);
	Session.OnAuthStatus.AddRaw(this, &FZizevaEditorModule::HandleSignInStatus);

	FZizevaSyncService& Sync = *Services->Sync;
	Sync.OnLinkState.AddRaw(this, &FZizevaEditorModule::HandleLinkState);
	Sync.OnMarkersRefined.AddRaw(this, &FZizevaEditorModule::HandleScenesRefined);
	Sync.OnStateChanged.AddRaw(this, &FZizevaEditorModule::HandleSyncState);
	Sync.OnSequenceLevel.AddRaw(this, &FZizevaEditorModule::HandleSequenceLevel);
	Sync.OnLinkGenerationChanged.AddRaw(this, &FZizevaEditorModule::HandleGenerationAdvanced);

	FZizevaSequenceLease& Lease = *Services->Lease;
	Lease.OnChanged.AddRaw(this, &FZizevaEditorModule::ShowLeaseRequestToast);
	Lease.OnHostSessionNeeded.AddRaw(this, &FZizevaEditorModule::UpdateHostSession);
	Lease.OnError.AddRaw(this, &FZizevaEditorModule::HandleLeaseNotice);

	FZizevaRealtime& Realtime = *Services->Realtime;
	Realtime.OnSequenceLeaseEvent.AddRaw(this, &FZizevaEditorModule::HandleLeaseEvent);
	Realtime.OnSceneEvent.AddRaw(this, &FZizevaEditorModule::HandleSceneEvent);
	Realtime.OnPresenceEvent.AddRaw(this, &FZizevaEditorModule::HandlePresenceEvent);
	Realtime.OnConnectionChanged.AddRaw(this, &FZizevaEditorModule::HandleRealtimeConnectionChanged);

	Services->SceneMirror->OnSceneChanged.AddRaw(this, &FZizevaEditorModule::HandleMirrorSceneUpdated);
	Services->SceneMirror->OnThumbnailReady.AddRaw(this, &FZizevaEditorModule::HandleMirrorSceneUpdated);

	Services->OnChanged.AddRaw(this, &FZizevaEditorModule::SubscribeRealtime);

	PreExitHandle = FCoreDelegates::OnPreExit.AddRaw(this, &FZizevaEditorModule::HandlePreExit);
}

void FZizevaEditorModule::HandlePreExit()
{
	// The engine shuts the modules down once every object (the preferences' default object, the render executors, the
	// sequences) has been purged. The exit's own calls carry the environment's key read now; the renders, which hold
	// and change objects, end now (their toasts, whose windows have closed, are let go). The frame capture has ended
	// its scene capture already, on OnEnginePreExit.
	FZizevaSession::CurrentEnvironmentKey();
	if (Services && Services->ClipRender)
	{
		Services->ClipRender->Shutdown();
	}
	if (Services && Services->GraphSend)
	{
		Services->GraphSend->Shutdown();
	}
}

void FZizevaEditorModule::ShutdownModule()
{
	FCoreDelegates::OnPreExit.Remove(PreExitHandle);
	PreExitHandle.Reset();

	FZizevaSequencerCommands::Unregister();
	ZizevaLevelToolbar::UnmapCommands();

	if (FPropertyEditorModule* PropertyEditor = FModuleManager::GetModulePtr<FPropertyEditorModule>(PropertyEditorModuleName))
	{
		PropertyEditor->UnregisterCustomClassLayout(GProjectSettingsClassName);
	}

	RemoveTicker(HeartbeatTicker);
	RemoveTicker(HostSessionTicker);

	{
		// The calls that leave the service as this editor found it (the peek picture deleted, the lease released, the
		// presence and host session withdrawn) are the exit's own: the end of the shut-down waits for their answers.
		const FZizevaApi::FExitCalls ExitCalls;

		// The send component goes first: its peek picture is deleted while the API still works.
		if (Services && Services->Send)
		{
			Services->Send->Shutdown();
			Services->Send.Reset();
		}
		// So do the sync's open uploads: what they created is released.
		if (Services && Services->Sync)
		{
			Services->Sync->Shutdown();
		}

		RemoveTicker(SilentSignInTicker);
		RemoveTicker(RealtimeDownTicker);
		RemoveTicker(LeaseRetargetTicker);

		DismissPrompt(LeaseRequestNotification);
		DismissPrompt(PeekOfferNotification);

		if (Services && Services->Lease)
		{
			Services->Lease->OnChanged.RemoveAll(this);
			Services->Lease->OnHostSessionNeeded.RemoveAll(this);
			Services->Lease->OnError.RemoveAll(this);
			Services->Lease->Shutdown();
		}

		// The service learns that this editor left while the session still holds its tokens.
		ClearPresence();
		ClearHostSession();
		// What the editor still owes the service (a clear or a release riding out a busy service, a command's result, a
		// picture to set again) goes now, as its user, among the exit's own calls.
		if (Services && Services->Api)
		{
			Services->Api->GetOwed()->SendAtExit();
		}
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
	UToolMenus::UnregisterOwner(this);

	FZizevaStyle::Shutdown();
	ZizevaObjectPreview::CloseTab();
	ZizevaObjectPreview::UnregisterTab();
	FZizevaFrameCapture::Shutdown();

	if (CommandRouter)
	{
		CommandRouter->Shutdown();
		CommandRouter.Reset();
	}

	if (PreferencesChangedHandle.IsValid())
	{
		// Late in the engine's exit the object system, and the preferences' default object with it, is gone.
		if (UObjectInitialized())
		{
			GetMutableDefault<UZizevaEditorPreferences>()->OnSettingChanged().Remove(PreferencesChangedHandle);
		}
		PreferencesChangedHandle.Reset();
	}

	// The session lives until the exit's own calls have ended: a clear refused for its token is sent again from the
	// exit's wait once the session has signed in again, and its retry hook holds the session weakly. The services
	// released below may be the only other owners of it (no Sequencer is open by the time the modules shut down).
	TSharedPtr<FZizevaSession> ExitSession;
	// And what the exit cannot send is written down once its wait is over.
	TSharedPtr<FZizevaOwed> ExitOwed;
	if (Services)
	{
		UnbindHandlers();
		ExitSession = Services->Session;
		ExitOwed = Services->Api ? TSharedPtr<FZizevaOwed>(Services->Api->GetOwed()) : nullptr;
		if (Services->Session)
		{
			Services->Session->CancelSilentRetry();
		}
		if (Services->ClipRender)
		{
			Services->ClipRender->Shutdown();
		}
		if (Services->GraphSend)
		{
			Services->GraphSend->Shutdown();
		}
		if (Services->Realtime)
		{
			Services->Realtime->Disconnect();
		}
		if (Services->Api)
		{
			Services->Api->Shutdown();
		}
	}

	Services.Reset();
	GModuleServices.Reset();
	ShownUpdateNotices.Reset();

	// No answer can reach what was released above. The plugin's requests still on their way end here, while its
	// modules still stand: the HTTP module started before them and shuts down after them, and its Shutdown unbinds
	// what is still pending before it waits, so an answer left to it would never be read. (The engine refuses to be
	// flushed with the Shutdown reason from here while a completion is bound, and another reason would wait for
	// other modules' requests too.) So, step by step (FConnectPendingRequests says what each relies on):
	// - what nothing waits for any more (a sync send, an upload, a realtime call) is cancelled at once;
	// - the exit's own calls get at most as long as the engine's shut-down gives pending requests before it cancels
	//   them; their requests complete on the HTTP module's thread and their answers are handed to their completions
	//   here, so that nothing is ticked and no code of another module (some have shut down already) runs;
	// - whatever is left is cancelled and its completions unbound, so that none runs after the plugin's modules.
	FZizevaApi::FinishExit();
	if (ExitOwed.IsValid())
	{
		ExitOwed->WriteDown();
	}
	ExitOwed.Reset();
	ExitSession.Reset();
}

void FZizevaEditorModule::UnbindHandlers()
{
	if (Services->Session)
	{
		Services->Session->OnTokensChanged.RemoveAll(this);
		Services->Session->OnSigningOut.RemoveAll(this);
		Services->Session->OnSignedOut.RemoveAll(this);
		Services->Session->OnAuthStatus.RemoveAll(this);
	}
	if (Services->Sync)
	{
		Services->Sync->OnLinkState.RemoveAll(this);
		Services->Sync->OnMarkersRefined.RemoveAll(this);
		Services->Sync->OnStateChanged.RemoveAll(this);
		Services->Sync->OnSequenceLevel.RemoveAll(this);
		Services->Sync->OnLinkGenerationChanged.RemoveAll(this);
	}
	if (Services->Realtime)
	{
		Services->Realtime->OnSequenceLeaseEvent.RemoveAll(this);
		Services->Realtime->OnSceneEvent.RemoveAll(this);
		Services->Realtime->OnPresenceEvent.RemoveAll(this);
		Services->Realtime->OnConnectionChanged.RemoveAll(this);
	}
	Services->OnChanged.RemoveAll(this);
	if (Services->SceneMirror)
	{
		Services->SceneMirror->OnSceneChanged.RemoveAll(this);
		Services->SceneMirror->OnThumbnailReady.RemoveAll(this);
	}
}

void FZizevaEditorModule::RegisterMenus()
{
	FToolMenuOwnerScoped OwnerScoped(this);
	ZizevaLevelToolbar::RegisterToolbar();
	ZizevaLevelToolbar::RegisterActorContextMenu();
	ZizevaSequencerToolbar::Register();
}

void FZizevaEditorModule::RemoveTicker(FTSTicker::FDelegateHandle& Handle)
{
	if (Handle.IsValid())
	{
		FTSTicker::RemoveTicker(Handle);
		Handle.Reset();
	}
}

void FZizevaEditorModule::DismissPrompt(const TWeakPtr<SNotificationItem>& Toast)
{
	const TSharedPtr<SNotificationItem> Item = Toast.Pin();
	if (Item.IsValid() && Item->GetCompletionState() != SNotificationItem::CS_None && ZizevaNotifications::CanAnimate())
	{
		Item->SetCompletionState(SNotificationItem::CS_None);
		Item->SetExpireDuration(0.0f);
		Item->ExpireAndFadeout();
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

void FZizevaEditorModule::HandleSigningOut()
{
	if (!Services)
	{
		return;
	}
	// Both calls still carry the session's token.
	ClearPresence();
	ClearHostSession();
	// What goes on as the sign-in that ends carries its token from now on.
	Services->EndSignIn(Services->Session ? Services->Session->GetAccessToken() : FString());
	if (Services->Send)
	{
		Services->Send->EndPeekSignIn();
	}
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
