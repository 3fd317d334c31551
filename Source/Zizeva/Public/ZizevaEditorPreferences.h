// Per-user settings of the plugin: which deployment of the service the editor talks to and the base URLs
// that follow from it, thumbnails, notifications, presence and the project Send uses.
#pragma once

#include "CoreMinimal.h"
#include "Engine/DeveloperSettings.h"
#include "ZizevaEditorPreferences.generated.h"

/** Which Zizeva deployment the editor talks to. */
UENUM()
enum class EZizevaEnvironment : uint8
{
	Production = 0 UMETA(DisplayName = "Production", ToolTip = "The public Zizeva service."),
	Staging = 1 UMETA(DisplayName = "Staging", ToolTip = "The Zizeva staging service."),
	Local = 2 UMETA(DisplayName = "Local", ToolTip = "A Zizeva stack on this machine."),
	Custom = 3 UMETA(DisplayName = "Custom", ToolTip = "Enter the web, auth and API URLs below."),
};

/** Per-user Zizeva settings. Never checked in with the project. */
UCLASS(config = EditorPerProjectUserSettings, meta = (DisplayName = "Zizeva"))
class ZIZEVA_API UZizevaEditorPreferences : public UDeveloperSettings
{
	GENERATED_BODY()

public:
	UZizevaEditorPreferences();

	UPROPERTY(config, EditAnywhere, Category = "Environment", meta = (ToolTip = "Tokens are backend-specific: issuer and api must be one environment.\nA public build (ZIZEVA_PUBLIC_BUILD) offers only Production and Custom; Staging and Local resolve production."))
	EZizevaEnvironment Environment = EZizevaEnvironment::Production;

	UPROPERTY(config, EditAnywhere, Category = "Environment", meta = (EditCondition = "Environment==EZizevaEnvironment::Custom", EditConditionHides, ToolTip = "Zizeva web app base URL. \"Open in Zizeva\" opens <base>/editor/<projectId>."))
	FString WebBaseUrl;

	/** The base URL of the OAuth 2.0 issuer whose /oauth2/auth and /oauth2/token endpoints the browser sign-in uses. */
	UPROPERTY(config, EditAnywhere, Category = "Environment", meta = (EditCondition = "Environment==EZizevaEnvironment::Custom", EditConditionHides, ToolTip = "Hydra OAuth issuer (docs/unreal/03-auth-flow.md)."))
	FString AuthIssuer;

	UPROPERTY(config, EditAnywhere, Category = "Environment", meta = (EditCondition = "Environment==EZizevaEnvironment::Custom", EditConditionHides, ToolTip = "Zizeva API base URL. The realtime WebSocket URL is derived from it."))
	FString ApiBaseUrl;

	/** Scene thumbnails kept in memory for the marker track. */
	UPROPERTY(config, EditAnywhere, Category = "Thumbnails", meta = (ClampMin = "16", ClampMax = "4096"))
	int32 ThumbnailCacheEntries = 256;

	/** Shows success and warning toasts. Failures, sync errors and progress always show. */
	UPROPERTY(config, EditAnywhere, Category = "Notifications", meta = (DisplayName = "Show success notifications"))
	bool bShowToasts = true;

	/** Uploads a small viewport picture every few seconds while the editor is active. Teammates see it in the roster. */
	UPROPERTY(config, EditAnywhere, Category = "Presence")
	bool bShareViewportPeek = false;

	/** Set once the user answers the viewport peek offer. The offer never shows again. */
	UPROPERTY(config)
	bool bViewportPeekOfferAnswered = false;

	/** The project Send uses while no linked sequence is focused. Set from the Send menu. */
	UPROPERTY(config)
	FString SendProjectId;

	/** The name of the project in SendProjectId, kept for display. */
	UPROPERTY(config)
	FString SendProjectName;

	/** The live preferences: the class default object, loaded from the per-user config on first use. */
	static const UZizevaEditorPreferences* Get();

	/** Staging in an internal build, Production in a public one. */
	static EZizevaEnvironment DefaultEnvironment();

	/** On in an internal build, off in a public one. */
	static bool DefaultShareViewportPeek();

	/**
	 * The web app, issuer and API base URLs of InEnvironment; Custom takes them from Prefs (all empty when Prefs is
	 * null). In a public build Staging and Local resolve to Production.
	 */
	static void ResolveUrls(EZizevaEnvironment InEnvironment, const UZizevaEditorPreferences* Prefs, FString& OutWebBaseUrl, FString& OutAuthIssuer, FString& OutApiBaseUrl);

	/** The URLs of the live preferences' environment. */
	static FString ResolvedApiBaseUrl();
	static FString ResolvedAuthIssuer();
	static FString ResolvedWebBaseUrl();

	virtual FName GetCategoryName() const override;

#if WITH_EDITOR
	virtual void PostInitProperties() override;
#endif
};
