// The marker track end to end against the dev service: a sync service reads a level sequence's marker track
// through the Sequencer's marker source, links the sequence and syncs its markers; the dev service then holds
// every marker with its id, span and name.
#include "ZizevaMarkerTrackTestSupport.h"

#include "Dom/JsonValue.h"
#include "StandIn/StandInSequencer.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProtoModules.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{
	// The members form one chain: the session holds the access token, the API sends through it to
	// the dev service, and the sync service works through the API and shares Link. SetUp builds
	// the chain in that order and TearDown takes it down from the other end.
	class FMarkerSourceEndToEndTest : public FMarkerTrackFixture
	{
	protected:
		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			// A fatal failure here leaves SetUp early and gtest skips the test body but still runs
			// TearDown, which is why TearDown checks Api and Service before it shuts them down.
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << DevService.GetError();
			// The port is known only once the dev service has started, so the address is put
			// together after Start.
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), FString());
			Api = FZizevaApi::Create(Session);
			Api->Rebase(BaseUrl);
			Service = FZizevaSyncService::CreateForTest(Api, Link, false);
		}

		void TearDown() override
		{
			// The sync service works through the API, so it is shut down and released while the
			// API is still there.
			if (Service.IsValid())
			{
				Service->Shutdown();
			}
			Service.Reset();
			if (Api.IsValid())
			{
				Api->Shutdown();
			}
			// Gives callbacks that are still queued after the two shutdowns a moment to run before
			// the process behind them stops.
			ZizevaTest::PumpFor(0.05);
			DevService.Stop();
			FStandInSequencer::CloseAll();
			FMarkerTrackFixture::TearDown();
		}

		/** A route of the dev service; its JSON answer (empty when there is none). */
		TSharedRef<FJsonObject> Dev(const TCHAR* Verb, const TCHAR* Path, const FString& Body = FString())
		{
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, Verb, Path, Body);
			// A non-fatal check, because gtest's ASSERT macros need a function that returns void
			// and this one returns the parsed answer.
			EXPECT_EQ(Answer.Status, 200) << TCHAR_TO_UTF8(Path);
			return ZizevaDevServiceTest::ParseObject(Answer.Body);
		}

		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedPtr<FZizevaApi> Api;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedPtr<FZizevaSyncService> Service;
	};
}

TEST_F(FMarkerSourceEndToEndTest, TheDevServiceHoldsTheMarkersOfTheTrack)
{
	// The later marker is added first, so the expectations below can't lean on the order of
	// adding.
	UMovieSceneZizevaSection* Second = AddMarker(120000, 240000, TEXT("Reveal"));
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("Opening"));
	AddKey(Second, 168000);
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	const TSharedRef<FZizevaSequencerMarkerSource> Source = MakeShared<FZizevaSequencerMarkerSource>(Sequencer);
	Service->SetMarkerSource(Source);
	Service->SetFrameCapture(ZizevaDevServiceTest::PngHeaderCapture());

	// Link as the link flow does: the service learns the sequence, the track records the project.
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ASSERT_FALSE(ProjectId.IsEmpty());
	// Unset means no answer yet and false means a refusal, so the wait and the result can be
	// checked apart.
	TOptional<bool> Linked;
	Service->LinkProject(ProjectId, Source->GetSequencePath(), Source->GetSequenceGuid(), TEXT("24/1"), FString(),
		[&Linked](bool bOk, FString) { Linked = bOk; });
	ASSERT_TRUE(PumpUntil([&Linked]() { return Linked.IsSet(); }));
	ASSERT_TRUE(Linked.GetValue());
	Track->SetLink(ProjectId, EZizevaSyncTarget::Scenes);

	TOptional<bool> Synced;
	FString Error;
	Service->MarkAllDirty(false, false);
	Service->RunOnce([&Synced, &Error](bool bOk, const FString& InError, const TArray<FGuid>&, const TArray<FGuid>&)
	{
		Synced = bOk;
		Error = InError;
	});
	// The run captures, uploads and syncs before it answers, so it gets a limit of 20 in place of
	// the default.
	ASSERT_TRUE(PumpUntil([&Synced]() { return Synced.IsSet(); }, 20.0));
	EXPECT_TRUE(Synced.GetValue()) << Error;

	// The dev service's link carries the track's sequence GUID, and a scene per marker its id, span and name.
	const TSharedRef<FJsonObject> State = Dev(TEXT("GET"), TEXT("/__dev/state"));
	const TSharedPtr<FJsonObject> Sync = State->GetObjectField(TEXT("sync"));
	const TSharedPtr<FJsonObject> ProjectLink = Sync->GetObjectField(TEXT("links"))->GetObjectField(ProjectId);
	ASSERT_TRUE(ProjectLink.IsValid());
	EXPECT_EQ(ProjectLink->GetStringField(TEXT("sequenceGuid")), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens));
	EXPECT_EQ(ProjectLink->GetStringField(TEXT("sequencePath")), Sequence->GetPathName());

	struct FExpected
	{
		const UMovieSceneZizevaSection* Section;
		int64 Start;
		int64 End;
		const TCHAR* Name;
	};
	// Opening ends at 96000 and Reveal starts at 120000. The gap shows that nextMarkerFrame
	// carries the marker's own end and not the start of the marker after it.
	const FExpected Expected[] = {{First, 0, 96000, TEXT("Opening")}, {Second, 120000, 240000, TEXT("Reveal")}};
	const TSharedPtr<FJsonObject> Scenes = Sync->GetObjectField(TEXT("scenes"));
	// The exact count matters: with two different marker ids each found below, two scenes leave no
	// room for a stray or doubled one.
	ASSERT_EQ(Scenes->Values.Num(), 2);
	for (const FExpected& Marker : Expected)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Marker.Name));
		TSharedPtr<FJsonObject> Found;
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Scenes->Values)
		{
			const TSharedPtr<FJsonObject> Binding = Scene.Value->AsObject()->GetObjectField(TEXT("binding"));
			// Scenes are matched by the marker id in their binding, written in the same hyphenated
			// form, so the keys of the scenes object play no part.
			if (Binding.IsValid() && Binding->GetStringField(TEXT("markerId")) == Marker.Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens))
			{
				Found = Scene.Value->AsObject();
			}
		}
		ASSERT_TRUE(Found.IsValid());
		const TSharedPtr<FJsonObject> Binding = Found->GetObjectField(TEXT("binding"));
		EXPECT_EQ(Found->GetStringField(TEXT("name")), Marker.Name);
		// Frames are compared as decimal text, for example "120000" and "240000" for Reveal.
		EXPECT_EQ(Binding->GetStringField(TEXT("markerFrame")), FString::Printf(TEXT("%lld"), static_cast<long long>(Marker.Start)));
		EXPECT_EQ(Binding->GetStringField(TEXT("nextMarkerFrame")), FString::Printf(TEXT("%lld"), static_cast<long long>(Marker.End)));
		EXPECT_EQ(Binding->GetStringField(TEXT("spanStatus")), TEXT("ok"));
	}
}
