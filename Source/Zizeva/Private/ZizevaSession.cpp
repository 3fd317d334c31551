#include "ZizevaSession.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Dom/JsonObject.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Parse.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "UObject/UObjectBase.h"
#include "ZizevaApi.h"
#include "ZizevaAuthFlow.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaOutsideText.h"
#include "ZizevaStatePaths.h"

DEFINE_LOG_CATEGORY(LogZizevaSession);

namespace
{
	const TCHAR* const UnreachableText = TEXT("Zizeva is unreachable. The session refreshes when it is back.");
	/** What a call refused for its token ends with while the session waits to sign in again (the token of its last new
	 *  sign-in was refused in its turn): no word of the service's on the call, which its caller rides out. */
	const TCHAR* const TokenRefusedText = TEXT("Zizeva refused the token of a new sign-in; the session signs in again shortly.");
	/** The call attribute set once an attempt of the call was refused for its token. */
	const TCHAR* const RefusedAttribute = TEXT("ZizevaSessionRefused");
	/** The call attribute that names the pair an attempt carried (its generation). */
	const TCHAR* const CarriedPairAttribute = TEXT("ZizevaSessionPair");
	/** The call attribute set while an attempt was stopped for want of a sign-in. */
	const TCHAR* const NotSignedInAttribute = TEXT("ZizevaSessionNotSignedIn");
	const TCHAR* const NotSignedInText = TEXT("Not sent: not signed in to Zizeva.");
	constexpr float ApiKeyRetryFirstSeconds = 5.0f;
	constexpr float ApiKeyRetryMaxSeconds = 120.0f;
	// After a new sign-in that found the service away, the next one for the callers that ask goes this long after it,
	// doubled after each further one that finds it away, up to the cap, and spread by the jitter so that sessions that
	// lost the service at one instant do not all come back to it at one instant.
	constexpr double SignInRetryFirstSeconds = 0.25;
	constexpr double SignInRetryMaxSeconds = 2.0;
	constexpr double SignInRetryJitter = 0.2;
}

// ---------------------------------------------------------------------------------------------------------
// Lifecycle

TSharedRef<FZizevaSession> FZizevaSession::Create()
{
	return MakeShareable(new FZizevaSession());
}

FZizevaSession::~FZizevaSession()
{
	RemoveApiKeyRetry();
	FinishRefresh(EZizevaRefreshOutcome::Rejected);
}

void FZizevaSession::Initialize()
{
	// Nothing is restored from the state file: it holds no sign-in, only its version.
	if (ApiKey.IsEmpty())
	{
		ApiKey = ReadApiKey();
	}
	if (!ApiKey.IsEmpty())
	{
		UE_LOG(LogZizevaSession, Log, TEXT("Zizeva signs in with an API key."));
	}
	if (AuthFlow.IsValid())
	{
		return;
	}

	AuthFlow = MakeShared<FZizevaAuthFlow>();
	TWeakPtr<FZizevaSession> WeakSession = AsShared();
	AuthFlow->OnStatus.AddLambda([WeakSession](bool bFinal, bool bSuccess, const FString& Message)
	{
		if (TSharedPtr<FZizevaSession> Session = WeakSession.Pin())
		{
			Session->HandleAuthStatus(bFinal, bSuccess, Message);
		}
	});
	AuthFlow->OnLocalTokens.AddLambda([WeakSession](const FString& Access, const FString& Refresh)
	{
		if (TSharedPtr<FZizevaSession> Session = WeakSession.Pin())
		{
			Session->HandleLocalTokens(Access, Refresh);
		}
	});
	AuthFlow->OnSilentRetry.AddLambda([WeakSession]()
	{
		if (TSharedPtr<FZizevaSession> Session = WeakSession.Pin())
		{
			Session->HandleSilentRetry();
		}
	});

	TWeakPtr<FZizevaAuthFlow> WeakFlow = AuthFlow;
	AuthCalls.SilentSignIn = [WeakFlow]()
	{
		if (TSharedPtr<FZizevaAuthFlow> Flow = WeakFlow.Pin())
		{
			Flow->TrySilentSignIn();
		}
	};
}

void FZizevaSession::AttachTransport(const TSharedRef<FConnectTransport>& Transport)
{
	// The session's own client carries no bearer interceptor and no retry policy: only what the transport adds.
	TSharedRef<FZizevaAuthV1AuthServiceClient> Client = MakeShared<FZizevaAuthV1AuthServiceClient>(Transport);

	AuthCalls.Refresh = [Client](const FZizevaAuthV1RefreshRequest& Request, TFunction<void(const TProtoResult<FZizevaAuthV1RefreshResponse>&)> OnDone)
	{
		auto Call = Client->Refresh(Request);
		Call->Timeout = FZizevaApi::DefaultDeadline();
		// A new sign-in found away is asked again on the session's own schedule (FZizevaSession's backoff).
		Call->bOwnScheduleAfterBusy = true;
		Call->OnComplete.AddLambda([OnDone = MoveTemp(OnDone)](const TProtoResult<FZizevaAuthV1RefreshResponse>& Result) { OnDone(Result); });
		Call->Start();
	};
	AuthCalls.ExchangeApiKey = [Client](const FString& Key, TFunction<void(const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>&)> OnDone)
	{
		FZizevaAuthV1ExchangeApiKeyRequest Request;
		Request.ApiKey = Key;
		auto Call = Client->ExchangeApiKey(Request);
		Call->Timeout = FZizevaApi::DefaultDeadline();
		// A new sign-in found away is asked again on the session's own schedule (FZizevaSession's backoff).
		Call->bOwnScheduleAfterBusy = true;
		Call->OnComplete.AddLambda([OnDone = MoveTemp(OnDone)](const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>& Result) { OnDone(Result); });
		Call->Start();
	};
	AuthCalls.RealtimeToken = [Client](const FString& Access, TFunction<void(const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>&)> OnDone)
	{
		auto Call = Client->RealtimeToken(FZizevaAuthV1RealtimeTokenRequest());
		Call->Headers.Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *Access));
		Call->Timeout = FZizevaApi::DefaultDeadline();
		Call->OnComplete.AddLambda([OnDone = MoveTemp(OnDone)](const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>& Result) { OnDone(Result); });
		Call->Start();
	};

	CheckEnvironment();
}

void FZizevaSession::SetTokens(const FString& Access, const FString& Refresh)
{
	AccessToken = Access;
	RefreshToken = Refresh;
	++PairGeneration;
	bRefreshTransient = false;
	TokensChangedAt = FPlatformTime::Seconds();
	PairEnvironment = CurrentEnvironmentKey();
	SignInsAway = 0;
	NextSignInSeconds = 0.0;
	OnTokensChanged.Broadcast(AccessToken, RefreshToken);
}

void FZizevaSession::ClearPair()
{
	AccessToken.Reset();
	RefreshToken.Reset();
	++PairGeneration;
	TokensChangedAt = 0.0;
	PairEnvironment.Reset();
	SignInsAway = 0;
	NextSignInSeconds = 0.0;
	ForgetTokenRefusals();
}

void FZizevaSession::ForgetTokenRefusals()
{
	TokensRefused = 0;
	LastRefusedGeneration = INDEX_NONE;
	SignInRefusal.Reset();
}

void FZizevaSession::NoteTokenRefused(int32 Generation, const FString& Procedure, const FZizevaProtoError& Error)
{
	// Many calls refused for one pair are one refusal: the session's one new sign-in answers them all.
	if (Generation != PairGeneration || Generation == LastRefusedGeneration || !SignInRefusal.IsEmpty())
	{
		return;
	}
	LastRefusedGeneration = Generation;
	++TokensRefused;
	if (TokensRefused == 1)
	{
		// A token the service took until now (it expired, the service forgot it): signed in again at once.
		return;
	}
	FString Method = Procedure;
	int32 Slash = INDEX_NONE;
	if (Method.FindLastChar(TEXT('/'), Slash))
	{
		Method.RightChopInline(Slash + 1);
	}
	const FString Said = ZizevaOutsideText::OneLine(Error.ToString());
	if (TokensRefused > MaxSignInsAgain)
	{
		// The token of every new sign-in is refused in its turn (a service whose clock stands behind the issuer's refuses a
		// token just made): signing in again does not mend it, and the session makes no more for such refusals.
		SignInRefusal = FString::Printf(TEXT("Zizeva refuses the sign-in: it refused the token of each of %d new sign-ins in turn (the last: %s answered %s)"),
			TokensRefused - 1, *Method, *Said);
		UE_LOG(LogZizevaSession, Error, TEXT("%s"), *SignInRefusal);
		OnAuthStatus.Broadcast(true, false, SignInRefusal);
		return;
	}
	// The token of the sign-in just made was refused in its turn: the next one waits for the session's backoff, so that the
	// calls that wait for it do not go round as fast as the service answers.
	const double Wait = SignInRetrySeconds(TokensRefused - 1);
	NextSignInSeconds = FMath::Max(NextSignInSeconds, FPlatformTime::Seconds() + Wait);
	UE_LOG(LogZizevaSession, Warning, TEXT("Zizeva refused the token of a new sign-in (%s answered %s); signing in again in %.2f s"), *Method, *Said, Wait);
}

void FZizevaSession::NoteTokenTaken(int32 Generation)
{
	if (TokensRefused > 0 && Generation == PairGeneration)
	{
		ForgetTokenRefusals();
	}
}

bool FZizevaSession::IsSignInHeldBack() const
{
	return SignInRefusal.IsEmpty() && NextSignInSeconds > FPlatformTime::Seconds();
}

void FZizevaSession::DropPair()
{
	if (AccessToken.IsEmpty() && RefreshToken.IsEmpty())
	{
		return;
	}
	UE_LOG(LogZizevaSession, Warning, TEXT("The Zizeva session expired; the token pair is dropped."));
	ClearPair();
	OnTokensChanged.Broadcast(AccessToken, RefreshToken);
	OnSignedOut.Broadcast();
}

bool FZizevaSession::CheckEnvironment()
{
	if (AccessToken.IsEmpty() && RefreshToken.IsEmpty())
	{
		return false;
	}
	if (PairEnvironment.Equals(CurrentEnvironmentKey(), ESearchCase::IgnoreCase))
	{
		return false;
	}
	// A pair of one deployment is never presented to another, nor is the issuer session it came from: the
	// user signs in again there. The flow's sign-out also ends an attempt that started in the old deployment.
	UE_LOG(LogZizevaSession, Log, TEXT("The Zizeva environment changed; the token pair is dropped."));
	ClearPair();
	OnTokensChanged.Broadcast(AccessToken, RefreshToken);
	OnSignedOut.Broadcast();
	if (AuthFlow.IsValid())
	{
		AuthFlow->SignOut();
	}
	return true;
}

namespace
{
	/** The environment's key as last read from the preferences, for the calls made after the object system ended. */
	FString& LastEnvironmentKey()
	{
		static FString Key;
		return Key;
	}
}

FString FZizevaSession::CurrentEnvironmentKey()
{
	// Late in the engine's exit the object system, and the preferences' default object with it, is gone: the exit's
	// own calls (the lease's release, the presence's and host session's clears) go out then, with the key read while
	// the objects stood. It is read again at every call before that, so a change of the preferences counts at once.
	if (!UObjectInitialized())
	{
		return LastEnvironmentKey();
	}
	const UZizevaEditorPreferences* Prefs = UZizevaEditorPreferences::Get();
	FString Web, Issuer, Api;
	UZizevaEditorPreferences::ResolveUrls(Prefs->Environment, Prefs, Web, Issuer, Api);
	LastEnvironmentKey() = Issuer + TEXT("\n") + Api;
	return LastEnvironmentKey();
}

void FZizevaSession::TrySilentSignIn()
{
	// A sign-in asked for anew starts the count of refused tokens over.
	ForgetTokenRefusals();
	CheckEnvironment();
	if (!ApiKey.IsEmpty())
	{
		ExchangeApiKey();
	}
	else if (AuthFlow.IsValid())
	{
		AuthFlow->TrySilentSignIn();
	}
}

void FZizevaSession::SignInInteractive(bool bOpenBrowser)
{
	if (AuthFlow.IsValid())
	{
		ForgetTokenRefusals();
		CheckEnvironment();
		AuthFlow->SignInInteractive(bOpenBrowser);
	}
}

void FZizevaSession::CancelSignIn()
{
	if (AuthFlow.IsValid())
	{
		AuthFlow->CancelSignIn();
	}
}

void FZizevaSession::CancelSilentRetry()
{
	if (AuthFlow.IsValid())
	{
		AuthFlow->CancelSilentRetry();
	}
}

void FZizevaSession::SignOut()
{
	if (HasTokens())
	{
		OnSigningOut.Broadcast();
	}
	ApiKey.Reset();
	RemoveApiKeyRetry();
	ClearPair();
	if (bSilentFallback)
	{
		FinishRefresh(EZizevaRefreshOutcome::Rejected);
	}
	bRefreshTransient = false;
	const bool bStateSaved = SaveState();
	if (AuthFlow.IsValid())
	{
		AuthFlow->SignOut();
	}
	if (!bStateSaved)
	{
		OnAuthStatus.Broadcast(true, false, TEXT("Signed out, but the Zizeva session state could not be saved."));
	}
	OnTokensChanged.Broadcast(AccessToken, RefreshToken);
	OnSignedOut.Broadcast();
}

// ---------------------------------------------------------------------------------------------------------
// Status

bool FZizevaSession::HasTokens() const
{
	return !AccessToken.IsEmpty() && (!RefreshToken.IsEmpty() || !ApiKey.IsEmpty());
}

bool FZizevaSession::IsBusy() const
{
	return bBusy || (AuthFlow.IsValid() && AuthFlow->IsBusy());
}

bool FZizevaSession::IsAwaitingBrowser() const
{
	return AuthFlow.IsValid() && AuthFlow->IsAwaitingBrowser();
}

double FZizevaSession::SecondsSinceTokensChanged() const
{
	if (TokensChangedAt <= 0.0)
	{
		return TNumericLimits<double>::Max();
	}
	return FPlatformTime::Seconds() - TokensChangedAt;
}

FString FZizevaSession::GetAuthorizationUrl() const
{
	return AuthFlow.IsValid() ? AuthFlow->GetAuthorizationUrl() : FString();
}

// ---------------------------------------------------------------------------------------------------------
// Events of the sign-in flow

void FZizevaSession::HandleAuthStatus(bool bFinal, bool bSuccess, const FString& Message)
{
	OnAuthStatus.Broadcast(bFinal, bSuccess, Message);
	if (bSilentFallback && bFinal && !bSuccess)
	{
		DropPair();
		FinishRefresh(EZizevaRefreshOutcome::Rejected);
	}
}

void FZizevaSession::HandleLocalTokens(const FString& Access, const FString& Refresh)
{
	SetTokens(Access, Refresh);
	if (bSilentFallback)
	{
		FinishRefresh(EZizevaRefreshOutcome::Refreshed);
	}
}

void FZizevaSession::HandleSilentRetry()
{
	if (bSilentFallback)
	{
		FinishRefresh(EZizevaRefreshOutcome::Transient);
	}
}

// ---------------------------------------------------------------------------------------------------------
// State file

FString FZizevaSession::StateFilePath() const
{
	return ZizevaStatePaths::File(TEXT("plugin-state.json"));
}

bool FZizevaSession::SaveState() const
{
	TSharedRef<FJsonObject> State = MakeShared<FJsonObject>();
	State->SetNumberField(TEXT("version"), 1);
	FString Text;
	TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&Text);
	FJsonSerializer::Serialize(State, Writer);
	const FString Path = StateFilePath();
	FString Why;
	if (!ZizevaStatePaths::SaveStringAtomically(Text, Path, Why))
	{
		UE_LOG(LogZizevaSession, Error, TEXT("Cannot write the Zizeva session state %s: %s."), *Path, *Why);
		return false;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------------------
// Refresh

void FZizevaSession::RefreshTokens(TFunction<void(bool)> OnDone)
{
	if (OnDone)
	{
		RefreshWaiters.Add(MoveTemp(OnDone));
	}
	StartRefreshWhenDue();
}

void FZizevaSession::StartRefreshWhenDue()
{
	if (bBusy)
	{
		return;
	}
	// One new sign-in at a time for everyone who waits, and after one that found the service away the next goes only
	// once the session's backoff is over, however many callers ask meanwhile: those that ask before are answered as
	// that one was, the service away, and ask again on their own backoff. Nothing here waits on a timer, so that it
	// holds at the exit too, where no frame runs.
	if (NextSignInSeconds > FPlatformTime::Seconds())
	{
		TArray<TFunction<void(bool)>> Waiters = MoveTemp(RefreshWaiters);
		RefreshWaiters.Reset();
		for (TFunction<void(bool)>& Waiter : Waiters)
		{
			Waiter(false);
		}
		return;
	}
	CheckEnvironment();
	if (!ApiKey.IsEmpty())
	{
		ExchangeApiKey();
		return;
	}
	if (AuthCalls.Refresh && !RefreshToken.IsEmpty())
	{
		bBusy = true;
		FZizevaAuthV1RefreshRequest Request;
		Request.RefreshToken = RefreshToken;
		TWeakPtr<FZizevaSession> WeakSession = AsShared();
		const int32 SentGeneration = PairGeneration;
		AuthCalls.Refresh(Request, [WeakSession, SentGeneration](const TProtoResult<FZizevaAuthV1RefreshResponse>& Result)
		{
			if (TSharedPtr<FZizevaSession> Session = WeakSession.Pin())
			{
				Session->HandleRefreshAnswer(SentGeneration, Result);
			}
		});
		return;
	}
	FinishRefresh(EZizevaRefreshOutcome::Rejected);
}

double FZizevaSession::SignInRetrySeconds(int32 InSignInsAway)
{
	double Seconds = SignInRetryFirstSeconds;
	for (int32 Index = 1; Index < InSignInsAway && Seconds < SignInRetryMaxSeconds; ++Index)
	{
		Seconds *= 2.0;
	}
	Seconds = FMath::Min(Seconds, SignInRetryMaxSeconds);
	return Seconds * (1.0 - SignInRetryJitter + 2.0 * SignInRetryJitter * (double)FMath::FRand());
}

void FZizevaSession::HandleRefreshAnswer(int32 SentGeneration, const TProtoResult<FZizevaAuthV1RefreshResponse>& Result)
{
	if (PairGeneration != SentGeneration)
	{
		UE_LOG(LogZizevaSession, Log, TEXT("Token refresh answered for a replaced pair; dropped."));
		FinishRefresh(HasTokens() ? EZizevaRefreshOutcome::Refreshed : EZizevaRefreshOutcome::Rejected);
		return;
	}
	if (Result.bOk)
	{
		const FZizevaAuthV1RefreshResponse& Response = Result.Value();
		if (Response.bHasTokens && !Response.Tokens.AccessToken.IsEmpty() && !Response.Tokens.RefreshToken.IsEmpty())
		{
			TGuardValue<bool> Renewing(bRenewingTokens, true);
			SetTokens(Response.Tokens.AccessToken, Response.Tokens.RefreshToken);
			FinishRefresh(EZizevaRefreshOutcome::Refreshed);
			return;
		}
	}
	const EZizevaRefreshOutcome Outcome = Result.bOk ? EZizevaRefreshOutcome::Rejected : ClassifyRefreshError(Result.Error());
	UE_LOG(LogZizevaSession, Warning, TEXT("Token refresh failed: %s"), Result.bOk ? TEXT("no tokens in response") : *ZizevaOutsideText::OneLine(Result.Error().ToString()));
	if (Outcome == EZizevaRefreshOutcome::Rejected)
	{
		SignInAgain();
	}
	else
	{
		FinishRefresh(EZizevaRefreshOutcome::Transient);
	}
}

void FZizevaSession::SignInAgain()
{
	if (AuthCalls.SilentSignIn)
	{
		bSilentFallback = true;
		AuthCalls.SilentSignIn();
		return;
	}
	DropPair();
	FinishRefresh(EZizevaRefreshOutcome::Rejected);
}

void FZizevaSession::FinishRefresh(EZizevaRefreshOutcome Outcome)
{
	bBusy = false;
	bSilentFallback = false;
	bRefreshTransient = Outcome == EZizevaRefreshOutcome::Transient;
	if (bRefreshTransient)
	{
		++SignInsAway;
		NextSignInSeconds = FPlatformTime::Seconds() + SignInRetrySeconds(SignInsAway);
	}
	else
	{
		SignInsAway = 0;
		NextSignInSeconds = 0.0;
	}
	TArray<TFunction<void(bool)>> Waiters = MoveTemp(RefreshWaiters);
	RefreshWaiters.Reset();
	const bool bRefreshed = Outcome == EZizevaRefreshOutcome::Refreshed;
	for (TFunction<void(bool)>& Waiter : Waiters)
	{
		Waiter(bRefreshed);
	}
}

EZizevaRefreshOutcome FZizevaSession::ClassifyRefreshError(const FZizevaProtoError& Error)
{
	// Only the service's own refusal ends the pair: a front's 401 or 403 page in its place is no word on the token, which
	// the session keeps and tries again.
	if (!FConnectAnswers::IsRefusal(Error))
	{
		return EZizevaRefreshOutcome::Transient;
	}
	switch (Error.GetConnectCode())
	{
	case EZizevaConnectCode::InvalidArgument:
	case EZizevaConnectCode::PermissionDenied:
	case EZizevaConnectCode::Unauthenticated:
		return EZizevaRefreshOutcome::Rejected;
	default:
		return EZizevaRefreshOutcome::Transient;
	}
}

TSharedRef<IConnectInterceptor> FZizevaSession::GetAuthInterceptor()
{
	if (!AuthInterceptor.IsValid())
	{
		AuthInterceptor = MakeShared<FZizevaAuthInterceptor>(TWeakPtr<FZizevaSession>(AsShared()));
	}
	return AuthInterceptor.ToSharedRef();
}

FZizevaProtoError FZizevaSession::NotSignedInError()
{
	FZizevaProtoError Error;
	Error.Domain = EZizevaProtoErrorDomain::Local;
	Error.RawCode = static_cast<int32>(EZizevaConnectCode::Unauthenticated);
	Error.Message = NotSignedInText;
	Error.bNeverReachedService = true;
	return Error;
}

bool FZizevaSession::IsNotSignedIn(const FZizevaProtoError& Error)
{
	return Error.Domain == EZizevaProtoErrorDomain::Local && Error.RawCode == static_cast<int32>(EZizevaConnectCode::Unauthenticated)
		&& Error.Message.Equals(NotSignedInText, ESearchCase::CaseSensitive);
}

FConnectRetryPolicy FZizevaSession::MakeRetryPolicy()
{
	FConnectRetryPolicy Policy;
	Policy.RetryableCodes.Add(static_cast<int32>(EZizevaConnectCode::Unauthenticated));
	TWeakPtr<FZizevaSession> WeakSession = AsShared();
	// Each call holds its own copy of the policy, and with it the pair it last waited for: its one record, made at its
	// first ask.
	Policy.RetryHook = [WeakSession, Waited = TSharedPtr<int32>()](EZizevaConnectCode Code, TFunction<void(EConnectRetryAnswer)> Continue) mutable
	{
		if (Code != EZizevaConnectCode::Unauthenticated)
		{
			Continue(EConnectRetryAnswer::Retry);
			return;
		}
		TSharedPtr<FZizevaSession> Session = WeakSession.Pin();
		if (!Session.IsValid())
		{
			Continue(EConnectRetryAnswer::GiveUp);
			return;
		}
		// The pair the refused attempt carried, when the bearer interceptor just said so; else the one the call last
		// waited for.
		const int32 Carried = Session->RefusedPairGeneration;
		Session->RefusedPairGeneration = INDEX_NONE;
		if (!Waited.IsValid())
		{
			Waited = MakeShared<int32>(Carried != INDEX_NONE ? Carried : Session->PairGeneration);
		}
		else if (Carried != INDEX_NONE)
		{
			*Waited = Carried;
		}
		if (*Waited != Session->PairGeneration && Session->HasTokens())
		{
			// A new sign-in got through after the refused attempt went out (while the call waited out its backoff after
			// one that found the service away, or while the attempt was on its way): it goes again with that pair and
			// makes no sign-in of its own.
			*Waited = Session->PairGeneration;
			Continue(EConnectRetryAnswer::Retry);
			return;
		}
		if (!Session->SignInRefusal.IsEmpty())
		{
			// The service refused the token of each new sign-in: one more would meet the same; the call ends with its answer.
			Continue(EConnectRetryAnswer::GiveUp);
			return;
		}
		// The session's one new sign-in, which every call refused for its token waits for; one that found the service
		// away, or whose token the service refused in its turn (the session's backoff after either), is tried again by the
		// call after its own backoff, and the call's answer is the service away once it stops (the bearer interceptor says
		// so); a refused one ends it.
		Session->RefreshTokens([WeakSession, Waited, Continue = MoveTemp(Continue)](bool bRefreshed)
		{
			const TSharedPtr<FZizevaSession> Answered = WeakSession.Pin();
			if (Answered.IsValid())
			{
				*Waited = Answered->PairGeneration;
			}
			Continue(bRefreshed ? EConnectRetryAnswer::Retry
				: Answered.IsValid() && (Answered->IsRefreshTransient() || Answered->IsSignInHeldBack()) ? EConnectRetryAnswer::Away
																										 : EConnectRetryAnswer::GiveUp);
		});
	};
	return Policy;
}

void FZizevaAuthInterceptor::OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue)
{
	if (TSharedPtr<FZizevaSession> Pinned = Session.Pin())
	{
		Pinned->CheckEnvironment();
		if (!Pinned->AccessToken.IsEmpty() && Context.Headers)
		{
			// Replaces an earlier value whatever the letter case of its name.
			for (auto It = Context.Headers->CreateIterator(); It; ++It)
			{
				if (It.Key().Equals(TEXT("Authorization"), ESearchCase::IgnoreCase))
				{
					It.RemoveCurrent();
				}
			}
			Context.Headers->Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *Pinned->AccessToken));
			Context.Attributes->Add(CarriedPairAttribute, FString::FromInt(Pinned->PairGeneration));
			Context.Attributes->Remove(NotSignedInAttribute);
			Continue(TOptional<FZizevaProtoError>());
			return;
		}
		Context.Attributes->Remove(CarriedPairAttribute);
	}
	// Without a sign-in nothing goes, unless the call carries one of its own (a clear that goes again with the sign-in it
	// first went with): the attempt ends here, before any byte of it leaves, and says why.
	bool bCarriesItsOwn = false;
	if (Context.Headers != nullptr)
	{
		for (const TPair<FString, FString>& Header : *Context.Headers)
		{
			bCarriesItsOwn |= Header.Key.Equals(TEXT("Authorization"), ESearchCase::IgnoreCase) && !Header.Value.IsEmpty();
		}
	}
	if (bCarriesItsOwn)
	{
		Context.Attributes->Remove(NotSignedInAttribute);
		Continue(TOptional<FZizevaProtoError>());
		return;
	}
	Context.Attributes->Add(NotSignedInAttribute, TEXT("1"));
	Continue(FZizevaSession::NotSignedInError());
}

void FZizevaAuthInterceptor::OnResponse(FConnectResponseContext& Context)
{
	TSharedPtr<FZizevaSession> Pinned = Session.Pin();
	const FString* Carried = Context.Attributes->Find(CarriedPairAttribute);
	const int32 CarriedGeneration = Carried ? FCString::Atoi(**Carried) : INDEX_NONE;
	// Only the service's own refusal speaks of the token; a front's 401 page in its place says nothing of it.
	const bool bTokenRefused = !Context.bOk && Context.Error && FConnectAnswers::IsRefusal(*Context.Error)
		&& Context.Error->RawCode == static_cast<int32>(EZizevaConnectCode::Unauthenticated);
	if (Pinned.IsValid() && bTokenRefused && CarriedGeneration != INDEX_NONE)
	{
		Context.Attributes->Add(RefusedAttribute, TEXT("1"));
		Pinned->NoteTokenRefused(CarriedGeneration, Context.Spec ? Context.Spec->Procedure : FString(), *Context.Error);
	}
	if (Pinned.IsValid() && bTokenRefused && Context.bWillRetry)
	{
		// The retry hook asks right after this, in the same call: it learns which pair the refused attempt carried.
		Pinned->RefusedPairGeneration = CarriedGeneration;
	}
	// A call refused for its token that the service now answers itself, otherwise than so, took the pair it carried: the new
	// sign-in mended it.
	const bool bServiceAnswered = Context.bOk
		|| (Context.Error && Context.Error->Domain == EZizevaProtoErrorDomain::Rpc && !FConnectAnswers::IsFrontsPage(*Context.Error) && Context.Headers
			&& Context.Headers->Entries.Num() > 0);
	if (Pinned.IsValid() && !bTokenRefused && bServiceAnswered && CarriedGeneration != INDEX_NONE && Context.Attributes->Contains(RefusedAttribute))
	{
		Context.Attributes->Remove(RefusedAttribute);
		Pinned->NoteTokenTaken(CarriedGeneration);
	}
	if (Context.bOk || Context.bWillRetry || !Context.Error)
	{
		return;
	}
	// While the session waits to sign in again after the service refused the token of its last new sign-in, a call whose
	// asks ran out meanwhile is ridden out as the service away is: the next new sign-in may be taken.
	const bool bRidingOutRefusal = Pinned.IsValid() && bTokenRefused && Pinned->TokensRefused > 1 && Pinned->SignInRefusal.IsEmpty();
	if (!Pinned.IsValid() || !(Pinned->bRefreshTransient || bRidingOutRefusal) || Context.Attributes->Contains(NotSignedInAttribute))
	{
		// Not sent for want of a sign-in: that is what it says, not that the service is away.
		return;
	}
	FZizevaProtoError& Error = *Context.Error;
	if ((Error.Domain == EZizevaProtoErrorDomain::Rpc || Error.Domain == EZizevaProtoErrorDomain::Local)
		&& Error.RawCode == static_cast<int32>(EZizevaConnectCode::Unauthenticated))
	{
		// No word of the service's: the refusal's answer is not the call's any more, and the call ends as one that got no
		// answer does, not as the service's own word that it is busy.
		Error.RawCode = static_cast<int32>(EZizevaConnectCode::Unavailable);
		Error.Message = Pinned->bRefreshTransient ? UnreachableText : TokenRefusedText;
		Error.bAnswered = false;
		if (Context.Headers)
		{
			Context.Headers->Reset();
		}
		if (Context.Trailers)
		{
			Context.Trailers->Reset();
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// API key

FString FZizevaSession::ReadApiKey()
{
	FString Key = FPlatformMisc::GetEnvironmentVariable(TEXT("ZIZEVA_API_KEY"));
	if (Key.IsEmpty())
	{
		FString KeyFile;
		if (FParse::Value(FCommandLine::Get(), TEXT("ZizevaApiKeyFile="), KeyFile))
		{
			if (!FFileHelper::LoadFileToString(Key, *KeyFile))
			{
				UE_LOG(LogZizevaSession, Error, TEXT("Cannot read the Zizeva API key file %s."), *KeyFile);
				Key.Reset();
			}
		}
	}
	Key.TrimStartAndEndInline();
	if (!Key.IsEmpty() && !Key.StartsWith(TEXT("zzv_"), ESearchCase::IgnoreCase))
	{
		UE_LOG(LogZizevaSession, Error, TEXT("The Zizeva API key does not start with zzv_; it is ignored."));
		return FString();
	}
	return Key;
}

void FZizevaSession::ExchangeApiKey()
{
	if (bBusy)
	{
		return;
	}
	if (!AuthCalls.ExchangeApiKey)
	{
		FinishRefresh(EZizevaRefreshOutcome::Transient);
		return;
	}
	RemoveApiKeyRetry();
	bBusy = true;
	TWeakPtr<FZizevaSession> WeakSession = AsShared();
	const int32 SentGeneration = PairGeneration;
	AuthCalls.ExchangeApiKey(ApiKey, [WeakSession, SentGeneration](const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>& Result)
	{
		if (TSharedPtr<FZizevaSession> Session = WeakSession.Pin())
		{
			Session->HandleApiKeyAnswer(SentGeneration, Result);
		}
	});
}

void FZizevaSession::HandleApiKeyAnswer(int32 SentGeneration, const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>& Result)
{
	if (PairGeneration != SentGeneration || ApiKey.IsEmpty())
	{
		FinishRefresh(HasTokens() ? EZizevaRefreshOutcome::Refreshed : EZizevaRefreshOutcome::Rejected);
		return;
	}
	if (Result.bOk && !Result.Value().AccessToken.IsEmpty())
	{
		const bool bWasSignedIn = HasTokens();
		ApiKeyRetryDelay = 0.0f;
		LastSignInError.Empty();
		{
			TGuardValue<bool> Renewing(bRenewingTokens, bWasSignedIn);
			SetTokens(Result.Value().AccessToken, FString());
		}
		FinishRefresh(EZizevaRefreshOutcome::Refreshed);
		if (!bWasSignedIn)
		{
			OnAuthStatus.Broadcast(true, true, TEXT("Signed in with an API key"));
		}
		return;
	}

	const FString Reason = Result.bOk ? FString(TEXT("no token in response")) : Result.Error().ToString();
	LastSignInError = Reason;
	const EZizevaRefreshOutcome Outcome = Result.bOk ? EZizevaRefreshOutcome::Rejected : ClassifyRefreshError(Result.Error());
	if (Outcome == EZizevaRefreshOutcome::Rejected)
	{
		UE_LOG(LogZizevaSession, Error, TEXT("Zizeva refused the API key: %s"), *ZizevaOutsideText::OneLine(Reason));
		DropPair();
		FinishRefresh(EZizevaRefreshOutcome::Rejected);
		OnAuthStatus.Broadcast(true, false, TEXT("Zizeva refused the API key"));
		return;
	}
	UE_LOG(LogZizevaSession, Warning, TEXT("API key sign-in got no answer: %s"), *ZizevaOutsideText::OneLine(Reason));
	FinishRefresh(EZizevaRefreshOutcome::Transient);
	ScheduleApiKeyRetry();
}

void FZizevaSession::ScheduleApiKeyRetry()
{
	ApiKeyRetryDelay = ApiKeyRetryDelay <= 0.0f ? ApiKeyRetryFirstSeconds : FMath::Min(ApiKeyRetryDelay * 2.0f, ApiKeyRetryMaxSeconds);
	OnAuthStatus.Broadcast(false, false, TEXT("Zizeva unreachable \u2014 retrying"));
	RemoveApiKeyRetry();
	TWeakPtr<FZizevaSession> WeakSession = AsShared();
	ApiKeyRetryHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakSession](float)
	{
		if (TSharedPtr<FZizevaSession> Session = WeakSession.Pin())
		{
			Session->ApiKeyRetryHandle.Reset();
			Session->ExchangeApiKey();
		}
		return false;
	}), ApiKeyRetryDelay);
}

void FZizevaSession::RemoveApiKeyRetry()
{
	if (ApiKeyRetryHandle.IsValid())
	{
		FTSTicker::GetCoreTicker().RemoveTicker(ApiKeyRetryHandle);
		ApiKeyRetryHandle.Reset();
	}
}

// ---------------------------------------------------------------------------------------------------------
// Realtime tokens

FZizevaSession::FRealtimeTokenSupplier FZizevaSession::MakeRealtimeTokenSupplier()
{
	TWeakPtr<FZizevaSession> WeakSession = AsShared();
	return [WeakSession](TFunction<void(const FString&)> OnToken)
	{
		TSharedPtr<FZizevaSession> Session = WeakSession.Pin();
		if (!Session.IsValid())
		{
			OnToken(FString());
			return;
		}
		Session->RequestRealtimeToken(MoveTemp(OnToken), true);
	};
}

void FZizevaSession::RequestRealtimeToken(TFunction<void(const FString&)> OnToken, bool bMayRefresh)
{
	CheckEnvironment();
	if (!AuthCalls.RealtimeToken || !ApiKey.IsEmpty())
	{
		OnToken(FString());
		return;
	}
	if (!AccessToken.IsEmpty())
	{
		TWeakPtr<FZizevaSession> WeakSession = AsShared();
		const int32 SentGeneration = PairGeneration;
		AuthCalls.RealtimeToken(AccessToken, [WeakSession, OnToken = MoveTemp(OnToken), bMayRefresh, SentGeneration](const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>& Result) mutable
		{
			if (Result.bOk)
			{
				OnToken(Result.Value().Token);
				return;
			}
			TSharedPtr<FZizevaSession> Session = WeakSession.Pin();
			// Only the service's own refusal speaks of the token: a front's 401 page in its place asks for no new sign-in.
			if (bMayRefresh && Session.IsValid() && FConnectAnswers::IsRefusal(Result.Error()) && Result.Error().GetConnectCode() == EZizevaConnectCode::Unauthenticated)
			{
				if (Session->PairGeneration == SentGeneration)
				{
					Session->RefreshThenRequestRealtimeToken(MoveTemp(OnToken));
				}
				else
				{
					Session->RequestRealtimeToken(MoveTemp(OnToken), false);
				}
				return;
			}
			OnToken(FString());
		});
		return;
	}
	if (bMayRefresh && !RefreshToken.IsEmpty())
	{
		RefreshThenRequestRealtimeToken(MoveTemp(OnToken));
		return;
	}
	OnToken(FString());
}

void FZizevaSession::RefreshThenRequestRealtimeToken(TFunction<void(const FString&)> OnToken)
{
	TWeakPtr<FZizevaSession> WeakSession = AsShared();
	RefreshTokens([WeakSession, OnToken = MoveTemp(OnToken)](bool bRefreshed) mutable
	{
		TSharedPtr<FZizevaSession> Session = WeakSession.Pin();
		if (bRefreshed && Session.IsValid())
		{
			Session->RequestRealtimeToken(MoveTemp(OnToken), false);
			return;
		}
		OnToken(FString());
	});
}
