// The storyboard target: panels built from markers, the camera line of a capture, and the one panel send of
// each storyboard attempt with its answers.
#include "ZizevaSyncTestSupport.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"

using namespace ZizevaSyncTest;
using ZizevaTest::StepVirtual;

namespace
{
	// Parses a JSON literal into an object. A parse error is recorded with EXPECT_TRUE, because
	// the fatal ASSERT form cannot be used in a function that returns a value; the failing text is
	// printed so a bad table row can be found.
	TSharedPtr<FJsonObject> Json(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
		EXPECT_TRUE(FJsonSerializer::Deserialize(Reader, Object)) << TCHAR_TO_UTF8(Text);
		return Object;
	}

	/** One recorded panel send and its completion. */
	struct FPanelSend
	{
		FZizevaDocumentsV1SyncStoryboardPanelsRequest Request;
		// Held so that a test decides when and how the send is answered; until it is called, the
		// attempt is still waiting.
		TFunction<void(bool, const FString&, const FZizevaProtoError&)> Done;
	};

	// Links the sequence to a storyboard target and replaces the real panel send with a recorder,
	// so a test reads each request from Boards and answers it by calling Done.
	class FSyncStoryboardTest : public FSyncFixture
	{
	public:
		TArray<TSharedRef<FPanelSend>> Boards;

		void SetUp() override
		{
			FSyncFixture::SetUp();
			Link->SetLink(TEXT("project-1"), Source->SequencePath, Source->SequenceGuid, EZizevaSyncTarget::Storyboard);
			Service->SetStoryboardSendForTest([this](const FZizevaDocumentsV1SyncStoryboardPanelsRequest& Request,
				TFunction<void(bool, const FString&, const FZizevaProtoError&)> Done)
			{
				TSharedRef<FPanelSend> Entry = MakeShared<FPanelSend>();
				// Copied because the argument is only a reference, while the tests read the
				// request long after this callback has returned.
				Entry->Request = Request;
				Entry->Done = MoveTemp(Done);
				Boards.Add(Entry);
			});
		}
	};
}

TEST(ZizevaSyncStoryboardPanels, CameraCardTable)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* Facts;
		const TCHAR* Card;
	};
	// Each part of the card stands or falls alone: a missing or unusable part is dropped along
	// with its separator. A focal length must be above zero and is rounded to whole millimetres
	// (24.6 gives 25mm), while a height of zero or below is still printed, with two decimals. The
	// tilt comes from the first rotation entry.
	const FCase Cases[] = {
		{"all three parts", TEXT("{\"camera\":{\"focal_length_mm\":35,\"height_m\":1.6,\"rotation\":[-4,0,0]}}"), TEXT("35mm, 1.60 m high, tilt -4\u00B0")},
		{"no focal length, no rotation", TEXT("{\"camera\":{\"focal_length_mm\":0,\"height_m\":1.6}}"), TEXT("1.60 m high")},
		{"empty rotation", TEXT("{\"camera\":{\"rotation\":[]}}"), TEXT("")},
		{"null first rotation", TEXT("{\"camera\":{\"rotation\":[null,3]}}"), TEXT("")},
		{"negative focal length, zero height", TEXT("{\"camera\":{\"focal_length_mm\":-5,\"height_m\":0}}"), TEXT("0.00 m high")},
		{"negative height keeps its sign", TEXT("{\"camera\":{\"height_m\":-0.25}}"), TEXT("-0.25 m high")},
		{"rounded focal length", TEXT("{\"camera\":{\"focal_length_mm\":24.6}}"), TEXT("25mm")},
		{"camera without the members", TEXT("{\"camera\":{\"fov\":90}}"), TEXT("")},
		{"camera that is no object", TEXT("{\"camera\":\"wide\"}"), TEXT("")},
		{"no camera", TEXT("{\"level\":\"Main\"}"), TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FZizevaSyncService::CameraCard(Json(Case.Facts)), Case.Card);
	}
	// Null facts are valid input and give an empty card.
	EXPECT_EQ(FZizevaSyncService::CameraCard(nullptr), TEXT(""));
}

TEST(ZizevaSyncStoryboardPanels, PanelFromAMarkerAndItsSpan)
{
	const ZizevaSpanMath::FZizevaRational Rate(24000, 1);
	struct FCase
	{
		const char* Name;
		int64 End;
		bool bHasEnd;
		ZizevaSpanMath::FZizevaRational Rate;
		double Duration;
	};
	// The duration is End divided by the rate, with the marker starting at 0: 96000 / 24000 = 4
	// seconds. Only spans from 3 to 10 seconds, both ends included, are written. 240048 / 24000 =
	// 10.002 and 71952 / 24000 = 2.998 fall just outside and give 0, as do a missing end and a
	// rate with a zero on either side.
	const FCase Cases[] = {
		{"four seconds", 96000, true, Rate, 4.0},
		{"no end", 0, false, Rate, 0.0},
		{"half a second", 12000, true, Rate, 0.0},
		{"three seconds", 72000, true, Rate, 3.0},
		{"ten seconds", 240000, true, Rate, 10.0},
		{"just over ten", 240048, true, Rate, 0.0},
		{"just under three", 71952, true, Rate, 0.0},
		{"end at the start", 0, true, Rate, 0.0},
		{"zero numerator", 96000, true, ZizevaSpanMath::FZizevaRational(0, 1), 0.0},
		{"zero denominator", 96000, true, ZizevaSpanMath::FZizevaRational(24000, 0), 0.0},
	};
	FZizevaMarker Marker;
	Marker.Id = FGuid::NewGuid();
	Marker.Name = TEXT("Approach");
	Marker.Note = TEXT("She walks in.");
	const TSharedPtr<FJsonObject> Facts = Json(TEXT("{\"camera\":{\"focal_length_mm\":35,\"height_m\":1.6,\"rotation\":[-4,0,0]}}"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FZizevaDocumentsV1StoryboardPanelSync Panel;
		// The panel starts with old values to show which fields the builder overwrites (the marker
		// id) and which it leaves alone (the dialogue).
		Panel.MarkerId = TEXT("an earlier id");
		Panel.Dialogue = TEXT("kept");
		FZizevaSyncService::BuildStoryboardPanel(Marker, Case.End, Case.bHasEnd, Case.Rate, TEXT("res-1"), Facts, Panel);
		EXPECT_EQ(Panel.MarkerId, GuidText(Marker.Id));
		EXPECT_EQ(Panel.Frame, 0);
		EXPECT_EQ(Panel.Title, TEXT("Approach"));
		EXPECT_EQ(Panel.Action, TEXT("She walks in."));
		EXPECT_EQ(Panel.ImageResourceId, TEXT("res-1"));
		EXPECT_EQ(Panel.Camera, TEXT("35mm, 1.60 m high, tilt -4\u00B0"));
		EXPECT_NEAR(Panel.Duration, Case.Duration, 0.001);
		EXPECT_EQ(Panel.Dialogue, TEXT("kept")) << "dialogue is never written";
		EXPECT_TRUE(Panel.Notes.IsEmpty());
	}
}

TEST(ZizevaSyncStoryboardPanels, LongTextsAreCutToWhatTheServiceTakes)
{
	FZizevaMarker Marker;
	Marker.Id = FGuid::NewGuid();
	// 199 letters and a character outside the basic plane (two UTF-16 units), then more.
	Marker.Name = FString::ChrN(199, TEXT('a')) + TEXT("\U0001F3AC") + TEXT("tail");
	Marker.Note = FString::ChrN(5000, TEXT('n'));
	FZizevaDocumentsV1StoryboardPanelSync Panel;
	FZizevaSyncService::BuildStoryboardPanel(Marker, 0, false, ZizevaSpanMath::FZizevaRational(24000, 1), FString(), nullptr, Panel);
	EXPECT_EQ(Panel.Title, FString::ChrN(199, TEXT('a')) + TEXT("\U0001F3AC")) << "200 characters, the pair kept whole";
	// The note is plain letters, one unit each, so Len() equals the character count here.
	EXPECT_EQ(Panel.Action.Len(), 4000);

	// The same panel is filled again, so a shorter title must replace the long one completely.
	Marker.Name = TEXT("Short");
	FZizevaSyncService::BuildStoryboardPanel(Marker, 0, false, ZizevaSpanMath::FZizevaRational(24000, 1), FString(), nullptr, Panel);
	EXPECT_EQ(Panel.Title, TEXT("Short"));
}

TEST_F(FSyncStoryboardTest, AnAttemptCapturesAtOnceAndSendsTheWholeBoardOnce)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0, TEXT("Approach"));
	const FGuid B = Source->AddMarker(4, TEXT("Reveal"));
	TArray<FGuid> LocalStills;
	Service->SetLocalStillSink([&LocalStills](const FGuid& Id, const TArray<uint8>& Bytes) { LocalStills.Add(Id); });
	TMap<FGuid, FZizevaMarkerStatus> Statuses;
	// Keyed by marker, so repeated broadcasts for one marker overwrite each other and the count
	// below is of markers, not of events.
	Service->OnMarkerStatus.AddLambda([&Statuses](const FGuid& Id, const FZizevaMarkerStatus& Status) { Statuses.Add(Id, Status); });
	TArray<FString> OpIds;
	Service->SetOpIdSink([&OpIds](const FString& OpId) { OpIds.Add(OpId); });

	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	EXPECT_EQ(Sent.Num(), 0) << "a storyboard attempt sends no marker sync";
	ASSERT_EQ(Captures.Num(), 2);
	FZizevaCaptureOutput First;
	// The first capture is completed by hand to give it camera facts of its own, which must come
	// out as the 50mm card on the first panel.
	First.Passes.Add(TEXT("beauty"), PngBytes());
	First.Facts = Json(TEXT("{\"camera\":{\"focal_length_mm\":50}}"));
	Captures[0]->Done(true, MoveTemp(First));
	CaptureOk(1);
	// Checked before any upload is answered: local stills are handed over as soon as the captures
	// finish.
	EXPECT_EQ(LocalStills, TArray<FGuid>({A, B}));
	ASSERT_EQ(Uploads.Num(), 2);
	UploadOk(0);
	EXPECT_EQ(Boards.Num(), 0) << "the board waits for every still";
	UploadOk(1);
	ASSERT_EQ(Boards.Num(), 1);

	// This reference stays valid when Boards grows later, because the array holds shared
	// references and the entries themselves do not move.
	const FZizevaDocumentsV1SyncStoryboardPanelsRequest& Board = Boards[0]->Request;
	EXPECT_EQ(Board.ProjectId, TEXT("project-1"));
	EXPECT_TRUE(Board.DocumentId.IsEmpty());
	EXPECT_EQ(Board.Host, TEXT("unreal"));
	EXPECT_EQ(Board.SequenceGuid, Source->SequenceGuid);
	EXPECT_EQ(Board.SequencePath, Source->SequencePath);
	ASSERT_EQ(OpIds.Num(), 1);
	EXPECT_EQ(Board.ClientOpId, OpIds[0]);
	ASSERT_EQ(Board.Panels.Num(), 2);
	EXPECT_EQ(Board.Panels[0].Title, TEXT("Approach"));
	EXPECT_EQ(Board.Panels[0].ImageResourceId, TEXT("res-0-0"));
	EXPECT_EQ(Board.Panels[0].Camera, TEXT("50mm"));
	EXPECT_EQ(Board.Panels[1].ImageResourceId, TEXT("res-1-0"));
	EXPECT_NEAR(Board.Panels[1].Duration, 4.0, 0.001);

	// A successful answer ends the attempt, clears the pending markers and stores the returned
	// document id on the link, which the next send then names.
	Boards[0]->Done(true, TEXT("doc-1"), FZizevaProtoError());
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	EXPECT_EQ(Link->GetStoryboardDocumentId(), TEXT("doc-1"));
	EXPECT_EQ(Pending().Num(), 0);
	ASSERT_EQ(Statuses.Num(), 2);
	EXPECT_TRUE(Statuses[A].SceneId.IsEmpty());
	EXPECT_EQ(Statuses[A].SpanStatus, TEXT("ok"));

	// Unchanged stills are not captured again, the board still goes out once, naming its document; an answer
	// without a document id keeps the one the link has.
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	EXPECT_EQ(Captures.Num(), 2);
	ASSERT_EQ(Boards.Num(), 2);
	EXPECT_EQ(Boards[1]->Request.DocumentId, TEXT("doc-1"));
	// With no new capture there is neither an uploaded image nor camera facts, so both fields go
	// out empty even though the first board had them.
	EXPECT_TRUE(Boards[1]->Request.Panels[0].ImageResourceId.IsEmpty());
	EXPECT_TRUE(Boards[1]->Request.Panels[0].Camera.IsEmpty());
	Boards[1]->Done(true, FString(), FZizevaProtoError());
	EXPECT_EQ(Link->GetStoryboardDocumentId(), TEXT("doc-1"));
	EXPECT_EQ(Sent.Num(), 0);
}

TEST_F(FSyncStoryboardTest, AnUnreachableServiceRequeuesTheBoardWithGrowingDelays)
{
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	const TCHAR* const Expected[] = {TEXT("1s"), TEXT("2s"), TEXT("4s")};
	// The first wait covers the delay between marking and sending; later ones are the retry delay
	// just announced. The extra 0.05 steps past the deadline, so the waits are 0.40, 1.05 and 2.05
	// seconds.
	double Wait = 0.35;
	for (const TCHAR* Delay : Expected)
	{
		StepVirtual(Wait + 0.05);
		// Guards the Last() call below, which needs at least one entry.
		ASSERT_FALSE(Boards.IsEmpty());
		// 14 is the gRPC status for an unavailable service, the case that is retried instead of
		// ending in an error.
		Boards.Last()->Done(false, FString(), RpcError(14, TEXT("down")));
		EXPECT_EQ(Service->GetLastError(), FString(TEXT("Zizeva is unreachable; retrying in ")) + Delay);
		EXPECT_TRUE(Pending().Contains(A));
		// Atod reads the leading number and stops at the letter, so "2s" gives 2.0.
		Wait = FCString::Atod(Delay);
	}
	// Three rounds gave three sends, so each elapsed delay led to exactly one new attempt.
	EXPECT_EQ(Boards.Num(), 3);
}

TEST_F(FSyncStoryboardTest, RefusalsThatWouldRepairAScenesLinkEndTheStoryboardAttempt)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* Reason;
		int32 Code;
		bool bHalted;
	};
	// Both refusals end in the error state, but only the sequence mismatch also halts the service.
	// The numbers are gRPC codes: 10 is aborted, 9 is failed precondition.
	const FCase Cases[] = {
		{"version conflict", TEXT("VERSION_CONFLICT"), 10, false},
		{"sequence mismatch", TEXT("SEQUENCE_MISMATCH"), 9, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The framework has already run SetUp once, so each case tears that down and builds the
		// fixture again. The recorded sends and markers are emptied by hand, so that the count of
		// one board below holds for the second case too.
		TearDown();
		Boards.Reset();
		Sent.Reset();
		Source->Markers.Reset();
		SetUp();
		const FGuid A = Source->AddMarker(0);
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		ASSERT_EQ(Boards.Num(), 1);

		FZizevaProtoError Error = RpcError(Case.Code, TEXT("refused"));
		// The specific reason travels as an encoded detail message inside the error, labelled by
		// its type URL; the numeric code alone does not carry it.
		FZizevaCommonV1ErrorDetails Details;
		Details.Code = Case.Reason;
		FZizevaConnectErrorDetail& Detail = Error.Details.AddDefaulted_GetRef();
		Detail.TypeUrl = TEXT("type.googleapis.com/zizeva.common.v1.ErrorDetails");
		ASSERT_TRUE(Details.ToProtoBytes(Detail.Value));
		Boards[0]->Done(false, FString(), Error);

		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Sent.Num(), 0) << "no marker sync is ever sent for a storyboard";
		EXPECT_TRUE(Link->IsStoryboard()) << "the link keeps its target";
		EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
		EXPECT_EQ(Service->GetLastErrorCode(), Case.Reason);
		EXPECT_EQ(Service->IsHalted(), Case.bHalted);
		// The marker stays pending after the refusal, so its change is not lost even when the
		// service is halted.
		EXPECT_TRUE(Pending().Contains(A));
	}
}
