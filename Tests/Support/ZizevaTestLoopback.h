// Loopback addresses for tests that need a peer that is not there, or one that never takes a connection.
#pragma once

#include "CoreMinimal.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZizevaTest
{
	/** A port on 127.0.0.1 that nothing listens on: one the system hands out, bound and let go again; 0 when none
	 *  could be had. */
	inline int32 ClosedLoopbackPort()
	{
		const int Socket = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address = {};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		const bool bBound = Socket >= 0 && bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0
			&& getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
		if (Socket >= 0)
		{
			close(Socket);
		}
		return bBound ? ntohs(Address.sin_port) : 0;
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
