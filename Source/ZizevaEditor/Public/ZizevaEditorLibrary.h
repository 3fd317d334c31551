// The plugin's scripting surface inside the editor: static functions that editor scripts, Blueprints and
// automation call to drive the plugin without its toolbars and menus.
#pragma once

#include "CoreMinimal.h"
#include "Kismet/BlueprintFunctionLibrary.h"
#include "Math/Vector4.h"
#include "ZizevaEditorLibrary.generated.h"

class ULevelSequence;
class UMovieSceneZizevaSection;
class UMovieSceneZizevaTrack;

ZIZEVAEDITOR_API DECLARE_LOG_CATEGORY_EXTERN(LogZizevaScripting, Log, All);

/**
 * Editor scripting for Zizeva. Python sees it as unreal.ZizevaEditorLibrary.
 * Every function delegates to the owner the toolbar and the track menus use.
 * The functions marked internal log a warning and fail in public builds.
 */
UCLASS()
class ZIZEVAEDITOR_API UZizevaEditorLibrary : public UBlueprintFunctionLibrary
{
	GENERATED_BODY()

public:
	/** The Zizeva markers track of the sequence, created when missing. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static UMovieSceneZizevaTrack* EnsureTrack(ULevelSequence* Sequence);

	/** Adds a marker like Add marker at playhead and sets its length. Null when the rules refuse it; the log says why. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static UMovieSceneZizevaSection* AddMarker(ULevelSequence* Sequence, int32 StartSeconds, int32 LengthSeconds);

	/** Adds a key like Add key at playhead with the playhead SecondsFromStart into the marker. False when refused. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool AddKey(UMovieSceneZizevaSection* Marker, int32 SecondsFromStart);

	/** Opens the sequence in Sequencer, shows its root and makes it the sequence Zizeva follows. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool OpenSequence(ULevelSequence* Sequence);

	/** True when the sequence's Zizeva track carries a project link. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool IsLinked(ULevelSequence* Sequence);

	/** The project the sequence links to. Empty when it is not linked. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FString GetLinkedProjectId(ULevelSequence* Sequence);

	/**
	 * Links the sequence to a project without opening the browser. SeedMode is "cuts", "whole" or "none".
	 * True when the link request started; IsLinked turns true when it lands.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool LinkSequence(ULevelSequence* Sequence, const FString& ProjectId, const FString& SeedMode = TEXT("none"));

	/** Resyncs all markers: queues every marker of the linked sequence and syncs. Returns the count queued. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static int32 SyncNow(ULevelSequence* Sequence);

	/** Markers still waiting to reach Zizeva. 0 means synced. -1 when the sequence is not the open, linked one. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static int32 GetPendingSyncCount(ULevelSequence* Sequence);

	/** True while the editor holds a Zizeva session. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool IsSignedIn();

	/** True when the session signed in with an API key (ZIZEVA_API_KEY or -ZizevaApiKeyFile=). */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool IsSignedInWithApiKey();

	/** The display name of the signed-in user. Empty when signed out or before the profile loads. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FString GetSignedInUserName();

	/**
	 * Opens the sequence and renders the clips of MarkerIds, or of every marker when empty, through Movie Render
	 * Queue, uploads them and syncs. True when the batch started; poll IsRenderingClips, then read
	 * GetLastClipRenderError. False with a logged reason when the sequence is not linked or a render runs.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool RenderClips(ULevelSequence* Sequence, const TArray<FString>& MarkerIds);

	/** True while a clip or still batch holds the play session. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool IsRenderingClips();

	/** The error of the last RenderClips batch. Empty while it runs and after it synced its clips. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FString GetLastClipRenderError();

	/** The markers whose clip reached Zizeva in the last RenderClips batch. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static int32 GetLastClipRenderSyncedCount();

	/** Internal. Client rect in screen pixels of the main editor window. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FVector4 GetMainWindowScreenRect();

	/**
	 * Internal. (left, top, right, bottom) in screen pixels of the first visible widget with Tag. Zero when absent.
	 * Tag "Text:<label>" names the first visible text with that label, or the button that holds it.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FVector4 GetWidgetScreenRect(FName Tag);

	/** Internal. Every tag GetWidgetScreenRect finds right now. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static TArray<FString> ListWidgetTags();

	/**
	 * Internal. Opens a real Zizeva menu at its anchor: session, send_options, sequencer_more or marker (needs Target).
	 * Closes what the library opened before.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool OpenMenu(FName Menu, UMovieSceneZizevaSection* Target = nullptr);

	/**
	 * Internal. Opens create_project or link_existing without the modal loop. Closes what the library opened before.
	 * link_existing shows after the project list lands.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static bool OpenDialog(FName Dialog);

	/** Internal. Window rect in screen pixels of the menu or dialog the library opened last. Zero when none is open. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FVector4 GetPopupScreenRect();

	/** Internal. Closes every menu and dialog the library opened. */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static void DismissAll();

	/**
	 * Internal. Writes a PNG of the main editor window as Slate drew it, with every visible menu, tooltip and toast
	 * and every dialog the library opened drawn over it at its place. Floating tabs, other editor windows, other
	 * applications and the cursor never show. Returns the image rect in screen pixels. Zero when the capture fails.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FVector4 CaptureEditor(const FString& Path);

	/**
	 * Internal. Starts the browser sign-in without a browser and returns its authorization URL.
	 * Empty while the client registers: call again.
	 */
	UFUNCTION(BlueprintCallable, Category = "Zizeva|Scripting")
	static FString BeginSignInForAutomation();
};
