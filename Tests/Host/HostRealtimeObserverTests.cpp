// The host's realtime observer reads a publication's text and type as the plugin's channel does (UTF-8, a
// trailing zero byte dropped, "type" only when it is a string of a JSON object, nothing past the channel's
// bound) and hands the host commands it receives to the plugin's realtime channel.
#include <gtest/gtest.h>

#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "HostRealtimeObserver.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/StandInLog.h"
#include "ZizevaRealtime.h"
#include "ZizevaRealtimeTestAccess.h"

#include <string>
#include <vector>

TEST(HostRealtimeObserver, ReadsTextAndTypeOfPublications)
{
	const auto Bytes = [](const char* Text, bool bZero)
	{
		TArray<uint8> Data(reinterpret_cast<const uint8*>(Text), int32(std::strlen(Text)));
		if (bZero)
		{
			Data.Add(0);
		}
		return Data;
	};
	EXPECT_EQ(FHostRealtimeObserver::TextOf(Bytes("{\"type\":\"x\"}", true)), TEXT("{\"type\":\"x\"}"));
	EXPECT_EQ(FHostRealtimeObserver::TextOf(Bytes("\xc3\xa9t\xc3\xa9", false)), FString(TEXT("\u00e9t\u00e9")));
	EXPECT_EQ(FHostRealtimeObserver::TextOf(TArray<uint8>()), TEXT(""));

	struct FCase
	{
		const TCHAR* Json;
		const TCHAR* Type;
	};
	const FCase Cases[] = {
		{TEXT("{\"type\": \"presence:updated\", \"user_id\": \"u\"}"), TEXT("presence:updated")},
		{TEXT("{\"type\": 3}"), TEXT("3")},
		{TEXT("{\"name\": \"no type\"}"), TEXT("")},
		{TEXT("[\"type\"]"), TEXT("")},
		{TEXT("not json"), TEXT("")},
		{TEXT(""), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FHostRealtimeObserver::TypeOf(Case.Json), Case.Type) << TCHAR_TO_UTF8(Case.Json);
	}

	// A hostile publication nested 200,000 levels deep reads as one without a type.
	FString Deep = TEXT("{\"type\":\"x\",\"a\":");
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		Deep += TEXT("[");
	}
	for (int32 Index = 0; Index < 200000; ++Index)
	{
		Deep += TEXT("]");
	}
	EXPECT_EQ(FHostRealtimeObserver::TypeOf(Deep + TEXT("}")), TEXT(""));
}

namespace
{
	struct FCommandFields
	{
		std::string CommandId, ProjectId, Host, SessionId, Name, Args;
		int32 TimeoutSeconds = 0;

		explicit FCommandFields(const FZizevaHostCommand& Command)
			: CommandId(TCHAR_TO_UTF8(*Command.CommandId))
			, ProjectId(TCHAR_TO_UTF8(*Command.ProjectId))
			, Host(TCHAR_TO_UTF8(*Command.Host))
			, SessionId(TCHAR_TO_UTF8(*Command.SessionId))
			, Name(TCHAR_TO_UTF8(*Command.Name))
			, TimeoutSeconds(Command.TimeoutSeconds)
		{
			if (Command.Args.IsValid())
			{
				FString Text;
				FJsonSerializer::Serialize(Command.Args.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
				Args = TCHAR_TO_UTF8(*Text);
			}
		}

		bool operator==(const FCommandFields& Other) const
		{
			return CommandId == Other.CommandId && ProjectId == Other.ProjectId && Host == Other.Host && SessionId == Other.SessionId && Name == Other.Name
				&& Args == Other.Args && TimeoutSeconds == Other.TimeoutSeconds;
		}
	};

	FZizevaCentrifugePublication PublicationOf(const std::string& Channel, const std::string& Text, bool bZero)
	{
		FZizevaCentrifugePublication Publication;
		Publication.Channel = UTF8_TO_TCHAR(Channel.c_str());
		Publication.Data.Append(reinterpret_cast<const uint8*>(Text.data()), int32(Text.size()));
		if (bZero)
		{
			Publication.Data.Add(0);
		}
		return Publication;
	}
}

// The observer's connection stands in for the plugin's own in an API-key session: a host command it receives
// reaches the realtime channel's OnHostCommand exactly as the channel would have raised it, and nothing else
// does.
TEST(HostRealtimeObserver, HandsHostCommandsToTheRealtimeChannelAsItsOwnConnectionWould)
{
	struct FCase
	{
		const char* What;
		const char* Channel;
		const char* Json;
		bool bZero;
		const char* CommandId;
	};
	const FCase Cases[] = {
		{"a full command on the project channel", "project:p1",
			R"({"type": "host:command", "command_id": "c1", "project_id": "p1", "host": "unreal", "session_id": "S-1", "name": "sequence.seek", "args": {"marker_id": "m1"}, "timeout_seconds": 30})",
			false, "c1"},
		{"a command on the user channel, type in capitals, trailing zero byte", "user:u1",
			R"({"type": "HOST:COMMAND", "command_id": "c2", "name": "scene.render"})", true, "c2"},
		{"arguments that are no object", "project:p1", R"({"type": "host:command", "command_id": "c3", "name": "marker.add", "args": [1]})", false, "c3"},
		{"no name", "project:p1", R"({"type": "host:command", "command_id": "c4"})", false, nullptr},
		{"no command id", "user:u1", R"({"type": "host:command", "name": "sequence.seek"})", false, nullptr},
		{"a result, not a command", "project:p1", R"({"type": "host:command_result", "command_id": "c5", "name": "x"})", false, nullptr},
		{"a command on the presence channel", "presence:p1", R"({"type": "host:command", "command_id": "c6", "name": "x"})", false, nullptr},
		{"not JSON", "project:p1", "host:command", false, nullptr},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.What);
		// One channel gets the publication through the observer, the other on its own connection.
		TSharedRef<FZizevaRealtime> HandedTo = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
		TSharedRef<FZizevaRealtime> Own = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
		std::vector<FCommandFields> Handed;
		std::vector<FCommandFields> Raised;
		HandedTo->OnHostCommand.AddLambda([&Handed](const FZizevaHostCommand& Command) { Handed.emplace_back(Command); });
		Own->OnHostCommand.AddLambda([&Raised](const FZizevaHostCommand& Command) { Raised.emplace_back(Command); });

		TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(TEXT("ws://127.0.0.1:9/connection/websocket"), [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
		Observer->HandCommandsTo(HandedTo);
		int32 Events = 0;
		Observer->OnEvent = [&Events](const FString&, const FString&, const FString&) { ++Events; };
		const FZizevaCentrifugePublication Publication = PublicationOf(Case.Channel, Case.Json, Case.bZero);
		Observer->HandlePublication(Publication.Channel, Publication.Data);

		const std::string Channel = Case.Channel;
		if (Channel.rfind("project:", 0) == 0)
		{
			FZizevaRealtimeTestAccess::Project(*Own, Publication);
		}
		else if (Channel.rfind("user:", 0) == 0)
		{
			FZizevaRealtimeTestAccess::User(*Own, Publication);
		}
		else
		{
			FZizevaRealtimeTestAccess::Presence(*Own, Publication);
		}

		EXPECT_EQ(Events, 1) << "every publication is reported";
		ASSERT_EQ(Handed.size(), Case.CommandId ? 1u : 0u);
		ASSERT_EQ(Raised.size(), Handed.size());
		if (Case.CommandId)
		{
			EXPECT_EQ(Handed[0].CommandId, Case.CommandId);
			EXPECT_TRUE(Handed[0] == Raised[0]) << Handed[0].Args << " / " << Raised[0].Args;
		}
	}

	// The full command keeps every member it carried.
	TSharedRef<FZizevaRealtime> Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	std::vector<FCommandFields> Handed;
	Realtime->OnHostCommand.AddLambda([&Handed](const FZizevaHostCommand& Command) { Handed.emplace_back(Command); });
	TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(TEXT("ws://127.0.0.1:9/connection/websocket"), [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
	Observer->HandCommandsTo(Realtime);
	const FZizevaCentrifugePublication Full = PublicationOf("project:p1", Cases[0].Json, false);
	Observer->HandlePublication(Full.Channel, Full.Data);
	ASSERT_EQ(Handed.size(), 1u);
	EXPECT_EQ(Handed[0].ProjectId, "p1");
	EXPECT_EQ(Handed[0].Host, "unreal");
	EXPECT_EQ(Handed[0].SessionId, "S-1");
	EXPECT_EQ(Handed[0].Name, "sequence.seek");
	EXPECT_EQ(Handed[0].Args, R"({"marker_id":"m1"})");
	EXPECT_EQ(Handed[0].TimeoutSeconds, 30);

	// Once the channel is gone a command breaks nothing.
	Handed.clear();
	Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	Observer->HandlePublication(Full.Channel, Full.Data);
	EXPECT_TRUE(Handed.empty());
}

// A publication larger than the plugin's channel reads is neither reported nor handed on: one warning, and the
// next publication is served as before.
TEST(HostRealtimeObserver, DropsAPublicationPastTheBoundWithOneWarning)
{
	TSharedRef<FZizevaRealtime> Realtime = FZizevaRealtimeTestAccess::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
	std::vector<FCommandFields> Handed;
	Realtime->OnHostCommand.AddLambda([&Handed](const FZizevaHostCommand& Command) { Handed.emplace_back(Command); });
	TSharedRef<FHostRealtimeObserver> Observer = FHostRealtimeObserver::Create(TEXT("ws://127.0.0.1:9/connection/websocket"), [](TFunction<void(const FString&)> OnToken) { OnToken(FString()); });
	Observer->HandCommandsTo(Realtime);
	int32 Events = 0;
	Observer->OnEvent = [&Events](const FString&, const FString&, const FString&) { ++Events; };

	const std::string Head = R"({"type": "host:command", "command_id": "big", "name": "sequence.seek", "pad": ")";
	std::string Big = Head + std::string(size_t(FZizevaRealtime::MaxPublicationBytes) + 1 - Head.size() - 2, 'x') + "\"}";
	FStandInLogCapture Log;
	const FZizevaCentrifugePublication Past = PublicationOf("project:p1", Big, false);
	ASSERT_EQ(Past.Data.Num(), FZizevaRealtime::MaxPublicationBytes + 1);
	Observer->HandlePublication(Past.Channel, Past.Data);
	EXPECT_EQ(Events, 0);
	EXPECT_TRUE(Handed.empty());
	const TArray<FStandInLogLine> Warnings = Log.GetLines(NAME_None, ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Warnings[0].Text)), "realtime publication on project:p1 dropped: 1048577 bytes, more than the 1048576 read");

	Big.erase(Head.size(), 1);
	const FZizevaCentrifugePublication AtBound = PublicationOf("project:p1", Big, false);
	Observer->HandlePublication(AtBound.Channel, AtBound.Data);
	EXPECT_EQ(Events, 1);
	ASSERT_EQ(Handed.size(), 1u);
	EXPECT_EQ(Handed[0].CommandId, "big");
}
