// Loopback addresses for tests that need a peer that is not there, or one that never takes a connection, and a raw
// client for what no engine module does to a line.
#pragma once

#include "CoreMinimal.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ZizevaTest
{
	/** A socket connected to the port on 127.0.0.1, outside the engine's modules; -1 when no connection was made. */
	inline int ConnectLoopback(int32 Port)
	{
		const int Fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Addr{};
		Addr.sin_family = AF_INET;
		Addr.sin_port = htons(static_cast<uint16_t>(Port));
		Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		if (Fd >= 0 && connect(Fd, reinterpret_cast<sockaddr*>(&Addr), sizeof(Addr)) != 0)
		{
			close(Fd);
			return -1;
		}
		return Fd;
	}

	/** The whole answer (status line, headers and body, never chunked: the request is HTTP/1.0) to a GET of the path from 127.0.0.1 at the port, on a socket
	 *  of its own, outside the engine's HTTP module; empty when no connection was made. */
	inline std::string LoopbackGet(int32 Port, const std::string& Path)
	{
		const int Fd = ConnectLoopback(Port);
		if (Fd < 0)
		{
			return {};
		}
		const std::string Request = "GET " + Path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
		(void)!write(Fd, Request.data(), Request.size());
		std::string Response;
		char Buffer[4096];
		ssize_t Got = 0;
		while ((Got = read(Fd, Buffer, sizeof(Buffer))) > 0)
		{
			Response.append(Buffer, static_cast<size_t>(Got));
		}
		close(Fd);
		return Response;
	}

	/**
	 * Asks the server at the port on 127.0.0.1 for a WebSocket upgrade of the path, on a socket of its own, outside the
	 * engine's modules; reads the head of its answer (at most WaitSeconds), then resets the connection rather than close
	 * it, as a client that gives the line up does. Returns that head; empty when no connection was made.
	 */
	inline std::string LoopbackUpgradeThenReset(int32 Port, const std::string& Path, double WaitSeconds = 10.0)
	{
		const int Fd = ConnectLoopback(Port);
		if (Fd < 0)
		{
			return {};
		}
		const timeval Wait{static_cast<time_t>(std::ceil(WaitSeconds)), 0};
		setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof(Wait));
		const std::string Request = "GET " + Path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
			"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
		(void)!write(Fd, Request.data(), Request.size());
		std::string Head;
		char Buffer[1024];
		ssize_t Got = 0;
		while (Head.find("\r\n\r\n") == std::string::npos && (Got = read(Fd, Buffer, sizeof(Buffer))) > 0)
		{
			Head.append(Buffer, static_cast<size_t>(Got));
		}
		const linger Reset{1, 0};
		setsockopt(Fd, SOL_SOCKET, SO_LINGER, &Reset, sizeof(Reset));
		close(Fd);
		return Head.substr(0, Head.find("\r\n\r\n"));
	}

	/**
	 * A port on 127.0.0.1 that nothing listens on, and that no listener of another test can take meanwhile: one below
	 * 1024 (the system hands those out to no listener that asks for any port) whose connection is refused now; 0 when
	 * none is.
	 */
	inline int32 ClosedLoopbackPort()
	{
		for (const int32 Port : {9, 7, 13, 19, 1})
		{
			const int Socket = socket(AF_INET, SOCK_STREAM, 0);
			if (Socket < 0)
			{
				return 0;
			}
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_port = htons(static_cast<uint16_t>(Port));
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			const bool bRefused = connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 && errno == ECONNREFUSED;
			close(Socket);
			if (bRefused)
			{
				return Port;
			}
		}
		return 0;
	}

	/**
	 * A listener on 127.0.0.1 that never accepts, with its queue of accepted connections full: the system drops each
	 * new connection's first packet, so that a connection to it stays unmade until the connecting side gives up.
	 */
	class FUnansweredLoopbackListener
	{
	public:
		FUnansweredLoopbackListener()
		{
			Listener = socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in Address = {};
			Address.sin_family = AF_INET;
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			socklen_t Length = sizeof(Address);
			// A backlog of 0 leaves room for one connection, which Filler takes.
			if (Listener < 0 || bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 || listen(Listener, 0) != 0
				|| getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
			{
				return;
			}
			Filler = socket(AF_INET, SOCK_STREAM, 0);
			if (Filler >= 0 && connect(Filler, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0)
			{
				Port = ntohs(Address.sin_port);
			}
		}

		~FUnansweredLoopbackListener()
		{
			for (const int Socket : {Filler, Listener})
			{
				if (Socket >= 0)
				{
					close(Socket);
				}
			}
		}

		FUnansweredLoopbackListener(const FUnansweredLoopbackListener&) = delete;
		FUnansweredLoopbackListener& operator=(const FUnansweredLoopbackListener&) = delete;

		/** Its port; 0 when it could not be set up. */
		int32 GetPort() const { return Port; }

	private:
		int Listener = -1;
		int Filler = -1;
		int32 Port = 0;
	};
}
