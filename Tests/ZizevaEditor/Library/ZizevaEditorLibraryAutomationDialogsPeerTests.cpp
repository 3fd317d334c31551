// The link-existing dialog opened by the scripting library against the dev service: its window comes once the
// project list has arrived, and a DismissAll in between makes that window close itself as it arrives.

// A public build has none of these functions; the public-build suite checks that they refuse.
#if !ZIZEVA_PUBLIC_BUILD
#include "ZizevaEditorPeerFixture.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/SWindow.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorLibrary.h"
#include "Library/ZizevaEditorLibraryTestSupport.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestPump.h"

using ZizevaTest::PumpUntil;

namespace
{

	std::string RectText(const FVector4& Rect)
	{
		return std::to_string(Rect.X) + "," + std::to_string(Rect.Y) + "," + std::to_string(Rect.Z) + "," + std::to_string(Rect.W);
	}

	/** The editor signed in with an API key against the dev service, a main window, the fixture's sequence open
	 *  in Sequencer and followed. */
	class FZizevaEditorLibraryAutomationDialogsPeer : public ZizevaMarkerTest::FSignedInEditorFixture
	{
	protected:
		void SetUp() override
		{
			FSignedInEditorFixture::SetUp();
			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor());
			Main = SNew(SWindow).ScreenPosition(FVector2D(0.0, 0.0)).ClientSize(FVector2D(1600.0, 900.0));
			FSlateApplication::Get().AddWindow(Main.ToSharedRef());
			FGlobalTabmanager::Get()->SetRootWindow(Main.ToSharedRef());
			FStandInSequencer::Open(Sequence);
			ASSERT_FALSE(ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Listed")).IsEmpty());
			Log.Clear();
		}

		void TearDown() override
		{
			UZizevaEditorLibrary::DismissAll();
			FStandInSequencer::CloseAll();
			if (Main.IsValid())
			{
				Main->DestroyWindowImmediately();
				Main.Reset();
			}
			StopSignedInEditor([] { FStandInSlate::ResetTabManager(); });
			FSignedInEditorFixture::TearDown();
		}

		/** The ordinary windows (dialogs) added to the application since Mark; a window gone already counts. */
		TArray<TWeakPtr<SWindow>> AddedSince(int32 Mark) const
		{
			const TArray<TWeakPtr<SWindow>> Added = FStandInSlate::GetWindowsAdded();
			TArray<TWeakPtr<SWindow>> Since;
			for (int32 Index = Mark; Index < Added.Num(); ++Index)
			{
				const TSharedPtr<SWindow> Window = Added[Index].Pin();
				if (!Window.IsValid() || Window->GetType() == EWindowType::Normal)
				{
					Since.Add(Added[Index]);
				}
			}
			return Since;
		}

		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		TSharedPtr<SWindow> Main;
		FStandInLogCapture Log;
	};
}

TEST_F(FZizevaEditorLibraryAutomationDialogsPeer, ALinkExistingDialogDismissedBeforeItsProjectsArriveClosesItselfOnArrival)
{
	// Left open, the window that comes with the list is the library's popup.
	int32 Mark = FStandInSlate::GetWindowsAdded().Num();
	ASSERT_TRUE(UZizevaEditorLibrary::OpenDialog(FName(TEXT("link_existing"))));
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(FVector4(0.0, 0.0, 0.0, 0.0))) << "no window before the list";
	ASSERT_TRUE(PumpUntil([this, Mark]() { return AddedSince(Mark).Num() > 0; }, 20.0));
	const TSharedPtr<SWindow> Shown = AddedSince(Mark)[0].Pin();
	ASSERT_TRUE(Shown.IsValid());
	EXPECT_EQ(Shown->GetParentWindow(), Main);
	EXPECT_FALSE(Shown->IsModalWindow());
	const FSlateRect Rect = Shown->GetRectInScreen();
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(FVector4(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom)));
	UZizevaEditorLibrary::DismissAll();
	FStandInSlate::Tick();
	EXPECT_TRUE(Shown->IsBeingDestroyed());

	// Dismissed at once: the window arrives after the dismissal and closes itself.
	Mark = FStandInSlate::GetWindowsAdded().Num();
	ASSERT_TRUE(UZizevaEditorLibrary::OpenDialog(FName(TEXT("link_existing"))));
	UZizevaEditorLibrary::DismissAll();
	ASSERT_TRUE(PumpUntil([this, Mark]() { return AddedSince(Mark).Num() > 0; }, 20.0));
	const TSharedPtr<SWindow> Late = AddedSince(Mark)[0].Pin();
	FStandInSlate::Tick();
	EXPECT_TRUE(!Late.IsValid() || Late->IsBeingDestroyed());
	EXPECT_EQ(Main->GetChildWindows().Num(), 0);
	EXPECT_EQ(RectText(UZizevaEditorLibrary::GetPopupScreenRect()), RectText(FVector4(0.0, 0.0, 0.0, 0.0)));
	EXPECT_EQ(Warnings(), "");
}

#endif
