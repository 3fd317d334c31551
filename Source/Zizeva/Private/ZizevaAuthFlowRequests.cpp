// The sign-in's HTTP requests: the issuer's token endpoint (authorization-code and refresh-token grants) and
// the service's exchange of the issuer's access token for its own token pair.
#include "ZizevaAuthFlow.h"

#include "ZizevaApi.h"
#include "ZizevaAuthFlowPrivate.h"
#include "ZizevaOutsideText.h"

#include "Connect/ZizevaConnectPendingRequests.h"
#include "Dom/JsonObject.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace
{
	TSharedPtr<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		if (!FJsonSerializer::Deserialize(Reader, Object) || !Object.IsValid())
		{
			return nullptr;
		}
		return Object;
	}

	/** The OAuth error codes that make a 400 or 401 answer a refusal rather than a passing failure. */
	const TCHAR* const RejectingErrors[] = {
		TEXT("invalid_grant"),
		TEXT("invalid_client"),
		TEXT("unauthorized_client"),
		TEXT("unsupported_grant_type"),
		TEXT("invalid_scope"),
		TEXT("invalid_request"),
		TEXT("invalid_token"),
		TEXT("token_inactive"),
	};
}

EZizevaHydraTokenResult FZizevaAuthFlow::ClassifyTokenResponse(int32 HttpStatus, const FString& Body)
{
	if (HttpStatus <= 0 || HttpStatus == 429 || HttpStatus >= 500)
	{
		return EZizevaHydraTokenResult::Transient;
	}
	const TSharedPtr<FJsonObject> Object = ParseObject(Body);
	if (!Object.IsValid())
	{
		return EZizevaHydraTokenResult::Transient;
	}
	if (HttpStatus >= 200 && HttpStatus <= 299)
	{
		FString AccessToken;
		return Object->TryGetStringField(TEXT("access_token"), AccessToken) && !AccessToken.IsEmpty()
			? EZizevaHydraTokenResult::Granted
			: EZizevaHydraTokenResult::Transient;
	}
	if (HttpStatus == 400 || HttpStatus == 401)
	{
		FString Error;
		if (Object->TryGetStringField(TEXT("error"), Error))
		{
			for (const TCHAR* Rejecting : RejectingErrors)
			{
				if (Error.Equals(Rejecting, ESearchCase::IgnoreCase))
				{
					return EZizevaHydraTokenResult::Rejected;
				}
			}
		}
	}
	return EZizevaHydraTokenResult::Transient;
}

void FZizevaAuthFlow::RequestHydraToken(const FString& FormBody, TFunction<void(EZizevaHydraTokenResult, TSharedPtr<FJsonObject>)> OnDone)
{
	// No timeout of its own: the HTTP module's connection and activity timeouts end a request to a peer
	// that stops answering, so the attempt cannot stay busy for ever.
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(FollowedIssuer + TEXT("/oauth2/token"));
	Request->SetVerb(TEXT("POST"));
	Request->SetHeader(TEXT("Content-Type"), TEXT("application/x-www-form-urlencoded"));
	Request->SetContentAsString(FormBody);
	Request->OnProcessRequestComplete().BindLambda(
		[OnDone = MoveTemp(OnDone)](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnected);
			const bool bAnswered = Answer.IsValid();
			const int32 Status = bAnswered ? Answer->GetResponseCode() : 0;
			const FString Body = bAnswered ? Answer->GetContentAsString() : FString();
			const EZizevaHydraTokenResult Result = ClassifyTokenResponse(Status, Body);
			if (Result != EZizevaHydraTokenResult::Granted)
			{
				UE_LOG(LogZizevaAuth, Warning, TEXT("Hydra token request failed (%d, %s)"), Status,
					Result == EZizevaHydraTokenResult::Rejected ? TEXT("rejected") : TEXT("transient"));
			}
			OnDone(Result, bAnswered ? ParseObject(Body) : nullptr);
		});
	FConnectPendingRequests::Process(Request);
}

void FZizevaAuthFlow::CompleteCodeGrant(int32 Generation, EZizevaHydraTokenResult Result, const TSharedPtr<FJsonObject>& Answer)
{
	if (Generation != FlowGeneration)
	{
		return;
	}
	if (Result != EZizevaHydraTokenResult::Granted)
	{
		FString Error;
		if (!Answer.IsValid() || !Answer->TryGetStringField(TEXT("error"), Error) || Error.IsEmpty())
		{
			Error = TEXT("unknown");
		}
		Fail(FString::Printf(TEXT("Token exchange failed: %s"), *ZizevaOutsideText::OneLine(Error)));
		return;
	}
	FString NewRefreshToken;
	if (Answer->TryGetStringField(TEXT("refresh_token"), NewRefreshToken) && !NewRefreshToken.IsEmpty())
	{
		HydraRefreshToken = NewRefreshToken;
	}
	SavePersisted();
	ExchangeForLocalTokens(Answer->GetStringField(TEXT("access_token")));
}

void FZizevaAuthFlow::CompleteRefreshGrant(int32 Generation, EZizevaHydraTokenResult Result, const TSharedPtr<FJsonObject>& Answer)
{
	if (Generation != FlowGeneration)
	{
		return;
	}
	switch (Result)
	{
	case EZizevaHydraTokenResult::Transient:
		RetrySilentLater();
		return;
	case EZizevaHydraTokenResult::Rejected:
		HydraRefreshToken.Empty();
		ForgetPersistedToken();
		Fail(TEXT("Session expired \u2014 sign in again"));
		return;
	case EZizevaHydraTokenResult::Granted:
		break;
	}
	FString NewRefreshToken;
	if (Answer->TryGetStringField(TEXT("refresh_token"), NewRefreshToken) && !NewRefreshToken.IsEmpty())
	{
		HydraRefreshToken = NewRefreshToken;
		SavePersisted();
	}
	ExchangeForLocalTokens(Answer->GetStringField(TEXT("access_token")));
}

void FZizevaAuthFlow::ExchangeForLocalTokens(const FString& HydraAccessToken)
{
	Progress(TEXT("Signing in to Zizeva..."));

	FString Body;
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("hydraAccessToken"), HydraAccessToken);
	FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Body));

	// The API of the environment the attempt started in, like the issuer: a pair never crosses environments.
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(AttemptApiBase + TEXT("/zizeva.auth.v1.AuthService/ExchangeToken"));
	Request->SetVerb(TEXT("POST"));
	Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
	Request->SetHeader(FZizevaApi::PluginHeaderName, FZizevaApi::PluginHeader());
	Request->SetContentAsString(Body);
	const int32 Generation = FlowGeneration;
	TSharedRef<FZizevaAuthFlow, ESPMode::ThreadSafe> Self = AsShared();
	Request->OnProcessRequestComplete().BindLambda(
		[Self, Generation](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bConnected);
			const bool bAnswered = Answer.IsValid();
			Self->CompleteExchange(Generation, bAnswered, bAnswered ? Answer->GetResponseCode() : 0, bAnswered ? Answer->GetContentAsString() : FString());
		});
	FConnectPendingRequests::Process(Request);
}

void FZizevaAuthFlow::CompleteExchange(int32 Generation, bool bAnswered, int32 Status, const FString& Body)
{
	if (Generation != FlowGeneration)
	{
		return;
	}
	if (bAnswered && Status == 200)
	{
		const TSharedPtr<FJsonObject> Answer = ParseObject(Body);
		const TSharedPtr<FJsonObject>* Tokens = nullptr;
		if (!Answer.IsValid() || !Answer->TryGetObjectField(TEXT("tokens"), Tokens) || Tokens == nullptr || !Tokens->IsValid())
		{
			Fail(TEXT("ExchangeToken returned no tokens"));
			return;
		}
		FString AccessToken;
		FString RefreshToken;
		if (!(*Tokens)->TryGetStringField(TEXT("accessToken"), AccessToken) || AccessToken.IsEmpty()
			|| !(*Tokens)->TryGetStringField(TEXT("refreshToken"), RefreshToken) || RefreshToken.IsEmpty())
		{
			Fail(TEXT("ExchangeToken returned an incomplete pair"));
			return;
		}
		if (!IsAttemptEnvironmentCurrent())
		{
			Fail(TEXT("The Zizeva environment changed during sign-in; sign in again"));
			return;
		}
		bBusy = false;
		SilentRetryCount = 0;
		StopSilentRetryTicker();
		OnLocalTokens.Broadcast(AccessToken, RefreshToken);
		OnStatus.Broadcast(true, true, TEXT("Signed in"));
		return;
	}
	if (bSilentAttempt && (!bAnswered || Status <= 0 || Status == 429 || Status >= 500))
	{
		RetrySilentLater();
		return;
	}
	Fail(FString::Printf(TEXT("ExchangeToken failed (%d)"), bAnswered ? Status : -1));
}
