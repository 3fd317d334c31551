// The link routine, the relink and the unlink against the dev service: what is sent, what the track, its link
// tags, the holder and the sync service keep, which toasts show and which page opens.
#include "Link/ZizevaLinkTestSupport.h"

#include "Connect/ZizevaConnectPendingRequests.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaSequenceMetaData.h"

using namespace ZizevaLinkTest;
using ZizevaTest::PumpUntil;

namespace
{
	class FLinkRoutineTest : public FLinkPeerTest
	{
	protected:
		void SetUp() override
		{
			FLinkPeerTest::SetUp();
			Services->SeedMarkers = [this](const FString& Mode) { Seeds.Add(Mode); };
			Services->OnChanged.AddLambda([this]() { ++Changes; });
		}

		FZizevaLinkRequest Request(const FString& ProjectId, EZizevaSyncTarget Target, const FString& SeedMode = TEXT("none"))
		{
			FZizevaLinkRequest Result;
			Result.ProjectId = ProjectId;
			Result.ProjectName = TEXT("Previs");
			Result.SeedMode = SeedMode;
			Result.Target = Target;
			return Result;
		}

		/** Pumps until the holder reported N outcomes. */
		bool WaitForChanges(int32 Count) { return PumpUntil([this, Count]() { return Changes >= Count; }); }

		/** Focuses a new sequence without a marker track in a Sequencer of its own; the sync reads it too. */
		ULevelSequence* FocusSequenceWithoutTrack(const TCHAR* PackageName)
		{
			ULevelSequence* Bare = FStandInLevelSequences::Create(PackageName);
			Sequencer = FStandInSequencer::Open(Bare);
			Services->Sequencer = Sequencer;
			Sync->SetMarkerSource(MakeShared<FZizevaSequencerMarkerSource>(Sequencer));
			return Bare;
		}

		FString SequenceName() const { return Sequence->GetName(); }

		TArray<FString> Seeds;
		int32 Changes = 0;
	};
}

TEST_F(FLinkRoutineTest, AStoryboardLinkLandsAtOnceWithoutARequest)
{
	AddMarker(0, 96000);
	ZizevaLinkFlow::LinkSequence(Services, Request(TEXT("p-board"), EZizevaSyncTarget::Storyboard, TEXT("whole")));

	// Everything has happened before any answer could arrive.
	EXPECT_EQ(Track->GetProjectId(), TEXT("p-board"));
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Storyboard);
	EXPECT_TRUE(Link->IsStoryboard());
	EXPECT_EQ(Link->GetSequenceGuid(), GuidOf(Track));
	EXPECT_EQ(Seeds, TArray<FString>({TEXT("whole")}));
	EXPECT_EQ(Sync->GetUnsyncedCount(), 1);
	EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to Previs."), *SequenceName())), false}}));
	EXPECT_EQ(LaunchedUrls, TArray<FString>({PageOf(TEXT("p-board"))}));
	EXPECT_EQ(Changes, 1);
	EXPECT_FALSE(CalledMethods().Contains(TEXT("LinkProject")));
}

TEST_F(FLinkRoutineTest, AScenesLinkAddsTheTrackAndSendsItsGuidRateAndEngineVersion)
{
	ULevelSequence* Bare = FocusSequenceWithoutTrack(TEXT("/Game/Cine/Seq_Bare"));
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes, TEXT("cuts")));

	// The track exists from the start; its link, the seeding and the page wait for the answer.
	UMovieSceneZizevaTrack* NewTrack = ZizevaTrackEditor::FindZizevaTrack(Bare->GetMovieScene());
	ASSERT_NE(NewTrack, nullptr);
	EXPECT_TRUE(NewTrack->GetSequenceGuid().IsValid());
	EXPECT_TRUE(NewTrack->GetProjectId().IsEmpty());
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_EQ(Services->ProjectName, TEXT("Previs"));
	EXPECT_EQ(Services->AspectRatio, TEXT("16:9"));

	ASSERT_TRUE(WaitForChanges(1));
	const TSharedPtr<FJsonObject> Sent = ServiceLink(ProjectId);
	ASSERT_TRUE(Sent.IsValid());
	EXPECT_EQ(Sent->GetStringField(TEXT("sequenceGuid")), GuidOf(NewTrack));
	EXPECT_EQ(Sent->GetStringField(TEXT("sequencePath")), Bare->GetPathName());
	EXPECT_EQ(Sent->GetStringField(TEXT("displayRate")), TEXT("24/1"));
	EXPECT_EQ(Sent->GetStringField(TEXT("engineVersion")), TEXT("5.6"));
	EXPECT_EQ(NewTrack->GetProjectId(), ProjectId);
	EXPECT_EQ(NewTrack->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	const UZizevaSequenceMetaData* Tags = Bare->FindMetaData<UZizevaSequenceMetaData>();
	ASSERT_NE(Tags, nullptr);
	EXPECT_EQ(Tags->ProjectId, ProjectId);
	EXPECT_EQ(Tags->ProjectName, TEXT("Previs"));
	EXPECT_EQ(Tags->SequenceGuid, GuidOf(NewTrack));
	EXPECT_EQ(Seeds, TArray<FString>({TEXT("cuts")}));
	EXPECT_EQ(Toasts(), std::vector<FToast>({{"Linked Seq_Bare to Previs.", false}}));
	EXPECT_EQ(LaunchedUrls, TArray<FString>({PageOf(ProjectId)}));
	EXPECT_EQ(Changes, 1);
}

TEST_F(FLinkRoutineTest, OnlyAModeOtherThanNoneSeedsAndAnEmptyNameNamesTheProjectById)
{
	struct FCase
	{
		const TCHAR* Mode;
		bool bSeeds;
	};
	const FCase Cases[] = {{TEXT("none"), false}, {TEXT("NONE"), false}, {TEXT(""), false}, {TEXT("Whole"), true}, {TEXT("cuts"), true}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Mode)));
		Seeds.Reset();
		FStandInNotifications::Reset();
		FZizevaLinkRequest Unnamed = Request(TEXT("p-7"), EZizevaSyncTarget::Storyboard, Case.Mode);
		Unnamed.ProjectName.Empty();
		Unnamed.bOpenProjectPage = false;
		ZizevaLinkFlow::LinkSequence(Services, Unnamed);
		EXPECT_EQ(Seeds, Case.bSeeds ? TArray<FString>({Case.Mode}) : TArray<FString>());
		EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to p-7."), *SequenceName())), false}}));
	}
	// No request asked for the page.
	EXPECT_TRUE(LaunchedUrls.IsEmpty());
}

TEST_F(FLinkRoutineTest, NothingHappensWithoutAProjectASyncServiceOrAFocusedSequence)
{
	ZizevaLinkFlow::LinkSequence(Services, Request(FString(), EZizevaSyncTarget::Storyboard));
	ZizevaLinkFlow::LinkSequence(nullptr, Request(TEXT("p-1"), EZizevaSyncTarget::Storyboard));
	const TSharedPtr<FZizevaEditorServices> NoSync = MakeShared<FZizevaEditorServices>(*Services);
	NoSync->Sync.Reset();
	ZizevaLinkFlow::LinkSequence(NoSync, Request(TEXT("p-1"), EZizevaSyncTarget::Storyboard));
	const TSharedPtr<FZizevaEditorServices> NoSequencer = MakeShared<FZizevaEditorServices>(*Services);
	NoSequencer->Sequencer.Reset();
	ZizevaLinkFlow::LinkSequence(NoSequencer, Request(TEXT("p-1"), EZizevaSyncTarget::Storyboard));

	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_FALSE(Link->IsLinked());
	EXPECT_TRUE(Toasts().empty());
	EXPECT_EQ(Changes, 0);
	EXPECT_EQ(Services->ProjectName, FString());
}

TEST_F(FLinkRoutineTest, AnAnswerForATrackThatLostItsGuidLinksNothing)
{
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes, TEXT("cuts")));
	Track->RegenerateSequenceGuid();

	ASSERT_TRUE(WaitForChanges(1));
	EXPECT_EQ(Toasts(), std::vector<FToast>({{"The sequence went away before the link landed. Open it and link it again.", true}}));
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_TRUE(LaunchedUrls.IsEmpty());
}

TEST_F(FLinkRoutineTest, AnAnswerWhileAnotherSequenceIsFocusedLinksWithoutSeedingOrResending)
{
	AddMarker(0, 96000);
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes, TEXT("cuts")));
	FocusSequenceWithoutTrack(TEXT("/Game/Cine/Seq_Other"));

	ASSERT_TRUE(WaitForChanges(1));
	EXPECT_EQ(Track->GetProjectId(), ProjectId);
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_EQ(Sync->GetUnsyncedCount(), 0);
	EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to Previs."), *SequenceName())), false}}));
}

TEST_F(FLinkRoutineTest, ARefusedLinkChangesNoTrackButKeepsTheRequestedNameAndAspect)
{
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ScriptFailure(TEXT("zizeva.unreal.v1.SequencerSyncService/LinkProject"), TEXT("failed_precondition"), TEXT("LINK_EXISTS"));
	FZizevaLinkRequest Wide = Request(ProjectId, EZizevaSyncTarget::Scenes, TEXT("cuts"));
	Wide.AspectRatio = TEXT("21:9");
	ZizevaLinkFlow::LinkSequence(Services, Wide);

	ASSERT_TRUE(WaitForChanges(1));
	EXPECT_EQ(Toasts(), std::vector<FToast>({{"Link failed: This project is already linked to another sequence.", true}}));
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_TRUE(LaunchedUrls.IsEmpty());
	EXPECT_EQ(Services->ProjectName, TEXT("Previs"));
	EXPECT_EQ(Services->AspectRatio, TEXT("21:9"));
}

TEST_F(FLinkRoutineTest, ARelinkKeepsProjectAndTargetSendsANewGuidAndNeverSeeds)
{
	// The track carries a link the service no longer holds; the holder still knows the project's name.
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	Track->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
	const FString OldGuid = GuidOf(Track);
	Services->ProjectName = TEXT("Previs");
	Services->ProjectNameId = ProjectId.ToUpper();
	Services->AspectRatio = TEXT("4:3");

	ZizevaLinkFlow::Relink(Services);
	ASSERT_TRUE(WaitForChanges(1));

	EXPECT_NE(GuidOf(Track), OldGuid);
	const TSharedPtr<FJsonObject> Sent = ServiceLink(ProjectId);
	ASSERT_TRUE(Sent.IsValid());
	EXPECT_EQ(Sent->GetStringField(TEXT("sequenceGuid")), GuidOf(Track));
	EXPECT_EQ(Track->GetProjectId(), ProjectId);
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_EQ(Services->AspectRatio, TEXT("4:3"));
	EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to Previs."), *SequenceName())), false}}));
	EXPECT_EQ(LaunchedUrls, TArray<FString>({PageOf(ProjectId)}));

	// A storyboard link stays a storyboard link, without a request; another project's name is not used.
	FStandInNotifications::Reset();
	Track->SetLink(TEXT("p-board"), EZizevaSyncTarget::Storyboard);
	const FString BoardGuid = GuidOf(Track);
	ZizevaLinkFlow::Relink(Services);
	EXPECT_NE(GuidOf(Track), BoardGuid);
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Storyboard);
	EXPECT_EQ(Link->GetSequenceGuid(), GuidOf(Track));
	EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to p-board."), *SequenceName())), false}}));
	EXPECT_TRUE(Seeds.IsEmpty());
}

TEST_F(FLinkRoutineTest, ARelinkNeedsALinkedFocusedTrack)
{
	const FString OldGuid = GuidOf(Track);
	ZizevaLinkFlow::Relink(Services);
	EXPECT_EQ(GuidOf(Track), OldGuid);
	EXPECT_EQ(Changes, 0);
	EXPECT_TRUE(Toasts().empty());
}

TEST_F(FLinkRoutineTest, UnlinkingAsksFirstAndAStoryboardUnlinkNeedsNoNetwork)
{
	ZizevaLinkFlow::LinkSequence(Services, Request(TEXT("p-board"), EZizevaSyncTarget::Storyboard));
	FStandInNotifications::Reset();
	Changes = 0;

	// No keeps everything as it was.
	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::No; });
	ZizevaLinkFlow::ConfirmAndUnlink(Services);
	ASSERT_EQ(FStandInMessageDialog::GetQuestions().Num(), 1);
	EXPECT_EQ(FStandInMessageDialog::GetQuestions()[0].MessageType, EAppMsgType::YesNo);
	EXPECT_EQ(MessageBoxes(), std::vector<std::string>({"Unlink this sequence from Zizeva? Scenes stay in Zizeva."}));
	EXPECT_EQ(Track->GetProjectId(), TEXT("p-board"));
	EXPECT_EQ(Changes, 0);

	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::Yes; });
	ZizevaLinkFlow::ConfirmAndUnlink(Services);
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	EXPECT_FALSE(Link->IsLinked());
	EXPECT_EQ(Toasts(), std::vector<FToast>({{"Unlinked from Zizeva.", false}}));
	EXPECT_EQ(Changes, 1);
	EXPECT_TRUE(CalledMethods().IsEmpty());
}

TEST_F(FLinkRoutineTest, AFailedUnlinkLeavesTheTrackAsItWas)
{
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes));
	ASSERT_TRUE(WaitForChanges(1));
	const FDateTime LinkedAt = Track->GetLinkedAt();
	const FString Guid = GuidOf(Track);
	FStandInNotifications::Reset();

	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::Yes; });
	ScriptFailure(TEXT("zizeva.unreal.v1.SequencerSyncService/UnlinkProject"), TEXT("permission_denied"), TEXT(""));
	ZizevaLinkFlow::ConfirmAndUnlink(Services);
	ASSERT_TRUE(WaitForChanges(2));

	EXPECT_EQ(Toasts(), std::vector<FToast>({{"Unlink failed: scripted permission_denied", true}}));
	EXPECT_EQ(Track->GetProjectId(), ProjectId);
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Track->GetLinkedAt(), LinkedAt);
	EXPECT_EQ(GuidOf(Track), Guid);
	EXPECT_TRUE(ServiceLink(ProjectId).IsValid());

	// Answered: the service drops the link and the track lets it go.
	ZizevaLinkFlow::ConfirmAndUnlink(Services);
	ASSERT_TRUE(WaitForChanges(3));
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_FALSE(ServiceLink(ProjectId).IsValid());
}

namespace
{
	/** What the dev service does with the first unlink (and link states), and what the editor then shows. */
	struct FUnlinkCase
	{
		const TCHAR* Name;
		/** Scripts of the dev service, each a /__dev/script body. */
		std::vector<const TCHAR*> Scripts;
		/** The unlink's toast, and whether the track and the service still hold the link after it. */
		const char* Toast;
		bool bFailure;
		bool bTrackLinked;
		bool bServiceLinked;
		/** The unlink calls the service received; -1 leaves them uncounted. */
		int32 Unlinks;
	};
}

// An unlink without the service's word leaves the link as it is until the service's link state says either; the
// service's word that it no longer links the sequence completes an unlink, and the service too busy is ridden out.
TEST_F(FLinkRoutineTest, AnUnlinkWithoutTheServicesWordAsksTheServiceBeforeItSaysEither)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::Yes; });
	const char* const Unconfirmed =
		"Zizeva did not confirm the unlink (client deadline exceeded). The sequence stays linked; unlink it again to finish.";
	const char* const BusyUnconfirmed = "Zizeva did not confirm the unlink (shedding). The sequence stays linked; unlink it again to finish.";
	const FUnlinkCase Cases[] = {
		// Carried out at once, its answer past the deadline: the link state shows it gone.
		{TEXT("answered late"), {TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"answerDelayMs\": 120000}")},
			"Unlinked from Zizeva.", false, false, false, 1},
		// Held past the deadline: the service still links it when asked, and the unlink goes again.
		{TEXT("held"), {TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"holdMs\": 120000}")},
			"Unlinked from Zizeva.", false, false, false, 2},
		{TEXT("refused as no longer linked"),
			{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"fail\": {\"code\": \"failed_precondition\", \"reason\": \"PROJECT_NOT_LINKED\"}}")},
			"Unlinked from Zizeva.", false, false, true, 1},
		{TEXT("busy twice"),
			{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"times\": 2, \"fail\": {\"code\": \"resource_exhausted\"}}")},
			"Unlinked from Zizeva.", false, false, false, 3},
		// Carried out, its answer lost and the link state unreadable: said as not confirmed, the link kept.
		{TEXT("no word at all"),
			{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"answerDelayMs\": 120000}"),
				TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/GetLinkState\", \"times\": 1000, \"fail\": {\"code\": \"internal\"}}")},
			Unconfirmed, true, true, false, 1},
		// Carried out and answered unknown, then too busy for every later send and every look at the link state: one of
		// its sends may have been carried out, so it is not said to have failed, nor the link to be there.
		{TEXT("carried out without its word, then busy all its time"),
			{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"failAfter\": true, \"fail\": {\"code\": \"unknown\", \"message\": \"scripted unknown\"}}"),
				TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"queue\": true, \"times\": 1000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}"),
				TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/GetLinkState\", \"times\": 1000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}")},
			BusyUnconfirmed, true, true, false, -1},
		// Too busy for every send of the unlink's time: nothing was carried out, and it says so.
		{TEXT("busy all its time"),
			{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"times\": 1000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}")},
			"Unlink failed: shedding", true, true, true, -1},
	};
	for (const FUnlinkCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Name)));
		const auto ClearScripts = [this]()
		{
			Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/GetLinkState\", \"times\": 0}"));
			Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"times\": 0}"));
		};
		ClearScripts();
		const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
		ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes));
		ASSERT_TRUE(WaitForChanges(Changes + 1));
		ASSERT_EQ(Track->GetProjectId(), ProjectId);
		FStandInNotifications::Reset();
		const int32 UnlinksBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UnlinkProject"));
		for (const TCHAR* Script : Case.Scripts)
		{
			Dev(TEXT("POST"), TEXT("/__dev/script"), Script);
		}

		const int32 Before = Changes;
		ZizevaLinkFlow::ConfirmAndUnlink(Services);
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this, Before]() { return Changes > Before; }, FZizevaSyncService::UnlinkSeconds + 5.0, 0.05));

		EXPECT_EQ(Toasts(), std::vector<FToast>({{Case.Toast, Case.bFailure}}));
		EXPECT_EQ(!Track->GetProjectId().IsEmpty(), Case.bTrackLinked);
		EXPECT_EQ(Link->IsLinked(), Case.bTrackLinked);
		EXPECT_EQ(ServiceLink(ProjectId).IsValid(), Case.bServiceLinked);
		if (Case.Unlinks >= 0)
		{
			EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UnlinkProject")) - UnlinksBefore, Case.Unlinks);
		}
		const bool bUnconfirmed = Case.Toast == Unconfirmed || Case.Toast == BusyUnconfirmed;
		EXPECT_EQ(Sync->GetLastErrorCode() == FZizevaSyncService::UnlinkUnconfirmedCode, bUnconfirmed);
		if (bUnconfirmed)
		{
			// Unlinking again finds the link gone on the service, which completes it.
			ClearScripts();
			FStandInNotifications::Reset();
			ZizevaLinkFlow::ConfirmAndUnlink(Services);
			ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this, Before]() { return Changes > Before + 1; }, FZizevaSyncService::UnlinkSeconds + 5.0, 0.05));
			EXPECT_EQ(Toasts(), std::vector<FToast>({{"Unlinked from Zizeva.", false}}));
			EXPECT_TRUE(Track->GetProjectId().IsEmpty());
			EXPECT_FALSE(Link->IsLinked());
		}
	}
}

// A link whose answer is lost is read back from the service's link state: made, it links the track; not made, it fails.
TEST_F(FLinkRoutineTest, ALinkWhoseAnswerIsLostIsReadBackFromTheLinkState)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	struct FCase
	{
		const TCHAR* Script;
		bool bLinked;
	};
	const FCase Cases[] = {
		{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/LinkProject\", \"answerDelayMs\": 120000}"), true},
		{TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/LinkProject\", \"holdMs\": 120000}"), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Script)));
		Track->ClearLink();
		FStandInNotifications::Reset();
		const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
		Dev(TEXT("POST"), TEXT("/__dev/script"), Case.Script);
		const int32 Before = Changes;
		ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes));
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this, Before]() { return Changes > Before; }, FZizevaApi::DefaultDeadline().GetTotalSeconds() + 35.0, 0.05));

		EXPECT_EQ(Toasts(), Case.bLinked ? std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to Previs."), *SequenceName())), false}})
										 : std::vector<FToast>({{"Link failed: client deadline exceeded", true}}));
		EXPECT_EQ(Track->GetProjectId(), Case.bLinked ? ProjectId : FString());
		EXPECT_EQ(Link->IsLinked() && Link->GetProjectId() == ProjectId, Case.bLinked);
		if (Case.bLinked)
		{
			EXPECT_FALSE(Link->GetSequenceId().IsEmpty());
		}
	}
}

// A link or unlink that the service carries out after the editor's wait for it has ended is read from the link state
// once the call can no longer land, and the editor then says and shows what the service holds. The service holds the
// call while the editor's time runs, then carries it out, within the time the editor allows a call to land. The
// editor's time runs only while the service holds what the editor sent: each request and answer between goes in real
// time with the editor's clock standing still, as the editor's own clock would hardly move meanwhile.
TEST_F(FLinkRoutineTest, ALinkOrUnlinkTheServiceCarriesOutLateIsKnownOnceItCanNoLongerLand)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion&) { return EAppReturnType::Yes; });
	// Longer than the editor's steps through its own time take on a busy machine.
	const int32 HeldMs = int32(ZizevaTest::WorkSeconds(8.0) * 1000.0);
	const double Deadline = FZizevaApi::DefaultDeadline().GetTotalSeconds();
	// What the dev service holds and has not carried out and answered yet.
	const auto HeldCalls = [this]() { return Dev(TEXT("GET"), TEXT("/__dev/busy"))->GetArrayField(TEXT("calls")).Num(); };
	// The editor's clock runs until it begins a call (its time for a call to land is up, its pause is over).
	const auto CallBegins = [](double MaxSeconds)
	{
		return ZizevaTest::StepVirtualUntil([]() { return FConnectPendingRequests::NumPendingCalls() > 0; }, MaxSeconds, 0.1);
	};
	// Every call of the editor's has ended, its answer (or its cancel) taken, in real time.
	const auto CallsEnded = []() { return PumpUntil([]() { return FConnectPendingRequests::NumPendingCalls() == 0; }, 20.0); };
	const auto Unlinks = [this]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("UnlinkProject")); };

	// The link: held by the service past its deadline; the link state read as it ends shows no link.
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/LinkProject\", \"holdMs\": %d}"), HeldMs));
	int32 Before = Changes;
	ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes));
	ASSERT_TRUE(PumpUntil([&HeldCalls]() { return HeldCalls() == 1; })) << "the service never took the link";
	ZizevaTest::StepVirtual(Deadline + 0.5, 0.5);
	ASSERT_TRUE(CallsEnded()) << "the link and the link state read after it";
	ASSERT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("GetLinkState")), 1);
	ASSERT_FALSE(ServiceLink(ProjectId).IsValid()) << "the service linked before the editor's first look";
	EXPECT_EQ(Changes, Before);
	// The service links it now, while the link may still land.
	ASSERT_TRUE(PumpUntil([&HeldCalls]() { return HeldCalls() == 0; }, 20.0));
	ASSERT_TRUE(ServiceLink(ProjectId).IsValid());
	ASSERT_TRUE(CallBegins(FConnectCallCore::MayLandWithinSeconds)) << "no second look at the link state";
	ASSERT_TRUE(CallsEnded());
	EXPECT_EQ(Changes, Before + 1);
	EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to Previs."), *SequenceName())), false}}));
	EXPECT_EQ(Track->GetProjectId(), ProjectId);
	EXPECT_TRUE(Link->IsLinked() && Link->GetProjectId() == ProjectId);

	// The unlink: the first held past its deadline and then refused, so that it is never carried out; the next, sent
	// after the link state shows the link still there, held past the unlink's own time and then carried out.
	FStandInNotifications::Reset();
	Dev(TEXT("POST"), TEXT("/__dev/script"),
		FString::Printf(TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"holdMs\": %d, \"fail\": {\"code\": \"aborted\"}}"), HeldMs));
	Dev(TEXT("POST"), TEXT("/__dev/script"),
		FString::Printf(TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/UnlinkProject\", \"holdMs\": %d, \"times\": 1000, \"queue\": true}"), HeldMs));
	const int32 UnlinksBefore = Unlinks();
	Before = Changes;
	const double UnlinkedAt = FPlatformTime::Seconds();
	ZizevaLinkFlow::ConfirmAndUnlink(Services);
	ASSERT_TRUE(PumpUntil([&Unlinks, UnlinksBefore]() { return Unlinks() == UnlinksBefore + 1; })) << "the service never took the unlink";
	ZizevaTest::StepVirtual(Deadline + 0.5, 0.5);
	ASSERT_TRUE(CallsEnded()) << "the first unlink and the link state read after it";
	ASSERT_TRUE(CallBegins(10.0)) << "no second unlink";
	ASSERT_TRUE(PumpUntil([&Unlinks, UnlinksBefore]() { return Unlinks() == UnlinksBefore + 2; })) << "the service never took the second unlink";
	// The rest of the unlink's time, and a little more; its last call ends meanwhile.
	ZizevaTest::StepVirtual(UnlinkedAt + FZizevaSyncService::UnlinkSeconds + 2.0 - FPlatformTime::Seconds(), 0.5);
	ASSERT_TRUE(CallsEnded()) << "the second unlink";
	ASSERT_TRUE(ServiceLink(ProjectId).IsValid()) << "the service unlinked within the unlink's time";
	EXPECT_EQ(Changes, Before) << Str(Sync->GetLastError());
	// The service carries the second unlink out now.
	ASSERT_TRUE(PumpUntil([&HeldCalls]() { return HeldCalls() == 0; }, 20.0));
	ASSERT_FALSE(ServiceLink(ProjectId).IsValid());
	ASSERT_TRUE(CallBegins(FConnectCallCore::MayLandWithinSeconds)) << "no last look at the link state";
	ASSERT_TRUE(CallsEnded());
	EXPECT_EQ(Changes, Before + 1);
	EXPECT_EQ(Toasts(), std::vector<FToast>({{"Unlinked from Zizeva.", false}}));
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_FALSE(Link->IsLinked());
	EXPECT_EQ(Unlinks(), UnlinksBefore + 2);
}

// A link the service carries out late is read from the link state as the user who linked it, though that user signed
// out meanwhile: the sequence shows the link the service holds.
TEST_F(FLinkRoutineTest, ALinkTheServiceCarriesOutLateIsKnownThoughItsUserSignedOut)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	const int32 HeldMs = int32(ZizevaTest::WorkSeconds(8.0) * 1000.0);
	const double Deadline = FZizevaApi::DefaultDeadline().GetTotalSeconds();
	const auto HeldCalls = [this]() { return Dev(TEXT("GET"), TEXT("/__dev/busy"))->GetArrayField(TEXT("calls")).Num(); };
	const auto CallsEnded = []() { return PumpUntil([]() { return FConnectPendingRequests::NumPendingCalls() == 0; }, 20.0); };

	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"zizeva.unreal.v1.SequencerSyncService/LinkProject\", \"holdMs\": %d}"), HeldMs));
	ZizevaLinkFlow::LinkSequence(Services, Request(ProjectId, EZizevaSyncTarget::Scenes));
	ASSERT_TRUE(PumpUntil([&HeldCalls]() { return HeldCalls() == 1; })) << "the service never took the link";
	ZizevaTest::StepVirtual(Deadline + 0.5, 0.5);
	ASSERT_TRUE(CallsEnded()) << "the link and the link state read after it";
	ASSERT_FALSE(ServiceLink(ProjectId).IsValid()) << "the service linked before the editor's first look";

	Session->SignOut();
	ASSERT_TRUE(PumpUntil([&HeldCalls]() { return HeldCalls() == 0; }, 20.0));
	ASSERT_TRUE(ServiceLink(ProjectId).IsValid());
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return FConnectPendingRequests::NumPendingCalls() > 0; }, FConnectCallCore::MayLandWithinSeconds, 0.1))
		<< "no second look at the link state";
	ASSERT_TRUE(CallsEnded());
	EXPECT_EQ(Track->GetProjectId(), ProjectId);
	EXPECT_TRUE(Link->IsLinked() && Link->GetProjectId() == ProjectId) << "the sequence shows no link, but the service links it";
	EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("GetLinkState")), 2);
}
