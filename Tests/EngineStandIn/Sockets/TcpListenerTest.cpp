#include <gtest/gtest.h>

#include "CoreMinimal.h"
#include "Common/TcpListener.h"
#include "Common/TcpSocketBuilder.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "IPAddress.h"
#include "SocketSubsystem.h"
#include "Sockets.h"
#include "StandIn/StandInStringPrinters.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
	// Short accept polls keep stopping quick; the sign-in uses the default of one second.
	const FTimespan PollTime = FTimespan::FromMilliseconds(20);
	const FTimespan PeerWait = FTimespan::FromSeconds(5);

	ISocketSubsystem& Sockets()
	{
		return *ISocketSubsystem::Get(PLATFORM_SOCKETSUBSYSTEM);
	}

	struct FSocketDeleter
	{
		void operator()(FSocket* Socket) const
		{
			Sockets().DestroySocket(Socket);
		}
	};
	using FSocketPtr = std::unique_ptr<FSocket, FSocketDeleter>;

	/** A listener on 127.0.0.1 at an ephemeral port. */
	std::unique_ptr<FTcpListener> ListenOnLoopback(uint16 Port = 0, bool bReusable = true)
	{
		return std::make_unique<FTcpListener>(FIPv4Endpoint(FIPv4Address::InternalLoopback, Port), PollTime, bReusable);
	}

	uint16 PortOf(const FTcpListener& Listener)
	{
		return (uint16)Listener.GetSocket()->GetPortNo();
	}

	/** A blocking client connected to 127.0.0.1:Port. */
	FSocketPtr Connect(uint16 Port)
	{
		FSocketPtr Client(Sockets().CreateSocket(FName(TEXT("Stream")), TEXT("test client")));
		if (!Client || !Client->Connect(*FIPv4Endpoint(FIPv4Address::InternalLoopback, Port).ToInternetAddr()))
		{
			return nullptr;
		}
		return Client;
	}

	bool SendAll(FSocket& Socket, const std::string& Text)
	{
		int32 Sent = 0;
		return Socket.Send(reinterpret_cast<const uint8*>(Text.data()), (int32)Text.size(), Sent) && Sent == (int32)Text.size();
	}

	/** Reads until the peer closes the connection or PeerWait passes without data. */
	std::string ReadUntilClosed(FSocket& Socket)
	{
		std::string Text;
		uint8 Buffer[256];
		while (Socket.Wait(ESocketWaitConditions::WaitForRead, PeerWait))
		{
			int32 Read = 0;
			if (!Socket.Recv(Buffer, sizeof(Buffer), Read))
			{
				break;
			}
			Text.append(reinterpret_cast<const char*>(Buffer), (size_t)Read);
		}
		return Text;
	}

	/** A plain POSIX socket listening on 127.0.0.1 at an ephemeral port, as another program would hold it. */
	/** Another program's listener on 127.0.0.1 at an ephemeral port; bShareable lets reusable sockets bind it too. */
	int ListenAsAnotherProgram(uint16& OutPort, bool bShareable)
	{
		const int Descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		const int Share = bShareable ? 1 : 0;
		setsockopt(Descriptor, SOL_SOCKET, SO_REUSEPORT, &Share, sizeof(Share));
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Addr);
		if (bind(Descriptor, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr)) != 0 || listen(Descriptor, 1) != 0
			|| getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Addr), &Length) != 0)
		{
			close(Descriptor);
			return -1;
		}
		OutPort = ntohs(Addr.sin_port);
		return Descriptor;
	}
}

TEST(TcpListenerTest, AcceptsOnLoopbackAndCarriesDataBothWays)
{
	std::unique_ptr<FTcpListener> Listener = ListenOnLoopback();
	ASSERT_TRUE(Listener->IsActive());
	ASSERT_NE(Listener->GetSocket(), nullptr);
	const uint16 Port = PortOf(*Listener);
	ASSERT_NE(Port, 0);

	TSharedRef<FInternetAddr> Bound = Sockets().CreateInternetAddr();
	Listener->GetSocket()->GetAddress(*Bound);
	EXPECT_EQ(Bound->ToString(false), TEXT("127.0.0.1")) << "nothing listens on other interfaces";

	std::mutex Mutex;
	std::string Received;
	FIPv4Endpoint Peer;
	Listener->OnConnectionAccepted().BindLambda([&](FSocket* Connection, const FIPv4Endpoint& Endpoint)
	{
		// As a small HTTP responder does: blocking mode, wait for the request, read once, answer, close.
		Connection->SetNonBlocking(false);
		uint8 Buffer[1024];
		int32 Read = 0;
		std::string Request;
		if (Connection->Wait(ESocketWaitConditions::WaitForRead, PeerWait) && Connection->Recv(Buffer, sizeof(Buffer), Read))
		{
			Request.assign(reinterpret_cast<const char*>(Buffer), (size_t)Read);
		}
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Received = Request;
			Peer = Endpoint;
		}
		SendAll(*Connection, "answer to " + Request);
		return false; // the listener closes and destroys the connection
	});

	FSocketPtr Client = Connect(Port);
	ASSERT_TRUE(Client);
	EXPECT_EQ(Client->GetConnectionState(), SCS_Connected);
	ASSERT_TRUE(SendAll(*Client, "GET /callback?code=abc HTTP/1.1\r\n\r\n"));
	EXPECT_EQ(ReadUntilClosed(*Client), "answer to GET /callback?code=abc HTTP/1.1\r\n\r\n");

	std::lock_guard<std::mutex> Lock(Mutex);
	EXPECT_EQ(Received, "GET /callback?code=abc HTTP/1.1\r\n\r\n");
	EXPECT_EQ(Peer.Address, FIPv4Address::InternalLoopback);
	EXPECT_EQ(Peer.Port, (uint16)Client->GetPortNo());
}

TEST(TcpListenerTest, ConnectionsWithoutAHandlerOrRefusedByItAreClosed)
{
	// Unbound: the listener closes each connection itself.
	{
		std::unique_ptr<FTcpListener> Unbound = ListenOnLoopback();
		ASSERT_TRUE(Unbound->IsActive());
		FSocketPtr First = Connect(PortOf(*Unbound));
		ASSERT_TRUE(First);
		EXPECT_EQ(ReadUntilClosed(*First), "");
	}

	// A handler that keeps the socket owns it; the connection stays open until the handler's side closes. The
	// listener's thread reads the delegate for each connection it accepts, so the handler is bound before the first
	// connection, as a user of the listener binds it (binding it later, while the thread may be reading it, races).
	std::unique_ptr<FTcpListener> Listener = ListenOnLoopback();
	ASSERT_TRUE(Listener->IsActive());
	const uint16 Port = PortOf(*Listener);
	std::mutex Mutex;
	FSocket* Kept = nullptr;
	std::atomic<int> Calls{0};
	Listener->OnConnectionAccepted().BindLambda([&](FSocket* Connection, const FIPv4Endpoint&)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		++Calls;
		if (Kept == nullptr)
		{
			Kept = Connection;
			return true;
		}
		return false;
	});
	FSocketPtr Second = Connect(Port);
	ASSERT_TRUE(Second);
	ASSERT_TRUE(Second->Wait(ESocketWaitConditions::WaitForWrite, PeerWait));
	FSocketPtr Third = Connect(Port);
	ASSERT_TRUE(Third);
	EXPECT_EQ(ReadUntilClosed(*Third), "") << "refused by the handler: closed";

	FSocket* Server = nullptr;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Server = Kept;
	}
	ASSERT_NE(Server, nullptr);
	EXPECT_EQ(Calls.load(), 2);
	ASSERT_TRUE(SendAll(*Server, "still open"));
	uint8 Buffer[32];
	int32 Read = 0;
	ASSERT_TRUE(Second->Wait(ESocketWaitConditions::WaitForRead, PeerWait));
	ASSERT_TRUE(Second->Recv(Buffer, sizeof(Buffer), Read));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer), (size_t)Read), "still open");
	Sockets().DestroySocket(Server);
	EXPECT_EQ(ReadUntilClosed(*Second), "");
}

TEST(TcpListenerTest, OnlyAReusableListenerBindsAPortInUse)
{
	// A reusable socket can be bound to an address in use; one that is not reusable cannot. Two listeners share a
	// port only when the second may reuse it and the first lets it (another program may refuse to share).
	struct FCase
	{
		const char* Name;
		bool bFirstIsOurs;
		bool bFirstShares;
		bool bSecondReusable;
		bool bSecondBinds;
	};
	const FCase Cases[] = {
		{"reusable over reusable", true, true, true, true},
		{"not reusable over reusable", true, true, false, false},
		{"reusable over not reusable", true, false, true, false},
		{"not reusable over not reusable", true, false, false, false},
		{"reusable over a program that shares", false, true, true, true},
		{"not reusable over a program that shares", false, true, false, false},
		{"reusable over a program that does not share", false, false, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::unique_ptr<FTcpListener> First;
		int Foreign = -1;
		uint16 Port = 0;
		if (Case.bFirstIsOurs)
		{
			First = ListenOnLoopback(0, Case.bFirstShares);
			ASSERT_TRUE(First->IsActive());
			Port = PortOf(*First);
		}
		else
		{
			Foreign = ListenAsAnotherProgram(Port, Case.bFirstShares);
			ASSERT_GE(Foreign, 0);
		}
		std::unique_ptr<FTcpListener> Second = ListenOnLoopback(Port, Case.bSecondReusable);
		EXPECT_EQ(Second->IsActive(), Case.bSecondBinds);
		EXPECT_EQ(Second->GetSocket() != nullptr, Case.bSecondBinds);
		Second.reset();
		First.reset();
		if (Foreign >= 0)
		{
			close(Foreign);
		}
	}
}

TEST(TcpListenerTest, AReusableListenerBindsAgainOverClosedConnections)
{
	std::unique_ptr<FTcpListener> First = ListenOnLoopback();
	ASSERT_TRUE(First->IsActive());
	const uint16 Port = PortOf(*First);

	// Serve one connection, so that the port has a connection in TIME_WAIT after the listener is gone.
	First->OnConnectionAccepted().BindLambda([](FSocket* Connection, const FIPv4Endpoint&)
	{
		int32 Sent = 0;
		Connection->Send(reinterpret_cast<const uint8*>("x"), 1, Sent);
		return false;
	});
	{
		FSocketPtr Client = Connect(Port);
		ASSERT_TRUE(Client);
		EXPECT_EQ(ReadUntilClosed(*Client), "x");
	}

	First.reset();
	std::unique_ptr<FTcpListener> Again = ListenOnLoopback(Port);
	EXPECT_TRUE(Again->IsActive()) << "a stopped listener frees its port at once";
}

TEST(TcpListenerTest, StopsWhileIdleAndFreesThePort)
{
	// The default poll of one second, as the sign-in uses it: stopping waits for at most one poll.
	std::unique_ptr<FTcpListener> Listener = std::make_unique<FTcpListener>(FIPv4Endpoint(FIPv4Address::InternalLoopback, 0));
	ASSERT_TRUE(Listener->IsActive());
	const uint16 Port = PortOf(*Listener);

	Listener->Stop();
	EXPECT_FALSE(Listener->IsActive());
	Listener.reset(); // joins the listener thread

	FSocketPtr Client(Sockets().CreateSocket(FName(TEXT("Stream")), TEXT("test client")));
	ASSERT_TRUE(Client);
	EXPECT_FALSE(Client->Connect(*FIPv4Endpoint(FIPv4Address::InternalLoopback, Port).ToInternetAddr()))
		<< "nothing listens any more";
	EXPECT_EQ(Sockets().GetLastErrorCode(), SE_ECONNREFUSED);
	EXPECT_STREQ(TCHAR_TO_UTF8(Sockets().GetSocketError(SE_ECONNREFUSED)), "SE_ECONNREFUSED");

	std::unique_ptr<FTcpListener> Again = ListenOnLoopback(Port);
	EXPECT_TRUE(Again->IsActive());
}

TEST(TcpListenerTest, ReceiveReportsEmptyQueuesAndClosedPeers)
{
	std::unique_ptr<FTcpListener> Listener = ListenOnLoopback();
	ASSERT_TRUE(Listener->IsActive());
	std::mutex Mutex;
	FSocket* Server = nullptr;
	Listener->OnConnectionAccepted().BindLambda([&](FSocket* Connection, const FIPv4Endpoint&)
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Server = Connection;
		return true;
	});
	FSocketPtr Client = Connect(PortOf(*Listener));
	ASSERT_TRUE(Client);
	ASSERT_TRUE(SendAll(*Client, "abc"));

	// The handler ran once the data is visible on the accepted socket.
	FSocket* Accepted = nullptr;
	for (int Attempt = 0; Attempt < 500 && Accepted == nullptr; ++Attempt)
	{
		Client->Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromMilliseconds(10));
		std::lock_guard<std::mutex> Lock(Mutex);
		Accepted = Server;
	}
	ASSERT_NE(Accepted, nullptr);
	FSocketPtr Owned(Accepted);
	ASSERT_TRUE(Owned->Wait(ESocketWaitConditions::WaitForRead, PeerWait));

	uint32 Pending = 0;
	EXPECT_TRUE(Owned->HasPendingData(Pending));
	EXPECT_EQ(Pending, 3u);

	uint8 Buffer[8];
	int32 Read = 0;
	EXPECT_TRUE(Owned->Recv(Buffer, 2, Read, ESocketReceiveFlags::Peek));
	EXPECT_EQ(Read, 2);
	EXPECT_TRUE(Owned->Recv(Buffer, sizeof(Buffer), Read));
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(Buffer), (size_t)Read), "abc");

	ASSERT_TRUE(Owned->SetNonBlocking(true));
	EXPECT_FALSE(Owned->HasPendingData(Pending));
	EXPECT_TRUE(Owned->Recv(Buffer, sizeof(Buffer), Read)) << "nothing queued on a non-blocking stream is no error";
	EXPECT_EQ(Read, 0);
	EXPECT_FALSE(Owned->Wait(ESocketWaitConditions::WaitForRead, FTimespan::Zero()));

	Client.reset();
	ASSERT_TRUE(Owned->Wait(ESocketWaitConditions::WaitForRead, PeerWait)) << "a closed peer reads as readable";
	EXPECT_FALSE(Owned->Recv(Buffer, sizeof(Buffer), Read)) << "0 bytes on a stream: the peer closed";
	EXPECT_EQ(Read, 0);

	EXPECT_TRUE(Owned->Close());
	EXPECT_FALSE(Owned->Close());
}
