/*
 * Builds and registers the editor's Slate brushes, and turns session state into icon names, tints
 * and palette colours. Initialize fills one shared style set, which Get hands out until Shutdown
 * releases it; before, after or without that set, Get falls back to an empty one. The status
 * brushes are registered under the names StatusIconName returns, so a state found by
 * CurrentSessionState leads straight to its brush. The palette, state and text measuring functions
 * do not touch the set and work without Initialize.
 */
#include "ZizevaStyle.h"

#include "Brushes/SlateImageBrush.h"
#include "Fonts/FontMeasure.h"
#include "Framework/Application/SlateApplication.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "Rendering/SlateRenderer.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/StyleColors.h"
#include "Styling/WidgetStyle.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

// Null until Initialize succeeds and again after Shutdown; Initialize, Shutdown and Get all branch
// on this.
TSharedPtr<FSlateStyleSet> FZizevaStyle::StyleInstance;

namespace
{
	const FVector2D Icon20(20.0, 20.0);
	const FVector2D Icon16(16.0, 16.0);

	/** The icons every part of the editor looks up as "Zizeva.Icon.<name>", in registration order. */
	const TCHAR* const IconNames[] = {
		TEXT("Send"),
		TEXT("OpenInZizeva"),
		TEXT("Key"),
		TEXT("AddMarker"),
		TEXT("AddKey"),
		TEXT("Scene"),
		TEXT("Sequence"),
		TEXT("RenderClip"),
		TEXT("Passes"),
		TEXT("ObjectIds"),
		TEXT("Link"),
		TEXT("Unlink"),
		TEXT("Suggest"),
		TEXT("Voiceover"),
		TEXT("Reconcile"),
		TEXT("Still"),
	};

	// The states that get their own tinted glyph. A new state needs an entry here and a case in
	// both StatusIconName and StateTint, or it is shown as signed out in the muted colour.
	const EZizevaSessionState StatusStates[] = {
		EZizevaSessionState::SignedOut,
		EZizevaSessionState::Linked,
		EZizevaSessionState::Syncing,
		EZizevaSessionState::Error,
		EZizevaSessionState::Reconnecting,
	};

	// Names the 16-pixel version of a brush: "Zizeva.Icon.Send" gives "Zizeva.Icon.Send.Small".
	FName SmallTwin(const FName& BrushName)
	{
		return FName(*(BrushName.ToString() + TEXT(".Small")));
	}

	FSlateVectorImageBrush* VectorBrush(const FString& File, const FVector2D& Size, const FLinearColor& Tint)
	{
		// The caller passes the raw pointer to FSlateStyleSet::Set, and the style set then owns
		// and deletes the brush.
		return new FSlateVectorImageBrush(File, Size, FSlateColor(Tint));
	}
}

void FZizevaStyle::Initialize()
{
	// A second call must not replace a set that is registered and whose brushes widgets may hold
	// by pointer.
	if (StyleInstance.IsValid())
	{
		return;
	}
	const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Zizeva"));
	if (!Plugin.IsValid())
	{
		// Nothing has been assigned yet, so a later call can try again once the plugin is found.
		return;
	}
	const FString ContentRoot = FPaths::Combine(Plugin->GetBaseDir(), TEXT("Resources"));
	StyleInstance = MakeShared<FSlateStyleSet>(GetStyleSetName());
	FSlateStyleSet& Style = *StyleInstance;
	Style.SetContentRoot(ContentRoot);

	const FString Glyph = IconPath(ContentRoot, TEXT("Glyph"));
	const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
	// White leaves the artwork's own colours unchanged, since the tint multiplies them.
	Style.Set(FName(TEXT("Zizeva.Icon")), VectorBrush(Glyph, Icon20, White));
	Style.Set(FName(TEXT("Zizeva.Icon.Small")), VectorBrush(Glyph, Icon16, White));
	Style.Set(FName(TEXT("Zizeva.Icon.Track")), VectorBrush(Glyph, Icon16, White));

	for (const EZizevaSessionState State : StatusStates)
	{
		// The name and the tint come from the same state, and the tint is resolved now and stored
		// in the brush as a fixed colour.
		AddGlyph(Style, ContentRoot, StatusIconName(State), StateTint(State));
	}

	// RootToContentDir puts the content root in front, so SetContentRoot has to run earlier; the
	// file is Dot16.png directly under Resources, not in Icons.
	Style.Set(FName(TEXT("Zizeva.Dot")), new FSlateImageBrush(Style.RootToContentDir(TEXT("Dot16"), TEXT(".png")), Icon16));

	for (const TCHAR* Name : IconNames)
	{
		AddIcon(Style, ContentRoot, Name);
	}

	// Registered last, so the set is complete by the time others can find it by name.
	FSlateStyleRegistry::RegisterSlateStyle(Style);
}

void FZizevaStyle::Shutdown()
{
	if (StyleInstance.IsValid())
	{
		// The registry holds only a reference to the set, so it has to let go before Reset can
		// destroy it.
		FSlateStyleRegistry::UnRegisterSlateStyle(*StyleInstance);
		StyleInstance.Reset();
	}
}

const ISlateStyle& FZizevaStyle::Get()
{
	if (StyleInstance.IsValid())
	{
		return *StyleInstance;
	}
	// Without the plugin's resources no set was built: lookups find nothing instead of failing.
	static const FSlateStyleSet EmptyStyle(GetStyleSetName());
	return EmptyStyle;
}

FName FZizevaStyle::GetStyleSetName()
{
	static const FName StyleSetName(TEXT("ZizevaStyle"));
	return StyleSetName;
}

// With the root ".../Resources" and the name "Send" this gives ".../Resources/Icons/Send.svg".
FString FZizevaStyle::IconPath(const FString& ContentRoot, const FString& IconName)
{
	return FPaths::Combine(ContentRoot, TEXT("Icons"), IconName + TEXT(".svg"));
}

void FZizevaStyle::AddIcon(FSlateStyleSet& Style, const FString& ContentRoot, const FString& IconName)
{
	const FName BrushName(*(TEXT("Zizeva.Icon.") + IconName));
	const FString File = IconPath(ContentRoot, IconName);
	const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
	Style.Set(BrushName, VectorBrush(File, Icon20, White));
	Style.Set(SmallTwin(BrushName), VectorBrush(File, Icon16, White));
}

// Unlike AddIcon, every brush made here draws the same Glyph file, so states differ by tint alone.
void FZizevaStyle::AddGlyph(FSlateStyleSet& Style, const FString& ContentRoot, const FName& BrushName, const FLinearColor& Tint)
{
	const FString File = IconPath(ContentRoot, TEXT("Glyph"));
	Style.Set(BrushName, VectorBrush(File, Icon20, Tint));
	Style.Set(SmallTwin(BrushName), VectorBrush(File, Icon16, Tint));
}

namespace
{
	/** The measure of the running renderer, or null. */
	TSharedPtr<FSlateFontMeasure> RendererFontMeasure()
	{
		// FSlateApplication::Get may only be called once Slate is initialized, so that is tested
		// first; a run without Slate yields null.
		const FSlateRenderer* Renderer = FSlateApplication::IsInitialized() ? FSlateApplication::Get().GetRenderer() : nullptr;
		return Renderer != nullptr ? TSharedPtr<FSlateFontMeasure>(Renderer->GetFontMeasureService()) : TSharedPtr<FSlateFontMeasure>();
	}
}

// Measures at font scale 1, so callers drawing at another scale must allow for it. The size is
// zero when no renderer exists, which looks the same as empty text.
FVector2D FZizevaStyle::MeasureText(const FText& Text, const FSlateFontInfo& Font)
{
	const TSharedPtr<FSlateFontMeasure> Measure = RendererFontMeasure();
	return Measure.IsValid() ? FVector2D(Measure->Measure(Text, Font, 1.0f)) : FVector2D::ZeroVector;
}

float FZizevaStyle::MaxCharacterHeight(const FSlateFontInfo& Font)
{
	const TSharedPtr<FSlateFontMeasure> Measure = RendererFontMeasure();
	return Measure.IsValid() ? float(Measure->GetMaxCharacterHeight(Font, 1.0f)) : 0.0f;
}

FLinearColor FZizevaStyle::GetPaletteColor(EZizevaPaletteColor Color)
{
	switch (Color)
	{
	case EZizevaPaletteColor::Accent: return FLinearColor(0.29f, 0.56f, 0.93f, 1.0f);
	case EZizevaPaletteColor::Synced: return ColorFromTable(FStyleColors::Success);
	case EZizevaPaletteColor::Pending: return ColorFromTable(FStyleColors::Warning);
	case EZizevaPaletteColor::Error: return ColorFromTable(FStyleColors::Error);
	case EZizevaPaletteColor::Offline: return FLinearColor(0.55f, 0.52f, 0.88f, 1.0f);
	case EZizevaPaletteColor::Muted: return FLinearColor(0.55f, 0.55f, 0.55f, 1.0f);
	case EZizevaPaletteColor::SectionBackground: return FLinearColor(0.2f, 0.2f, 0.22f, 0.95f);
	case EZizevaPaletteColor::KeyFill: return FLinearColor(0.1f, 0.1f, 0.1f, 0.85f);
	case EZizevaPaletteColor::StillKeyFill: return FLinearColor(1.0f, 0.75f, 0.2f, 1.0f);
	case EZizevaPaletteColor::KeyOutline: return FLinearColor(1.0f, 1.0f, 1.0f, 0.95f);
	case EZizevaPaletteColor::FrameMark: return FLinearColor(1.0f, 0.55f, 0.15f, 0.9f);
	case EZizevaPaletteColor::Voiceover: return FLinearColor(1.0f, 1.0f, 1.0f, 0.35f);
	case EZizevaPaletteColor::VoiceoverOverflow:
	{
		// Derived from Error, so it follows the theme's error colour and differs only in its 0.7
		// opacity.
		FLinearColor Overflow = GetPaletteColor(EZizevaPaletteColor::Error);
		Overflow.A = 0.7f;
		return Overflow;
	}
	case EZizevaPaletteColor::Highlight: return FLinearColor(1.0f, 0.8f, 0.2f, 1.0f);
	case EZizevaPaletteColor::Black: return FLinearColor::Black;
	}
	// Reached only by a value without a case above.
	return FLinearColor::White;
}

FLinearColor FZizevaStyle::ColorFromTable(const FSlateColor& Color)
{
	if (Color.GetColorUseRule() == ESlateColorStylingMode::UseColor_ColorTable)
	{
		// A colour table entry is looked up in the current theme at each call, so callers that
		// want to follow theme changes should ask again rather than keep the result.
		return Color.GetColor(FWidgetStyle());
	}
	return Color.GetSpecifiedColor();
}

FName FZizevaStyle::StatusIconName(EZizevaSessionState State)
{
	switch (State)
	{
	case EZizevaSessionState::Linked: return FName(TEXT("Zizeva.Icon.Linked"));
	case EZizevaSessionState::Syncing: return FName(TEXT("Zizeva.Icon.Syncing"));
	case EZizevaSessionState::Error: return FName(TEXT("Zizeva.Icon.Error"));
	case EZizevaSessionState::Reconnecting: return FName(TEXT("Zizeva.Icon.Reconnecting"));
	default: return FName(TEXT("Zizeva.Icon.SignedOut"));
	}
}

FLinearColor FZizevaStyle::StateTint(EZizevaSessionState State)
{
	switch (State)
	{
	case EZizevaSessionState::Linked: return GetPaletteColor(EZizevaPaletteColor::Accent);
	case EZizevaSessionState::Syncing: return GetPaletteColor(EZizevaPaletteColor::Pending);
	case EZizevaSessionState::Error: return GetPaletteColor(EZizevaPaletteColor::Error);
	case EZizevaSessionState::Reconnecting: return GetPaletteColor(EZizevaPaletteColor::Offline);
	default: return GetPaletteColor(EZizevaPaletteColor::Muted);
	}
}

// The order of the tests is the priority: signed out, error, syncing, then the link. Signed in,
// linked, syncing and reconnecting together give Syncing; without the syncing flag they give
// Reconnecting. Reconnecting counts only while linked, and a signed-in session with no link, error
// or sync is reported as SignedOut.
EZizevaSessionState FZizevaStyle::SessionStateFrom(bool bSignedIn, bool bLinked, bool bSyncing, bool bError, bool bReconnecting)
{
	if (!bSignedIn)
	{
		return EZizevaSessionState::SignedOut;
	}
	if (bError)
	{
		return EZizevaSessionState::Error;
	}
	if (bSyncing)
	{
		return EZizevaSessionState::Syncing;
	}
	if (bLinked)
	{
		return bReconnecting ? EZizevaSessionState::Reconnecting : EZizevaSessionState::Linked;
	}
	return EZizevaSessionState::SignedOut;
}

// Each service may be absent: no session counts as signed out, no sync service as idle, no link
// service as not linked.
EZizevaSessionState FZizevaStyle::CurrentSessionState(const FZizevaEditorServices* Services)
{
	if (Services == nullptr)
	{
		return EZizevaSessionState::SignedOut;
	}
	const bool bSignedIn = Services->Session.IsValid() && Services->Session->HasTokens();
	const EZizevaSyncState SyncState = Services->Sync.IsValid() ? Services->Sync->GetState() : EZizevaSyncState::Idle;
	const bool bError = SyncState == EZizevaSyncState::Error;
	// A sync warning is shown as syncing, not as an error.
	const bool bSyncing = SyncState == EZizevaSyncState::Syncing || SyncState == EZizevaSyncState::Warning;
	const bool bLinked = Services->Link.IsValid() && Services->Link->IsLinked();
	// Without a realtime service there is no connection to wait for, so a linked session stays
	// Linked.
	const bool bReconnecting = Services->Realtime.IsValid() && !Services->Realtime->IsConnected();
	return SessionStateFrom(bSignedIn, bLinked, bSyncing, bError, bReconnecting);
}
