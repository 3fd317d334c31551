// Fixtures that share one peer per suite, as the end-to-end suites do, and a test that needs an installed tool.
// Run as they are, they pass. With ZIZEVA_SUITE_SET_UP_PROBE=broken their peer cannot start and the tool is
// missing: suite-set-up-check.sh runs them so through CTest and checks that the peer's failure fails every test
// that needs it, with the peer's command and error, in both ways a fixture may meet it, and that the missing tool
// is a skip (a failure in CI).
#include <gtest/gtest.h>

#include "ZizevaNodePeer.h"
#include "ZizevaTestSkip.h"

#include <cstdlib>
#include <cstring>

namespace
{
	bool IsBroken()
	{
		const char* Mode = std::getenv("ZIZEVA_SUITE_SET_UP_PROBE");
		return Mode != nullptr && std::strcmp(Mode, "broken") == 0;
	}

	const char* PeerScript()
	{
		return IsBroken() ? "broken-peer.mjs" : "ping-peer.mjs";
	}

	/** The way the suites share a peer: started in SetUpTestSuite, asserted in each test's SetUp. */
	class ProbeSharedPeer : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			Peer = new ZizevaTest::FNodePeer;
			Peer->Start(PeerScript());
		}

		static void TearDownTestSuite()
		{
			delete Peer;
			Peer = nullptr;
		}

		void SetUp() override
		{
			ASSERT_TRUE(Peer->IsRunning()) << Peer->GetError();
		}

		static inline ZizevaTest::FNodePeer* Peer = nullptr;
	};

	/** A fixture that asserts in SetUpTestSuite itself, which GoogleTest answers by reporting its tests as skipped. */
	class ProbeSharedPeerAssertedInSuiteSetUp : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			Peer = new ZizevaTest::FNodePeer;
			ASSERT_TRUE(Peer->Start(PeerScript())) << Peer->GetError();
		}

		static void TearDownTestSuite()
		{
			delete Peer;
			Peer = nullptr;
		}

		static inline ZizevaTest::FNodePeer* Peer = nullptr;
	};
}

TEST_F(ProbeSharedPeer, AnnouncesItsPort)
{
	EXPECT_GT(Peer->GetPort(), 0) << Peer->GetAnnounce();
}

TEST_F(ProbeSharedPeer, IsStillUpForTheNextTest)
{
	EXPECT_TRUE(Peer->IsRunning()) << Peer->GetError();
}

TEST_F(ProbeSharedPeerAssertedInSuiteSetUp, AnnouncesItsPort)
{
	EXPECT_GT(Peer->GetPort(), 0) << Peer->GetAnnounce();
}

TEST(ProbeInstalledTool, IsSkippedOnlyForWhatTheMachineLacks)
{
	ZIZEVA_SKIP_UNLESS_INSTALLED(!IsBroken(), "probe-tool (the probe's stand-in for a package)");
	SUCCEED();
}
