// The host command router: which commands it takes, the linked-sequence guard, one result per command with
// its timeout, the result as the service receives it, repeats and the router's end; and the argument readers.
#include "Dom/JsonValue.h"
#include "Misc/App.h"
#include "Misc/DateTime.h"
#include "StandIn/StandInLog.h"
#include "Sections/MovieSceneSubSection.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "Commands/ZizevaCommandRouterTestSupport.h"

using namespace ZizevaCommandTest;

namespace
{
	// Drives the router from both ends: a test builds a command, broadcasts it on the realtime
	// delegate the router listens to, steps the virtual clock, and reads back what the recorder
	// kept. The reports, toasts and virtual time accumulate within one test, so counts are
	// compared with a number taken just before the step under test. Commands that must stay
	// pending use an open whose Sequencer never appears; the test then ends them by a timeout, by
	// its own ReportResult call or by stopping the router. The argument readers are static, so
	// their tests call them directly with JSON text and compare the values handed back.
	class FZizevaCommandRouterTest : public FCommandRouterFixture
	{
	protected:
		/** A "sequence.open" of the fixture's sequence that stays pending: its Sequencer never comes up. */
		FString SendNeverFocusedOpen(int32 TimeoutSeconds = 0, const TCHAR* Level = TEXT(""), const FString& Id = FString())
		{
			// With the fixture's Sequencer still open the sequence would already be focused and
			// the command could finish at once. Closing it and setting the delay to INDEX_NONE
			// leaves the router waiting for a focus that does not arrive, so the command ends by
			// timeout or by a ReportResult from the test.
			FStandInSequencer::CloseAll();
			FStandInSequencer::SetAssetEditorOpenDelay(INDEX_NONE);
			TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
			Args->SetStringField(TEXT("sequence_path"), Sequence->GetPathName());
			Args->SetStringField(TEXT("level"), Level);
			FZizevaHostCommand Open = Command(TEXT("sequence.open"), Args, Id);
			// Zero leaves the choice to the router, which turns it into its 60 second default.
			// Tests that wait for the timeout pass 1.
			Open.TimeoutSeconds = TimeoutSeconds;
			return Send(Open);
		}
	};

	// Adds nothing to the fixture but gives the argument tests a suite name of their own. The
	// fixture is still needed, since the GUID lookup searches loaded sequences and the bounds test
	// runs whole commands.
	class FZizevaCommandRouterArgumentsTest : public FCommandRouterFixture
	{
	};
}

TEST_F(FZizevaCommandRouterTest, KnownAndLinkFreeNames)
{
	struct FCase
	{
		const TCHAR* Name;
		bool bKnown;
		bool bWithoutLink;
	};
	// Both lookups ignore letter case: "LEVEL.OPEN" is known and runs without a link, just as
	// "level.open" does. A name that is not known must also answer false to the second question,
	// so an unsupported command never counts as free of the link.
	const FCase Cases[] = {
		{TEXT("sequence.capture"), true, false},
		{TEXT("sequence.seek"), true, false},
		{TEXT("marker.add"), true, false},
		{TEXT("viewport.capture"), true, false},
		{TEXT("sequence.open"), true, true},
		{TEXT("level.open"), true, true},
		{TEXT("key.move"), true, false},
		{TEXT("key.set_still"), true, false},
		{TEXT("viewport.setcamera"), true, true},
		{TEXT("sequence.render_clip"), true, false},
		{TEXT("sequence.render_cancel"), true, false},
		{TEXT("actor.select"), true, true},
		{TEXT("Sequence.SEEK"), true, false},
		{TEXT("LEVEL.OPEN"), true, true},
		{TEXT("scene.render"), false, false},
		{TEXT("sequence.import"), false, false},
		{TEXT("asset.show"), false, false},
		{TEXT(""), false, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FZizevaCommandRouter::IsKnownCommand(Case.Name), Case.bKnown) << Str(Case.Name);
		EXPECT_EQ(FZizevaCommandRouter::RunsWithoutLink(Case.Name), Case.bWithoutLink) << Str(Case.Name);
	}

	// An unknown name is reported once, toasted and sent to the command's project.
	const int64 Before = FDateTime::UtcNow().ToUnixTimestamp();
	const FString Id = Send(Command(TEXT("scene.render")));
	EXPECT_EQ(Outcome(Id), "UNSUPPORTED_COMMAND: Unreal does not handle 'scene.render'.");
	EXPECT_EQ(Str(Recorder->Reports.Last().ProjectId), "proj_1");
	// CompletedAt is in whole Unix seconds, so it is held between a time read before the send and
	// one read after it. An equality check would fail whenever the clock passed a second boundary
	// in between.
	EXPECT_GE(Recorder->Reports.Last().Result.CompletedAt, Before);
	EXPECT_LE(Recorder->Reports.Last().Result.CompletedAt, FDateTime::UtcNow().ToUnixTimestamp());
	EXPECT_EQ(Str(ZizevaShellTest::ToastTexts().Last()), "Zizeva command failed (UNSUPPORTED_COMMAND): Unreal does not handle 'scene.render'.");
	// An unknown name is settled within the delivery and its tick, so no pending entry is left
	// behind to time out later and report a second time.
	EXPECT_FALSE(Router->IsPending(Id));
}

TEST_F(FZizevaCommandRouterTest, TimeoutsAreAMinuteByDefaultAndTenMinutesAtMost)
{
	// Each pair is the requested and the effective number of seconds. Zero and negative requests
	// take the default, 1 and 600 pass through unchanged, and 601 is cut to 600 just as 100000 is.
	const int32 Cases[][2] = {{0, 60}, {-5, 60}, {1, 1}, {600, 600}, {601, 600}, {100000, 600}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FZizevaCommandRouter::TimeoutFor(Case[0]), Case[1]) << Case[0];
	}

}

TEST_F(FZizevaCommandRouterTest, ATimeoutReportsOnceAndTheLateCompletionIsDropped)
{
	// The focus wait would report {"focused": false} after 50 polls (5 s); the 1 s timeout comes first.
	const FString Id = SendNeverFocusedOpen(1);
	// The rest of the test means nothing if the open has already settled, so this stops it here
	// rather than letting the later checks fail for another reason.
	ASSERT_TRUE(Router->IsPending(Id));
	// Send has already advanced the clock by 0.02 s, so about 1.02 s have passed after this step:
	// beyond the 1 s timeout and well short of the 5 s focus wait.
	ZizevaTest::StepVirtual(1.0, 0.05);
	EXPECT_EQ(Outcome(Id), "TIMEOUT: The command did not finish in time.");
	EXPECT_EQ(Str(ZizevaShellTest::ToastTexts().Last()), "Zizeva command failed (TIMEOUT): The command did not finish in time.");
	const int32 Toasts = ZizevaShellTest::ToastTexts().Num();

	// Six more seconds carry the clock past the point where the focus wait would have ended, at 5
	// s. A completion that outlived the timeout would show up here as a second report or one more
	// toast.
	ZizevaTest::StepVirtual(6.0, 0.1);
	EXPECT_EQ(ReportsFor(Id).Num(), 1);
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Num(), Toasts);

	// A report after the timeout does nothing.
	Router->ReportResult(Id, true, FString(), FString(), nullptr);
	EXPECT_EQ(ReportsFor(Id).Num(), 1);
}

TEST_F(FZizevaCommandRouterTest, TheLinkedSequenceGuard)
{
	const FString MarkerId = First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	// FGuid prints its hex digits in upper case, which is what gives the lower-case row below a
	// text that differs from the sequence's own.
	const FString Upper = GuidText();
	const FString Other = TEXT("99999999-8888-7777-6666-555555555555");

	// Another loaded sequence carries the other GUID (FindSequenceNameByGuid names it).
	ULevelSequence* Named = MakeLinkedSequence(TEXT("/Game/Cine/Elsewhere"));
	// The GUID is created on the track by this call. Without it the second sequence would carry
	// nothing for the guard to match, and the refusal could not name it.
	const FString NamedGuid = ZizevaTrackEditor::FindZizevaTrack(Named->GetMovieScene())->EnsureSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);

	struct FCase
	{
		const TCHAR* What;
		TSharedPtr<FJsonObject> Args;
		std::string Expected;
	};
	// Each argument object also carries a valid marker_id. A command that gets past the guard
	// therefore succeeds with a frame, and a refusal can come from the GUID alone.
	auto WithGuid = [&MarkerId](const FString& Guid)
	{
		TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetStringField(TEXT("marker_id"), MarkerId);
		Args->SetStringField(TEXT("sequence_guid"), Guid);
		return Args;
	};
	TSharedPtr<FJsonObject> MarkerOnly = MakeShared<FJsonObject>();
	MarkerOnly->SetStringField(TEXT("marker_id"), MarkerId);
	// The first marker starts at tick 48000, and that start is the frame a successful seek
	// reports.
	const std::string Seeked = "ok {\"frame\":48000}";
	// The GUID is compared as a GUID and not as text: other case, the form without hyphens and
	// surrounding blanks all match. A text that does not parse is refused as another sequence
	// rather than ignored. The refusal names the wanted sequence when a loaded one carries the
	// GUID, as with Elsewhere, and uses the general wording when none does.
	const FCase Cases[] = {
		{TEXT("no argument object"), nullptr, "INVALID_ARGS: marker_id is required."},
		{TEXT("no sequence_guid"), MarkerOnly, Seeked},
		{TEXT("empty sequence_guid"), WithGuid(TEXT("")), Seeked},
		{TEXT("blank sequence_guid"), WithGuid(TEXT("  ")), Seeked},
		{TEXT("lower case"), WithGuid(Upper.ToLower()), Seeked},
		{TEXT("32 digits"), WithGuid(SequenceGuid.ToString(EGuidFormats::Digits)), Seeked},
		{TEXT("with blanks"), WithGuid(TEXT(" ") + Upper + TEXT(" ")), Seeked},
		{TEXT("a GUID no loaded sequence carries"), WithGuid(Other), "WRONG_SEQUENCE: Open the sequence this command targets in Sequencer to run this."},
		{TEXT("another loaded sequence's GUID"), WithGuid(TEXT(" ") + NamedGuid.ToLower() + TEXT(" ")), "WRONG_SEQUENCE: Open Elsewhere in Sequencer to run this."},
		{TEXT("text that is no GUID"), WithGuid(TEXT("main")), "WRONG_SEQUENCE: Open the sequence this command targets in Sequencer to run this."},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Run(Command(TEXT("sequence.seek"), Case.Args)), Case.Expected) << Str(Case.What);
	}

	// Not linked, or linked to another project.
	const std::string NotLinked = "NOT_LINKED: Open a linked sequence of this project in Sequencer to run this.";
	// MarkerOnly holds no sequence_guid, so the sequence check has nothing to refuse and the
	// project id alone decides the outcome.
	FZizevaHostCommand OtherProject = Command(TEXT("sequence.seek"), MarkerOnly);
	OtherProject.ProjectId = TEXT("PROJ_2");
	EXPECT_EQ(Run(OtherProject), NotLinked);
	EXPECT_EQ(Run(Command(TEXT("marker.add"), MarkerOnly)), "NO_SEQUENCE: No Zizeva track on the focused sequence.") << "the guard ran first; no track editor is live here";
	FZizevaHostCommand SameProjectOtherCase = Command(TEXT("sequence.seek"), MarkerOnly);
	// Project ids match without regard to letter case: "PROJ_1" runs against a link to "proj_1",
	// while "PROJ_2" above was refused.
	SameProjectOtherCase.ProjectId = TEXT("PROJ_1");
	EXPECT_EQ(Run(SameProjectOtherCase), Seeked);
	Services->Link->Clear();
	EXPECT_EQ(Run(Command(TEXT("sequence.seek"), MarkerOnly)), NotLinked);
	// The same command got as far as its handler while the link was set and answered NO_SEQUENCE.
	// It now stops at NOT_LINKED, which shows that the link is checked before the handler runs.
	EXPECT_EQ(Run(Command(TEXT("marker.add"), MarkerOnly)), NotLinked);
	// The link has to be back before the next block. Otherwise both commands there would end at
	// NOT_LINKED and never reach the sequence check or the handler.
	Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Scenes);

	// A focused sequence without a marker track refuses any sequence_guid; without one the handler says why.
	ASSERT_TRUE(Sequence->GetMovieScene()->RemoveTrack(*Track));
	EXPECT_EQ(Run(Command(TEXT("sequence.seek"), WithGuid(Other))), "WRONG_SEQUENCE: Open the sequence this command targets in Sequencer to run this.");
	EXPECT_EQ(Run(Command(TEXT("sequence.seek"), MarkerOnly)), "NO_SEQUENCE: No Zizeva track on the focused sequence.");
}

TEST_F(FZizevaCommandRouterTest, ASubSequenceOfTheLinkedSequencePassesTheGuardAndIsRefusedByItsHandler)
{
	ULevelSequence* Child = FStandInLevelSequences::Create(TEXT("/Game/Cine/Child"));
	// The child gets a marker track of its own, so the refusal below cannot be the one for a
	// focused sequence without a track. What is refused is working inside a sub-sequence.
	ZizevaTrackEditor::FindOrAddZizevaTrack(Child->GetMovieScene());
	UMovieSceneSubTrack* SubTrack = Sequence->GetMovieScene()->AddTrack<UMovieSceneSubTrack>();
	UMovieSceneSubSection* SubSection = SubTrack->AddSequence(Child, FFrameNumber(0), 240000);
	// Focus moves into the child while the linked sequence stays the root that Sequencer has open.
	// The command still names the root's GUID, and the guard must accept that although the focused
	// sequence is a different one.
	Services->Sequencer.Pin()->FocusSequenceInstance(*SubSection);

	// FGuid's default text form is 32 digits without hyphens, so this also sends both ids in the
	// short form. The expected message names the root sequence, the one the user has to return to.
	TSharedPtr<FJsonObject> Args = Json(*FString::Printf(TEXT("{\"marker_id\": \"%s\", \"sequence_guid\": \"%s\"}"), *First->MarkerId.ToString(), *GuidText()));
	EXPECT_EQ(Run(Command(TEXT("sequence.seek"), Args)), Str(FString::Printf(TEXT("NO_SEQUENCE: Return to %s to sync."), *Sequence->GetDisplayName().ToString())));
}

TEST_F(FZizevaCommandRouterTest, TheResultAsTheServiceReceivesIt)
{
	// A handler's object goes out as a Struct of its fields.
	const FString Id = SendNeverFocusedOpen();
	// The pending open serves as a carrier here: the test settles it with its own object, as a
	// handler would. The object mixes a nested object, a bool and a number so that each kind can
	// be checked after the conversion.
	Router->ReportResult(Id, true, FString(), FString(), Json(TEXT("{\"metadata\": {\"kind\": \"viewport\"}, \"ghost\": true, \"width\": 1280}")));
	const TArray<FZizevaHostsV1CommandResult> Sent = ReportsFor(Id);
	// These assertions stop the test before it indexes an empty array or reads a result that was
	// not set.
	ASSERT_EQ(Sent.Num(), 1);
	ASSERT_TRUE(Sent[0].bHasResult);
	const FZizevaGoogleProtobufStruct& Result = Sent[0].Result;
	ASSERT_EQ(Result.Fields.Num(), 3);
	EXPECT_EQ(Result.Fields.FindChecked(TEXT("width")).GetKindCase(), EZizevaGoogleProtobufValueKindCase::NumberValue);
	EXPECT_EQ(Result.Fields.FindChecked(TEXT("ghost")).GetKindCase(), EZizevaGoogleProtobufValueKindCase::BoolValue);
	const FZizevaGoogleProtobufValue& Metadata = Result.Fields.FindChecked(TEXT("metadata"));
	ASSERT_EQ(Metadata.GetKindCase(), EZizevaGoogleProtobufValueKindCase::StructValue);
	// A nested object sits behind a pointer in the Struct value, so the kind is asserted first and
	// the pointer is followed only after that.
	EXPECT_TRUE(Metadata.StructValue->Fields.Contains(TEXT("kind")));
	EXPECT_TRUE(Sent[0].Ok);
	EXPECT_TRUE(Sent[0].ErrorCode.IsEmpty());
	EXPECT_TRUE(Sent[0].Error.IsEmpty());

	// A success with a warning and no object of its own sends the warning alone; a failure never carries it.
	const FString Warned = SendNeverFocusedOpen(0, TEXT("/Game/Maps/Gone"));
	// The missing level was noticed when the command ran, and the warning is kept with the pending
	// command until it is reported. That is why a null result object still produces one with a
	// single "warning" field.
	Router->ReportResult(Warned, true, FString(), FString(), nullptr);
	// The fixture sets the project name to Lighthouse, so the text reads "Lighthouse has no level
	// Gone, ...". The level appears by its short name and not by its package path.
	EXPECT_EQ(Outcome(Warned), Str(FString::Printf(TEXT("ok {\"warning\":\"%s has no level Gone, so the sequence opened in the current level.\"}"), FApp::GetProjectName())));
	const FString Failed = SendNeverFocusedOpen(0, TEXT("/Game/Maps/Gone"));
	// This open met the same missing level, so a warning was waiting for it too. Outcome would add
	// " (with a result)" if the failure carried that warning along.
	Router->ReportResult(Failed, false, TEXT("OPEN_FAILED"), TEXT("Broken."), nullptr);
	EXPECT_EQ(Outcome(Failed), "OPEN_FAILED: Broken.");

	// Without a project (unlinked editor, no project id on the command) nothing is sent; the failure is toasted.
	Services->Link->Clear();
	// Clearing the link is not enough, because Command fills in proj_1. The id has to be removed
	// from the command as well before the router has no project left to report to.
	FZizevaHostCommand NoProject = Command(TEXT("sequence.seek"));
	NoProject.ProjectId.Reset();
	const int32 Toasts = ZizevaShellTest::ToastTexts().Num();
	EXPECT_EQ(Run(NoProject), "none");
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Num(), Toasts + 1);
	// A command that cannot be reported must still leave the pending set; otherwise its entry
	// would stay until the timeout and fail a second time.
	EXPECT_FALSE(Router->IsPending(NoProject.CommandId));
}

TEST_F(FZizevaCommandRouterTest, ACommandTheEditorLinkSuppliesTheProjectFor)
{
	// With no project id on the command, the project of the editor's link stands in for it twice:
	// the link check passes, and the report is addressed to proj_1. The second marker starts at
	// tick 120000, hence the expected frame.
	FZizevaHostCommand Seek = Command(TEXT("sequence.seek"), Json(*FString::Printf(TEXT("{\"marker_id\": \"%s\"}"), *Second->MarkerId.ToString())));
	Seek.ProjectId.Reset();
	EXPECT_EQ(Run(Seek), "ok {\"frame\":120000}");
	EXPECT_EQ(Str(Recorder->Reports.Last().ProjectId), "proj_1");
}

TEST_F(FZizevaCommandRouterTest, RepeatsRunOnce)
{
	// A delivery of a pending command (the user and the project channel both carry it) is ignored.
	const FString Id = SendNeverFocusedOpen(1, TEXT(""), TEXT("cmd_twice"));
	// The id differs from the first one in letter case only, so this also fixes that ids are
	// matched without regard to case. The two channels need not agree on the spelling for the
	// repeat to be recognised.
	FZizevaHostCommand Again = Command(TEXT("sequence.open"), Json(*FString::Printf(TEXT("{\"sequence_path\": \"%s\"}"), *Sequence->GetPathName())), TEXT("CMD_TWICE"));
	Send(Again);
	// Open requests are counted because they are the effect a second run would have; a report
	// count alone would not show a handler that ran twice and reported once.
	EXPECT_EQ(FStandInAssetEditors::GetOpenRequests().Num(), 1);
	ZizevaTest::StepVirtual(1.0, 0.1);
	EXPECT_EQ(Outcome(Id), "TIMEOUT: The command did not finish in time.");

	// Once reported, a replayed delivery runs nothing: the service, which asks again, gets the result the command had.
	Send(Again);
	ZizevaTest::StepVirtual(2.0, 0.1);
	EXPECT_EQ(FStandInAssetEditors::GetOpenRequests().Num(), 1);
	const TArray<FZizevaHostsV1CommandResult> Twice = ReportsFor(Id);
	ASSERT_EQ(Twice.Num(), 2);
	EXPECT_EQ(Str(Twice[1].ErrorCode), "TIMEOUT");
	// An equal completion time shows that the kept result is sent again as it was. A result built
	// anew for the repeat would carry the time of the repeat.
	EXPECT_EQ(Twice[1].CompletedAt, Twice[0].CompletedAt);

	const FString Unknown = Send(Command(TEXT("scene.render")));
	const int32 Toasts = ZizevaShellTest::ToastTexts().Num();
	// The repeat carries the old id with a different and known name. The id decides: the stored
	// answer for "scene.render" comes back, and the seek is not attempted.
	Send(Command(TEXT("sequence.seek"), nullptr, Unknown));
	const TArray<FZizevaHostsV1CommandResult> Unsupported = ReportsFor(Unknown);
	ASSERT_EQ(Unsupported.Num(), 2);
	EXPECT_EQ(Str(Unsupported[1].ErrorCode + TEXT(": ") + Unsupported[1].Error), "UNSUPPORTED_COMMAND: Unreal does not handle 'scene.render'.");
	// The user has already seen this failure, so answering the service again must not raise
	// another toast.
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Num(), Toasts);

	// The record is bounded: the oldest ids fall out of it, and such a command runs again.
	for (int32 Index = 0; Index < FZizevaCommandRouter::MaxReportedIds; ++Index)
	{
		// Each of these commands gets a fresh id and is reported at once. After MaxReportedIds of
		// them the record holds nothing older, and the id in Unknown, reported before the loop,
		// has been pushed out.
		Send(Command(TEXT("scene.render")));
	}
	const int32 ToastsBefore = ZizevaShellTest::ToastTexts().Num();
	Send(Command(TEXT("scene.render"), nullptr, Unknown));
	// Three reports would also result from one more replay: two from before plus one. The extra
	// toast checked next is what tells a fresh run from a replay, since a replay raises none.
	EXPECT_EQ(ReportsFor(Unknown).Num(), 3);
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Num(), ToastsBefore + 1);
}

TEST_F(FZizevaCommandRouterTest, CommandsForAnotherHostOrSessionAreDropped)
{
	struct FCase
	{
		const TCHAR* Host;
		FString SessionId;
		bool bTaken;
	};
	// The host name and the session id are both compared without regard to case, and both must
	// match. A command without a session id is dropped as long as the editor has one, so a missing
	// id does not work as a wildcard.
	const FCase Cases[] = {
		{TEXT("unreal"), Services->SessionId, true},
		{TEXT("Unreal"), Services->SessionId.ToLower(), true},
		{TEXT("UNREAL"), Services->SessionId, true},
		{TEXT("web"), Services->SessionId, false},
		{TEXT(""), Services->SessionId, false},
		{TEXT("unreal"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), false},
		{TEXT("unreal"), FString(), false},
	};
	for (const FCase& Case : Cases)
	{
		FZizevaHostCommand Made = Command(TEXT("scene.render"));
		Made.Host = Case.Host;
		Made.SessionId = Case.SessionId;
		// Toasts pile up across the rows, so each row takes its own starting count. A dropped
		// command must add neither a report nor a toast.
		const int32 Toasts = ZizevaShellTest::ToastTexts().Num();
		EXPECT_EQ(Run(Made), Case.bTaken ? "UNSUPPORTED_COMMAND: Unreal does not handle 'scene.render'." : "none") << Str(Case.Host) << " " << Str(Case.SessionId);
		EXPECT_EQ(ZizevaShellTest::ToastTexts().Num(), Toasts + (Case.bTaken ? 1 : 0));
	}

	// An editor whose session id is empty takes only commands without one.
	Services->SessionId.Reset();
	// Command copies the session id from the services, which was just reset, so both sides are
	// empty here and count as a match.
	FZizevaHostCommand NoSession = Command(TEXT("scene.render"));
	EXPECT_EQ(Run(NoSession), "UNSUPPORTED_COMMAND: Unreal does not handle 'scene.render'.");
}

TEST_F(FZizevaCommandRouterTest, NothingFiresAfterShutdown)
{
	const FString Pending = SendNeverFocusedOpen(1);
	// This call is made for its id only; the command it builds is thrown away. The next line
	// builds the command again under that id and delivers it.
	const FString Deferred = Command(TEXT("level.open"), Json(TEXT("{\"level\": \"/Game/Maps/Main\"}"))).CommandId;
	// The broadcast is made directly because Send would also step the clock. Without that tick,
	// work that level.open leaves for a later tick is still outstanding when the router is shut
	// down.
	Services->Realtime->OnHostCommand.Broadcast(Command(TEXT("level.open"), Json(TEXT("{\"level\": \"/Game/Maps/Main\"}")), Deferred));
	const int32 Toasts = ZizevaShellTest::ToastTexts().Num();

	Router->Shutdown();
	EXPECT_FALSE(Router->IsPending(Pending));
	// The pending set is empty after the shutdown, so a handler that finishes late finds no entry
	// and its report goes nowhere.
	Router->ReportResult(Pending, false, TEXT("X"), TEXT("Late."), nullptr);
	Send(Command(TEXT("scene.render")));
	// Seven seconds cover the 1 s timeout, the 5 s focus wait and the tick the level.open was
	// waiting for. A timer or ticker that survived the shutdown would have fired by now.
	ZizevaTest::StepVirtual(7.0, 0.1);
	EXPECT_TRUE(Recorder->Reports.IsEmpty());
	EXPECT_EQ(ZizevaShellTest::ToastTexts().Num(), Toasts);

	// A router released without a shut-down leaves no binding and no timeout behind.
	Router = FZizevaCommandRouter::Create(Services);
	// This first shows that the new router is bound and reporting. Without it, the silence after
	// the release below would prove nothing.
	const FString Released = Send(Command(TEXT("scene.render")));
	EXPECT_EQ(ReportsFor(Released).Num(), 1);
	const FString Left = SendNeverFocusedOpen(1);
	// The command sent just before is still pending with a 1 s timeout. Dropping the router
	// without Shutdown tests that the delegate binding and the timer do not reach a destroyed
	// object.
	Router.Reset();
	Send(Command(TEXT("scene.render")));
	ZizevaTest::StepVirtual(2.0, 0.1);
	EXPECT_EQ(ReportsFor(Left).Num(), 0);
	// The one report is the unknown command from before the release, and it covers the whole test:
	// neither half added anything else.
	EXPECT_EQ(Recorder->Reports.Num(), 1);
}

TEST_F(FZizevaCommandRouterArgumentsTest, FrameArguments)
{
	const ZizevaSpanMath::FZizevaRational Ticks(24000, 1);
	// Two ticks a second put quarter seconds exactly halfway between frames, which makes the
	// rounding rule visible.
	const ZizevaSpanMath::FZizevaRational Halves(2, 1);
	const ZizevaSpanMath::FZizevaRational Unusable(0, 1);
	struct FCase
	{
		const TCHAR* Args;
		ZizevaSpanMath::FZizevaRational Rate;
		bool bOk;
		int64 Frame;
		const TCHAR* Error;
	};
	// A frame is cut to a whole number (12.9 gives 12) and held to the int64 range (1e300 gives
	// MAX_int64). Seconds are multiplied by the rate and a half rounds up: 0.25 s is 0.5 and gives
	// 1, 0.75 s is 1.5 and gives 2, -0.25 s is -0.5 and gives 0. The rate matters for seconds
	// alone, so a frame is accepted even with an unusable rate. A frame given as text does not
	// count as given.
	const FCase Cases[] = {
		{TEXT("{\"frame\": 1200}"), Ticks, true, 1200, TEXT("")},
		{TEXT("{\"seconds\": 2}"), Ticks, true, 48000, TEXT("")},
		{TEXT("{\"Frame\": 12.9}"), Ticks, true, 12, TEXT("")},
		{TEXT("{\"frame\": -5}"), Ticks, true, -5, TEXT("")},
		{TEXT("{\"frame\": 1e300}"), Ticks, true, MAX_int64, TEXT("")},
		{TEXT("{\"frame\": -1e300}"), Ticks, true, MIN_int64, TEXT("")},
		{TEXT("{\"frame\": 10, \"seconds\": 1}"), Ticks, false, 0, TEXT("Pass exactly one of frame or seconds.")},
		{TEXT("{\"name\": \"Scene 1\"}"), Ticks, false, 0, TEXT("Pass exactly one of frame or seconds.")},
		{TEXT("{\"frame\": \"1200\"}"), Ticks, false, 0, TEXT("Pass exactly one of frame or seconds.")},
		{TEXT("null"), Ticks, false, 0, TEXT("Pass exactly one of frame or seconds.")},
		{TEXT("{\"seconds\": 0.25}"), Halves, true, 1, TEXT("")},
		{TEXT("{\"seconds\": 0.75}"), Halves, true, 2, TEXT("")},
		{TEXT("{\"seconds\": -0.25}"), Halves, true, 0, TEXT("")},
		{TEXT("{\"seconds\": 1}"), Unusable, false, 0, TEXT("The sequence has no usable tick resolution.")},
		{TEXT("{\"frame\": 7}"), Unusable, true, 7, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		int64 Frame = 0;
		FString Error;
		EXPECT_EQ(FZizevaCommandRouter::ParseFrameArg(Json(Case.Args), Case.Rate, Frame, Error), Case.bOk) << Str(Case.Args);
		EXPECT_EQ(Frame, Case.Frame) << Str(Case.Args);
		EXPECT_EQ(Str(Error), Str(Case.Error)) << Str(Case.Args);
	}
}

TEST_F(FZizevaCommandRouterArgumentsTest, KeyArguments)
{
	struct FCase
	{
		const TCHAR* Args;
		bool bNeedSeconds;
		const TCHAR* Error;
		const TCHAR* KeyId;
		const TCHAR* MarkerId;
		double Seconds;
	};
	const TCHAR* Zero = TEXT("00000000-0000-0000-0000-000000000000");
	const TCHAR* Key = TEXT("11111111-2222-3333-4444-555555555555");
	const TCHAR* Marker = TEXT("99999999-8888-7777-6666-555555555555");
	// The key id is read first, and a later refusal leaves it filled in, as the row with a bad
	// marker_id shows. Seconds are looked at only when the caller needs them: -0.5 is refused with
	// the flag set and ignored without it, giving 0. Unlike a frame, seconds may arrive as text,
	// so "1.5" gives 1.5.
	const FCase Cases[] = {
		{TEXT("null"), false, TEXT("key_id is required."), Zero, Zero, 0.0},
		{TEXT("{}"), false, TEXT("key_id is required."), Zero, Zero, 0.0},
		{TEXT("{\"key_id\": \"nope\"}"), false, TEXT("key_id is required."), Zero, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\"}"), false, TEXT(""), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111222233334444555555555555\", \"marker_id\": \"\"}"), false, TEXT(""), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"marker_id\": \"nope\"}"), false, TEXT("marker_id is not a marker id."), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"marker_id\": \"99999999-8888-7777-6666-555555555555\"}"), false, TEXT(""), Key, Marker, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\"}"), true, TEXT("seconds must be a number of 0 or more."), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"seconds\": -0.5}"), true, TEXT("seconds must be a number of 0 or more."), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"seconds\": -0.5}"), false, TEXT(""), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"seconds\": 0}"), true, TEXT(""), Key, Zero, 0.0},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"seconds\": 1.5}"), true, TEXT(""), Key, Zero, 1.5},
		{TEXT("{\"key_id\": \"11111111-2222-3333-4444-555555555555\", \"seconds\": \"1.5\"}"), true, TEXT(""), Key, Zero, 1.5},
	};
	for (const FCase& Case : Cases)
	{
		// The outputs start with values no row expects: random GUIDs and 9.0. An output the reader
		// forgets to write therefore fails the comparison, on the refused rows as well.
		FGuid KeyId = FGuid::NewGuid();
		FGuid MarkerId = FGuid::NewGuid();
		double Seconds = 9.0;
		FString Error;
		const bool bOk = FZizevaCommandRouter::ParseKeyArgs(Json(Case.Args), Case.bNeedSeconds, KeyId, MarkerId, Seconds, Error);
		EXPECT_EQ(bOk, FCString::Strlen(Case.Error) == 0) << Str(Case.Args);
		EXPECT_EQ(Str(Error), Str(Case.Error)) << Str(Case.Args);
		EXPECT_EQ(Str(KeyId.ToString(EGuidFormats::DigitsWithHyphens)), Str(Case.KeyId)) << Str(Case.Args);
		EXPECT_EQ(Str(MarkerId.ToString(EGuidFormats::DigitsWithHyphens)), Str(Case.MarkerId)) << Str(Case.Args);
		EXPECT_EQ(Seconds, Case.Seconds) << Str(Case.Args);
	}
}

TEST_F(FZizevaCommandRouterArgumentsTest, ListArguments)
{
	struct FPassesCase
	{
		const TCHAR* Args;
		const TCHAR* Passes;
	};
	// "beauty" comes first whether or not it was asked for, and an own "Beauty" in the list folds
	// into it. Duplicates are dropped without regard to case and the first spelling stays, so
	// "Clay", "clay" gives "beauty,Clay". Numbers and bools are taken as their text.
	const FPassesCase PassesCases[] = {
		{TEXT("{\"passes\": [\"clay\", \"depth\", \"clay\"]}"), TEXT("beauty,clay,depth")},
		{TEXT("{\"passes\": [\"clay\", \"CLAY\", \"Beauty\", \"depth\"]}"), TEXT("beauty,clay,depth")},
		{TEXT("{\"passes\": [\"Clay\", \"clay\"]}"), TEXT("beauty,Clay")},
		{TEXT("{\"passes\": [\"\"]}"), TEXT("beauty")},
		{TEXT("{\"passes\": [3, true]}"), TEXT("beauty,3,true")},
		{TEXT("{\"passes\": []}"), TEXT("")},
		{TEXT("{\"passes\": \"clay\"}"), TEXT("")},
		{TEXT("null"), TEXT("")},
	};
	for (const FPassesCase& Case : PassesCases)
	{
		EXPECT_EQ(Str(FString::Join(FZizevaCommandRouter::ParsePassesArg(Json(Case.Args)), TEXT(","))), Str(Case.Passes)) << Str(Case.Args);
	}

	struct FMarkerIdsCase
	{
		const TCHAR* Args;
		int32 Count;
	};
	// The first spelling wins as soon as it holds a list, even an empty one: the third row gives 0
	// and not the 2 ids under markerIds. If it holds something else, the second spelling is tried,
	// which gives 2 in the fourth row.
	const FMarkerIdsCase MarkerIdsCases[] = {
		{TEXT("{\"marker_ids\": [\"11111111-2222-3333-4444-555555555555\"]}"), 1},
		{TEXT("{\"sequence_guid\": \"x\", \"markerIds\": [\"11111111-2222-3333-4444-555555555555\"]}"), 1},
		{TEXT("{\"marker_ids\": [], \"markerIds\": [\"a\", \"b\"]}"), 0},
		{TEXT("{\"marker_ids\": \"not a list\", \"markerIds\": [\"a\", \"b\"]}"), 2},
		{TEXT("{\"marker_ids\": \"not a list\"}"), -1},
		{TEXT("null"), -1},
	};
	for (const FMarkerIdsCase& Case : MarkerIdsCases)
	{
		// The object is held in a local because the reader returns a pointer to a list it does not
		// hand over. With a temporary, the list could be gone before it is counted.
		const TSharedPtr<FJsonObject> Args = Json(Case.Args);
		const TArray<TSharedPtr<FJsonValue>>* Ids = FZizevaCommandRouter::GetMarkerIdsArg(Args);
		// -1 stands for a null pointer, which keeps "no list given" apart from "an empty list
		// given"; callers can tell the two apart as well.
		EXPECT_EQ(Ids ? Ids->Num() : -1, Case.Count) << Str(Case.Args);
	}

	struct FRecaptureCase
	{
		const TCHAR* Args;
		bool bByUser;
	};
	// keep_refined is passed on inverted: true makes bByUser false, and leaving it out has the
	// same effect as false. The other fields do not depend on the arguments and ask for the still
	// and every key.
	const FRecaptureCase RecaptureCases[] = {
		{TEXT("null"), true},
		{TEXT("{}"), true},
		{TEXT("{\"keep_refined\": true}"), false},
		{TEXT("{\"keep_refined\": false}"), true},
	};
	for (const FRecaptureCase& Case : RecaptureCases)
	{
		const FZizevaRecapture Recapture = FZizevaCommandRouter::ReadRecaptureArg(Json(Case.Args));
		EXPECT_TRUE(Recapture.bStill && Recapture.bAllKeys && Recapture.KeyIds.IsEmpty()) << Str(Case.Args);
		EXPECT_EQ(Recapture.bByUser, Case.bByUser) << Str(Case.Args);
	}

	struct FPathsCase
	{
		const TCHAR* Args;
		const TCHAR* Paths;
	};
	// Paths are trimmed, blank ones dropped, and repeats ignored without regard to case with the
	// first spelling kept. The number 3 is skipped here, whereas a pass list would take it as
	// text. A single "path" is added after the entries of "paths", so both may be given together.
	const FPathsCase PathsCases[] = {
		{TEXT("{\"paths\": [\"/Game/Maps/Main.Main:PersistentLevel.Chair_2\", \"  \", \"/Game/Maps/Main.Main:PersistentLevel.Table_1\", "
			  "\"/game/maps/main.main:PersistentLevel.chair_2\", 3]}"),
			TEXT("/Game/Maps/Main.Main:PersistentLevel.Chair_2|/Game/Maps/Main.Main:PersistentLevel.Table_1")},
		{TEXT("{\"path\": \"  /Game/Maps/Main.Main:PersistentLevel.Table_1 \"}"), TEXT("/Game/Maps/Main.Main:PersistentLevel.Table_1")},
		{TEXT("{\"paths\": [\"/Game/Maps/Main.Main:PersistentLevel.Chair_2\"], \"path\": \"/Game/Maps/Main.Main:PersistentLevel.Table_1\"}"),
			TEXT("/Game/Maps/Main.Main:PersistentLevel.Chair_2|/Game/Maps/Main.Main:PersistentLevel.Table_1")},
		{TEXT("{\"focus\": true}"), TEXT("")},
		{TEXT("null"), TEXT("")},
	};
	for (const FPathsCase& Case : PathsCases)
	{
		EXPECT_EQ(Str(FString::Join(FZizevaCommandRouter::ReadActorPaths(Json(Case.Args)), TEXT("|"))), Str(Case.Paths)) << Str(Case.Args);
	}
}

TEST_F(FZizevaCommandRouterArgumentsTest, LevelAndSequenceArguments)
{
	// A full actor path is cut down to its package: blanks go first, then everything from the
	// object name on, so ".Main:PersistentLevel.Chair_2" is removed. A plain package name comes
	// back unchanged.
	const TCHAR* Levels[][2] = {
		{TEXT("  /Game/Maps/Main.Main:PersistentLevel.Chair_2 "), TEXT("/Game/Maps/Main")},
		{TEXT("/Game/Maps/Main"), TEXT("/Game/Maps/Main")},
		{TEXT(""), TEXT("")},
		{TEXT("   "), TEXT("")},
	};
	for (const auto& Level : Levels)
	{
		EXPECT_EQ(Str(FZizevaCommandRouter::LevelPackageName(Level[0])), Str(Level[1])) << Str(Level[0]);
	}

	const FString Focused = TEXT("11111111-2222-3333-4444-555555555555");
	struct FCase
	{
		const TCHAR* Args;
		FString FocusedGuid;
		const TCHAR* Target;
	};
	// Two GUIDs are equal whatever their case or hyphens. Texts that are not GUIDs fall back to a
	// comparison that ignores case, so "Shot A" matches "shot a" but not the focused GUID. When
	// the target is another sequence it is handed back trimmed, and with no focused GUID a given
	// target counts as another one.
	const FCase Cases[] = {
		{TEXT("null"), Focused, TEXT("")},
		{TEXT("{}"), Focused, TEXT("")},
		{TEXT("{\"sequence_guid\": \"\"}"), Focused, TEXT("")},
		{TEXT("{\"sequence_guid\": \"11111111-2222-3333-4444-555555555555\"}"), Focused, TEXT("")},
		{TEXT("{\"sequence_guid\": \"11111111-2222-3333-4444-555555555555\"}"), Focused.ToLower(), TEXT("")},
		{TEXT("{\"sequence_guid\": \"11111111222233334444555555555555\"}"), Focused, TEXT("")},
		{TEXT("{\"sequence_guid\": \"99999999-8888-7777-6666-555555555555\"}"), Focused, TEXT("99999999-8888-7777-6666-555555555555")},
		{TEXT("{\"sequence_guid\": \"  99999999-8888-7777-6666-555555555555 \"}"), Focused, TEXT("99999999-8888-7777-6666-555555555555")},
		{TEXT("{\"sequence_guid\": \"11111111-2222-3333-4444-555555555555\"}"), FString(), TEXT("11111111-2222-3333-4444-555555555555")},
		{TEXT("{\"sequence_guid\": \"Shot A\"}"), TEXT("shot a"), TEXT("")},
		{TEXT("{\"sequence_guid\": \"Shot A\"}"), Focused, TEXT("Shot A")},
	};
	for (const FCase& Case : Cases)
	{
		// The leftover text shows that the reader writes its output in every row, including those
		// that return false; a caller can reuse the variable without clearing it.
		FString Target = TEXT("left over");
		const bool bOther = FZizevaCommandRouter::TargetsOtherSequence(Json(Case.Args), Case.FocusedGuid, Target);
		EXPECT_EQ(bOther, FCString::Strlen(Case.Target) > 0) << Str(Case.Args) << " " << Str(Case.FocusedGuid);
		EXPECT_EQ(Str(Target), Str(Case.Target)) << Str(Case.Args);
	}

	// The fixture's sequence lives at /Game/Cine/Main and is found by its short name, first with
	// hyphens and then as 32 lower-case digits.
	EXPECT_EQ(Str(FZizevaCommandRouter::FindSequenceNameByGuid(GuidText())), "Main");
	EXPECT_EQ(Str(FZizevaCommandRouter::FindSequenceNameByGuid(SequenceGuid.ToString(EGuidFormats::Digits).ToLower())), "Main");
	EXPECT_EQ(Str(FZizevaCommandRouter::FindSequenceNameByGuid(TEXT("99999999-8888-7777-6666-555555555555"))), "");
	EXPECT_EQ(Str(FZizevaCommandRouter::FindSequenceNameByGuid(TEXT("Main"))), "");
}

TEST_F(FZizevaCommandRouterArgumentsTest, ArgumentsPastTheirBoundsAreRefusedBeforeAnythingRuns)
{
	const int32 Text = FZizevaCommandRouter::MaxTextChars;
	const int32 List = FZizevaCommandRouter::MaxListElements;
	const auto Chars = [](int32 Count) { return FString::ChrN(Count, TEXT('a')); };
	// Characters outside the Basic Multilingual Plane, two UTF-16 units each: a bound counts each as one.
	const auto Wide = [](int32 Count)
	{
		FString Text;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Text += TEXT("\U0001F3AC");
		}
		return Text;
	};
	const auto Strings = [](int32 Count, const FString& Element)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		// The array holds Count pointers to one shared value, so even the very long lists below
		// cost a single string.
		Values.Init(MakeShared<FJsonValueString>(Element), Count);
		return Values;
	};
	const FString MarkerId = First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	// No such actor exists in the map. A list of these paths that passes the bounds therefore ends
	// in the handler's own answer, not in a selection.
	const FString Actor = TEXT("/Game/Maps/Main.Main:PersistentLevel.Nobody");

	struct FCase
	{
		const TCHAR* Name;
		TSharedPtr<FJsonObject> Args;
		/** The refusal, or empty when the arguments are within every bound. */
		FString Refusal;
	};
	TArray<FCase> Cases;
	const auto Add = [&Cases](const TCHAR* Name, TFunction<void(FJsonObject&)> Fill, const FString& Refusal)
	{
		TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Fill(*Args);
		Cases.Add({Name, Args, Refusal});
	};
	const FString TextBound = FString::Printf(TEXT("longer than %d characters."), Text);
	const FString ListBound = FString::Printf(TEXT("has more than %d elements."), List);

	// Ids, paths and names, at their bound and one character past it; argument names ignore letter case.
	Add(TEXT("sequence.seek"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("marker_id"), Chars(Text + 1)); }, TEXT("marker_id is ") + TextBound);
	Add(TEXT("sequence.seek"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("marker_id"), Chars(Text)); }, TEXT(""));
	// The refusal uses the argument's own spelling, sequence_guid, although it was sent as
	// Sequence_GUID.
	Add(TEXT("sequence.seek"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("Sequence_GUID"), Chars(Text + 1)); }, TEXT("sequence_guid is ") + TextBound);
	Add(TEXT("key.set_still"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("key_id"), Chars(Text + 1)); }, TEXT("key_id is ") + TextBound);
	Add(TEXT("sequence.open"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("sequence_path"), Chars(Text + 1)); }, TEXT("sequence_path is ") + TextBound);
	Add(TEXT("level.open"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("level"), Chars(Text + 1)); }, TEXT("level is ") + TextBound);
	Add(TEXT("actor.select"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("path"), Chars(Text + 1)); }, TEXT("path is ") + TextBound);
	Add(TEXT("marker.add"), [&](FJsonObject& Args)
		{
			// A valid frame goes along with the name, so the name is the one thing that can be
			// refused here.
			Args.SetNumberField(TEXT("frame"), 1200);
			Args.SetStringField(TEXT("NAME"), Chars(FZizevaCommandRouter::MaxMarkerNameChars + 1));
		},
		FString::Printf(TEXT("name is longer than %d characters."), FZizevaCommandRouter::MaxMarkerNameChars));
	Add(TEXT("marker.add"), [&](FJsonObject& Args)
		{
			Args.SetNumberField(TEXT("frame"), 1200);
			Args.SetStringField(TEXT("name"), Chars(FZizevaCommandRouter::MaxMarkerNameChars));
		},
		TEXT(""));

	Add(TEXT("marker.add"), [&](FJsonObject& Args)
		{
			Args.SetNumberField(TEXT("frame"), 2400);
			// This name is twice MaxMarkerNameChars in UTF-16 units yet exactly at the bound in
			// characters. A check on FString::Len would wrongly refuse it.
			Args.SetStringField(TEXT("name"), Wide(FZizevaCommandRouter::MaxMarkerNameChars));
		},
		TEXT(""));
	Add(TEXT("marker.add"), [&](FJsonObject& Args)
		{
			Args.SetNumberField(TEXT("frame"), 2400);
			Args.SetStringField(TEXT("name"), Wide(FZizevaCommandRouter::MaxMarkerNameChars + 1));
		},
		FString::Printf(TEXT("name is longer than %d characters."), FZizevaCommandRouter::MaxMarkerNameChars));
	Add(TEXT("sequence.seek"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("marker_id"), Wide(Text)); }, TEXT(""));
	Add(TEXT("sequence.seek"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("marker_id"), Wide(Text + 1)); }, TEXT("marker_id is ") + TextBound);

	// Lists, at their bound and one element past it, and an element past the text bound.
	Add(TEXT("actor.select"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("paths"), Strings(List + 1, Actor)); }, TEXT("paths ") + ListBound);
	// This list has to stay within two limits at once: the number of elements, where it is exactly
	// at the bound, and the size of the whole argument object.
	Add(TEXT("actor.select"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("paths"), Strings(List, Actor)); }, TEXT(""));
	Add(TEXT("actor.select"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("paths"), Strings(1, Chars(Text + 1))); },
		FString::Printf(TEXT("paths holds a text longer than %d characters."), Text));
	Add(TEXT("sequence.capture"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("passes"), Strings(List + 1, TEXT("clay"))); }, TEXT("passes ") + ListBound);
	Add(TEXT("sequence.capture"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("marker_ids"), Strings(List + 1, MarkerId)); }, TEXT("marker_ids ") + ListBound);
	Add(TEXT("sequence.render_clip"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("markerIds"), Strings(List + 1, MarkerId)); }, TEXT("markerIds ") + ListBound);

	// The whole argument object, whatever it is made of: names nobody reads and values nested in them count.
	const FString Whole = FString::Printf(TEXT("The arguments are larger than %d characters."), FZizevaCommandRouter::MaxArgumentChars);
	// The value alone is exactly as long as the limit, so it is what surrounds it, such as the
	// field's name, that takes the object past it.
	Add(TEXT("viewport.setcamera"), [&](FJsonObject& Args) { Args.SetStringField(TEXT("note"), Chars(FZizevaCommandRouter::MaxArgumentChars)); }, Whole);
	Add(TEXT("sequence.seek"), [&](FJsonObject& Args)
		{
			TSharedPtr<FJsonObject> Inner = MakeShared<FJsonObject>();
			// A quarter of the limit in elements of three characters makes up only three quarters
			// of it in text. The refusal expected here needs each element to count for more than
			// its own characters.
			Inner->SetArrayField(TEXT("x"), Strings(FZizevaCommandRouter::MaxArgumentChars / 4, TEXT("abc")));
			Args.SetObjectField(TEXT("extra"), Inner);
			Args.SetStringField(TEXT("marker_id"), MarkerId);
		},
		Whole);
	// Neither the list nor any element is past its own bound here; only their product is too
	// large, which the limit on the whole object catches.
	Add(TEXT("actor.select"), [&](FJsonObject& Args) { Args.SetArrayField(TEXT("paths"), Strings(List, Chars(Text))); }, Whole);

	TArray<int32> AddedNames;
	// Takes the place of the track editor, which is not running in this test, and records the
	// length of each name that reaches it. Returning a valid GUID lets marker.add treat the marker
	// as made.
	Services->AddMarkerAtFrame = [&AddedNames](int64, const FString& Name)
	{
		AddedNames.Add(Name.Len());
		return FGuid::NewGuid();
	};
	for (const FCase& Case : Cases)
	{
		const FString Outcome = UTF8_TO_TCHAR(Run(Command(Case.Name, Case.Args)).c_str());
		if (Case.Refusal.IsEmpty())
		{
			// A row within the bounds may still fail for other reasons, such as an id that is not
			// a marker. The bound refusals share the words "longer than", "more than" or "larger
			// than", so " than " tells them from other INVALID_ARGS answers.
			const bool bBoundRefusal = Outcome.StartsWith(TEXT("INVALID_ARGS: ")) && (Outcome.Contains(TEXT(" than ")));
			EXPECT_FALSE(bBoundRefusal) << Str(Case.Name) << ": " << Str(Outcome.Left(200));
		}
		else
		{
			EXPECT_EQ(Str(Outcome), "INVALID_ARGS: " + Str(Case.Refusal)) << Str(Case.Name);
		}
	}
	// A refused command ran nothing: the markers added are those whose names are at the bound, whole.
	EXPECT_EQ(AddedNames, TArray<int32>({FZizevaCommandRouter::MaxMarkerNameChars, 2 * FZizevaCommandRouter::MaxMarkerNameChars}));
	// The one sequence.open in the table had a path past its bound, so no asset editor may have
	// been asked to open anything.
	EXPECT_TRUE(FStandInAssetEditors::GetOpenRequests().IsEmpty());
}

TEST_F(FZizevaCommandRouterTest, LongIdsAndNamesAreEchoedShort)
{
	FStandInLogCapture Log;

	// A command id no service makes is dropped with one warning that does not repeat it whole.
	const FString LongId = FString::ChrN(FZizevaCommandRouter::MaxTextChars + 1, TEXT('i'));
	EXPECT_EQ(Run(Command(TEXT("scene.render"), nullptr, LongId)), "none");
	const TArray<FStandInLogLine> Warnings = Log.GetLines(FName(TEXT("LogZizevaCommand")), ELogVerbosity::Warning);
	ASSERT_EQ(Warnings.Num(), 1);
	// The id is 4097 characters long, so a line under 600 cannot contain all of it.
	EXPECT_LT(Warnings[0].Text.Len(), 600) << Str(Warnings[0].Text.Left(300));
	EXPECT_NE(Str(Warnings[0].Text).find("longer than 4096 characters"), std::string::npos) << Str(Warnings[0].Text.Left(300));
	const FString AtBound = FString::ChrN(FZizevaCommandRouter::MaxTextChars, TEXT('i'));
	// A search with rfind from position 0 is a test for a prefix. An id of exactly 4096 characters
	// is accepted and its command answered as usual.
	EXPECT_EQ(Run(Command(TEXT("scene.render"), nullptr, AtBound)).rfind("UNSUPPORTED_COMMAND", 0), 0u);

	// Names and ids repeated in a message are cut short.
	const std::string Unknown = Run(Command(*FString::ChrN(1 << 20, TEXT('n'))));
	// The echo keeps 200 characters including the dots: 197 of the name and "...". A name has no
	// length refusal of its own; a million characters still give the ordinary answer.
	EXPECT_EQ(Unknown, "UNSUPPORTED_COMMAND: Unreal does not handle '" + std::string(197, 'n') + "...'.");
	// At exactly the text bound the id gets past the argument check, so the answer comes from the
	// capture handler, which shortens what it repeats by the same rule.
	const FString Missing = FString::ChrN(FZizevaCommandRouter::MaxTextChars, TEXT('m'));
	TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
	Args->SetArrayField(TEXT("marker_ids"), {MakeShared<FJsonValueString>(Missing)});
	EXPECT_EQ(Run(Command(TEXT("sequence.capture"), Args)), "MARKER_NOT_FOUND: No marker '" + std::string(197, 'm') + "...' on this sequence.");

	// The bound counts characters: a letter written as a surrogate pair is one, and a cut never splits one.
	const auto Clappers = [](int32 Times)
	{
		FString Out;
		for (int32 Index = 0; Index < Times; ++Index)
		{
			Out += TEXT("\U0001F3AC");
		}
		return Out;
	};
	// 200 characters are 400 UTF-16 units here, and the name is still repeated whole.
	EXPECT_EQ(Run(Command(*Clappers(200))), "UNSUPPORTED_COMMAND: Unreal does not handle '" + Str(Clappers(200)) + "'.");
	// One letter more makes 201 characters, so 197 are kept: the "n" and 196 pairs. The leading
	// letter puts the pairs at odd unit positions, where a cut at an even number of units would
	// split one.
	EXPECT_EQ(Run(Command(*(TEXT("n") + Clappers(200)))), "UNSUPPORTED_COMMAND: Unreal does not handle 'n" + Str(Clappers(196)) + "...'.");
}
