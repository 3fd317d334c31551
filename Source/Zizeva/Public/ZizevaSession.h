// The plugin's one signed-in session: the service's token pair (or an API key and the access token it
// buys), its refresh for all waiting callers at once, the bearer token and the refresh-and-retry policy of
// every service client, the realtime token supply, and the events of every sign-in change.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectRetryPolicy.h"
#include "Containers/Ticker.h"
#include "Delegates/Delegate.h"
#include "Logging/LogMacros.h"
#include "Templates/SharedPointer.h"
#include "ZizevaProtoResult.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"

class FConnectTransport;
class FZizevaAuthFlow;

ZIZEVA_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaSession, Log, All);

/** (AccessToken, RefreshToken): the pair after a change; both empty when it was dropped or cleared. */
DECLARE_MULTICAST_DELEGATE_TwoParams(FZizevaSessionTokensChangedEvent, const FString&, const FString&);
/** Sign-out is about to clear a signed-in session; the pair is still readable. */
DECLARE_MULTICAST_DELEGATE(FZizevaSessionSigningOutEvent);
/** The session has just lost its pair. */
DECLARE_MULTICAST_DELEGATE(FZizevaSessionSignedOutEvent);
/** (bFinal, bSuccess, Message): sign-in progress while bFinal is false, the end of an attempt when true. */
DECLARE_MULTICAST_DELEGATE_ThreeParams(FZizevaSessionAuthStatusEvent, bool, bool, const FString&);

/** How one refresh of the token pair (or one exchange of the API key) ended. */
enum class EZizevaRefreshOutcome : uint8
{
	/** The session holds a fresh pair. */
	Refreshed = 0,
	/** The service or the issuer refused, or there was nothing to refresh with. */
	Rejected = 1,
	/** No verdict: the service or the issuer could not be reached, or failed on its side. */
	Transient = 2,
};

class ZIZEVA_API FZizevaSession : public TSharedFromThis<FZizevaSession>
{
public:
	/** The AuthService calls the session makes; each may be replaced, and an unbound one is not available. */
	struct FAuthCalls
	{
		TFunction<void(const FZizevaAuthV1RefreshRequest& Request, TFunction<void(const TProtoResult<FZizevaAuthV1RefreshResponse>&)> OnDone)> Refresh;
		TFunction<void(const FString& AccessToken, TFunction<void(const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>&)> OnDone)> RealtimeToken;
		TFunction<void(const FString& ApiKey, TFunction<void(const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>&)> OnDone)> ExchangeApiKey;
		TFunction<void()> SilentSignIn;
	};

	/** Hands out realtime tokens: calls the consumer exactly once with a token, or with an empty string. */
	using FRealtimeTokenSupplier = TFunction<void(TFunction<void(const FString&)>)>;

	/** A new, empty session: nothing is read, no sign-in flow exists and no call is bound. */
	static TSharedRef<FZizevaSession> Create();

	/** Releases pending refresh waiters with false and removes the pending API-key retry. */
	~FZizevaSession();

	FZizevaSession(const FZizevaSession&) = delete;
	FZizevaSession& operator=(const FZizevaSession&) = delete;

	FZizevaSessionTokensChangedEvent OnTokensChanged;
	FZizevaSessionSigningOutEvent OnSigningOut;
	FZizevaSessionSignedOutEvent OnSignedOut;
	FZizevaSessionAuthStatusEvent OnAuthStatus;

	// Lifecycle

	/** Reads the API key (unless one is held), creates the browser sign-in flow and binds its events. Once. */
	void Initialize();

	/** Binds the refresh, realtime-token and API-key calls to a new AuthService client on Transport. */
	void AttachTransport(const TSharedRef<FConnectTransport>& Transport);

	/** Stores a new pair and announces it. */
	void SetTokens(const FString& Access, const FString& Refresh);

	/** Signs in without interaction: exchanges the API key when there is one, else the flow's silent sign-in. */
	void TrySilentSignIn();

	/** Starts the browser sign-in; with bOpenBrowser false only the authorization URL is prepared. */
	void SignInInteractive(bool bOpenBrowser);

	void CancelSignIn();
	void CancelSilentRetry();

	/** Signs out completely: the pair, the API key, the issuer session. */
	void SignOut();

	/**
	 * Drops the pair, and the sign-in flow's issuer session, when the effective environment (issuer and API
	 * base URL of the editor preferences) is no longer the one the pair was issued in, so tokens never reach
	 * another deployment. Called by the
	 * transport attach, the sign-in entry points, the refresh and the bearer interceptor; the editor calls
	 * it when the preferences change. Returns true when the pair was dropped.
	 */
	bool CheckEnvironment();

	/** The effective environment: the issuer and the API base URL the preferences resolve to now. Once the object
	 *  system has ended (late in the engine's exit), the key as last read while it stood. */
	static FString CurrentEnvironmentKey();

	// Status

	const FString& GetAccessToken() const { return AccessToken; }
	const FString& GetRefreshToken() const { return RefreshToken; }
	/** An access token together with a refresh token or an API key. */
	bool HasTokens() const;
	bool UsesApiKey() const { return !ApiKey.IsEmpty(); }
	/** Why the last API-key sign-in did not succeed (the service's error or its failed answer); empty after a success. */
	const FString& GetLastSignInError() const { return LastSignInError; }
	/** A refresh, an API-key exchange or the silent fallback is in flight, or the flow is signing in. */
	bool IsBusy() const;
	/** While OnTokensChanged runs: the new tokens renew those of the sign-in the session holds (a refresh of its pair, or its
	 *  API key exchanged again while signed in), of the same user, rather than begin a sign-in. */
	bool IsRenewingTokens() const { return bRenewingTokens; }
	bool IsAwaitingBrowser() const;
	/** The last refresh or exchange got no verdict; the pair is kept. */
	bool IsRefreshTransient() const { return bRefreshTransient; }
	/**
	 * The service refused the token of each new sign-in the session made for the calls it refused (MaxSignInsAgain of
	 * them, on the session's backoff): the session makes none more for such a refusal, and the calls refused so end with
	 * the service's answer. What the refusal line says ("Zizeva refuses the sign-in: ..."); empty while the session signs
	 * in again. It ends when a call refused for its token gets through after all, and with a sign-in asked for anew.
	 */
	const FString& GetSignInRefusal() const { return SignInRefusal; }

	/** How often the session signs in again for calls the service refused for their token, when the token of each new
	 *  sign-in is refused in its turn, before it takes the service to refuse the sign-in. */
	static constexpr int32 MaxSignInsAgain = 5;
	/** Seconds since the pair was last set; the largest finite double when it never was or was cleared. */
	double SecondsSinceTokensChanged() const;
	FString GetAuthorizationUrl() const;

	// Refresh, bearer token and retries

	/**
	 * Refreshes the pair (in an API-key session: exchanges the key again). Callers that ask while one is in
	 * flight share it; after one that found the service away, or whose token the service then refused (NoteTokenRefused),
	 * the next goes only once the session's backoff is over (0.25 s, doubled after each further one up to 2 s, with a
	 * spread of a fifth): a caller that asks before is answered false at once, the pair kept (IsSignInHeldBack).
	 * OnDone, when bound, is called exactly once, with true when a usable pair resulted.
	 */
	void RefreshTokens(TFunction<void(bool)> OnDone);

	/** The next new sign-in waits for the session's backoff (after one that found the service away, or whose token the
	 *  service refused), and none refuses it for good. */
	bool IsSignInHeldBack() const;

	/** The interceptor that puts the bearer token on every call of a client, and stops each attempt that would go without
	 *  a sign-in (NotSignedInError); one instance per session. */
	TSharedRef<IConnectInterceptor> GetAuthInterceptor();

	/** How an attempt due while the session holds no access token ends, unsent: the plugin's own end (Local,
	 *  Unauthenticated), nothing of it gone to the service. */
	static FZizevaProtoError NotSignedInError();
	/** The error is that end (NotSignedInError): the call did not go for want of a sign-in. */
	static bool IsNotSignedIn(const FZizevaProtoError& Error);

	/** The default policy plus code 16, which refreshes the pair before the retry (Away when the refresh found the
	 *  service away, so that the call tries it again; a call that asks again after a refresh of another got through
	 *  goes again at once). A new value per client; each call keeps its own copy. */
	FConnectRetryPolicy MakeRetryPolicy();

	/** Rejected for the service's own refusal (FConnectAnswers::IsRefusal) as InvalidArgument, PermissionDenied or
	 *  Unauthenticated; Transient for every other answer, a front's page of those codes among them. */
	static EZizevaRefreshOutcome ClassifyRefreshError(const FZizevaProtoError& Error);

	// API key

	/** The API key from ZIZEVA_API_KEY, else from the file named by -ZizevaApiKeyFile=; empty when none is valid. */
	static FString ReadApiKey();

	// Realtime

	/** A supplier of realtime tokens bound weakly to this session. */
	FRealtimeTokenSupplier MakeRealtimeTokenSupplier();

	// Replacing the service calls (tests, hosts without a transport)

	/** Replaces all four AuthService calls at once. */
	void SetAuthCalls(FAuthCalls InCalls) { AuthCalls = MoveTemp(InCalls); }

	/** The browser sign-in flow; null before Initialize. */
	TSharedPtr<FZizevaAuthFlow> GetAuthFlow() const { return AuthFlow; }

private:
	friend class FZizevaAuthInterceptor;

	FZizevaSession() = default;

	void FinishRefresh(EZizevaRefreshOutcome Outcome);
	/** Starts the one refresh (or key exchange) for the waiting callers, or answers them false while the backoff after
	 *  one that found the service away lasts. */
	void StartRefreshWhenDue();
	/** The wait after the given number of new sign-ins in a row that found the service away, with its jitter. */
	static double SignInRetrySeconds(int32 InSignInsAway);
	/**
	 * The service refused a call's attempt that carried the pair of Generation for its token (Procedure and Error say
	 * which and how). Counted once for each pair: the first pair refused so is signed in again at once (a token that
	 * expired, a service that restarted); the token of a sign-in made for that, refused in its turn, is waited out on the
	 * session's backoff before the next, and once MaxSignInsAgain sign-ins in a row were refused so, the service refuses
	 * the sign-in (GetSignInRefusal).
	 */
	void NoteTokenRefused(int32 Generation, const FString& Procedure, const FZizevaProtoError& Error);
	/** A call refused for its token got through with the pair of Generation: the new sign-in mended it. */
	void NoteTokenTaken(int32 Generation);
	/** Forgets the refusals of the session's tokens: a sign-in asked for anew, or none held. */
	void ForgetTokenRefusals();
	void HandleRefreshAnswer(int32 SentGeneration, const TProtoResult<FZizevaAuthV1RefreshResponse>& Result);
	void SignInAgain();
	void DropPair();
	void ClearPair();

	void HandleAuthStatus(bool bFinal, bool bSuccess, const FString& Message);
	void HandleLocalTokens(const FString& Access, const FString& Refresh);
	void HandleSilentRetry();

	void ExchangeApiKey();
	void HandleApiKeyAnswer(int32 SentGeneration, const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>& Result);
	void ScheduleApiKeyRetry();
	void RemoveApiKeyRetry();

	void RequestRealtimeToken(TFunction<void(const FString&)> OnToken, bool bMayRefresh);
	void RefreshThenRequestRealtimeToken(TFunction<void(const FString&)> OnToken);

	/** False when the file could not be written. */
	bool SaveState() const;
	FString StateFilePath() const;

	FString AccessToken;
	FString RefreshToken;
	double TokensChangedAt = 0.0;
	int32 PairGeneration = 0;
	/** IsRenewingTokens. */
	bool bRenewingTokens = false;
	bool bBusy = false;
	bool bSilentFallback = false;
	bool bRefreshTransient = false;
	TArray<TFunction<void(bool)>> RefreshWaiters;
	/** New sign-ins in a row that found the service away, and when the next may go (0 when at once). */
	int32 SignInsAway = 0;
	double NextSignInSeconds = 0.0;
	/** Pairs in a row whose token the service refused with no call refused so getting through since, the last of them
	 *  (its generation), and what the session says once it takes the service to refuse the sign-in. */
	int32 TokensRefused = 0;
	int32 LastRefusedGeneration = INDEX_NONE;
	FString SignInRefusal;
	/** The pair (its generation) that the attempt just refused for its token carried, for the retry hook that asks
	 *  next; INDEX_NONE when not known. */
	int32 RefusedPairGeneration = INDEX_NONE;
	FString ApiKey;
	float ApiKeyRetryDelay = 0.0f;
	FString LastSignInError;
	FTSTicker::FDelegateHandle ApiKeyRetryHandle;
	TSharedPtr<FZizevaAuthFlow> AuthFlow;
	FAuthCalls AuthCalls;
	TSharedPtr<IConnectInterceptor> AuthInterceptor;
	/** The environment the pair was stored in; empty while there is no pair. */
	FString PairEnvironment;
};

/**
 * Puts "Authorization: Bearer <access token>" on every attempt while the session has an access token; without one (signed
 * out, the session gone) an attempt goes only with an Authorization the call set itself, and any other ends at once with
 * FZizevaSession::NotSignedInError, unsent. While the session's refresh is transient it reports a final Unauthenticated
 * failure of the service's as Unavailable so that callers back off instead of treating the sign-in as dead. Holds the
 * session weakly.
 */
class ZIZEVA_API FZizevaAuthInterceptor : public IConnectInterceptor
{
public:
	explicit FZizevaAuthInterceptor(TWeakPtr<FZizevaSession> InSession)
		: Session(MoveTemp(InSession))
	{
	}

	virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override;
	virtual void OnResponse(FConnectResponseContext& Context) override;

private:
	TWeakPtr<FZizevaSession> Session;
};
