// The dev-service helpers themselves: a wait that ends without an answer must leave nothing behind. And the dev
// service itself where every test leans on it: it outlives what one client does to its line.
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaNodePeer.h"
#include "ZizevaTestLoopback.h"

#include <gtest/gtest-spi.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
	/** A server on 127.0.0.1 that accepts connections, reads what comes and never answers. */
	class FSilentServer
	{
	public:
		FSilentServer()
		{
			Listener = socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			socklen_t Length = sizeof(Address);
			if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 || listen(Listener, 4) != 0
				|| getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
			{
				ADD_FAILURE() << "no listening socket: " << errno;
				return;
			}
			fcntl(Listener, F_SETFL, O_NONBLOCK);
			Port = ntohs(Address.sin_port);
		}

		~FSilentServer()
		{
			for (const int Connection : Connections)
			{
				close(Connection);
			}
			if (Listener >= 0)
			{
				close(Listener);
			}
		}

		FString Url() const { return FString::Printf(TEXT("http://127.0.0.1:%d"), Port); }

		/** Takes new connections and reads what they sent; true once one came and every one was closed by the client. */
		bool AllClosedByClient()
		{
			for (int Connection = accept(Listener, nullptr, nullptr); Connection >= 0; Connection = accept(Listener, nullptr, nullptr))
			{
				fcntl(Connection, F_SETFL, O_NONBLOCK);
				Connections.push_back(Connection);
				Open.push_back(true);
			}
			for (size_t Index = 0; Index < Connections.size(); ++Index)
			{
				char Buffer[4096];
				ssize_t Read = 0;
				while (Open[Index] && (Read = recv(Connections[Index], Buffer, sizeof(Buffer), 0)) > 0)
				{
				}
				if (Read == 0)
				{
					Open[Index] = false;
				}
			}
			return !Connections.empty() && std::find(Open.begin(), Open.end(), true) == Open.end();
		}

	private:
		int Listener = -1;
		int Port = 0;
		std::vector<int> Connections;
		std::vector<bool> Open;
	};
}

TEST(FDevServiceTestSupportTest, ARequestThatOutlivesItsWaitFailsTheTestAndIsCancelled)
{
	FSilentServer Server;
	ZizevaDevServiceTest::FDevAnswer Answer{-1, TEXT("untouched")};
	EXPECT_NONFATAL_FAILURE(Answer = ZizevaDevServiceTest::Dev(Server.Url(), TEXT("GET"), TEXT("/__dev/calls"), FString(), 0.5),
		"no answer from GET /__dev/calls within 0.5 s");
	EXPECT_EQ(Answer.Status, 0);
	EXPECT_TRUE(Answer.Body.IsEmpty());
	// The request was cancelled, not left waiting for an answer that would complete into a finished call.
	EXPECT_TRUE(ZizevaTest::PumpUntil([&Server]() { return Server.AllClosedByClient(); })) << "the timed-out request still holds its connection";
}

// A client that resets its line once the service has refused its WebSocket upgrade (a realtime connect the editor
// gives up, with no realtime peer behind the service to pass it to; an upgrade of another path) ends that connection,
// not the service.
TEST(FDevServiceTestSupportTest, AnUpgradeTheClientResetsLeavesTheServiceServing)
{
	ZizevaTest::FNodePeer Service;
	ASSERT_TRUE(Service.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << Service.GetError();
	const FString BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Service.GetPort());
	const std::pair<const char*, const char*> Upgrades[] = {{"/connection/websocket", "HTTP/1.1 503"}, {"/elsewhere", "HTTP/1.1 404"}};
	for (int32 Round = 0; Round < 2; ++Round)
	{
		for (const auto& [Path, Status] : Upgrades)
		{
			SCOPED_TRACE(Path);
			const std::string Head = ZizevaTest::LoopbackUpgradeThenReset(Service.GetPort(), Path, ZizevaTest::WorkSeconds(10.0));
			EXPECT_EQ(Head.rfind(Status, 0), 0u) << Head;
			EXPECT_EQ(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Status, 200);
		}
	}
	EXPECT_TRUE(Service.IsRunning()) << Service.GetError();
	Service.Stop();
}
