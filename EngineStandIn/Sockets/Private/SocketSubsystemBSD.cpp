// The platform socket subsystem over POSIX sockets (IPv4).
#include "SocketSubsystem.h"

#include "IPAddressBSD.h"
#include "SocketsBSD.h"

#include <cerrno>

#include <sys/socket.h>

DEFINE_LOG_CATEGORY(LogSockets);

namespace
{
#define ZIZEVA_SOCKET_ERRORS(X) \
	X(SE_NO_ERROR) X(SE_EINTR) X(SE_EBADF) X(SE_EACCES) X(SE_EFAULT) X(SE_EINVAL) X(SE_EMFILE) X(SE_EWOULDBLOCK) \
	X(SE_EINPROGRESS) X(SE_EALREADY) X(SE_ENOTSOCK) X(SE_EDESTADDRREQ) X(SE_EMSGSIZE) X(SE_EPROTOTYPE) \
	X(SE_ENOPROTOOPT) X(SE_EPROTONOSUPPORT) X(SE_ESOCKTNOSUPPORT) X(SE_EOPNOTSUPP) X(SE_EPFNOSUPPORT) \
	X(SE_EAFNOSUPPORT) X(SE_EADDRINUSE) X(SE_EADDRNOTAVAIL) X(SE_ENETDOWN) X(SE_ENETUNREACH) X(SE_ENETRESET) \
	X(SE_ECONNABORTED) X(SE_ECONNRESET) X(SE_ENOBUFS) X(SE_EISCONN) X(SE_ENOTCONN) X(SE_ESHUTDOWN) \
	X(SE_ETOOMANYREFS) X(SE_ETIMEDOUT) X(SE_ECONNREFUSED) X(SE_ELOOP) X(SE_ENAMETOOLONG) X(SE_EHOSTDOWN) \
	X(SE_EHOSTUNREACH) X(SE_ENOTEMPTY) X(SE_EPROCLIM) X(SE_EUSERS) X(SE_EDQUOT) X(SE_ESTALE) X(SE_EREMOTE) \
	X(SE_EDISCON) X(SE_SYSNOTREADY) X(SE_VERNOTSUPPORTED) X(SE_NOTINITIALISED) X(SE_HOST_NOT_FOUND) \
	X(SE_TRY_AGAIN) X(SE_NO_RECOVERY) X(SE_NO_DATA) X(SE_UDP_ERR_PORT_UNREACH) X(SE_ADDRFAMILY) X(SE_SYSTEM) \
	X(SE_NODEV)

	const TCHAR* ErrorName(ESocketErrors Code)
	{
		switch (Code)
		{
#define ZIZEVA_SOCKET_ERROR_CASE(Name) case Name: return TEXT(#Name);
			ZIZEVA_SOCKET_ERRORS(ZIZEVA_SOCKET_ERROR_CASE)
#undef ZIZEVA_SOCKET_ERROR_CASE
		default:
			return TEXT("UNKNOWN");
		}
	}

	class FSocketSubsystemBSD final : public ISocketSubsystem
	{
	public:
		FSocket* CreateSocket(const FName& SocketType, const FString& SocketDescription, const FName& ProtocolName) override
		{
			int Type;
			ESocketType EngineType;
			if (SocketType == TEXT("Stream"))
			{
				Type = SOCK_STREAM;
				EngineType = SOCKTYPE_Streaming;
			}
			else if (SocketType == TEXT("DGram"))
			{
				Type = SOCK_DGRAM;
				EngineType = SOCKTYPE_Datagram;
			}
			else
			{
				UE_LOG(LogSockets, Warning, TEXT("CreateSocket: unknown socket type %s"), *SocketType.ToString());
				errno = ESOCKTNOSUPPORT;
				return nullptr;
			}
			if (!ProtocolName.IsNone() && !(ProtocolName == TEXT("IPv4")))
			{
				errno = EAFNOSUPPORT;
				return nullptr;
			}
			const int Descriptor = socket(AF_INET, Type | SOCK_CLOEXEC, 0);
			if (Descriptor < 0)
			{
				return nullptr;
			}
			return new FSocketBSD(Descriptor, EngineType, SocketDescription, FName(TEXT("IPv4")));
		}

		void DestroySocket(FSocket* Socket) override
		{
			delete Socket;
		}

		TSharedRef<FInternetAddr> CreateInternetAddr() override
		{
			return MakeShared<FInternetAddrBSD>();
		}

		ESocketErrors GetLastErrorCode() override
		{
			return TranslateErrorCode(errno);
		}

		ESocketErrors TranslateErrorCode(int32 Code) override
		{
			switch (Code)
			{
			case 0: return SE_NO_ERROR;
			case EINTR: return SE_EINTR;
			case EBADF: return SE_EBADF;
			case EACCES: return SE_EACCES;
			case EFAULT: return SE_EFAULT;
			case EINVAL: return SE_EINVAL;
			case EMFILE: return SE_EMFILE;
			case EWOULDBLOCK: return SE_EWOULDBLOCK;
			case EINPROGRESS: return SE_EINPROGRESS;
			case EALREADY: return SE_EALREADY;
			case ENOTSOCK: return SE_ENOTSOCK;
			case EDESTADDRREQ: return SE_EDESTADDRREQ;
			case EMSGSIZE: return SE_EMSGSIZE;
			case EPROTOTYPE: return SE_EPROTOTYPE;
			case ENOPROTOOPT: return SE_ENOPROTOOPT;
			case EPROTONOSUPPORT: return SE_EPROTONOSUPPORT;
			case ESOCKTNOSUPPORT: return SE_ESOCKTNOSUPPORT;
			case EOPNOTSUPP: return SE_EOPNOTSUPP;
			case EPFNOSUPPORT: return SE_EPFNOSUPPORT;
			case EAFNOSUPPORT: return SE_EAFNOSUPPORT;
			case EADDRINUSE: return SE_EADDRINUSE;
			case EADDRNOTAVAIL: return SE_EADDRNOTAVAIL;
			case ENETDOWN: return SE_ENETDOWN;
			case ENETUNREACH: return SE_ENETUNREACH;
			case ENETRESET: return SE_ENETRESET;
			case ECONNABORTED: return SE_ECONNABORTED;
			case ECONNRESET: return SE_ECONNRESET;
			case ENOBUFS: return SE_ENOBUFS;
			case EISCONN: return SE_EISCONN;
			case ENOTCONN: return SE_ENOTCONN;
			case ESHUTDOWN: return SE_ESHUTDOWN;
			case ETOOMANYREFS: return SE_ETOOMANYREFS;
			case ETIMEDOUT: return SE_ETIMEDOUT;
			case ECONNREFUSED: return SE_ECONNREFUSED;
			case ELOOP: return SE_ELOOP;
			case ENAMETOOLONG: return SE_ENAMETOOLONG;
			case EHOSTDOWN: return SE_EHOSTDOWN;
			case EHOSTUNREACH: return SE_EHOSTUNREACH;
			case ENOTEMPTY: return SE_ENOTEMPTY;
			case EUSERS: return SE_EUSERS;
			case EDQUOT: return SE_EDQUOT;
			case ESTALE: return SE_ESTALE;
			case EREMOTE: return SE_EREMOTE;
			case ENODEV: return SE_NODEV;
			default: return SE_SYSTEM;
			}
		}

		const TCHAR* GetSocketError(ESocketErrors Code) override
		{
			return ErrorName(Code == SE_GET_LAST_ERROR_CODE ? GetLastErrorCode() : Code);
		}

		const TCHAR* GetSocketAPIName() const override
		{
			return TEXT("BSD");
		}

		bool HasNetworkDevice() override
		{
			return true;
		}
	};
}

ISocketSubsystem* ISocketSubsystem::Get(const FName& SubsystemName)
{
	static FSocketSubsystemBSD Platform;
	return SubsystemName.IsNone() ? &Platform : nullptr;
}
