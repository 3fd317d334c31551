// The scripting library's picture of the editor, headless: the main window's pixels with the menus, tooltips,
// toasts and library-opened dialogs of the application drawn over them where they stand on screen, written as a
// PNG that libpng reads back; other windows left out; the failures that write no file.

// A public build has none of these functions; the public-build suite checks that they refuse.
#if !ZIZEVA_PUBLIC_BUILD
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInSlate.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "ZizevaEditorLibrary.h"
#include "Library/ZizevaEditorLibraryAutomation.h"
#include "Library/ZizevaEditorLibraryTestSupport.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

namespace
{
	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	std::string Str(const FColor& Color)
	{
		return "(" + std::to_string(Color.B) + "," + std::to_string(Color.G) + "," + std::to_string(Color.R) + "," + std::to_string(Color.A) + ")";
	}

	std::string Str(const FVector4& Rect)
	{
		return "(" + std::to_string(Rect.X) + "," + std::to_string(Rect.Y) + "," + std::to_string(Rect.Z) + "," + std::to_string(Rect.W) + ")";
	}

	/** A PNG file decoded by libpng into blue, green, red, alpha pixels; empty when it does not decode. */
	std::vector<FColor> DecodePng(const FString& Path, FIntPoint& OutSize)
	{
		TArray<uint8> Bytes;
		if (!FFileHelper::LoadFileToArray(Bytes, *Path))
		{
			return {};
		}
		png_image Image{};
		Image.version = PNG_IMAGE_VERSION;
		if (!png_image_begin_read_from_memory(&Image, Bytes.GetData(), size_t(Bytes.Num())))
		{
			return {};
		}
		Image.format = PNG_FORMAT_BGRA;
		std::vector<FColor> Pixels(size_t(Image.width) * Image.height);
		if (!png_image_finish_read(&Image, nullptr, Pixels.data(), 0, nullptr))
		{
			return {};
		}
		OutSize = FIntPoint(int32(Image.width), int32(Image.height));
		return Pixels;
	}

	TArray<FColor> Filled(FIntPoint Size, FColor Color)
	{
		TArray<FColor> Pixels;
		Pixels.Init(Color, Size.X * Size.Y);
		return Pixels;
	}

	class ZizevaEditorLibraryAutomationPicture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInSlate::Initialize();
			Main = SNew(SWindow).ScreenPosition(FVector2D(100.0, 50.0)).ClientSize(FVector2D(MainSize.X, MainSize.Y));
			FSlateApplication::Get().AddWindow(Main.ToSharedRef());
			FGlobalTabmanager::Get()->SetRootWindow(Main.ToSharedRef());
			// Slate draws the main window with alpha that means nothing on screen; the picture is opaque.
			FStandInSlate::SetWindowPixels(Main.ToSharedRef(), MainSize, Filled(MainSize, FColor(10, 20, 30, 7)));
			Path = Dir.File(TEXT("editor.png"));
			Log.Clear();
		}

		void TearDown() override
		{
			ZizevaEditorLibrary::OpenedPopups().Reset();
			FStandInSlate::ResetTabManager();
			FStandInSlate::Shutdown();
		}

		/** A window shown by the application (a child of the main window unless bTopLevel) with its pixels. */
		TSharedRef<SWindow> Show(EWindowType Type, bool bPopup, FVector2D Position, FIntPoint Size, const TArray<FColor>& Pixels,
			EWindowTransparency Transparency = EWindowTransparency::None, float Opacity = 1.0f, bool bTopLevel = false)
		{
			const TSharedRef<SWindow> Window = SNew(SWindow)
				.Type(Type)
				.IsPopupWindow(bPopup)
				.ScreenPosition(Position)
				.ClientSize(FVector2D(Size.X, Size.Y))
				.SupportsTransparency(Transparency)
				.InitialOpacity(Opacity);
			if (bTopLevel)
			{
				FSlateApplication::Get().AddWindow(Window);
			}
			else
			{
				FSlateApplication::Get().AddWindowAsNativeChild(Window, Main.ToSharedRef());
			}
			if (Pixels.Num() > 0)
			{
				FStandInSlate::SetWindowPixels(Window, Size, Pixels);
			}
			return Window;
		}

		/** The warnings of the library since the last call, joined by " | ". */
		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		/** The files in the test's folder. */
		TArray<FString> Files() const
		{
			TArray<FString> Found;
			IFileManager::Get().FindFiles(Found, *Dir.GetPath(), nullptr);
			return Found;
		}

		const FIntPoint MainSize = FIntPoint(8, 4);
		TSharedPtr<SWindow> Main;
		TSharedPtr<SWindow> Kept;
		ZizevaTest::FTempDir Dir;
		FString Path;
		FStandInLogCapture Log;
	};
}

TEST_F(ZizevaEditorLibraryAutomationPicture, PopupsAreDrawnAtTheirPlacesAndOtherWindowsLeftOut)
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("an older picture"), *Path));

	struct FCase
	{
		const char* What;
		EWindowType Type;
		bool bPopup;
		FVector2D Position;
		FIntPoint Size;
		FColor Color;
		bool bDrawn;
		/** Where its pixels land in the picture. */
		FIntPoint At;
	};
	const FColor Tooltip(1, 2, 3, 255), Toast(40, 50, 60, 255), Menu(200, 201, 202, 255), Other(99, 99, 99, 255);
	const FCase Cases[] = {
		{"a tooltip", EWindowType::ToolTip, true, FVector2D(101.0, 51.0), FIntPoint(2, 2), Tooltip, true, FIntPoint(1, 1)},
		{"a toast in front of the tooltip's corner", EWindowType::Notification, true, FVector2D(102.0, 52.0), FIntPoint(1, 1), Toast, true, FIntPoint(2, 2)},
		{"a toast half a pixel off (rounds up)", EWindowType::Notification, true, FVector2D(104.5, 52.4), FIntPoint(3, 1), Toast, true, FIntPoint(5, 2)},
		{"a menu hanging off the left and bottom edges (clipped)", EWindowType::Menu, true, FVector2D(98.0, 53.0), FIntPoint(3, 2), Menu, true, FIntPoint(-2, 3)},
		{"a floating tab", EWindowType::Normal, false, FVector2D(100.0, 50.0), FIntPoint(8, 4), Other, false, FIntPoint()},
		{"a menu over the tab", EWindowType::Menu, true, FVector2D(106.0, 50.0), FIntPoint(1, 1), Menu, true, FIntPoint(6, 0)},
	};
	for (const FCase& Case : Cases)
	{
		// Regular windows here are top-level ones, as a floating tab is.
		Show(Case.Type, Case.bPopup, Case.Position, Case.Size, Filled(Case.Size, Case.Color), EWindowTransparency::None, 1.0f, !Case.bPopup);
	}
	// Left out without a word: a minimised tooltip, a transparent toast, a hidden menu, a toast that gives no
	// screenshot, and a dialog nobody asked the library to open.
	Show(EWindowType::ToolTip, true, FVector2D(100.0, 50.0), MainSize, Filled(MainSize, Other))->Minimize();
	Show(EWindowType::Notification, true, FVector2D(100.0, 50.0), MainSize, Filled(MainSize, Other), EWindowTransparency::PerWindow, 0.0f);
	Show(EWindowType::Menu, true, FVector2D(100.0, 50.0), MainSize, Filled(MainSize, Other))->HideWindow();
	Show(EWindowType::Notification, true, FVector2D(100.0, 50.0), MainSize, TArray<FColor>());
	Show(EWindowType::Normal, false, FVector2D(100.0, 50.0), MainSize, Filled(MainSize, Other));

	const FVector4 Rect = UZizevaEditorLibrary::CaptureEditor(Path);
	EXPECT_EQ(Str(Rect), Str(FVector4(100.0, 50.0, 108.0, 54.0)));
	EXPECT_EQ(Warnings(), "");

	std::vector<FColor> Expected(size_t(MainSize.X) * MainSize.Y, FColor(10, 20, 30, 255));
	for (const FCase& Case : Cases)
	{
		for (int32 Y = FMath::Max(Case.At.Y, 0); Case.bDrawn && Y < FMath::Min(Case.At.Y + Case.Size.Y, MainSize.Y); ++Y)
		{
			for (int32 X = FMath::Max(Case.At.X, 0); X < FMath::Min(Case.At.X + Case.Size.X, MainSize.X); ++X)
			{
				Expected[size_t(Y) * MainSize.X + X] = Case.Color;
			}
		}
	}

	FIntPoint Size(0, 0);
	const std::vector<FColor> Pixels = DecodePng(Path, Size);
	ASSERT_EQ(Size, MainSize) << "the picture replaced the older file and has the main window's size";
	for (size_t Index = 0; Index < Expected.size(); ++Index)
	{
		EXPECT_EQ(Str(Pixels[Index]), Str(Expected[Index])) << "pixel " << Index % MainSize.X << "," << Index / MainSize.X;
	}
	EXPECT_EQ(Files().Num(), 1) << "no temporary file stays behind";
}

TEST_F(ZizevaEditorLibraryAutomationPicture, ADialogIsDrawnOnlyWhileTheLibraryListsIt)
{
	const FColor Dialog(7, 77, 177, 255);
	const TSharedRef<SWindow> Window = Show(EWindowType::Normal, false, FVector2D(102.0, 51.0), FIntPoint(2, 1), Filled(FIntPoint(2, 1), Dialog));
	FIntPoint Size(0, 0);

	ASSERT_NE(UZizevaEditorLibrary::CaptureEditor(Path).Z, 0.0);
	std::vector<FColor> Pixels = DecodePng(Path, Size);
	ASSERT_EQ(Size, MainSize);
	EXPECT_EQ(Str(Pixels[1 * MainSize.X + 2]), Str(FColor(10, 20, 30, 255))) << "a dialog the library did not open";

	// Registered the way the library registers the dialog window it opened.
	ZizevaEditorLibrary::FZizevaOpenedPopup Opened;
	Opened.Window = Window;
	ZizevaEditorLibrary::OpenedPopups().Add(Opened);
	ASSERT_NE(UZizevaEditorLibrary::CaptureEditor(Path).Z, 0.0);
	Pixels = DecodePng(Path, Size);
	ASSERT_EQ(Size, MainSize);
	EXPECT_EQ(Str(Pixels[1 * MainSize.X + 2]), Str(Dialog));
	EXPECT_EQ(Str(Pixels[1 * MainSize.X + 3]), Str(Dialog));
	EXPECT_EQ(Str(Pixels[1 * MainSize.X + 4]), Str(FColor(10, 20, 30, 255)));
	EXPECT_EQ(Warnings(), "");
}

TEST_F(ZizevaEditorLibraryAutomationPicture, TheMenuTheLibraryOpenedShowsUntilItIsDismissed)
{
	const TSharedRef<SComboButton> Button = SNew(SComboButton).MenuContent()[SNew(STextBlock).Text(FText::FromString(TEXT("Sign out")))];
	Button->AddMetadata(MakeShared<FTagMetaData>(FName(TEXT("ZizevaSession"))));
	Main->SetContent(Button);
	FStandInSlate::LayOut(Main.ToSharedRef(), FVector2D(MainSize.X, MainSize.Y), Main->GetPositionInScreen());
	ASSERT_TRUE(UZizevaEditorLibrary::OpenMenu(FName(TEXT("session"))));
	const TSharedPtr<SWindow> MenuWindow = Button->GetMenuWindow();
	ASSERT_TRUE(MenuWindow.IsValid() && MenuWindow != Main);
	const FColor Menu(250, 240, 230, 255);
	MenuWindow->MoveWindowTo(FVector2D(103.0, 52.0));
	FStandInSlate::SetWindowPixels(MenuWindow.ToSharedRef(), FIntPoint(2, 1), Filled(FIntPoint(2, 1), Menu));

	FIntPoint Size(0, 0);
	ASSERT_NE(UZizevaEditorLibrary::CaptureEditor(Path).Z, 0.0);
	std::vector<FColor> Pixels = DecodePng(Path, Size);
	ASSERT_EQ(Size, MainSize);
	EXPECT_EQ(Str(Pixels[2 * MainSize.X + 3]), Str(Menu));
	EXPECT_EQ(Str(Pixels[2 * MainSize.X + 4]), Str(Menu));

	UZizevaEditorLibrary::DismissAll();
	ASSERT_NE(UZizevaEditorLibrary::CaptureEditor(Path).Z, 0.0);
	Pixels = DecodePng(Path, Size);
	ASSERT_EQ(Size, MainSize);
	EXPECT_EQ(Str(Pixels[2 * MainSize.X + 3]), Str(FColor(10, 20, 30, 255)));
	EXPECT_EQ(Warnings(), "");
}

TEST_F(ZizevaEditorLibraryAutomationPicture, TranslucentWindowsBlendOverThePicture)
{
	// Each case is a one-pixel popup over its own pixel of the main window: p is the main window's value, w the
	// window's (already multiplied by its alpha a), o the window's opacity.
	struct FCase
	{
		double Opacity;
		EWindowTransparency Transparency;
		uint8 Alpha;
		uint8 W;
		uint8 P;
		uint8 Expected;
	};
	const FCase Cases[] = {
		{1.0, EWindowTransparency::None, 255, 200, 10, 200},
		{0.5, EWindowTransparency::PerWindow, 255, 200, 10, 105},
		{0.5, EWindowTransparency::PerWindow, 255, 200, 11, 106},	// 105.5: halves round up
		{1.0, EWindowTransparency::PerWindow, 0, 50, 99, 50},	// without per-pixel transparency the pixel's alpha is ignored
		{1.0, EWindowTransparency::PerPixel, 128, 100, 200, 200},	// 100 + (1 - 128/255) * 200 = 199.6
		{1.0, EWindowTransparency::PerPixel, 0, 0, 77, 77},	// a fully transparent pixel
		{0.5, EWindowTransparency::PerPixel, 255, 255, 0, 128},	// 127.5
		{1.0, EWindowTransparency::PerPixel, 0, 255, 255, 255},	// 510 clamps to 255
		{2.0, EWindowTransparency::PerWindow, 255, 0, 100, 0},	// -100 clamps to 0
	};
	const int32 Count = UE_ARRAY_COUNT(Cases);
	const FIntPoint Size(Count, 1);
	TArray<FColor> Background;
	for (const FCase& Case : Cases)
	{
		Background.Add(FColor(Case.P, Case.P, Case.P, 0));
	}
	FStandInSlate::SetWindowPixels(Main.ToSharedRef(), Size, Background);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FCase& Case = Cases[Index];
		Show(EWindowType::Menu, true, FVector2D(100.0 + Index, 50.0), FIntPoint(1, 1), {FColor(Case.W, Case.W, Case.W, Case.Alpha)}, Case.Transparency,
			float(Case.Opacity));
	}

	const FVector4 Rect = UZizevaEditorLibrary::CaptureEditor(Path);
	EXPECT_EQ(Str(Rect), Str(FVector4(100.0, 50.0, 100.0 + Count, 51.0)));
	FIntPoint Decoded(0, 0);
	const std::vector<FColor> Pixels = DecodePng(Path, Decoded);
	ASSERT_EQ(Decoded, Size);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FCase& Case = Cases[Index];
		EXPECT_EQ(Str(Pixels[Index]), Str(FColor(Case.Expected, Case.Expected, Case.Expected, 255)))
			<< "o " << Case.Opacity << " a " << int(Case.Alpha) << " w " << int(Case.W) << " p " << int(Case.P);
	}
}

TEST_F(ZizevaEditorLibraryAutomationPicture, FailuresWarnAndWriteNoFile)
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("not a folder"), *Dir.File(TEXT("plain"))));
	const std::string NoCapture = "CaptureEditor: the main window did not capture.";
	struct FCase
	{
		const char* What;
		TFunction<void()> Arrange;
		FString Path;
		std::string Warning;
	};
	const FString Unwritable = Dir.File(TEXT("plain/editor.png"));
	const FCase Cases[] = {
		{"the editor is minimised", [this] { Main->Minimize(); }, Path, NoCapture},
		{"the main window gives no screenshot", [this] { FStandInSlate::SetWindowPixels(Main.ToSharedRef(), FIntPoint(0, 0), TArray<FColor>()); }, Path, NoCapture},
		{"the main window was never shown", [this] {
			const TSharedRef<SWindow> Unshown = SNew(SWindow).ClientSize(FVector2D(8.0, 4.0));
			FStandInSlate::SetWindowPixels(Unshown, MainSize, Filled(MainSize, FColor(1, 1, 1, 255)));
			FGlobalTabmanager::Get()->SetRootWindow(Unshown);
			Unshown->ShowWindow();
			Kept = Unshown;
		}, Path, NoCapture},
		{"there is no main window", [] { FStandInSlate::ResetTabManager(); }, Path, NoCapture},
		{"the path lies under a file", [] {}, Unwritable,
			"CaptureEditor: cannot write " + Str(Unwritable) + ": cannot make the folder " + Str(Dir.File(TEXT("plain"))) + ": File exists (errno 17)."},
		{"the path is empty", [] {}, FString(), "CaptureEditor: cannot write : no path was given."},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		FGlobalTabmanager::Get()->SetRootWindow(Main.ToSharedRef());
		Main->Restore();
		FStandInSlate::SetWindowPixels(Main.ToSharedRef(), MainSize, Filled(MainSize, FColor(10, 20, 30, 255)));
		Case.Arrange();
		EXPECT_EQ(Str(UZizevaEditorLibrary::CaptureEditor(Case.Path)), Str(FVector4(0.0, 0.0, 0.0, 0.0)));
		EXPECT_EQ(Warnings(), Case.Warning);
		EXPECT_EQ(Files().Num(), 1) << "only the plain file";
	}
}

TEST_F(ZizevaEditorLibraryAutomationPicture, AFailedWriteKeepsThePictureThatWasThere)
{
	FStandInSlate::SetWindowPixels(Main.ToSharedRef(), MainSize, Filled(MainSize, FColor(10, 20, 30, 255)));
	ASSERT_NE(UZizevaEditorLibrary::CaptureEditor(Path).Z, 0.0);
	TArray<uint8> Before;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(Before, *Path));
	FStandInSlate::SetWindowPixels(Main.ToSharedRef(), MainSize, Filled(MainSize, FColor(200, 100, 50, 255)));
	FVector4 Rect;
	{
		// The new picture does not fit on the disk.
		ZizevaTest::FScopedFileSizeLimit Limit(8);
		ASSERT_TRUE(Limit.IsSet());
		Rect = UZizevaEditorLibrary::CaptureEditor(Path);
	}
	EXPECT_EQ(Str(Rect), Str(FVector4(0.0, 0.0, 0.0, 0.0)));
	// The reason names the step and the temporary file it was working on ("editor.png.<8 hex digits>.tmp").
	const std::string Warning = Warnings();
	const std::string Start = "CaptureEditor: cannot write " + Str(Path) + ": cannot write the temporary file editor.png.";
	const std::string End = ".tmp: File too large (errno 27).";
	EXPECT_EQ(Warning.size(), Start.size() + 8 + End.size()) << Warning;
	EXPECT_EQ(Warning.substr(0, Start.size()), Start) << Warning;
	EXPECT_TRUE(Warning.size() > End.size() && Warning.substr(Warning.size() - End.size()) == End) << Warning;
	TArray<uint8> After;
	ASSERT_TRUE(FFileHelper::LoadFileToArray(After, *Path));
	EXPECT_TRUE(After == Before) << "the old picture stays whole";
	EXPECT_EQ(Files().Num(), 1) << "no temporary file is left behind";
}

#endif
