// A script signs the editor in without the system browser: the library hands it the authorization URL of a
// sign-in it started, the script opens that URL in headless Chromium against the OAuth issuer peer, and the
// session lands signed in with the dev service.

// A public build has none of these functions; the public-build suite checks that they refuse.
#if !ZIZEVA_PUBLIC_BUILD
#include "Library/ZizevaEditorLibraryTestSupport.h"
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Modules/ModuleManager.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaHeadlessChromium.h"
#include "ZizevaMachineLock.h"
#include "ZizevaNodePeer.h"
#include "ZizevaTestSkip.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestPump.h"

#include <signal.h>

#include <atomic>
#include <thread>

using ZizevaTest::PumpUntil;

namespace
{
	const FName EditorModuleName(TEXT("ZizevaEditor"));

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	class ZizevaEditorLibraryAutomationSignIn : public ZizevaMarkerTest::FMarkerTrackFixture
	{
	protected:
		void SetUp() override
		{
			// Its sign-in listens on the fixed callback ports, which copies of the suite on the machine take in turn.
			PortsLock.Emplace(ZizevaTest::SignInPortsLock);
			ASSERT_TRUE(PortsLock->IsHeld()) << PortsLock->GetError();
			FMarkerTrackFixture::SetUp();
			FStandInSlate::Initialize();
			ASSERT_TRUE(Issuer.Start("issuer-peer.mjs")) << Issuer.GetError();
			IssuerUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Issuer.GetPort());
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--issuer-url", Str(IssuerUrl)})) << DevService.GetError();
			Environment.Emplace(FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort()), IssuerUrl);
			ASSERT_NE(FModuleManager::Get().LoadModule(EditorModuleName), nullptr);
			Services = FZizevaEditorModule::GetServices();
			ASSERT_TRUE(Services.IsValid() && Services->Session.IsValid());
			Log.Clear();
		}

		void TearDown() override
		{
			Services.Reset();
			if (FModuleManager::Get().IsModuleLoaded(EditorModuleName))
			{
				FModuleManager::Get().UnloadModule(EditorModuleName);
			}
			ZizevaTest::PumpFor(0.05);
			DevService.Stop();
			Issuer.Stop();
			FStandInSlate::Shutdown();
			Environment.Reset();
			FMarkerTrackFixture::TearDown();
		}

		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		// Let go with the fixture, once its sign-in has stopped listening.
		TOptional<ZizevaTest::FMachineLock> PortsLock;
		ZizevaTest::FNodePeer Issuer;
		ZizevaTest::FNodePeer DevService;
		FString IssuerUrl;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey{"ZIZEVA_API_KEY", nullptr};
		TOptional<ZizevaSessionTest::FScopedEnvironment> Environment;
		TSharedPtr<FZizevaEditorServices> Services;
		FStandInLogCapture Log;
	};
}

TEST_F(ZizevaEditorLibraryAutomationSignIn, TheUrlSignsInOnceABrowserOpensIt)
{
	int32 SystemBrowserLaunches = 0;
	FStandInPlatform::FLaunchURLHandler Previous = FStandInPlatform::SetLaunchURLHandler([&SystemBrowserLaunches](const FString&, const FString&)
	{
		++SystemBrowserLaunches;
		return FString();
	});

	// Empty while the sign-in gets its URL ready; the script asks again.
	FString Url;
	const bool bHasUrl = PumpUntil([&Url] {
		Url = UZizevaEditorLibrary::BeginSignInForAutomation();
		return !Url.IsEmpty();
	}, 20.0);
	ASSERT_TRUE(bHasUrl);
	EXPECT_TRUE(Url.StartsWith(IssuerUrl)) << Str(Url);
	EXPECT_TRUE(Services->bSignInRequested) << "a failure shows as the toolbar's sign-in shows it";
	EXPECT_EQ(Str(UZizevaEditorLibrary::BeginSignInForAutomation()), Str(Url)) << "the waiting sign-in keeps its URL";
	EXPECT_TRUE(Services->Session->IsAwaitingBrowser());
	EXPECT_FALSE(UZizevaEditorLibrary::IsSignedIn());
	EXPECT_EQ(Warnings(), "");

	const std::string Chromium = ZizevaTest::FindChromium();
	if (Chromium.empty())
	{
		FStandInPlatform::SetLaunchURLHandler(MoveTemp(Previous));
	}
	ZIZEVA_SKIP_UNLESS_INSTALLED(!Chromium.empty(), "chromium (apt-get install chromium)");
	ZizevaTest::FTempDir Profile;
	std::atomic<pid_t> BrowserPid{0};
	const std::string DumpPath = Str(Profile.File(TEXT("dom.html")));
	std::thread Browser([&] {
		ZizevaTest::RunHeadlessChromium(Chromium, Str(Url), Str(Profile.File(TEXT("profile"))), DumpPath, BrowserPid);
	});
	const bool bSignedIn = PumpUntil([] { return UZizevaEditorLibrary::IsSignedIn(); }, 90.0);
	if (const pid_t Pid = BrowserPid.load(); Pid > 0)
	{
		kill(Pid, SIGTERM);
	}
	Browser.join();
	FStandInPlatform::SetLaunchURLHandler(MoveTemp(Previous));
	ASSERT_TRUE(bSignedIn) << ZizevaTest::HeadlessChromiumReport(DumpPath);
	EXPECT_EQ(SystemBrowserLaunches, 0);

	EXPECT_EQ(Str(UZizevaEditorLibrary::BeginSignInForAutomation()), "");
	EXPECT_EQ(Warnings(), "BeginSignInForAutomation: already signed in.");
}

#endif
