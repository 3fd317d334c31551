// The raw HTTP peer (Tests/Peers/raw-http-peer.mjs) as tests use it: its base URL, scripted answers and the
// requests it saw.
#pragma once

#include "CoreMinimal.h"
#include "HttpTestSupport.h"
#include "Misc/Base64.h"
#include "ZizevaNodePeer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <strings.h>

#include <string>
#include <utility>
#include <vector>

namespace HttpTest
{
	/** One scripted answer of the raw peer. */
	struct FScriptedReply
	{
		int Status = 200;
		std::vector<std::pair<std::string, std::string>> Headers;
		std::string Body;
		/** Close the connection halfway through the body. */
		bool bCut = false;
		/** When positive, the peer replaces "@NEST@" in the body with this many '[' and as many ']'. */
		int Nest = 0;
		/** When positive, the peer answers only after this many milliseconds. */
		int DelayMs = 0;
		/** When positive, the peer sends the headers at once and then the body one byte every this many
		 *  milliseconds. */
		int TrickleMs = 0;
		/** When 0 or more: announce the whole body's length, send only this many of its bytes and close the connection. */
		int CutAfter = -1;
		/** When not empty: these bytes go as they are, status line and headers included (the rest is ignored), and the
		 *  connection closes after them. */
		std::string Raw;

		/** The path that makes the raw peer give this answer; the peer ignores whatever follows it. */
		FString Path() const
		{
			nlohmann::json Spec;
			Spec["status"] = Status;
			Spec["headers"] = nlohmann::json::array();
			for (const auto& Header : Headers)
			{
				Spec["headers"].push_back({Header.first, Header.second});
			}
			TArray<uint8> BodyBytes = StdToBytes(Body);
			Spec["body"] = ToStd(FBase64::Encode(BodyBytes));
			Spec["cut"] = bCut;
			if (CutAfter >= 0)
			{
				Spec["cutAfter"] = CutAfter;
			}
			if (Nest > 0)
			{
				Spec["nest"] = Nest;
			}
			if (DelayMs > 0)
			{
				Spec["delayMs"] = DelayMs;
			}
			if (TrickleMs > 0)
			{
				Spec["trickleMs"] = TrickleMs;
			}
			if (!Raw.empty())
			{
				Spec["raw"] = ToStd(FBase64::Encode(StdToBytes(Raw)));
			}
			const std::string Text = Spec.dump();
			FString Encoded = FBase64::Encode(StdToBytes(Text), EBase64Mode::UrlSafe);
			while (Encoded.EndsWith(TEXT("=")))
			{
				Encoded.LeftChopInline(1);
			}
			return FString(TEXT("/reply/")) + Encoded;
		}
	};

	/** Starts the raw peer; false when it cannot (the peer's GetError says why, for the test to assert with). */
	inline bool StartRawPeer(ZizevaTest::FNodePeer& Peer, FString& OutBaseUrl)
	{
		if (!Peer.Start("raw-http-peer.mjs"))
		{
			return false;
		}
		OutBaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), Peer.GetPort());
		return true;
	}

	/** The JSON that the peer's /echo route answers, parsed. */
	inline nlohmann::json ParseEcho(const TArray<uint8>& Body)
	{
		return nlohmann::json::parse(BytesToStd(Body), nullptr, false);
	}

	/** The raw header lines of an /echo answer as (name, value) pairs in the order sent. */
	inline std::vector<std::pair<std::string, std::string>> EchoHeaders(const nlohmann::json& Echo)
	{
		std::vector<std::pair<std::string, std::string>> Headers;
		const nlohmann::json& Raw = Echo["rawHeaders"];
		for (size_t Index = 0; Index + 1 < Raw.size(); Index += 2)
		{
			Headers.emplace_back(Raw[Index].get<std::string>(), Raw[Index + 1].get<std::string>());
		}
		return Headers;
	}

	/** The value of a header in an /echo answer, found ignoring case; empty when absent. */
	inline std::string EchoHeader(const nlohmann::json& Echo, const std::string& Name)
	{
		for (const auto& Header : EchoHeaders(Echo))
		{
			if (strcasecmp(Header.first.c_str(), Name.c_str()) == 0)
			{
				return Header.second;
			}
		}
		return std::string();
	}

	inline std::string EchoBody(const nlohmann::json& Echo)
	{
		TArray<uint8> Bytes;
		FBase64::Decode(FromStd(Echo["body"].get<std::string>()), Bytes);
		return BytesToStd(Bytes);
	}
}
