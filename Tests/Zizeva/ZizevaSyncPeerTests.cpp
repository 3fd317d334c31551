// The sync service end to end against the dev service's projects and sequencer sync: link, marker sync,
// reconcile, unbind, refusals with the service's reasons, an unreachable answer, and unlink.
#include "ZizevaSyncTestSupport.h"

#include "ZizevaDevServiceTestSupport.h"

#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "HttpModule.h"
#include "ZizevaApi.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSession.h"
#include "ZizevaProtoModules.h"

using namespace ZizevaSyncTest;
using ZizevaTest::PumpUntil;

namespace
{
	// Each test gets its own dev service, link record, marker source and project. Calls are
	// answered over HTTP, so the helpers start an operation and then pump until its callback has
	// run.
	class FSyncPeerTest : public ::testing::Test
	{
	public:
		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		TSharedPtr<FZizevaApi> Api;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedRef<FFakeMarkerSource> Source = MakeShared<FFakeMarkerSource>();
		TSharedPtr<FZizevaSyncService> Service;
		FString ProjectId;

		void SetUp() override
		{
			// A failed start leaves SetUp here with Service and Api still null. GoogleTest then
			// skips the test body but still runs TearDown, which is why that checks both pointers.
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			// Signed in: no call goes without a sign-in.
			const TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
			const TSharedRef<FJsonObject> Pair = ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body);
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			Api = FZizevaApi::Create(Session);
			// Tokens and base address must both be in place before CreateProject below, which
			// already calls the service through this Api.
			Api->Rebase(BaseUrl);
			Service = FZizevaSyncService::CreateForTest(Api, Link, false);
			// LinkSequence passes this same GUID, so the linked sequence and the one the marker
			// source stands for agree.
			Source->SequenceGuid = GuidText(FGuid::NewGuid());
			Service->SetMarkerSource(Source);
			Service->SetSessionId(TEXT("session-1"));
			ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
		}

		void TearDown() override
		{
			if (Service.IsValid())
			{
				// Teardown goes from user to used: the sync service first, then the Api it was
				// created with, then the dev service that answers them.
				Service->Shutdown();
			}
			Service.Reset();
			if (Api.IsValid())
			{
				Api->Shutdown();
			}
			// AnUnavailableServiceRequeuesTheAttempt has already stopped the dev service by now,
			// so Stop has to accept a second call.
			DevService.Stop();
		}

		/** Runs an operation that answers through an FLinkDone and waits for the answer. */
		TPair<bool, FString> Wait(TFunctionRef<void(FZizevaSyncService::FLinkDone)> Operation)
		{
			// The optional is looked at only after Operation returns, so an answer given inside
			// the call counts as well as one that arrives while pumping.
			TOptional<TPair<bool, FString>> Answer;
			Operation([&Answer](bool bOk, FString Message) { Answer = TPair<bool, FString>(bOk, Message); });
			EXPECT_TRUE(PumpUntil([&Answer]() { return Answer.IsSet(); }));
			// With no answer the caller gets false and "no answer", so its own check fails with a
			// readable text. ASSERT cannot be used here because the function returns a value.
			return Answer.Get(TPair<bool, FString>(false, TEXT("no answer")));
		}

		// Project, path and GUID are the same on each call, so a second call in a test is a
		// relink.
		TPair<bool, FString> LinkSequence()
		{
			return Wait([this](FZizevaSyncService::FLinkDone Done)
			{
				Service->LinkProject(ProjectId, Source->SequencePath, Source->SequenceGuid, TEXT("24/1"), FString(), MoveTemp(Done));
			});
		}

		/** Scripts the next call of Method to fail. */
		void Script(const char* Method, const char* Code, const char* Reason)
		{
			// The values go into the JSON unescaped, so they must hold no quotes or backslashes.
			// Method is the full "service/method" name, and an empty Reason is sent as an empty
			// string.
			const FString Body = FString::Printf(TEXT("{\"method\":\"%s\",\"fail\":{\"code\":\"%s\",\"message\":\"scripted\",\"reason\":\"%s\"}}"),
				UTF8_TO_TCHAR(Method), UTF8_TO_TCHAR(Code), UTF8_TO_TCHAR(Reason));
			TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
			Request->SetURL(BaseUrl + TEXT("/__dev/script"));
			Request->SetVerb(TEXT("POST"));
			Request->SetContentAsString(Body);
			bool bDone = false;
			Request->OnProcessRequestComplete().BindLambda([&bDone](FHttpRequestPtr, FHttpResponsePtr, bool) { bDone = true; });
			Request->ProcessRequest();
			// Waiting here puts the script in place before the caller's next call. A failed ASSERT
			// leaves only this helper, not the test that called it.
			ASSERT_TRUE(PumpUntil([&bDone]() { return bDone; }));
		}

		/** Marks every marker dirty, runs one attempt and waits for its hook. */
		TSharedRef<FSyncFixture::FHookLog> SyncAll()
		{
			// The hook holds its own reference to the log, so a call that comes after this
			// function has returned still writes to a live object.
			TSharedRef<FSyncFixture::FHookLog> Log = MakeShared<FSyncFixture::FHookLog>();
			Service->MarkAllDirty(false, false);
			Service->RunOnce([Log](bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
			{
				++Log->Calls;
				Log->bOk = bOk;
				Log->Error = Error;
				Log->Delivered = Delivered;
			});
			EXPECT_TRUE(PumpUntil([&Log]() { return Log->Calls > 0; }));
			return Log;
		}
	};
}

// One link record is taken through its whole life, so each step relies on the one before. The link
// generation reads 2 after the first link, 2 after the relink and 3 after the unlink.
TEST_F(FSyncPeerTest, LinkSyncReconcileUnbindAndUnlink)
{
	const FGuid A = Source->AddMarker(0, TEXT("Opening"));
	const FGuid B = Source->AddMarker(4, TEXT("Reveal"));

	const TPair<bool, FString> Linked = LinkSequence();
	ASSERT_TRUE(Linked.Key) << TCHAR_TO_UTF8(*Linked.Value);
	EXPECT_TRUE(Link->IsLinked());
	EXPECT_TRUE(Link->IsServerPathKnown());
	EXPECT_FALSE(Link->GetSequenceId().IsEmpty());
	EXPECT_EQ(Link->GetVersion(), 1);
	EXPECT_EQ(Service->GetLinkGeneration(), 2u) << "linking an unlinked record moves the generation";

	const TSharedRef<FSyncFixture::FHookLog> Synced = SyncAll();
	EXPECT_TRUE(Synced->bOk) << TCHAR_TO_UTF8(*Synced->Error);
	EXPECT_EQ(Synced->Delivered.Num(), 2);
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
	EXPECT_EQ(Link->GetVersion(), 2);
	EXPECT_FALSE(Link->SceneIdForMarker(A).IsEmpty());

	TOptional<int32> StateVersion;
	// The handler stays bound for the rest of the test and writes to a local, so StateVersion has
	// to outlive every later Reconcile.
	Service->OnLinkState.AddLambda([&StateVersion](const FZizevaUnrealV1GetLinkStateResponse& Response) { StateVersion = Response.Version; });
	const TPair<bool, FString> Reconciled = Wait([this](FZizevaSyncService::FLinkDone Done) { Service->Reconcile(MoveTemp(Done)); });
	EXPECT_TRUE(Reconciled.Key) << TCHAR_TO_UTF8(*Reconciled.Value);
	ASSERT_TRUE(StateVersion.IsSet());
	// Still the version the marker sync left: reconciling reads the state and does not advance it.
	EXPECT_EQ(StateVersion.GetValue(), 2);
	EXPECT_EQ(Link->GetBindings().Num(), 2);

	const TPair<bool, FString> Relinked = LinkSequence();
	EXPECT_TRUE(Relinked.Key);
	EXPECT_EQ(Service->GetLinkGeneration(), 2u) << "a relink of the same project and path keeps the generation";

	const TPair<bool, FString> Unbound = Wait([this, B](FZizevaSyncService::FLinkDone Done) { Service->UnbindMarker(B, false, MoveTemp(Done)); });
	EXPECT_TRUE(Unbound.Key) << TCHAR_TO_UTF8(*Unbound.Value);
	EXPECT_TRUE(Link->SceneIdForMarker(B).IsEmpty());
	// The version was 2 before the relink, so the relink and the unbind together account for two
	// steps.
	EXPECT_EQ(Link->GetVersion(), 4);

	const TPair<bool, FString> Unlinked = Wait([this](FZizevaSyncService::FLinkDone Done) { Service->UnlinkProject(MoveTemp(Done)); });
	EXPECT_TRUE(Unlinked.Key) << TCHAR_TO_UTF8(*Unlinked.Value);
	EXPECT_FALSE(Link->IsLinked());
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
	EXPECT_EQ(Service->GetLinkGeneration(), 3u);

	const TPair<bool, FString> After = Wait([this](FZizevaSyncService::FLinkDone Done) { Service->Reconcile(MoveTemp(Done)); });
	EXPECT_FALSE(After.Key);
	// This text differs from "This project is no longer linked.", which answers a
	// PROJECT_NOT_LINKED reason while the local record still has its link.
	EXPECT_EQ(After.Value, TEXT("This sequence is not linked."));
}

TEST_F(FSyncPeerTest, RefusalsCarryTheServiceReasonsAndTheirTexts)
{
	ASSERT_TRUE(LinkSequence().Key);

	// Another sequence of the same project.
	const FString Other = GuidText(FGuid::NewGuid());
	// Same project, but another path and GUID. Nothing is scripted for this refusal, unlike the
	// two that follow.
	const TPair<bool, FString> Taken = Wait([this, &Other](FZizevaSyncService::FLinkDone Done)
	{
		Service->LinkProject(ProjectId, TEXT("/Game/Other.Other"), Other, TEXT("24/1"), FString(), MoveTemp(Done));
	});
	EXPECT_FALSE(Taken.Key);
	EXPECT_EQ(Taken.Value, TEXT("This project is already linked to another sequence."));
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
	EXPECT_EQ(Service->GetLastErrorCode(), TEXT("LINK_EXISTS"));

	TArray<FString> HeldFor;
	Service->OnSequenceHeld.AddLambda([&HeldFor](const FString& Guid, const FString&) { HeldFor.Add(Guid); });
	Script("zizeva.unreal.v1.SequencerSyncService/LinkProject", "failed_precondition", "SEQUENCE_HELD");
	EXPECT_FALSE(LinkSequence().Key);
	// ASSERT, because the next line reads element 0. Exactly one entry also shows that the
	// LINK_EXISTS refusal would not be mistaken for a held sequence if it came through this
	// handler.
	ASSERT_EQ(HeldFor.Num(), 1);
	EXPECT_EQ(HeldFor[0], Source->SequenceGuid);

	Script("zizeva.unreal.v1.SequencerSyncService/GetLinkState", "failed_precondition", "PROJECT_NOT_LINKED");
	const TPair<bool, FString> Reconciled = Wait([this](FZizevaSyncService::FLinkDone Done) { Service->Reconcile(MoveTemp(Done)); });
	EXPECT_FALSE(Reconciled.Key);
	EXPECT_EQ(Reconciled.Value, TEXT("This project is no longer linked."));
	EXPECT_EQ(Service->GetLastErrorCode(), TEXT("PROJECT_NOT_LINKED"));
	EXPECT_TRUE(Link->IsLinked()) << "dropping the link is the caller's decision";

	// The two blocks differ only in the last argument: with false the link goes through, with true
	// it is refused and the block's own text becomes the answer.
	Service->SetSendBlock(Source->SequenceGuid, TEXT("Ann is editing this sequence."), false);
	EXPECT_TRUE(LinkSequence().Key) << "a hold-back block does not refuse a link";
	Service->SetSendBlock(Source->SequenceGuid, TEXT("Ann is editing this sequence."), true);
	const TPair<bool, FString> Stopped = LinkSequence();
	EXPECT_FALSE(Stopped.Key);
	EXPECT_EQ(Stopped.Value, TEXT("Ann is editing this sequence."));
}

// The service too busy for a send (its own unavailable), and no service at all: the attempt is put off and goes again.
TEST_F(FSyncPeerTest, AnUnavailableServiceRequeuesTheAttempt)
{
	// A single marker makes the unsynced count readable: 1 while the attempt is put off, 0 once it
	// is delivered.
	Source->AddMarker(0);
	ASSERT_TRUE(LinkSequence().Key);
	// Only the next SyncMarkers call fails, so the retry gets a real answer. The reason is empty,
	// which leaves the code alone to lead to the "too busy" text.
	Script("zizeva.unreal.v1.SequencerSyncService/SyncMarkers", "unavailable", "");
	Service->MarkAllDirty(false, false);
	Service->RunOnce(nullptr);
	ASSERT_TRUE(PumpUntil([this]() { return Service->GetState() == EZizevaSyncState::Error; }));
	EXPECT_EQ(Service->GetLastError(), TEXT("Zizeva is too busy; retrying in 1s"));
	EXPECT_EQ(Service->GetUnsyncedCount(), 1);
	ASSERT_TRUE(PumpUntil([this]() { return Service->GetUnsyncedCount() == 0; }, 15.0)) << "the retry after a second delivers";
	EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);

	// No service at all: the request gets no response.
	DevService.Stop();
	// The retry has delivered the marker, so it must be marked again or there would be nothing to
	// send.
	Service->MarkAllDirty(false, false);
	Service->RunOnce(nullptr);
	// The state was Idle just before, so this Error comes from the new attempt and is not left
	// over from the first.
	ASSERT_TRUE(PumpUntil([this]() { return Service->GetState() == EZizevaSyncState::Error; }));
	// The delay is 1s again, as the delivery in between ended the first run of failures.
	EXPECT_EQ(Service->GetLastError(), TEXT("Zizeva is unreachable; retrying in 1s"));
	EXPECT_EQ(Service->GetUnsyncedCount(), 1);
}
