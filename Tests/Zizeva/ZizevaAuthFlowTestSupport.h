// Shared pieces of the sign-in flow suites: access to the flow's internals, a fixture that points the
// state directory and the environment at the test, an event recorder, and plain loopback sockets.
#pragma once

#include <gtest/gtest.h>

#include "CoreMinimal.h"
#include "Misc/CommandLine.h"
#include "UObject/Class.h"
#include "ZizevaAuthFlow.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaMachineLock.h"
#include "ZizevaTestPump.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

struct FZizevaAuthFlowTestAccess
{
	static bool RandomUrlSafe(int32 NumBytes, FString& Out) { return FZizevaAuthFlow::RandomUrlSafe(NumBytes, Out); }
	static FString Sha256Base64Url(const FString& Text) { return FZizevaAuthFlow::Sha256Base64Url(Text); }
	static int32 CallbackPort(const FZizevaAuthFlow& Flow) { return Flow.CallbackPort; }
	static const FString& ExpectedState(const FZizevaAuthFlow& Flow) { return Flow.ExpectedState; }
	static const FString& CodeVerifier(const FZizevaAuthFlow& Flow) { return Flow.CodeVerifier; }
	static const FString& RefreshToken(const FZizevaAuthFlow& Flow) { return Flow.HydraRefreshToken; }
	static bool HasListener(const FZizevaAuthFlow& Flow) { return Flow.Listener.IsValid(); }
	/** Waits for the listeners the flow stopped to end on their worker, as the flow's destruction does. */
	static void AwaitStoppedListeners(FZizevaAuthFlow& Flow) { Flow.AwaitEndingListeners(10.0); }
};

namespace ZizevaAuthFlowTest
{
	using FFlowRef = TSharedRef<FZizevaAuthFlow, ESPMode::ThreadSafe>;

	struct FStatus
	{
		bool bFinal = false;
		bool bSuccess = false;
		FString Message;
	};

	/** Everything a flow reports, in order. */
	struct FRecorder
	{
		std::vector<FStatus> Statuses;
		std::vector<std::pair<FString, FString>> Pairs;
		int32 SilentRetries = 0;

		void Attach(FZizevaAuthFlow& Flow)
		{
			Flow.OnStatus.AddLambda([this](bool bFinal, bool bSuccess, const FString& Message) { Statuses.push_back({bFinal, bSuccess, Message}); });
			Flow.OnLocalTokens.AddLambda([this](const FString& Access, const FString& Refresh) { Pairs.emplace_back(Access, Refresh); });
			Flow.OnSilentRetry.AddLambda([this]() { ++SilentRetries; });
		}

		int32 FinalCount() const
		{
			int32 Count = 0;
			for (const FStatus& Status : Statuses)
			{
				Count += Status.bFinal ? 1 : 0;
			}
			return Count;
		}

		const FStatus* LastFinal() const
		{
			for (auto It = Statuses.rbegin(); It != Statuses.rend(); ++It)
			{
				if (It->bFinal)
				{
					return &*It;
				}
			}
			return nullptr;
		}

		FString LastFinalMessage() const
		{
			const FStatus* Final = LastFinal();
			return Final ? Final->Message : FString(TEXT("<no final status>"));
		}

		std::vector<FString> Messages() const
		{
			std::vector<FString> Out;
			for (const FStatus& Status : Statuses)
			{
				Out.push_back(Status.Message);
			}
			return Out;
		}
	};

	inline std::string Utf8(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	/**
	 * Points the state files at a fresh directory (command line -ZizevaStateDir=) and the environment at a
	 * Custom issuer and API, and puts both back afterwards. Its tests start browser sign-ins, which listen on the
	 * fixed callback ports: each holds the machine-wide lock of those ports, so that copies of the suite take turns.
	 */
	class FAuthFlowFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			PortsLock = std::make_unique<ZizevaTest::FMachineLock>(ZizevaTest::SignInPortsLock);
			ASSERT_TRUE(PortsLock->IsHeld()) << PortsLock->GetError();
			SavedCommandLine = FCommandLine::Get();
			FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *StateDir.GetPath()));
			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			SavedEnvironment = Prefs->Environment;
			SavedIssuer = Prefs->AuthIssuer;
			SavedApi = Prefs->ApiBaseUrl;
			// Nothing listens on port 9 of the loopback: requests there fail at once.
			SetEnvironment(TEXT("http://127.0.0.1:9/issuer"), TEXT("http://127.0.0.1:9/api"));
		}

		void TearDown() override
		{
			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			Prefs->Environment = SavedEnvironment;
			Prefs->AuthIssuer = SavedIssuer;
			Prefs->ApiBaseUrl = SavedApi;
			FCommandLine::Set(*SavedCommandLine);
		}

		static void SetEnvironment(const FString& Issuer, const FString& Api)
		{
			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			Prefs->Environment = EZizevaEnvironment::Custom;
			Prefs->AuthIssuer = Issuer;
			Prefs->ApiBaseUrl = Api;
		}

		FFlowRef NewFlow(FRecorder& Recorder)
		{
			FFlowRef Flow = MakeShared<FZizevaAuthFlow, ESPMode::ThreadSafe>();
			Recorder.Attach(*Flow);
			return Flow;
		}

		FString AuthFile() const { return StateDir.File(TEXT("auth.json")); }

		// In memory: the sign-in's frames (FFrameGaps) are its own, not a busy disk's, which can hold the flush of the
		// file's durable write on the game thread for a second.
		ZizevaTest::FTempDir StateDir{ZizevaTest::ETempDirPlace::Memory};

	private:
		// Let go with the fixture, after the flows of a derived fixture have stopped listening.
		std::unique_ptr<ZizevaTest::FMachineLock> PortsLock;
		FString SavedCommandLine;
		EZizevaEnvironment SavedEnvironment = EZizevaEnvironment::Production;
		FString SavedIssuer;
		FString SavedApi;
	};

	/**
	 * A loopback port held by another program's listening socket. By default the program lets reusable sockets
	 * share the port (as a Windows program does that does not ask for exclusive use): a listener that may reuse
	 * addresses binds it too, and only one that is not reusable sees it taken. Exclusive holds it against both,
	 * and so also fails where a closed connection still holds the port (TIME_WAIT).
	 */
	class FPortBlocker
	{
	public:
		enum class EMode
		{
			Shareable,
			Exclusive,
		};

		explicit FPortBlocker(int Port, EMode Mode = EMode::Shareable)
		{
			Fd = socket(AF_INET, SOCK_STREAM, 0);
			if (Mode == EMode::Shareable)
			{
				const int Reuse = 1;
				setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &Reuse, sizeof(Reuse));
				setsockopt(Fd, SOL_SOCKET, SO_REUSEPORT, &Reuse, sizeof(Reuse));
			}
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_port = htons((uint16_t)Port);
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			bHeld = bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 && listen(Fd, 4) == 0;
		}
		~FPortBlocker() { close(Fd); }
		FPortBlocker(const FPortBlocker&) = delete;
		FPortBlocker& operator=(const FPortBlocker&) = delete;
		bool IsHeld() const { return bHeld; }

	private:
		int Fd = -1;
		bool bHeld = false;
	};

	/** A connection to the loopback port, as a browser opens one; -1 when none could be made. */
	inline int ConnectLoopback(int Port)
	{
		const int Fd = socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address{};
		Address.sin_family = AF_INET;
		Address.sin_port = htons((uint16_t)Port);
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
		{
			close(Fd);
			return -1;
		}
		return Fd;
	}

	/** Whether something listens on the loopback port. */
	inline bool IsListening(int Port)
	{
		const int Fd = ConnectLoopback(Port);
		if (Fd >= 0)
		{
			close(Fd);
		}
		return Fd >= 0;
	}

	/** Whether the port still listens once the listeners the flow stopped have ended (they end on a worker). */
	inline bool IsListeningAfterStop(FZizevaAuthFlow& Flow, int Port)
	{
		FZizevaAuthFlowTestAccess::AwaitStoppedListeners(Flow);
		return IsListening(Port);
	}

	/**
	 * The longest game-thread frame the end of a sign-in may take, in milliseconds. Its own work takes a few (the
	 * state file's write and flush are most of it); the bound, 50 ms in the plain build and as many times longer as
	 * a sanitizer build runs slower (ZizevaTest::WorkSeconds), leaves room for a loaded test machine and is far
	 * below the second that waiting for the listener's thread took.
	 */
	inline double FrameBoundMs()
	{
		return ZizevaTest::WorkSeconds(0.05) * 1000.0;
	}

	/**
	 * The longest time between two frames of the game thread, each frame noted once (a pump's condition), less the
	 * time the thread stood ready while others had the processors: a busy machine (a browser starting on the same two
	 * cores) delays a frame without the frame waiting for anything, while a frame that blocks (on a lock, the end of a
	 * thread, a socket) is what this finds. Where the kernel keeps no such figure the whole time counts.
	 */
	class FFrameGaps
	{
	public:
		void Frame()
		{
			const double Now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
			const double Ready = ReadySeconds();
			if (Last > 0.0)
			{
				Longest = std::max(Longest, (Now - Last) - std::max(0.0, Ready - LastReady));
			}
			Last = Now;
			LastReady = Ready;
		}
		double LongestMs() const { return Longest * 1000.0; }

	private:
		/** How long the calling thread has stood ready to run without a processor, in all (the scheduler's figure). */
		static double ReadySeconds()
		{
			std::ifstream Stat("/proc/thread-self/schedstat");
			unsigned long long Running = 0;
			unsigned long long Waiting = 0;
			return Stat >> Running >> Waiting ? static_cast<double>(Waiting) * 1e-9 : 0.0;
		}

		double Last = 0.0;
		double LastReady = 0.0;
		double Longest = 0.0;
	};

	/** Connects to the loopback port, sends Request (nothing when empty), ends its side and reads until the peer closes. */
	inline std::string Exchange(int Port, const std::string& Request)
	{
		const int Fd = ConnectLoopback(Port);
		if (Fd < 0)
		{
			return std::string();
		}
		if (!Request.empty())
		{
			(void)!send(Fd, Request.data(), Request.size(), 0);
		}
		// Done sending, as a client that waits for the answer.
		shutdown(Fd, SHUT_WR);
		timeval Timeout{10, 0};
		setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Timeout, sizeof(Timeout));
		std::string Answer;
		char Buffer[4096];
		for (;;)
		{
			const ssize_t Read = recv(Fd, Buffer, sizeof(Buffer), 0);
			if (Read <= 0)
			{
				break;
			}
			Answer.append(Buffer, (size_t)Read);
		}
		close(Fd);
		return Answer;
	}

	inline std::string Get(int Port, const std::string& Target)
	{
		return Exchange(Port, "GET " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n");
	}

	/** The value of one query parameter of a URL (still percent-encoded). */
	inline FString QueryValue(const FString& Url, const FString& Key)
	{
		FString Query;
		if (!Url.Split(TEXT("?"), nullptr, &Query))
		{
			return FString();
		}
		TArray<FString> Pieces;
		Query.ParseIntoArray(Pieces, TEXT("&"), true);
		for (const FString& Piece : Pieces)
		{
			FString Name;
			FString Value;
			if (Piece.Split(TEXT("="), &Name, &Value) && Name == Key)
			{
				return Value;
			}
		}
		return FString();
	}

	inline bool IsUrlSafe(const FString& Text)
	{
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR Char = Text[Index];
			const bool bOk = (Char >= 'A' && Char <= 'Z') || (Char >= 'a' && Char <= 'z') || (Char >= '0' && Char <= '9') || Char == '-' || Char == '_';
			if (!bOk)
			{
				return false;
			}
		}
		return true;
	}
}
