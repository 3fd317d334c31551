#include "LwsConnection.h"

#include "Async/Async.h"
#include "LwsWebSocket.h"

#include <libwebsockets.h>

#include <cstring>

namespace
{
	bool StartsWithNoCase(const std::string& Text, const char* Prefix)
	{
		const size_t Count = std::strlen(Prefix);
		return Text.size() >= Count && strncasecmp(Text.c_str(), Prefix, Count) == 0;
	}
}

bool FLwsUrl::Parse(const std::string& Url, FLwsUrl& Out)
{
	size_t Pos = 0;
	if (StartsWithNoCase(Url, "wss://"))
	{
		Out.bSecure = true;
		Pos = 6;
	}
	else if (StartsWithNoCase(Url, "ws://"))
	{
		Out.bSecure = false;
		Pos = 5;
	}
	else
	{
		return false;
	}

	const size_t AuthorityEnd = Url.find_first_of("/?#", Pos);
	const std::string Authority = Url.substr(Pos, AuthorityEnd == std::string::npos ? std::string::npos : AuthorityEnd - Pos);
	if (Authority.empty() || Authority.find('@') != std::string::npos)
	{
		return false;
	}
	for (const char Ch : Authority)
	{
		if ((unsigned char)Ch <= 0x20 || (unsigned char)Ch >= 0x7F)
		{
			return false;
		}
	}

	std::string Host;
	std::string PortText;
	bool bIpv6 = false;
	if (Authority[0] == '[')
	{
		const size_t Close = Authority.find(']');
		if (Close == std::string::npos)
		{
			return false;
		}
		Host = Authority.substr(1, Close - 1);
		bIpv6 = true;
		const std::string Rest = Authority.substr(Close + 1);
		if (!Rest.empty())
		{
			if (Rest[0] != ':')
			{
				return false;
			}
			PortText = Rest.substr(1);
		}
	}
	else
	{
		const size_t Colon = Authority.rfind(':');
		Host = Authority.substr(0, Colon);
		if (Colon != std::string::npos)
		{
			PortText = Authority.substr(Colon + 1);
		}
		if (Host.find(':') != std::string::npos)
		{
			return false;
		}
	}
	if (Host.empty())
	{
		return false;
	}

	const int DefaultPort = Out.bSecure ? 443 : 80;
	int Port = DefaultPort;
	if (!PortText.empty())
	{
		if (PortText.size() > 5 || PortText.find_first_not_of("0123456789") != std::string::npos)
		{
			return false;
		}
		Port = std::atoi(PortText.c_str());
		if (Port < 1 || Port > 65535)
		{
			return false;
		}
	}

	std::string Path = AuthorityEnd == std::string::npos ? std::string("/") : Url.substr(AuthorityEnd);
	const size_t Fragment = Path.find('#');
	if (Fragment != std::string::npos)
	{
		Path.resize(Fragment);
	}
	if (Path.empty() || Path[0] != '/')
	{
		Path.insert(Path.begin(), '/');
	}
	for (const char Ch : Path)
	{
		if ((unsigned char)Ch <= 0x20 || (unsigned char)Ch == 0x7F)
		{
			return false;
		}
	}

	Out.Address = Host;
	Out.Port = Port;
	Out.Path = Path;
	Out.HostHeader = bIpv6 ? "[" + Host + "]" : Host;
	if (Port != DefaultPort)
	{
		Out.HostHeader += ":" + std::to_string(Port);
	}
	return true;
}

void FLwsConnection::QueueSend(const void* Data, SIZE_T Size, bool bBinary)
{
	FOutgoing Message;
	Message.bBinary = bBinary;
	Message.Buffer.resize(LWS_PRE + Size);
	if (Size > 0)
	{
		std::memcpy(Message.Buffer.data() + LWS_PRE, Data, Size);
	}
	std::lock_guard<std::mutex> Lock(Mutex);
	Outgoing.push_back(std::move(Message));
}

void FLwsConnection::RequestClose(int32 Code, const std::string& Reason)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (!bCloseRequested)
	{
		bCloseRequested = true;
		CloseCode = Code;
		CloseReason = Reason;
	}
}

void FLwsConnection::PostToOwner(TUniqueFunction<void(FLwsWebSocket&)> Fn) const
{
	AsyncTask(ENamedThreads::GameThread, [WeakOwner = Owner, Fn = MoveTemp(Fn)]() mutable
	{
		if (TSharedPtr<FLwsWebSocket> Socket = WeakOwner.Pin())
		{
			Fn(*Socket);
		}
	});
}
