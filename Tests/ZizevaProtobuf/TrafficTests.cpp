/*
 * Tests the capture of protocol traffic: a bounded recorder that numbers records, a redactor that
 * masks credentials in headers and JSON, and the hub that joins them. Recorder and redactor are
 * tested first on local instances, then the hub as a whole. A record given to the hub has its
 * payload masked, goes to the sinks with id 0, and is then stored by the recorder, which assigns
 * the id and notifies its listeners. The hub and its recorder are shared by the whole process, so
 * ids run on from one hub test to the next. Each hub test must remove the sinks it adds, because
 * the fixture resets just the recorder.
 */
#include "ZizevaProtoTraffic.h"

#include "ProtoTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using ZizevaProtoTest::Utf8;

namespace
{
	// Sets two fields and leaves the others at their defaults. Id stays 0 until a recorder stores
	// the record, so tests can tell an assigned number from none.
	FTrafficRecord MakeRecord(const TCHAR* Target, const TCHAR* Payload = TEXT(""))
	{
		FTrafficRecord Record;
		Record.Target = Target;
		Record.Payload = Payload;
		return Record;
	}

	// Reduces records to their ids in the order given, so one comparison checks content, order and
	// count together.
	std::vector<uint64> Ids(const TArray<FTrafficRecord>& Records)
	{
		std::vector<uint64> Out;
		for (const FTrafficRecord& Record : Records)
		{
			Out.push_back(Record.Id);
		}
		return Out;
	}

	/** Leaves the process-wide hub's recorder empty and enabled around each test that uses it. */
	class FTrafficHubTest : public ::testing::Test
	{
	protected:
		void SetUp() override { Reset(); }
		void TearDown() override { Reset(); }

		// Clearing does not restart the numbering, so hub tests compare ids with an earlier
		// reading or a lower limit, not with fixed values.
		static void Reset()
		{
			FTrafficRecorder& Recorder = FProtoTrafficHub::Get().Recorder();
			Recorder.SetEnabled(true);
			Recorder.Clear();
			// Listeners added by a test capture its local variables by reference. They have to go
			// before the next test stores a record, or they would write to variables that no
			// longer exist.
			Recorder.OnRecordAdded.Clear();
		}
	};
}

TEST(TrafficKind, NamesEveryKindAndUnknownBeyond)
{
	// The position in this table is the enum's numeric value. A new or moved kind needs a change
	// here, in the loop bound and in the first unknown value below.
	const char* Expected[] = {
		"ConnectUnary", "ConnectStreamInit", "ConnectStreamMsg", "ConnectStreamEnd", "CentrifugePublication",
		"CentrifugePublishCmd", "CentrifugeHistory", "CentrifugePresence", "CentrifugePresenceStats",
		"CentrifugeSubscribe", "CentrifugeUnsubscribe", "CentrifugeJoin", "CentrifugeLeave", "CentrifugeRefresh",
		"CentrifugeReply",
	};
	for (int32 Value = 0; Value < 15; ++Value)
	{
		EXPECT_EQ(Utf8(LexToString(static_cast<ETrafficKind>(Value))), Expected[Value]);
	}
	// 15 is the first value past the table and 255 lies far beyond it; both must give a name
	// instead of reading outside a list.
	EXPECT_EQ(Utf8(LexToString(static_cast<ETrafficKind>(15))), "Unknown");
	EXPECT_EQ(Utf8(LexToString(static_cast<ETrafficKind>(255))), "Unknown");
}

TEST(TrafficRecord, Defaults)
{
	// The default timestamp is the time of construction, so it is bracketed by two clock readings.
	// The comparisons admit equality because the clock may not advance between them.
	const FDateTime Before = FDateTime::UtcNow();
	const FTrafficRecord Record;
	const FDateTime After = FDateTime::UtcNow();
	EXPECT_EQ(Record.Id, 0u);
	EXPECT_GE(Record.Timestamp, Before);
	EXPECT_LE(Record.Timestamp, After);
	EXPECT_FALSE(Record.bIncoming);
	EXPECT_EQ(Record.Kind, ETrafficKind::ConnectUnary);
	EXPECT_EQ(Record.WireFormat, EConnectWireFormat::Proto);
	// With -1 as the default, a record without a measured latency differs from one that took 0 ms.
	EXPECT_EQ(Record.LatencyMs, -1);
	EXPECT_EQ(Record.Status, 0);
	EXPECT_FALSE(Record.bCompressed);
	EXPECT_EQ(Utf8(Record.ProtocolTag.ToString()), "connect");
}

TEST(TrafficRecorder, CapacityIsAtLeastOne)
{
	// Capacities of zero and below are raised to 1, so the ring has a slot to write to.
	EXPECT_EQ(FTrafficRecorder(0).Capacity(), 1);
	EXPECT_EQ(FTrafficRecorder(-4).Capacity(), 1);
	EXPECT_EQ(FTrafficRecorder(3).Capacity(), 3);
	EXPECT_EQ(FTrafficRecorder().Capacity(), 10000);
	EXPECT_EQ(FProtoTrafficHub::Get().Recorder().Capacity(), 10000);

	// With a single slot the second add replaces the first record, yet the numbering goes on: the
	// record left is "b" with id 2.
	FTrafficRecorder One(0);
	One.Add(MakeRecord(TEXT("a")));
	One.Add(MakeRecord(TEXT("b")));
	ASSERT_EQ(One.Num(), 1);
	EXPECT_EQ(Utf8(One.Snapshot()[0].Target), "b");
	EXPECT_EQ(One.Snapshot()[0].Id, 2u);
}

TEST(TrafficRecorder, RingKeepsTheNewestInOrder)
{
	FTrafficRecorder Recorder(3);
	EXPECT_EQ(Recorder.LastRecordId(), 0u);
	for (int32 Index = 1; Index <= 5; ++Index)
	{
		// The formatted string is a temporary that lives until the end of this statement, long
		// enough for the record to take its own copy of the text.
		Recorder.Add(MakeRecord(*FString::Printf(TEXT("r%d"), Index)));
	}
	EXPECT_EQ(Recorder.Num(), 3);
	EXPECT_EQ(Recorder.LastRecordId(), 5u);
	// Ids 4 and 5 took the slots of 1 and 2, so the oldest record no longer lies in the first
	// slot. The snapshot has to start at the oldest one to give 3, 4, 5.
	EXPECT_EQ(Ids(Recorder.Snapshot()), (std::vector<uint64>{3, 4, 5}));
	EXPECT_EQ(Utf8(Recorder.Snapshot()[0].Target), "r3");

	struct FCase
	{
		uint64 Since;
		std::vector<uint64> Expected;
	};
	// Since is exclusive: 3 yields 4 and 5. Both 0 and 2 yield everything kept, because records 1
	// and 2 are already overwritten. The last id, or one never reached such as 100, yields an
	// empty list.
	const FCase Cases[] = {
		{0, {3, 4, 5}},
		{2, {3, 4, 5}},
		{3, {4, 5}},
		{4, {5}},
		{5, {}},
		{100, {}},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Ids(Recorder.CopyRecordsSince(Case.Since)), Case.Expected) << "since " << Case.Since;
	}

	// Not yet full: records lie in arrival order from the start.
	FTrafficRecorder Partial(10);
	Partial.Add(MakeRecord(TEXT("a")));
	Partial.Add(MakeRecord(TEXT("b")));
	EXPECT_EQ(Ids(Partial.Snapshot()), (std::vector<uint64>{1, 2}));
	EXPECT_EQ(Ids(Partial.CopyRecordsSince(1)), (std::vector<uint64>{2}));

	// Wrapping more than once keeps the order.
	for (int32 Index = 0; Index < 7; ++Index)
	{
		// Seven more adds bring the total to twelve in three slots, so ids 10 to 12 remain.
		Recorder.Add(MakeRecord(TEXT("x")));
	}
	EXPECT_EQ(Ids(Recorder.Snapshot()), (std::vector<uint64>{10, 11, 12}));
	EXPECT_EQ(Ids(Recorder.CopyRecordsSince(10)), (std::vector<uint64>{11, 12}));
}

TEST(TrafficRecorder, PayloadsPastTheByteBoundAreDroppedOldestFirst)
{
	// A payload of Count wire bytes that renders as its byte count.
	auto WireRecord = [](int32 Count, const TCHAR* Target)
	{
		// The payload is held through a thread-safe shared pointer, so copies of the record refer
		// to the same bytes.
		TSharedRef<FTrafficWirePayload, ESPMode::ThreadSafe> Wire = MakeShared<FTrafficWirePayload, ESPMode::ThreadSafe>();
		Wire->Bytes.SetNumZeroed(Count);
		// The rendered text names the byte count, which shows whose payload survived. A record
		// whose payload was dropped gives an empty string instead.
		Wire->Render = [](const FTrafficWirePayload& Payload, const FString&) { return FString::Printf(TEXT("{\"n\":%d}"), Payload.Bytes.Num()); };
		FTrafficRecord Record = MakeRecord(Target);
		Record.WirePayload = Wire;
		return Record;
	};
	// Reads payload text from copies made by Snapshot, in which wire bytes are already rendered.
	auto Payloads = [](const TArray<FTrafficRecord>& Records)
	{
		std::vector<std::string> Out;
		for (const FTrafficRecord& Record : Records)
		{
			Out.push_back(Utf8(Record.Payload));
		}
		return Out;
	};

	// Room for two 40-byte payloads; the ring keeps five records and wraps.
	FTrafficRecorder Recorder(5, 100);
	// The third add would bring the total to 120, above the bound of 100, so the first payload
	// goes and 80 remain. The fourth add drops the second payload in the same way.
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Recorder.Add(WireRecord(40, TEXT("wire")));
	}
	EXPECT_EQ(Recorder.Num(), 4);
	EXPECT_EQ(Recorder.PayloadBytes(), 80);
	EXPECT_EQ(Payloads(Recorder.Snapshot()), (std::vector<std::string>{"", "", "{\"n\":40}", "{\"n\":40}"}));

	// Text payloads count too (two bytes a character); records keep their ids and fields without a payload.
	Recorder.Add(MakeRecord(TEXT("text"), TEXT("{\"a\":1}")));
	// The text has 7 characters, 14 bytes at two bytes each, so 80 + 14 = 94 still fits. Each of
	// these two adds raises that to 134 and costs the oldest remaining payload, first that of id
	// 3, then that of id 4.
	Recorder.Add(WireRecord(40, TEXT("wire")));
	Recorder.Add(WireRecord(40, TEXT("wire")));
	EXPECT_EQ(Ids(Recorder.Snapshot()), (std::vector<uint64>{3, 4, 5, 6, 7}));
	EXPECT_EQ(Payloads(Recorder.Snapshot()), (std::vector<std::string>{"", "", "{\"a\":1}", "{\"n\":40}", "{\"n\":40}"}));
	// Wire payloads count with their raw 40 bytes, not with the length of their text. The
	// snapshots taken above rendered copies and left the account unchanged.
	EXPECT_EQ(Recorder.PayloadBytes(), 80 + 7 * int64(sizeof(TCHAR)));
	// One add can drop several payloads: 94 + 40 = 134, less the 14 bytes of the text is 120,
	// still too much, so the 40 bytes of id 6 go too and 80 remain.
	Recorder.Add(WireRecord(40, TEXT("wire")));
	EXPECT_EQ(Ids(Recorder.Snapshot()), (std::vector<uint64>{4, 5, 6, 7, 8}));
	EXPECT_EQ(Payloads(Recorder.Snapshot()), (std::vector<std::string>{"", "", "", "{\"n\":40}", "{\"n\":40}"}));
	EXPECT_EQ(Utf8(Recorder.Snapshot()[1].Target), "text");
	EXPECT_EQ(Recorder.PayloadBytes(), 80);

	// One payload above the bound is kept while it is the newest; after a clear the count starts again.
	Recorder.Add(WireRecord(500, TEXT("big")));
	// All older payloads are dropped and the total still exceeds 100. Dropping stops before the
	// newest record, otherwise a large message could never be seen.
	EXPECT_EQ(Recorder.PayloadBytes(), 500);
	EXPECT_EQ(Payloads(Recorder.Snapshot()).back(), "{\"n\":500}");
	Recorder.Add(WireRecord(10, TEXT("small")));
	// The large payload is no longer the newest, so it loses its exemption: 510 is above the
	// bound, and dropping 500 leaves 10.
	EXPECT_EQ(Recorder.PayloadBytes(), 10);
	Recorder.Clear();
	EXPECT_EQ(Recorder.PayloadBytes(), 0);
	Recorder.Add(WireRecord(60, TEXT("after")));
	Recorder.Add(WireRecord(30, TEXT("after")));
	EXPECT_EQ(Recorder.PayloadBytes(), 90);
	EXPECT_EQ(Payloads(Recorder.Snapshot()), (std::vector<std::string>{"{\"n\":60}", "{\"n\":30}"}));

	// The in-place path keeps the same account.
	Recorder.AddInPlace([](FTrafficRecord& Record) { Record.Payload = TEXT("{\"b\":2}"); });
	// Before this add the total was 60 + 30 = 90. The 14 bytes of text make 104, so the 60-byte
	// payload goes and 30 + 14 = 44 remain.
	EXPECT_EQ(Recorder.PayloadBytes(), 30 + 7 * int64(sizeof(TCHAR)));
	EXPECT_EQ(FTrafficRecorder().PayloadBytes(), 0);
}

TEST(TrafficRecorder, ClearAndPauseKeepTheNumbering)
{
	FTrafficRecorder Recorder(4);
	int32 Events = 0;
	uint64 LastEventId = 0;
	// The listener reads the id from the record it is handed, so the number must be assigned
	// before listeners are called.
	Recorder.OnRecordAdded.AddLambda([&](const FTrafficRecord& Record)
	{
		++Events;
		LastEventId = Record.Id;
	});

	Recorder.Add(MakeRecord(TEXT("a")));
	Recorder.Add(MakeRecord(TEXT("b")));
	EXPECT_EQ(Events, 2);
	EXPECT_EQ(LastEventId, 2u);

	// Clear removes the records but leaves the last id at 2. A reader that polls with the last id
	// it saw therefore still gets the next record, and the clear count tells it that older ones
	// are gone.
	Recorder.Clear();
	EXPECT_EQ(Recorder.Num(), 0);
	EXPECT_EQ(Recorder.ClearCount(), 1u);
	EXPECT_EQ(Recorder.LastRecordId(), 2u);
	EXPECT_EQ(Recorder.Snapshot().Num(), 0);

	Recorder.SetEnabled(false);
	EXPECT_FALSE(Recorder.IsEnabled());
	// An add while disabled uses up no id and calls no listener, so the pause leaves no gap: the
	// next stored record gets 3.
	Recorder.Add(MakeRecord(TEXT("dropped")));
	EXPECT_EQ(Recorder.Num(), 0);
	EXPECT_EQ(Recorder.LastRecordId(), 2u);
	EXPECT_EQ(Events, 2);

	Recorder.SetEnabled(true);
	Recorder.Add(MakeRecord(TEXT("c")));
	EXPECT_EQ(Ids(Recorder.Snapshot()), (std::vector<uint64>{3}));
	EXPECT_EQ(Events, 3);
	EXPECT_EQ(LastEventId, 3u);

	// A full ring that is cleared fills from the start again.
	for (int32 Index = 0; Index < 6; ++Index)
	{
		// These get ids 4 to 9 and wrap the four slots, so the clear happens with the write
		// position past a wrap. The next two records are 10 and 11 and must come out in that
		// order.
		Recorder.Add(MakeRecord(TEXT("d")));
	}
	Recorder.Clear();
	Recorder.Add(MakeRecord(TEXT("e")));
	Recorder.Add(MakeRecord(TEXT("f")));
	EXPECT_EQ(Ids(Recorder.Snapshot()), (std::vector<uint64>{10, 11}));
	EXPECT_EQ(Recorder.ClearCount(), 2u);
}

TEST(TrafficRecorder, RecordsWrittenInPlaceReplaceTheOldestCompletely)
{
	FTrafficRecorder Recorder(2);
	TArray<FTrafficRecord> Heard;
	Recorder.OnRecordAdded.AddLambda([&Heard](const FTrafficRecord& Record) { Heard.Add(Record); });
	// Gives the fields compared later values other than their defaults, so anything left over from
	// this record would show up in the one that takes its slot.
	FTrafficRecord Old = MakeRecord(TEXT("old-target"), TEXT("{\"note\":\"old\"}"));
	Old.ErrorMessage = TEXT("old error");
	Old.Status = 13;
	Old.bCompressed = true;
	Old.ProtocolTag = FName(TEXT("grpc-web"));
	Recorder.Add(Old);
	Recorder.Add(MakeRecord(TEXT("second")));

	// The oldest record's slot is written: every field Fill leaves alone is back at its default.
	const FDateTime Before = FDateTime::UtcNow();
	// With two slots, the third record reuses the storage of the first. The recorder resets it
	// before Fill runs, and assigns the id itself.
	Recorder.AddInPlace([](FTrafficRecord& Record)
	{
		EXPECT_TRUE(Record.Target.IsEmpty());
		Record.Target = TEXT("chan");
		Record.Payload = TEXT("{\"apiKey\":\"zzv_secret\"}");
	});
	const TArray<FTrafficRecord> Kept = Recorder.Snapshot();
	ASSERT_EQ(Kept.Num(), 2);
	const FTrafficRecord& Written = Kept[1];
	const FTrafficRecord Defaults;
	EXPECT_EQ(Written.Id, 3u);
	EXPECT_EQ(Utf8(Written.Target), "chan");
	EXPECT_TRUE(Written.ErrorMessage.IsEmpty());
	EXPECT_TRUE(Written.CorrelationId.IsEmpty());
	EXPECT_EQ(Written.Status, Defaults.Status);
	EXPECT_EQ(Written.bCompressed, Defaults.bCompressed);
	EXPECT_EQ(Written.ProtocolTag, Defaults.ProtocolTag);
	// The timestamp is taken anew for the record and not inherited from the one it replaces.
	EXPECT_GE(Written.Timestamp, Before);
	// Fill wrote the key in plain text. The recorder masks it after Fill returns, without the hub
	// taking part.
	EXPECT_FALSE(Written.Payload.Contains(TEXT("zzv_secret")));
	EXPECT_TRUE(Written.Payload.Contains(TEXT("[REDACTED]")));
	ASSERT_EQ(Heard.Num(), 3);
	// Listeners must hear the masked text, the same as what is stored.
	EXPECT_EQ(Heard[2].Payload, Written.Payload);

	// Disabled, nothing is written and Fill does not run.
	Recorder.SetEnabled(false);
	bool bFilled = false;
	// Skipping Fill also saves the cost of building a record that would be thrown away.
	Recorder.AddInPlace([&bFilled](FTrafficRecord&) { bFilled = true; });
	EXPECT_FALSE(bFilled);
	EXPECT_EQ(Recorder.LastRecordId(), 3u);
}

TEST(TrafficRecorder, ConcurrentAddsGetDistinctIds)
{
	// The capacity is far above the 4 * 2000 = 8000 records added, so nothing is overwritten and
	// each id can be checked.
	FTrafficRecorder Recorder(100000);
	constexpr int32 Threads = 4;
	constexpr int32 PerThread = 2000;
	std::vector<std::thread> Workers;
	for (int32 Thread = 0; Thread < Threads; ++Thread)
	{
		Workers.emplace_back([&Recorder]
		{
			for (int32 Index = 0; Index < PerThread; ++Index)
			{
				Recorder.Add(MakeRecord(TEXT("t")));
			}
		});
	}
	for (std::thread& Worker : Workers)
	{
		Worker.join();
	}
	const TArray<FTrafficRecord> Records = Recorder.Snapshot();
	ASSERT_EQ(Records.Num(), Threads * PerThread);
	for (int32 Index = 0; Index < Records.Num(); ++Index)
	{
		// Compares id with position, which is stricter than uniqueness. It holds when taking the
		// number and taking the slot are one step; otherwise a thread could take id 5, be
		// overtaken, and be stored after id 6.
		ASSERT_EQ(Records[Index].Id, static_cast<uint64>(Index + 1));
	}
}

TEST(TrafficRedactor, MatchesWholeNamesIgnoringCase)
{
	FTrafficRedactor Redactor;
	struct FCase
	{
		const TCHAR* Name;
		bool bRedacted;
	};
	// The whole name has to match: "tokenCount", "tokens" and "x-api-key2" pass although each
	// contains or extends a listed name. The empty name matches nothing.
	const FCase Cases[] = {
		{TEXT("X-Api-Key"), true},
		{TEXT("x-API-key"), true},
		{TEXT("x-api-key2"), false},
		{TEXT("Authorization"), true},
		{TEXT("accessToken"), true},
		{TEXT("refresh_token"), true},
		{TEXT("apiKey"), true},
		{TEXT("newPassword"), true},
		{TEXT("currentPassword"), true},
		{TEXT("hydraAccessToken"), true},
		{TEXT("Set-Cookie"), true},
		{TEXT("tokenCount"), false},
		{TEXT("tokens"), false},
		{TEXT("Content-Type"), false},
		{TEXT(""), false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Redactor.IsRedacted(Case.Name), Case.bRedacted) << Utf8(Case.Name);
	}

	// Adds to the names already present, while SetRedactedNames further down replaces them, after
	// which "authorization" no longer matches.
	Redactor.AddRedactedName(TEXT("Proxy-Authorization"));
	EXPECT_TRUE(Redactor.IsRedacted(TEXT("PROXY-AUTHORIZATION")));

	EXPECT_EQ(Utf8(Redactor.RedactHeaderValue(TEXT("Authorization"), TEXT("Bearer abc"))), "[REDACTED]");
	EXPECT_EQ(Utf8(Redactor.RedactHeaderValue(TEXT("Content-Type"), TEXT("application/proto"))), "application/proto");
	EXPECT_EQ(Utf8(FTrafficRedactor::RedactedPlaceholder()), "[REDACTED]");

	Redactor.SetRedactedNames({TEXT("Only-This")});
	EXPECT_TRUE(Redactor.IsRedacted(TEXT("only-this")));
	EXPECT_FALSE(Redactor.IsRedacted(TEXT("authorization")));

	// With no names there is nothing to look for, so even text that is not JSON comes back
	// unchanged. With the default names "token=abc" would be masked as a whole.
	Redactor.SetRedactedNames({});
	EXPECT_FALSE(Redactor.IsRedacted(TEXT("token")));
	const FString Secret = TEXT("{\"token\":\"abc\"}");
	EXPECT_EQ(Redactor.RedactJson(Secret), Secret);
	EXPECT_EQ(Utf8(Redactor.RedactJson(TEXT("token=abc"))), "token=abc");
}

TEST(TrafficRedactor, MasksCredentialsAtEveryDepth)
{
	const FTrafficRedactor Redactor;
	struct FCase
	{
		const char* Name;
		const TCHAR* Input;
		const TCHAR* Expected;
	};
	const FCase Cases[] = {
		{"top-level member, re-serialised pretty",
			TEXT("{\"email\":\"a@b.c\",\"Password\":\"hunter2\"}"),
			TEXT("{\r\n\t\"email\": \"a@b.c\",\r\n\t\"Password\": \"[REDACTED]\"\r\n}")},
		{"value of any type becomes the placeholder",
			TEXT("{\"token\":{\"value\":\"t\",\"expiresIn\":3600}}"),
			TEXT("{\r\n\t\"token\": \"[REDACTED]\"\r\n}")},
		{"nested token pair",
			TEXT("{\"tokens\":{\"accessToken\":\"at-1\",\"refreshToken\":\"rt-1\",\"expiresIn\":60}}"),
			TEXT("{\r\n\t\"tokens\":\r\n\t{\r\n\t\t\"accessToken\": \"[REDACTED]\",\r\n\t\t\"refreshToken\": \"[REDACTED]\",\r\n\t\t\"expiresIn\": 60\r\n\t}\r\n}")},
		{"apiKey inside a request",
			TEXT("{\"request\":{\"apiKey\":\"zk_live_1\"}}"),
			TEXT("{\r\n\t\"request\":\r\n\t{\r\n\t\t\"apiKey\": \"[REDACTED]\"\r\n\t}\r\n}")},
		{"password inside a user object",
			TEXT("{\"user\":{\"name\":\"n\",\"password\":\"p\"}}"),
			TEXT("{\r\n\t\"user\":\r\n\t{\r\n\t\t\"name\": \"n\",\r\n\t\t\"password\": \"[REDACTED]\"\r\n\t}\r\n}")},
		{"objects inside arrays",
			TEXT("{\"keys\":[{\"id\":\"1\"},{\"id\":\"2\",\"secret\":\"s\"}]}"),
			TEXT("{\r\n\t\"keys\": [\r\n\t\t{\r\n\t\t\t\"id\": \"1\"\r\n\t\t},\r\n\t\t{\r\n\t\t\t\"id\": \"2\",\r\n\t\t\t\"secret\": \"[REDACTED]\"\r\n\t\t}\r\n\t]\r\n}")},
		{"top-level array",
			TEXT("[{\"token\":\"t\"}]"),
			TEXT("[\r\n\t{\r\n\t\t\"token\": \"[REDACTED]\"\r\n\t}\r\n]")},
		{"a name written with escapes, numbers kept as written",
			TEXT("{\"\\u0074oKen\":\"t\",\"n\":[1.50,-2e3,12345678901234567890]}"),
			TEXT("{\r\n\t\"toKen\": \"[REDACTED]\",\r\n\t\"n\": [\r\n\t\t1.50,\r\n\t\t-2e3,\r\n\t\t12345678901234567890\r\n\t]\r\n}")},
		{"header map with a credential header",
			TEXT("{\"headers\":{\"Authorization\":\"Bearer x\",\"Accept\":\"*/*\"}}"),
			TEXT("{\r\n\t\"headers\":\r\n\t{\r\n\t\t\"Authorization\": \"[REDACTED]\",\r\n\t\t\"Accept\": \"*/*\"\r\n\t}\r\n}")},
	};
	for (const FCase& Case : Cases)
	{
		const FString Out = Redactor.RedactJson(Case.Input);
		EXPECT_EQ(Utf8(Out), Utf8(Case.Expected)) << Case.Name;
		// Searches for the secrets themselves, so a leak is caught even if an expected text above
		// is edited to contain one.
		EXPECT_FALSE(Out.Contains(TEXT("hunter2")) || Out.Contains(TEXT("at-1")) || Out.Contains(TEXT("rt-1"))
			|| Out.Contains(TEXT("zk_live_1")) || Out.Contains(TEXT("Bearer"))) << Case.Name;
	}
}

TEST(TrafficRedactor, LeavesTextWithoutCredentialsAlone)
{
	const FTrafficRedactor Redactor;
	// Credential words count as member names, not as string values or array elements. The uneven
	// spacing in some inputs shows that text with nothing to mask is returned as it was, not
	// parsed and written anew.
	const TCHAR* Unchanged[] = {
		TEXT(""),
		TEXT("{\"tokenCount\":5,   \"name\":\"x\"}"),
		TEXT("{\"note\":\"the token is elsewhere\"}"),
		TEXT("{\"list\":[\"password\",\"token\"]}"),
		TEXT("{ \"markers\": [1, 2.5, true, null] }"),
		TEXT("plain text"),
	};
	for (const TCHAR* Input : Unchanged)
	{
		EXPECT_EQ(Utf8(Redactor.RedactJson(Input)), Utf8(Input));
	}
}

TEST(TrafficRedactor, MasksUnreadableTextThatMentionsACredential)
{
	const FTrafficRedactor Redactor;
	// None of these is valid JSON: one is no object, one lacks its closing brace, one uses single
	// quotes. The value to hide cannot be located, so the whole text is replaced.
	const TCHAR* Inputs[] = {
		TEXT("token=abc123"),
		TEXT("{\"token\":\"abc\""),
		TEXT("{'password': 'x'}"),
	};
	for (const TCHAR* Input : Inputs)
	{
		EXPECT_EQ(Utf8(Redactor.RedactJson(Input)), "[REDACTED]") << Utf8(Input);
	}
}

TEST(TrafficRedactor, CopiesAndMoves)
{
	FTrafficRedactor Source;
	Source.SetRedactedNames({TEXT("a")});
	FTrafficRedactor Copy(Source);
	EXPECT_TRUE(Copy.IsRedacted(TEXT("A")));
	FTrafficRedactor Moved(MoveTemp(Source));
	EXPECT_TRUE(Moved.IsRedacted(TEXT("a")));
	// Moving takes the names along. The source no longer matches "a" and must get new names before
	// it can mask again, while the copy made earlier keeps its own.
	EXPECT_FALSE(Source.IsRedacted(TEXT("a")));
}

TEST_F(FTrafficHubTest, SinksAndRecorderGetOnlyRedactedRecords)
{
	FProtoTrafficHub& Hub = FProtoTrafficHub::Get();
	EXPECT_EQ(&Hub, &FProtoTrafficHub::Get());

	TArray<FTrafficRecord> First;
	TArray<FTrafficRecord> Second;
	TArray<FString> Events;
	// Starts at -1 so that a sink that never ran differs from one that found the recorder empty.
	int32 SeenInRecorder = -1;
	const FDelegateHandle FirstHandle = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&](FTrafficRecord Record)
	{
		// Sinks run outside the hub's locks and may call back into it.
		SeenInRecorder = FProtoTrafficHub::Get().Recorder().Num();
		First.Add(MoveTemp(Record));
	}));
	const FDelegateHandle SecondHandle = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&](FTrafficRecord Record)
	{
		Second.Add(MoveTemp(Record));
	}));
	// An unbound delegate is accepted and gets a handle like any other; emitting must pass over it
	// instead of calling it.
	const FDelegateHandle UnboundHandle = Hub.AddSink(TDelegate<void(FTrafficRecord)>());
	EXPECT_NE(FirstHandle, SecondHandle);
	Hub.Recorder().OnRecordAdded.AddLambda([&](const FTrafficRecord& Record) { Events.Add(Record.Payload); });

	// Both secrets, one at the top and one nested, contain the word "secret", so a single search
	// later covers both depths.
	FTrafficRecord Record = MakeRecord(TEXT("/zizeva.auth.v1.AuthService/Refresh"),
		TEXT("{\"refreshToken\":\"rt-secret\",\"tokens\":{\"accessToken\":\"at-secret\"}}"));
	Record.ErrorMessage = TEXT("none");
	Hub.Emit(Record);

	ASSERT_EQ(First.Num(), 1);
	ASSERT_EQ(Second.Num(), 1);
	// Sinks are served before the record is stored: they see id 0 and a recorder that is still
	// empty, because the number is assigned on storing.
	EXPECT_EQ(First[0].Id, 0u);
	EXPECT_EQ(SeenInRecorder, 0);
	EXPECT_FALSE(First[0].Payload.Contains(TEXT("secret")));
	EXPECT_TRUE(First[0].Payload.Contains(TEXT("[REDACTED]")));
	EXPECT_EQ(First[0].Payload, Second[0].Payload);
	EXPECT_EQ(Utf8(First[0].Target), "/zizeva.auth.v1.AuthService/Refresh");

	const TArray<FTrafficRecord> Stored = Hub.Recorder().Snapshot();
	ASSERT_EQ(Stored.Num(), 1);
	// The exact id depends on which hub tests ran before in this process, so just the lower limit
	// is checked.
	EXPECT_GE(Stored[0].Id, 1u);
	EXPECT_EQ(Stored[0].Payload, First[0].Payload);
	ASSERT_EQ(Events.Num(), 1);
	EXPECT_EQ(Events[0], First[0].Payload);

	// Removed sinks receive nothing more, the others keep their order.
	Hub.RemoveSink(FirstHandle);
	// Removing a handle a second time has no effect and must not disturb the remaining sinks.
	Hub.RemoveSink(FirstHandle);
	Hub.Emit(MakeRecord(TEXT("b")));
	EXPECT_EQ(First.Num(), 1);
	EXPECT_EQ(Second.Num(), 2);

	Hub.RemoveSink(SecondHandle);
	Hub.RemoveSink(UnboundHandle);
	Hub.Emit(MakeRecord(TEXT("c")));
	EXPECT_EQ(Second.Num(), 2);
}

TEST_F(FTrafficHubTest, RecordsEmittedInPlaceReachSinksAndTheRecorder)
{
	FProtoTrafficHub& Hub = FProtoTrafficHub::Get();
	// Returns a writer that keeps just the pointer to the target. The string literals passed in
	// outlive each call.
	auto Fill = [](const TCHAR* Target)
	{
		return [Target](FTrafficRecord& Record)
		{
			Record.Target = Target;
			Record.Payload = TEXT("{\"accessToken\":\"at-secret\"}");
		};
	};
	// Emitted without a sink, then below with one. Both cases must store the same masked result.
	Hub.EmitInPlace(Fill(TEXT("alone")));

	TArray<FTrafficRecord> Received;
	const FDelegateHandle Handle = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&Received](FTrafficRecord Record) { Received.Add(MoveTemp(Record)); }));
	Hub.EmitInPlace(Fill(TEXT("with a sink")));
	// Removed before the first ASSERT, which would leave the test on failure. The sink refers to
	// the local array and would otherwise stay registered after that array is gone.
	Hub.RemoveSink(Handle);

	ASSERT_EQ(Received.Num(), 1);
	EXPECT_EQ(Utf8(Received[0].Target), "with a sink");
	EXPECT_FALSE(Received[0].Payload.Contains(TEXT("at-secret")));
	const TArray<FTrafficRecord> Stored = Hub.Recorder().Snapshot();
	ASSERT_EQ(Stored.Num(), 2);
	EXPECT_EQ(Utf8(Stored[0].Target), "alone");
	EXPECT_EQ(Utf8(Stored[1].Target), "with a sink");
	for (const FTrafficRecord& Record : Stored)
	{
		EXPECT_FALSE(Record.Payload.Contains(TEXT("at-secret")));
	}
}

TEST_F(FTrafficHubTest, AWirePayloadIsRenderedOnlyWhenSomeoneReceivesTheRecord)
{
	// A static counter can be reached from a Render function that captures nothing. It keeps its
	// value if the test is repeated in one process, hence the reset that follows.
	static std::atomic<int32> Renders{0};
	Renders = 0;
	auto MakeWireRecord = []()
	{
		TSharedRef<FTrafficWirePayload, ESPMode::ThreadSafe> Wire = MakeShared<FTrafficWirePayload, ESPMode::ThreadSafe>();
		Wire->Bytes = {1, 2, 3};
		// Makes the record's size the length of the rendered text, here 53 characters, instead of
		// the 3 wire bytes.
		Wire->bSizeIsTextLength = true;
		Wire->Render = [](const FTrafficWirePayload& Payload, const FString& MessageType)
		{
			++Renders;
			return FString::Printf(TEXT("{\"type\":\"%s\",\"bytes\":%d,\"accessToken\":\"at-secret\"}"), *MessageType, Payload.Bytes.Num());
		};
		FTrafficRecord Record = MakeRecord(TEXT("/svc/M"));
		Record.MessageType = TEXT("s.Resp");
		Record.WirePayload = Wire;
		return Record;
	};
	const FString Rendered = TEXT("{\"type\":\"s.Resp\",\"bytes\":3,\"accessToken\":\"at-secret\"}");
	FProtoTrafficHub& Hub = FProtoTrafficHub::Get();
	FTrafficRecorder& Recorder = Hub.Recorder();

	// Nobody receives it now: the recorder keeps the bytes, and its copies come rendered and masked.
	Hub.Emit(MakeWireRecord());
	EXPECT_EQ(Renders.load(), 0);
	TArray<FTrafficRecord> Copies = Recorder.Snapshot();
	ASSERT_EQ(Copies.Num(), 1);
	// Taking the snapshot is what causes the rendering; the copy then holds text and no longer
	// refers to the wire payload.
	EXPECT_EQ(Renders.load(), 1);
	EXPECT_FALSE(Copies[0].WirePayload.IsValid());
	EXPECT_EQ(Copies[0].SizeBytes, Rendered.Len()) << "the size is the rendered text's length, before masking";
	EXPECT_TRUE(Copies[0].Payload.Contains(TEXT("[REDACTED]")));
	EXPECT_FALSE(Copies[0].Payload.Contains(TEXT("at-secret")));
	EXPECT_EQ(Recorder.CopyRecordsSince(0)[0].Payload, Copies[0].Payload);

	// A disabled recorder and no sink: the record is dropped unrendered.
	Renders = 0;
	Recorder.SetEnabled(false);
	Hub.Emit(MakeWireRecord());
	EXPECT_EQ(Renders.load(), 0);
	// With the recorder off and no sink there is no receiver; turning the recorder on alone is
	// enough to capture again.
	EXPECT_FALSE(Hub.IsCapturing());
	Recorder.SetEnabled(true);
	EXPECT_TRUE(Hub.IsCapturing());

	// Sinks and listeners receive it at once: rendered once for all of them, and stored rendered.
	Recorder.Clear();
	TArray<FString> Received;
	const FDelegateHandle First = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&](FTrafficRecord Record) { Received.Add(Record.Payload); }));
	const FDelegateHandle Second = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&](FTrafficRecord Record) { Received.Add(Record.Payload); }));
	Recorder.OnRecordAdded.AddLambda([&](const FTrafficRecord& Record) { Received.Add(Record.Payload); });
	Hub.Emit(MakeWireRecord());
	EXPECT_EQ(Renders.load(), 1);
	// Two sinks and one listener make three deliveries from one rendering.
	ASSERT_EQ(Received.Num(), 3);
	EXPECT_EQ(Received[0], Copies[0].Payload);
	EXPECT_EQ(Received[1], Received[0]);
	EXPECT_EQ(Received[2], Received[0]);
	EXPECT_EQ(Recorder.Snapshot()[0].Payload, Received[0]);
	// The record was stored as text this time, so the snapshot above had nothing left to render.
	EXPECT_EQ(Renders.load(), 1);
	Hub.RemoveSink(First);
	Hub.RemoveSink(Second);
}

TEST_F(FTrafficHubTest, DisabledRecorderStillFeedsSinks)
{
	FProtoTrafficHub& Hub = FProtoTrafficHub::Get();
	TArray<FTrafficRecord> Received;
	const FDelegateHandle Handle = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&](FTrafficRecord Record)
	{
		Received.Add(MoveTemp(Record));
	}));

	// Read before emitting because the shared numbering may already have advanced in earlier
	// tests; the check at the end is that it has not moved.
	const uint64 LastId = Hub.Recorder().LastRecordId();
	Hub.Recorder().SetEnabled(false);
	Hub.Emit(MakeRecord(TEXT("x"), TEXT("{\"password\":\"p\"}")));
	Hub.RemoveSink(Handle);

	ASSERT_EQ(Received.Num(), 1);
	EXPECT_EQ(Received[0].Id, 0u);
	// The recorder is off, so this masking is done on the hub's way to the sinks and does not
	// depend on storing.
	EXPECT_EQ(Utf8(Received[0].Payload), "{\r\n\t\"password\": \"[REDACTED]\"\r\n}");
	EXPECT_EQ(Hub.Recorder().Num(), 0);
	EXPECT_EQ(Hub.Recorder().LastRecordId(), LastId);
}

TEST_F(FTrafficHubTest, ConcurrentEmitsAreAllStoredOnce)
{
	FProtoTrafficHub& Hub = FProtoTrafficHub::Get();
	// Emitting threads may call the sink at the same time, so a plain integer could lose counts.
	std::atomic<int32> SinkCalls{0};
	const FDelegateHandle Handle = Hub.AddSink(TDelegate<void(FTrafficRecord)>::CreateLambda([&SinkCalls](FTrafficRecord)
	{
		SinkCalls.fetch_add(1);
	}));

	// 4 * 500 = 2000 records stay below the recorder's capacity of 10000, so none is overwritten
	// before the count.
	constexpr int32 Threads = 4;
	constexpr int32 PerThread = 500;
	std::vector<std::thread> Workers;
	for (int32 Thread = 0; Thread < Threads; ++Thread)
	{
		Workers.emplace_back([&Hub]
		{
			for (int32 Index = 0; Index < PerThread; ++Index)
			{
				Hub.Emit(MakeRecord(TEXT("t"), TEXT("{\"token\":\"x\"}")));
			}
		});
	}
	for (std::thread& Worker : Workers)
	{
		Worker.join();
	}
	// Removed after all threads have been joined; any earlier, some emits would miss the sink and
	// the count would fall short.
	Hub.RemoveSink(Handle);

	EXPECT_EQ(SinkCalls.load(), Threads * PerThread);
	const TArray<FTrafficRecord> Stored = Hub.Recorder().Snapshot();
	ASSERT_EQ(Stored.Num(), Threads * PerThread);
	std::set<uint64> Unique;
	for (const FTrafficRecord& Record : Stored)
	{
		Unique.insert(Record.Id);
		// The quotes are part of the search, so it looks for the secret as a JSON string and not
		// for a stray letter.
		ASSERT_FALSE(Record.Payload.Contains(TEXT("\"x\"")));
	}
	// A set as large as the number of records means no id was given twice. The ids need not start
	// at 1 here, since the hub's numbering continues from earlier tests.
	EXPECT_EQ(static_cast<int32>(Unique.size()), Threads * PerThread);
}
