// Loopback addresses for tests that need a peer that is not there.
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
}
