// The style set: every brush with its small twin, their sizes and files on disk; the palette against the
// theme; the status icon, tint and session state tables; the state of a running editor.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Brushes/SlateImageBrush.h"
#include "HAL/FileManager.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/StyleColors.h"
#include "Styling/WidgetStyle.h"
#include "ZizevaLink.h"
#include "ZizevaStyle.h"

using namespace ZizevaShellTest;

namespace
{
	using EState = EZizevaSessionState;
	using EColor = EZizevaPaletteColor;

	FLinearColor Table(const FSlateColor& Color)
	{
		return Color.GetColor(FWidgetStyle());
	}

	bool SameColor(const FLinearColor& A, const FLinearColor& B)
	{
		return A.Equals(B, 1e-4f);
	}
}

TEST_F(FEditorShellTest, TheStyleSetHoldsEveryBrushWithItsSmallTwinAndItsFile)
{
	FZizevaStyle::Initialize();
	const ISlateStyle* Style = FSlateStyleRegistry::FindSlateStyle(FName(TEXT("ZizevaStyle")));
	ASSERT_NE(Style, nullptr);
	EXPECT_EQ(&FZizevaStyle::Get(), Style);
	const FString Root = FString(TEXT(ZIZEVA_SOURCE_DIR)) / TEXT("Resources");

	struct FBrushRow
	{
		FString Name;
		FString File;
		FLinearColor Tint;
	};
	const FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
	const FString Glyph = Root / TEXT("Icons/Glyph.svg");
	TArray<FBrushRow> Rows = {
		{TEXT("Zizeva.Icon"), Glyph, White},
		{TEXT("Zizeva.Icon.Linked"), Glyph, FZizevaStyle::GetPaletteColor(EColor::Accent)},
		{TEXT("Zizeva.Icon.Error"), Glyph, FZizevaStyle::GetPaletteColor(EColor::Error)},
		{TEXT("Zizeva.Icon.SignedOut"), Glyph, FZizevaStyle::GetPaletteColor(EColor::Muted)},
		{TEXT("Zizeva.Icon.Syncing"), Glyph, FZizevaStyle::GetPaletteColor(EColor::Pending)},
		{TEXT("Zizeva.Icon.Reconnecting"), Glyph, FZizevaStyle::GetPaletteColor(EColor::Offline)},
	};
	for (const TCHAR* Name : {TEXT("Send"), TEXT("OpenInZizeva"), TEXT("Key"), TEXT("AddMarker"), TEXT("AddKey"), TEXT("Scene"), TEXT("Sequence"),
			 TEXT("RenderClip"), TEXT("Passes"), TEXT("ObjectIds"), TEXT("Link"), TEXT("Unlink"), TEXT("Suggest"), TEXT("Voiceover"), TEXT("Reconcile"), TEXT("Still")})
	{
		Rows.Add({FString(TEXT("Zizeva.Icon.")) + Name, Root / TEXT("Icons") / (FString(Name) + TEXT(".svg")), White});
	}
	for (const FBrushRow& Row : Rows)
	{
		SCOPED_TRACE(Str(Row.Name));
		const FSlateBrush* Normal = Style->GetBrush(FName(*Row.Name));
		const FSlateBrush* Small = Style->GetBrush(FName(*(Row.Name + TEXT(".Small"))));
		ASSERT_TRUE(Normal && Small);
		for (const TPair<const FSlateBrush*, double>& Sized : {TPair<const FSlateBrush*, double>(Normal, 20.0), TPair<const FSlateBrush*, double>(Small, 16.0)})
		{
			const FSlateBrush* Brush = Sized.Key;
			EXPECT_EQ(Brush->GetImageType(), ESlateBrushImageType::Vector);
			EXPECT_NEAR(Brush->GetImageSize().X, Sized.Value, 1e-4);
			EXPECT_NEAR(Brush->GetImageSize().Y, Sized.Value, 1e-4);
			EXPECT_EQ(Brush->GetResourceName().ToString(), Row.File);
			EXPECT_TRUE(SameColor(Brush->TintColor.GetSpecifiedColor(), Row.Tint));
		}
		EXPECT_TRUE(IFileManager::Get().FileExists(*Row.File));
	}

	const FSlateBrush* Track = Style->GetBrush(FName(TEXT("Zizeva.Icon.Track")));
	EXPECT_NEAR(Track->GetImageSize().X, 16.0, 1e-4);
	EXPECT_EQ(Track->GetResourceName().ToString(), Glyph);
	const FSlateBrush* Dot = Style->GetBrush(FName(TEXT("Zizeva.Dot")));
	EXPECT_EQ(Dot->GetImageType(), ESlateBrushImageType::FullColor);
	EXPECT_NEAR(Dot->GetImageSize().X, 16.0, 1e-4);
	EXPECT_EQ(Dot->GetResourceName().ToString(), Root / TEXT("Dot16.png"));
	EXPECT_TRUE(IFileManager::Get().FileExists(*(Root / TEXT("Dot16.png"))));
	EXPECT_TRUE(static_cast<const FSlateStyleSet*>(Style)->GetMissingResources().IsEmpty());

	// A second start keeps the set; after the end a new one can be built.
	FZizevaStyle::Initialize();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("ZizevaStyle"))), Style);
	FZizevaStyle::Shutdown();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("ZizevaStyle"))), nullptr);
	FZizevaStyle::Shutdown();
}

TEST_F(FEditorShellTest, WithoutThePluginNoStyleSetIsBuilt)
{
	FStandInPlugins::RemoveAll();
	FZizevaStyle::Initialize();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FName(TEXT("ZizevaStyle"))), nullptr);
	EXPECT_EQ(FZizevaStyle::Get().GetStyleSetName(), FName(TEXT("ZizevaStyle")));
	EXPECT_EQ(FZizevaStyle::Get().GetOptionalBrush(FName(TEXT("Zizeva.Icon")), nullptr, nullptr), nullptr);
}

TEST_F(FEditorShellTest, ThePaletteFollowsTheTheme)
{
	struct FRow
	{
		EColor Color;
		FLinearColor Expected;
	};
	const FRow Rows[] = {
		{EColor::Accent, FLinearColor(0.29f, 0.56f, 0.93f, 1.0f)},
		{EColor::Synced, Table(FStyleColors::Success)},
		{EColor::Pending, Table(FStyleColors::Warning)},
		{EColor::Error, Table(FStyleColors::Error)},
		{EColor::Offline, FLinearColor(0.55f, 0.52f, 0.88f, 1.0f)},
		{EColor::Muted, FLinearColor(0.55f, 0.55f, 0.55f, 1.0f)},
		{EColor::SectionBackground, FLinearColor(0.2f, 0.2f, 0.22f, 0.95f)},
		{EColor::KeyFill, FLinearColor(0.1f, 0.1f, 0.1f, 0.85f)},
		{EColor::StillKeyFill, FLinearColor(1.0f, 0.75f, 0.2f, 1.0f)},
		{EColor::KeyOutline, FLinearColor(1.0f, 1.0f, 1.0f, 0.95f)},
		{EColor::FrameMark, FLinearColor(1.0f, 0.55f, 0.15f, 0.9f)},
		{EColor::Voiceover, FLinearColor(1.0f, 1.0f, 1.0f, 0.35f)},
		{EColor::Highlight, FLinearColor(1.0f, 0.8f, 0.2f, 1.0f)},
		{EColor::Black, FLinearColor::Black},
		{EColor(200), FLinearColor::White},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(int32(Row.Color));
		EXPECT_TRUE(SameColor(FZizevaStyle::GetPaletteColor(Row.Color), Row.Expected));
	}
	const FLinearColor Overflow = FZizevaStyle::GetPaletteColor(EColor::VoiceoverOverflow);
	const FLinearColor Error = FZizevaStyle::GetPaletteColor(EColor::Error);
	EXPECT_TRUE(SameColor(FLinearColor(Overflow.R, Overflow.G, Overflow.B, 1.0f), FLinearColor(Error.R, Error.G, Error.B, 1.0f)));
	EXPECT_FLOAT_EQ(Overflow.A, 0.7f);

	// A theme change shows at the next call; a colour of the theme's table is read, a given one is kept.
	const FLinearColor Red(0.9f, 0.1f, 0.1f, 1.0f);
	FStandInSlateStyle::SetStyleColor(EStyleColor::Error, Red);
	EXPECT_TRUE(SameColor(FZizevaStyle::GetPaletteColor(EColor::Error), Red));
	EXPECT_TRUE(SameColor(FZizevaStyle::ColorFromTable(FStyleColors::Error), Red));
	EXPECT_TRUE(SameColor(FZizevaStyle::ColorFromTable(FSlateColor(FLinearColor(0.1f, 0.2f, 0.3f, 0.4f))), FLinearColor(0.1f, 0.2f, 0.3f, 0.4f)));
}

TEST_F(FEditorShellTest, EachSessionStateHasItsIconAndTint)
{
	struct FRow
	{
		EState State;
		const TCHAR* Icon;
		EColor Tint;
	};
	const FRow Rows[] = {
		{EState::SignedOut, TEXT("Zizeva.Icon.SignedOut"), EColor::Muted},
		{EState::Linked, TEXT("Zizeva.Icon.Linked"), EColor::Accent},
		{EState::Syncing, TEXT("Zizeva.Icon.Syncing"), EColor::Pending},
		{EState::Error, TEXT("Zizeva.Icon.Error"), EColor::Error},
		{EState::Reconnecting, TEXT("Zizeva.Icon.Reconnecting"), EColor::Offline},
		{EState(77), TEXT("Zizeva.Icon.SignedOut"), EColor::Muted},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(int32(Row.State));
		EXPECT_EQ(FZizevaStyle::StatusIconName(Row.State), FName(Row.Icon));
		EXPECT_TRUE(SameColor(FZizevaStyle::StateTint(Row.State), FZizevaStyle::GetPaletteColor(Row.Tint)));
	}
	// The tints tell the states apart.
	const TPair<EState, EState> Distinct[] = {{EState::Linked, EState::Error}, {EState::Syncing, EState::Linked}, {EState::SignedOut, EState::Linked},
		{EState::Reconnecting, EState::Linked}, {EState::Reconnecting, EState::Syncing}};
	for (const TPair<EState, EState>& Pair : Distinct)
	{
		EXPECT_FALSE(SameColor(FZizevaStyle::StateTint(Pair.Key), FZizevaStyle::StateTint(Pair.Value))) << int32(Pair.Key) << " " << int32(Pair.Value);
	}
}

TEST_F(FEditorShellTest, TheSessionStateFollowsItsPrecedence)
{
	struct FRow
	{
		const char* Name;
		bool bSignedIn, bLinked, bSyncing, bError, bReconnecting;
		EState Expected;
	};
	const FRow Rows[] = {
		{"signed out over everything", false, true, true, true, true, EState::SignedOut},
		{"error over syncing", true, true, true, true, false, EState::Error},
		{"syncing over linked", true, true, true, false, false, EState::Syncing},
		{"linked", true, true, false, false, false, EState::Linked},
		{"signed in, nothing linked", true, false, false, false, false, EState::SignedOut},
		{"linked, realtime down", true, true, false, false, true, EState::Reconnecting},
		{"syncing, realtime down", true, true, true, false, true, EState::Syncing},
		{"error, realtime down", true, true, false, true, true, EState::Error},
		{"realtime down without a link", true, false, false, false, true, EState::SignedOut},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		EXPECT_EQ(FZizevaStyle::SessionStateFrom(Row.bSignedIn, Row.bLinked, Row.bSyncing, Row.bError, Row.bReconnecting), Row.Expected);
	}
}

TEST_F(FEditorShellTest, TheRunningEditorsStateComesFromItsServices)
{
	EXPECT_EQ(FZizevaStyle::CurrentSessionState(nullptr), EState::SignedOut);
	FZizevaEditorServices Empty;
	EXPECT_EQ(FZizevaStyle::CurrentSessionState(&Empty), EState::SignedOut) << "no services: signed out";

	StartModule();
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	EXPECT_EQ(FZizevaStyle::CurrentSessionState(Services.Get()), EState::SignedOut);
	Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
	EXPECT_EQ(FZizevaStyle::CurrentSessionState(Services.Get()), EState::SignedOut) << "signed in, nothing linked";
	Services->Link->SetLink(TEXT("p1"), TEXT("/Game/Seq.Seq"), TEXT("0EEAC46C-BFF6-5546-9E10-2A3DE21F1D2B"), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(FZizevaStyle::CurrentSessionState(Services.Get()), EState::Reconnecting) << "the realtime channel is not connected here";

	// Without a realtime channel it counts as connected.
	Services->Realtime.Reset();
	EXPECT_EQ(FZizevaStyle::CurrentSessionState(Services.Get()), EState::Linked);
}
