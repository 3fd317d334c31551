// What the marker sends carry and what their answers lead to: the facts budget, clips, marker statuses from
// an answer, and the refusals with the permanent ones halting the service.
#include "ZizevaSyncTestSupport.h"

#include "Dom/JsonObject.h"
#include "ZizevaFrontPagesTestSupport.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"

#include <iterator>

using namespace ZizevaSyncTest;
using ZizevaTest::StepVirtual;

namespace
{
	using FSyncSendTest = FSyncFixture;

	/** Facts whose condensed JSON is exactly Bytes long: {"p":"xxx..."}. */
	TSharedRef<FJsonObject> FactsOfSize(int64 Bytes)
	{
		const TSharedRef<FJsonObject> Facts = MakeShared<FJsonObject>();
		Facts->SetStringField(TEXT("p"), FString::ChrN(static_cast<int32>(Bytes - 8), TEXT('x')));
		return Facts;
	}

	FZizevaCaptureOutput WithFacts(const TSharedPtr<FJsonObject>& Facts)
	{
		FZizevaCaptureOutput Output;
		Output.Passes.Add(TEXT("beauty"), PngBytes());
		Output.PassHashes.Add(TEXT("beauty"), TEXT("abc"));
		Output.ContentHash = TEXT("content");
		Output.Facts = Facts;
		return Output;
	}

	FZizevaProtoError ReasonError(int32 Code, const TCHAR* Reason, const TCHAR* Message = TEXT("refused"))
	{
		FZizevaProtoError Error = RpcError(Code, Message);
		FZizevaCommonV1ErrorDetails Details;
		Details.Code = Reason;
		FZizevaConnectErrorDetail& Detail = Error.Details.AddDefaulted_GetRef();
		Detail.TypeUrl = TEXT("type.googleapis.com/zizeva.common.v1.ErrorDetails");
		EXPECT_TRUE(Details.ToProtoBytes(Detail.Value));
		return Error;
	}

	int32 MarkersWithFacts(const FZizevaUnrealV1SyncMarkersRequest& Request)
	{
		int32 Count = 0;
		for (const FZizevaUnrealV1Marker& Marker : Request.Markers)
		{
			Count += Marker.bHasMetadata ? 1 : 0;
		}
		return Count;
	}
}

TEST_F(FSyncSendTest, FactsAboveTheBudgetWaitForTheNextSendOfTheSameAttempt)
{
	InstallCapture();
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Source->AddMarker(Index * 4);
	}
	Service->MarkAllDirty(false, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 3);
	for (const TSharedRef<FCaptureRequest>& Capture : Captures)
	{
		Capture->Done(true, WithFacts(FactsOfSize(3 * 1024 * 1024 + 1024)));
	}
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "the first ready still goes out alone";
	UploadOk(1);
	UploadOk(2);
	EXPECT_EQ(Sent.Num(), 2) << "ready stills wait while a send is open";
	Accept(1);
	ASSERT_EQ(Sent.Num(), 3);
	EXPECT_EQ(MarkersWithFacts(Sent[2]->Request), 1) << "two markers' facts do not fit into one send";
	EXPECT_EQ(Service->GetProgress().Total, 3);
	EXPECT_EQ(Service->GetProgress().Done, 2);
	Accept(2);
	ASSERT_EQ(Sent.Num(), 4);
	EXPECT_EQ(MarkersWithFacts(Sent[3]->Request), 1);
	EXPECT_EQ(Log->Calls, 0) << "the attempt ends only after its last send";
	Accept(3);
	ASSERT_EQ(Log->Calls, 1);
	EXPECT_EQ(Log->Delivered.Num(), 3);
	EXPECT_EQ(Pending().Num(), 0);
}

TEST_F(FSyncSendTest, EachSendCarriesOnlyItsOwnStillsWhateverTheSendBeforeCarried)
{
	InstallCapture();
	Source->AddMarker(0, TEXT("First"));
	Source->AddMarker(4, TEXT("Second"));
	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 2);
	Captures[0]->Done(true, WithFacts(FactsOfSize(100)));
	Captures[1]->Done(true, WithFacts(FactsOfSize(200)));
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2);
	const FZizevaUnrealV1Marker& Carried = Sent[1]->Request.Markers[0];
	EXPECT_EQ(Carried.StillResourceId, TEXT("res-0-0"));
	EXPECT_EQ(Carried.Passes.FindRef(TEXT("beauty")), TEXT("res-0-0"));
	EXPECT_EQ(Carried.ContentHash, TEXT("content"));
	EXPECT_TRUE(Carried.bHasMetadata);
	EXPECT_TRUE(Sent[1]->Request.Markers[1].StillResourceId.IsEmpty());

	UploadOk(1);
	Accept(1);
	ASSERT_EQ(Sent.Num(), 3);
	const FZizevaUnrealV1SyncMarkersRequest& Next = Sent[2]->Request;
	ASSERT_EQ(Next.Markers.Num(), 2);
	EXPECT_EQ(Next.Markers[0].MarkerId, Sent[1]->Request.Markers[0].MarkerId);
	EXPECT_EQ(Next.Markers[0].Name, TEXT("First"));
	EXPECT_TRUE(Next.Markers[0].StillResourceId.IsEmpty()) << "the delivered still is not sent again";
	EXPECT_TRUE(Next.Markers[0].Passes.IsEmpty());
	EXPECT_TRUE(Next.Markers[0].ContentHash.IsEmpty());
	EXPECT_FALSE(Next.Markers[0].bHasMetadata);
	EXPECT_FALSE(Next.Markers[0].Recaptured);
	EXPECT_EQ(Next.Markers[1].StillResourceId, TEXT("res-1-0"));
	EXPECT_EQ(Next.Markers[1].Name, TEXT("Second"));
	EXPECT_TRUE(Next.Markers[1].bHasMetadata);
	EXPECT_NE(Next.BaseVersion, Sent[1]->Request.BaseVersion);
	EXPECT_NE(Next.ClientOpId, Sent[1]->Request.ClientOpId);
	Accept(2);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Pending().Num(), 0);
}

// A send writes again only the markers that changed since the one before; these are the changes that reach a
// marker outside its own content send.
TEST_F(FSyncSendTest, EverySendListsAMarkerAsItIsThenThoughItCarriesNothing)
{
	InstallCapture();
	const FGuid First = Source->AddMarker(0, TEXT("First"));
	Source->AddMarker(4, TEXT("Second"));
	Source->AddMarker(8, TEXT("Third"));
	FZizevaMarkerKey Plain;
	Plain.Id = FGuid::NewGuid();
	Plain.Frame = 24000;
	Source->Markers[0].Keys = {Plain};
	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	EXPECT_FALSE(Sent[0]->Request.Markers[0].bHasCamera);
	EXPECT_TRUE(Sent[0]->Request.Markers[0].Keys[0].Passes.IsEmpty());
	Accept(0);
	ASSERT_EQ(Captures.Num(), 4);
	ASSERT_EQ(Captures[0]->Frame, 0) << "the first marker's still";
	ASSERT_EQ(Captures[3]->Frame, 24000) << "the first marker's key";

	// The first marker's camera changes before its still comes back; the still then holds the new camera.
	Source->Markers[0].CameraHint.FocalLengthMm = 50.0f;
	Source->Markers[0].bHasCameraHint = true;
	Service->MarkDirty(First, false);
	Captures[2]->Done(true, WithFacts(FactsOfSize(100)));
	Captures[1]->Done(true, WithFacts(FactsOfSize(4 * 1024 * 1024)));
	Captures[3]->Done(true, WithFacts(FactsOfSize(4 * 1024 * 1024)));
	Captures[0]->Done(true, WithFacts(FactsOfSize(100)));
	ASSERT_EQ(Uploads.Num(), 3) << "three upload calls at a time";
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "the third marker's still";
	const FZizevaUnrealV1Marker& WithCamera = Sent[1]->Request.Markers[0];
	EXPECT_TRUE(WithCamera.StillResourceId.IsEmpty());
	EXPECT_TRUE(WithCamera.bHasCamera) << "the camera the capture found";
	EXPECT_EQ(WithCamera.Camera.FocalLengthMm, 50.0f);
	EXPECT_FALSE(Sent[1]->Request.Markers[2].StillResourceId.IsEmpty());

	// The first marker's key uploads while a send is open, and the second marker's facts leave no room for it.
	UploadOk(1);
	UploadOk(2);
	Accept(1);
	ASSERT_EQ(Sent.Num(), 3);
	const FZizevaUnrealV1SyncMarkersRequest& Third = Sent[2]->Request;
	EXPECT_EQ(MarkersWithFacts(Third), 1);
	EXPECT_FALSE(Third.Markers[1].StillResourceId.IsEmpty()) << "the second marker's still";
	EXPECT_TRUE(Third.Markers[0].StillResourceId.IsEmpty());
	EXPECT_EQ(Third.Markers[0].Keys[0].Passes.FindRef(TEXT("beauty")), TEXT("res-2-0")) << "the key's uploaded passes";
	EXPECT_FALSE(Third.Markers[0].Keys[0].bHasMetadata) << "its facts wait for the next send";
	EXPECT_TRUE(Third.Markers[2].StillResourceId.IsEmpty()) << "the third marker's still was delivered";
	EXPECT_FALSE(Third.Markers[2].bHasMetadata);

	ASSERT_EQ(Uploads.Num(), 4);
	UploadOk(3);
	Accept(2);
	ASSERT_EQ(Sent.Num(), 4);
	const FZizevaUnrealV1SyncMarkersRequest& Fourth = Sent[3]->Request;
	EXPECT_EQ(Fourth.Markers[0].StillResourceId, TEXT("res-3-0"));
	EXPECT_TRUE(Fourth.Markers[0].bHasMetadata);
	EXPECT_TRUE(Fourth.Markers[0].Keys[0].bHasMetadata);
	EXPECT_EQ(Fourth.Markers[0].Camera.FocalLengthMm, 50.0f);
	EXPECT_TRUE(Fourth.Markers[1].StillResourceId.IsEmpty());
	EXPECT_FALSE(Fourth.Markers[1].bHasMetadata);
	Accept(3);
	EXPECT_EQ(Pending().Num(), 1) << "the first marker was edited during the run";
}

TEST_F(FSyncSendTest, TheBudgetTakesATotalEqualToItAndNotOneByteMore)
{
	const int64 Limit = FZizevaSyncService::MaxFactsBytesPerSend;
	struct FCase
	{
		const char* Name;
		int64 Second;
		int64 Third;
		int32 Sends;
	};
	const FCase Cases[] = {
		{"exactly the budget", Limit / 2, Limit - Limit / 2, 3},
		{"one byte more", Limit / 2, Limit - Limit / 2 + 1, 4},
		{"one marker above the budget alone", Limit + 10, 100, 4},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		for (int32 Index = 0; Index < 3; ++Index)
		{
			Source->AddMarker(Index * 4);
		}
		ASSERT_EQ(FZizevaSyncService::JsonByteSize(FactsOfSize(Case.Third)), Case.Third);
		Service->MarkAllDirty(false, false);
		StepVirtual(0.35);
		Accept(0);
		Captures[0]->Done(true, WithFacts(FactsOfSize(100)));
		Captures[1]->Done(true, WithFacts(FactsOfSize(Case.Second)));
		Captures[2]->Done(true, WithFacts(FactsOfSize(Case.Third)));
		UploadOk(0);
		UploadOk(1);
		UploadOk(2);
		for (int32 Index = 1; Index < Sent.Num(); ++Index)
		{
			Accept(Index);
		}
		EXPECT_EQ(Sent.Num(), Case.Sends);
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Pending().Num(), 0);
	}
}

TEST_F(FSyncSendTest, MarkerStatusesComeFromTheAnswerAndUnlistedMarkersStayPending)
{
	const FGuid A = Source->AddMarker(0);
	const FGuid B = Source->AddMarker(4);
	TMap<FGuid, FZizevaMarkerStatus> Statuses;
	Service->OnMarkerStatus.AddLambda([&Statuses](const FGuid& Id, const FZizevaMarkerStatus& Status) { Statuses.Add(Id, Status); });
	TArray<FString> Levels;
	Service->OnSequenceLevel.AddLambda([&Levels](const FString&, const FString& Level) { Levels.Add(Level); });
	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);

	FZizevaUnrealV1SyncMarkersResponse Response;
	Response.Version = 5;
	FZizevaUnrealV1MarkerResult& First = Response.Markers.AddDefaulted_GetRef();
	First.MarkerId = GuidText(A);
	First.SceneId = TEXT("scene-a");
	First.SpanStatus = TEXT("ok");
	First.DurationSeconds = 5;
	First.Duration = 5.5;
	First.DirtyReasons = {TEXT("timing")};
	FZizevaUnrealV1MarkerResult& Broken = Response.Markers.AddDefaulted_GetRef();
	Broken.MarkerId = TEXT("not-a-guid");
	Sent[0]->Done(true, Response, FZizevaProtoError());

	ASSERT_EQ(Statuses.Num(), 1);
	EXPECT_EQ(Statuses[A].SceneId, TEXT("scene-a"));
	EXPECT_EQ(Statuses[A].Duration, 5.5);
	EXPECT_EQ(Statuses[A].DirtyReasons, TArray<FString>({TEXT("timing")}));
	EXPECT_FALSE(Pending().Contains(A));
	EXPECT_TRUE(Pending().Contains(B)) << "a marker the answer does not list stays pending";
	EXPECT_EQ(Levels, TArray<FString>({TEXT("Main")}));

	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 2);
	Response.Markers.Reset();
	FZizevaUnrealV1MarkerResult& Whole = Response.Markers.AddDefaulted_GetRef();
	Whole.MarkerId = GuidText(B);
	Whole.DurationSeconds = 5;
	Sent[1]->Done(true, Response, FZizevaProtoError());
	EXPECT_EQ(Statuses[B].Duration, 5.0) << "whole seconds stand in for a missing duration";
	EXPECT_EQ(Pending().Num(), 0);
}

TEST_F(FSyncSendTest, PendingClipsRideEverySendUntilOneCarryingThemIsAccepted)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->SetPendingClip(A, TEXT("clip-1"), {{TEXT("matte"), TEXT("res-matte")}, {TEXT("depth"), TEXT("")}, {TEXT(""), TEXT("res-x")}});
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	const FZizevaUnrealV1Marker& Timing = Sent[0]->Request.Markers[0];
	EXPECT_EQ(Timing.ClipResourceId, TEXT("clip-1"));
	EXPECT_TRUE(Timing.ClipRecaptured);
	EXPECT_EQ(Timing.ClipPasses.Num(), 1);
	EXPECT_EQ(Timing.ClipPasses.FindRef(TEXT("matte")), TEXT("res-matte"));
	Accept(0);
	CaptureOk(0);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2);
	Service->SetPendingClip(A, TEXT("clip-2"), {});
	Accept(1);
	EXPECT_EQ(Sent[1]->Request.Markers[0].ClipResourceId, TEXT("clip-1")) << "a clip set while a send is open is not in it";

	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 3);
	EXPECT_EQ(Sent[2]->Request.Markers[0].ClipResourceId, TEXT("clip-2")) << "the newer clip stayed pending";
	EXPECT_EQ(Sent[2]->Request.Markers[0].ClipPasses.Num(), 0);
	Accept(2);

	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 4);
	EXPECT_TRUE(Sent[3]->Request.Markers[0].ClipResourceId.IsEmpty());
	EXPECT_FALSE(Sent[3]->Request.Markers[0].ClipRecaptured);
}

TEST_F(FSyncSendTest, RefusalsOfTheTimingSendHaltOnlyWhenPermanent)
{
	struct FCase
	{
		const char* Name;
		FZizevaProtoError Error;
		bool bHalted;
		const TCHAR* Text;
		const TCHAR* Code;
		bool bRetryArmed;
	};
	const FCase Cases[] = {
		{"permission denied", RpcError(7, TEXT("not allowed")), true, TEXT("not allowed"), TEXT(""), false},
		{"unauthenticated", RpcError(16, TEXT("who")), true, TEXT("who"), TEXT(""), false},
		{"invalid argument", RpcError(3, TEXT("bad")), true, TEXT("bad"), TEXT(""), false},
		{"sequence held", ReasonError(9, TEXT("SEQUENCE_HELD"), TEXT("Ann holds it")), true, TEXT("Ann holds it"), TEXT("SEQUENCE_HELD"), false},
		{"project not linked", ReasonError(9, TEXT("PROJECT_NOT_LINKED")), true, TEXT("This project is no longer linked."), TEXT("PROJECT_NOT_LINKED"), false},
		{"plugin outdated", ReasonError(9, TEXT("PLUGIN_OUTDATED")), true,
			TEXT("This version of the Zizeva plugin is out of date. Update it to keep syncing."), TEXT("PLUGIN_OUTDATED"), false},
		{"feature disabled", ReasonError(7, TEXT("FEATURE_DISABLED")), true, TEXT("The Unreal integration is not enabled on this account."),
			TEXT("FEATURE_DISABLED"), false},
		{"internal", RpcError(13, TEXT("boom")), false, TEXT("boom"), TEXT(""), true},
		{"failed precondition without a reason", RpcError(9, TEXT("nope")), false, TEXT("nope"), TEXT(""), true},
		{"storage exceeded", ReasonError(8, TEXT("STORAGE_EXCEEDED")), false, TEXT("Your Zizeva storage is full. Free up space, then sync again."),
			TEXT("STORAGE_EXCEEDED"), true},
		{"transport failure", RpcError(0, TEXT("connection refused")), false, TEXT("Zizeva is unreachable; retrying in 1s"), TEXT(""), true},
		{"unavailable", RpcError(14, TEXT("down")), false, TEXT("Zizeva is unreachable; retrying in 1s"), TEXT(""), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		const FGuid A = Source->AddMarker(0);
		TArray<FString> Held;
		Service->OnSequenceHeld.AddLambda([&Held](const FString& Guid, const FString&) { Held.Add(Guid); });
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		ASSERT_EQ(Sent.Num(), 1);
		Refuse(0, Case.Error);
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Service->IsHalted(), Case.bHalted);
		EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
		EXPECT_EQ(Service->GetLastError(), Case.Text);
		EXPECT_EQ(Service->GetLastErrorCode(), Case.Code);
		EXPECT_EQ(FZizevaSyncServiceTestAccess::DebounceArmed(*Service), Case.bRetryArmed);
		EXPECT_TRUE(Pending().Contains(A));
		EXPECT_EQ(Held.Num(), FString(Case.Code) == TEXT("SEQUENCE_HELD") ? 1 : 0);
	}
}

// A front's page in the service's place (a gateway's 401, 403 or 404, plain or as JSON that looks like the protocol's
// error) is no refusal of the service's: it stops no sync until the next edit, says no project is gone, and the markers
// go again on the sync's backoff. The service's own refusal of the same code still halts.
TEST_F(FSyncSendTest, AFrontsPageToASendStopsNothing)
{
	for (const ZizevaFrontPages::FPage& Page : ZizevaFrontPages::All())
	{
		SCOPED_TRACE(Page.Name());
		Restart();
		const FGuid A = Source->AddMarker(0);
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->RunOnce(Hook(Log));
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		ASSERT_EQ(Sent.Num(), 1);
		Refuse(0, ZizevaFrontPages::ErrorOf(Page));
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_FALSE(Service->IsHalted());
		EXPECT_TRUE(Pending().Contains(A));
		if (Log->Calls > 0)
		{
			EXPECT_TRUE(Log->End.bGoesAgain);
			EXPECT_FALSE(Log->End.bLinkGone);
		}
		StepVirtual(1.05);
		EXPECT_EQ(Sent.Num(), 2) << "the markers go again a second later";
	}
	for (const TPair<EZizevaConnectCode, int32> Own : {TPair<EZizevaConnectCode, int32>(EZizevaConnectCode::PermissionDenied, 403),
			 TPair<EZizevaConnectCode, int32>(EZizevaConnectCode::Unauthenticated, 401)})
	{
		Restart();
		Service->MarkDirty(Source->AddMarker(0), false);
		StepVirtual(0.35);
		ASSERT_EQ(Sent.Num(), 1);
		Refuse(0, ZizevaFrontPages::ServiceError(Own.Key, Own.Value));
		EXPECT_TRUE(Service->IsHalted()) << "the service's own " << Own.Value;
	}
}

TEST_F(FSyncSendTest, AFailedRepairEndsTheAttemptInTheErrorState)
{
	// Without an API holder the reconcile of a version conflict fails at once.
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Refuse(0, ReasonError(10, TEXT("VERSION_CONFLICT")));
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
	EXPECT_EQ(Sent.Num(), 1);
	EXPECT_TRUE(Pending().Contains(A));
}

// A content send reaches the service and the break takes its answer; sent again on the old base version once the line
// is back, it is refused as a version conflict, which the attempt mends itself (it reads the link state again and sends
// once more); an upload the break took failed meanwhile. The break ended the attempt, not the conflict, whatever came
// last: its hook is told so, and that the service goes again for the marker whose upload the break took. A refusal to
// start an attempt later is told as none of that.
TEST_F(FSyncSendTest, AnAttemptTheBreakEndedIsToldSoThoughAConflictItMendedCameLast)
{
	InstallCapture();
	bHoldReloads = true;
	const FGuid A = Source->AddMarker(0, TEXT("A"));
	const FGuid B = Source->AddMarker(4, TEXT("B"));
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkAllDirty(false, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 1);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 2);
	CaptureOk(0);
	CaptureOk(1);
	ASSERT_EQ(Uploads.Num(), 2);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "the content send of the first marker";
	const int32 BaseVersion = Sent[1]->Request.BaseVersion;

	// The break: the service took the content send, and its answer is lost; the second upload fails in it.
	Refuse(1, RpcError(14, TEXT("HTTP request failed (no response)")));
	UploadFails(1, RpcError(14, TEXT("HTTP request failed (no response)")));
	StepVirtual(1.05);
	ASSERT_EQ(Sent.Num(), 3);
	EXPECT_EQ(Sent[2]->Request.BaseVersion, BaseVersion);
	Refuse(2, RpcError(10, FString::Printf(TEXT("base version %d is not %d"), BaseVersion, BaseVersion + 1)));
	ASSERT_EQ(HeldReloads.Num(), 1) << "the conflict is mended by reading the link state again";
	Link->NoteVersion(BaseVersion + 1);
	HeldReloads[0](true, FString(), false, false, false);
	ASSERT_EQ(Sent.Num(), 4);
	EXPECT_EQ(Sent[3]->Request.BaseVersion, BaseVersion + 1);
	EXPECT_EQ(Sent[3]->Request.Markers[0].StillResourceId, Sent[1]->Request.Markers[0].StillResourceId);
	Accept(3);

	ASSERT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);
	ASSERT_EQ(Log->Delivered.Num(), 1);
	EXPECT_EQ(Log->Delivered[0], A);
	ASSERT_EQ(Log->Failed.Num(), 1);
	EXPECT_EQ(Log->Failed[0], B);
	EXPECT_TRUE(Log->End.bUnreachable) << "the break ended the attempt, not the conflict it mended";
	EXPECT_TRUE(Log->End.bGoesAgain);
	EXPECT_TRUE(Pending().Contains(B));
	Service->RetryNowIfWaiting();
	StepVirtual(0.01);
	EXPECT_EQ(Sent.Num(), 5) << "the marker whose upload the break took goes again at once when asked";

	Accept(4);
	EXPECT_EQ(Captures.Num(), 2) << "the capture whose upload the break took goes up as it was";
	ASSERT_EQ(Uploads.Num(), 3);
	UploadOk(2);
	ASSERT_EQ(Sent.Num(), 6);
	Accept(5);
	EXPECT_EQ(Pending().Num(), 0);

	const TSharedRef<FHookLog> Later = MakeShared<FHookLog>();
	Service->RunOnce(Hook(Later));
	StepVirtual(0.01);
	ASSERT_EQ(Later->Calls, 1);
	EXPECT_EQ(Later->Error, TEXT("This sequence has nothing to sync."));
	EXPECT_FALSE(Later->End.bUnreachable);
	EXPECT_FALSE(Later->End.bGoesAgain);
}

// The repair of a send refused as a version conflict reads the link state again. When that read finds the service
// unreachable, the attempt waits it out as it does a send that found it so: a content send goes again after the backoff
// (and a conflict again is mended again), the markers of a timing send go again with the next attempt, which the hook
// waits for. A read the service refused ends the attempt with that refusal.
TEST_F(FSyncSendTest, ARepairWhoseReadFindsTheServiceUnreachableIsWaitedOutAsTheSendIs)
{
	struct FCase
	{
		const char* Name;
		bool bContentSend;
		bool bReadUnreachable;
	};
	const FCase Cases[] = {
		{"a timing send's repair that found the service away", false, true},
		{"a content send's repair that found the service away", true, true},
		{"a content send's repair that the service refused", true, false},
	};
	const FZizevaProtoError Conflict = ReasonError(10, TEXT("VERSION_CONFLICT"));
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		bHoldReloads = true;
		const FGuid A = Source->AddMarker(0);
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->MarkDirty(A, false);
		Service->RunOnce(Hook(Log));
		StepVirtual(0.01);
		if (Case.bContentSend)
		{
			Accept(0);
			CaptureOk(0);
			UploadOk(0);
		}
		const int32 Refused = Sent.Num() - 1;
		ASSERT_GE(Refused, 0);
		Refuse(Refused, Conflict);
		ASSERT_EQ(HeldReloads.Num(), 1);
		HeldReloads[0](false, Case.bReadUnreachable ? TEXT("HTTP request failed (no response)") : TEXT("boom"), Case.bReadUnreachable, false, false);
		if (!Case.bReadUnreachable)
		{
			ASSERT_EQ(Log->Calls, 1);
			EXPECT_FALSE(Log->bOk);
			EXPECT_EQ(Log->Error, TEXT("boom"));
			EXPECT_FALSE(Log->End.bUnreachable);
			EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
			continue;
		}
		EXPECT_EQ(Log->Calls, 0) << "the service's absence is waited out";
		EXPECT_EQ(Service->GetLastError(), TEXT("Zizeva is unreachable; retrying in 1s"));
		EXPECT_EQ(Service->IsRunning(), Case.bContentSend);
		StepVirtual(1.05);
		ASSERT_EQ(Sent.Num(), Refused + 2) << "sent again after the backoff";
		EXPECT_EQ(Sent[Refused + 1]->Request.Markers[0].StillResourceId, Sent[Refused]->Request.Markers[0].StillResourceId);
		Refuse(Refused + 1, Conflict);
		ASSERT_EQ(HeldReloads.Num(), 2) << "a conflict again is mended again";
		HeldReloads[1](true, FString(), false, false, false);
		ASSERT_EQ(Sent.Num(), Refused + 3);
		Accept(Refused + 2);
		if (!Case.bContentSend)
		{
			ASSERT_EQ(Captures.Num(), 1);
			CaptureOk(0);
			UploadOk(0);
			ASSERT_EQ(Sent.Num(), Refused + 4);
			Accept(Refused + 3);
		}
		ASSERT_EQ(Log->Calls, 1);
		EXPECT_TRUE(Log->bOk);
		EXPECT_TRUE(Log->Failed.IsEmpty());
		EXPECT_EQ(Pending().Num(), 0);
	}
}

// The repair's read of the link state that the service is too busy for is waited out as a send it is too busy for: on the
// backoff series, which a word that the network is back does not cut short, and which the resend's own answer (refused as
// a conflict again, so that the read goes again) does not end either. The read going through ends it.
TEST_F(FSyncSendTest, ARepairWhoseReadTheServiceIsTooBusyForWaitsOutTheBackoffThoughTheResendIsAnswered)
{
	InstallCapture();
	bHoldReloads = true;
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	CaptureOk(0);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "the content send";
	const FZizevaProtoError Conflict = ReasonError(10, TEXT("VERSION_CONFLICT"));
	const int32 Waits[] = {1, 2, 4};
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Waits)); ++Index)
	{
		SCOPED_TRACE(Index);
		Refuse(Index + 1, Conflict);
		ASSERT_EQ(HeldReloads.Num(), Index + 1) << "the conflict is mended by reading the link state again";
		HeldReloads[Index](false, TEXT("shedding"), true, true, false);
		EXPECT_EQ(Service->GetLastError(), FString::Printf(TEXT("Zizeva is too busy; retrying in %ds"), Waits[Index]));
		StepVirtual(Waits[Index] - 0.1);
		Service->RetryNowIfWaiting();
		StepVirtual(0.05);
		EXPECT_EQ(Sent.Num(), Index + 2) << "the busy read's backoff was cut short";
		StepVirtual(0.1);
		ASSERT_EQ(Sent.Num(), Index + 3) << "sent again after the backoff";
	}
	Refuse(4, Conflict);
	ASSERT_EQ(HeldReloads.Num(), 4);
	HeldReloads[3](true, FString(), false, false, false);
	ASSERT_EQ(Sent.Num(), 6);
	Accept(5);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Pending().Num(), 0);
}

// The repair's read of the link state answered by a front's page in the service's place after the service was too busy
// for it: no answer of the service's, so the backoff its busy answers climbed goes on, and the attempt that ends on it
// halts nothing; the next attempt comes on that backoff.
TEST_F(FSyncSendTest, ARepairThatAFrontAnswersEndsNoBackoffAndHaltsNothing)
{
	InstallCapture();
	bHoldReloads = true;
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	CaptureOk(0);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "the content send";
	const FZizevaProtoError Conflict = ReasonError(10, TEXT("VERSION_CONFLICT"));
	for (int32 Index = 0; Index < 2; ++Index)
	{
		Refuse(Index + 1, Conflict);
		ASSERT_EQ(HeldReloads.Num(), Index + 1);
		HeldReloads[Index](false, TEXT("shedding"), true, true, false);
		StepVirtual(Index == 0 ? 1.05 : 2.05);
		ASSERT_EQ(Sent.Num(), Index + 3);
	}
	Refuse(3, Conflict);
	ASSERT_EQ(HeldReloads.Num(), 3);
	HeldReloads[2](false, TEXT("HTTP 403"), false, false, true);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_FALSE(Service->IsHalted());
	EXPECT_TRUE(Pending().Contains(A));
	StepVirtual(1.1);
	EXPECT_EQ(Sent.Num(), 4) << "the front's page ended the backoff the busy reads climbed";
	StepVirtual(3.0);
	EXPECT_EQ(Sent.Num(), 5) << "the next attempt, on that backoff";
}

// A caller that asks for an attempt while one runs waits for the one after it. When the running one ends on a refusal
// that halts the service, none follows, and the caller is answered at once with that refusal, however late in the
// attempt it came; after a refusal that does not halt it, the attempt the caller waits for follows and answers it.
TEST_F(FSyncSendTest, ARefusalThatHaltsTheServiceAnswersTheCallerThatWaitsForTheNextAttempt)
{
	struct FCase
	{
		const char* Name;
		bool bContentSend;
		FZizevaProtoError Error;
		const TCHAR* Text;
		bool bHalts;
	};
	const FCase Cases[] = {
		{"permission denied at the timing send", false, RpcError(7, TEXT("not allowed")), TEXT("not allowed"), true},
		{"invalid argument at the timing send", false, RpcError(3, TEXT("bad")), TEXT("bad"), true},
		{"permission denied at a content send", true, RpcError(7, TEXT("not allowed")), TEXT("not allowed"), true},
		{"a permanent reason at a content send", true, ReasonError(9, TEXT("PROJECT_NOT_LINKED")), TEXT("This project is no longer linked."), true},
		{"internal at the timing send", false, RpcError(13, TEXT("boom")), TEXT("boom"), false},
		{"internal at a content send", true, RpcError(13, TEXT("boom")), TEXT("boom"), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		RestartWithAttemptUnderWay();
		ASSERT_TRUE(Service->IsRunning());
		const TSharedRef<FHookLog> Waiting = MakeShared<FHookLog>();
		Service->RunOnce(Hook(Waiting));
		if (Case.bContentSend)
		{
			Accept(0);
			CaptureOk(0);
			UploadOk(0);
		}
		ASSERT_EQ(Sent.Num(), Case.bContentSend ? 2 : 1);
		Refuse(Sent.Num() - 1, Case.Error);
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Service->IsHalted(), Case.bHalts);
		if (Case.bHalts)
		{
			ASSERT_EQ(Waiting->Calls, 1) << "no attempt follows to answer it";
			EXPECT_FALSE(Waiting->bOk);
			EXPECT_EQ(Waiting->Error, Case.Text);
			EXPECT_FALSE(Waiting->End.bUnreachable);
			EXPECT_FALSE(Waiting->End.bGoesAgain);
			const int32 Sends = Sent.Num();
			StepVirtual(60.0);
			EXPECT_EQ(Sent.Num(), Sends);
			continue;
		}
		EXPECT_EQ(Waiting->Calls, 0) << "the attempt it asked for follows";
		StepVirtual(1.05);
		// The next attempt, answered in full.
		for (int32 Round = 0; Round < 4 && Waiting->Calls == 0; ++Round)
		{
			for (int32 Index = 0; Index < Captures.Num(); ++Index)
			{
				if (!Captures[Index]->bAnswered)
				{
					CaptureOk(Index);
				}
			}
			for (int32 Index = 0; Index < Uploads.Num(); ++Index)
			{
				if (!Uploads[Index]->bAnswered)
				{
					UploadOk(Index);
				}
			}
			for (int32 Index = 0; Index < Sent.Num(); ++Index)
			{
				if (!Sent[Index]->bAnswered)
				{
					Accept(Index);
				}
			}
		}
		ASSERT_EQ(Waiting->Calls, 1);
		EXPECT_TRUE(Waiting->bOk);
		EXPECT_EQ(Pending().Num(), 0);
	}
}
