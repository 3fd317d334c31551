// The capture and upload side of the sync service: image probes, the seed from a link state, which captures
// an attempt asks for, stale and failed captures, captures and upload calls that never answer, exact stills,
// and how captures are grouped into upload calls and named.
#include "ZizevaSyncTestSupport.h"

#include "Dom/JsonObject.h"

using namespace ZizevaSyncTest;
using ZizevaTest::StepVirtual;

namespace
{
	using FSyncCaptureTest = FSyncFixture;

	// Prepends the two-byte start-of-image marker, so a test case lists just the segments it is
	// about. With an empty list the result is the bare marker, to which a frame header is
	// appended.
	TArray<uint8> Jpeg(std::initializer_list<uint8> Segments)
	{
		TArray<uint8> Bytes = {0xFF, 0xD8};
		Bytes.Append(Segments);
		return Bytes;
	}

	/** A frame header segment (marker, length 17) of the given size, followed by a few bytes of scan. */
	TArray<uint8> FrameHeader(uint8 Marker, int32 Width, int32 Height)
	{
		// Height comes before width in a JPEG frame header, both high byte first: 3840 by 1608
		// gives 06 48 for the height, then 0F 00 for the width. The array ends before the 17
		// declared bytes do, so the probe has to take the size without first requiring a complete
		// segment.
		return {0xFF, Marker, 0x00, 0x11, 0x08, uint8(Height >> 8), uint8(Height & 0xFF), uint8(Width >> 8), uint8(Width & 0xFF), 0x03, 0x01, 0x22, 0x00};
	}

	// Builds the answer of a successful capture with the given number of passes. The first four
	// have fixed names and later ones are numbered by index, so six passes end in extra4 and
	// extra5. All passes share the same picture bytes; tests tell them apart by pass hash, such as
	// hash-depth, and tell captures apart by content hash.
	FZizevaCaptureOutput Output(int32 Passes, const FString& ContentHash = TEXT("content"), const TSharedPtr<FJsonObject>& Facts = nullptr)
	{
		static const TCHAR* const Names[] = {TEXT("beauty"), TEXT("depth"), TEXT("object_id"), TEXT("clay")};
		FZizevaCaptureOutput Result;
		for (int32 Index = 0; Index < Passes; ++Index)
		{
			const FString Name = Index < 4 ? FString(Names[Index]) : FString::Printf(TEXT("extra%d"), Index);
			Result.Passes.Add(Name, PngBytes());
			Result.PassHashes.Add(Name, FString::Printf(TEXT("hash-%s"), *Name));
		}
		Result.ContentHash = ContentHash;
		Result.Facts = Facts;
		return Result;
	}

	// Each call draws a new id and sets no synced frame or passes, so the service sees a key it
	// has no picture for. A test that should start from a synced key has to fill those fields
	// itself.
	FZizevaMarkerKey MakeKey(int64 Frame, bool bCover = false)
	{
		FZizevaMarkerKey Key;
		Key.Id = FGuid::NewGuid();
		Key.Frame = Frame;
		Key.bCover = bCover;
		return Key;
	}
}

TEST(ZizevaSyncImageProbes, TypesAndSizesFromHeaders)
{
	TArray<uint8> WidePng = PngBytes(1916, 802);
	TArray<uint8> HugePng = PngBytes(1, 1);
	// The width of a PNG sits at bytes 16 to 19, after the eight-byte signature and the chunk's
	// length and type. Four FF bytes make it 4294967295, which would turn into -1 in a signed
	// 32-bit size; the probe has to answer zero by zero instead.
	HugePng[16] = HugePng[17] = HugePng[18] = HugePng[19] = 0xFF;
	TArray<uint8> ZeroPng = PngBytes(0, 20);

	TArray<uint8> Baseline = Jpeg({});
	Baseline.Append(FrameHeader(0xC0, 3840, 1608));
	TArray<uint8> Extended = Jpeg({});
	Extended.Append(FrameHeader(0xC1, 640, 360));
	TArray<uint8> Progressive = Jpeg({});
	Progressive.Append(FrameHeader(0xC2, 1280, 720));
	// Fill bytes, a Huffman table segment and markers without length before the frame header.
	TArray<uint8> Skipping = Jpeg({0xFF, 0xFF, 0xFF, 0xC4, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0x01, 0xFF, 0xD3});
	// The table's length of 4 counts its own two bytes, so AA BB is its whole payload. The markers
	// 01 and D3 stand alone: reading a length after them would swallow the start of the next
	// marker, and the 64 by 32 header would be missed.
	Skipping.Append(FrameHeader(0xC0, 64, 32));
	// The segment declares 16 bytes but the data stops after four of payload. Stepping over it by
	// its length would leave the array, so the walk has to end with no size, while the type is
	// still recognised as JPEG.
	TArray<uint8> Cut = Jpeg({0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
	// A frame header after the start of the scan is never read.
	TArray<uint8> ScanFirst = Jpeg({0xFF, 0xDA, 0x00, 0x02});
	ScanFirst.Append(FrameHeader(0xC0, 64, 32));
	// A segment length includes its own two bytes, so 1 is impossible. The probe has to give up
	// there, even though a well-formed frame header follows; moving on by such a length would land
	// inside the length field.
	TArray<uint8> ShortLength = Jpeg({0xFF, 0xE1, 0x00, 0x01, 0x00, 0x00});
	ShortLength.Append(FrameHeader(0xC0, 64, 32));
	// Twenty-four bytes are enough to reach the end of a PNG's height field. The zero size
	// therefore has to come from the missing signature and not from the data being too short.
	TArray<uint8> Counting;
	for (uint8 Value = 1; Value <= 24; ++Value)
	{
		Counting.Add(Value);
	}

	struct FCase
	{
		const char* Name;
		TArray<uint8> Bytes;
		FIntPoint Size;
		const TCHAR* Mime;
		const TCHAR* Extension;
	};
	// The type depends on the leading bytes alone, so cut or malformed pictures keep their type
	// while their size falls to zero. Data that is neither format, and empty data, are typed as
	// PNG. The cut PNG has 23 bytes, one short of a complete height at bytes 20 to 23.
	const FCase Cases[] = {
		{"png", WidePng, FIntPoint(1916, 802), TEXT("image/png"), TEXT("png")},
		{"png beyond int32", HugePng, FIntPoint(0, 0), TEXT("image/png"), TEXT("png")},
		{"png of zero width", ZeroPng, FIntPoint(0, 0), TEXT("image/png"), TEXT("png")},
		{"png cut after the signature", TArray<uint8>(WidePng.GetData(), 23), FIntPoint(0, 0), TEXT("image/png"), TEXT("png")},
		{"baseline jpeg", Baseline, FIntPoint(3840, 1608), TEXT("image/jpeg"), TEXT("jpg")},
		{"extended jpeg", Extended, FIntPoint(640, 360), TEXT("image/jpeg"), TEXT("jpg")},
		{"progressive jpeg", Progressive, FIntPoint(1280, 720), TEXT("image/jpeg"), TEXT("jpg")},
		{"fill, table and restart markers skipped", Skipping, FIntPoint(64, 32), TEXT("image/jpeg"), TEXT("jpg")},
		{"jpeg cut before its frame", Cut, FIntPoint(0, 0), TEXT("image/jpeg"), TEXT("jpg")},
		{"scan before frame", ScanFirst, FIntPoint(0, 0), TEXT("image/jpeg"), TEXT("jpg")},
		{"segment length below two", ShortLength, FIntPoint(0, 0), TEXT("image/jpeg"), TEXT("jpg")},
		{"neither", Counting, FIntPoint(0, 0), TEXT("image/png"), TEXT("png")},
		{"empty", TArray<uint8>(), FIntPoint(0, 0), TEXT("image/png"), TEXT("png")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(FZizevaSyncService::ImageSize(Case.Bytes), Case.Size);
		const FZizevaImageType Type = FZizevaSyncService::ImageType(Case.Bytes);
		EXPECT_EQ(Type.MimeType, Case.Mime);
		EXPECT_EQ(Type.Extension, Case.Extension);
	}
}

TEST_F(FSyncCaptureTest, SeedFromALinkStateRecordsTheStillsTheServiceHolds)
{
	// The still frame is the marker's frame unless a still key has a synced beauty, whose frame
	// then wins: 1200 over 1000. The end is the next marker's frame if it lies after the marker;
	// 500 does not come after 1000, so the end is recorded as 0.
	struct FCase
	{
		const char* Name;
		int64 MarkerFrame;
		int64 NextFrame;
		const TCHAR* Still;
		int64 SyncedStillKey;  // -1: no still key with a synced beauty
		bool bForced;
		bool bSeeded;
		int64 SeededStill;
		int64 SeededEnd;
	};
	const FCase Cases[] = {
		{"next before the marker", 1000, 500, TEXT("res"), -1, false, true, 1000, 0},
		{"next after the marker", 1000, 2000, TEXT("res"), -1, false, true, 1000, 2000},
		{"still key synced elsewhere", 1000, 2000, TEXT("res"), 1200, false, true, 1200, 2000},
		{"no still resource", 1000, 2000, TEXT(""), -1, false, false, 0, 0},
		{"forced still", 1000, 2000, TEXT("res"), -1, true, false, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The service lives on across the cases, and with it the entries seeded before. A new
		// marker id per case keeps an earlier entry from being found, or from blocking the seed,
		// in a later case.
		Source->Markers.Reset();
		FZizevaMarker Marker;
		Marker.Id = FGuid::NewGuid();
		Marker.Frame = Case.MarkerFrame;
		if (Case.SyncedStillKey >= 0)
		{
			FZizevaMarkerKey Still = MakeKey(Case.SyncedStillKey, true);
			Still.SyncedFrame = Case.SyncedStillKey;
			Still.SyncedPasses.Add(TEXT("beauty"), TEXT("stored"));
			Marker.Keys.Add(Still);
		}
		Source->Markers.Add(Marker);
		// The recapture has to be asked for before the link state is applied. A seeded entry would
		// state that the service already holds the right still, which contradicts the pending
		// request, so no entry may appear.
		if (Case.bForced)
		{
			Service->MarkDirty(Marker.Id, FZizevaRecapture::StillOnly());
		}

		FZizevaUnrealV1GetLinkStateResponse State;
		State.Version = 3;
		FZizevaProjectsV1Scene& Scene = State.Scenes.AddDefaulted_GetRef();
		Scene.Id = TEXT("scene-1");
		Scene.bHasBinding = true;
		Scene.Binding.MarkerId = GuidText(Marker.Id);
		Scene.Binding.MarkerFrame = Case.MarkerFrame;
		Scene.Binding.NextMarkerFrame = Case.NextFrame;
		Scene.Binding.TickResolution = TEXT("24000/1");
		Scene.Binding.StillResourceId = Case.Still;
		FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);

		const FZizevaSyncService::FCapturedFrame* Seeded = FZizevaSyncServiceTestAccess::CapturedFrames(*Service).Find(Marker.Id);
		ASSERT_EQ(Seeded != nullptr, Case.bSeeded);
		if (Seeded != nullptr)
		{
			EXPECT_EQ(Seeded->StillFrame, Case.SeededStill);
			EXPECT_EQ(Seeded->EndFrame, Case.SeededEnd);
			// An entry is never overwritten by a later seed.
			Scene.Binding.MarkerFrame = 7;
			FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);
			// Looked up again instead of reading through Seeded, because applying a state works on
			// the same map and a pointer into it may not outlive a change.
			EXPECT_EQ(FZizevaSyncServiceTestAccess::CapturedFrames(*Service).FindChecked(Marker.Id).StillFrame, Case.SeededStill);
		}
	}
}

// Walks one marker through the two stages of an attempt: a timing send first, then captures, their
// uploads and the sends that carry the resulting resources. A still key shares the marker's own
// capture, so two keys lead to two captures and not three.
TEST_F(FSyncCaptureTest, TheStillKeyIsCapturedByTheMarkerJobAndRepeatedFromTheCache)
{
	InstallCapture();
	Source->AddMarker(0);
	FZizevaMarker& Marker = Source->Markers[0];
	const FZizevaMarkerKey Plain = MakeKey(24000);
	const FZizevaMarkerKey Still = MakeKey(48000, true);
	Marker.Keys = {Plain, Still};
	const FGuid Id = Marker.Id;
	TArray<FZizevaSyncedKey> SyncedKeys;
	Service->OnKeySynced.AddLambda([&SyncedKeys](const FZizevaSyncedKey& Key) { SyncedKeys.Add(Key); });

	Service->MarkDirty(Id, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	for (const FZizevaUnrealV1MarkerKey& Key : Sent[0]->Request.Markers[0].Keys)
	{
		EXPECT_EQ(Key.Passes.Num(), 0) << "the timing send carries no passes yet";
		EXPECT_FALSE(Key.bHasMetadata);
		EXPECT_FALSE(Key.Recaptured);
	}
	EXPECT_EQ(Captures.Num(), 0) << "captures wait for the timing send";
	Accept(0);
	// The captures are requested from within the answer to the timing send, without another step
	// of the clock. The still comes first although the plain key is listed first in the marker.
	ASSERT_EQ(Captures.Num(), 2);
	EXPECT_EQ(Captures[0]->Frame, 48000) << "the marker job captures at its still key";
	EXPECT_EQ(Captures[1]->Frame, 24000);

	const TSharedRef<FJsonObject> Facts = MakeShared<FJsonObject>();
	Facts->SetStringField(TEXT("level"), TEXT("Main"));
	Captures[0]->Done(true, Output(1, TEXT("still-hash"), Facts));
	Captures[1]->Done(true, Output(1, TEXT("key-hash"), Facts));
	ASSERT_EQ(Uploads.Num(), 2);
	for (const TSharedRef<FUploadCall>& Call : Uploads)
	{
		ASSERT_EQ(Call->Items.Num(), 1);
		EXPECT_FALSE(Call->Items[0].FileName.Contains(GuidText(Still.Id))) << "the still travels under the marker's name";
	}
	EXPECT_EQ(Uploads[0]->Items[0].FileName, FString::Printf(TEXT("unreal-%s-beauty-48000.png"), *GuidText(Id)));
	EXPECT_EQ(Uploads[1]->Items[0].FileName, FString::Printf(TEXT("unreal-%s-key-%s-beauty-24000.png"), *GuidText(Id), *GuidText(Plain.Id)));
	// Resource ids name the upload call and the item within it: the first item of call 0 becomes
	// res-0-0. This lets the checks below trace a resource on a send back to the capture it came
	// from.
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "a ready still goes out while the key still uploads";
	Accept(1);
	UploadOk(1);
	ASSERT_EQ(Sent.Num(), 3);

	// Across the content sends: the marker carries the still with facts, the still key repeats it without them.
	const FZizevaUnrealV1Marker& WithStill = Sent[1]->Request.Markers[0];
	EXPECT_EQ(WithStill.StillResourceId, TEXT("res-0-0"));
	EXPECT_EQ(WithStill.ContentHash, TEXT("still-hash"));
	EXPECT_TRUE(WithStill.bHasMetadata);
	// Keys go out in the marker's order, so index 1 is the still key whatever the order of
	// capture. It has no upload of its own and repeats the resource and content hash of the
	// marker's capture; sending the facts there as well would duplicate what the marker already
	// carries.
	const FZizevaUnrealV1MarkerKey& StillKey = WithStill.Keys[1];
	EXPECT_TRUE(StillKey.Cover);
	EXPECT_EQ(StillKey.Passes.FindRef(TEXT("beauty")), TEXT("res-0-0"));
	EXPECT_EQ(StillKey.ContentHash, TEXT("still-hash"));
	EXPECT_FALSE(StillKey.bHasMetadata);
	const FZizevaUnrealV1MarkerKey& KeyWithFacts = Sent[2]->Request.Markers[0].Keys[0];
	EXPECT_EQ(KeyWithFacts.Passes.FindRef(TEXT("beauty")), TEXT("res-1-0"));
	EXPECT_TRUE(KeyWithFacts.bHasMetadata);
	EXPECT_FALSE(Sent[2]->Request.Markers[0].bHasMetadata) << "the still rode on the earlier send";
	Accept(2);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Pending().Num(), 0);
	// The still key is reported first because its picture was accepted with the second send, the
	// plain key's with the third. The reported frame is the key's own, 48000, not the marker's
	// frame 0.
	ASSERT_EQ(SyncedKeys.Num(), 2);
	EXPECT_EQ(SyncedKeys[0].KeyId, Still.Id);
	EXPECT_EQ(SyncedKeys[0].Frame, 48000);
	EXPECT_EQ(SyncedKeys[1].KeyId, Plain.Id);

	// Unchanged: nothing is captured; every key repeats its cached capture, without facts.
	Service->MarkDirty(Id, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 4);
	EXPECT_EQ(Captures.Num(), 2);
	Accept(3);
	EXPECT_FALSE(Service->IsRunning());
	const FZizevaUnrealV1Marker& Repeat = Sent[3]->Request.Markers[0];
	EXPECT_EQ(Repeat.Keys[0].Passes.FindRef(TEXT("beauty")), TEXT("res-1-0"));
	EXPECT_FALSE(Repeat.Keys[0].bHasMetadata) << "the scene holds the key's facts";
	EXPECT_EQ(Repeat.Keys[1].Passes.FindRef(TEXT("beauty")), TEXT("res-0-0"));

	// The still key moves: one capture, at its new frame.
	Source->Markers[0].Keys[1].Frame = 60000;
	Service->MarkDirty(Id, false);
	StepVirtual(0.35);
	Accept(4);
	ASSERT_EQ(Captures.Num(), 3);
	EXPECT_EQ(Captures[2]->Frame, 60000);
}

TEST_F(FSyncCaptureTest, AFailedCaptureKeepsItsMarkerPendingAndEndsInWarning)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	const FGuid B = Source->AddMarker(4);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkAllDirty(false, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 2);
	// Two kinds of failure are mixed here: a capture that reports failure, and one that reports
	// success but lacks the beauty pass. Both have to count, since a still cannot be shown from a
	// depth pass alone.
	Captures[0]->Done(false, FZizevaCaptureOutput());
	FZizevaCaptureOutput NoBeauty = Output(2);
	NoBeauty.Passes.Remove(TEXT("beauty"));
	Captures[1]->Done(true, MoveTemp(NoBeauty));
	EXPECT_EQ(Uploads.Num(), 0) << "a failed capture is never uploaded";

	// With both captures failed there is nothing left to upload or send, so the attempt ends at
	// once and the hook fires. Its success flag speaks of the sends; the pictures are reported
	// separately through the failed and delivered lists.
	ASSERT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk) << "the timing of both markers was accepted";
	EXPECT_EQ(Log->Failed.Num(), 2);
	EXPECT_EQ(Log->Delivered.Num(), 0);
	EXPECT_TRUE(Pending().Contains(A));
	EXPECT_TRUE(Pending().Contains(B));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Warning) << "a failed capture is not reported as success";
	EXPECT_EQ(Service->GetLastError(), TEXT("2 pictures did not upload: The frame could not be captured."));
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::DebounceArmed(*Service)) << "the editor would fail the same way; the next edit retries";

	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	EXPECT_EQ(Sent.Num(), 2);
}

TEST_F(FSyncCaptureTest, AStaleCaptureIsDroppedWhileTheOtherUploadsUnderItsOwnName)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	const FGuid B = Source->AddMarker(4);
	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 2);

	// The marker moves after its capture was requested at frame 0 and before the picture arrives.
	// That picture now shows the wrong frame, so it has to be discarded on arrival, without
	// holding back the capture of the marker that did not move.
	Source->Markers[0].Frame = 24000;
	Service->MarkDirty(A, false);
	CaptureOk(0);
	CaptureOk(1);
	ASSERT_EQ(Uploads.Num(), 1);
	ASSERT_EQ(Uploads[0]->Items.Num(), 1);
	EXPECT_TRUE(Uploads[0]->Items[0].FileName.StartsWith(FString::Printf(TEXT("unreal-%s-"), *GuidText(B))));
	UploadOk(0);
	Accept(1);
	EXPECT_TRUE(Pending().Contains(A)) << "the moved marker is synced by the follow-up attempt";
	EXPECT_FALSE(Pending().Contains(B));
	EXPECT_NE(Service->GetState(), EZizevaSyncState::Warning) << "a stale capture is no failure";
}

TEST_F(FSyncCaptureTest, CapturesAndUploadCallsThatNeverAnswerEndTheAttempt)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	const FGuid B = Source->AddMarker(4);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkAllDirty(false, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 2);
	// One answer of each kind is left open: the first marker waits for its upload call, the second
	// for its capture. The stall limit has to end both, or the attempt would stay running and
	// block later ones.
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);

	// Stops one second short of the limit to prove that the attempt is not given up early; the
	// next two seconds then carry the clock one second past it.
	StepVirtual(FZizevaSyncService::StallSeconds - 1.0, 0.5);
	EXPECT_TRUE(Service->IsRunning());
	StepVirtual(2.0);
	EXPECT_EQ(CaptureCancels, 1);
	EXPECT_TRUE(Uploads[0]->Handle->IsCancelled());
	ASSERT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);
	EXPECT_EQ(Log->Failed.Num(), 2);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Warning);
	EXPECT_TRUE(Pending().Contains(A));
	EXPECT_TRUE(Pending().Contains(B));

	// The late answers change nothing.
	UploadOk(0);
	CaptureOk(1);
	EXPECT_EQ(Sent.Num(), 1);
	EXPECT_EQ(Uploads.Num(), 1);
}

TEST_F(FSyncCaptureTest, AnUploadCallThatNeverAnswersIsRetriedAfterTheBackoff)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	StepVirtual(FZizevaSyncService::StallSeconds - 1.0, 0.5);
	EXPECT_TRUE(Service->IsRunning());
	// Steps just until the attempt ends, because the backoff starts counting there. A fixed
	// two-second step could run past the backoff as well, and the armed retry checked below would
	// already have fired.
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]() { return !Service->IsRunning(); }, 2.0, 0.1));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Warning);
	EXPECT_EQ(Service->GetLastError(), TEXT("1 picture did not upload: The upload gave no answer."));
	// An unanswered upload arms a retry by itself, unlike a failed capture, which waits for the
	// next edit.
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::DebounceArmed(*Service));
	StepVirtual(1.05);
	EXPECT_EQ(Sent.Num(), 2) << "the retry runs after the backoff";
}

// A capture whose upload the service or the upload store put off goes up again as it was with the next attempt, not
// taken anew, for as long as a new capture would show the same: a recapture asked for, a move of its frame (a still's
// span end too), or a recapture asked for while it was being taken make the next attempt capture that picture again,
// and only that one.
TEST_F(FSyncCaptureTest, ACaptureWhoseUploadWasPutOffGoesUpAgainUntilWhatItShowsChanges)
{
	enum class EChange : uint8
	{
		Nothing,
		StillRecaptured,
		KeyRecaptured,
		AllKeysRecaptured,
		EverythingRecaptured,
		KeyMoved,
		MarkerMoved,
		SpanEndMoved,
		StillRecapturedWhileTaken,
	};
	struct FCase
	{
		const char* Name;
		EChange Change;
		bool bStoreAway;
		bool bStillAgain;
		bool bKeyAgain;
	};
	const FCase Cases[] = {
		{"nothing changed, the service too busy for the uploads", EChange::Nothing, false, false, false},
		{"nothing changed, the upload store away", EChange::Nothing, true, false, false},
		{"the still recaptured", EChange::StillRecaptured, false, true, false},
		{"the key recaptured", EChange::KeyRecaptured, false, false, true},
		{"every key recaptured", EChange::AllKeysRecaptured, false, false, true},
		{"everything recaptured", EChange::EverythingRecaptured, false, true, true},
		{"the key moved", EChange::KeyMoved, false, false, true},
		{"the marker moved", EChange::MarkerMoved, false, true, false},
		{"the span's end moved", EChange::SpanEndMoved, false, true, false},
		{"the still recaptured while it was taken", EChange::StillRecapturedWhileTaken, false, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Sends, captures and uploads are addressed by index and count below, so each case needs a
		// fresh service and empty logs. Otherwise a picture kept from the previous case could also
		// go up in this one.
		Restart();
		InstallCapture();
		const FGuid A = Source->AddMarker(0);
		const FZizevaMarkerKey Key = MakeKey(24000);
		Source->Markers[0].Keys.Add(Key);
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		ASSERT_EQ(Sent.Num(), 1);
		Accept(0);
		ASSERT_EQ(Captures.Num(), 2) << "the still and the key";
		if (Case.Change == EChange::StillRecapturedWhileTaken)
		{
			// The request falls between the start of the capture and its answer. The picture is
			// still accepted and uploaded, but it may not settle the request, so the next attempt
			// has to take the still again.
			Service->MarkDirty(A, FZizevaRecapture::StillOnly());
		}
		Captures[0]->Done(true, Output(4, TEXT("first-still")));
		Captures[1]->Done(true, Output(4, TEXT("first-key")));
		ASSERT_EQ(Uploads.Num(), 2);
		for (int32 Upload = 0; Upload < 2; ++Upload)
		{
			if (Case.bStoreAway)
			{
				UploadFails(Upload, StoreAwayError(503), EZizevaUploadStoreAnswer::Away);
			}
			else
			{
				UploadFails(Upload, RpcError(8, TEXT("shedding")));
			}
		}
		// Both uploads were put off, so the attempt ends with the timing send as its only send.
		// The two captures are now held by the service, and the change below decides which of them
		// may be used again.
		ASSERT_FALSE(Service->IsRunning());

		switch (Case.Change)
		{
		case EChange::StillRecaptured:
			Service->MarkDirty(A, FZizevaRecapture::StillOnly());
			break;
		case EChange::KeyRecaptured:
			Service->MarkDirty(A, FZizevaRecapture::Key(Key.Id));
			break;
		case EChange::AllKeysRecaptured:
			Service->MarkDirty(A, FZizevaRecapture::AllKeys());
			break;
		case EChange::EverythingRecaptured:
			Service->MarkAllDirty(true, false);
			break;
		case EChange::KeyMoved:
			Source->Markers[0].Keys[0].Frame = 36000;
			Service->MarkDirty(A, false);
			break;
		case EChange::MarkerMoved:
			Source->Markers[0].Frame = 2400;
			Service->MarkDirty(A, false);
			break;
		case EChange::SpanEndMoved:
			Source->Markers[0].EndFrame += 24000;
			// The marker's own frame stays where it was. A still also depends on the end of its
			// span, so it is taken again, while the key's picture depends on its own frame and is
			// kept.
			Service->MarkDirty(A, false);
			break;
		// No mark is made here: the retry armed by the uploads put off is enough to start the next
		// attempt within the step below.
		default:
			break;
		}
		StepVirtual(1.05);
		ASSERT_EQ(Sent.Num(), 2) << "the next attempt";
		Accept(1);
		const int32 Again = (Case.bStillAgain ? 1 : 0) + (Case.bKeyAgain ? 1 : 0);
		ASSERT_EQ(Captures.Num(), 2 + Again);
		if (Case.bStillAgain)
		{
			EXPECT_EQ(Captures[2]->Frame, Source->Markers[0].StillFrame());
		}
		if (Case.bKeyAgain)
		{
			// A still is captured before a key, so the key's new capture is the last one. With
			// both taken again its index is 1 + 2 = 3; with the key alone it is 1 + 1 = 2.
			EXPECT_EQ(Captures[1 + Again]->Frame, Source->Markers[0].Keys[0].Frame);
		}
		for (int32 Capture = 2; Capture < Captures.Num(); ++Capture)
		{
			Captures[Capture]->Done(true, Output(4, TEXT("second")));
		}

		// What goes up: the capture kept, or the new one.
		TMap<FString, FString> HashOf;
		// The first two calls are the ones put off, so reading starts at index 2. The picture
		// bytes are the same in all captures, which leaves the content hash to show whether the
		// first or the second capture goes up.
		for (int32 Upload = 2; Upload < Uploads.Num(); ++Upload)
		{
			for (const FZizevaUploadItem& Item : Uploads[Upload]->Items)
			{
				FString KeyId;
				FString Hash;
				// Not asserted, because a still's item has no key id. The text then stays empty,
				// and that is how the item is filed as the still.
				Item.Metadata->TryGetStringField(TEXT("key_id"), KeyId);
				ASSERT_TRUE(Item.Metadata->TryGetStringField(TEXT("content_hash"), Hash));
				HashOf.Add(KeyId.IsEmpty() ? TEXT("still") : TEXT("key"), Hash);
				// A kept capture has to retain its picture bytes after the first upload call; had
				// they been handed over for good, the repeated call would carry empty items.
				EXPECT_EQ(Item.Bytes, PngBytes());
			}
		}
		EXPECT_EQ(HashOf.FindRef(TEXT("still")), Case.bStillAgain ? TEXT("second") : TEXT("first-still"));
		EXPECT_EQ(HashOf.FindRef(TEXT("key")), Case.bKeyAgain ? TEXT("second") : TEXT("first-key"));
	}
}

TEST_F(FSyncCaptureTest, AnExactStillReplacesTheDeliveredBeautyAndANewerOneOutlivesAnOlderUpload)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	FZizevaCaptureOutput Live = Output(2);
	Captures[0]->Done(true, MoveTemp(Live));
	UploadOk(0);
	Accept(1);
	ASSERT_FALSE(Service->IsRunning());
	// Subscribed after the first sync, so the live still delivered above is not in the list and
	// the list can be expected to stay empty.
	TArray<TArray<FZizevaDeliveredStill>> Lists;
	Service->OnStillsDelivered.AddLambda([&Lists](const FString&, const TArray<FZizevaDeliveredStill>& Stills) { Lists.Add(Stills); });

	// An exact still of the live size: no capture, only the exact beauty goes up, the depth pass stays.
	Service->SetExactStill(A, FGuid(), 0, PngBytes(), TEXT("exact-1"));
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(2);
	EXPECT_EQ(Captures.Num(), 1);
	ASSERT_EQ(Uploads.Num(), 2);
	ASSERT_EQ(Uploads[1]->Items.Num(), 1);
	EXPECT_EQ(Uploads[1]->Items[0].ContentSha256, TEXT("exact-1"));
	FString Hash;
	ASSERT_TRUE(Uploads[1]->Items[0].Metadata->TryGetStringField(TEXT("content_hash"), Hash));
	EXPECT_EQ(Hash, TEXT("content")) << "the exact still carries the live content hash";

	// A newer exact still arrives while the older one uploads.
	Service->SetExactStill(A, FGuid(), 0, PngBytes(), TEXT("exact-2"));
	// The answer belongs to the older exact still, so that one is sent, as res-1-0, with the depth
	// from the first upload, res-0-1. Completing it may clear just the picture that was uploaded;
	// clearing whatever is stored for the marker would lose the newer one.
	UploadOk(1);
	ASSERT_EQ(Sent.Num(), 4);
	const FZizevaUnrealV1Marker& Wire = Sent[3]->Request.Markers[0];
	EXPECT_EQ(Wire.StillResourceId, TEXT("res-1-0"));
	EXPECT_EQ(Wire.Passes.FindRef(TEXT("depth")), TEXT("res-0-1"));
	Accept(3);
	EXPECT_EQ(Lists.Num(), 0) << "exact stills are not listed as delivered live stills";

	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(4);
	ASSERT_EQ(Uploads.Num(), 3) << "the newer exact still was kept for the next sync";
	EXPECT_EQ(Uploads[2]->Items[0].ContentSha256, TEXT("exact-2"));
	EXPECT_EQ(Captures.Num(), 1);
}

TEST_F(FSyncCaptureTest, AnExactStillThatMovedIsDroppedAndTheStillCapturedLive)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	// Three exact stills that must not be used: one taken at frame 12000 while the marker stands
	// at 0, one without a marker, and one for an unknown key whose three bytes are no picture. The
	// one capture at frame 0 shows that the live path takes over.
	Service->SetExactStill(A, FGuid(), 12000, PngBytes(), TEXT("exact"));
	Service->SetExactStill(FGuid(), FGuid(), 0, PngBytes(), TEXT("nobody"));
	Service->SetExactStill(A, FGuid::NewGuid(), 0, {1, 2, 3}, TEXT("not a picture"));
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 1);
	EXPECT_EQ(Captures[0]->Frame, 0);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	EXPECT_EQ(Uploads[0]->Items[0].ContentSha256, TEXT("abc")) << "the live beauty goes up";
}

TEST_F(FSyncCaptureTest, UploadCallsGroupQueuedCapturesUnderThePassCap)
{
	struct FCase
	{
		const char* Name;
		int32 Markers;
		int32 Passes;
		TArray<int32> ItemsPerCall;
	};
	// The first three captures open a call each and the rest queue. Five single passes leave two
	// queued, which share a call. Of six captures with six passes, two queued ones make 12 and the
	// third, which would make 18, gets a fifth call. Captures of twenty passes are not joined, and
	// each goes up whole.
	const FCase Cases[] = {
		{"five single-pass captures", 5, 1, {1, 1, 1, 2}},
		{"six captures of six passes", 6, 6, {6, 6, 6, 12, 6}},
		{"five captures of twenty passes", 5, 20, {20, 20, 20, 20, 20}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		for (int32 Index = 0; Index < Case.Markers; ++Index)
		{
			Source->AddMarker(Index * 4);
		}
		Service->MarkAllDirty(false, false);
		StepVirtual(0.35);
		Accept(0);
		ASSERT_EQ(Captures.Num(), Case.Markers);
		for (const TSharedRef<FCaptureRequest>& Capture : Captures)
		{
			Capture->Done(true, Output(Case.Passes));
		}
		EXPECT_EQ(Uploads.Num(), 3) << "at most three calls are open";
		EXPECT_EQ(Service->GetProgress().Phase, TEXT("uploading"));
		int32 MaxOpen = 0;
		// Answering a call can start a queued one, so the list grows during the loop and is walked
		// by index with its length read anew. Open calls are counted before each answer, when the
		// number is at its highest.
		for (int32 Call = 0; Call < Uploads.Num(); ++Call)
		{
			int32 Open = 0;
			for (const TSharedRef<FUploadCall>& Each : Uploads)
			{
				Open += Each->bAnswered ? 0 : 1;
			}
			MaxOpen = FMath::Max(MaxOpen, Open);
			UploadOk(Call);
			// Content sends have to be accepted as they appear, since a send left open would hold
			// back the ones after it and the attempt could not finish.
			for (int32 Send = 0; Send < Sent.Num(); ++Send)
			{
				if (!Sent[Send]->bAnswered)
				{
					Accept(Send);
				}
			}
		}
		EXPECT_LE(MaxOpen, 3);
		TArray<int32> Items;
		for (const TSharedRef<FUploadCall>& Call : Uploads)
		{
			Items.Add(Call->Items.Num());
		}
		EXPECT_EQ(Items, Case.ItemsPerCall);
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Pending().Num(), 0);
		// Counts stills across the sends, including the timing send, which contributes none. A
		// still sent twice or left out would move the sum away from the number of markers.
		int32 Stills = 0;
		for (const TSharedRef<FSentRequest>& Request : Sent)
		{
			for (const FZizevaUnrealV1Marker& Marker : Request->Request.Markers)
			{
				Stills += Marker.StillResourceId.IsEmpty() ? 0 : 1;
			}
		}
		EXPECT_EQ(Stills, Case.Markers) << "every still went out once";
	}
}

// An answered upload call files all its captures before anything is sent: they ride on one send together,
// not one send for its first capture and the next for the rest.
TEST_F(FSyncCaptureTest, TheCapturesOfOneUploadCallRideOneSend)
{
	InstallCapture();
	for (int32 Index = 0; Index < 5; ++Index)
	{
		Source->AddMarker(Index * 4);
	}
	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 5);
	for (int32 Index = 0; Index < 5; ++Index)
	{
		CaptureOk(Index);
	}
	ASSERT_EQ(Uploads.Num(), 3);
	auto StillsOf = [this](int32 Send)
	{
		int32 Stills = 0;
		for (const FZizevaUnrealV1Marker& Marker : Sent[Send]->Request.Markers)
		{
			Stills += Marker.StillResourceId.IsEmpty() ? 0 : 1;
		}
		return Stills;
	};
	for (int32 Call = 0; Call < 3; ++Call)
	{
		UploadOk(Call);
		// The timing send plus one send per answered call: after the first answer there are two,
		// after the third there are four.
		ASSERT_EQ(Sent.Num(), Call + 2);
		EXPECT_EQ(StillsOf(Call + 1), 1);
		Accept(Call + 1);
	}
	ASSERT_EQ(Uploads.Num(), 4);
	ASSERT_EQ(Uploads[3]->Items.Num(), 2) << "the two queued captures share the fourth call";
	UploadOk(3);
	ASSERT_EQ(Sent.Num(), 5);
	EXPECT_EQ(StillsOf(4), 2);
	Accept(4);
	// Five sends in total, one for timing and one per upload call. A sixth would mean that the two
	// captures of the shared call had been split after all.
	EXPECT_EQ(Sent.Num(), 5);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Pending().Num(), 0);
}

TEST_F(FSyncCaptureTest, ItemsAreNamedAndDescribedPassByPass)
{
	InstallCapture();
	// The argument is in seconds: 1 becomes frame 24000, the number that appears in the file names
	// below.
	Source->AddMarker(1);
	FZizevaMarker& Marker = Source->Markers[0];
	const FZizevaMarkerKey Key = MakeKey(30000);
	Marker.Keys = {Key};
	Service->MarkDirty(Marker.Id, false);
	StepVirtual(0.35);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 2);
	Captures[0]->Done(true, Output(2, TEXT("marker-content")));
	Captures[1]->Done(true, Output(1, TEXT("key-content")));
	ASSERT_EQ(Uploads.Num(), 2);
	const TArray<FZizevaUploadItem>& Items = Uploads[0]->Items;
	ASSERT_EQ(Items.Num(), 2);
	EXPECT_EQ(Uploads[0]->ProjectId, TEXT("project-1"));
	EXPECT_EQ(Items[0].FileName, FString::Printf(TEXT("unreal-%s-beauty-24000.png"), *GuidText(Marker.Id)));
	EXPECT_EQ(Items[1].FileName, FString::Printf(TEXT("unreal-%s-depth-24000.png"), *GuidText(Marker.Id)));
	EXPECT_EQ(Items[0].ContentType, TEXT("image/png"));
	EXPECT_EQ(Items[1].ContentSha256, TEXT("hash-depth"));

	TArray<FString> Names;
	// The names are compared as a list, so the order of the fields counts along with their
	// presence. A marker's own item has no key_id; that field appears on the key's item checked
	// further down.
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Field : Items[1].Metadata->Values)
	{
		Names.Add(Field.Key);
	}
	const TArray<FString> Expected = {TEXT("host"), TEXT("pass"), TEXT("marker_id"), TEXT("sequence_guid"), TEXT("frame"), TEXT("content_hash")};
	EXPECT_EQ(Names, Expected);
	EXPECT_EQ(Items[1].Metadata->GetStringField(TEXT("pass")), TEXT("depth"));
	EXPECT_EQ(Items[1].Metadata->GetNumberField(TEXT("frame")), 24000.0);
	EXPECT_EQ(Items[1].Metadata->GetStringField(TEXT("sequence_guid")), Source->SequenceGuid);
	// The content hash belongs to the capture and is the same for its passes, whereas
	// ContentSha256 above is the hash of the single pass.
	EXPECT_EQ(Items[1].Metadata->GetStringField(TEXT("content_hash")), TEXT("marker-content"));
	const TSharedPtr<FJsonObject>& KeyMeta = Uploads[1]->Items[0].Metadata;
	EXPECT_EQ(KeyMeta->GetStringField(TEXT("key_id")), GuidText(Key.Id));
	EXPECT_EQ(Uploads[1]->Items[0].FileName, FString::Printf(TEXT("unreal-%s-key-%s-beauty-30000.png"), *GuidText(Marker.Id), *GuidText(Key.Id)));
}

TEST_F(FSyncCaptureTest, AFailedPassKeepsItsWholeCaptureFromTheSendAndWarns)
{
	struct FCase
	{
		const char* Name;
		bool bOmitResult;
		const TCHAR* Reason;
		const TCHAR* Text;
		const TCHAR* Code;
		bool bRetryArmed;
	};
	const FCase Cases[] = {
		{"missing result", true, nullptr, TEXT("1 picture did not upload: The depth pass could not upload."), TEXT(""), true},
		{"transport failure", false, nullptr, TEXT("1 picture did not upload: connection refused"), TEXT(""), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		const FGuid A = Source->AddMarker(0);
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->MarkDirty(A, false);
		Service->RunOnce(Hook(Log));
		StepVirtual(0.01);
		Accept(0);
		Captures[0]->Done(true, Output(2));
		ASSERT_EQ(Uploads.Num(), 1);
		// Two passes went up and the first always succeeds. The second either has no result, and
		// the reason is then worded from the pass name, or has an error whose text is passed on.
		// In both cases the uploaded beauty has to be withheld, or the scene would get a capture
		// without its depth.
		FZizevaBatchUploadResult Result;
		FZizevaUploadResult& First = Result.Results.AddDefaulted_GetRef();
		First.bOk = true;
		First.ResourceId = TEXT("res-beauty");
		if (!Case.bOmitResult)
		{
			FZizevaUploadResult& Second = Result.Results.AddDefaulted_GetRef();
			Second.Error = RpcError(0, TEXT("connection refused"));
		}
		Uploads[0]->Done(Result);
		EXPECT_EQ(Sent.Num(), 1) << "the beauty of a failed capture is not sent";
		ASSERT_EQ(Log->Calls, 1);
		EXPECT_TRUE(Log->bOk);
		EXPECT_EQ(Log->Failed.Num(), 1);
		EXPECT_TRUE(Pending().Contains(A));
		EXPECT_EQ(Service->GetState(), EZizevaSyncState::Warning);
		EXPECT_EQ(Service->GetLastError(), Case.Text);
		EXPECT_EQ(Service->GetLastErrorCode(), Case.Code);
		EXPECT_EQ(FZizevaSyncServiceTestAccess::DebounceArmed(*Service), Case.bRetryArmed);
	}
}

TEST_F(FSyncCaptureTest, ARefinedStillThatMovedIsHeldUntilTheUserRecapturesIt)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	CaptureOk(0);
	UploadOk(0);
	Accept(1);
	ASSERT_FALSE(Service->IsRunning());

	FZizevaUnrealV1GetLinkStateResponse State;
	// Uses the version the link already has, so the state describes the scene as it stands after
	// the first sync, with the same still resource, and adds the refined flag.
	State.Version = Link->GetVersion();
	FZizevaProjectsV1Scene& Scene = State.Scenes.AddDefaulted_GetRef();
	Scene.Id = TEXT("scene-1");
	Scene.Refined = true;
	Scene.bHasBinding = true;
	Scene.Binding.MarkerId = GuidText(A);
	Scene.Binding.MarkerFrame = 0;
	Scene.Binding.NextMarkerFrame = 96000;
	Scene.Binding.TickResolution = TEXT("24000/1");
	Scene.Binding.StillResourceId = TEXT("res-0-0");
	FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);

	// The refined still moves: timing only, no capture, and the marker is held.
	Source->Markers[0].Frame = 24000;
	Source->Markers[0].EndFrame = 120000;
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 3);
	EXPECT_TRUE(Service->IsHeld(A)) << "held before the timing send";
	Accept(2);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Captures.Num(), 1);
	// The new position still reaches the service; just the still is left out.
	EXPECT_TRUE(Sent[2]->Request.Markers[0].StillResourceId.IsEmpty());
	EXPECT_EQ(Sent[2]->Request.Markers[0].Frame, 24000);
	EXPECT_TRUE(Service->IsHeld(A));
	EXPECT_FALSE(Pending().Contains(A)) << "a held marker is not kept pending";

	// The user's recapture lifts the hold and flags the send that carries it.
	Service->MarkDirty(A, FZizevaRecapture::StillOnly().ByUser());
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 4);
	EXPECT_FALSE(Sent[3]->Request.Markers[0].Recaptured) << "the timing send never carries the flag";
	Accept(3);
	ASSERT_EQ(Captures.Num(), 2);
	EXPECT_EQ(Captures[1]->Frame, 24000);
	CaptureOk(1);
	UploadOk(1);
	ASSERT_EQ(Sent.Num(), 5);
	EXPECT_TRUE(Sent[4]->Request.Markers[0].Recaptured);
	Accept(4);
	EXPECT_FALSE(Service->IsHeld(A));

	// An ordinary sync afterwards shows that the request was used up: the still is repeated from
	// the cache, and the flag does not stick to later sends.
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(5);
	EXPECT_EQ(Captures.Num(), 2);
	EXPECT_FALSE(Sent[5]->Request.Markers[0].Recaptured);
}
