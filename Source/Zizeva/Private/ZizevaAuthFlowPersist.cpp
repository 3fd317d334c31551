// The stored issuer session ("auth.json", refresh token sealed for the current user) and silent sign-in.
#include "ZizevaAuthFlow.h"

#include "ZizevaAuthFlowPrivate.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaStatePaths.h"
#include "ZizevaTokenSeal.h"

#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "HAL/FileManager.h"
#include "Misc/Base64.h"
#include "Misc/FileHelper.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

THIRD_PARTY_INCLUDES_START
#include <openssl/crypto.h>
THIRD_PARTY_INCLUDES_END

namespace
{
	bool SealToken(const FString& Token, FString& OutBase64)
	{
		const FTCHARToUTF8 Utf8(*Token);
		TArray<uint8> Blob;
		if (!ZizevaTokenSeal::Seal(TConstArrayView<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length()), Blob))
		{
			return false;
		}
		OutBase64 = FBase64::Encode(Blob);
		return true;
	}

	bool UnsealToken(const FString& Base64, FString& OutToken)
	{
		TArray<uint8> Blob;
		if (!FBase64::Decode(Base64, Blob) || Blob.Num() < 1)
		{
			return false;
		}
		TArray<uint8> Plain;
		if (!ZizevaTokenSeal::Unseal(Blob, Plain))
		{
			return false;
		}
		if (Plain.Num() > 0 && Plain.Last() == 0)
		{
			Plain.Pop();
		}
		const FUTF8ToTCHAR Text(reinterpret_cast<const ANSICHAR*>(Plain.GetData()), Plain.Num());
		OutToken = FString(Text.Length(), Text.Get());
		OPENSSL_cleanse(Plain.GetData(), (size_t)Plain.Num());
		return true;
	}
}

FString FZizevaAuthFlow::StateFilePath() const
{
	return ZizevaStatePaths::File(TEXT("auth.json"));
}

bool FZizevaAuthFlow::HasPersistedSession() const
{
	return !HydraRefreshToken.IsEmpty();
}

void FZizevaAuthFlow::LoadPersisted()
{
	FollowedIssuer = Issuer();
	HydraRefreshToken.Empty();
	CallbackPort = FirstCallbackPort;

	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *StateFilePath()))
	{
		return;
	}
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
	{
		return;
	}
	FString FileIssuer;
	Object->TryGetStringField(TEXT("issuer"), FileIssuer);
	if (!FileIssuer.Equals(FollowedIssuer, ESearchCase::IgnoreCase))
	{
		return;
	}
	int32 Version = 1;
	Object->TryGetNumberField(TEXT("version"), Version);
	if (Version > StateFileVersion)
	{
		UE_LOG(LogZizevaAuth, Warning, TEXT("Zizeva auth state is newer than this plugin (v%d); ignoring it"), Version);
		return;
	}
	int32 Port = 0;
	if (Object->TryGetNumberField(TEXT("callbackPort"), Port) && Port >= FirstCallbackPort && Port <= LastCallbackPort)
	{
		CallbackPort = Port;
	}
	if (Version < StaticClientStateVersion)
	{
		return;
	}
	FString Sealed;
	if (Object->TryGetStringField(TEXT("hydraRefreshTokenSealed"), Sealed) && !Sealed.IsEmpty())
	{
		FString Token;
		if (UnsealToken(Sealed, Token))
		{
			HydraRefreshToken = MoveTemp(Token);
		}
		return;
	}
	FString Plain;
	if (Object->TryGetStringField(TEXT("hydraRefreshToken"), Plain))
	{
		HydraRefreshToken = MoveTemp(Plain);
	}
}

bool FZizevaAuthFlow::SavePersisted() const
{
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("version"), StateFileVersion);
	Object->SetStringField(TEXT("issuer"), FollowedIssuer);
	Object->SetNumberField(TEXT("callbackPort"), CallbackPort);
	FString Sealed;
	if (!HydraRefreshToken.IsEmpty() && SealToken(HydraRefreshToken, Sealed))
	{
		Object->SetStringField(TEXT("hydraRefreshTokenSealed"), Sealed);
	}
	else
	{
		// Never the token itself: without a seal it lives in memory for this run only.
		Object->SetStringField(TEXT("hydraRefreshToken"), FString());
	}
	FString Text;
	FJsonSerializer::Serialize(Object, TJsonWriterFactory<>::Create(&Text));
	const FString Path = StateFilePath();
	FString Why;
	if (!ZizevaStatePaths::SaveStringAtomically(Text, Path, Why))
	{
		UE_LOG(LogZizevaAuth, Warning, TEXT("Could not write the sign-in state %s: %s"), *Path, *Why);
		return false;
	}
	return true;
}

bool FZizevaAuthFlow::ForgetPersistedToken() const
{
	check(HydraRefreshToken.IsEmpty());
	if (SavePersisted())
	{
		return true;
	}
	// The old file may still hold a sealed token that would sign the user in again at the next start.
	const FString Path = StateFilePath();
	IFileManager& FileManager = IFileManager::Get();
	FileManager.Delete(*Path, false, true, true);
	if (FileManager.FileExists(*Path))
	{
		UE_LOG(LogZizevaAuth, Error, TEXT("The saved sign-in %s could neither be rewritten nor removed; it may sign in again at the next start"), *Path);
		return false;
	}
	return true;
}

void FZizevaAuthFlow::TrySilentSignIn()
{
	if (bBusy)
	{
		return;
	}
	StopSilentRetryTicker();
	FollowIssuer();
	if (HydraRefreshToken.IsEmpty())
	{
		OnStatus.Broadcast(true, false, TEXT("Not signed in"));
		return;
	}
	AttemptApiBase = ApiBase();
	bBusy = true;
	bSilentAttempt = true;
	Progress(TEXT("Refreshing session..."));
	const FString FormBody = FString::Printf(TEXT("grant_type=refresh_token&refresh_token=%s&client_id=%s"),
		*FGenericPlatformHttp::UrlEncode(HydraRefreshToken),
		*FGenericPlatformHttp::UrlEncode(ZizevaAuthFlowPrivate::ClientId));
	const int32 Generation = FlowGeneration;
	TSharedRef<FZizevaAuthFlow, ESPMode::ThreadSafe> Self = AsShared();
	RequestHydraToken(FormBody, [Self, Generation](EZizevaHydraTokenResult Result, TSharedPtr<FJsonObject> Answer)
	{
		Self->CompleteRefreshGrant(Generation, Result, Answer);
	});
}

void FZizevaAuthFlow::CancelSilentRetry()
{
	SilentRetryCount = 0;
	StopSilentRetryTicker();
}

float FZizevaAuthFlow::SilentRetryDelay(int32 Attempt)
{
	float Delay = SilentRetryFirstSeconds;
	for (int32 Doublings = 0; Doublings < Attempt && Delay < SilentRetryMaxSeconds; ++Doublings)
	{
		Delay *= 2.0f;
	}
	return FMath::Min(Delay, SilentRetryMaxSeconds);
}

void FZizevaAuthFlow::RetrySilentLater()
{
	bBusy = false;
	StopSilentRetryTicker();
	const int32 Attempt = SilentRetryCount;
	SilentRetryCount = Attempt + 1;
	const float Delay = SilentRetryDelay(Attempt);
	TWeakPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> WeakFlow = AsWeak();
	SilentRetryHandle = FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaSilentSignInRetry"), Delay,
		[WeakFlow](float)
		{
			if (TSharedPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> This = WeakFlow.Pin())
			{
				This->SilentRetryHandle.Reset();
				This->TrySilentSignIn();
			}
			return false;
		});
	UE_LOG(LogZizevaAuth, Log, TEXT("Silent sign-in got no answer; retry in %.0f s"), Delay);
	Progress(TEXT("Zizeva unreachable \u2014 retrying"));
	OnSilentRetry.Broadcast();
}

void FZizevaAuthFlow::StopSilentRetryTicker()
{
	if (SilentRetryHandle.IsValid())
	{
		FTSTicker::RemoveTicker(SilentRetryHandle);
	}
	SilentRetryHandle.Reset();
}
