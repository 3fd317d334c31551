// The editor module's handlers of session, sync, realtime and preference events, and the presence and host
// session it keeps on the service, with the module started as the engine starts it and every call stopped
// before it is sent (the recorder keeps what would have gone out).
#include "Module/ZizevaEditorShellTestSupport.h"

#include "CoreGlobals.h"
#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInClock.h"
#include "UObject/UnrealType.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

using namespace ZizevaShellTest;

namespace
{
	// The sequence that Link() sets and that the lease target and lease events of the last test
	// name, so those events count as being about this editor's sequence.
	const TCHAR* const LinkedGuid = TEXT("0EEAC46C-BFF6-5546-9E10-2A3DE21F1D2B");
	const TCHAR* const LinkedPath = TEXT("/Game/Cine/Main.Main");

	// The result of Deserialize is not looked at, so text that does not parse comes back as a null
	// pointer. The literals passed in have to be valid JSON objects.
	TSharedPtr<FJsonObject> Json(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object);
		return Object;
	}

	// Starts the module before each test, puts the recorder in front of the API transport and
	// counts the change broadcasts. Tests then fire the services' delegates by hand and compare
	// what was recorded, which toasts exist and how far Changes moved.
	class FShellEventsTest : public FEditorShellTest
	{
	protected:
		virtual void SetUp() override
		{
			FEditorShellTest::SetUp();
			Module = StartModule();
			Services = FZizevaEditorModule::GetServices();
			// A fatal failure in SetUp keeps the test body from running, so the tests can
			// dereference Services without a check of their own.
			ASSERT_TRUE(Services.IsValid());
			// Added before the first tick, so that whatever the silent sign-in or the tickers try
			// to send is already caught.
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			Services->OnChanged.AddLambda([this]() { ++Changes; });
			// The first tick runs the silent sign-in (nothing to sign in with).
			ZizevaTest::StepVirtual(0.05);
			// Drops what start-up left behind, so that an empty recorder or toast list in a test
			// speaks only of the test's own steps.
			Recorder->Reset();
			FStandInNotifications::Reset();
		}

		virtual void TearDown() override
		{
			// Let go before the base class tears down, so that this fixture's reference does not
			// keep the services alive beyond the module.
			Services.Reset();
			FEditorShellTest::TearDown();
		}

		// Puts the tokens straight into the session with no login call. The module reacts inside
		// SetTokens: the host session is recorded by the time this returns.
		void SignIn()
		{
			Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1"));
		}

		// Brings the link to the state the handlers expect of a working one: project and sequence,
		// a confirmed server path and the sequence id. The scene tests depend on "seq_1", since
		// scenes are kept or dropped by comparing their sequence id with it.
		void Link(EZizevaSyncTarget Target = EZizevaSyncTarget::Scenes)
		{
			Services->Link->SetLink(TEXT("proj_1"), LinkedPath, LinkedGuid, Target);
			Services->Link->ConfirmServerPath(LinkedPath);
			Services->Link->SetSequenceId(TEXT("seq_1"));
		}

		FZizevaEditorModule* Module = nullptr;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedRef<FCallRecorder> Recorder = MakeShared<FCallRecorder>();
		// Counts OnChanged broadcasts since a test last set it to zero. Link and sign-in steps may
		// move it too, so tests zero it right before the step they measure.
		int32 Changes = 0;
	};
}

TEST(ZizevaEditorPresenceKey, TheKeyCountsTheQueueButNotItsContents)
{
	FZizevaPresenceState Empty;
	// The five empty places after the frame are marker, level, camera, peek address and phase;
	// then come done, total, an empty item, the figure and the queue length.
	EXPECT_EQ(Str(FZizevaEditorModule::MakeProgressKey(Empty)), "0||||||0|0||0|0");

	FZizevaPresenceState Full;
	Full.Frame = 48000;
	Full.MarkerId = TEXT("0EEAC46C-BFF6-5546-9E10-2A3DE21F1D2B");
	Full.Level = TEXT("/Game/Maps/Main");
	Full.Camera = TEXT("CineCam");
	Full.PeekUrl = TEXT("https://peek.example.test/1.jpg");
	Full.Progress.Phase = TEXT("uploading");
	Full.Progress.Done = 2;
	Full.Progress.Total = 5;
	// This 9 must not turn up in the expected key below: after the done and total counts 2 and 5
	// comes the item directly.
	Full.Progress.Captured = 9;
	Full.Progress.Item = TEXT("A-1");
	Full.Progress.Figure = 40;
	// Two entries, which the key shows only as the closing 2.
	Full.Progress.Queued = {TEXT("a"), TEXT("b")};
	EXPECT_EQ(Str(FZizevaEditorModule::MakeProgressKey(Full)),
		"48000|0EEAC46C-BFF6-5546-9E10-2A3DE21F1D2B|/Game/Maps/Main|CineCam|https://peek.example.test/1.jpg|uploading|2|5|A-1|40|2");

	FZizevaPresenceState OtherQueue = Full;
	OtherQueue.Progress.Queued = {TEXT("c"), TEXT("d")};
	OtherQueue.Progress.Captured = 1;
	EXPECT_EQ(FZizevaEditorModule::MakeProgressKey(OtherQueue), FZizevaEditorModule::MakeProgressKey(Full)) << "same length, other markers; the third count is not in the key";
}

TEST_F(FShellEventsTest, ThePresenceSaysDisconnectedOnlyWhileNoSyncPhaseRuns)
{
	// Nothing connects the realtime client in this test, so the phase below can only come from the
	// missing connection.
	EXPECT_FALSE(Services->Realtime->IsConnected());
	EXPECT_EQ(Str(Module->CollectPresenceState().Progress.Phase), "disconnected");
	FZizevaSyncProgress Progress;
	Progress.Phase = TEXT("capturing");
	// The reported phase takes precedence although realtime is still down, and it is read at once,
	// with no tick in between.
	Services->Sync->ReportProgress(Progress);
	EXPECT_EQ(Str(Module->CollectPresenceState().Progress.Phase), "capturing");
}

TEST_F(FShellEventsTest, PresenceAndHostSessionFollowSignInLinkAndChanges)
{
	// Signed out: neither ticker sends anything.
	ZizevaTest::StepVirtual(21.0, 0.25);
	// The 21 seconds are longer than one 20 s heartbeat, so the empty list speaks for the
	// heartbeat as well as for the ticker that looks every second.
	EXPECT_TRUE(Recorder->Procedures.IsEmpty());

	// Sign-in sends the host session at once; without a link no presence follows.
	SignIn();
	ASSERT_EQ(Recorder->HostSessions.Num(), 1);
	// This refers into the recorder's own array, so it is read before time moves on and another
	// host session can be added.
	const FZizevaHostsV1UpdateHostSessionRequest& Host = Recorder->HostSessions[0];
	EXPECT_EQ(Str(Host.Host), "unreal");
	EXPECT_EQ(Str(Host.SessionId), Str(Services->SessionId));
	EXPECT_EQ(Str(Host.EngineVersion), Str(FZizevaSyncService::EngineVersion()));
	EXPECT_EQ(Str(Host.PluginVersion), Str(FZizevaSyncService::PluginVersion()));
	// Long enough for the one-second ticker to come due, so the zero is owed to the missing link
	// and not to a tick that has yet to run.
	ZizevaTest::StepVirtual(1.5, 0.25);
	EXPECT_EQ(Recorder->Count(TEXT("UpdatePresence")), 0);

	// Linked: the next second sends the presence, the one after sends nothing new.
	Link();
	ZizevaTest::StepVirtual(1.1, 0.25);
	ASSERT_EQ(Recorder->Presences.Num(), 1);
	const FZizevaProjectsV1UpdatePresenceRequest& Presence = Recorder->Presences[0];
	EXPECT_EQ(Str(Presence.ProjectId), "proj_1");
	EXPECT_EQ(Str(Presence.Surface), "unreal");
	EXPECT_EQ(Str(Presence.Host), "unreal");
	EXPECT_EQ(Str(Presence.SessionId), Str(Services->SessionId));
	EXPECT_EQ(Str(Presence.SequencePath), Str(FString(LinkedPath)));
	EXPECT_EQ(Str(Presence.SequenceGuid), Str(FString(LinkedGuid)));
	EXPECT_FALSE(Presence.Away);
	// No view position was ever set, so the request has to leave both coordinates marked as
	// absent.
	EXPECT_FALSE(Presence.bHasViewX || Presence.bHasViewY);
	ZizevaTest::StepVirtual(1.0, 0.25);
	// Nothing in the progress key has changed since the first presence, so the ticker had a turn
	// and sent nothing.
	EXPECT_EQ(Recorder->Presences.Num(), 1);

	// A new queue length is sent within a second; other markers in a queue of the same length wait for the heartbeat.
	FZizevaSyncProgress Progress;
	Progress.Phase = TEXT("capturing");
	// The queue length goes from 0 to 1 and the phase from "disconnected" to "capturing"; both are
	// part of the key.
	Progress.Queued = {TEXT("a")};
	Services->Sync->ReportProgress(Progress);
	ZizevaTest::StepVirtual(1.0, 0.25);
	ASSERT_EQ(Recorder->Presences.Num(), 2);
	EXPECT_EQ(Str(Recorder->Presences[1].SyncState), "capturing");
	EXPECT_EQ(Recorder->Presences[1].SyncQueue, TArray<FString>({TEXT("a")}));
	// One entry replaces one entry, so the key still ends in 1 and the ticker sees no change. The
	// new marker must not be lost, though: the heartbeat below has to carry it.
	Progress.Queued = {TEXT("b")};
	Services->Sync->ReportProgress(Progress);
	ZizevaTest::StepVirtual(1.0, 0.25);
	EXPECT_EQ(Recorder->Presences.Num(), 2);

	// The heartbeat (20 s after start-up) sends both again.
	const int32 HostSessionsBefore = Recorder->HostSessions.Num();
	// Any stretch of 20 s contains a heartbeat, wherever in its cycle the test now stands. The
	// exact number of sends depends on that position, which is why the checks ask for a minimum.
	ZizevaTest::StepVirtual(20.0, 0.25);
	EXPECT_GE(Recorder->Presences.Num(), 3);
	EXPECT_EQ(Recorder->Presences.Last().SyncQueue, TArray<FString>({TEXT("b")}));
	EXPECT_GE(Recorder->HostSessions.Num(), HostSessionsBefore + 1);

	// Signing out withdraws the presence, then the host session, while the tokens still hold.
	Recorder->Reset();
	Services->Session->SignOut();
	// Positions in the recorded list stand for the order of sending. The names are compared by
	// their ending because each recorded procedure has a path in front.
	const int32 PresenceCleared = Recorder->Procedures.IndexOfByPredicate([](const FString& Each) { return Each.EndsWith(TEXT("/ClearPresence")); });
	const int32 HostSessionCleared = Recorder->Procedures.IndexOfByPredicate([](const FString& Each) { return Each.EndsWith(TEXT("/ClearHostSession")); });
	// Needed beside the order check: INDEX_NONE is -1, so a missing ClearPresence would let any
	// ClearHostSession position pass as later. The opposite case, a missing ClearHostSession,
	// fails the order check by itself.
	EXPECT_NE(PresenceCleared, INDEX_NONE);
	EXPECT_GT(HostSessionCleared, PresenceCleared);
	EXPECT_TRUE(Services->UserId.IsEmpty());
}

// Closing the editor after a sign-out: the sign-out's clears were the last word there is, and with no sign-in left the
// exit sends nothing that would need one.
TEST_F(FShellEventsTest, SignedOutTheExitSendsNothing)
{
	SignIn();
	Link();
	ZizevaTest::StepVirtual(1.1, 0.25);
	// A presence must have gone out first, so that the sign-out really has something to withdraw.
	ASSERT_EQ(Recorder->Presences.Num(), 1);
	Services->Session->SignOut();
	EXPECT_EQ(Recorder->Count(TEXT("ClearPresence")), 1);
	EXPECT_EQ(Recorder->Count(TEXT("ClearHostSession")), 1);
	// Empties the list after the sign-out's two clears, so that whatever is found below was sent
	// by the shutdown.
	Recorder->Reset();

	// The recorder belongs to the fixture and not to the module, so it can still be read once the
	// module has stopped.
	StopModule();
	EXPECT_TRUE(Recorder->Procedures.IsEmpty()) << Str(FString::Join(Recorder->Procedures, TEXT(", ")));
}

TEST_F(FShellEventsTest, AHeartbeatAskedForIsSentAtOnceAsTheTickersWouldSendIt)
{
	// Signed out: nothing.
	Module->SendHeartbeat();
	EXPECT_TRUE(Recorder->Procedures.IsEmpty());

	// Signed in without a link: the host session alone; linked: both, with what the heartbeat would say.
	SignIn();
	// Signing in already sent a host session of its own; without this reset the count below would
	// be 2.
	Recorder->Reset();
	Module->SendHeartbeat();
	EXPECT_EQ(Recorder->Count(TEXT("UpdateHostSession")), 1);
	EXPECT_EQ(Recorder->Count(TEXT("UpdatePresence")), 0);
	Link();
	ZizevaTest::StepVirtual(1.1, 0.25);
	// The ticker has just sent this very presence. Starting from an empty list shows that
	// SendHeartbeat sends it again although the key is the same.
	Recorder->Reset();
	Module->SendHeartbeat();
	EXPECT_EQ(Recorder->Count(TEXT("UpdateHostSession")), 1);
	ASSERT_EQ(Recorder->Presences.Num(), 1);
	EXPECT_EQ(Str(Recorder->Presences[0].SequenceGuid), Str(FString(LinkedGuid)));
	EXPECT_EQ(Str(Recorder->Presences[0].SessionId), Str(Services->SessionId));
}

TEST_F(FShellEventsTest, ATokensEventWithoutATokenOnlyBroadcasts)
{
	Changes = 0;
	// Fired directly on the delegate with both tokens empty, as opposed to SignIn. The handler has
	// to tell the two apart by the token: no host session goes out, but listeners still hear of
	// the change.
	Services->Session->OnTokensChanged.Broadcast(FString(), FString());
	EXPECT_TRUE(Recorder->Procedures.IsEmpty());
	EXPECT_EQ(Changes, 1);
}

TEST_F(FShellEventsTest, TheRealtimeDownNoticeWaitsTenSecondsAndNeedsALink)
{
	struct FCase
	{
		bool bLinked;
		double DownSeconds;
		int32 Notices;
	};
	// Down for 4 s and then back stays silent; 10.5 s passes the ten-second wait and gives one
	// notice; the same 10.5 s without a link gives none.
	const TArray<FCase> Cases = {{true, 4.0, 0}, {true, 10.5, 1}, {false, 10.5, 0}};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.DownSeconds);
		FStandInNotifications::Reset();
		// The link of the case before would otherwise carry over and turn the unlinked case into a
		// linked one.
		Services->Link->Clear();
		if (Case.bLinked)
		{
			Link();
		}
		Services->Realtime->OnConnectionChanged.Broadcast(false);
		// The repeated report must not start a second wait: the 10.5 s case still expects exactly
		// one notice.
		Services->Realtime->OnConnectionChanged.Broadcast(false);
		ZizevaTest::StepVirtual(Case.DownSeconds, 0.25);
		Services->Realtime->OnConnectionChanged.Broadcast(true);
		// Runs past another ten seconds after the reconnect, so that a wait the reconnect failed
		// to cancel would show its notice here and be counted.
		ZizevaTest::StepVirtual(11.0, 0.5);
		// Filtered by the opening words, since other toasts may appear while time passes and are
		// not what is counted.
		const TArray<FString> Texts = ToastTexts().FilterByPredicate([](const FString& Text) { return Text.StartsWith(TEXT("Zizeva realtime is down.")); });
		EXPECT_EQ(Texts.Num(), Case.Notices);
		if (Case.Notices > 0)
		{
			EXPECT_EQ(Str(Texts[0]), "Zizeva realtime is down. Changes from the web arrive when it reconnects.");
		}
	}
}

TEST_F(FShellEventsTest, OnlyOtherUnrealEditorsOnTheProjectCountAsAlsoOpen)
{
	Link();
	struct FCase
	{
		const char* Name;
		const TCHAR* Host;
		FString SessionId;
		const TCHAR* SequencePath;
		bool bAway;
		const TCHAR* AlsoOpenBy;
		int32 Changes;
	};
	// The order matters, because AlsoOpenBy carries over from row to row. The first row sets
	// "Dana", the next three are ignored and leave it, the away row clears it, and the last row
	// finds it empty and leaves it so. The echo row changes the case of both host and session id,
	// so both have to be compared without regard to case.
	const TArray<FCase> Cases = {
		{"another editor", TEXT("unreal"), TEXT("OTHER"), TEXT(""), false, TEXT("Dana"), 1},
		{"this editor's own echo", TEXT("UNREAL"), Services->SessionId.ToLower(), TEXT(""), false, TEXT("Dana"), 0},
		{"an editor of another kind", TEXT("blender"), TEXT("OTHER"), TEXT(""), false, TEXT("Dana"), 0},
		{"a session-less echo of the linked sequence", TEXT("unreal"), TEXT(""), LinkedPath, false, TEXT("Dana"), 0},
		{"another editor away", TEXT("unreal"), TEXT("OTHER"), TEXT(""), true, TEXT(""), 1},
		{"a browser of another user", TEXT(""), TEXT(""), TEXT(""), false, TEXT(""), 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Changes = 0;
		FZizevaPresenceEvent Event;
		Event.Type = TEXT("presence:updated");
		Event.Name = TEXT("Dana");
		Event.UserId = TEXT("user_2");
		Event.Host = Case.Host;
		Event.SessionId = Case.SessionId;
		Event.SequencePath = Case.SequencePath;
		Event.bAway = Case.bAway;
		// The handler runs inside the broadcast, so the result can be checked without stepping
		// time.
		Services->Realtime->OnPresenceEvent.Broadcast(Event);
		EXPECT_EQ(Str(Services->AlsoOpenBy), Str(FString(Case.AlsoOpenBy)));
		EXPECT_EQ(Changes, Case.Changes);
	}
}

TEST_F(FShellEventsTest, SceneEventsReachTheMirrorOnlyForTheLinkedSequence)
{
	Link();
	TArray<FString> Refreshed;
	// Takes the place of the track editor's callback and notes each scene id handed on, so an
	// event that is dropped leaves the list empty.
	Services->RefreshOrphans = [&Refreshed](const FString& SceneId) { Refreshed.Add(SceneId); };
	// The mirror has to know scene_1 as part of seq_1 first: the patch further down carries no
	// sequence id, so only the mirrored scene can tie it to the link.
	Services->SceneMirror->ApplySceneJson(Json(TEXT("{\"id\":\"scene_1\",\"name\":\"One\",\"sequenceId\":\"seq_1\"}")));

	// A patch of another sequence's scene changes nothing.
	Refreshed.Reset();
	Changes = 0;
	FZizevaSceneEvent Foreign;
	Foreign.Type = TEXT("scene:patched");
	Foreign.SceneId = TEXT("scene_9");
	// The patch names its own sequence, and that differs from the linked seq_1. This is enough to
	// drop it although the mirror has never heard of scene_9.
	Foreign.Fields = Json(TEXT("{\"name\":\"Nine\",\"sequenceId\":\"seq_other\"}"));
	Services->Realtime->OnSceneEvent.Broadcast(Foreign);
	EXPECT_EQ(Changes, 0);
	EXPECT_TRUE(Refreshed.IsEmpty());
	EXPECT_EQ(Services->SceneMirror->FindScene(TEXT("scene_9")), nullptr);

	// A patch of the linked sequence reaches the mirror and the track editor.
	FZizevaSceneEvent Patched;
	// Written in capitals to hold the handler to comparing event types without regard to case.
	Patched.Type = TEXT("SCENE:PATCHED");
	Patched.SceneId = TEXT("scene_1");
	Patched.Fields = Json(TEXT("{\"name\":\"Renamed\"}"));
	Services->Realtime->OnSceneEvent.Broadcast(Patched);
	ASSERT_NE(Services->SceneMirror->FindScene(TEXT("scene_1")), nullptr);
	EXPECT_EQ(Str(Services->SceneMirror->FindScene(TEXT("scene_1"))->Name), "Renamed");
	EXPECT_TRUE(Refreshed.Contains(TEXT("scene_1")));
	EXPECT_EQ(Changes, 1);

	// A deleted scene leaves the mirror and the link, also one that was never mirrored.
	FZizevaSceneEvent Deleted;
	Deleted.Type = TEXT("scene:deleted");
	Deleted.SceneId = TEXT("scene_1");
	Services->Realtime->OnSceneEvent.Broadcast(Deleted);
	EXPECT_EQ(Services->SceneMirror->FindScene(TEXT("scene_1")), nullptr);
	Refreshed.Reset();
	Deleted.SceneId = TEXT("scene_never");
	Services->Realtime->OnSceneEvent.Broadcast(Deleted);
	// The callback hears of the deletion even though the mirror had nothing to remove, so tracks
	// that still refer to such a scene can be refreshed.
	EXPECT_EQ(Refreshed, TArray<FString>({TEXT("scene_never")}));
	// One for the accepted patch and one for each of the two deletions; the foreign patch added
	// none.
	EXPECT_EQ(Changes, 3);
}

TEST_F(FShellEventsTest, RefinedScenesAreNamedWhenTheMirrorKnowsThem)
{
	Link();
	FZizevaUnrealV1SyncMarkersResponse Response;
	const FGuid Named = FGuid::NewGuid();
	const FGuid Unnamed = FGuid::NewGuid();
	FZizevaUnrealV1MarkerResult First;
	First.MarkerId = Named.ToString(EGuidFormats::DigitsWithHyphens);
	First.SceneId = TEXT("scene_1");
	FZizevaUnrealV1MarkerResult Second;
	Second.MarkerId = Unnamed.ToString(EGuidFormats::DigitsWithHyphens);
	Second.SceneId = TEXT("scene_2");
	Response.Markers = {First, Second};
	// Teaches the link which marker belongs to which scene: Named to scene_1, Unnamed to scene_2.
	// A refined event brings marker ids only, so this is the way from a marker to a scene name.
	Services->Link->ApplySyncResponse(Response);
	// Only scene_1 is mirrored. The scene_2 marker therefore resolves to a scene whose name is
	// unknown.
	Services->SceneMirror->ApplySceneJson(Json(TEXT("{\"id\":\"scene_1\",\"name\":\"Opening\"}")));

	struct FCase
	{
		TArray<FGuid> Ids;
		bool bToasts;
		const TCHAR* Text;
	};
	// One marker is announced by name if the mirror has it, otherwise as "A scene". Several are
	// only counted, and the count is of the ids received: the third id is new and linked to
	// nothing, yet the text says 3.
	const TArray<FCase> Cases = {
		{{Named}, true, TEXT("Opening refined in Zizeva")},
		{{Unnamed}, true, TEXT("A scene was refined in Zizeva")},
		{{Named, Unnamed, FGuid::NewGuid()}, true, TEXT("3 scenes refined in Zizeva")},
		{{Named}, false, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Text)));
		FStandInNotifications::Reset();
		Environment.Prefs->bShowToasts = Case.bToasts;
		Services->Sync->OnMarkersRefined.Broadcast(Case.Ids);
		// An empty text in the case stands for no toast at all, not for a toast without words.
		EXPECT_EQ(ToastTexts(), *Case.Text ? TArray<FString>({Case.Text}) : TArray<FString>());
	}
}

TEST_F(FShellEventsTest, AHeldSequenceRaisesNoSyncFailureToast)
{
	struct FCase
	{
		EZizevaSyncState State;
		const TCHAR* Code;
		int32 Toasts;
	};
	// The held code is given in lower case and must still be recognised. The second row shows that
	// another error code does raise a toast, so the silence of the first is owed to its code.
	const TArray<FCase> Cases = {{EZizevaSyncState::Error, TEXT("sequence_held"), 0}, {EZizevaSyncState::Error, TEXT("HELD_CASE_OTHER"), 1},
		{EZizevaSyncState::Warning, TEXT(""), 0}};
	for (const FCase& Case : Cases)
	{
		FStandInNotifications::Reset();
		Changes = 0;
		// Back to the default value, so that the check below can tell whether this broadcast
		// stamped a time.
		Services->LastSyncFinished = FDateTime();
		Services->Sync->OnStateChanged.Broadcast(Case.State, TEXT("message"), Case.Code);
		EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), Case.Toasts) << Str(FString(Case.Code));
		EXPECT_EQ(Changes, 1);
		// A warning counts as a finished sync and stamps the time; an error leaves it alone,
		// whether or not it raised a toast.
		EXPECT_EQ(Services->LastSyncFinished != FDateTime(), Case.State == EZizevaSyncState::Warning);
	}
	FStandInNotifications::Reset();
}

TEST_F(FShellEventsTest, OnlyAChangedApiAddressRebasesAndBroadcasts)
{
	const FString Before = Services->Api->GetBaseUrl();
	Changes = 0;
	// The event names no property, so the handler cannot go by which setting was edited. It has to
	// compare the address itself.
	FPropertyChangedEvent Unrelated(nullptr);
	Environment.Prefs->bShowToasts = true;
	GetMutableDefault<UZizevaEditorPreferences>()->OnSettingChanged().Broadcast(Environment.Prefs, Unrelated);
	EXPECT_EQ(Services->Api->GetBaseUrl(), Before);
	EXPECT_EQ(Changes, 0);

	Environment.Prefs->ApiBaseUrl = TEXT("http://127.0.0.1:8/");
	GetMutableDefault<UZizevaEditorPreferences>()->OnSettingChanged().Broadcast(Environment.Prefs, Unrelated);
	// The slash at the end of the preference is dropped, which gives a base address that paths can
	// be appended to.
	EXPECT_EQ(Str(Services->Api->GetBaseUrl()), "http://127.0.0.1:8");
	EXPECT_EQ(Changes, 1);
}

TEST_F(FShellEventsTest, ThePeekOfferShowsOnceAndItsAnswerIsKept)
{
	UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
	// The preferences are the class default object, shared by the whole process, so both values
	// are kept here and put back at the end.
	const bool SavedShare = Prefs->bShareViewportPeek;
	const bool SavedAnswered = Prefs->bViewportPeekOfferAnswered;
	struct FCase
	{
		const TCHAR* Button;
		bool bShare;
	};
	for (const FCase& Case : {FCase{TEXT("Not now"), false}, FCase{TEXT("Share viewport preview"), true}})
	{
		SCOPED_TRACE(Str(FString(Case.Button)));
		// Both flags go back to the unanswered state, or the second case would never see the
		// offer.
		Prefs->bShareViewportPeek = false;
		Prefs->bViewportPeekOfferAnswered = false;
		FStandInNotifications::Reset();
		Link();
		Services->Sync->OnLinkState.Broadcast(FZizevaUnrealV1GetLinkStateResponse());
		Services->Sync->OnLinkState.Broadcast(FZizevaUnrealV1GetLinkStateResponse());
		TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
		ASSERT_EQ(Toasts.Num(), 1) << "one offer while it is open";
		EXPECT_TRUE(FStandInNotifications::ClickButton(Toasts[0], FText::FromString(Case.Button)));
		// Either button counts as an answer; only the sharing button also turns the preview on.
		EXPECT_TRUE(Prefs->bViewportPeekOfferAnswered);
		EXPECT_EQ(Prefs->bShareViewportPeek, Case.bShare);
		ZizevaTest::StepVirtual(1.0);
		Services->Sync->OnLinkState.Broadcast(FZizevaUnrealV1GetLinkStateResponse());
		// The list still holds the answered toast, so a count of 1 means that no second one joined
		// it.
		EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), 1) << "answered, the offer never returns";
	}
	Prefs->bShareViewportPeek = SavedShare;
	Prefs->bViewportPeekOfferAnswered = SavedAnswered;
	// The answers were saved to the per-user settings file; leave none behind.
	GConfig->UnloadFile(GEditorPerProjectIni);
	// The flags let the call pass quietly if the file does not exist, and remove it even if it is
	// read-only.
	IFileManager::Get().Delete(*GEditorPerProjectIni, false, true, true);
}

TEST_F(FShellEventsTest, TheLinkStateKeepsTheLinkedSequencesScenesInOrder)
{
	Link();
	FZizevaUnrealV1GetLinkStateResponse Response;
	for (const TCHAR* Sequence : {TEXT("seq_1"), TEXT("seq_other"), TEXT(""), TEXT("SEQ_1")})
	{
		FZizevaProjectsV1Scene Scene;
		// The number is taken before the scene is added, so the ids run from scene_0 to scene_3 in
		// the order of the sequences above.
		Scene.Id = FString::Printf(TEXT("scene_%d"), Response.Scenes.Num());
		Scene.SequenceId = Sequence;
		Response.Scenes.Add(Scene);
	}
	Services->Sync->OnLinkState.Broadcast(Response);
	TArray<FString> Kept;
	for (const FZizevaProjectsV1Scene& Scene : Services->Scenes)
	{
		Kept.Add(Scene.Id);
	}
	// scene_1 belongs to another sequence and drops out. scene_2 has no sequence id and is kept,
	// and scene_3 matches because "SEQ_1" and "seq_1" are compared without regard to case.
	EXPECT_EQ(Kept, TArray<FString>({TEXT("scene_0"), TEXT("scene_2"), TEXT("scene_3")}));
	EXPECT_NE(Services->SceneMirror->FindScene(TEXT("scene_3")), nullptr);
	EXPECT_EQ(Services->SceneMirror->FindScene(TEXT("scene_1")), nullptr);
	// A link state can also raise the viewport preview offer, which this test does not look at.
	FStandInNotifications::Reset();
}

TEST_F(FShellEventsTest, TheLeaseRequestPromptFollowsTheIncomingRequest)
{
	// The countdown texts depend on the current time, so the clock is pinned and moved by hand.
	FStandInClock::SetUtcNow(FDateTime(2026, 12, 17, 10, 0, 0));
	// The prompts shown so far (an answer the recorder stops also raises the lease's failure toast).
	const auto Prompts = []()
	{
		return FStandInNotifications::GetAllToasts().FilterByPredicate([](const TSharedRef<SNotificationItem>& Toast)
			{
				return FStandInNotifications::GetText(Toast).ToString().Contains(TEXT(" wants to edit "));
			});
	};
	FZizevaLeaseTarget Target;
	Target.ProjectId = TEXT("proj_1");
	Target.SequenceGuid = LinkedGuid;
	Target.SequencePath = LinkedPath;
	Target.SequenceName = TEXT("Main");
	Target.bServerPathKnown = true;
	Services->Lease->SetTarget(Target);

	// This editor holds the sequence; another session asks for it.
	const auto Event = [this](bool bRequest, const TCHAR* Name, FDateTime RequestedAt, FDateTime GrantAt)
	{
		FZizevaSequenceLeaseEvent Lease;
		Lease.ProjectId = TEXT("proj_1");
		Lease.SequenceGuid = LinkedGuid;
		Lease.Transition = bRequest ? TEXT("request") : TEXT("keep");
		Lease.bHasLease = true;
		Lease.Lease.SequenceGuid = LinkedGuid;
		// Holding is decided by comparing session ids: the holder is this editor's own session,
		// and the request comes from a different one.
		Lease.Lease.HolderSessionId = Services->SessionId;
		Lease.Lease.bHasRequest = bRequest;
		Lease.Lease.Request.Name = Name;
		Lease.Lease.Request.SessionId = TEXT("OTHER-SESSION");
		Lease.Lease.Request.RequestedAt = RequestedAt;
		Lease.Lease.Request.GrantAt = GrantAt;
		Services->Realtime->OnSequenceLeaseEvent.Broadcast(Lease);
	};
	const FDateTime Asked(2026, 12, 17, 9, 59, 50);
	// No grant time is given, so the prompt falls back to 60 s. They run from now, 10:00:00, and
	// not from the request at 9:59:50, which would leave 50.
	Event(true, TEXT(""), Asked, FDateTime());
	ASSERT_EQ(Services->Lease->GetState(), EZizevaLeaseState::Holder);
	TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
	ASSERT_EQ(Toasts.Num(), 1);
	EXPECT_EQ(Str(FStandInNotifications::GetText(Toasts[0])), "Someone wants to edit Main");
	EXPECT_EQ(Str(FStandInNotifications::GetSubText(Toasts[0])), "Hands over in 60 s");
	EXPECT_FLOAT_EQ(FStandInNotifications::GetInfo(Toasts[0]).ExpireDuration, 60.0f);
	FStandInClock::SetUtcNow(FDateTime(2026, 12, 17, 10, 0, 1));
	// Only the clock was moved. The text is worked out anew whenever it is read, with no new event
	// or tick.
	EXPECT_EQ(Str(FStandInNotifications::GetSubText(Toasts[0])), "Hands over in 59 s") << "the countdown is live";

	// The same request again keeps the toast and its countdown.
	Event(true, TEXT(""), Asked, FDateTime());
	EXPECT_EQ(FStandInNotifications::GetAllToasts().Num(), 1);

	// Asked again: the old prompt goes, a new one names the requester; a passed grant time shows for a second.
	Event(true, TEXT("Dana"), FDateTime(2026, 12, 17, 10, 0, 0), FDateTime(2026, 12, 17, 9, 0, 0));
	Toasts = FStandInNotifications::GetAllToasts();
	ASSERT_EQ(Toasts.Num(), 2);
	// The replaced prompt stays in the list, so its completion state is what shows that it was
	// closed.
	EXPECT_EQ(Toasts[0]->GetCompletionState(), SNotificationItem::CS_None);
	EXPECT_EQ(Str(FStandInNotifications::GetText(Toasts[1])), "Dana wants to edit Main");
	EXPECT_EQ(Str(FStandInNotifications::GetSubText(Toasts[1])), "Hands over in 0 s");
	// The grant time lies an hour back, so the countdown stops at 0, while the toast still gets
	// one second instead of a zero or negative duration.
	EXPECT_FLOAT_EQ(FStandInNotifications::GetInfo(Toasts[1]).ExpireDuration, 1.0f);

	// "Hand over" answers; the same request does not bring the prompt back.
	Recorder->Reset();
	EXPECT_TRUE(FStandInNotifications::ClickButton(Toasts[1], FText::FromString(TEXT("Hand over"))));
	EXPECT_EQ(Recorder->Count(TEXT("AnswerSequence")), 1);
	EXPECT_EQ(Toasts[1]->GetCompletionState(), SNotificationItem::CS_None);
	Event(true, TEXT("Dana"), FDateTime(2026, 12, 17, 10, 0, 0), FDateTime(2026, 12, 17, 9, 0, 0));
	// Counted through Prompts() because the answer was stopped by the recorder and its failure
	// toast is now in the full list too.
	EXPECT_EQ(Prompts().Num(), 2);

	// A withdrawn request leaves no prompt; a later one shows a new prompt.
	Event(false, TEXT(""), FDateTime(), FDateTime());
	Event(true, TEXT("Dana"), FDateTime(2026, 12, 17, 10, 0, 5), FDateTime());
	Toasts = Prompts();
	// The unnamed request, Dana's first and this one. The withdrawal in between is what the
	// handler has to notice to prompt afresh.
	ASSERT_EQ(Toasts.Num(), 3);
	Event(false, TEXT(""), FDateTime(), FDateTime());
	EXPECT_EQ(Toasts[2]->GetCompletionState(), SNotificationItem::CS_None) << "withdrawn, the prompt fades out";
}
