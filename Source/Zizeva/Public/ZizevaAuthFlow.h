// The browser sign-in: OAuth 2.0 authorization code with PKCE (S256) against the issuer, answered on a
// loopback listener, then exchanged for the service's own token pair; the issuer's refresh token is kept
// sealed in "auth.json" for silent sign-in at the next start, with a backing-off retry while the issuer or
// the service cannot be reached.
#pragma once

#include "CoreMinimal.h"
#include "Containers/Ticker.h"
#include "Delegates/Delegate.h"
#include "Tasks/Task.h"
#include "Templates/SharedPointer.h"
#include "Templates/UniquePtr.h"

class FJsonObject;
class FSocket;
class FTcpListener;
struct FIPv4Endpoint;

/** The verdict on one answer of the issuer's token endpoint. */
enum class EZizevaHydraTokenResult : uint8
{
	/** A 2xx answer whose JSON object carries a non-empty "access_token". */
	Granted = 0,
	/** The issuer refused the grant; retrying cannot succeed. */
	Rejected = 1,
	/** No verdict: no answer, rate limit, server error, a body that is not a JSON object, an unknown error. */
	Transient = 2,
};

/** (bFinal, bSuccess, Message): progress while bFinal is false; the end of an attempt when it is true. */
DECLARE_MULTICAST_DELEGATE_ThreeParams(FZizevaAuthStatusEvent, bool, bool, const FString&);
/** (AccessToken, RefreshToken): the service's token pair after a successful exchange. */
DECLARE_MULTICAST_DELEGATE_TwoParams(FZizevaAuthLocalTokensEvent, const FString&, const FString&);
/** A silent sign-in got no verdict and is tried again later. */
DECLARE_MULTICAST_DELEGATE(FZizevaAuthSilentRetryEvent);

/**
 * Signs the user in through the system browser and keeps the issuer session for silent sign-in. Always
 * held by a shared reference (the session owns the one instance); everything runs on the game thread
 * except the loopback listener's accepting thread, which only hands the redirect's values over.
 */
class ZIZEVA_API FZizevaAuthFlow : public TSharedFromThis<FZizevaAuthFlow, ESPMode::ThreadSafe>
{
public:
	static constexpr int32 FirstCallbackPort = 47391;
	static constexpr int32 LastCallbackPort = 47395;
	static constexpr float BrowserTimeoutSeconds = 300.0f;
	static constexpr int32 StateFileVersion = 3;
	static constexpr int32 StaticClientStateVersion = 3;
	static constexpr float SilentRetryFirstSeconds = 5.0f;
	static constexpr float SilentRetryMaxSeconds = 120.0f;

	/** Reads the persisted sign-in of the configured issuer. Broadcasts nothing. */
	FZizevaAuthFlow();

	/** Stops the listener and the timers; broadcasts nothing and writes nothing. */
	~FZizevaAuthFlow();

	FZizevaAuthFlow(const FZizevaAuthFlow&) = delete;
	FZizevaAuthFlow& operator=(const FZizevaAuthFlow&) = delete;

	FZizevaAuthStatusEvent OnStatus;
	FZizevaAuthLocalTokensEvent OnLocalTokens;
	FZizevaAuthSilentRetryEvent OnSilentRetry;

	/**
	 * Starts a browser sign-in. A browser wait in progress is cancelled first; a code exchange or a silent
	 * attempt in progress makes this do nothing. With bOpenBrowser false the URL is only prepared
	 * (GetAuthorizationUrl) and the caller opens it.
	 */
	void SignInInteractive(bool bOpenBrowser);

	/** Ends a browser wait in progress with "Sign-in cancelled"; does nothing in any other state. */
	void CancelSignIn();

	/** Forgets the issuer session (memory and "auth.json"), ends whatever is in progress, reports "Signed out". */
	void SignOut();

	/** One silent sign-in with the stored issuer refresh token. */
	void TrySilentSignIn();

	/** Stops a pending silent retry and resets its backoff. */
	void CancelSilentRetry();

	/** An issuer refresh token is held. */
	bool HasPersistedSession() const;

	/** The authorization URL of the browser wait in progress; empty at all other times. */
	const FString& GetAuthorizationUrl() const { return AuthorizationUrl; }

	bool IsAwaitingBrowser() const { return bAwaitingBrowser; }
	bool IsBusy() const { return bBusy; }

	/** Seconds before silent retry number Attempt (0 first): 5, 10, 20, 40, 80, then 120. */
	static float SilentRetryDelay(int32 Attempt);

	/** The verdict on a token-endpoint answer (status 0 or below when there was none). */
	static EZizevaHydraTokenResult ClassifyTokenResponse(int32 HttpStatus, const FString& Body);

private:
	friend struct FZizevaAuthFlowTestAccess;

	// Browser sign-in
	void BeginBrowserAuthorization();
	void ArmBrowserTimeout();
	void DisarmBrowserTimeout();
	void Progress(const FString& Message);
	void Fail(const FString& Message);
	/** NumBytes from the cryptographic generator, base64url without padding; false when the generator fails. */
	static bool RandomUrlSafe(int32 NumBytes, FString& OutText);
	static FString Sha256Base64Url(const FString& Text);

	// Loopback listener
	bool StartListener();
	/** Asks the listener to stop and lets it end on a worker: its thread sees the request only between its waits
	 *  for a connection or after serving one, and the game thread does not wait for that. */
	void StopListener();
	/** Waits at most Seconds in all for the stopped listeners to end, and forgets those that did. */
	void AwaitEndingListeners(double Seconds);
	/**
	 * Serves one connection on the listener's thread and hands the redirect's values to the game thread.
	 * Static: it reaches the flow only through WeakFlow, pinned just for the hand-off, so the listener's
	 * thread never holds the last reference to the flow.
	 */
	static bool OnConnectionAccepted(FSocket* Socket, const FIPv4Endpoint& Endpoint, const TWeakPtr<FZizevaAuthFlow, ESPMode::ThreadSafe>& WeakFlow);
	void HandleRedirect(const FString& Code, const FString& State, const FString& Error);
	void HandleAuthCode(const FString& Code, const FString& State);
	FString RedirectUri() const;
	static FString RedirectUriForPort(int32 Port);

	// Issuer and service requests
	void RequestHydraToken(const FString& FormBody, TFunction<void(EZizevaHydraTokenResult, TSharedPtr<FJsonObject>)> OnDone);
	void CompleteCodeGrant(int32 Generation, EZizevaHydraTokenResult Result, const TSharedPtr<FJsonObject>& Answer);
	void CompleteRefreshGrant(int32 Generation, EZizevaHydraTokenResult Result, const TSharedPtr<FJsonObject>& Answer);
	void ExchangeForLocalTokens(const FString& HydraAccessToken);
	/** bAnswered: the request connected and a response came back (its Status and Body). */
	void CompleteExchange(int32 Generation, bool bAnswered, int32 Status, const FString& Body);
	void FollowIssuer();
	FString Issuer() const;
	FString ApiBase() const;

	// Persisted and silent sign-in
	void LoadPersisted();
	bool SavePersisted() const;
	/** Writes the state without a refresh token; when that fails, removes the file. False when a token may remain on disk. */
	bool ForgetPersistedToken() const;
	/** Whether the configured environment is still the one the attempt in progress started in. */
	bool IsAttemptEnvironmentCurrent() const;
	FString StateFilePath() const;
	void RetrySilentLater();
	void StopSilentRetryTicker();

	bool bBusy = false;
	bool bAwaitingBrowser = false;
	bool bOpenBrowser = true;
	bool bSilentAttempt = false;
	FString AuthorizationUrl;
	FTSTicker::FDelegateHandle BrowserTimeoutHandle;
	FTSTicker::FDelegateHandle SilentRetryHandle;
	int32 SilentRetryCount = 0;
	int32 FlowGeneration = 0;
	FString FollowedIssuer;
	/** The API base URL of the environment the attempt in progress started in; the exchange goes there. */
	FString AttemptApiBase;
	FString HydraRefreshToken;
	FString CodeVerifier;
	FString ExpectedState;
	int32 CallbackPort = FirstCallbackPort;
	TUniquePtr<FTcpListener> Listener;
	/** Stopped listeners ending on workers; the flow's destruction waits for them. */
	TArray<UE::Tasks::FTask> EndingListeners;
};
