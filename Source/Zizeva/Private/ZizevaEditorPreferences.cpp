#include "ZizevaEditorPreferences.h"

#include "UObject/UnrealType.h"

namespace
{
	// The built-in deployments: scheme and host (and a port for the local stack), no path, no trailing slash.
	const TCHAR* const ProductionWebUrl = TEXT("https://app.zizeva.com");
	const TCHAR* const ProductionIssuerUrl = TEXT("https://auth.zizeva.com");
	const TCHAR* const ProductionApiUrl = TEXT("https://api.zizeva.com");
	const TCHAR* const StagingWebUrl = TEXT("https://app.staging.zizeva.com");
	const TCHAR* const StagingIssuerUrl = TEXT("https://auth.staging.zizeva.com");
	const TCHAR* const StagingApiUrl = TEXT("https://api.staging.zizeva.com");
	const TCHAR* const LocalWebUrl = TEXT("http://localhost:3000");
	const TCHAR* const LocalIssuerUrl = TEXT("http://localhost:4444");
	const TCHAR* const LocalApiUrl = TEXT("http://localhost:8070");

	/** A stored URL as typed: one quote dropped at each end, white space trimmed, every trailing slash dropped. */
	FString NormalizeBaseUrl(const FString& Value)
	{
		FString Result = Value;
		const bool bLongerThanOne = Result.Len() > 1;
		if (Result.StartsWith(TEXT("\""), ESearchCase::CaseSensitive))
		{
			Result.RightChopInline(1);
		}
		if (bLongerThanOne && Result.EndsWith(TEXT("\""), ESearchCase::CaseSensitive))
		{
			Result.LeftChopInline(1);
		}
		Result.TrimStartAndEndInline();
		while (Result.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Result.LeftChopInline(1);
		}
		return Result;
	}
}

UZizevaEditorPreferences::UZizevaEditorPreferences()
{
	Environment = DefaultEnvironment();
	bShareViewportPeek = DefaultShareViewportPeek();
}

const UZizevaEditorPreferences* UZizevaEditorPreferences::Get()
{
	return GetDefault<UZizevaEditorPreferences>();
}

EZizevaEnvironment UZizevaEditorPreferences::DefaultEnvironment()
{
#if ZIZEVA_PUBLIC_BUILD
	return EZizevaEnvironment::Production;
#else
	return EZizevaEnvironment::Staging;
#endif
}

bool UZizevaEditorPreferences::DefaultShareViewportPeek()
{
#if ZIZEVA_PUBLIC_BUILD
	return false;
#else
	return true;
#endif
}

void UZizevaEditorPreferences::ResolveUrls(EZizevaEnvironment InEnvironment, const UZizevaEditorPreferences* Prefs, FString& OutWebBaseUrl, FString& OutAuthIssuer, FString& OutApiBaseUrl)
{
#if ZIZEVA_PUBLIC_BUILD
	if (InEnvironment == EZizevaEnvironment::Staging || InEnvironment == EZizevaEnvironment::Local)
	{
		InEnvironment = EZizevaEnvironment::Production;
	}
#endif
	switch (InEnvironment)
	{
	case EZizevaEnvironment::Staging:
		OutWebBaseUrl = StagingWebUrl;
		OutAuthIssuer = StagingIssuerUrl;
		OutApiBaseUrl = StagingApiUrl;
		return;
	case EZizevaEnvironment::Local:
		OutWebBaseUrl = LocalWebUrl;
		OutAuthIssuer = LocalIssuerUrl;
		OutApiBaseUrl = LocalApiUrl;
		return;
	case EZizevaEnvironment::Custom:
		if (Prefs)
		{
			OutWebBaseUrl = NormalizeBaseUrl(Prefs->WebBaseUrl);
			OutAuthIssuer = NormalizeBaseUrl(Prefs->AuthIssuer);
			OutApiBaseUrl = NormalizeBaseUrl(Prefs->ApiBaseUrl);
		}
		else
		{
			OutWebBaseUrl.Reset();
			OutAuthIssuer.Reset();
			OutApiBaseUrl.Reset();
		}
		return;
	case EZizevaEnvironment::Production:
	default:
		OutWebBaseUrl = ProductionWebUrl;
		OutAuthIssuer = ProductionIssuerUrl;
		OutApiBaseUrl = ProductionApiUrl;
		return;
	}
}

FString UZizevaEditorPreferences::ResolvedApiBaseUrl()
{
	const UZizevaEditorPreferences* Prefs = Get();
	FString Web, Issuer, Api;
	ResolveUrls(Prefs->Environment, Prefs, Web, Issuer, Api);
	return Api;
}

FString UZizevaEditorPreferences::ResolvedAuthIssuer()
{
	const UZizevaEditorPreferences* Prefs = Get();
	FString Web, Issuer, Api;
	ResolveUrls(Prefs->Environment, Prefs, Web, Issuer, Api);
	return Issuer;
}

FString UZizevaEditorPreferences::ResolvedWebBaseUrl()
{
	const UZizevaEditorPreferences* Prefs = Get();
	FString Web, Issuer, Api;
	ResolveUrls(Prefs->Environment, Prefs, Web, Issuer, Api);
	return Web;
}

FName UZizevaEditorPreferences::GetCategoryName() const
{
	return FName(TEXT("Plugins"));
}

#if WITH_EDITOR
void UZizevaEditorPreferences::PostInitProperties()
{
	Super::PostInitProperties();
#if ZIZEVA_PUBLIC_BUILD
	// The public build's chooser offers only Production and Custom.
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		if (FProperty* EnvironmentProperty = GetClass()->FindPropertyByName(FName(TEXT("Environment"))))
		{
			EnvironmentProperty->SetMetaData(TEXT("InvalidEnumValues"), TEXT("Staging, Local"));
		}
	}
#endif
}
#endif
