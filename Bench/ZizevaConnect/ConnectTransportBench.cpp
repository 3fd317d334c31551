// The transport's overhead for one unary call: BeginUnaryRaw through the HTTP module (libcurl's multi handle,
// completion on the game thread, traffic records) against a bare libcurl request with the same headers and
// body to the same server, reusing one easy handle (and so one keep-alive connection). The server is the raw
// HTTP peer replaying a fixed small protobuf answer. Each runs with an 11-byte request (a login) and a
// 36 KiB one (the size of a SyncMarkers request of some forty markers).
//
// Ratios: run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and compare the
// medians of each BM_ConnectTransportUnary row with the BM_BareLibcurl row of the same size.
#include "CoreMinimal.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Misc/Base64.h"
#include "StandIn/StandInGameThread.h"
#include "ZizevaNodePeer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace
{
	ZizevaTest::FNodePeer Peer;
	FString BaseUrl;
	const FString Path = TEXT("/zizeva.auth.v1.AuthService/Login");
	// A LoginRequest and a LoginResponse-sized answer, as protobuf bytes.
	const std::string LoginBody("\x0a\x05" "a@b.c" "\x12\x02" "pw", 11);
	const std::string ResponseBody("\x12\x0c\x0a\x0a" "token-0123", 14);

	FString ReplyPath()
	{
		nlohmann::json Spec;
		Spec["status"] = 200;
		Spec["headers"] = nlohmann::json::array({nlohmann::json::array({"content-type", "application/proto"})});
		TArray<uint8> Body;
		Body.Append((const uint8*)ResponseBody.data(), (int32)ResponseBody.size());
		Spec["body"] = std::string(TCHAR_TO_UTF8(*FBase64::Encode(Body)));
		const std::string Text = Spec.dump();
		TArray<uint8> Bytes;
		Bytes.Append((const uint8*)Text.data(), (int32)Text.size());
		FString Encoded = FBase64::Encode(Bytes, EBase64Mode::UrlSafe);
		while (Encoded.EndsWith(TEXT("=")))
		{
			Encoded.LeftChopInline(1);
		}
		return FString(TEXT("/reply/")) + Encoded;
	}

	size_t Discard(char*, size_t Size, size_t Count, void*)
	{
		return Size * Count;
	}

	/** The request body of a run: the login request, or Size bytes of one string field. */
	std::string RequestOf(int64_t Size)
	{
		if (Size <= static_cast<int64_t>(LoginBody.size()))
		{
			return LoginBody;
		}
		std::string Body("\x0a", 1);
		const int64_t Payload = Size - 4;
		Body += static_cast<char>(0x80 | (Payload & 0x7F));
		Body += static_cast<char>(0x80 | ((Payload >> 7) & 0x7F));
		Body += static_cast<char>(Payload >> 14);
		for (int64_t Index = 0; Index < Payload; ++Index)
		{
			Body += static_cast<char>('a' + Index % 26);
		}
		return Body;
	}

	void BM_ConnectTransportUnary(benchmark::State& State)
	{
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(BaseUrl);
		const std::string RequestBody = RequestOf(State.range(0));
		TArray<uint8> Body;
		Body.Append((const uint8*)RequestBody.data(), (int32)RequestBody.size());
		const TMap<FString, FString> NoHeaders;
		for (auto _ : State)
		{
			bool bDone = false;
			bool bOk = false;
			Transport->BeginUnaryRaw(Path, TArrayView<const uint8>(Body.GetData(), Body.Num()), TEXT("zizeva.auth.v1.LoginRequest"), TEXT("zizeva.auth.v1.LoginResponse"), NoHeaders,
				[&bDone, &bOk](bool bInOk, TArray<uint8> Response, FZizevaProtoError)
				{
					bDone = true;
					bOk = bInOk && Response.Num() > 0;
				});
			while (!bDone)
			{
				FStandInGameThread::WaitForQueued(1.0);
				FStandInGameThread::PumpOnce(0.0f);
			}
			if (!bOk)
			{
				State.SkipWithError("the call failed");
				break;
			}
		}
	}

	void BM_BareLibcurl(benchmark::State& State)
	{
		const std::string RequestBody = RequestOf(State.range(0));
		CURL* Easy = curl_easy_init();
		const std::string Url = std::string(TCHAR_TO_UTF8(*(BaseUrl + Path)));
		curl_slist* Headers = nullptr;
		for (const char* Header : {"Content-Type: application/proto", "Connect-Protocol-Version: 1", "Accept: application/proto", "Accept-Encoding: gzip", "Expect:"})
		{
			Headers = curl_slist_append(Headers, Header);
		}
		curl_easy_setopt(Easy, CURLOPT_URL, Url.c_str());
		curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Headers);
		curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, RequestBody.data());
		curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE, (long)RequestBody.size());
		curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &Discard);
		curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
		for (auto _ : State)
		{
			long Code = 0;
			if (curl_easy_perform(Easy) != CURLE_OK || curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &Code) != CURLE_OK || Code != 200)
			{
				State.SkipWithError("the request failed");
				break;
			}
		}
		curl_slist_free_all(Headers);
		curl_easy_cleanup(Easy);
	}
}

BENCHMARK(BM_BareLibcurl)->Arg(11)->Arg(36 << 10)->UseRealTime();
BENCHMARK(BM_ConnectTransportUnary)->Arg(11)->Arg(36 << 10)->UseRealTime();

int main(int argc, char** argv)
{
	FStandInGameThread::MarkCurrentThread();
	if (!Peer.Start("raw-http-peer.mjs"))
	{
		std::fprintf(stderr, "the raw HTTP peer did not start: %s\n", Peer.GetError().c_str());
		return 1;
	}
	BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort()) + ReplyPath();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	Peer.Stop();
	return 0;
}
