// The automation sign-in headless: a signed-in editor or an editor without its module starts nothing.

// A public build has none of these functions; the public-build suite checks that they refuse.
#if !ZIZEVA_PUBLIC_BUILD
#include "Library/ZizevaEditorLibraryTestSupport.h"
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Modules/ModuleManager.h"
#include "StandIn/StandInLog.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSession.h"

namespace
{
	using ZizevaTrackEditorTest::Str;

	class ZizevaEditorLibraryAutomationSignInHeadless : public ZizevaTrackEditorTest::FTrackEditorFixture
	{
	protected:
		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		FStandInLogCapture Log;
	};
}

TEST_F(ZizevaEditorLibraryAutomationSignInHeadless, ASignedInEditorOrNoEditorStartsNothing)
{
	Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
	ASSERT_TRUE(Services->Session->HasTokens());
	Log.Clear();
	EXPECT_EQ(Str(UZizevaEditorLibrary::BeginSignInForAutomation()), "");
	EXPECT_EQ(Warnings(), "BeginSignInForAutomation: already signed in.");
	EXPECT_FALSE(Services->bSignInRequested);
	EXPECT_FALSE(Services->Session->IsAwaitingBrowser());

	// Without the editor module there is no session to start: empty, and nothing to warn about.
	Services.Reset();
	FModuleManager::Get().UnloadModule(FName(TEXT("ZizevaEditor")));
	EXPECT_EQ(Str(UZizevaEditorLibrary::BeginSignInForAutomation()), "");
	EXPECT_EQ(Warnings(), "");
}

#endif
