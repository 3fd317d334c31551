// The sync service's attempt loop on the virtual clock, with a fake marker source, frame capture, sender
// and uploader: debounce, start gates, generations, the end of an attempt, backoff and resend, cancel, the
// send block, the link-state refresh and the application of a link state.
#include "ZizevaSyncTestSupport.h"

#include "Dom/JsonObject.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "ZizevaApi.h"
#include "ZizevaFrontPagesTestSupport.h"
#include "ZizevaSession.h"

#include <iterator>

using namespace ZizevaSyncTest;
using ZizevaTest::StepVirtual;

namespace
{
	using FSyncServiceTest = FSyncFixture;

	const TCHAR* const Unreachable1 = TEXT("Zizeva is unreachable; retrying in 1s");
}

TEST(ZizevaSyncModel, StillKeyIsTheFirstCoverKeyAndStillFrameFallsBackToTheMarker)
{
	FZizevaMarker Marker;
	Marker.Frame = 100;
	EXPECT_EQ(Marker.StillKey(), nullptr);
	EXPECT_EQ(Marker.StillFrame(), 100);

	FZizevaMarkerKey Plain;
	Plain.Frame = 150;
	FZizevaMarkerKey First;
	First.Frame = 200;
	First.bCover = true;
	FZizevaMarkerKey Second = First;
	Second.Frame = 300;
	Marker.Keys = {Plain, First, Second};
	ASSERT_NE(Marker.StillKey(), nullptr);
	EXPECT_EQ(Marker.StillKey()->Frame, 200);
	EXPECT_EQ(Marker.StillFrame(), 200);
}

TEST(ZizevaSyncModel, RecaptureFactoriesAndEmptiness)
{
	struct FCase
	{
		const char* Name;
		FZizevaRecapture Value;
		bool bStill;
		bool bAllKeys;
		int32 Keys;
		bool bByUser;
		bool bEmpty;
	};
	const FGuid Key = FGuid::NewGuid();
	const FCase Cases[] = {
		{"default", FZizevaRecapture(), false, false, 0, false, true},
		{"still only", FZizevaRecapture::StillOnly(), true, false, 0, false, false},
		{"all keys", FZizevaRecapture::AllKeys(), false, true, 0, false, false},
		{"everything", FZizevaRecapture::Everything(), true, true, 0, false, false},
		{"one key", FZizevaRecapture::Key(Key), false, false, 1, false, false},
		{"empty by user", FZizevaRecapture().ByUser(), false, false, 0, true, true},
		{"still by user", FZizevaRecapture::StillOnly().ByUser(), true, false, 0, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Case.Value.bStill, Case.bStill);
		EXPECT_EQ(Case.Value.bAllKeys, Case.bAllKeys);
		EXPECT_EQ(Case.Value.KeyIds.Num(), Case.Keys);
		EXPECT_EQ(Case.Value.bByUser, Case.bByUser);
		EXPECT_EQ(Case.Value.IsEmpty(), Case.bEmpty);
	}
	const FZizevaRecapture Original = FZizevaRecapture::StillOnly();
	(void)Original.ByUser();
	EXPECT_FALSE(Original.bByUser);
}

TEST(ZizevaSyncModel, FactsAreMeasuredAsCondensedUtf8)
{
	EXPECT_EQ(FZizevaSyncService::JsonByteSize(nullptr), 0);
	const TSharedRef<FJsonObject> Facts = MakeShared<FJsonObject>();
	Facts->SetStringField(TEXT("level"), TEXT("Caf\u00e9"));
	EXPECT_EQ(FZizevaSyncService::JsonByteSize(Facts), 17) << "{\"level\":\"Caf\u00e9\"} is 16 characters, the last one two bytes";
}

TEST_F(FSyncServiceTest, FreshServiceIsIdleAtGenerationOne)
{
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	EXPECT_EQ(Service->GetLinkGeneration(), 1u);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_FALSE(Service->IsHalted());
	EXPECT_TRUE(Service->GetLastError().IsEmpty());
	EXPECT_TRUE(Service->GetProgress().Phase.IsEmpty());
	EXPECT_EQ(Service->GetProgress().Total, 0);
	EXPECT_EQ(FZizevaSyncService::EngineVersion().Len() >= 3, true);
}

TEST_F(FSyncServiceTest, EditsAreDebouncedIntoOneAttemptAfterTheLastEdit)
{
	const FGuid A = Source->AddMarker(0);
	const FGuid B = Source->AddMarker(4);

	Service->MarkDirty(A, false);
	StepVirtual(0.2);
	Service->MarkDirty(B, false);
	StepVirtual(0.2);
	EXPECT_EQ(Sent.Num(), 0) << "the second edit restarts the window";
	StepVirtual(0.15);
	ASSERT_EQ(Sent.Num(), 1);
	EXPECT_EQ(Sent[0]->Request.Markers.Num(), 2);
	EXPECT_EQ(Sent[0]->Request.ProjectId, TEXT("project-1"));
	EXPECT_EQ(Sent[0]->Request.TickResolution, TEXT("24000/1"));
	EXPECT_EQ(Sent[0]->Request.Markers[0].MarkerId, GuidText(A));
	EXPECT_TRUE(Service->IsRunning());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Syncing);

	Accept(0);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	StepVirtual(1.0);
	EXPECT_EQ(Sent.Num(), 1) << "nothing re-arms after a clean attempt";
}

TEST_F(FSyncServiceTest, DebounceDelayFollowsTheSettingAndRunOnceGoesAtTheNextTick)
{
	const FGuid A = Source->AddMarker(0);
	GetMutableDefault<UZizevaProjectSettings>()->SyncDebounceMs = -5;
	Service->MarkDirty(A, false);
	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 1) << "a negative setting counts as no delay";
	Accept(0);

	GetMutableDefault<UZizevaProjectSettings>()->SyncDebounceMs = 5000;
	Service->MarkDirty(A, false);
	StepVirtual(1.0);
	EXPECT_EQ(Sent.Num(), 1);
	Service->RunOnce(nullptr);
	StepVirtual(0.01);
	EXPECT_EQ(Sent.Num(), 2) << "RunOnce arms with no delay";
}

TEST_F(FSyncServiceTest, TheAllZeroGuidMarksNothing)
{
	Service->MarkDirty(FGuid(), FZizevaRecapture::Everything());
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::DebounceArmed(*Service));
}

TEST_F(FSyncServiceTest, StartGatesRefuseWithTheirTextsAndStates)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(FSyncServiceTest&)> Arrange;
		const TCHAR* Text;
		EZizevaSyncState State;
		bool bStateChanges;
	};
	const FCase Cases[] = {
		{"not linked", [](FSyncServiceTest& T) { T.Link->Clear(); }, TEXT("This sequence has nothing to sync."), EZizevaSyncState::Idle, false},
		{"no source", [](FSyncServiceTest& T) { T.Service->SetMarkerSource(nullptr); }, TEXT("This sequence has nothing to sync."), EZizevaSyncState::Idle, false},
		{"nothing pending", [](FSyncServiceTest& T) { FZizevaSyncServiceTestAccess::MutablePending(*T.Service).Empty(); },
			TEXT("This sequence has nothing to sync."), EZizevaSyncState::Idle, false},
		{"source unavailable", [](FSyncServiceTest& T) { T.Source->UnavailableReason = TEXT("Return to Main to sync."); },
			TEXT("Return to Main to sync."), EZizevaSyncState::Idle, true},
		{"no track", [](FSyncServiceTest& T) { T.Source->bHasTrack = false; }, TEXT("The Zizeva track is unavailable."), EZizevaSyncState::Error, true},
		{"no tick resolution", [](FSyncServiceTest& T) { T.Source->TickResolution = ZizevaSpanMath::FZizevaRational(0, 1); },
			TEXT("The sequence has no usable tick resolution."), EZizevaSyncState::Error, true},
		{"stopping send block", [](FSyncServiceTest& T) { T.Service->SetSendBlock(T.Source->SequenceGuid.ToLower(), TEXT("Held by Ann."), true); },
			TEXT("Held by Ann."), EZizevaSyncState::Idle, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TearDown();
		Source = MakeShared<FFakeMarkerSource>();
		Sent.Reset();
		SetUp();
		const FGuid A = Source->AddMarker(0);
		FZizevaSyncServiceTestAccess::MutablePending(*Service).Add(A);
		Case.Arrange(*this);
		States.Reset();
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->RunOnce(Hook(Log));
		StepVirtual(0.05);
		EXPECT_EQ(Sent.Num(), 0);
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Log->Calls, 1);
		EXPECT_FALSE(Log->bOk);
		EXPECT_EQ(Log->Error, Case.Text);
		EXPECT_EQ(Service->GetState(), Case.State);
		EXPECT_EQ(States.Num() > 0, Case.bStateChanges);
	}
	EXPECT_EQ(Service->GetPausedReason(), TEXT(""));
}

TEST_F(FSyncServiceTest, UnavailableSourcePausesWithTheReason)
{
	const FGuid A = Source->AddMarker(0);
	Source->UnavailableReason = TEXT("Return to Main to sync.");
	Service->MarkDirty(A, false);
	StepVirtual(0.5);
	EXPECT_EQ(Service->GetPausedReason(), TEXT("Return to Main to sync."));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	EXPECT_TRUE(Service->GetLastError().IsEmpty());

	Source->UnavailableReason.Reset();
	Service->RecheckSource();
	EXPECT_TRUE(Service->GetPausedReason().IsEmpty());
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::RefreshRequested(*Service));
	StepVirtual(0.35);
	EXPECT_EQ(Sent.Num(), 1) << "the source coming back arms the debounce for the pending marker";
}

TEST_F(FSyncServiceTest, RecheckDuringAnAttemptStopsItOnce)
{
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	ASSERT_TRUE(Service->IsRunning());

	Source->UnavailableReason = TEXT("Return to Main to sync.");
	Service->RecheckSource();
	EXPECT_EQ(Service->GetLinkGeneration(), 2u);
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_EQ(Log->Error, TEXT("Return to Main to sync."));
	Service->RecheckSource();
	EXPECT_EQ(Service->GetLinkGeneration(), 2u) << "a second recheck while paused and idle does not move the generation";
	EXPECT_TRUE(Pending().Contains(A));
}

TEST_F(FSyncServiceTest, PendingMarkersTheSequenceNoLongerHasAreDropped)
{
	const FGuid Live = Source->AddMarker(0);
	Service->MarkDirty(Live, false);
	Service->MarkDirty(FGuid::NewGuid(), false);
	EXPECT_EQ(Service->GetUnsyncedCount(), 2);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	EXPECT_EQ(Sent[0]->Request.Markers.Num(), 1);
	Accept(0);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	StepVirtual(2.0);
	EXPECT_EQ(Sent.Num(), 1);
}

TEST_F(FSyncServiceTest, AnEditDuringAnAttemptRunsOneFollowUp)
{
	const FGuid A = Source->AddMarker(0);
	const FGuid B = Source->AddMarker(4);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);

	const TSharedRef<FHookLog> Late = MakeShared<FHookLog>();
	Service->MarkDirty(B, false);
	Service->RunOnce(Hook(Late));
	StepVirtual(1.0);
	EXPECT_EQ(Sent.Num(), 1) << "one attempt at a time";

	Accept(0);
	EXPECT_EQ(Late->Calls, 0) << "the follow-up answers the hook given during the run";
	EXPECT_TRUE(Pending().Contains(B));
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 2);
	Accept(1);
	EXPECT_EQ(Late->Calls, 1);
	EXPECT_TRUE(Late->bOk);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
}

TEST_F(FSyncServiceTest, ForgettingTheLinkDuringTheTimingSendStopsTheAttemptAndParksItsMarker)
{
	const FGuid A = Source->AddMarker(0);
	const FString OldGuid = Source->SequenceGuid;
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 1);

	Service->ForgetLink();
	EXPECT_EQ(Service->GetLinkGeneration(), 2u);
	EXPECT_EQ(Generations, TArray<uint32>({2u}));
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_EQ(Log->Error, TEXT("The linked sequence changed."));
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	const TSet<FGuid>* Parked = FZizevaSyncServiceTestAccess::Parked(*Service).Find(OldGuid.ToLower());
	ASSERT_NE(Parked, nullptr);
	EXPECT_TRUE(Parked->Contains(A));

	Link->SetLink(TEXT("project-2"), TEXT("/Game/Other.Other"), GuidText(FGuid::NewGuid()), EZizevaSyncTarget::Scenes);
	Accept(0, 7);
	EXPECT_EQ(Link->GetVersion(), 0) << "the late answer changes nothing";
	EXPECT_EQ(Link->GetBindings().Num(), 0);
	EXPECT_EQ(Log->Calls, 1);
}

TEST_F(FSyncServiceTest, InvalidatingTheLinkStopsTheAttemptAndKeepsPendingAndLink)
{
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_TRUE(Service->IsRunning());
	Service->InvalidateLink(TEXT("Ann took the sequence."));
	EXPECT_EQ(Service->GetLinkGeneration(), 2u);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_TRUE(Pending().Contains(A));
	EXPECT_TRUE(Link->IsLinked());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
}

TEST_F(FSyncServiceTest, UnreachableTimingSendsBackOffOneTwoFourEightSixteenThirtyThirty)
{
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);

	const int32 Expected[] = {1, 2, 4, 8, 16, 30, 30};
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Expected)); ++Index)
	{
		SCOPED_TRACE(Index);
		ASSERT_EQ(Sent.Num(), Index + 1);
		Refuse(Index, RpcError(14, TEXT("HTTP request failed (no response)")));
		EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
		EXPECT_EQ(Service->GetLastError(), FString::Printf(TEXT("Zizeva is unreachable; retrying in %ds"), Expected[Index]));
		EXPECT_EQ(Log->Calls, 0) << "the hook waits for a later attempt";
		EXPECT_TRUE(Pending().Contains(A));
		StepVirtual(Expected[Index] - 0.05);
		EXPECT_EQ(Sent.Num(), Index + 1);
		StepVirtual(0.1);
	}
	ASSERT_EQ(Sent.Num(), 8);
	Accept(7);
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);

	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 9);
	Refuse(8, RpcError(4, TEXT("client deadline exceeded")));
	EXPECT_EQ(Service->GetLastError(), Unreachable1) << "a clean attempt starts the series again";
}

TEST_F(FSyncServiceTest, ALocalDeadlineIsRetriedLikeAnUnreachableService)
{
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	FZizevaProtoError Deadline = RpcError(4, TEXT("client deadline exceeded"));
	Deadline.Domain = EZizevaProtoErrorDomain::Local;
	Refuse(0, Deadline);
	EXPECT_EQ(Service->GetLastError(), Unreachable1);
	StepVirtual(1.05);
	EXPECT_EQ(Sent.Num(), 2);
}

TEST_F(FSyncServiceTest, AFailedTimingSendOfAnotherSequenceParksItsMarkers)
{
	const FGuid A = Source->AddMarker(0);
	const FString AttemptGuid = Source->SequenceGuid;
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Link->SetLink(TEXT("project-1"), TEXT("/Game/B.B"), GuidText(FGuid::NewGuid()), EZizevaSyncTarget::Scenes);
	Refuse(0, RpcError(14));
	const TSet<FGuid>* Parked = FZizevaSyncServiceTestAccess::Parked(*Service).Find(AttemptGuid);
	ASSERT_NE(Parked, nullptr);
	EXPECT_TRUE(Parked->Contains(A));
}

TEST_F(FSyncServiceTest, APermanentRefusalHaltsUntilTheNextEdit)
{
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Refuse(0, RpcError(7, TEXT("not allowed")));
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_FALSE(Log->bOk);
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
	EXPECT_EQ(Service->GetLastError(), TEXT("not allowed"));
	EXPECT_TRUE(Service->IsHalted());
	EXPECT_TRUE(Pending().Contains(A));
	StepVirtual(60.0);
	EXPECT_EQ(Sent.Num(), 1) << "nothing is armed while halted";

	Service->MarkDirty(A, false);
	EXPECT_FALSE(Service->IsHalted());
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 2);
	Refuse(1, RpcError(13, TEXT("boom")));
	EXPECT_FALSE(Service->IsHalted()) << "Internal is not permanent";
	StepVirtual(1.05);
	EXPECT_EQ(Sent.Num(), 3) << "retried after the backoff delay";
}

TEST_F(FSyncServiceTest, AContentSendThatCannotReachTheServiceIsResentWithoutRecapture)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Accept(0);
	ASSERT_EQ(Captures.Num(), 1);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2);
	const FString Still = Sent[1]->Request.Markers[0].StillResourceId;
	EXPECT_FALSE(Still.IsEmpty());

	Refuse(1, RpcError(14));
	EXPECT_TRUE(Service->IsRunning()) << "the attempt survives";
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::ResendArmed(*Service));
	EXPECT_EQ(Service->GetLastError(), Unreachable1);
	EXPECT_EQ(Log->Calls, 0);

	StepVirtual(1.05);
	ASSERT_EQ(Sent.Num(), 3);
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Syncing);
	EXPECT_EQ(Sent[2]->Request.Markers[0].StillResourceId, Still);
	EXPECT_EQ(Captures.Num(), 1);
	EXPECT_EQ(Uploads.Num(), 1);
	Accept(2);
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
}

TEST_F(FSyncServiceTest, WhatWaitsForItsBackoffAfterTheServiceWasUnreachableGoesAtOnceWhenAsked)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	// Nothing waits: asking sends nothing.
	Service->RetryNowIfWaiting();
	StepVirtual(0.01);
	EXPECT_EQ(Sent.Num(), 0);

	// The attempt whose timing send found the service unreachable waits 1 s, then 2 s, before the next: asked, it starts
	// now, and the one after it still waits its turn of the series.
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 1);
	Refuse(0, RpcError(14));
	Service->RetryNowIfWaiting();
	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 2);
	Refuse(1, RpcError(14));
	EXPECT_EQ(Service->GetLastError(), TEXT("Zizeva is unreachable; retrying in 2s"));
	Service->RetryNowIfWaiting();
	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 3);
	Accept(2);
	CaptureOk(0);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 4);

	// The content send that found it unreachable is sent again now, without a new capture or upload.
	Refuse(3, RpcError(14));
	ASSERT_TRUE(FZizevaSyncServiceTestAccess::ResendArmed(*Service));
	Service->RetryNowIfWaiting();
	ASSERT_EQ(Sent.Num(), 5);
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::ResendArmed(*Service));
	EXPECT_EQ(Sent[4]->Request.Markers[0].StillResourceId, Sent[3]->Request.Markers[0].StillResourceId);
	EXPECT_EQ(Captures.Num(), 1);
	Accept(4);
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);

	// A failure of another kind keeps its backoff.
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 6);
	Refuse(5, RpcError(13, TEXT("boom")));
	Service->RetryNowIfWaiting();
	StepVirtual(0.5);
	EXPECT_EQ(Sent.Num(), 6);
}

// An attempt's content send meets a break, and rides it out on resends that a caller asks for at once as the break goes
// on (the backoff series climbs meanwhile); one of its uploads fails in the break. The line back, the resend asked for
// gets through and the attempt ends with that upload failed: its marker goes again at once, with the run the caller
// asked for meanwhile, not after the backoff that the break's resends climbed to.
TEST_F(FSyncServiceTest, WhatAnAttemptAskedToGoAgainPutsOffAtItsEndForTheBreakGoesAtOnce)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0, TEXT("A"));
	const FGuid B = Source->AddMarker(4, TEXT("B"));
	Service->MarkAllDirty(false, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	Accept(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->RunOnce(Hook(Log));
	ASSERT_EQ(Captures.Num(), 2);
	CaptureOk(0);
	CaptureOk(1);
	ASSERT_EQ(Uploads.Num(), 2);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2) << "the content send of the first marker";

	// The break: the second upload and the content send fail, and each resend asked for fails too.
	UploadFails(1, RpcError(14, TEXT("HTTP request failed (no response)")));
	Refuse(1, RpcError(14, TEXT("HTTP request failed (no response)")));
	for (int32 Resend = 2; Resend < 7; ++Resend)
	{
		SCOPED_TRACE(Resend);
		StepVirtual(0.5);
		Service->RetryNowIfWaiting();
		ASSERT_EQ(Sent.Num(), Resend + 1);
		Refuse(Resend, RpcError(14, TEXT("HTTP request failed (no response)")));
	}
	EXPECT_EQ(Service->GetLastError(), TEXT("Zizeva is unreachable; retrying in 30s"));

	// The line back: the resend asked for gets through, and the attempt ends without the second marker.
	StepVirtual(0.5);
	Service->RetryNowIfWaiting();
	ASSERT_EQ(Sent.Num(), 8);
	Accept(7);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Warning);
	EXPECT_TRUE(Pending().Contains(B));
	EXPECT_FALSE(Pending().Contains(A));
	EXPECT_EQ(Log->Calls, 0) << "the run asked for during the attempt is the next one";

	StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 9) << "the next attempt goes at once";
	Accept(8);
	EXPECT_EQ(Captures.Num(), 2) << "the capture whose upload the break took goes up as it was";
	ASSERT_EQ(Uploads.Num(), 3);
	UploadOk(2);
	ASSERT_EQ(Sent.Num(), 10);
	Accept(9);
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);
	EXPECT_TRUE(Log->Failed.IsEmpty());
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
}

// Where an attempt ends because the service could not be reached, a caller's asking to go again now holds whether it
// came while the attempt's last call was on its way (the line was back, and the call failed after it) or after the end;
// not asked for, the attempt's backoff stays as it is, and a failure of another kind keeps its backoff however asked.
TEST_F(FSyncServiceTest, AnAttemptThatCouldNotReachTheServiceGoesAgainAtOnceWhenAskedBeforeOrAfterItsEnd)
{
	enum class ELastCall : uint8
	{
		TimingSend,
		Upload,
	};
	struct FCase
	{
		const char* Name;
		ELastCall LastCall;
		int32 Code;
		bool bAskedWhileOnItsWay;
		bool bAskedAfterTheEnd;
		bool bAtOnce;
	};
	const FCase Cases[] = {
		{"a timing send that found the service away, asked for while on its way", ELastCall::TimingSend, 14, true, false, true},
		{"an upload that found the service away, asked for while on its way", ELastCall::Upload, 14, true, false, true},
		{"an upload that found the service away, asked for after the end", ELastCall::Upload, 14, false, true, true},
		{"an upload past its deadline, asked for while on its way", ELastCall::Upload, 4, true, false, true},
		{"an upload that found the service away, not asked for", ELastCall::Upload, 14, false, false, false},
		{"an upload the service failed, asked for both ways", ELastCall::Upload, 13, true, true, false},
		{"a timing send the service failed, asked for both ways", ELastCall::TimingSend, 13, true, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FGuid A = RestartWithAttemptUnderWay();
		ASSERT_EQ(Sent.Num(), 1);
		if (Case.LastCall == ELastCall::Upload)
		{
			Accept(0);
			CaptureOk(0);
			ASSERT_EQ(Uploads.Num(), 1);
		}
		if (Case.bAskedWhileOnItsWay)
		{
			Service->RetryNowIfWaiting();
			EXPECT_EQ(Sent.Num(), 1) << "nothing waits yet";
		}
		const FZizevaProtoError Error = RpcError(Case.Code);
		if (Case.LastCall == ELastCall::Upload)
		{
			UploadFails(0, Error);
		}
		else
		{
			Refuse(0, Error);
		}
		ASSERT_FALSE(Service->IsRunning());
		EXPECT_TRUE(Pending().Contains(A));
		if (Case.bAskedAfterTheEnd)
		{
			Service->RetryNowIfWaiting();
		}
		StepVirtual(0.5);
		EXPECT_EQ(Sent.Num(), Case.bAtOnce ? 2 : 1);
		StepVirtual(0.6);
		EXPECT_EQ(Sent.Num(), 2) << "the backoff of 1 s";
	}
}

// A break climbs the backoff series; the service answering again ends it. An error it answers as the line comes back (its
// first answer, or one to a send sent again) is followed by the next attempt a second later, not after the 30 s that the
// break climbed to, and that attempt's own refusals climb their series from there. Its word that it is busy is no answer
// that ends the series: what it put off waits the series out, whatever says that the network is back.
TEST_F(FSyncServiceTest, OnceTheServiceAnswersAgainTheBackoffItsAbsenceRaisedIsOver)
{
	struct FCase
	{
		const char* Name;
		/** The break meets the content send (its resends), not the timing send (the attempts after it). */
		bool bAtTheContentSend;
		int32 Breaks;
		FZizevaProtoError Answer;
		/** The answer shows the service serving: the next attempt goes a second later. */
		bool bServing;
		/** The answer is the service's word that it is busy: the send is put off, on the backoff the break climbed to. */
		bool bBusy = false;
	};
	FZizevaProtoError Busy = RpcError(14, TEXT("draining"));
	Busy.bAnswered = true;
	const FCase Cases[] = {
		{"the timing send refused after five that found the service away", false, 5, RpcError(9, TEXT("boom")), true},
		{"the timing send refused after one that found the service away", false, 1, RpcError(9, TEXT("boom")), true},
		{"the content send refused after six resends that found the service away", true, 6, RpcError(9, TEXT("boom")), true},
		{"the timing send answered resource_exhausted after five that found the service away", false, 5, RpcError(8, TEXT("shedding")), false, true},
		{"the timing send answered the service's unavailable after five that found the service away", false, 5, Busy, false, true},
		{"the timing send answered internal after five that found the service away", false, 5, RpcError(13, TEXT("boom")), true},
		// A front's page in the service's place is no answer of the service's, whatever the code its status gives.
		{"the timing send answered a front's 500 page after five that found the service away", false, 5, ZizevaFrontPages::ErrorOf({500}), false},
		{"the timing send answered a front's 403 page after five that found the service away", false, 5,
			ZizevaFrontPages::ErrorOf({403, TEXT("{\"code\":\"PERMISSION_DENIED\",\"message\":\"refused by the gateway\"}")}), false},
		{"the content send answered a front's 401 page after six resends that found the service away", true, 6, ZizevaFrontPages::ErrorOf({401}), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		Service->MarkDirty(Source->AddMarker(0), false);
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->RunOnce(Hook(Log));
		ZizevaTest::StepVirtual(0.01);
		int32 Send = 0;
		if (Case.bAtTheContentSend)
		{
			Accept(Send++);
			CaptureOk(0);
			UploadOk(0);
		}
		for (int32 Break = 0; Break < Case.Breaks; ++Break)
		{
			ASSERT_EQ(Sent.Num(), Send + 1);
			Refuse(Send++, RpcError(14, TEXT("HTTP request failed (no response)")));
			Service->RetryNowIfWaiting();
			ZizevaTest::StepVirtual(0.01);
		}
		ASSERT_EQ(Sent.Num(), Send + 1);
		Refuse(Send++, Case.Answer);
		if (Case.bBusy)
		{
			// Put off as when the service is away, but waited out: a word that the network is back does not cut it short.
			EXPECT_EQ(Log->Calls, 0);
			EXPECT_EQ(Service->GetLastError(), TEXT("Zizeva is too busy; retrying in 30s"));
			Service->RetryNowIfWaiting();
			ZizevaTest::StepVirtual(1.1);
			EXPECT_EQ(Sent.Num(), Send) << "the busy service's backoff was cut short";
			continue;
		}
		ASSERT_EQ(Log->Calls, 1);
		EXPECT_FALSE(Log->bOk);
		EXPECT_TRUE(Log->End.bGoesAgain);
		EXPECT_FALSE(Log->End.bUnreachable);
		ZizevaTest::StepVirtual(0.9);
		EXPECT_EQ(Sent.Num(), Send) << "the next attempt waits its second";
		ZizevaTest::StepVirtual(0.2);
		if (!Case.bServing)
		{
			EXPECT_EQ(Sent.Num(), Send) << "the backoff the break climbed to was cut short";
			continue;
		}
		ASSERT_EQ(Sent.Num(), Send + 1) << "the next attempt goes a second after the service answered";
		Refuse(Send++, Case.Answer);
		ZizevaTest::StepVirtual(1.9);
		EXPECT_EQ(Sent.Num(), Send) << "a second refusal waits 2 s";
		ZizevaTest::StepVirtual(0.2);
		EXPECT_EQ(Sent.Num(), Send + 1);
	}
}

// Uploads that the service is too busy for (CreateUploads, or FinalizeUploads once the store took the PUTs) end attempt
// after attempt while it answers each attempt's send: every next attempt waits out the backoff series, 1 s, then 2, 4, ...
// up to 30 s, which the answered sends do not end and a word that the network is back does not cut short. The uploads
// going through end it: the next time they meet the service too busy, the wait is a second again.
TEST_F(FSyncServiceTest, UploadsTheServiceIsTooBusyForWaitOutTheBackoffThoughItsSendsAreAnswered)
{
	FZizevaProtoError Unavailable = RpcError(14, TEXT("draining"));
	Unavailable.bAnswered = true;
	struct FCase
	{
		const char* Name;
		FZizevaProtoError Upload;
		EZizevaUploadStoreAnswer Store;
	};
	const FCase Cases[] = {
		{"CreateUploads answered resource_exhausted", RpcError(8, TEXT("shedding")), EZizevaUploadStoreAnswer::None},
		{"FinalizeUploads answered resource_exhausted after the store took the PUTs", RpcError(8, TEXT("shedding")), EZizevaUploadStoreAnswer::Answered},
		{"CreateUploads answered the service's own unavailable", Unavailable, EZizevaUploadStoreAnswer::None},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		const FGuid A = Source->AddMarker(0);
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		const int32 Waits[] = {1, 2, 4, 8, 16, 30, 30};
		for (int32 Index = 0; Index < static_cast<int32>(std::size(Waits)); ++Index)
		{
			SCOPED_TRACE(Index);
			ASSERT_EQ(Sent.Num(), Index + 1);
			Accept(Index);
			if (Index == 0)
			{
				CaptureOk(0);
			}
			ASSERT_EQ(Uploads.Num(), Index + 1);
			UploadFails(Index, Case.Upload, Case.Store);
			ASSERT_FALSE(Service->IsRunning());
			EXPECT_TRUE(Pending().Contains(A));
			// Said as a send the service is too busy for is, with when they go again.
			EXPECT_EQ(Service->GetLastError(), FString::Printf(TEXT("1 picture did not upload: Zizeva is too busy; retrying in %ds"), Waits[Index]));
			StepVirtual(Waits[Index] - 0.1);
			Service->RetryNowIfWaiting();
			StepVirtual(0.05);
			EXPECT_EQ(Sent.Num(), Index + 1) << "the answered send cut the uploads' backoff short";
			StepVirtual(0.1);
		}
		const int32 Last = static_cast<int32>(std::size(Waits));
		ASSERT_EQ(Sent.Num(), Last + 1);
		Accept(Last);
		ASSERT_EQ(Uploads.Num(), Last + 1);
		UploadOk(Last);
		ASSERT_EQ(Sent.Num(), Last + 2) << "the content send";
		Accept(Last + 1);
		EXPECT_EQ(Pending().Num(), 0);

		// Through once: the next busy answer waits a second.
		Service->MarkDirty(A, FZizevaRecapture::StillOnly());
		StepVirtual(0.35);
		ASSERT_EQ(Sent.Num(), Last + 3);
		Accept(Last + 2);
		ASSERT_EQ(Captures.Num(), 2);
		CaptureOk(1);
		ASSERT_EQ(Uploads.Num(), Last + 2);
		UploadFails(Last + 1, Case.Upload, Case.Store);
		StepVirtual(0.9);
		EXPECT_EQ(Sent.Num(), Last + 3);
		StepVirtual(0.2);
		EXPECT_EQ(Sent.Num(), Last + 4) << "a second after the uploads went through";
	}
}

// Uploads that a front answers with a page of its own in the service's place (a gateway's 401, 403, 404 or 500, plain or
// as JSON that looks like the protocol's error) after the service was too busy for them: the page is no refusal, so the
// markers go again, and no answer of the service's, so the backoff the busy answers climbed goes on.
TEST_F(FSyncServiceTest, UploadsAFrontAnswersGoAgainOnTheBackoffTheServiceBusyRaised)
{
	const ZizevaFrontPages::FPage Pages[] = {
		{401}, {403, TEXT("{\"code\":\"PERMISSION_DENIED\",\"message\":\"refused by the gateway\"}")}, {404}, {500, TEXT("{\"code\":500,\"message\":\"oops\"}")},
	};
	for (const ZizevaFrontPages::FPage& Page : Pages)
	{
		SCOPED_TRACE(Page.Name());
		Restart();
		InstallCapture();
		const FGuid A = Source->AddMarker(0);
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		const int32 Waits[] = {1, 2};
		for (int32 Index = 0; Index < static_cast<int32>(std::size(Waits)); ++Index)
		{
			ASSERT_EQ(Sent.Num(), Index + 1);
			Accept(Index);
			if (Index == 0)
			{
				CaptureOk(0);
			}
			ASSERT_EQ(Uploads.Num(), Index + 1);
			UploadFails(Index, RpcError(8, TEXT("shedding")));
			StepVirtual(Waits[Index] + 0.05);
		}
		ASSERT_EQ(Sent.Num(), 3);
		Accept(2);
		ASSERT_EQ(Uploads.Num(), 3);
		UploadFails(2, ZizevaFrontPages::ErrorOf(Page));
		ASSERT_FALSE(Service->IsRunning());
		EXPECT_FALSE(Service->IsHalted());
		EXPECT_TRUE(Pending().Contains(A)) << "the marker goes again";
		StepVirtual(1.1);
		EXPECT_EQ(Sent.Num(), 3) << "the front's page ended the backoff the busy uploads climbed";
		StepVirtual(3.0);
		EXPECT_EQ(Sent.Num(), 4) << "the next attempt, on that backoff";
	}
}

// Uploads that found the service away end the attempt on its absence also when its content send was refused after them:
// the hooks hear that the service being away ended it, and what it put off goes again a second later, on the backoff of
// the service away, or at once on a word that the network is back. A PUT that a gateway answered for the upload store
// while the service answered ends it on the store's absence instead, which is no absence of the service's; what it put
// off goes a second later too, on the store's own backoff, which that word does not hurry. While a send of the attempt
// found the service away as well, the PUT's failure is the line's.
TEST_F(FSyncServiceTest, UploadsThatFoundTheServiceAwayEndTheAttemptOnItsAbsenceWhateverItsSendMet)
{
	const FZizevaProtoError GatewayPut = StoreAwayError(504);
	struct FCase
	{
		const char* Name;
		FZizevaProtoError Upload;
		EZizevaUploadStoreAnswer Store;
		/** The content send's answer: its code, or 0 for accepted; the service away (14) is followed by a resend that is
		 *  accepted. */
		int32 SendCode;
		bool bUnreachable;
	};
	const FCase Cases[] = {
		{"a PUT a gateway answered 504, the send found the service away and went again", GatewayPut, EZizevaUploadStoreAnswer::Away, 14, true},
		{"CreateUploads with no answer, the send refused internal", RpcError(14, TEXT("HTTP request failed (no response)")), EZizevaUploadStoreAnswer::None, 13, true},
		{"a PUT a gateway answered 504, the send refused internal", GatewayPut, EZizevaUploadStoreAnswer::Away, 13, false},
		{"a PUT a gateway answered 504, the send accepted", GatewayPut, EZizevaUploadStoreAnswer::Away, 0, false},
		{"CreateUploads refused internal, the send refused internal", RpcError(13, TEXT("boom")), EZizevaUploadStoreAnswer::None, 13, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		const FGuid A = Source->AddMarker(0, TEXT("A"));
		const FGuid B = Source->AddMarker(4, TEXT("B"));
		Service->MarkAllDirty(false, false);
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->RunOnce(Hook(Log));
		ZizevaTest::StepVirtual(0.01);
		ASSERT_EQ(Sent.Num(), 1);
		Accept(0);
		ASSERT_EQ(Captures.Num(), 2);
		CaptureOk(0);
		CaptureOk(1);
		ASSERT_EQ(Uploads.Num(), 2);
		UploadOk(0);
		ASSERT_EQ(Sent.Num(), 2) << "the content send of the first marker";
		UploadFails(1, Case.Upload, Case.Store);
		if (Case.SendCode == 0)
		{
			Accept(1);
		}
		else
		{
			Refuse(1, RpcError(Case.SendCode, TEXT("boom")));
		}
		if (Case.SendCode == 14)
		{
			ZizevaTest::StepVirtual(1.05);
			ASSERT_EQ(Sent.Num(), 3) << "the send goes again";
			Accept(2);
		}
		ASSERT_FALSE(Service->IsRunning());
		ASSERT_EQ(Log->Calls, 1);
		EXPECT_EQ(Log->End.bUnreachable, Case.bUnreachable);
		EXPECT_TRUE(Log->End.bGoesAgain);
		EXPECT_TRUE(Pending().Contains(B));
		EXPECT_FALSE(Pending().Contains(A) && Case.SendCode != 13) << "the marker the send delivered";
		const int32 Sends = Sent.Num();
		Service->RetryNowIfWaiting();
		ZizevaTest::StepVirtual(0.01);
		EXPECT_EQ(Sent.Num(), Case.bUnreachable ? Sends + 1 : Sends) << "the network back hurries only a wait for the service";
		ZizevaTest::StepVirtual(1.1);
		EXPECT_EQ(Sent.Num(), Sends + 1) << "what the attempt put off goes a second later";
	}
}

// PUTs that find the upload store away while the service answers every call end attempt after attempt on the store's
// absence: each next attempt (its capture, its upload calls) waits for the store's own backoff, 1 s, then 2, 4, ... up to
// 30 s, which neither the service answering each attempt's sends and upload calls nor a word that the network is back
// cuts short. The sync's state says that the store is unreachable, naming its last answer.
TEST_F(FSyncServiceTest, PutsThatFindTheUploadStoreAwayWaitForItsOwnBackoffWhateverTheServiceAnswers)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	const int32 Expected[] = {1, 2, 4, 8, 16, 30, 30};
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Expected)); ++Index)
	{
		SCOPED_TRACE(Index);
		ASSERT_EQ(Sent.Num(), Index + 1);
		Accept(Index);
		ASSERT_EQ(Captures.Num(), 1) << "the capture the store put off goes up again as it was";
		if (Index == 0)
		{
			CaptureOk(0);
		}
		ASSERT_EQ(Uploads.Num(), Index + 1);
		UploadFails(Index, StoreAwayError(Index % 2 == 0 ? 503 : 502), EZizevaUploadStoreAnswer::Away);
		ASSERT_FALSE(Service->IsRunning());
		EXPECT_EQ(Service->GetState(), EZizevaSyncState::Warning);
		EXPECT_EQ(Service->GetLastError(),
			FString::Printf(TEXT("1 picture did not upload: the upload store is unreachable, Upload PUT failed (%d)"), Index % 2 == 0 ? 503 : 502));
		EXPECT_TRUE(Pending().Contains(A));
		StepVirtual(Expected[Index] - 0.1);
		Service->RetryNowIfWaiting();
		StepVirtual(0.05);
		EXPECT_EQ(Sent.Num(), Index + 1) << "nothing goes before the store's backoff is over";
		StepVirtual(0.1);
	}
	ASSERT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk);
	EXPECT_EQ(Log->Failed, TArray<FGuid>({A}));
	EXPECT_FALSE(Log->End.bUnreachable) << "the service answered";
	EXPECT_TRUE(Log->End.bGoesAgain);
}

// What the sync waits on at the upload store is the sync service's own conclusion, in the words of its state. After an
// attempt that PUTs finding the store away ended while the service answered, the store is unreachable, named with its
// last answer, through the store's backoff and the next attempt, until the store answers a PUT. A PUT of the running
// attempt that has gone 5 s without an answer is named with its wait, beside the store's absence. Uploads that found the
// service itself away say nothing of the store.
TEST_F(FSyncServiceTest, TheSyncSaysWhatItWaitsOnAtTheUploadStoreUntilTheStoreAnswers)
{
	const TCHAR* const Away = TEXT("the upload store is unreachable, Upload PUT failed (503)");
	// A PUT of the fake upload call that is on its way from now on, as the uploader keeps it in the call's handle.
	const TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Put = FHttpModule::Get().CreateRequest();
	const auto PutOnItsWay = [this, &Put](int32 Upload) { Uploads[Upload]->Handle->Puts.Add(&Put.Get(), {TEXT("res"), FPlatformTime::Seconds()}); };
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	Accept(0);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString()) << "no PUT went yet";
	PutOnItsWay(0);
	StepVirtual(4.9);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString()) << "a PUT on its way less than 5 s";
	StepVirtual(1.3);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString(TEXT("an upload PUT has had no answer for 6 s")));
	UploadFails(0, StoreAwayError(503), EZizevaUploadStoreAnswer::Away);
	ASSERT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetLastError(), FString(TEXT("1 picture did not upload: ")) + Away);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString(Away)) << "through the store's backoff";

	// The next attempt, after the store's backoff: the store stays unreachable while the service answers its calls.
	StepVirtual(1.05);
	ASSERT_EQ(Sent.Num(), 2);
	Accept(1);
	ASSERT_EQ(Uploads.Num(), 2);
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Syncing);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString(Away));
	PutOnItsWay(1);
	StepVirtual(7.2);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString(Away) + TEXT("; an upload PUT has had no answer for 7 s"));
	Uploads[1]->Handle->Puts.Reset();
	UploadOk(1);
	EXPECT_EQ(Service->GetUploadStoreWait(), FString()) << "the store took the PUT";

	// Uploads that found the service away (their upload call had no answer) are no word of the store's.
	Restart();
	InstallCapture();
	Service->MarkDirty(Source->AddMarker(0), false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1);
	Accept(0);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	UploadFails(0, RpcError(14, TEXT("HTTP request failed (no response)")));
	ASSERT_FALSE(Service->IsRunning());
	EXPECT_EQ(Service->GetUploadStoreWait(), FString());
}

// The store's backoff is over only once the store answers: a PUT it took, or one it refused itself, and the next absence
// waits a second again. The service's answers (an upload call it refused before any PUT went) and its absence (an
// upload call with no answer, which the service's own backoff waits out) leave the store's series where it was.
TEST_F(FSyncServiceTest, OnlyTheUploadStoresAnswerEndsTheBackoffItsAbsenceRaised)
{
	FZizevaProtoError StoreRefused;
	StoreRefused.Domain = EZizevaProtoErrorDomain::Local;
	StoreRefused.RawCode = 2;
	StoreRefused.Message = TEXT("Upload PUT failed (500)");
	struct FCase
	{
		const char* Name;
		/** The upload of the attempt after three the store's absence ended: it goes through when the error is empty. */
		FZizevaProtoError Upload;
		EZizevaUploadStoreAnswer Store;
		/** The wait after the next attempt that the store's absence ends. */
		double NextWait;
	};
	const FCase Cases[] = {
		{"the store took the PUT", FZizevaProtoError(), EZizevaUploadStoreAnswer::Answered, 1.0},
		{"the store refused the PUT itself", StoreRefused, EZizevaUploadStoreAnswer::Answered, 1.0},
		{"the service refused CreateUploads", RpcError(13, TEXT("boom")), EZizevaUploadStoreAnswer::None, 8.0},
		{"CreateUploads had no answer", RpcError(14, TEXT("HTTP request failed (no response)")), EZizevaUploadStoreAnswer::None, 8.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Restart();
		InstallCapture();
		const FGuid A = Source->AddMarker(0);
		Service->MarkDirty(A, false);
		StepVirtual(0.35);
		// Each attempt: the service takes its timing send, the capture comes back, and its upload ends as Answer says.
		const auto Attempt = [this](const FZizevaProtoError& Error, EZizevaUploadStoreAnswer Store)
		{
			ASSERT_FALSE(Sent.IsEmpty());
			Accept(Sent.Num() - 1);
			ASSERT_FALSE(Captures.IsEmpty());
			CaptureOk(Captures.Num() - 1);
			ASSERT_FALSE(Uploads.IsEmpty());
			if (Error.Message.IsEmpty())
			{
				UploadOk(Uploads.Num() - 1);
				ASSERT_TRUE(Service->IsRunning()) << "the content send";
				Accept(Sent.Num() - 1);
			}
			else
			{
				UploadFails(Uploads.Num() - 1, Error, Store);
			}
			ASSERT_FALSE(Service->IsRunning());
		};
		for (const double Wait : {1.0, 2.0, 4.0})
		{
			ASSERT_NO_FATAL_FAILURE(Attempt(StoreAwayError(503), EZizevaUploadStoreAnswer::Away));
			StepVirtual(Wait + 0.05);
		}
		ASSERT_NO_FATAL_FAILURE(Attempt(Case.Upload, Case.Store));
		if (Case.Upload.Message.IsEmpty())
		{
			Service->MarkDirty(A, true);
		}
		// The next attempt: after the edit's debounce, or a second's backoff after the refusal or the service's absence.
		StepVirtual(1.05);
		const int32 Sends = Sent.Num();
		ASSERT_NO_FATAL_FAILURE(Attempt(StoreAwayError(503), EZizevaUploadStoreAnswer::Away));
		StepVirtual(Case.NextWait - 0.1);
		EXPECT_EQ(Sent.Num(), Sends) << "the next attempt waits for the store's backoff";
		StepVirtual(0.2);
		EXPECT_EQ(Sent.Num(), Sends + 1);
	}
}

// A send refused as not found (a project that a restart emptied the service of) cannot go through however often it goes
// again: the sync stops until the next edit, and its hooks hear that it does not go again.
TEST_F(FSyncServiceTest, ASendRefusedNotFoundStopsTheSync)
{
	const FGuid A = RestartWithAttemptUnderWay();
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->RunOnce(Hook(Log));
	ASSERT_EQ(Sent.Num(), 1);
	Refuse(0, RpcError(5, TEXT("project p1 not found")));
	ASSERT_EQ(Log->Calls, 1);
	EXPECT_FALSE(Log->bOk);
	EXPECT_FALSE(Log->End.bGoesAgain);
	EXPECT_TRUE(Log->End.bLinkGone) << "what earlier sends delivered went with the project";
	EXPECT_TRUE(Service->IsHalted());
	EXPECT_TRUE(Pending().Contains(A));
	ZizevaTest::StepVirtual(60.0);
	EXPECT_EQ(Sent.Num(), 1) << "nothing is armed while halted";

	// Another refusal that stops the sync leaves the project where it was.
	RestartWithAttemptUnderWay();
	Service->RunOnce(Hook(Log));
	ASSERT_EQ(Sent.Num(), 1);
	Refuse(0, RpcError(7, TEXT("not yours")));
	ASSERT_EQ(Log->Calls, 2);
	EXPECT_TRUE(Service->IsHalted());
	EXPECT_FALSE(Log->End.bLinkGone);
}

// A hook for the next end, asked for from a hook, hears the end of the attempt that the service goes again with, on its
// own backoff: it neither hurries it nor takes the end it was asked from.
TEST_F(FSyncServiceTest, AHookForTheNextEndWaitsForTheAttemptTheServiceGoesAgainWith)
{
	Service->MarkDirty(Source->AddMarker(0), false);
	const TSharedRef<FHookLog> First = MakeShared<FHookLog>();
	const TSharedRef<FHookLog> Next = MakeShared<FHookLog>();
	const FZizevaSyncService::FRunOnceHook Told = Hook(First);
	Service->RunOnce([this, Told, Next](bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
		{
			Told(bOk, Error, Delivered, Failed);
			Service->WaitForNextEnd(Hook(Next));
		});
	ZizevaTest::StepVirtual(0.01);
	ASSERT_EQ(Sent.Num(), 1);
	Refuse(0, RpcError(13, TEXT("boom")));
	EXPECT_EQ(First->Calls, 1);
	EXPECT_EQ(Next->Calls, 0);
	ZizevaTest::StepVirtual(0.9);
	EXPECT_EQ(Sent.Num(), 1) << "the next attempt goes on the service's own backoff";
	ZizevaTest::StepVirtual(0.2);
	ASSERT_EQ(Sent.Num(), 2);
	Refuse(1, RpcError(13, TEXT("again")));
	EXPECT_EQ(First->Calls, 1);
	ASSERT_EQ(Next->Calls, 1);
	EXPECT_EQ(Next->Error, TEXT("again"));
}

TEST_F(FSyncServiceTest, CancelWhileIdleChangesNothing)
{
	Service->Cancel(TEXT("Stopped."));
	EXPECT_FALSE(Service->IsHalted());
	EXPECT_EQ(States.Num(), 0);
}

TEST_F(FSyncServiceTest, CancelWhileCapturesAreOpenEndsTheAttemptAndHalts)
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
	CaptureOk(0);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2);
	Accept(1);
	EXPECT_FALSE(Pending().Contains(A));

	Service->Cancel(TEXT("Stopped by you."));
	EXPECT_EQ(CaptureCancels, 1);
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_FALSE(Log->bOk);
	EXPECT_EQ(Log->Error, TEXT("Stopped by you."));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	EXPECT_TRUE(Service->GetLastError().IsEmpty());
	EXPECT_TRUE(Service->GetProgress().Phase.IsEmpty());
	EXPECT_TRUE(Service->IsHalted());
	EXPECT_TRUE(Pending().Contains(B));

	CaptureOk(1);
	EXPECT_EQ(Uploads.Num(), 1) << "a late capture is not uploaded";
	StepVirtual(60.0);
	EXPECT_EQ(Sent.Num(), 2) << "nothing re-arms";

	FZizevaUnrealV1GetLinkStateResponse State;
	State.bHasExternalLink = true;
	FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);
	StepVirtual(1.0);
	EXPECT_EQ(Sent.Num(), 2) << "a link state does not resume after a cancel";

	Service->MarkDirty(B, false);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 3);
}

TEST_F(FSyncServiceTest, CancelWithAnOpenUploadCancelsItsHandle)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Accept(0);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	Service->Cancel(TEXT("Stopped."));
	EXPECT_EQ(CaptureCancels, 0);
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_TRUE(Pending().Contains(A));
	UploadOk(0);
	EXPECT_EQ(Sent.Num(), 1) << "the late upload answer sends nothing";
}

// The service shut down (the editor's exit) while an upload call of its attempt is open: the call is cancelled then, so
// that the uploader releases what it made while the API holder still answers.
TEST_F(FSyncServiceTest, ShuttingDownCancelsTheOpenUploadsOfTheAttempt)
{
	InstallCapture();
	Service->MarkDirty(Source->AddMarker(0), false);
	StepVirtual(0.35);
	Accept(0);
	CaptureOk(0);
	ASSERT_EQ(Uploads.Num(), 1);
	Service->Shutdown();
	EXPECT_TRUE(Uploads[0]->Handle->IsCancelled());
}

TEST_F(FSyncServiceTest, CancelWhileASendIsOpenWaitsForItsAnswer)
{
	InstallCapture();
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Accept(0);
	CaptureOk(0);
	UploadOk(0);
	ASSERT_EQ(Sent.Num(), 2);

	Service->Cancel(TEXT("Stopped."));
	EXPECT_TRUE(Service->IsRunning());
	EXPECT_EQ(Log->Calls, 0);
	Accept(1, 9);
	EXPECT_EQ(Link->GetVersion(), 9) << "the answer is still taken";
	EXPECT_EQ(Log->Calls, 1);
	EXPECT_FALSE(Log->bOk);
	EXPECT_EQ(Log->Error, TEXT("Stopped."));
	EXPECT_TRUE(Log->Delivered.Contains(A));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	StepVirtual(10.0);
	EXPECT_EQ(Sent.Num(), 2);
}

TEST_F(FSyncServiceTest, SendBlocksHoldBackOrStopAndLiftingOneResumes)
{
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->SetSendBlock(Source->SequenceGuid, TEXT("Checking who edits."), false);
	EXPECT_TRUE(Service->IsSendBlocked(Source->SequenceGuid.ToLower()));
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.5);
	EXPECT_EQ(Sent.Num(), 0);
	EXPECT_EQ(Log->Calls, 0) << "a hold-back block keeps the hooks waiting";

	Service->SetSendBlock(GuidText(FGuid::NewGuid()), TEXT("Other."), true);
	StepVirtual(0.35);
	ASSERT_EQ(Sent.Num(), 1) << "moving the block off the linked sequence resumes";
	Accept(0);
	EXPECT_EQ(Log->Calls, 1);

	Service->SetSendBlock(FString(), FString(), false);
	StepVirtual(1.0);
	EXPECT_EQ(Sent.Num(), 1) << "lifting a block of another sequence arms nothing";

	Service->SetSendBlock(Source->SequenceGuid, TEXT("Held by Ann."), true);
	const TSharedRef<FHookLog> Held = MakeShared<FHookLog>();
	Service->RunOnce(Hook(Held));
	Service->SetSendBlock(Source->SequenceGuid, TEXT("Held by Ann."), true);
	EXPECT_EQ(Held->Calls, 1);
	EXPECT_EQ(Held->Error, TEXT("Held by Ann."));
}

TEST_F(FSyncServiceTest, LiftingABlockAfterACancelDoesNotResume)
{
	const FGuid A = Source->AddMarker(0);
	Service->SetSendBlock(Source->SequenceGuid, TEXT("Checking."), false);
	Service->MarkDirty(A, false);
	Service->Cancel(TEXT("Stopped."));
	Service->SetSendBlock(FString(), FString(), false);
	StepVirtual(1.0);
	EXPECT_EQ(Sent.Num(), 0);
}

TEST_F(FSyncServiceTest, LinkStateRequestsAreCoalescedAndHeldDuringAnAttempt)
{
	for (int32 Index = 0; Index < 5; ++Index)
	{
		Service->RequestLinkStateRefresh();
	}
	StepVirtual(0.45);
	EXPECT_EQ(Reloads, 0);
	StepVirtual(0.1);
	EXPECT_EQ(Reloads, 1);
	StepVirtual(2.0);
	EXPECT_EQ(Reloads, 1);

	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Service->RequestLinkStateRefresh();
	StepVirtual(1.0);
	EXPECT_EQ(Reloads, 1) << "held while the attempt runs";
	Accept(0);
	StepVirtual(0.55);
	EXPECT_EQ(Reloads, 2);

	Link->SetLink(TEXT("project-1"), Source->SequencePath, Source->SequenceGuid, EZizevaSyncTarget::Storyboard);
	Service->RequestLinkStateRefresh();
	StepVirtual(1.0);
	EXPECT_EQ(Reloads, 2) << "a storyboard link has no link state";
}

TEST_F(FSyncServiceTest, AReportedProgressIsIgnoredDuringAnAttempt)
{
	FZizevaSyncProgress Reported;
	Reported.Phase = TEXT("rendering");
	Reported.Figure = 40;
	const FGuid A = Source->AddMarker(0);
	Service->MarkDirty(A, false);
	StepVirtual(0.35);
	Service->ReportProgress(Reported);
	EXPECT_EQ(Service->GetProgress().Phase, TEXT("syncing"));
	Accept(0);
	Service->ReportProgress(Reported);
	EXPECT_EQ(Service->GetProgress().Phase, TEXT("rendering"));
	EXPECT_EQ(Service->GetProgress().Figure, 40);
}

TEST_F(FSyncServiceTest, AfterShutdownLateAnswersChangeNothingAndHooksAreNotCalled)
{
	const FGuid A = Source->AddMarker(0);
	const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
	Service->MarkDirty(A, false);
	Service->RunOnce(Hook(Log));
	StepVirtual(0.01);
	Service->RequestLinkStateRefresh();
	Service->Shutdown();
	EXPECT_FALSE(Service->IsRunning());
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::DebounceArmed(*Service));
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::RefreshArmed(*Service));
	Accept(0, 5);
	EXPECT_EQ(Link->GetVersion(), 0);
	EXPECT_EQ(Log->Calls, 0);
	EXPECT_TRUE(Pending().Contains(A));
}

TEST_F(FSyncServiceTest, TheDefaultSenderAnswersAtOnceWithoutALiveApiHolder)
{
	for (const bool bShutDownHolder : {true, false})
	{
		SCOPED_TRACE(bShutDownHolder ? "shut-down holder" : "no holder");
		TearDown();
		const TSharedPtr<FZizevaApi> Api = bShutDownHolder ? TSharedPtr<FZizevaApi>(FZizevaApi::Create(FZizevaSession::Create())) : nullptr;
		if (Api.IsValid())
		{
			Api->Shutdown();
		}
		Service = FZizevaSyncService::CreateForTest(Api, Link, false);
		Service->SetMarkerSource(Source);
		const FGuid A = Source->AddMarker(0);
		const TSharedRef<FHookLog> Log = MakeShared<FHookLog>();
		Service->MarkDirty(A, false);
		Service->RunOnce(Hook(Log));
		StepVirtual(0.05);

		EXPECT_EQ(Log->Calls, 1) << "the attempt ends instead of staying in Syncing";
		EXPECT_FALSE(Log->bOk);
		EXPECT_EQ(Log->Error, TEXT("The Zizeva API was shut down"));
		EXPECT_FALSE(Service->IsRunning());
		EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
		EXPECT_TRUE(Pending().Contains(A));
		Source->Markers.Reset();
	}
}

TEST_F(FSyncServiceTest, ALinkStateReleasesHeldMarkersThatAreNoLongerRefined)
{
	const FGuid A = Source->AddMarker(0);
	FZizevaSyncServiceTestAccess::Held(*Service).Add(A);

	FZizevaUnrealV1GetLinkStateResponse State;
	State.bHasExternalLink = true;
	State.Version = 4;
	FZizevaProjectsV1Scene& Scene = State.Scenes.AddDefaulted_GetRef();
	Scene.Id = TEXT("scene-a");
	Scene.Refined = true;
	Scene.bHasBinding = true;
	Scene.Binding.MarkerId = GuidText(A);
	Scene.Binding.MarkerFrame = 0;
	Scene.Binding.NextMarkerFrame = 96000;
	FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);
	EXPECT_TRUE(Service->IsHeld(A)) << "still refined: still held";
	EXPECT_FALSE(Pending().Contains(A));
	EXPECT_EQ(Link->GetVersion(), 4);

	State.Scenes[0].Refined = false;
	FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);
	EXPECT_FALSE(Service->IsHeld(A));
	EXPECT_TRUE(Pending().Contains(A));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::DebounceArmed(*Service));
}

TEST_F(FSyncServiceTest, ALinkStateRestoresTheParkedMarkersOfTheLinkedSequenceOnly)
{
	const FGuid A = Source->AddMarker(0);
	const FString GuidA = Source->SequenceGuid;
	Service->MarkDirty(A, false);
	Service->ForgetLink();
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);

	const FString GuidB = GuidText(FGuid::NewGuid());
	Link->SetLink(TEXT("project-1"), TEXT("/Game/B.B"), GuidB, EZizevaSyncTarget::Scenes);
	FZizevaUnrealV1GetLinkStateResponse State;
	State.bHasExternalLink = true;
	FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	const FGuid B = FGuid::NewGuid();
	Service->MarkDirty(B, false);
	Service->ForgetLink();

	Link->SetLink(TEXT("project-1"), Source->SequencePath, GuidA.ToLower(), EZizevaSyncTarget::Scenes);
	FZizevaSyncServiceTestAccess::ApplyLinkState(*Service, State);
	EXPECT_EQ(Pending().Num(), 1);
	EXPECT_TRUE(Pending().Contains(A));
	EXPECT_EQ(FZizevaSyncServiceTestAccess::Parked(*Service).Find(GuidA), nullptr);
	ASSERT_NE(FZizevaSyncServiceTestAccess::Parked(*Service).Find(GuidB), nullptr);

	Service->DropStaleLink(TEXT("The project no longer links this sequence."));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
	EXPECT_EQ(Service->GetLastErrorCode(), TEXT("LINK_STALE"));
	EXPECT_FALSE(Link->IsLinked());
	EXPECT_NE(FZizevaSyncServiceTestAccess::Parked(*Service).Find(GuidB), nullptr) << "other sequences stay parked";
}

TEST_F(FSyncServiceTest, RecaptureScopesBecomeForcedMarks)
{
	const FGuid Marker = FGuid::NewGuid();
	const FGuid Key = FGuid::NewGuid();
	FZizevaSyncServiceTestAccess::CapturedFrames(*Service).Add(Marker, {0, 96000});

	Service->MarkDirty(Marker, FZizevaRecapture::StillOnly().ByUser());
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::ForcedStills(*Service).Contains(Marker));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Service).Contains(Marker));
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::CapturedFrames(*Service).Contains(Marker));

	Service->MarkDirty(Marker, FZizevaRecapture::Key(Key));
	EXPECT_EQ(FZizevaSyncServiceTestAccess::ForcedKeys(*Service).FindRef(Key), Marker);
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Service).Contains(Key));

	Service->MarkDirty(Marker, FZizevaRecapture::AllKeys().ByUser());
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::ForcedAllKeys(*Service).Contains(Marker));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::AllKeysByUser(*Service).Contains(Marker));
	EXPECT_EQ(FZizevaSyncServiceTestAccess::ForcedDuringRun(*Service).Num(), 0);
}

TEST_F(FSyncServiceTest, MarkAllDirtyWithRecaptureForgetsCaptureMemoriesEvenWithoutASource)
{
	const FGuid Marker = FGuid::NewGuid();
	FZizevaSyncServiceTestAccess::CapturedFrames(*Service).Add(Marker, {0, 0});
	FZizevaSyncServiceTestAccess::KeyCache(*Service).Add(FGuid::NewGuid(), FZizevaSyncService::FCachedKey());
	Service->SetMarkerSource(nullptr);
	Service->MarkAllDirty(true, true);
	EXPECT_EQ(FZizevaSyncServiceTestAccess::CapturedFrames(*Service).Num(), 0);
	EXPECT_EQ(FZizevaSyncServiceTestAccess::KeyCache(*Service).Num(), 0);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::DebounceArmed(*Service));

	Service->SetMarkerSource(Source);
	const FGuid A = Source->AddMarker(0);
	Service->MarkAllDirty(true, true);
	EXPECT_TRUE(Pending().Contains(A));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::ForcedStills(*Service).Contains(A));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Service).Contains(A));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::ForcedAllKeys(*Service).Contains(A));
}
