/*
 * Talks to a dev service on the loopback address over plain blocking sockets, one new connection
 * for each exchange. The synchronous calls all go through Request and wait in the caller's thread,
 * and JSON bodies are parsed on the way back. CallAsync runs the same exchange in a thread of its
 * own and hands back a record that the thread fills in. Those threads are kept in Threads, which
 * has no lock, so CallAsync and JoinCalls must be called from one thread.
 */
#include "FaultSearch/ZizevaEditorFaultService.h"

#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaDevServiceTestSupport.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace ZizevaEditorFaultSearch
{
	namespace
	{
		/** One HTTP/1.0 exchange with 127.0.0.1:Port (an answer that is never chunked), within WaitSeconds of real time. */
		FServiceAnswer Exchange(int32 Port, const std::string& Verb, const std::string& Path, const std::string& Body, const std::string& Bearer, double WaitSeconds)
		{
			FServiceAnswer Answer;
			const int Fd = socket(AF_INET, SOCK_STREAM, 0);
			if (Fd < 0)
			{
				return Answer;
			}
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_port = htons(static_cast<uint16_t>(Port));
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
			{
				close(Fd);
				return Answer;
			}
			std::string Request = Verb + " " + Path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
			// A POST with an empty body still states its length, as Content-Length: 0.
			if (!Body.empty() || Verb == "POST")
			{
				Request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n";
			}
			if (!Bearer.empty())
			{
				Request += "Authorization: Bearer " + Bearer + "\r\n";
			}
			Request += "\r\n" + Body;
			// write may take only part of a long request, so the loop goes on from the first byte
			// not yet taken.
			size_t Sent = 0;
			while (Sent < Request.size())
			{
				const ssize_t Wrote = write(Fd, Request.data() + Sent, Request.size() - Sent);
				if (Wrote <= 0)
				{
					close(Fd);
					return Answer;
				}
				Sent += size_t(Wrote);
			}
			// Counted from the end of the write, on the steady clock, so that a change of the
			// system's time neither shortens nor stretches the wait.
			const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int64(WaitSeconds * 1000.0));
			std::string Response;
			char Buffer[16384];
			for (;;)
			{
				const int64 Left = std::chrono::duration_cast<std::chrono::milliseconds>(Until - std::chrono::steady_clock::now()).count();
				if (Left <= 0)
				{
					close(Fd);
					return Answer;
				}
				pollfd Poll{Fd, POLLIN, 0};
				// Waits in slices of at most a second and looks at the deadline again after each:
				// with 2500 ms left and a silent service, about 1000, 1000 and 500 ms, and then
				// the return above.
				if (poll(&Poll, 1, int(FMath::Min<int64>(Left, 1000))) <= 0)
				{
					continue;
				}
				const ssize_t Got = read(Fd, Buffer, sizeof(Buffer));
				// The request asks for Connection: close, so the end of the stream marks the end
				// of the answer and Content-Length need not be read.
				if (Got <= 0)
				{
					break;
				}
				Response.append(Buffer, size_t(Got));
			}
			close(Fd);
			const size_t Space = Response.find(' ');
			const size_t BodyAt = Response.find("\r\n\r\n");
			if (Space == std::string::npos || BodyAt == std::string::npos)
			{
				return Answer;
			}
			// The status follows the first space: in "HTTP/1.1 200 OK" atoi starts at the 2 and
			// stops at the next space, giving 200.
			Answer.Status = std::atoi(Response.c_str() + Space + 1);
			Answer.Body = FString(UTF8_TO_TCHAR(Response.substr(BodyAt + 4).c_str()));
			return Answer;
		}

		std::string Utf8(const FString& Text)
		{
			return std::string(TCHAR_TO_UTF8(*Text));
		}
	}

	TArray<TSharedPtr<FJsonValue>> ParseArray(const FString& Text)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Values);
		return Values;
	}

	FEditorFaultService::~FEditorFaultService()
	{
		// Destroying a thread that is still joinable ends the program. Detaching is possible
		// because a call's thread holds copies of all it uses and never touches this object.
		for (std::thread& Thread : Threads)
		{
			if (Thread.joinable())
			{
				Thread.detach();
			}
		}
	}

	FServiceAnswer FEditorFaultService::Request(const FString& Verb, const FString& Path, const FString& Body, const FString& Bearer, double WaitSeconds) const
	{
		return Exchange(Port, Utf8(Verb), Utf8(Path), Utf8(Body), Utf8(Bearer), WaitSeconds);
	}

	TSharedRef<FJsonObject> FEditorFaultService::GetObject(const FString& Path) const
	{
		return ZizevaDevServiceTest::ParseObject(Request(TEXT("GET"), Path).Body);
	}

	// A NowMs of 0 or less sends an empty object, which names no time. bAnswered is set only on a
	// 200, so check it before using the other fields.
	FServiceClock FEditorFaultService::Clock(int64 NowMs) const
	{
		const FServiceAnswer Answer = Post(TEXT("/__dev/clock"), NowMs > 0 ? FString::Printf(TEXT("{\"nowMs\": %lld}"), static_cast<long long>(NowMs)) : FString(TEXT("{}")));
		FServiceClock Clock;
		if (Answer.Status != 200)
		{
			return Clock;
		}
		const TSharedRef<FJsonObject> Object = ZizevaDevServiceTest::ParseObject(Answer.Body);
		Clock.bAnswered = true;
		Clock.NowMs = int64(Object->GetNumberField(TEXT("nowMs")));
		Clock.Working = int32(Object->GetNumberField(TEXT("working")));
		Clock.Arrived = int32(Object->GetNumberField(TEXT("arrived")));
		return Clock;
	}

	bool FEditorFaultService::SetClockOffset(int64 OffsetMs) const
	{
		return Post(TEXT("/__dev/clock"), FString::Printf(TEXT("{\"offsetMs\": %lld}"), static_cast<long long>(OffsetMs))).Status == 200;
	}

	TSharedRef<FServiceCallInFlight> FEditorFaultService::CallAsync(const FString& Method, const FString& Json, const FString& Bearer)
	{
		const TSharedRef<FServiceCallInFlight> Call = MakeShared<FServiceCallInFlight>();
		Threads.emplace_back([ThisPort = Port, Path = "/" + Utf8(Method), Body = Utf8(Json), Token = Utf8(Bearer), Done = Call->bDone, Answer = Call->Answer]()
			{
				*Answer = Exchange(ThisPort, "POST", Path, Body, Token, 600.0);
				// Set last, so that whoever sees it true finds the answer complete.
				Done->store(true);
			});
		return Call;
	}

	// Blocks until every call has ended, which a held answer can delay for up to the 600 s its
	// exchange waits.
	void FEditorFaultService::JoinCalls()
	{
		for (std::thread& Thread : Threads)
		{
			if (Thread.joinable())
			{
				Thread.join();
			}
		}
		Threads.clear();
	}
}
