#include "ZizevaApi.h"

#include "Connect/ZizevaConnectServiceClient.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Interfaces/IPluginManager.h"
#include "PluginDescriptor.h"
#include "ZizevaEditorPreferences.h"
#include "Zizeva.h"
#include "ZizevaSession.h"

namespace
{
	/** One quote dropped at each end, white space trimmed, every trailing slash dropped. */
	FString NormalizeUrl(const FString& Url)
	{
		FString Result = Url.TrimQuotes();
		Result.TrimStartAndEndInline();
		while (Result.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Result.LeftChopInline(1);
		}
		return Result;
	}

	/**
	 * The path of a URL with its "." and ".." segments folded away, as the HTTP module folds them before a request goes
	 * (RFC 3986's removal of dot segments), so that a WebSocket reaches the place the calls reach. What follows a '?' or
	 * '#' is left as it is.
	 */
	FString FoldDotSegments(const FString& Url)
	{
		const int32 SchemeEnd = Url.Find(TEXT("://"));
		const int32 PathStart = SchemeEnd == INDEX_NONE ? INDEX_NONE : Url.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, SchemeEnd + 3);
		if (PathStart == INDEX_NONE)
		{
			return Url;
		}
		int32 PathEnd = Url.Len();
		for (int32 Index = PathStart; Index < Url.Len(); ++Index)
		{
			if (Url[Index] == TEXT('?') || Url[Index] == TEXT('#'))
			{
				PathEnd = Index;
				break;
			}
		}
		FString Input = Url.Mid(PathStart, PathEnd - PathStart);
		FString Output;
		const auto DropLastSegment = [&Output]()
		{
			int32 Slash = INDEX_NONE;
			Output.FindLastChar(TEXT('/'), Slash);
			Output.LeftInline(Slash == INDEX_NONE ? 0 : Slash);
		};
		while (!Input.IsEmpty())
		{
			if (Input.StartsWith(TEXT("/./"), ESearchCase::CaseSensitive))
			{
				Input.RightChopInline(2);
			}
			else if (Input.Equals(TEXT("/."), ESearchCase::CaseSensitive))
			{
				Input = TEXT("/");
			}
			else if (Input.StartsWith(TEXT("/../"), ESearchCase::CaseSensitive))
			{
				Input.RightChopInline(3);
				DropLastSegment();
			}
			else if (Input.Equals(TEXT("/.."), ESearchCase::CaseSensitive))
			{
				Input = TEXT("/");
				DropLastSegment();
			}
			else
			{
				// The path starts with "/": each step moves one "/segment" across.
				int32 Next = Input.Find(TEXT("/"), ESearchCase::CaseSensitive, ESearchDir::FromStart, 1);
				Next = Next == INDEX_NONE ? Input.Len() : Next;
				Output += Input.Left(Next);
				Input.RightChopInline(Next);
			}
		}
		return Url.Left(PathStart) + Output + Url.Mid(PathEnd);
	}

	/** The version name of the plugin "Zizeva" as the plugin manager knows it, else "0.0.0". */
	FString PluginVersion()
	{
		if (TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Zizeva")))
		{
			return Plugin->GetDescriptor().VersionName;
		}
		return TEXT("0.0.0");
	}
}

const TCHAR* const FZizevaApi::PluginHeaderName = TEXT("X-Zizeva-Plugin");

FString FZizevaApi::PluginHeader()
{
	return FormatPluginHeader(PluginVersion(), ENGINE_MAJOR_VERSION, ENGINE_MINOR_VERSION);
}

FString FZizevaApi::FormatPluginHeader(const FString& InPluginVersion, int32 EngineMajor, int32 EngineMinor)
{
	return FString::Printf(TEXT("%s ue%d.%d"), *InPluginVersion, EngineMajor, EngineMinor);
}

FTimespan FZizevaApi::DefaultDeadline()
{
	return FTimespan::FromSeconds(30.0);
}

FZizevaProtoError FZizevaApi::ShutDownError()
{
	FZizevaProtoError Error;
	Error.Domain = EZizevaProtoErrorDomain::Local;
	Error.RawCode = 2;
	Error.Message = TEXT("The Zizeva API was shut down");
	return Error;
}

FString FZizevaApi::RealtimeUrlFor(const FString& ApiBaseUrl)
{
	FString Url = NormalizeUrl(ApiBaseUrl);
	if (Url.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase))
	{
		Url = TEXT("wss://") + Url.RightChop(8);
	}
	else if (Url.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase))
	{
		Url = TEXT("ws://") + Url.RightChop(7);
	}
	return FoldDotSegments(Url + TEXT("/connection/websocket"));
}

FZizevaApi::FZizevaApi()
	: Releases(FZizevaResourceReleases::Create())
{
}

TSharedRef<FZizevaApi> FZizevaApi::Create(const TSharedRef<FZizevaSession>& InSession)
{
	TSharedRef<FZizevaApi> Api = MakeShareable(new FZizevaApi());
	Api->Session = InSession;
	Api->Rebase(UZizevaEditorPreferences::ResolvedApiBaseUrl());
	Api->Owed = FZizevaOwed::Create(Api, InSession);
	Api->Releases->SetSignInSource([WeakOwed = Api->Owed.ToWeakPtr()]() -> TSharedPtr<FZizevaSignIn>
		{
			const TSharedPtr<FZizevaOwed> Record = WeakOwed.Pin();
			return Record.IsValid() ? TSharedPtr<FZizevaSignIn>(Record->CurrentSignIn()) : nullptr;
		});
	return Api;
}

TSharedRef<FConnectTransport> FZizevaApi::GetTransport() const
{
	check(Transport.IsValid());
	return Transport.ToSharedRef();
}

void FZizevaApi::Rebase(const FString& NewBaseUrl)
{
	const FString Url = NormalizeUrl(NewBaseUrl);
	if (Transport.IsValid() && Url.Equals(BaseUrl, ESearchCase::IgnoreCase))
	{
		return;
	}
	BaseUrl = Url;
	Clients.Reset();
	TSharedRef<FConnectTransport> NewTransport = FConnectTransport::Create(Url);
	NewTransport->SetDefaultHeader(PluginHeaderName, PluginHeader());
	Transport = NewTransport;
	if (Session.IsValid())
	{
		Session->AttachTransport(NewTransport);
	}
}

void FZizevaApi::Shutdown()
{
	// A release that waits for a finalisation to run out can go no further.
	Releases->Shutdown();
	Clients.Reset();
	Transport.Reset();
}


FZizevaApi::FExitCalls::FExitCalls() = default;

FZizevaApi::FExitCalls::~FExitCalls() = default;

bool FZizevaApi::FinishExit()
{
	FConnectPendingRequests::CancelOthers();
	const double WaitSeconds = FConnectPendingRequests::GetExitWaitSeconds();
	const bool bAnswered = FConnectPendingRequests::WaitForExitCalls(WaitSeconds);
	if (!bAnswered)
	{
		UE_LOG(LogZizeva, Log, TEXT("Exit: %d of the calls that sign this editor off had no answer within %.1f s; they are cancelled"),
			FConnectPendingRequests::NumPendingExitCalls(), WaitSeconds);
	}
	FConnectPendingRequests::CancelAll();
	return bAnswered;
}

template <typename ClientType>
TSharedRef<ClientType> FZizevaApi::GetOrMakeClient()
{
	const FName Key = ClientType::StaticServiceName();
	if (const TSharedPtr<IConnectServiceClient>* Existing = Clients.Find(Key))
	{
		return StaticCastSharedRef<ClientType>(Existing->ToSharedRef());
	}
	TSharedRef<ClientType> Client = MakeShared<ClientType>(GetTransport());
	ApplyPolicy(Client);
	Clients.Add(Key, Client);
	return Client;
}

void FZizevaApi::ApplyPolicy(const TSharedRef<IConnectServiceClient>& Client)
{
	if (!Session.IsValid())
	{
		return;
	}
	Client->AddInterceptor(Session->GetAuthInterceptor());
	Client->SetDefaultRetryPolicy(TOptional<FConnectRetryPolicy>(Session->MakeRetryPolicy()));
}

TSharedRef<FZizevaAuthV1AuthServiceClient> FZizevaApi::Auth() { return GetOrMakeClient<FZizevaAuthV1AuthServiceClient>(); }
TSharedRef<FZizevaDocumentsV1DocumentsServiceClient> FZizevaApi::Documents() { return GetOrMakeClient<FZizevaDocumentsV1DocumentsServiceClient>(); }
TSharedRef<FZizevaHostsV1HostCommandServiceClient> FZizevaApi::Hosts() { return GetOrMakeClient<FZizevaHostsV1HostCommandServiceClient>(); }
TSharedRef<FZizevaProjectsV1PresenceServiceClient> FZizevaApi::Presence() { return GetOrMakeClient<FZizevaProjectsV1PresenceServiceClient>(); }
TSharedRef<FZizevaProjectsV1ProjectsServiceClient> FZizevaApi::Projects() { return GetOrMakeClient<FZizevaProjectsV1ProjectsServiceClient>(); }
TSharedRef<FZizevaResourcesV1ResourcesServiceClient> FZizevaApi::Resources() { return GetOrMakeClient<FZizevaResourcesV1ResourcesServiceClient>(); }
TSharedRef<FZizevaProjectsV1ScenesServiceClient> FZizevaApi::Scenes() { return GetOrMakeClient<FZizevaProjectsV1ScenesServiceClient>(); }
TSharedRef<FZizevaUnrealV1SequencerSyncServiceClient> FZizevaApi::Sync() { return GetOrMakeClient<FZizevaUnrealV1SequencerSyncServiceClient>(); }
TSharedRef<FZizevaUsersV1UsersServiceClient> FZizevaApi::Users() { return GetOrMakeClient<FZizevaUsersV1UsersServiceClient>(); }
