// The editor automation functions as a public build compiles them. This one translation unit compiles the
// automation source with the public-build definition; everything else comes from the internal build of the
// module, so the test costs one small compile instead of a second build of the editor module.
#undef ZIZEVA_PUBLIC_BUILD
#define ZIZEVA_PUBLIC_BUILD 1
#include "Library/ZizevaEditorLibraryAutomation.cpp"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/FileManager.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/SWindow.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	std::string Str(const FVector4& Rect)
	{
		return "(" + std::to_string(Rect.X) + "," + std::to_string(Rect.Y) + "," + std::to_string(Rect.Z) + "," + std::to_string(Rect.W) + ")";
	}
}

TEST(ZizevaEditorLibraryAutomationPublicBuild, EveryFunctionWarnsAndFailsWithoutTouchingAnything)
{
	// An editor every function could act on: a captured main window, a dialog the library opened, a tagged nothing.
	FStandInSlate::Initialize();
	const TSharedRef<SWindow> Main = SNew(SWindow).ScreenPosition(FVector2D(10.0, 20.0)).ClientSize(FVector2D(2.0, 2.0));
	FSlateApplication::Get().AddWindow(Main);
	FGlobalTabmanager::Get()->SetRootWindow(Main);
	TArray<FColor> Pixels;
	Pixels.Init(FColor(1, 2, 3, 255), 4);
	FStandInSlate::SetWindowPixels(Main, FIntPoint(2, 2), Pixels);
	const TSharedRef<SWindow> Dialog = SNew(SWindow).ClientSize(FVector2D(1.0, 1.0));
	FSlateApplication::Get().AddWindowAsNativeChild(Dialog, Main);
	ZizevaEditorLibrary::FZizevaOpenedPopup Opened;
	Opened.Window = Dialog;
	ZizevaEditorLibrary::OpenedPopups().Add(Opened);
	const int32 Generation = ZizevaEditorLibrary::DismissGeneration();
	ZizevaTest::FTempDir Dir;
	const FString Path = Dir.File(TEXT("editor.png"));

	const FString Zero = FString(UTF8_TO_TCHAR(Str(FVector4(0.0, 0.0, 0.0, 0.0)).c_str()));
	struct FCase
	{
		const TCHAR* Name;
		TFunction<FString()> Call;
		FString Failure;
	};
	const auto Rect = [](const FVector4& Value) { return FString(UTF8_TO_TCHAR(Str(Value).c_str())); };
	const FCase Cases[] = {
		{TEXT("GetMainWindowScreenRect"), [&] { return Rect(UZizevaEditorLibrary::GetMainWindowScreenRect()); }, Zero},
		{TEXT("GetWidgetScreenRect"), [&] { return Rect(UZizevaEditorLibrary::GetWidgetScreenRect(FName(TEXT("ZizevaSession")))); }, Zero},
		{TEXT("ListWidgetTags"), [] { return FString::FromInt(UZizevaEditorLibrary::ListWidgetTags().Num()); }, TEXT("0")},
		{TEXT("OpenMenu"), [] { return FString(UZizevaEditorLibrary::OpenMenu(FName(TEXT("session"))) ? TEXT("true") : TEXT("false")); }, TEXT("false")},
		{TEXT("OpenDialog"), [] { return FString(UZizevaEditorLibrary::OpenDialog(FName(TEXT("create_project"))) ? TEXT("true") : TEXT("false")); }, TEXT("false")},
		{TEXT("GetPopupScreenRect"), [&] { return Rect(UZizevaEditorLibrary::GetPopupScreenRect()); }, Zero},
		{TEXT("DismissAll"), [] { UZizevaEditorLibrary::DismissAll(); return FString(); }, FString()},
		{TEXT("CaptureEditor"), [&] { return Rect(UZizevaEditorLibrary::CaptureEditor(Path)); }, Zero},
		{TEXT("BeginSignInForAutomation"), [] { return UZizevaEditorLibrary::BeginSignInForAutomation(); }, FString()},
	};
	FStandInLogCapture Log;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Name));
		Log.Clear();
		EXPECT_EQ(Str(Case.Call()), Str(Case.Failure));
		const TArray<FStandInLogLine> Lines = Log.GetLines(FName(TEXT("LogZizevaScripting")));
		ASSERT_EQ(Lines.Num(), 1);
		EXPECT_EQ(Lines[0].Verbosity, ELogVerbosity::Warning);
		EXPECT_EQ(Str(Lines[0].Text), Str(Case.Name) + " is an internal automation function and is not available in this build.");
	}

	// Nothing moved: the dialog stays open and listed, nothing was dismissed, opened or written.
	FSlateApplication::Get().Tick();
	EXPECT_FALSE(Dialog->IsBeingDestroyed());
	ASSERT_EQ(ZizevaEditorLibrary::OpenedPopups().Num(), 1);
	EXPECT_EQ(ZizevaEditorLibrary::OpenedPopups()[0].Window.Pin(), Dialog);
	EXPECT_EQ(ZizevaEditorLibrary::DismissGeneration(), Generation);
	EXPECT_EQ(FStandInSlate::GetPushedMenus().Num(), 0);
	EXPECT_FALSE(IFileManager::Get().FileExists(*Path));

	ZizevaEditorLibrary::OpenedPopups().Reset();
	FStandInSlate::ResetTabManager();
	FStandInSlate::Shutdown();
}
