#include "LwsWebSocketsManager.h"

#include "LwsWebSocket.h"
#include "WebSocketsLog.h"

#include <libwebsockets.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace
{
	const char* const LocalProtocolName = "standin-websocket";

	/** Debian's bundle of trusted authorities, used when no file was chosen. */
	const char* const SystemCertificatesFile = "/etc/ssl/certs/ca-certificates.crt";

	int LwsCallback(struct lws* Wsi, enum lws_callback_reasons Reason, void* User, void* In, size_t Len)
	{
		struct lws_context* Context = lws_get_context(Wsi);
		FLwsWebSocketsManager* Manager = Context ? static_cast<FLwsWebSocketsManager*>(lws_context_user(Context)) : nullptr;
		if (!Manager)
		{
			return 0;
		}
		return Manager->HandleCallback(Wsi, (int)Reason, In, Len);
	}

	const struct lws_protocols Protocols[] = {
		{ LocalProtocolName, LwsCallback, 0, 64 * 1024, 0, nullptr, 0 },
		{ nullptr, nullptr, 0, 0, 0, nullptr, 0 },
	};

	void LwsLog(int Level, const char* Line)
	{
		FString Text = UTF8_TO_TCHAR(Line);
		Text.TrimEndInline();
		if (Level & LLL_ERR)
		{
			UE_LOG(LogWebSockets, Warning, TEXT("libwebsockets: %s"), *Text);
		}
		else
		{
			UE_LOG(LogWebSockets, Verbose, TEXT("libwebsockets: %s"), *Text);
		}
	}

	bool FileExists(const std::string& Path)
	{
		struct stat Info;
		return !Path.empty() && stat(Path.c_str(), &Info) == 0;
	}

	/** Close codes a client may put on the wire; anything else becomes 1000. */
	int32 SendableCloseCode(int32 Code)
	{
		const bool bReserved = Code == 1004 || Code == 1005 || Code == 1006 || Code == 1015;
		return (Code >= 1000 && Code <= 4999 && !bReserved) ? Code : 1000;
	}

	void StopAtExit()
	{
		FLwsWebSocketsManager::Get().Shutdown();
	}
}

FLwsWebSocketsManager& FLwsWebSocketsManager::Get()
{
	static FLwsWebSocketsManager* Instance = new FLwsWebSocketsManager();
	return *Instance;
}

bool FLwsWebSocketsManager::SetTrustedCertificatesFile(const std::string& PemPath)
{
	bool bRestart = false;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		TrustedCertificatesFile = PemPath;
		if (Context && LiveCount.load() > 0)
		{
			return false;
		}
		bRestart = Context != nullptr;
	}
	if (bRestart)
	{
		// The authorities belong to the context: an idle service is restarted with the new ones on demand.
		Shutdown();
	}
	return true;
}

int32 FLwsWebSocketsManager::GetLiveConnectionCount()
{
	return LiveCount.load();
}

bool FLwsWebSocketsManager::EnsureRunningLocked()
{
	if (Context)
	{
		return true;
	}

	lws_set_log_level(LLL_ERR | LLL_WARN, LwsLog);

	struct lws_context_creation_info Info;
	std::memset(&Info, 0, sizeof(Info));
	Info.port = CONTEXT_PORT_NO_LISTEN;
	Info.protocols = Protocols;
	Info.gid = -1;
	Info.uid = -1;
	Info.user = this;
	Info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
	const std::string CaFile = TrustedCertificatesFile.empty() ? std::string(SystemCertificatesFile) : TrustedCertificatesFile;
	if (FileExists(CaFile))
	{
		Info.client_ssl_ca_filepath = CaFile.c_str();
	}
	else
	{
		UE_LOG(LogWebSockets, Warning, TEXT("Trusted certificates file %s not found; wss:// servers cannot be verified"), UTF8_TO_TCHAR(CaFile.c_str()));
	}

	Context = lws_create_context(&Info);
	if (!Context)
	{
		UE_LOG(LogWebSockets, Error, TEXT("Could not create the libwebsockets context"));
		return false;
	}
	bStopping = false;
	Thread = std::thread([this]() { ServiceLoop(); });
	if (!bAtExitRegistered)
	{
		// The manager is never destroyed; stop its thread before the process tears down what it uses.
		bAtExitRegistered = true;
		std::atexit(StopAtExit);
	}
	return true;
}

void FLwsWebSocketsManager::StartConnection(const TSharedRef<FLwsConnection>& Connection)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (!EnsureRunningLocked())
	{
		Connection->PostToOwner([](FLwsWebSocket& Socket) { Socket.HandleConnectionError(TEXT("WebSockets service unavailable")); });
		return;
	}
	StartQueue.push_back(Connection);
	++LiveCount;
	lws_cancel_service(Context);
}

void FLwsWebSocketsManager::Wake(const TSharedRef<FLwsConnection>& Connection)
{
	std::lock_guard<std::mutex> Lock(Mutex);
	if (!Context)
	{
		return;
	}
	WakeQueue.push_back(Connection);
	lws_cancel_service(Context);
}

void FLwsWebSocketsManager::StopThread()
{
	std::thread ToJoin;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		if (!Thread.joinable())
		{
			return;
		}
		bStopping = true;
		lws_cancel_service(Context);
		ToJoin = std::move(Thread);
	}
	ToJoin.join();
}

void FLwsWebSocketsManager::Shutdown()
{
	StopThread();
	lws_context* ToDestroy = nullptr;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		ToDestroy = Context;
		Context = nullptr;
	}
	if (ToDestroy)
	{
		// Closes what is still open; the callbacks run here and post their last events.
		lws_context_destroy(ToDestroy);
	}
	std::vector<TSharedPtr<FLwsConnection>> Unstarted;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		Unstarted.swap(StartQueue);
		WakeQueue.clear();
	}
	for (const TSharedPtr<FLwsConnection>& Connection : Unstarted)
	{
		Connection->PostToOwner([](FLwsWebSocket& Socket) { Socket.HandleConnectionError(TEXT("WebSockets module shut down")); });
	}
	Live.clear();
	LiveCount = 0;
}

void FLwsWebSocketsManager::ServiceLoop()
{
	while (!bStopping)
	{
		ProcessRequests();
		if (lws_service(Context, 0) < 0)
		{
			break;
		}
	}
}

void FLwsWebSocketsManager::ProcessRequests()
{
	std::vector<TSharedPtr<FLwsConnection>> ToStart;
	std::vector<TSharedPtr<FLwsConnection>> ToWake;
	{
		std::lock_guard<std::mutex> Lock(Mutex);
		ToStart.swap(StartQueue);
		ToWake.swap(WakeQueue);
	}
	for (const TSharedPtr<FLwsConnection>& Connection : ToStart)
	{
		OpenConnection(Connection);
	}
	for (const TSharedPtr<FLwsConnection>& Connection : ToWake)
	{
		ServiceConnection(Connection);
	}
}

void FLwsWebSocketsManager::OpenConnection(const TSharedPtr<FLwsConnection>& Connection)
{
	Live.push_back(Connection);
	{
		std::lock_guard<std::mutex> Lock(Connection->Mutex);
		if (Connection->bCloseRequested)
		{
			// Closed before the service got to it: nothing was opened.
			const int32 Code = Connection->CloseCode;
			const FString Reason = UTF8_TO_TCHAR(Connection->CloseReason.c_str());
			Connection->bTerminalPosted = true;
			Connection->PostToOwner([Code, Reason](FLwsWebSocket& Socket) { Socket.HandleClosed(Code, Reason, false); });
			ForgetConnection(Connection.Get());
			return;
		}
	}

	struct lws_client_connect_info Info;
	std::memset(&Info, 0, sizeof(Info));
	Info.context = Context;
	Info.address = Connection->Url.Address.c_str();
	Info.port = Connection->Url.Port;
	Info.ssl_connection = Connection->Url.bSecure ? LCCSCF_USE_SSL : 0;
	Info.path = Connection->Url.Path.c_str();
	Info.host = Connection->Url.HostHeader.c_str();
	Info.origin = Connection->Url.HostHeader.c_str();
	Info.protocol = Connection->Protocols.empty() ? nullptr : Connection->Protocols.c_str();
	Info.local_protocol_name = LocalProtocolName;
	Info.ietf_version_or_minus_one = -1;
	Info.opaque_user_data = Connection.Get();
	Info.pwsi = &Connection->Wsi;

	struct lws* Wsi = lws_client_connect_via_info(&Info);
	if (!Wsi && !Connection->bTerminalPosted)
	{
		Connection->bTerminalPosted = true;
		Connection->PostToOwner([](FLwsWebSocket& Socket) { Socket.HandleConnectionError(TEXT("connection failed")); });
		ForgetConnection(Connection.Get());
	}
}

void FLwsWebSocketsManager::ServiceConnection(const TSharedPtr<FLwsConnection>& Connection)
{
	if (!Connection->Wsi)
	{
		return;
	}
	if (Connection->bEstablished)
	{
		lws_callback_on_writable(Connection->Wsi);
		return;
	}
	bool bClose = false;
	{
		std::lock_guard<std::mutex> Lock(Connection->Mutex);
		bClose = Connection->bCloseRequested;
	}
	if (bClose)
	{
		// Still opening: abandon the attempt; the connection-error or destroy callback reports the close.
		lws_set_timeout(Connection->Wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
	}
}

void FLwsWebSocketsManager::ForgetConnection(FLwsConnection* Connection)
{
	for (size_t Index = 0; Index < Live.size(); ++Index)
	{
		if (Live[Index].Get() == Connection)
		{
			Live.erase(Live.begin() + Index);
			--LiveCount;
			return;
		}
	}
}

int FLwsWebSocketsManager::HandleCallback(struct lws* Wsi, int InReason, void* In, size_t Len)
{
	const lws_callback_reasons Reason = (lws_callback_reasons)InReason;
	FLwsConnection* Connection = static_cast<FLwsConnection*>(lws_get_opaque_user_data(Wsi));
	if (Reason == LWS_CALLBACK_EVENT_WAIT_CANCELLED || !Connection)
	{
		return 0;
	}

	switch (Reason)
	{
	case LWS_CALLBACK_CLIENT_APPEND_HANDSHAKE_HEADER:
	{
		unsigned char** Pos = static_cast<unsigned char**>(In);
		unsigned char* End = *Pos + Len;
		for (const std::string& Line : Connection->HeaderLines)
		{
			if ((size_t)(End - *Pos) < Line.size() + 2)
			{
				UE_LOG(LogWebSockets, Warning, TEXT("Upgrade headers do not fit into the opening request"));
				return -1;
			}
			std::memcpy(*Pos, Line.data(), Line.size());
			*Pos += Line.size();
			*(*Pos)++ = '\r';
			*(*Pos)++ = '\n';
		}
		return 0;
	}

	case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
	{
		if (!Connection->bTerminalPosted)
		{
			Connection->bTerminalPosted = true;
			const FString Error = (In && Len > 0) ? FString(UTF8_TO_TCHAR(std::string(static_cast<const char*>(In), strnlen(static_cast<const char*>(In), Len)).c_str()))
				: FString(TEXT("connection failed"));
			std::unique_lock<std::mutex> Lock(Connection->Mutex);
			if (Connection->bCloseRequested)
			{
				const int32 Code = Connection->CloseCode;
				const FString CloseReason = UTF8_TO_TCHAR(Connection->CloseReason.c_str());
				Lock.unlock();
				Connection->PostToOwner([Code, CloseReason](FLwsWebSocket& Socket) { Socket.HandleClosed(Code, CloseReason, false); });
			}
			else
			{
				Lock.unlock();
				Connection->PostToOwner([Error](FLwsWebSocket& Socket) { Socket.HandleConnectionError(Error); });
			}
		}
		return 0;
	}

	case LWS_CALLBACK_CLIENT_ESTABLISHED:
	{
		Connection->bEstablished = true;
		bool bClose = false;
		{
			std::lock_guard<std::mutex> Lock(Connection->Mutex);
			bClose = Connection->bCloseRequested;
		}
		if (bClose)
		{
			// Closed while opening: go straight to the closing handshake.
			lws_callback_on_writable(Wsi);
		}
		else
		{
			Connection->PostToOwner([](FLwsWebSocket& Socket) { Socket.HandleConnected(); });
		}
		return 0;
	}

	case LWS_CALLBACK_CLIENT_RECEIVE:
	{
		TArray<uint8> Data;
		if (In && Len > 0)
		{
			Data.Append(static_cast<const uint8*>(In), (int32)Len);
		}
		const SIZE_T Remaining = lws_remaining_packet_payload(Wsi);
		Connection->PostToOwner([Data = MoveTemp(Data), Remaining](FLwsWebSocket& Socket) { Socket.HandleRawMessage(Data, Remaining); });
		return 0;
	}

	case LWS_CALLBACK_CLIENT_WRITEABLE:
	{
		FLwsConnection::FOutgoing Message;
		bool bHaveMessage = false;
		bool bMore = false;
		bool bClose = false;
		int32 CloseCode = 1000;
		std::string CloseReason;
		{
			std::lock_guard<std::mutex> Lock(Connection->Mutex);
			if (!Connection->Outgoing.empty())
			{
				Message = std::move(Connection->Outgoing.front());
				Connection->Outgoing.pop_front();
				bHaveMessage = true;
			}
			bMore = !Connection->Outgoing.empty();
			bClose = Connection->bCloseRequested;
			CloseCode = Connection->CloseCode;
			CloseReason = Connection->CloseReason;
		}
		if (bHaveMessage)
		{
			const size_t Size = Message.Buffer.size() - LWS_PRE;
			const int Written = lws_write(Wsi, Message.Buffer.data() + LWS_PRE, Size, Message.bBinary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
			if (Written < (int)Size)
			{
				UE_LOG(LogWebSockets, Warning, TEXT("Sending a message of %llu bytes failed"), (unsigned long long)Size);
				return -1;
			}
			if (bMore || bClose)
			{
				lws_callback_on_writable(Wsi);
			}
			return 0;
		}
		if (bClose && !Connection->bCloseSent)
		{
			Connection->bCloseSent = true;
			if (CloseReason.size() > 123)
			{
				CloseReason.resize(123);
			}
			lws_close_reason(Wsi, (enum lws_close_status)SendableCloseCode(CloseCode), reinterpret_cast<unsigned char*>(CloseReason.data()), CloseReason.size());
			return -1;
		}
		return 0;
	}

	case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
	{
		Connection->bPeerClosed = true;
		const uint8* Payload = static_cast<const uint8*>(In);
		if (Payload && Len >= 2)
		{
			Connection->PeerCloseCode = (int32)((Payload[0] << 8) | Payload[1]);
			Connection->PeerCloseReason = UTF8_TO_TCHAR(std::string(reinterpret_cast<const char*>(Payload + 2), Len - 2).c_str());
		}
		else
		{
			// A close frame without a status.
			Connection->PeerCloseCode = 1005;
		}
		return 0;
	}

	case LWS_CALLBACK_CLIENT_CLOSED:
	{
		if (!Connection->bTerminalPosted)
		{
			Connection->bTerminalPosted = true;
			int32 Code = 1006;
			FString CloseReason;
			bool bClean = false;
			if (Connection->bPeerClosed)
			{
				Code = Connection->PeerCloseCode;
				CloseReason = Connection->PeerCloseReason;
				bClean = true;
			}
			else if (Connection->bCloseSent)
			{
				std::lock_guard<std::mutex> Lock(Connection->Mutex);
				Code = SendableCloseCode(Connection->CloseCode);
				CloseReason = UTF8_TO_TCHAR(Connection->CloseReason.c_str());
				bClean = true;
			}
			Connection->PostToOwner([Code, CloseReason, bClean](FLwsWebSocket& Socket) { Socket.HandleClosed(Code, CloseReason, bClean); });
		}
		return 0;
	}

	case LWS_CALLBACK_WSI_DESTROY:
	{
		if (!Connection->bTerminalPosted)
		{
			Connection->bTerminalPosted = true;
			std::unique_lock<std::mutex> Lock(Connection->Mutex);
			const bool bCloseRequested = Connection->bCloseRequested;
			const int32 Code = Connection->CloseCode;
			const FString CloseReason = UTF8_TO_TCHAR(Connection->CloseReason.c_str());
			Lock.unlock();
			if (bCloseRequested)
			{
				Connection->PostToOwner([Code, CloseReason](FLwsWebSocket& Socket) { Socket.HandleClosed(Code, CloseReason, false); });
			}
			else if (Connection->bEstablished)
			{
				Connection->PostToOwner([](FLwsWebSocket& Socket) { Socket.HandleClosed(1006, FString(), false); });
			}
			else
			{
				Connection->PostToOwner([](FLwsWebSocket& Socket) { Socket.HandleConnectionError(TEXT("connection failed")); });
			}
		}
		Connection->Wsi = nullptr;
		ForgetConnection(Connection);
		return 0;
	}

	default:
		return 0;
	}
}
