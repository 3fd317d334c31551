// The sequence switcher's scene fetch against the dev service: the services the editor module composes,
// signed in with an API key, two level sequences linked to projects of the service whose markers it bound to
// scenes. Each popup asks once per sequence; nothing is asked while a request is in flight or when signed
// out; a new user empties the cache and an old reply is dropped; failures keep what was loaded.
#include "Toolbars/ZizevaSequenceSwitcherTestSupport.h"

#include "Dom/JsonObject.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaNodePeer.h"
#include "ZizevaTestPump.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

using namespace ZizevaSwitcherTest;
using ZizevaTest::PumpUntil;

namespace
{
	const char* const DevApiKey = "zzv_dev_switcher_0123456789abcdef";
	const TCHAR* const GetLinkStateMethod = TEXT("zizeva.unreal.v1.SequencerSyncService/GetLinkState");

	class FZizevaSequenceSwitcherServiceTest : public FSwitcherFixture
	{
	protected:
		FZizevaSequenceSwitcherServiceTest()
			: FSwitcherFixture(TEXT("http://127.0.0.1:9"), DevApiKey)
		{
		}

		void SetUp() override
		{
			FSwitcherFixture::SetUp();
			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET, "--api-key", DevApiKey})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			Environment.Set(BaseUrl, TEXT("http://127.0.0.1:9/issuer"));
			StartModule();
			ASSERT_TRUE(PumpUntil([this]() { return Services->Session->HasTokens(); }, 20.0));
			Services->UserId = TEXT("user-a");

			Intro = MakeLinked(TEXT("/Game/Cine/Seq_Intro"), TEXT("pending"));
			Finale = MakeLinked(TEXT("/Game/Cine/Seq_Finale"), TEXT("pending"));
			IntroProject = LinkOnService(Intro, TEXT("Trailer"), {TEXT("Dawn"), TEXT("Wolf chase")});
			FinaleProject = LinkOnService(Finale, TEXT("Teaser"), {TEXT("Reveal")});
		}

		void TearDown() override
		{
			FSwitcherFixture::TearDown();
			DevService.Stop();
		}

		/**
		 * Links the sequence to a new project of the service and sends one marker per name (4 s apart at
		 * 24000 ticks a second), which the service binds to new scenes; then links the track. The project id.
		 */
		FString LinkOnService(ULevelSequence* Of, const TCHAR* ProjectName, const TArray<const TCHAR*>& MarkerNames)
		{
			const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Services->Api, ProjectName);
			EXPECT_FALSE(ProjectId.IsEmpty());
			FZizevaUnrealV1LinkProjectRequest Link;
			Link.ProjectId = ProjectId;
			Link.SequencePath = Of->GetPathName();
			Link.SequenceGuid = GuidOf(Of);
			Link.DisplayRate = TEXT("24/1");
			TOptional<int32> Version;
			Services->Api->Sync()->LinkProject(Link, [&Version](const TProtoResult<FZizevaUnrealV1LinkProjectResponse>& Result)
				{
					Version = Result.bOk ? Result.Value().Version : -1;
				});
			EXPECT_TRUE(PumpUntil([&Version]() { return Version.IsSet(); }));

			FZizevaUnrealV1SyncMarkersRequest Sync;
			Sync.ProjectId = ProjectId;
			Sync.SequenceGuid = GuidOf(Of);
			Sync.TickResolution = TEXT("24000/1");
			Sync.BaseVersion = Version.Get(-1);
			Sync.EndFrame = 96000 * MarkerNames.Num();
			for (int32 Index = 0; Index < MarkerNames.Num(); ++Index)
			{
				FZizevaUnrealV1Marker& Marker = Sync.Markers.AddDefaulted_GetRef();
				Marker.MarkerId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
				Marker.Frame = 96000 * Index;
				Marker.Name = MarkerNames[Index];
			}
			TOptional<bool> Synced;
			Services->Api->Sync()->SyncMarkers(Sync, [&Synced](const TProtoResult<FZizevaUnrealV1SyncMarkersResponse>& Result) { Synced = Result.bOk; });
			EXPECT_TRUE(PumpUntil([&Synced]() { return Synced.IsSet(); }));
			EXPECT_TRUE(Synced.Get(false));

			UMovieSceneZizevaTrack* OfTrack = ZizevaTrackEditor::FindZizevaTrack(Of->GetMovieScene());
			OfTrack->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
			ZizevaSequenceIndex::MirrorLink(OfTrack, FString(), ProjectName);
			return ProjectId;
		}

		/** GetLinkState calls the service received so far. */
		int32 SceneRequests()
		{
			return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("GetLinkState"));
		}

		/** The next Times scene requests wait DelayMs and, with a message, fail as unavailable. */
		void ScriptSceneRequests(int32 Times, int32 DelayMs, const TCHAR* FailMessage = nullptr)
		{
			const FString Fail = FailMessage ? FString::Printf(TEXT(", \"fail\": {\"code\": \"unavailable\", \"message\": \"%s\"}"), FailMessage) : FString();
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
				FString::Printf(TEXT("{\"method\": \"%s\", \"times\": %d, \"delayMs\": %d%s}"), GetLinkStateMethod, Times, DelayMs, *Fail));
			EXPECT_EQ(Answer.Status, 200) << Str(Answer.Body);
		}

		static bool AnyLoading()
		{
			for (const TPair<FString, FZizevaSwitcherSceneState>& State : FZizevaSwitcherSceneCache::Get().States)
			{
				if (State.Value.bLoading)
				{
					return true;
				}
			}
			return false;
		}

		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		ULevelSequence* Intro = nullptr;
		ULevelSequence* Finale = nullptr;
		FString IntroProject;
		FString FinaleProject;
	};
}

TEST_F(FZizevaSequenceSwitcherServiceTest, EachPopupAsksOncePerSequenceAndNeverWhileARequestIsInFlightOrSignedOut)
{
	ScriptSceneRequests(2, 800);
	const TSharedPtr<SZizevaSequenceSwitcher> First = OpenSwitcher();
	ASSERT_TRUE(First.IsValid());
	EXPECT_EQ(Describe(First->GetRows()), std::vector<std::string>({"Seq_Finale", "Seq_Intro"})) << "sorted by project name: Teaser, Trailer";
	EXPECT_EQ(Str(First->ScenesStatusText()), "Loading scenes…");
	ASSERT_TRUE(PumpUntil([this]() { return SceneRequests() == 2; }));

	// A second popup while both requests are in flight asks nothing.
	const TSharedPtr<SZizevaSequenceSwitcher> Second = OpenSwitcher();
	ASSERT_TRUE(Second.IsValid());
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	EXPECT_EQ(SceneRequests(), 2);

	// The replies reach every open popup at once, in position order with their times.
	Settle(First);
	EXPECT_EQ(Describe(First->GetRows()), std::vector<std::string>({"Seq_Finale (1)", "Seq_Intro (2)"}));
	EXPECT_EQ(Str(First->ScenesStatusText()), "");
	Type(Second, TEXT("trailer scene"));
	ASSERT_EQ(Second->GetRows().Num(), 3);
	EXPECT_EQ(Describe(*Second->GetRows()[0]), "Seq_Intro");
	EXPECT_EQ(Second->GetRows()[1]->Scene.Name, "Dawn");
	EXPECT_EQ(Second->GetRows()[1]->Scene.Number, 1);
	EXPECT_NEAR(Second->GetRows()[2]->Scene.StartSeconds, 4.0, 0.0001);
	EXPECT_NEAR(Second->GetRows()[2]->Scene.LengthSeconds, 4.0, 0.0001);
	EXPECT_EQ(Second->GetRows()[2]->Scene.Name, "Wolf chase");

	// A later popup asks again; the loaded lists stay in use meanwhile.
	FSlateApplication::Get().DismissAllMenus();
	ScriptSceneRequests(2, 800);
	const TSharedPtr<SZizevaSequenceSwitcher> Third = OpenSwitcher();
	ASSERT_TRUE(Third.IsValid());
	EXPECT_EQ(Describe(Third->GetRows()), std::vector<std::string>({"Seq_Finale (1)", "Seq_Intro (2)"}));
	EXPECT_EQ(Str(Third->ScenesStatusText()), "") << "a refresh is not a first load";
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	EXPECT_EQ(SceneRequests(), 4);

	// Signed out: nothing is asked and no scene list is used.
	FSlateApplication::Get().DismissAllMenus();
	Services->Session->SignOut();
	const TSharedPtr<SZizevaSequenceSwitcher> SignedOut = OpenSwitcher();
	ASSERT_TRUE(SignedOut.IsValid());
	EXPECT_EQ(Describe(SignedOut->GetRows()), std::vector<std::string>({"Seq_Finale", "Seq_Intro"}));
	EXPECT_EQ(Str(SignedOut->ScenesStatusText()), "Scenes unavailable");
	ZizevaTest::PumpFor(0.3);
	EXPECT_EQ(SceneRequests(), 4);
}

TEST_F(FZizevaSequenceSwitcherServiceTest, ANewUserEmptiesTheCacheAndRepliesOfThePreviousUserAreDropped)
{
	const TSharedPtr<SZizevaSequenceSwitcher> Loaded = OpenSwitcher();
	ASSERT_TRUE(Loaded.IsValid());
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	FSlateApplication::Get().DismissAllMenus();

	// The previous user's requests are slow and would fail; the new user's answer at once.
	ScriptSceneRequests(2, 1500, TEXT("stale reply"));
	const TSharedPtr<SZizevaSequenceSwitcher> Old = OpenSwitcher();
	ASSERT_TRUE(PumpUntil([this]() { return SceneRequests() == 4; }));
	FSlateApplication::Get().DismissAllMenus();

	int32 Broadcasts = 0;
	const FDelegateHandle Counter = FZizevaSwitcherSceneCache::Get().OnChanged.AddLambda([&Broadcasts]() { ++Broadcasts; });
	Services->UserId = TEXT("USER-B");
	const TSharedPtr<SZizevaSequenceSwitcher> New = OpenSwitcher();
	ASSERT_TRUE(New.IsValid());
	EXPECT_EQ(FZizevaSwitcherSceneCache::Get().Owner, "USER-B");
	EXPECT_EQ(Describe(New->GetRows()), std::vector<std::string>({"Seq_Finale", "Seq_Intro"})) << "the previous user's lists are gone";
	EXPECT_EQ(Str(New->ScenesStatusText()), "Loading scenes…");
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	EXPECT_EQ(Broadcasts, 2);

	// The stale replies arrive later and change nothing.
	ZizevaTest::PumpFor(2.0);
	EXPECT_EQ(Broadcasts, 2);
	for (const TPair<FString, FZizevaSwitcherSceneState>& State : FZizevaSwitcherSceneCache::Get().States)
	{
		EXPECT_TRUE(State.Value.bLoaded);
		EXPECT_EQ(State.Value.Error, "");
	}
	Settle(New);
	EXPECT_EQ(Describe(New->GetRows()), std::vector<std::string>({"Seq_Finale (1)", "Seq_Intro (2)"}));
	FZizevaSwitcherSceneCache::Get().OnChanged.Remove(Counter);
}

TEST_F(FZizevaSequenceSwitcherServiceTest, AFailedFetchShowsItsErrorAndKeepsAListLoadedBefore)
{
	// The first request (the Teaser sequence, first in the list) fails before any success.
	ScriptSceneRequests(1, 0, TEXT("scenes are down"));
	const TSharedPtr<SZizevaSequenceSwitcher> First = OpenSwitcher();
	ASSERT_TRUE(First.IsValid());
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	Settle(First);
	EXPECT_EQ(Describe(First->GetRows()), std::vector<std::string>({"Seq_Finale", "Seq_Intro (2)"}));
	EXPECT_EQ(Str(First->ScenesStatusText()), "Scenes unavailable");
	EXPECT_EQ(Str(First->ScenesSignInTip()), "scenes are down");
	const TSharedPtr<SWidget> Status = FStandInSlate::FindWidgetByText(First.ToSharedRef(), TEXT("Scenes unavailable"));
	ASSERT_TRUE(Status.IsValid());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Status.ToSharedRef())), "scenes are down");
	FSlateApplication::Get().DismissAllMenus();

	// Now every refresh fails: the lists loaded before stay, and the status line says nothing about it.
	const TSharedPtr<SZizevaSequenceSwitcher> Second = OpenSwitcher();
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	FSlateApplication::Get().DismissAllMenus();
	ScriptSceneRequests(2, 0, TEXT("scenes are down"));
	const TSharedPtr<SZizevaSequenceSwitcher> Third = OpenSwitcher();
	ASSERT_TRUE(Third.IsValid());
	ASSERT_TRUE(PumpUntil([]() { return !AnyLoading(); }, 20.0));
	for (const TPair<FString, FZizevaSwitcherSceneState>& State : FZizevaSwitcherSceneCache::Get().States)
	{
		EXPECT_EQ(State.Value.Error, "scenes are down");
		EXPECT_TRUE(State.Value.bLoaded);
	}
	Type(Third, TEXT("wolf"));
	ASSERT_EQ(Third->GetRows().Num(), 2);
	EXPECT_EQ(Third->GetRows()[1]->Scene.Name, "Wolf chase");
	EXPECT_EQ(Str(Third->ScenesStatusText()), "");
	EXPECT_EQ(Str(Third->ScenesSignInTip()), "");
	EXPECT_TRUE(FStandInNotifications::GetAllToasts().IsEmpty()) << "fetch problems show no toast";
}
