// The realtime channel's publications: JSON decoding into typed events (tables of times, positions, missing
// and wrong-typed members), the own-echo ring, and the channel's life on the watchdog without a server.
#include "CoreMinimal.h"
#include "Centrifuge/CentrifugeClient.h"
#include "Centrifuge/ZizevaCentrifugeTypes.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInLog.h"
#include "ZizevaRealtime.h"
#include "ZizevaRealtimeTestAccess.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Access = FZizevaRealtimeTestAccess;

namespace
{
	// Wraps raw bytes as the client would deliver them, with Channel left at its default. The
	// length comes from the string's size, so zero bytes inside Text count as data.
	FZizevaCentrifugePublication Publication(const std::string& Text, bool bTrailingZero = false)
	{
		FZizevaCentrifugePublication Result;
		Result.Data.Append(reinterpret_cast<const uint8*>(Text.data()), (int32)Text.size());
		if (bTrailingZero)
		{
			Result.Data.Add(0);
		}
		return Result;
	}

	// Gives null when the text does not parse to an object, because Root is then left unset.
	TSharedPtr<FJsonObject> ParseJson(const std::string& Text)
	{
		TSharedPtr<FJsonObject> Root;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(UTF8_TO_TCHAR(Text.c_str()))), Root);
		return Root;
	}

	std::string Utf8(const FString& Text)
	{
		// The converted characters live only until the end of the expression, so they are copied
		// into a string that the caller can keep.
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** Everything one channel raised. */
	struct FRecorder
	{
		std::vector<FZizevaSceneEvent> Scenes;
		std::vector<FZizevaPresenceEvent> Presences;
		std::vector<FZizevaHostCommand> Commands;
		std::vector<FZizevaSequenceLeaseEvent> Leases;
		// Kept apart from Scenes because a version is raised on its own: the echo of an own edit
		// brings a version and no scene event.
		std::vector<int32> Versions;

		// The handlers hold the address of this recorder, so it has to stay where it was
		// constructed while the channel can still raise events.
		explicit FRecorder(FZizevaRealtime& Realtime)
		{
			Realtime.OnSceneEvent.AddLambda([this](const FZizevaSceneEvent& Event) { Scenes.push_back(Event); });
			Realtime.OnPresenceEvent.AddLambda([this](const FZizevaPresenceEvent& Event) { Presences.push_back(Event); });
			Realtime.OnHostCommand.AddLambda([this](const FZizevaHostCommand& Event) { Commands.push_back(Event); });
			Realtime.OnSequenceLeaseEvent.AddLambda([this](const FZizevaSequenceLeaseEvent& Event) { Leases.push_back(Event); });
			Realtime.OnSceneVersion.AddLambda([this](int32 Version) { Versions.push_back(Version); });
		}

		// Versions are left out, so a scene event that also carries a version counts once.
		size_t Total() const { return Scenes.size() + Presences.size() + Commands.size() + Leases.size(); }
	};

	class FZizevaRealtimeTest : public ::testing::Test
	{
	protected:
		// Nothing listens there: the channel never connects in these tests.
		TSharedRef<FZizevaRealtime> Realtime = Access::MakeWithoutSession(TEXT("ws://127.0.0.1:9/connection/websocket"));
		// Declared after Realtime, since members are constructed in the order of declaration and
		// the recorder binds to the channel.
		FRecorder Events{ *Realtime };
	};
}

// Reads the event with the static parser alone, without a channel. The unknown member in the text
// must not get in the way.
TEST(ZizevaRealtimeLease, AFullLeaseEventIsReadWithItsTimesAndRequest)
{
	const TSharedPtr<FJsonObject> Root = ParseJson(R"({
		"type": "sequence_lease", "project_id": "p1", "sequence_guid": "G-1", "sequence_id": "s1",
		"transition": "request", "unknown_extra": 42,
		"lease": {
			"sequence_guid": "G-1", "sequence_id": "s1", "holder_user_id": "u1", "holder_name": "Ada",
			"holder_session_id": "sess-a", "since": "2026-10-09T14:02:00Z", "idle_seconds": 12,
			"expires_at": "2026-10-09T14:03:30.123456789Z",
			"request": { "user_id": "u2", "name": "Grace", "session_id": "sess-b", "origin": "web",
				"requested_at": "2026-10-09T14:04:00Z", "grant_at": "2026-10-09T14:06:00Z" }
		}
	})");
	FZizevaSequenceLeaseEvent Event;
	ASSERT_TRUE(FZizevaRealtime::ParseSequenceLease(Root, Event));
	EXPECT_EQ(Utf8(Event.ProjectId), "p1");
	EXPECT_EQ(Utf8(Event.Transition), "request");
	EXPECT_TRUE(Event.bHasLease);
	EXPECT_EQ(Utf8(Event.Lease.HolderName), "Ada");
	EXPECT_EQ(Event.Lease.IdleSeconds, 12);
	EXPECT_EQ(Event.Lease.Since, FDateTime(2026, 10, 9, 14, 2, 0));
	// The time has nine decimals, while FDateTime counts in steps of 100 nanoseconds, so the test
	// asks only for the right second and not for an exact value.
	EXPECT_GE(Event.Lease.ExpiresAt, FDateTime(2026, 10, 9, 14, 3, 30));
	EXPECT_LT(Event.Lease.ExpiresAt, FDateTime(2026, 10, 9, 14, 3, 31));
	EXPECT_TRUE(Event.Lease.bHasRequest);
	EXPECT_EQ(Utf8(Event.Lease.Request.Name), "Grace");
	EXPECT_EQ(Utf8(Event.Lease.Request.Origin), "web");
	EXPECT_EQ(Event.Lease.Request.RequestedAt, FDateTime(2026, 10, 9, 14, 4, 0));
	EXPECT_EQ(Event.Lease.Request.GrantAt, FDateTime(2026, 10, 9, 14, 6, 0));
}

TEST(ZizevaRealtimeLease, LeaseObjectsAsTable)
{
	struct FCase
	{
		const char* Name;
		const char* Json;
		bool bParsed;
		bool bHasLease;
		const char* LeaseGuid;
		bool bHasRequest;
		bool bTimesZero;
	};
	// A lease counts as held only with a holder_user_id or a holder_session_id; a holder_name
	// alone is not enough, and a request needs a user_id or session_id in the same way. A lease
	// without its own guid takes the event's: {"holder_session_id":"s"} inside an event for "g"
	// reads as "g", while a lease that names "own" keeps it.
	const FCase Cases[] = {
		{ "null lease is a free sequence", R"({"project_id":"p","sequence_guid":"g","transition":"release","lease":null})", true, false, "", false, true },
		{ "no sequence, no event", R"({"lease":null})", false, false, "", false, true },
		{ "empty sequence guid", R"({"sequence_guid":"","lease":{"holder_user_id":"u"}})", false, false, "", false, true },
		{ "guid as a number is read as text", R"({"sequence_guid":7})", true, false, "", false, true },
		{ "lease takes the event's guid", R"({"sequence_guid":"g","lease":{"holder_session_id":"s"}})", true, true, "g", false, true },
		{ "lease without a holder", R"({"sequence_guid":"g","lease":{"sequence_guid":"own","holder_name":"X"}})", true, false, "own", false, true },
		{ "lease as a string counts as absent", R"({"sequence_guid":"g","lease":"held"})", true, false, "", false, true },
		{ "lease as an array counts as absent", R"({"sequence_guid":"g","lease":[1]})", true, false, "", false, true },
		{ "request without ids", R"({"sequence_guid":"g","lease":{"holder_user_id":"u","request":{"name":"N","origin":"web"}}})", true, true, "g", false, true },
		{ "request with a user id", R"({"sequence_guid":"g","lease":{"holder_user_id":"u","request":{"user_id":"v"}}})", true, true, "g", true, true },
		{ "request as an array", R"({"sequence_guid":"g","lease":{"holder_user_id":"u","request":[]}})", true, true, "g", false, true },
		{ "unreadable and wrong-typed times", R"({"sequence_guid":"g","lease":{"holder_user_id":"u","since":"yesterday","expires_at":17,"request":{"session_id":"s","grant_at":{}}}})", true, true, "g", true, true },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FZizevaSequenceLeaseEvent Event;
		// The event starts with leftovers from an imagined earlier read, so a parser that only
		// fills in what it finds would be caught.
		Event.Transition = TEXT("stale");
		Event.bHasLease = true;
		EXPECT_EQ(FZizevaRealtime::ParseSequenceLease(ParseJson(Case.Json), Event), Case.bParsed);
		if (!Case.bParsed)
		{
			EXPECT_FALSE(Event.bHasLease) << "the out event is reset whatever it held";
			continue;
		}
		EXPECT_EQ(Event.bHasLease, Case.bHasLease);
		EXPECT_EQ(Utf8(Event.Lease.SequenceGuid), Case.LeaseGuid);
		EXPECT_EQ(Event.Lease.bHasRequest, Case.bHasRequest);
		// A time that is missing, unreadable or of the wrong type stays at zero ticks and does not
		// cost the event: "yesterday", 17 and {} all end up here.
		if (Case.bTimesZero)
		{
			EXPECT_EQ(Event.Lease.Since.GetTicks(), 0);
			EXPECT_EQ(Event.Lease.ExpiresAt.GetTicks(), 0);
			EXPECT_EQ(Event.Lease.Request.GrantAt.GetTicks(), 0);
		}
	}
	FZizevaSequenceLeaseEvent Event;
	// Null is what ParseJson gives for unreadable text, so the parser has to refuse it without
	// touching the object.
	EXPECT_FALSE(FZizevaRealtime::ParseSequenceLease(nullptr, Event));
}

TEST_F(FZizevaRealtimeTest, ProjectChannelTypesRouteToTheirEvents)
{
	struct FCase
	{
		const char* Json;
		size_t Scenes, Commands, Leases;
	};
	// Types are matched without regard to case. A publication with another type, or with none,
	// goes out as a scene event, so {"scene_id":"no type"} still counts as one. A command result
	// and a lease without a guid raise nothing, and neither does data that is not a JSON object.
	const FCase Cases[] = {
		{ R"({"type":"HOST:COMMAND","command_id":"c1","name":"sequence.capture"})", 0, 1, 0 },
		{ R"({"type":"host:command_result","command_id":"c1","name":"x"})", 0, 0, 0 },
		{ R"({"type":"Sequence_Lease","sequence_guid":"g"})", 0, 0, 1 },
		{ R"({"type":"sequence_lease"})", 0, 0, 0 },
		{ R"({"scene_id":"no type"})", 1, 0, 0 },
		{ R"({"type":"Scene:Patched","scene_id":"s"})", 1, 0, 0 },
		{ R"([1,2,3])", 0, 0, 0 },
		{ R"(not json)", 0, 0, 0 },
		{ "", 0, 0, 0 },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		// The recorder keeps what earlier rows raised, so each row is judged by how much the
		// counts grew.
		const size_t Scenes = Events.Scenes.size();
		const size_t Commands = Events.Commands.size();
		const size_t Leases = Events.Leases.size();
		Access::Project(*Realtime, Publication(Case.Json));
		EXPECT_EQ(Events.Scenes.size() - Scenes, Case.Scenes);
		EXPECT_EQ(Events.Commands.size() - Commands, Case.Commands);
		EXPECT_EQ(Events.Leases.size() - Leases, Case.Leases);
	}
	EXPECT_TRUE(Events.Presences.empty());
}

TEST_F(FZizevaRealtimeTest, SceneEventsKeepTheirTypeAndReadMembersByKind)
{
	// The publication also ends in a zero byte here (the second argument), which must not spoil
	// the reading of a full event.
	Access::Project(*Realtime, Publication(R"({
		"type": "Scene:Created", "project_id": "p1", "scene_id": "s1", "version": 7,
		"scene_ids": ["a", 5, null, {"x":1}, "b"],
		"positions": {"up": 2.9, "down": -2.9, "obj": {"n": 1}, "text": "3", "whole": 4},
		"fields": {"name": "N"}, "scene": "not an object",
		"origin": {"actor_kind": "web", "origin_op_id": "op-1"}
	})", true));
	ASSERT_EQ(Events.Scenes.size(), 1u);
	const FZizevaSceneEvent& Event = Events.Scenes[0];
	// The type keeps the spelling it was sent with, even though routing ignores case.
	EXPECT_EQ(Utf8(Event.Type), "Scene:Created");
	EXPECT_EQ(Utf8(Event.ProjectId), "p1");
	EXPECT_EQ(Event.Version, 7);
	ASSERT_EQ(Event.SceneIds.Num(), 3) << "a number reads as text; null and objects are skipped";
	EXPECT_EQ(Utf8(Event.SceneIds[0]), "a");
	EXPECT_EQ(Utf8(Event.SceneIds[1]), "5");
	EXPECT_EQ(Utf8(Event.SceneIds[2]), "b");
	// Only numbers count as positions, so "obj" and the string "3" are left out and three of the
	// five remain.
	ASSERT_EQ(Event.Positions.Num(), 3);
	EXPECT_EQ(Event.Positions.FindRef(TEXT("up")), 2);
	// Fractions are cut off towards zero: 2.9 becomes 2 and -2.9 becomes -2, where rounding down
	// would give -3.
	EXPECT_EQ(Event.Positions.FindRef(TEXT("down")), -2);
	EXPECT_EQ(Event.Positions.FindRef(TEXT("whole")), 4);
	EXPECT_FALSE(Event.Positions.Contains(TEXT("text")));
	ASSERT_TRUE(Event.Fields.IsValid());
	// A "scene" of the wrong type leaves the member null and the rest of the event intact.
	EXPECT_FALSE(Event.Scene.IsValid());
	EXPECT_EQ(Utf8(Event.ActorKind), "web");
	EXPECT_EQ(Utf8(Event.OriginOpId), "op-1");
	EXPECT_EQ(Events.Versions, std::vector<int32>({ 7 }));

	// Versions of 0, below 0, missing or of the wrong kind raise no version.
	for (const char* Json : { R"({"type":"scene:patched","version":0})", R"({"type":"scene:patched","version":-3})", R"({"type":"scene:patched"})", R"({"type":"scene:patched","version":{}})" })
	{
		Access::Project(*Realtime, Publication(Json));
	}
	// The first event and the four from the loop: a version that cannot be used does not hold back
	// its scene event.
	EXPECT_EQ(Events.Scenes.size(), 5u);
	EXPECT_EQ(Events.Versions.size(), 1u);
}

TEST_F(FZizevaRealtimeTest, TheEchoOfAnOwnEditRaisesOnlyItsVersion)
{
	Realtime->NoteSentOpId(TEXT("op-mine"));
	// Publishes a patched scene with the given origin. Kind and OpId are pasted in unescaped, so
	// they must not contain quotes or backslashes.
	const auto Scene = [&](const char* Kind, const char* OpId, int Version)
	{
		const std::string Json = std::string(R"({"type":"scene:patched","scene_id":"s","version":)") + std::to_string(Version)
			+ R"(,"origin":{"actor_kind":")" + Kind + R"(","origin_op_id":")" + OpId + R"("}})";
		Access::Project(*Realtime, Publication(Json));
	};

	// The id was noted in small letters and comes back in capitals, and it still counts as an own
	// edit. The scene event is held back, but version 7 is passed on.
	Scene("unreal", "OP-MINE", 7);
	EXPECT_TRUE(Events.Scenes.empty());
	EXPECT_EQ(Events.Versions, std::vector<int32>({ 7 }));

	Scene("UNREAL", "op-mine", 0);
	EXPECT_TRUE(Events.Scenes.empty());
	EXPECT_EQ(Events.Versions.size(), 1u) << "an echo without a version raises nothing";

	// An echo needs both the kind "unreal" and a noted id. Each of these two calls meets only one
	// of the conditions, so both are raised as the edits of others.
	Scene("web", "op-mine", 8);
	Scene("unreal", "op-other", 9);
	EXPECT_EQ(Events.Scenes.size(), 2u);
	EXPECT_EQ(Events.Versions, std::vector<int32>({ 7, 8, 9 }));
}

TEST_F(FZizevaRealtimeTest, TheEchoRingHoldsTheLast32Ids)
{
	// The ring starts out filled with empty strings, so an empty id would match at once if it were
	// not turned down first.
	EXPECT_FALSE(Access::IsOwnEcho(*Realtime, TEXT("unreal"), TEXT(""))) << "empty slots never match";
	Realtime->NoteSentOpId(TEXT(""));
	// Notes op-0 to op-32, which is 33 ids and one more than the ring holds. That pushes out op-0
	// and leaves op-1 as the oldest one still known.
	for (int32 Index = 0; Index < 33; ++Index)
	{
		Realtime->NoteSentOpId(FString::Printf(TEXT("op-%d"), Index));
	}
	EXPECT_FALSE(Access::IsOwnEcho(*Realtime, TEXT("unreal"), TEXT("op-0"))) << "the 33rd id overwrote the first";
	EXPECT_TRUE(Access::IsOwnEcho(*Realtime, TEXT("unreal"), TEXT("op-1")));
	EXPECT_TRUE(Access::IsOwnEcho(*Realtime, TEXT("Unreal"), TEXT("OP-32")));
	EXPECT_FALSE(Access::IsOwnEcho(*Realtime, TEXT("web"), TEXT("op-32")));
	EXPECT_FALSE(Access::IsOwnEcho(*Realtime, TEXT("unreal"), TEXT("")));
}

TEST_F(FZizevaRealtimeTest, PresenceEventsAreRaisedWhateverTheirType)
{
	Access::Presence(*Realtime, Publication(R"({"type":"presence:moved","user_id":"u","name":"Ada","view_x":1.5,"view_y":-2,"away":true,"host":"unreal","sequence_path":"/Game/Seq","session_id":"s"})"));
	Access::Presence(*Realtime, Publication(R"({"user_id":"u","view_x":3})"));
	Access::Presence(*Realtime, Publication(R"({"view_y":3,"away":"yes"})"));
	Access::Presence(*Realtime, Publication("garbage"));
	// Four publications, three events: only the text that is not JSON raises nothing. A missing
	// type does not matter on this channel.
	ASSERT_EQ(Events.Presences.size(), 3u);
	EXPECT_TRUE(Events.Presences[0].bHasView);
	EXPECT_EQ(Events.Presences[0].View, FVector2D(1.5, -2.0));
	EXPECT_TRUE(Events.Presences[0].bAway);
	EXPECT_EQ(Utf8(Events.Presences[0].SequencePath), "/Game/Seq");
	EXPECT_TRUE(Events.Presences[1].Type.IsEmpty());
	// A view needs both coordinates. With view_x alone, the 3 that was sent is not kept and View
	// stays at zero.
	EXPECT_FALSE(Events.Presences[1].bHasView);
	EXPECT_EQ(Events.Presences[1].View, FVector2D(0.0, 0.0));
	EXPECT_FALSE(Events.Presences[2].bHasView);
	// The text "yes" is not a boolean, so it does not count as away.
	EXPECT_FALSE(Events.Presences[2].bAway);
	EXPECT_TRUE(Events.Scenes.empty());
}

TEST_F(FZizevaRealtimeTest, HostCommandsNeedAnIdAndAName)
{
	struct FCase
	{
		const char* Json;
		bool bRaised;
		bool bArgs;
		int32 Timeout;
	};
	// A missing or empty command_id or name drops the command. Optional members are forgiving:
	// args that are not an object stay null, and a missing or unreadable timeout reads as 0.
	const FCase Cases[] = {
		{ R"({"type":"host:command","command_id":"c","name":"sequence.capture","args":{"frame":3},"timeout_seconds":30,"host":"unreal","session_id":"s","project_id":"p"})", true, true, 30 },
		{ R"({"type":"host:command","command_id":"c","name":"x","args":"frame=3"})", true, false, 0 },
		{ R"({"type":"host:command","command_id":"c","name":""})", false, false, 0 },
		{ R"({"type":"host:command","name":"x"})", false, false, 0 },
		{ R"({"type":"host:command","command_id":"c","name":"x","timeout_seconds":"soon"})", true, false, 0 },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Json);
		const size_t Before = Events.Commands.size();
		Access::User(*Realtime, Publication(Case.Json));
		// This has to be an assertion that ends the test, because back() on an empty vector below
		// would be undefined.
		ASSERT_EQ(Events.Commands.size(), Before + (Case.bRaised ? 1 : 0));
		if (Case.bRaised)
		{
			EXPECT_EQ(Events.Commands.back().Args.IsValid(), Case.bArgs);
			EXPECT_EQ(Events.Commands.back().TimeoutSeconds, Case.Timeout);
		}
	}
	// The user channel carries nothing else.
	Access::User(*Realtime, Publication(R"({"type":"sequence_lease","sequence_guid":"g"})"));
	Access::User(*Realtime, Publication(R"({"type":"scene:patched"})"));
	Access::User(*Realtime, Publication(R"({"type":7,"command_id":"c","name":"x"})"));
	// The three are the commands raised by the table above, from its first, second and last rows.
	// The three publications just sent add nothing.
	EXPECT_EQ(Events.Total(), 3u);
}

TEST_F(FZizevaRealtimeTest, ATrailingZeroByteIsNotPartOfTheText)
{
	Access::Project(*Realtime, Publication(R"({"type":"scene:deleted","scene_id":"s9"})", true));
	// Built with an explicit length, because a literal "\0" would be taken as an empty string and
	// no zero byte would be sent at all.
	Access::Project(*Realtime, Publication(std::string(1, '\0')));
	ASSERT_EQ(Events.Scenes.size(), 1u) << "a lone zero byte is empty data";
	EXPECT_EQ(Utf8(Events.Scenes[0].SceneId), "s9");
}

// A publication past the bound is dropped on every channel before it is read, with one warning that names the
// channel and the size; one at the bound is read as any other.
TEST_F(FZizevaRealtimeTest, APublicationPastTheBoundIsDroppedUnreadWithOneWarning)
{
	using FHandler = void (*)(FZizevaRealtime&, const FZizevaCentrifugePublication&);
	// Head is the start of a publication that breaks off inside the value of "pad", so that it can
	// be filled up to any length.
	struct FCase
	{
		const char* Channel;
		FHandler Handle;
		const char* Head;
	};
	const FCase Cases[] = {
		{ "project:p1", &Access::Project, R"({"type":"scene:deleted","scene_id":"s","pad":")" },
		{ "presence:p1", &Access::Presence, R"({"type":"presence:left","user_id":"u","pad":")" },
		{ "user:u1", &Access::User, R"({"type":"host:command","command_id":"c","name":"x","pad":")" },
	};
	// Pads Head to exactly Size bytes and keeps two of them for the closing quote and brace. The
	// project Head has 46 bytes, so a size of 1048576 takes 1048528 letters: 46 + 1048528 + 2.
	// Size must be at least Head plus 2, as the unsigned subtraction would wrap around below that.
	const auto OfSize = [](const FCase& Case, int32 Size)
	{
		std::string Text = Case.Head;
		Text.append(size_t(Size) - Text.size() - 2, 'x');
		Text += "\"}";
		FZizevaCentrifugePublication Result = Publication(Text);
		// Publication leaves the channel unset, and the warning is expected to name it.
		Result.Channel = UTF8_TO_TCHAR(Case.Channel);
		return Result;
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Channel);
		FStandInLogCapture Log;
		const size_t Before = Events.Total();
		// One byte past the bound raises nothing, and the same text one byte shorter goes through,
		// which pins the limit from both sides.
		Case.Handle(*Realtime, OfSize(Case, FZizevaRealtime::MaxPublicationBytes + 1));
		EXPECT_EQ(Events.Total(), Before);
		Case.Handle(*Realtime, OfSize(Case, FZizevaRealtime::MaxPublicationBytes));
		EXPECT_EQ(Events.Total(), Before + 1);
		const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogZizevaRealtime")), ELogVerbosity::Warning);
		// The capture is created anew for each channel, so this is the one warning from the two
		// calls above; the publication at the bound adds none.
		ASSERT_EQ(Warnings.Num(), 1);
		EXPECT_EQ(Utf8(Warnings[0].Text), std::string("realtime publication on ") + Case.Channel + " dropped: 1048577 bytes, more than the 1048576 read");
	}

	// Nothing of it is parsed: a publication that is no JSON at all gets the size warning alone.
	FStandInLogCapture Log;
	// Four times the bound in opening brackets, 4194304 bytes. Had the parser seen them, the
	// warning would be about JSON and not about size.
	FZizevaCentrifugePublication Deep = Publication(std::string(size_t(FZizevaRealtime::MaxPublicationBytes) * 4, '['));
	Deep.Channel = TEXT("project:p1");
	Access::Project(*Realtime, Deep);
	const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogZizevaRealtime")), ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	EXPECT_EQ(Utf8(Warnings[0].Text), "realtime publication on project:p1 dropped: 4194304 bytes, more than the 1048576 read");
}

TEST_F(FZizevaRealtimeTest, SubscribingNeedsAnIdAndTheSameIdTwiceIsOneSubscription)
{
	Realtime->SubscribeProject(TEXT(""));
	Realtime->SubscribeUser(TEXT(""));
	// An empty id is turned down before anything happens: no subscription is made and no
	// connection is asked for.
	EXPECT_EQ(Access::Client(*Realtime)->GetSubscriptionCount(), 0);
	EXPECT_FALSE(Access::WantsConnection(*Realtime));

	Realtime->SubscribeProject(TEXT("Proj"));
	EXPECT_TRUE(Access::Client(*Realtime)->HasSubscription(TEXT("project:Proj")));
	EXPECT_TRUE(Access::Client(*Realtime)->HasSubscription(TEXT("presence:Proj")));
	EXPECT_TRUE(Access::WantsConnection(*Realtime));

	Realtime->Disconnect();
	// Differs from the subscribed project only in case, so it counts as the same one, and the id
	// keeps its first spelling, "Proj".
	Realtime->SubscribeProject(TEXT("PROJ"));
	EXPECT_TRUE(Access::WantsConnection(*Realtime)) << "the same project asks for the connection again when none is wanted";
	EXPECT_EQ(Utf8(Realtime->GetProjectId()), "Proj");

	Realtime->SubscribeUser(TEXT("u1"));
	Realtime->Disconnect();
	// Unlike a project, a user who is already subscribed does not bring the connection back after
	// Disconnect.
	Realtime->SubscribeUser(TEXT("U1"));
	EXPECT_FALSE(Access::WantsConnection(*Realtime)) << "the same user changes nothing at all";

	Realtime->SubscribeProject(TEXT("Other"));
	// Another project takes the place of the first, whose channel is unsubscribed and not kept
	// beside the new one.
	EXPECT_EQ(Access::Client(*Realtime)->GetSubscriptionState(TEXT("project:Proj")), ECentrifugeSubState::Unsubscribed);
	EXPECT_EQ(Utf8(Realtime->GetProjectId()), "Other");
	Realtime->Disconnect();
}

TEST_F(FZizevaRealtimeTest, TheWatchdogRedialsAfter40SecondsWantedAndNeverAfterDisconnect)
{
	// In place before the channel is asked to connect, so the waiting below passes in virtual time
	// and the test does not take minutes.
	ZizevaTest::FScopedVirtualClock Clock;
	FStandInLogCapture Log;
	Realtime->SubscribeUser(TEXT("u1"));
	FCentrifugeClient* First = Access::Client(*Realtime);

	// The watchdog looks every 5 seconds, so the look that finds 40 seconds gone falls between the
	// 36 checked here and the 42 reached by the next step.
	ZizevaTest::StepVirtual(36.0, 0.5);
	EXPECT_EQ(Access::Client(*Realtime), First);
	ZizevaTest::StepVirtual(6.0, 0.5);
	FCentrifugeClient* Second = Access::Client(*Realtime);
	EXPECT_NE(Second, First) << "a fresh client after 40 s";
	// The fresh client has to take over the subscriptions, or the channel would connect again and
	// hear nothing.
	EXPECT_TRUE(Second->HasSubscription(TEXT("user:u1")));
	int32 Redials = 0;
	for (const FStandInLogLine& Line : Log.GetLines(FName(TEXT("LogZizevaRealtime"))))
	{
		// Lines are counted because a plain search of the log could not tell one redial from
		// several.
		Redials += Line.Text.Contains(TEXT("not connected after 40 s")) ? 1 : 0;
	}
	EXPECT_EQ(Redials, 1);

	Realtime->Disconnect();
	// Three times the 40 seconds. The client staying the same shows that no redial took place once
	// the connection was no longer wanted.
	ZizevaTest::StepVirtual(120.0, 1.0);
	EXPECT_EQ(Access::Client(*Realtime), Second);
}

TEST(ZizevaRealtimeLifetime, AReleasedChannelIgnoresLateTicks)
{
	ZizevaTest::FScopedVirtualClock Clock;
	// Watches the channel without keeping it alive, so the check after the block shows whether
	// anything else still holds on to it.
	TWeakPtr<FZizevaRealtime> Weak;
	{
		TSharedRef<FZizevaRealtime> Realtime = Access::MakeWithoutSession(TEXT("ws://127.0.0.1:9/x"));
		Realtime->SubscribeProject(TEXT("p"));
		Weak = Realtime;
	}
	// The watchdog's delegate is bound with CreateSP, which holds only a weak reference, so the
	// ticker does not keep the channel alive.
	EXPECT_FALSE(Weak.IsValid());
	// Covers twelve watchdog periods. There is nothing to compare afterwards: the test passes if
	// the ticks run through without reaching the released channel.
	ZizevaTest::StepVirtual(60.0, 1.0);
}

TEST(ZizevaRealtimeLifetime, TheLogNeverShowsAUserNameOrPasswordOfTheEndpoint)
{
	ZizevaTest::FScopedVirtualClock Clock;
	FStandInLogCapture Log;
	// The part before the @ holds a user name and a password, as a URL allows.
	TSharedRef<FZizevaRealtime> Realtime = Access::MakeWithoutSession(TEXT("ws://someone:s3cret@127.0.0.1:9/connection/websocket"));
	Realtime->Connect();
	Realtime->Disconnect();
	// The log line still names host, port and path, so the endpoint can be recognised with the
	// user part cut out.
	EXPECT_TRUE(Log.Contains(TEXT("realtime connect requested (ws://127.0.0.1:9/connection/websocket)")));
	EXPECT_FALSE(Log.Contains(TEXT("s3cret")));
	EXPECT_FALSE(Log.Contains(TEXT("someone")));
}
