// The plugin's Slate style set "ZizevaStyle" (its icons, the status glyph tinted per session state, a small
// dot), the named colours the editor paints with, and the session state that picks the status icon.
#pragma once

#include "CoreMinimal.h"
#include "Math/Color.h"

class FSlateStyleSet;
class ISlateStyle;
struct FSlateColor;
struct FSlateFontInfo;
struct FZizevaEditorServices;

/** Sign-in, link, sync and realtime summed up; picks the status icon and its tint. */
enum class EZizevaSessionState : uint8
{
	/** Signed out, or signed in with nothing linked. */
	SignedOut = 0,
	Linked = 1,
	Syncing = 2,
	Error = 3,
	Reconnecting = 4,
};

/** The editor's named colours. */
enum class EZizevaPaletteColor : uint8
{
	Accent = 0,
	Synced = 1,
	Pending = 2,
	Error = 3,
	Offline = 4,
	Muted = 5,
	SectionBackground = 6,
	KeyFill = 7,
	StillKeyFill = 8,
	KeyOutline = 9,
	FrameMark = 10,
	Voiceover = 11,
	VoiceoverOverflow = 12,
	Highlight = 13,
	Black = 14,
};

class ZIZEVAEDITOR_API FZizevaStyle
{
public:
	/** Builds and registers the set; nothing when it exists, or when the plugin "Zizeva" is not found. */
	static void Initialize();
	/** Unregisters and releases the set, when there is one. */
	static void Shutdown();

	/** The registered set (an empty, unregistered set of the same name when none was built). */
	static const ISlateStyle& Get();
	static FName GetStyleSetName();

	/** <content root>/Icons/<name>.svg */
	static FString IconPath(const FString& ContentRoot, const FString& IconName);
	/** "Zizeva.Icon.<name>" at 20 and its ".Small" twin at 16, white, from the icon's own file. */
	static void AddIcon(FSlateStyleSet& Style, const FString& ContentRoot, const FString& IconName);
	/** The brush at 20 and its ".Small" twin at 16 from the glyph file, with the tint. */
	static void AddGlyph(FSlateStyleSet& Style, const FString& ContentRoot, const FName& BrushName, const FLinearColor& Tint);

	static FLinearColor GetPaletteColor(EZizevaPaletteColor Color);

	/** The text's size in the font as Slate's renderer measures it; zero while no renderer runs (nothing is drawn then). */
	static FVector2D MeasureText(const FText& Text, const FSlateFontInfo& Font);
	/** The height of the font's tallest character as the renderer measures it; zero while no renderer runs. */
	static float MaxCharacterHeight(const FSlateFontInfo& Font);
	/** The colour the theme colour stands for now: its table value when it comes from the theme's table. */
	static FLinearColor ColorFromTable(const FSlateColor& Color);

	static FName StatusIconName(EZizevaSessionState State);
	static FLinearColor StateTint(EZizevaSessionState State);
	/** Signed out over error over syncing over reconnecting over linked; reconnecting counts only while linked. */
	static EZizevaSessionState SessionStateFrom(bool bSignedIn, bool bLinked, bool bSyncing, bool bError, bool bReconnecting);
	/** The state of the running editor, from the holder's services (null holder: signed out). */
	static EZizevaSessionState CurrentSessionState(const FZizevaEditorServices* Services);

private:
	static TSharedPtr<FSlateStyleSet> StyleInstance;
};
