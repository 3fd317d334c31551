// Whole sync attempts against the dev service: the real sender, the real uploader putting bytes into the dev
// service's PUT sink, and the panel send of a storyboard link; refusals scripted into the service.
#include "ZizevaSyncTestSupport.h"

#include "ZizevaDevServiceTestSupport.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaApi.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSession.h"
#include "ZizevaProtoModules.h"

using namespace ZizevaSyncTest;
using ZizevaDevServiceTest::FDevAnswer;
using ZizevaDevServiceTest::ParseObject;
using ZizevaTest::PumpFor;
using ZizevaTest::PumpUntil;

namespace
{
	// The full name, service and method, is what a script must name. Calls() takes only the part
	// after the slash.
	const char* const SyncMarkersMethod = "zizeva.unreal.v1.SequencerSyncService/SyncMarkers";
	const char* const GetLinkStateMethod = "zizeva.unreal.v1.SequencerSyncService/GetLinkState";
	const char* const LinkProjectMethod = "zizeva.unreal.v1.SequencerSyncService/LinkProject";

	/** One scripted refusal: the method, the Connect code name, the service reason. */
	struct FScripted
	{
		const char* Method;
		const char* Code;
		const char* Reason;
	};

	class FSyncEndToEndTest : public ::testing::Test
	{
	public:
		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		// Created with the fixture, not in SetUp, so a test that runs SetUp again has to replace
		// it first.
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedPtr<FZizevaApi> Api;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedRef<FFakeMarkerSource> Source = MakeShared<FFakeMarkerSource>();
		TSharedPtr<FZizevaSyncService> Service;
		FString ProjectId;
		// Completion callbacks of captures the service has asked for but not yet been given.
		// Sync() uses them to hold an attempt between its timing send and its content sends.
		TArray<TFunction<void(bool, FZizevaCaptureOutput)>> HeldCaptures;
		bool bHoldCaptures = false;

		void SetUp() override
		{
			// A fatal failure here leaves Service and Api unset while gtest still runs TearDown,
			// which is why TearDown tests both pointers.
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			const FDevAnswer Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
			ASSERT_EQ(Pair.Status, 200) << TCHAR_TO_UTF8(*Pair.Body);
			// The pairing answer supplies the access token; it has to be in the session before
			// CreateProject below makes its call.
			Session->SetTokens(ParseObject(Pair.Body)->GetStringField(TEXT("accessToken")), FString());
			Api = FZizevaApi::Create(Session);
			Api->Rebase(BaseUrl);
			Service = FZizevaSyncService::CreateForTest(Api, Link, false);
			// A new guid for every SetUp, so scenarios that share Source still link a different
			// sequence each time.
			Source->SequenceGuid = GuidText(FGuid::NewGuid());
			Service->SetMarkerSource(Source);
			// Answers at once with a successful capture unless captures are held. The lambda uses
			// the fixture through this, so the service must be shut down while the fixture is
			// alive.
			Service->SetFrameCapture([this](int64 Frame, int64, TFunction<void(bool, FZizevaCaptureOutput)> Done)
			{
				if (bHoldCaptures)
				{
					HeldCaptures.Add(MoveTemp(Done));
					return;
				}
				Done(true, Capture(Frame));
			});
			ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
		}

		void TearDown() override
		{
			if (Service.IsValid())
			{
				// The service was built on Api, so it goes first; the short pump below lets
				// pending work run while the dev service is still up.
				Service->Shutdown();
			}
			Service.Reset();
			if (Api.IsValid())
			{
				Api->Shutdown();
			}
			PumpFor(0.05);
			DevService.Stop();
		}

		// Builds a capture from the frame alone, so the same frame gives the same hash and image
		// sizes. Frame 4 gives "content-4" and a beauty size of 68 by 36, frame 0 "content-0" and
		// 64 by 36; the depth pass does not vary.
		static FZizevaCaptureOutput Capture(int64 Frame)
		{
			FZizevaCaptureOutput Output;
			Output.Passes.Add(TEXT("beauty"), PngBytes(64 + static_cast<int32>(Frame % 7), 36));
			Output.Passes.Add(TEXT("depth"), PngBytes(32, 18));
			Output.ContentHash = FString::Printf(TEXT("content-%lld"), static_cast<long long>(Frame));
			const TSharedRef<FJsonObject> Facts = MakeShared<FJsonObject>();
			const TSharedRef<FJsonObject> Camera = MakeShared<FJsonObject>();
			Camera->SetNumberField(TEXT("focal_length_mm"), 35);
			Facts->SetObjectField(TEXT("camera"), Camera);
			Output.Facts = Facts;
			return Output;
		}

		FDevAnswer Dev(const TCHAR* Verb, const TCHAR* Path, const FString& Body = FString())
		{
			return ZizevaDevServiceTest::Dev(BaseUrl, Verb, Path, Body);
		}

		void Script(const FScripted& Scripted)
		{
			// The three values are pasted in without JSON escaping, so they must hold no quotes or
			// backslashes.
			const FString Body = FString::Printf(TEXT("{\"method\":\"%s\",\"fail\":{\"code\":\"%s\",\"message\":\"scripted\",\"reason\":\"%s\"}}"),
				UTF8_TO_TCHAR(Scripted.Method), UTF8_TO_TCHAR(Scripted.Code), UTF8_TO_TCHAR(Scripted.Reason));
			EXPECT_EQ(Dev(TEXT("POST"), TEXT("/__dev/script"), Body).Status, 200);
		}

		/** How many calls of the method (its name after the service) the dev service received. */
		int32 Calls(const TCHAR* Method)
		{
			TArray<TSharedPtr<FJsonValue>> Entries;
			FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Dev(TEXT("GET"), TEXT("/__dev/calls")).Body), Entries);
			int32 Count = 0;
			for (const TSharedPtr<FJsonValue>& Entry : Entries)
			{
				const TSharedPtr<FJsonObject>* Object = nullptr;
				FString Name;
				// The slash put before the name makes the whole method name match, so a longer
				// name that merely ends in the same letters is not counted.
				if (Entry.IsValid() && Entry->TryGetObject(Object) && (*Object)->TryGetStringField(TEXT("method"), Name) && Name.EndsWith(FString(TEXT("/")) + Method))
				{
					++Count;
				}
			}
			return Count;
		}

		bool LinkScenes()
		{
			// Unset means the callback has not come. A timeout and a refused link both return
			// false.
			TOptional<bool> Linked;
			Service->LinkProject(ProjectId, Source->SequencePath, Source->SequenceGuid, TEXT("24/1"), FString(),
				[&Linked](bool bOk, FString) { Linked = bOk; });
			return PumpUntil([&Linked]() { return Linked.IsSet(); }) && Linked.GetValue();
		}

		/** Marks every marker dirty and runs one attempt, releasing held captures once the timing send went out. */
		TSharedRef<FSyncFixture::FHookLog> Sync(const TArray<FScripted>& AfterTiming)
		{
			TSharedRef<FSyncFixture::FHookLog> Log = MakeShared<FSyncFixture::FHookLog>();
			// Captures are held only when there is something to script after the timing send; with
			// an empty list the attempt runs straight through.
			bHoldCaptures = AfterTiming.Num() > 0;
			Service->MarkAllDirty(false, false);
			// The callback shares ownership of the log and counts its calls, so a test can tell a
			// missing call (0) and a repeated one (2) from the single call it expects.
			Service->RunOnce([Log](bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
			{
				++Log->Calls;
				Log->bOk = bOk;
				Log->Error = Error;
				Log->Delivered = Delivered;
				Log->Failed = Failed;
			});
			if (bHoldCaptures)
			{
				// One held capture per marker means the service has asked for them all. Refusals
				// scripted from here on meet the content sends.
				EXPECT_TRUE(PumpUntil([this]() { return HeldCaptures.Num() == Source->Markers.Num(); }));
				for (const FScripted& Scripted : AfterTiming)
				{
					Script(Scripted);
				}
				// Moved out before the callbacks run: a capture requested meanwhile is added to
				// the emptied field, not to the array being walked.
				TArray<TFunction<void(bool, FZizevaCaptureOutput)>> Held = MoveTemp(HeldCaptures);
				for (int32 Index = 0; Index < Held.Num(); ++Index)
				{
					Held[Index](true, Capture(Index));
				}
			}
			EXPECT_TRUE(PumpUntil([&Log]() { return Log->Calls > 0; }, 20.0));
			return Log;
		}

		/** The dev service's scenes bound to a marker with a still. */
		int32 ScenesWithStills()
		{
			const TSharedPtr<FJsonObject> State = ParseObject(Dev(TEXT("GET"), TEXT("/__dev/state")).Body);
			const TSharedPtr<FJsonObject>* Sync = nullptr;
			const TSharedPtr<FJsonObject>* Scenes = nullptr;
			// State without a sync or scenes object counts as no scenes.
			if (!State->TryGetObjectField(TEXT("sync"), Sync) || !(*Sync)->TryGetObjectField(TEXT("scenes"), Scenes))
			{
				return 0;
			}
			int32 Count = 0;
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : (*Scenes)->Values)
			{
				const TSharedPtr<FJsonObject>* Binding = nullptr;
				FString Still;
				// Scenes are counted, not distinct stills; one without a binding, or whose still
				// id is empty, is passed over.
				if (Scene.Value->AsObject()->TryGetObjectField(TEXT("binding"), Binding) && (*Binding)->TryGetStringField(TEXT("stillResourceId"), Still)
					&& !Still.IsEmpty())
				{
					++Count;
				}
			}
			return Count;
		}

		/** The panels of the dev service's storyboard documents, with their image ids. */
		TArray<FString> PanelImages()
		{
			TArray<FString> Images;
			const TSharedPtr<FJsonObject> State = ParseObject(Dev(TEXT("GET"), TEXT("/__dev/state")).Body);
			const TSharedPtr<FJsonObject>* Sync = nullptr;
			const TSharedPtr<FJsonObject>* Documents = nullptr;
			if (!State->TryGetObjectField(TEXT("sync"), Sync) || !(*Sync)->TryGetObjectField(TEXT("documents"), Documents))
			{
				return Images;
			}
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Document : (*Documents)->Values)
			{
				const TArray<TSharedPtr<FJsonValue>>* Panels = nullptr;
				if (Document.Value->AsObject()->TryGetArrayField(TEXT("panels"), Panels))
				{
					for (const TSharedPtr<FJsonValue>& Panel : *Panels)
					{
						// Empty ids are added too, so the array's length is the number of panels
						// and the caller checks the ids itself.
						Images.Add(Panel->AsObject()->GetStringField(TEXT("imageResourceId")));
					}
				}
			}
			return Images;
		}
	};
}

TEST_F(FSyncEndToEndTest, ScenesLinkScenarios)
{
	struct FCase
	{
		const char* Name;
		// Scripted after the first link is made, so a LinkProject refusal here meets the relink
		// and not LinkScenes().
		TArray<FScripted> Before;
		TArray<FScripted> AfterTiming;
		bool bOk;
		// A lower bound. A plain run needs two, timing and content; a refused send that is
		// repeated makes it three.
		int32 MinSyncMarkers;
		int32 GetLinkState;
		// Includes the call made by LinkScenes(), so 1 means no relink and 2 means one, whether it
		// succeeded or was refused.
		int32 LinkProject;
		bool bHalted;
		// Markers still unsynced at the end: both of them when the service halts.
		int32 Pending;
	};
	const FCase Cases[] = {
		{"timing, captures and content sends", {}, {}, true, 2, 0, 1, false, 0},
		{"version conflict reconciled and resent", {{SyncMarkersMethod, "aborted", "VERSION_CONFLICT"}}, {}, true, 3, 1, 1, false, 0},
		{"sequence mismatch relinked and resent", {{SyncMarkersMethod, "failed_precondition", "SEQUENCE_MISMATCH"}}, {}, true, 3, 0, 2, false, 0},
		// The repair's own call finds the service away: the markers go again with the next attempt, which the hook waits for.
		{"version conflict whose link-state read found the service away", {{SyncMarkersMethod, "aborted", "VERSION_CONFLICT"}, {GetLinkStateMethod, "unavailable", ""}}, {},
			true, 3, 1, 1, false, 0},
		{"sequence mismatch whose relink found the service away", {{SyncMarkersMethod, "failed_precondition", "SEQUENCE_MISMATCH"}, {LinkProjectMethod, "unavailable", ""}}, {},
			true, 3, 0, 2, false, 0},
		{"content send resent after an unavailable service", {}, {{SyncMarkersMethod, "unavailable", ""}}, true, 3, 0, 1, false, 0},
		{"permanent refusal halts", {{SyncMarkersMethod, "permission_denied", ""}}, {}, false, 1, 0, 1, true, 2},
	};
	bool bFirst = true;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// gtest has already run SetUp for the first case. Later cases restart everything
		// themselves, because the expected call counts are totals and must start from zero.
		if (!bFirst)
		{
			TearDown();
			HeldCaptures.Reset();
			// Source and Link outlive the restart, so the earlier case's markers and link state
			// have to be emptied by hand.
			Source->Markers.Reset();
			Link->Clear();
			Session = FZizevaSession::Create();
			SetUp();
		}
		bFirst = false;
		Source->AddMarker(0, TEXT("Opening"));
		Source->AddMarker(4, TEXT("Reveal"));
		ASSERT_TRUE(LinkScenes());
		for (const FScripted& Scripted : Case.Before)
		{
			Script(Scripted);
		}
		const TSharedRef<FSyncFixture::FHookLog> Log = Sync(Case.AfterTiming);
		ASSERT_EQ(Log->Calls, 1);
		EXPECT_EQ(Log->bOk, Case.bOk) << TCHAR_TO_UTF8(*Log->Error);
		EXPECT_EQ(Service->IsHalted(), Case.bHalted);
		EXPECT_EQ(Service->GetUnsyncedCount(), Case.Pending);
		EXPECT_GE(Calls(TEXT("SyncMarkers")), Case.MinSyncMarkers);
		EXPECT_EQ(Calls(TEXT("GetLinkState")), Case.GetLinkState);
		EXPECT_EQ(Calls(TEXT("LinkProject")), Case.LinkProject);
		EXPECT_EQ(Calls(TEXT("SyncStoryboardPanels")), 0);
		if (Case.bOk)
		{
			EXPECT_EQ(Log->Delivered.Num(), 2);
			EXPECT_EQ(ScenesWithStills(), 2) << "both stills reached the scenes";
			EXPECT_EQ(Service->GetState(), EZizevaSyncState::Idle);
		}
		else
		{
			EXPECT_EQ(Service->GetState(), EZizevaSyncState::Error);
			// The count is taken, time is pumped, and the count must be unchanged.
			const int32 Sends = Calls(TEXT("SyncMarkers"));
			PumpFor(1.5);
			EXPECT_EQ(Calls(TEXT("SyncMarkers")), Sends) << "nothing is retried while halted";
		}
	}
}

// A still's PUT whose kept-alive connection the upload server closes unanswered is not sent again by the HTTP layer: it
// found the upload store away, and the sync goes again, so that both stills reach their scenes.
TEST_F(FSyncEndToEndTest, AStillWhosePutTheUploadServerDroppedIsSentAgainByTheSync)
{
	Source->AddMarker(0, TEXT("Opening"));
	Source->AddMarker(4, TEXT("Reveal"));
	ASSERT_TRUE(LinkScenes());
	// Armed after linking and just before the sync, so the drop falls on a still's PUT from this
	// attempt.
	ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/script"), TEXT("{\"drop\": true}")).Status, 200);
	const TSharedRef<FSyncFixture::FHookLog> Log = Sync({});
	ASSERT_EQ(Log->Calls, 1);
	// The attempt reports one marker delivered and one failed instead of waiting for the second to
	// succeed.
	EXPECT_EQ(Log->Delivered.Num(), 1);
	EXPECT_EQ(Log->Failed.Num(), 1) << "the attempt did not leave the marker whose PUT was dropped to the next";
	// The test starts no second attempt; the service has to begin it by itself within the 20
	// seconds.
	EXPECT_TRUE(PumpUntil([this]() { return ScenesWithStills() == 2 && Service->GetUnsyncedCount() == 0; }, 20.0))
		<< "the sync did not go again after the dropped PUT: " << TCHAR_TO_UTF8(*Service->GetLastError());
	const TSharedPtr<FJsonObject> State = ParseObject(Dev(TEXT("GET"), TEXT("/__dev/state")).Body);
	int32 Dropped = 0;
	for (const TSharedPtr<FJsonValue>& Put : State->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts")))
	{
		Dropped += Put->AsObject()->GetStringField(TEXT("status")) == TEXT("dropped") ? 1 : 0;
	}
	// Exactly one drop shows that the script took effect and that the repeated PUT was not dropped
	// as well.
	EXPECT_EQ(Dropped, 1);
}

TEST_F(FSyncEndToEndTest, StoryboardLinkSendsOneBoard)
{
	Source->AddMarker(0, TEXT("Opening"));
	Source->AddMarker(4, TEXT("Reveal"));
	// Takes no completion callback, so nothing is awaited here; the document id is checked only
	// after the sync.
	Service->LinkStoryboard(ProjectId, Source->SequencePath, Source->SequenceGuid);
	const TSharedRef<FSyncFixture::FHookLog> Log = Sync({});
	ASSERT_EQ(Log->Calls, 1);
	EXPECT_TRUE(Log->bOk) << TCHAR_TO_UTF8(*Log->Error);
	// Both panels travel in one send, and the scenes method is not used at all for this kind of
	// link.
	EXPECT_EQ(Calls(TEXT("SyncStoryboardPanels")), 1);
	EXPECT_EQ(Calls(TEXT("SyncMarkers")), 0);
	EXPECT_FALSE(Link->GetStoryboardDocumentId().IsEmpty());
	const TArray<FString> Images = PanelImages();
	// Fatal on a mismatch, since the lines below index both entries.
	ASSERT_EQ(Images.Num(), 2);
	EXPECT_FALSE(Images[0].IsEmpty());
	EXPECT_FALSE(Images[1].IsEmpty());
	EXPECT_EQ(Service->GetUnsyncedCount(), 0);
}
