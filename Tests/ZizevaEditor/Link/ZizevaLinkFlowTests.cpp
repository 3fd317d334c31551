// The link flow's gates and sync actions on a services holder made by hand: the focused marker track, the
// sign-in, link, lease and sync gates, the recapture functions and the texts they show.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaSequenceLeaseTestSupport.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

using namespace ZizevaMarkerTest;

namespace
{
	// Texts are compared as std::string, which the test framework prints readably when a
	// comparison fails.
	std::string Str(const FText& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text.ToString()));
	}

	/** A toast as a test reads it: its text and whether it reports a failure. */
	struct FToast
	{
		std::string Text;
		bool bFailure = false;
		// EXPECT_EQ on vectors of toasts needs this comparison.
		bool operator==(const FToast& Other) const { return Text == Other.Text && bFailure == Other.bFailure; }
	};

	// The test framework finds this function through the namespace of FToast and uses it to print
	// a toast in a failure message.
	void PrintTo(const FToast& Toast, std::ostream* Stream)
	{
		*Stream << (Toast.bFailure ? "failure: " : "success: ") << Toast.Text;
	}

	/** The toasts shown since the last reset, oldest first. */
	std::vector<FToast> Toasts()
	{
		std::vector<FToast> Result;
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			// Any state other than CS_Fail is read as a success.
			Result.push_back({Str(FStandInNotifications::GetText(Toast)), Toast->GetCompletionState() == SNotificationItem::CS_Fail});
		}
		return Result;
	}

	class FLinkFlowTrackTest : public FMarkerTrackFixture
	{
	protected:
		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			FMarkerTrackFixture::TearDown();
		}

		// Starts as an empty holder. Tests fill in only the members they need, so a missing
		// Sequencer, session or sync service can be tested too.
		TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	};

	/**
	 * A holder as the editor module fills it, without a service: a session, the link record, a sync service
	 * that reads the fixture's sequence through Sequencer and captures through the test, and, when a test asks,
	 * a sequence lease whose claim another editor holds. Toasts are shown.
	 */
	class FLinkFlowGateTest : public FLinkFlowTrackTest
	{
	protected:
		void SetUp() override
		{
			FLinkFlowTrackTest::SetUp();
			FStandInSlate::Initialize();
			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			// The preferences are the class default object, shared by the whole process. The old
			// value is kept here and put back in TearDown, so other tests do not see the change.
			SavedShowToasts = Prefs->bShowToasts;
			Prefs->bShowToasts = true;
			Sequencer = FStandInSequencer::Open(Sequence);
			Services->Sequencer = Sequencer;
			Services->Session = Session;
			Services->Link = Link;
			Services->Sync = Sync;
			Sync->SetMarkerSource(MakeShared<FZizevaSequencerMarkerSource>(Sequencer));
			// Captures are only collected, and no test here answers them. A run that has asked for
			// one stays running until it is stopped.
			Sync->SetFrameCapture([this](int64, int64, TFunction<void(bool, FZizevaCaptureOutput)> Done) { Captures.Add(MoveTemp(Done)); });
			// The request is copied because it arrives by reference and AcceptSends reads it
			// later.
			Sync->SetSendForTest([this](const FZizevaUnrealV1SyncMarkersRequest& Request, FSendDone Done) { Sends.Add({Request, MoveTemp(Done)}); });
		}

		using FSendDone = TFunction<void(bool, const FZizevaUnrealV1SyncMarkersResponse&, const FZizevaProtoError&)>;

		/** Accepts the sends made so far, each marker with a scene. */
		void AcceptSends()
		{
			// The list is moved out before any answer is given. An answer may lead to a new send,
			// which would otherwise change the array during the loop; such a send waits in Sends
			// for the next call.
			TArray<TPair<FZizevaUnrealV1SyncMarkersRequest, FSendDone>> Open = MoveTemp(Sends);
			Sends.Reset();
			for (TPair<FZizevaUnrealV1SyncMarkersRequest, FSendDone>& Send : Open)
			{
				FZizevaUnrealV1SyncMarkersResponse Response;
				// An accepted send moves the version on by one, so a request based on version 4 is
				// answered with version 5.
				Response.Version = Send.Key.BaseVersion + 1;
				for (const FZizevaUnrealV1Marker& Marker : Send.Key.Markers)
				{
					FZizevaUnrealV1MarkerResult& Result = Response.Markers.AddDefaulted_GetRef();
					Result.MarkerId = Marker.MarkerId;
					Result.SceneId = TEXT("scene-") + Marker.MarkerId;
					Result.SpanStatus = TEXT("ok");
				}
				Send.Value(true, Response, FZizevaProtoError());
			}
		}

		void TearDown() override
		{
			// The lease was made with the sync service, so the references held by the holder and
			// by the fixture both go before the service shuts down. The base class comes last and
			// closes Sequencer.
			Services->Lease.Reset();
			Lease.Reset();
			Sync->Shutdown();
			FStandInNotifications::Reset();
			FStandInSlate::Shutdown();
			GetMutableDefault<UZizevaEditorPreferences>()->bShowToasts = SavedShowToasts;
			FLinkFlowTrackTest::TearDown();
		}

		void SignIn() { Session->SetTokens(TEXT("access"), TEXT("refresh")); }

		FString GuidText() const { return Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens); }

		/** Links the record and the track to "proj". */
		void LinkTo(EZizevaSyncTarget Target)
		{
			// GuidText reads the track's guid, so the guid has to exist before the link record is
			// written. The record and the track each keep the link, and both get the same project
			// and target.
			Track->EnsureSequenceGuid();
			Link->SetLink(TEXT("proj"), Sequence->GetPathName(), GuidText(), Target);
			Track->SetLink(TEXT("proj"), Target);
		}

		/** The service's view of the link with these markers' scenes refined. */
		void Refine(const TArray<FGuid>& MarkerIds)
		{
			FZizevaUnrealV1GetLinkStateResponse State;
			for (const FGuid& Id : MarkerIds)
			{
				FZizevaProjectsV1Scene Scene;
				Scene.Id = TEXT("scene-") + Id.ToString();
				Scene.Refined = true;
				FZizevaProjectsV1SceneBinding Binding;
				Binding.MarkerId = Id.ToString(EGuidFormats::DigitsWithHyphens);
				// The binding ties the scene to its marker, with the marker id in hyphenated form.
				Scene.SetBinding(Binding);
				State.Scenes.Add(Scene);
			}
			Link->ReconcileFromLinkState(State);
		}

		/** A lease whose claim of the linked sequence another editor's session holds. */
		void HoldElsewhere()
		{
			// The target uses the project "proj" and the track's guid, so LinkTo has to be called
			// first.
			Lease = ZizevaLeaseTest::HeldElsewhere(ZizevaLeaseTest::TargetOf(TEXT("proj"), GuidText(), *Sequence), Sync);
			ASSERT_EQ(Lease->GetState(), EZizevaLeaseState::Held);
			// The holder gets the lease only after the state check. If the check fails, the helper
			// returns and the holder stays without one.
			Services->Lease = Lease;
		}

		// Members are built in this order and destroyed in reverse. The state directory and the
		// virtual clock are therefore in place before the session is created and remain until it
		// is gone.
		ZizevaSessionTest::FScopedStateDir StateDir;
		// Time moves when a test steps it, so waiting a second in a test takes no real second.
		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		// Built from Link, which must therefore stay declared above it.
		TSharedRef<FZizevaSyncService> Sync = FZizevaSyncService::CreateForTest(nullptr, Link, false);
		TSharedPtr<FZizevaSequenceLease> Lease;
		TSharedPtr<ISequencer> Sequencer;
		/** Captures the sync service asked for and the test has not answered. */
		TArray<TFunction<void(bool, FZizevaCaptureOutput)>> Captures;
		/** Sends the sync service made and the test has not answered. */
		TArray<TPair<FZizevaUnrealV1SyncMarkersRequest, FSendDone>> Sends;
		bool SavedShowToasts = true;
	};
}

TEST_F(FLinkFlowTrackTest, TheFocusedTrackIsTheMarkerTrackOfTheSequenceSequencerShowsAndNothingIsAdded)
{
	// MakeSequence below replaces the fixture's Sequence and Track, so the root's are kept here
	// first.
	ULevelSequence* Root = Sequence;
	UMovieSceneZizevaTrack* RootTrack = Track;
	MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
	ULevelSequence* Child = Sequence;
	// The new sequence comes with a marker track of its own. It is removed so that the child
	// really has none to find.
	ASSERT_TRUE(Child->GetMovieScene()->RemoveTrack(*Track));
	UMovieSceneSubSection* SubSection = Root->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Child, FFrameNumber(0), 240000);

	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(nullptr), nullptr);
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), nullptr) << "no Sequencer";

	TSharedPtr<ISequencer> Sequencer = FStandInSequencer::Open(Root);
	Services->Sequencer = Sequencer;
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), RootTrack);

	// A sub-sequence without a marker track: none, and none is added.
	Sequencer->FocusSequenceInstance(*SubSection);
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), nullptr);
	EXPECT_EQ(ZizevaTrackEditor::FindZizevaTrack(Child->GetMovieScene()), nullptr);
	// The lookup must not create a track as a side effect, so the child still has no tracks at all
	// after it.
	EXPECT_EQ(Child->GetMovieScene()->GetTracks().Num(), 0);

	Sequencer->PopToSequenceInstance(MovieSceneSequenceID::Root);
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), RootTrack);

	FStandInSequencer::Close(Sequencer.ToSharedRef());
	// The holder's pointer is not cleared here. Once Sequencer is closed and this reference is
	// gone, the lookup has to notice by itself.
	Sequencer.Reset();
	EXPECT_EQ(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), nullptr) << "Sequencer gone";
}

TEST_F(FLinkFlowGateTest, TheSignInGateComesBeforeTheLinkGate)
{
	const std::string SignInFirst = "Sign in to Zizeva first.";
	const std::string LinkFirst = "Link this sequence to a Zizeva project first.";
	struct FRow
	{
		bool bSignedIn;
		bool bLinked;
		bool bRequireLink;
		std::string Expected;
	};
	// The rows without a sign-in give the sign-in text whether or not a link exists or is
	// required. A missing link matters only after the sign-in and only when the last flag asks for
	// one.
	const FRow Rows[] = {
		{false, false, true, SignInFirst},
		{false, true, true, SignInFirst},
		{true, false, true, LinkFirst},
		{true, true, true, ""},
		{true, false, false, ""},
		{false, false, false, SignInFirst},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(testing::Message() << "signed in " << Row.bSignedIn << ", linked " << Row.bLinked << ", link required " << Row.bRequireLink);
		EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReasonFor(Row.bSignedIn, Row.bLinked, Row.bRequireLink)), Row.Expected);
	}

	// From a live holder: nothing, no session, a session without tokens, then signed in and linked.
	EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReason(nullptr, false)), SignInFirst);
	EXPECT_EQ(Str(ZizevaLinkFlow::SyncBlockedReason(nullptr)), SignInFirst);
	EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReason(MakeShared<FZizevaEditorServices>(), false)), SignInFirst);
	// The session exists here but holds no tokens, which counts as signed out.
	EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReason(Services, false)), SignInFirst);
	SignIn();
	EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReason(Services, false)), "");
	// The same holder passes without the link requirement and fails with it, so the flag alone
	// makes the difference.
	EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReason(Services, true)), LinkFirst);
	EXPECT_EQ(Str(ZizevaLinkFlow::SendBlockedReason(Services)), LinkFirst);
	LinkTo(EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Str(ZizevaLinkFlow::SendBlockedReason(Services)), "") << "a holder without a lease never blocks";
	EXPECT_EQ(Str(ZizevaLinkFlow::SyncBlockedReason(Services)), "");
}

TEST_F(FLinkFlowGateTest, ALeaseHeldElsewhereBlocksSendingAndTheRecapturesDoNothing)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("One"));
	AddMarker(96000, 192000, TEXT("Two"));
	SignIn();
	LinkTo(EZizevaSyncTarget::Scenes);
	// Sign-in and link are done first, so the lease is the only gate left closed and its text is
	// the one shown.
	HoldElsewhere();
	const FText LeaseText = Lease->BlockReason();
	ASSERT_FALSE(LeaseText.IsEmpty());

	EXPECT_EQ(Str(ZizevaLinkFlow::SendBlockedReason(Services)), Str(LeaseText));
	EXPECT_EQ(Str(ZizevaLinkFlow::SyncBlockedReason(Services)), Str(LeaseText));
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)), Str(LeaseText));
	// This gate looks only at sign-in and link and takes no notice of the lease.
	EXPECT_EQ(Str(ZizevaLinkFlow::NeedsReason(Services, true)), "") << "signed in and linked";

	ZizevaLinkFlow::RecaptureMarkers(Services, {First->MarkerId}, FZizevaRecapture::Everything());
	ZizevaLinkFlow::RecaptureAll(Services);
	// An attempt starts on a later tick, so time has to pass before the checks below can show that
	// none was started.
	ZizevaTest::StepVirtual(1.0, 0.1);
	EXPECT_EQ(Sync->GetUnsyncedCount(), 0) << "nothing marked";
	EXPECT_TRUE(Captures.IsEmpty());
	EXPECT_FALSE(Sync->IsRunning());
	EXPECT_TRUE(Toasts().empty()) << "the caller shows the gate's text, not the action";

	// Signed out, the sign-in text comes first again.
	Session->SetTokens(FString(), FString());
	// The lease is still held elsewhere, which shows that the sign-in gate is asked before the
	// lease gate.
	EXPECT_EQ(Str(ZizevaLinkFlow::SendBlockedReason(Services)), "Sign in to Zizeva first.");
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)), "Sign in to Zizeva first.");
}

TEST_F(FLinkFlowGateTest, ARunningSyncClosesTheSyncGateAndAStopEndsItWithoutAToast)
{
	AddMarker(0, 96000, TEXT("One"));
	AddMarker(96000, 192000, TEXT("Two"));
	AddMarker(192000, 288000, TEXT("Three"));
	SignIn();
	LinkTo(EZizevaSyncTarget::Scenes);
	// Neither a null holder nor one without services has anything to mark, so both return 0.
	EXPECT_EQ(ZizevaLinkFlow::SyncNow(nullptr), 0);
	EXPECT_EQ(ZizevaLinkFlow::SyncNow(MakeShared<FZizevaEditorServices>()), 0);

	EXPECT_EQ(ZizevaLinkFlow::SyncNow(Services), 3) << "every marker is pending after the marking";
	EXPECT_EQ(Str(ZizevaLinkFlow::SyncBlockedReason(Services)), "") << "the attempt starts on the next tick";
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]() { return Sync->IsRunning(); }, 1.0, 0.05));
	EXPECT_EQ(Sync->GetState(), EZizevaSyncState::Syncing);
	EXPECT_EQ(Str(ZizevaLinkFlow::SyncBlockedReason(Services)), "A sync is running.");
	EXPECT_EQ(Str(ZizevaLinkFlow::SendBlockedReason(Services)), "") << "a running sync does not block sending";
	// The sends are answered but the captures are not, which keeps the attempt open for the rest
	// of the test.
	AcceptSends();
	ASSERT_TRUE(Sync->IsRunning()) << "the captures are still out";

	// A recapture asked for during the run waits for the next attempt; the user stops the running one.
	ZizevaLinkFlow::RecaptureAll(Services);
	TOptional<FString> Reason;
	// Registered while the attempt is running and before the stop, so the callback receives the
	// error the stop gives.
	Sync->RunOnce([&Reason](bool, const FString& Error, const TArray<FGuid>&, const TArray<FGuid>&) { Reason = Error; });
	ZizevaLinkFlow::StopSync(Services);
	// No time is stepped in between: the stop has to end the run within the call.
	EXPECT_FALSE(Sync->IsRunning());
	// Only the running text has to be gone; another reason may be shown.
	EXPECT_NE(Str(ZizevaLinkFlow::SyncBlockedReason(Services)), "A sync is running.");
	EXPECT_TRUE(Toasts().empty()) << "a stop by the user is not reported";
	EXPECT_FALSE(ZizevaLinkFlow::SyncStoppedText().IsEmpty());
	// A callback that was not called reads as an empty text here. That cannot match, because the
	// line above requires the stop text to be non-empty.
	EXPECT_EQ(Reason.Get(FString()), ZizevaLinkFlow::SyncStoppedText()) << "the stop is the attempt's error";

	// Nothing runs: a stop does nothing.
	ZizevaLinkFlow::StopSync(Services);
	ZizevaLinkFlow::StopSync(nullptr);
	EXPECT_TRUE(Toasts().empty());
}

TEST(ZizevaLinkFlowTextTest, RecaptureTextsCountWithTheEnginesPluralForms)
{
	const std::string Base = "Capture the still and every key of each marker again and sync them.";
	struct FCountRow
	{
		int32 Stills;
		int32 Keys;
		std::string Expected;
	};
	// A key count of zero or less drops the key part, as in 3 and 0 giving "3 stills". A still
	// count of zero or less drops the whole line, even with 5 keys.
	const FCountRow Counts[] = {
		{11, 28, Base + "\n11 stills, 28 keys"},
		{1, 1, Base + "\n1 still, 1 key"},
		{3, 0, Base + "\n3 stills"},
		{2, -1, Base + "\n2 stills"},
		{0, 5, Base},
		{-1, 0, Base},
	};
	for (const FCountRow& Row : Counts)
	{
		EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllCountText(Row.Stills, Row.Keys)), Row.Expected) << Row.Stills << " stills, " << Row.Keys << " keys";
	}

	// The text starts with a space because it is appended directly to the sentence before it.
	const std::string Offer = " Where a capture replaced a refined still or keyframe, Zizeva offers to refine it again.";
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureDoneText(2, false)), "Recaptured 2 markers.");
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureDoneText(1, false)), "Recaptured 1 marker.");
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureDoneText(1, true)), "Recaptured 1 marker." + Offer);
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureDoneText(4, true)), "Recaptured 4 markers." + Offer);

	const std::string Replaces = " A new capture replaces its refined still or keyframe. A refined clip stays.";
	EXPECT_EQ(Str(ZizevaLinkFlow::RefinedRecaptureLine(1)), "Zizeva holds 1 refined scene." + Replaces);
	EXPECT_EQ(Str(ZizevaLinkFlow::RefinedRecaptureLine(3)), "Zizeva holds 3 refined scenes." + Replaces);
	// No refined scenes, or a negative count, gives an empty text, so there is no line to add.
	EXPECT_EQ(Str(ZizevaLinkFlow::RefinedRecaptureLine(0)), "");
	EXPECT_EQ(Str(ZizevaLinkFlow::RefinedRecaptureLine(-2)), "");
}

TEST_F(FLinkFlowGateTest, TheRecaptureAllTipCountsTheFocusedTracksStillsAndKeys)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 96000, TEXT("One"));
	UMovieSceneZizevaSection* Second = AddMarker(96000, 192000, TEXT("Two"));
	UMovieSceneZizevaSection* Third = AddMarker(192000, 288000, TEXT("Three"));
	// Two keys on First, one on Second and none on Third make the 3 keys of the tip. The still key
	// of each marker is counted under stills and not again as a key.
	ASSERT_EQ(AddKey(First, 48000), EZizevaKeyEdit::Ok);
	ASSERT_EQ(AddKey(First, 72000), EZizevaKeyEdit::Ok);
	ASSERT_EQ(AddKey(Second, 144000), EZizevaKeyEdit::Ok);
	ASSERT_EQ(StillFrames(First).Num(), 1) << "each marker holds its still key";
	SignIn();
	const std::string Base = "Capture the still and every key of each marker again and sync them.";

	LinkTo(EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)), Base + "\n3 stills, 3 keys");

	// An end marker adds neither a still nor its keys.
	UMovieSceneZizevaSection* End = AddMarker(288000, 312000, TEXT("End"));
	AddKey(End, 300000);
	// The marker has a still and a key before it becomes an end marker. Were it counted, the tip
	// would read 4 stills, 4 keys.
	End->bIsEndMarker = true;
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)), Base + "\n3 stills, 3 keys");

	// Refined scenes add the line that says what a recapture replaces.
	Refine({First->MarkerId, Third->MarkerId, End->MarkerId});
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)),
		Base + "\n3 stills, 3 keys\nZizeva holds 2 refined scenes. A new capture replaces its refined still or keyframe. A refined clip stays.");

	// A storyboard shows stills only, and holds no refined scenes.
	LinkTo(EZizevaSyncTarget::Storyboard);
	Link->SetLink(TEXT("proj"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Storyboard);
	// The keys and refined scenes from above still exist; the storyboard target alone removes both
	// from the tip.
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)), Base + "\n3 stills");

	// A focused sequence without a marker track: the base text alone.
	Services->Sequencer.Reset();
	// The session and the link record are unchanged, so the gates stay open and the tip keeps its
	// base text although there is no track to count.
	EXPECT_EQ(Str(ZizevaLinkFlow::RecaptureAllTip(Services)), Base);
}

TEST_F(FLinkFlowGateTest, ARecaptureReportsDoneOnlyWhenNoneOfItsMarkersFailed)
{
	// These ids belong to no marker on the track. HandleRunResult works from its arguments, so
	// none is needed.
	const FGuid A(1, 0, 0, 1);
	const FGuid B(2, 0, 0, 2);
	const FGuid C(3, 0, 0, 3);
	const FGuid Other(9, 0, 0, 9);
	const FString Stopped = ZizevaLinkFlow::SyncStoppedText();
	struct FRow
	{
		const char* Name;
		bool bAnyRefined;
		bool bOk;
		FString Error;
		TArray<FGuid> Failed;
		/** The toast shown; none when empty. */
		FToast Expected;
	};
	// Only failures among the markers asked for count: Other, A and C failed against A, B and C
	// asked gives 2, and Other alone gives a success. One such failure turns the report into a
	// failure even when the sync itself went well. The stop text silences it whatever else failed,
	// and is compared without regard to case.
	const FRow Rows[] = {
		{"all done", false, true, FString(), {}, {"Recaptured 3 markers.", false}},
		{"done, some refined", true, true, FString(), {}, {"Recaptured 3 markers. Where a capture replaced a refined still or keyframe, Zizeva offers to refine it again.", false}},
		{"a failure not asked for is ignored", false, true, FString(), {Other}, {"Recaptured 3 markers.", false}},
		{"one failed", false, true, FString(), {B}, {"Recapture failed for 1 marker. Their pictures stay as they were.", true}},
		{"two failed among others", true, true, FString(), {Other, A, C}, {"Recapture failed for 2 markers. Their pictures stay as they were.", true}},
		{"the sync failed", false, false, TEXT("The service is unavailable."), {}, {"Recapture failed: The service is unavailable.", true}},
		{"the user stopped it", false, false, Stopped, {A}, {"", false}},
		{"the user stopped it, in other letters", false, false, Stopped.ToUpper(), {}, {"", false}},
	};
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		// Cleared for each row, or the toasts of earlier rows would be compared again.
		FStandInNotifications::Reset();
		ZizevaLinkFlow::HandleRunResult({A, B, C}, Row.bAnyRefined, Row.bOk, Row.Error, {A, B, C}, Row.Failed);
		const std::vector<FToast> Shown = Toasts();
		// An empty expected text stands for no toast at all, so the list itself has to be empty.
		if (Row.Expected.Text.empty())
		{
			EXPECT_TRUE(Shown.empty());
		}
		else
		{
			EXPECT_EQ(Shown, std::vector<FToast>({Row.Expected}));
		}
	}

	// A recapture of no marker, or without a sync service, starts nothing.
	SignIn();
	LinkTo(EZizevaSyncTarget::Scenes);
	ZizevaLinkFlow::RecaptureMarkers(Services, {}, FZizevaRecapture::Everything());
	// The gates are open here, so it is the track without markers that keeps a run from starting.
	ZizevaLinkFlow::RecaptureAll(Services);
	ZizevaTest::StepVirtual(1.0, 0.1);
	EXPECT_FALSE(Sync->IsRunning()) << "the track has no marker";
	// Only the holder's reference is dropped. The fixture keeps its own, so the last check can
	// still read the service's pending count.
	Services->Sync.Reset();
	ZizevaLinkFlow::RecaptureMarkers(Services, {A}, FZizevaRecapture::Everything());
	EXPECT_EQ(ZizevaLinkFlow::SyncNow(Services), 0);
	EXPECT_EQ(Sync->GetUnsyncedCount(), 0);
}
