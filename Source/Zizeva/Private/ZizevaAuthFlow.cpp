#include "ZizevaAuthFlow.h"

#include "ZizevaAuthFlowPrivate.h"
#include "ZizevaEditorPreferences.h"

#include "Common/TcpListener.h"
#include "Containers/StringConv.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Base64.h"

THIRD_PARTY_INCLUDES_START
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
THIRD_PARTY_INCLUDES_END

DEFINE_LOG_CATEGORY(LogZizevaAuth);

using namespace ZizevaAuthFlowPrivate;

namespace
{
	/** Standard Base64 turned into base64url without padding. */
	FString ToBase64Url(const uint8* Bytes, int32 Num)
	{
		FString Text = FBase64::Encode(Bytes, (uint32)Num);
		Text.ReplaceInline(TEXT("+"), TEXT("-"), ESearchCase::CaseSensitive);
		Text.ReplaceInline(TEXT("/"), TEXT("_"), ESearchCase::CaseSensitive);
		Text.ReplaceInline(TEXT("="), TEXT(""), ESearchCase::CaseSensitive);
		return Text;
	}
}

FZizevaAuthFlow::FZizevaAuthFlow()
{
	LoadPersisted();
}

FZizevaAuthFlow::~FZizevaAuthFlow()
{
	SilentRetryCount = 0;
	StopSilentRetryTicker();
	DisarmBrowserTimeout();
	StopListener();
	// The listeners' threads end before the modules they use go.
	AwaitEndingListeners(ZizevaAuthFlowPrivate::ListenerEndSeconds);
}

void FZizevaAuthFlow::Progress(const FString& Message)
{
	UE_LOG(LogZizevaAuth, Log, TEXT("%s"), *Message);
	OnStatus.Broadcast(false, false, Message);
}

void FZizevaAuthFlow::Fail(const FString& Message)
{
	UE_LOG(LogZizevaAuth, Warning, TEXT("%s"), *Message);
	DisarmBrowserTimeout();
	StopListener();
	bBusy = false;
	bAwaitingBrowser = false;
	OnStatus.Broadcast(true, false, Message);
}

void FZizevaAuthFlow::SignInInteractive(bool bInOpenBrowser)
{
	if (bBusy && bAwaitingBrowser)
	{
		CancelSignIn();
	}
	if (bBusy)
	{
		return;
	}
	SilentRetryCount = 0;
	StopSilentRetryTicker();
	FollowIssuer();
	AttemptApiBase = ApiBase();
	bBusy = true;
	bSilentAttempt = false;
	bOpenBrowser = bInOpenBrowser;
	Progress(TEXT("Starting sign-in..."));
	BeginBrowserAuthorization();
}

void FZizevaAuthFlow::BeginBrowserAuthorization()
{
	// A verifier or state the generator did not fill would be guessable: no sign-in without them.
	FString Verifier;
	FString State;
	if (!RandomUrlSafe(32, Verifier) || !RandomUrlSafe(16, State))
	{
		CodeVerifier.Empty();
		ExpectedState.Empty();
		Fail(TEXT("Could not start sign-in: the system's secure random generator failed"));
		return;
	}
	CodeVerifier = MoveTemp(Verifier);
	ExpectedState = MoveTemp(State);
	const FString Challenge = Sha256Base64Url(CodeVerifier);

	if (!StartListener())
	{
		Fail(FString::Printf(TEXT("Could not listen on 127.0.0.1:%d-%d (ports in use?)"), FirstCallbackPort, LastCallbackPort));
		return;
	}
	SavePersisted();

	const FString Url = FString::Printf(
		TEXT("%s/oauth2/auth?client_id=%s&response_type=code&redirect_uri=%s&scope=%s&state=%s&code_challenge=%s&code_challenge_method=S256"),
		*FollowedIssuer,
		*FGenericPlatformHttp::UrlEncode(ClientId),
		*FGenericPlatformHttp::UrlEncode(RedirectUri()),
		*FGenericPlatformHttp::UrlEncode(Scopes),
		*ExpectedState,
		*Challenge);

	Progress(TEXT("Waiting for browser sign-in..."));
	if (bOpenBrowser)
	{
		FString LaunchError;
		FPlatformProcess::LaunchURL(*Url, nullptr, &LaunchError);
		if (!LaunchError.IsEmpty())
		{
			Fail(FString::Printf(TEXT("Could not open browser: %s"), *LaunchError));
			return;
		}
	}
	ArmBrowserTimeout();
	AuthorizationUrl = Url;
}

void FZizevaAuthFlow::ArmBrowserTimeout()
{
	DisarmBrowserTimeout();
	bAwaitingBrowser = true;
	TWeakPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> WeakFlow = AsWeak();
	BrowserTimeoutHandle = FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaBrowserSignInTimeout"), BrowserTimeoutSeconds,
		[WeakFlow](float)
		{
			if (TSharedPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> This = WeakFlow.Pin())
			{
				This->BrowserTimeoutHandle.Reset();
				if (This->bAwaitingBrowser)
				{
					This->Fail(TEXT("Sign-in timed out; press Sign in to try again"));
				}
			}
			return false;
		});
}

void FZizevaAuthFlow::DisarmBrowserTimeout()
{
	bAwaitingBrowser = false;
	AuthorizationUrl.Empty();
	if (BrowserTimeoutHandle.IsValid())
	{
		FTSTicker::RemoveTicker(BrowserTimeoutHandle);
	}
	BrowserTimeoutHandle.Reset();
}

void FZizevaAuthFlow::CancelSignIn()
{
	if (bBusy && bAwaitingBrowser)
	{
		Fail(TEXT("Sign-in cancelled"));
	}
}

void FZizevaAuthFlow::SignOut()
{
	SilentRetryCount = 0;
	StopSilentRetryTicker();
	++FlowGeneration;
	// A browser wait in progress ends here too: no "timed out" later, and IsAwaitingBrowser is false.
	DisarmBrowserTimeout();
	StopListener();
	bBusy = false;
	bSilentAttempt = false;
	HydraRefreshToken.Empty();
	CodeVerifier.Empty();
	ExpectedState.Empty();
	if (ForgetPersistedToken())
	{
		OnStatus.Broadcast(true, false, TEXT("Signed out"));
	}
	else
	{
		OnStatus.Broadcast(true, false, FString::Printf(TEXT("Signed out, but the saved sign-in in %s could not be removed"), *StateFilePath()));
	}
}

bool FZizevaAuthFlow::RandomUrlSafe(int32 NumBytes, FString& OutText)
{
	check(NumBytes >= 0);
	if (NumBytes == 0)
	{
		OutText.Empty();
		return true;
	}
	TArray<uint8> Bytes;
	Bytes.SetNumZeroed(NumBytes);
	const bool bFilled = RAND_bytes(Bytes.GetData(), NumBytes) == 1;
	if (bFilled)
	{
		OutText = ToBase64Url(Bytes.GetData(), Bytes.Num());
	}
	OPENSSL_cleanse(Bytes.GetData(), (size_t)Bytes.Num());
	return bFilled;
}

FString FZizevaAuthFlow::Sha256Base64Url(const FString& Text)
{
	const FTCHARToUTF8 Utf8(*Text);
	uint8 Digest[SHA256_DIGEST_LENGTH];
	SHA256(reinterpret_cast<const unsigned char*>(Utf8.Get()), (size_t)Utf8.Length(), Digest);
	return ToBase64Url(Digest, SHA256_DIGEST_LENGTH);
}

FString FZizevaAuthFlow::Issuer() const
{
	return UZizevaEditorPreferences::ResolvedAuthIssuer();
}

FString FZizevaAuthFlow::ApiBase() const
{
	return UZizevaEditorPreferences::ResolvedApiBaseUrl();
}

void FZizevaAuthFlow::FollowIssuer()
{
	if (!Issuer().Equals(FollowedIssuer, ESearchCase::IgnoreCase))
	{
		LoadPersisted();
	}
}

bool FZizevaAuthFlow::IsAttemptEnvironmentCurrent() const
{
	return Issuer().Equals(FollowedIssuer, ESearchCase::IgnoreCase) && ApiBase().Equals(AttemptApiBase, ESearchCase::IgnoreCase);
}
