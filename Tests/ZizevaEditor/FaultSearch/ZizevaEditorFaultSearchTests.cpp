// The editor's fault search's own readings, held to small cases without an editor or a dev service: what a seed's line
// says it drew (and what its run never came to), that later draws keep every plan the earlier ones drew, and the
// invariants of changes made on the web and of the projects the editor creates, judged from a service's record made by
// hand.
#include "FaultSearch/ZizevaEditorFaultPlan.h"
#include "FaultSearch/ZizevaEditorFaultRecord.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZizevaEditorFaultSearch;

namespace
{
	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	TSharedPtr<FJsonObject> ObjectOf(const FString& Json)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Json), Object);
		return Object;
	}

	TArray<TSharedPtr<FJsonValue>> ArrayOf(const FString& Json)
	{
		TArray<TSharedPtr<FJsonValue>> Values;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Json), Values);
		return Values;
	}

	/** The texts of the problems of one invariant. */
	std::vector<std::string> ProblemsOf(int32 Invariant, const FRunRecord& Run, const FServiceRecord& Service)
	{
		std::vector<std::string> Texts;
		for (const FProblem& Problem : Judge(FPlan(), Run, Service))
		{
			if (Problem.Invariant == Invariant)
			{
				Texts.push_back(Str(Problem.Text));
			}
		}
		return Texts;
	}

	/** One call of the service's record, its times in ms from the start (CarriedOutMs negative: not carried out). */
	FString Call(const TCHAR* Method, const FString& Request, int64 AtMs, int64 CarriedOutMs, const TCHAR* Answered = TEXT("null"))
	{
		return FString::Printf(TEXT("{\"method\": \"zizeva.x.v1.Service/%s\", \"userId\": \"user_dev\", \"auth\": true, \"request\": %s, \"answered\": %s, \"answer\": \"ok\", ")
			TEXT("\"carriedOut\": %s, \"atMs\": %lld, \"answeredMs\": %lld%s}"), Method, *Request, Answered, CarriedOutMs >= 0 ? TEXT("true") : TEXT("false"),
			static_cast<long long>(AtMs), static_cast<long long>(FMath::Max(AtMs, CarriedOutMs)),
			CarriedOutMs >= 0 ? *FString::Printf(TEXT(", \"carriedOutMs\": %lld"), static_cast<long long>(CarriedOutMs)) : TEXT(""));
	}

	/** Call's record as the caller heard it: its answer at AnsweredMs, or a front's page (Page) in its place. */
	FString AnsweredAt(FString Sent, int64 AtMs, int64 AnsweredMs, int32 Page = 0)
	{
		Sent = Sent.Replace(*FString::Printf(TEXT("\"answeredMs\": %lld"), static_cast<long long>(AtMs)), *FString::Printf(TEXT("\"answeredMs\": %lld"), static_cast<long long>(AnsweredMs)));
		return Page == 0 ? Sent : Sent.Replace(TEXT("\"answer\": \"ok\""), *FString::Printf(TEXT("\"answer\": \"ok\", \"page\": %d"), Page));
	}

	/** The service's record of calls, in order. */
	TArray<TSharedPtr<FJsonValue>> CallsOf(const std::vector<FString>& Calls)
	{
		TArray<FString> Each;
		for (const FString& Sent : Calls)
		{
			Each.Add(Sent);
		}
		return ArrayOf(TEXT("[") + FString::Join(Each, TEXT(", ")) + TEXT("]"));
	}

	FString Placement(const TCHAR* ResourceId, const TCHAR* OpId = TEXT(""))
	{
		return FString::Printf(TEXT("{\"projectId\": \"proj\", \"sceneId\": \"scene-1\", \"resourceId\": \"%s\", \"clientOpId\": \"%s\"}"), ResourceId, OpId);
	}

	FSendRecord SceneSend(int32 Number, const TCHAR* Sha, double StartedAt)
	{
		FSendRecord Send;
		Send.Number = Number;
		Send.Target = ETargetKind::Scene;
		Send.TargetId = TEXT("scene-1");
		Send.ProjectId = TEXT("proj");
		Send.Label = FString::Printf(TEXT("Scene 1 #%d"), Number);
		Send.Pictures = {Sha};
		Send.StartedAt = StartedAt;
		Send.Words = {FString::Printf(TEXT("Sent to %s."), *Send.Label)};
		return Send;
	}
}

// A run's line says what it drew, and apart from it what the run never came to: the actions due after the editor began to
// close, those that wait for a call that never came, and the faults due after the close.
TEST(EditorFaultPlan, ALineSaysWhatTheRunNeverCameTo)
{
	FPlan Plan;
	Plan.Themes = {TEXT("busy")};
	const auto Act = [&Plan](EActionKind Kind, double At, const TCHAR* Text, const TCHAR* AtCall = TEXT(""))
	{
		FAction& Action = Plan.Actions.AddDefaulted_GetRef();
		Action.Kind = Kind;
		Action.At = At;
		Action.Text = Text;
		Action.AtCall = AtCall;
	};
	Act(EActionKind::Send, 1.0, TEXT("send #1 at 1.0 s"));
	Act(EActionKind::SignOut, 1.5, TEXT("sign-out 0.5 s after ClaimSequence #3"), TEXT("ClaimSequence"));
	Act(EActionKind::Shutdown, 2.0, TEXT("shut-down at 2.0 s"));
	Act(EActionKind::Unlink, 3.0, TEXT("unlink at 3.0 s"));
	Plan.Faults.Add({TEXT("/__dev/script"), TEXT("{}"), 0.0, TEXT("UpdateScene"), TEXT("UpdateScene unavailable once")});
	Plan.Faults.Add({TEXT("/__dev/realtime"), TEXT("{}"), 2.5, FString(), TEXT("realtime connections dropped at 2.5 s")});

	EXPECT_EQ(Str(Plan.Describe()), "themes busy; send #1 at 1.0 s, sign-out 0.5 s after ClaimSequence #3, shut-down at 2.0 s, unlink at 3.0 s; faults: UpdateScene "
		"unavailable once; realtime connections dropped at 2.5 s") << "without a run, the plan as drawn";
	const TSet<int32> Done = {0, 2};
	const TSet<int32> Set = {0};
	EXPECT_EQ(Str(Plan.Describe(&Done, &Set, 2.0)), "themes busy; send #1 at 1.0 s, shut-down at 2.0 s; not done (the editor began to close at 2.0 s): unlink at 3.0 s; not "
		"done (the call it waits for never came): sign-out 0.5 s after ClaimSequence #3; faults: UpdateScene unavailable once; not set (the editor began to close at 2.0 "
		"s): realtime connections dropped at 2.5 s");
}

// A seed keeps, with each later version of the draws, everything an earlier version drew for it, in the same order, so
// that the seeds that found a fault replay their plans; the first draws themselves are as they were.
TEST(EditorFaultPlan, LaterDrawsKeepWhatTheEarlierOnesDrew)
{
	int32 WithMore = 0;
	for (uint32 Seed = 1; Seed <= 400; ++Seed)
	{
		const FPlan First = DrawPlan(Seed, 1);
		const FPlan Latest = DrawPlan(Seed);
		ASSERT_EQ(First.Draws, 1);
		ASSERT_EQ(Latest.Draws, LatestDraws);
		ASSERT_EQ(First.Themes, Latest.Themes) << Seed;
		ASSERT_EQ(First.ClockOffsetSeconds, Latest.ClockOffsetSeconds) << Seed;
		ASSERT_EQ(First.bPeek, Latest.bPeek) << Seed;
		// The first plan's actions and faults, in order, among the latest's.
		int32 Next = 0;
		for (const FAction& Action : Latest.Actions)
		{
			Next += Next < First.Actions.Num() && Action.Text == First.Actions[Next].Text && Action.At == First.Actions[Next].At ? 1 : 0;
		}
		ASSERT_EQ(Next, First.Actions.Num()) << "seed " << Seed << " lost an action of its first draws";
		ASSERT_GE(Latest.Faults.Num(), First.Faults.Num()) << Seed;
		for (int32 Index = 0; Index < First.Faults.Num(); ++Index)
		{
			ASSERT_EQ(Latest.Faults[Index].Text, First.Faults[Index].Text) << Seed;
			ASSERT_EQ(Latest.Faults[Index].Body, First.Faults[Index].Body) << Seed;
		}
		WithMore += Latest.Actions.Num() > First.Actions.Num() || Latest.Faults.Num() > First.Faults.Num() ? 1 : 0;
	}
	EXPECT_GT(WithMore, 200) << "the latest draws add to most plans";
	// Seed 97 of the first draws, which found a fault, as it found it.
	TArray<FString> Texts;
	for (const FAction& Action : DrawPlan(97, 1).Actions)
	{
		Texts.Add(Action.Text);
	}
	EXPECT_EQ(Str(FString::Join(Texts, TEXT(", "))), "send #3 of 1 picture(s) to whiteboard at 7.9 s, viewport.capture with timeout_seconds 11 at 10.3 s, viewport.capture "
		"with the default timeout at 20.2 s, send #2 of 1 picture(s) to whiteboard at 20.2 s, shut-down at 21.8 s, unlink at 22.7 s, send #1 of 1 picture(s) to storyboard "
		"at 25.2 s, another user's editor asks for the lease at 25.8 s, link to a new project at 26.3 s");
}

// A scene the user changed on the web is not set back by a placement the editor sends after the change for a send the
// user made before it (its "once more"); one the service held from before the change, or a later send of the user's, is
// no undoing of the editor's. The scene then holds the web's picture, which is no send's.
TEST(EditorFaultJudge, AWebChangeIsUndoneByNothingTheEditorSendsAfterIt)
{
	struct FCase
	{
		const char* Name;
		/** The editor's calls besides the send's first placement and the web's change at 5 s. */
		std::vector<FString> Calls;
		/** The resource the scene holds at the end. */
		const TCHAR* Holds;
		/** When a later send of the user's to the scene began; 0 for none. */
		double LaterSendAt;
		size_t Undone;
	};
	const FCase Cases[] = {
		{"nothing after the web's change", {}, TEXT("res_web"), 0.0, 0},
		{"the send placed once more at 61 s", {Call(TEXT("UpdateScene"), Placement(TEXT("res_a")), 61000, 61000)}, TEXT("res_a"), 0.0, 1},
		{"a placement held from before the change", {Call(TEXT("UpdateScene"), Placement(TEXT("res_a")), 4900, 6000)}, TEXT("res_a"), 0.0, 0},
		{"a later send of the user's", {Call(TEXT("UpdateScene"), Placement(TEXT("res_b")), 11000, 11000)}, TEXT("res_b"), 10.0, 0},
		{"the send placed once more, not carried out", {Call(TEXT("UpdateScene"), Placement(TEXT("res_a")), 61000, -1)}, TEXT("res_web"), 0.0, 0},
		{"a later send's first placement, held behind the send until after the change", {Call(TEXT("UpdateScene"), Placement(TEXT("res_b")), 9000, 9000)}, TEXT("res_b"), 3.0, 0},
		{"placed once more over an older send's picture that landed late over the web's change", {Call(TEXT("UpdateScene"), Placement(TEXT("res_b")), 900, 40000),
			Call(TEXT("UpdateScene"), Placement(TEXT("res_a")), 61000, 61000)}, TEXT("res_a"), 0.0, 0},
		{"a later send placed once more after its first placement, held until after the change", {Call(TEXT("UpdateScene"), Placement(TEXT("res_b")), 9000, 9000),
			Call(TEXT("UpdateScene"), Placement(TEXT("res_b")), 69000, 69000)}, TEXT("res_b"), 3.0, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRunRecord Run;
		Run.ShutdownAt = 150.0;
		Run.bRanToTheEnd = false;
		Run.Sends.Add(SceneSend(1, TEXT("aaaa"), 1.0));
		if (Case.LaterSendAt > 0.0)
		{
			Run.Sends.Add(SceneSend(2, TEXT("bbbb"), Case.LaterSendAt));
		}
		TArray<FString> Calls = {Call(TEXT("UpdateScene"), Placement(TEXT("res_a")), 1500, 1500), Call(TEXT("UpdateScene"), Placement(TEXT("res_web"), TEXT("web-1")), 5000, 5000)};
		for (const FString& More : Case.Calls)
		{
			Calls.Add(More);
		}
		FServiceRecord Service;
		Service.Calls = ArrayOf(TEXT("[") + FString::Join(Calls, TEXT(", ")) + TEXT("]"));
		Service.State = ObjectOf(FString::Printf(TEXT("{\"resources\": {\"res_a\": {\"sha256\": \"aaaa\", \"status\": \"ready\", \"projectId\": \"proj\"}, ")
			TEXT("\"res_b\": {\"sha256\": \"bbbb\", \"status\": \"ready\", \"projectId\": \"proj\"}}, \"sync\": {\"scenes\": {\"scene-1\": {\"projectId\": \"proj\", \"resourceId\": \"%s\"}}}}"),
			Case.Holds));
		const std::vector<std::string> Undone = ProblemsOf(8, Run, Service);
		EXPECT_EQ(Undone.size(), Case.Undone) << (Undone.empty() ? "" : Undone[0]);
		EXPECT_TRUE(ProblemsOf(1, Run, Service).empty()) << ProblemsOf(1, Run, Service)[0];
	}
}

// The projects the user asked the editor for: none made twice, none made where the editor said it was not, none with a
// description the user did not write, none that nobody asked for. The link dialog's say which they were not; the Send
// menu's share one name and say only that one could not be made.
TEST(EditorFaultJudge, TheProjectsTheUserAskedForAreMadeAsAsked)
{
	struct FCase
	{
		const char* Name;
		std::vector<FCreationRecord> Asked;
		/** The projects the service holds, by name (a description after a bar). */
		std::vector<std::string> Held;
		std::vector<std::string> Said;
		/** The names of the CreateProject calls the service carried out. */
		std::vector<const TCHAR*> Created;
		size_t Faults;
	};
	const FCreationRecord Linked{1, false, TEXT("Created Project 1"), 3.0};
	const FCreationRecord Sending{2, true, TEXT("Fault Search Game"), 4.0};
	const FCase Cases[] = {
		{"made once", {Linked}, {"Created Project 1"}, {"Linked Search to Created Project 1."}, {TEXT("Created Project 1")}, 0},
		{"made twice", {Linked}, {"Created Project 1", "Created Project 1"}, {}, {TEXT("Created Project 1"), TEXT("Created Project 1")}, 1},
		{"made and said not made", {Linked}, {"Created Project 1"}, {"Zizeva did not make the project \"Created Project 1\" (client deadline exceeded), so the sequence was not linked."},
			{TEXT("Created Project 1")}, 1},
		{"not made, and said so", {Linked}, {}, {"message: Zizeva did not make the project \"Created Project 1\" (client deadline exceeded), so the sequence was not linked."}, {}, 0},
		{"with a description", {Linked}, {"Created Project 1|Made in Unreal Editor"}, {}, {TEXT("Created Project 1")}, 1},
		{"two of the Send menu, one said not made", {Sending, Sending}, {"Fault Search Game"}, {"Could not create the project: scripted"}, {TEXT("Fault Search Game")}, 0},
		{"two of the Send menu, both said not made", {Sending, Sending}, {"Fault Search Game"}, {"Could not create the project: a", "Could not create the project: b"},
			{TEXT("Fault Search Game")}, 1},
		{"one nobody asked for", {Linked}, {"Created Project 1"}, {}, {TEXT("Created Project 1"), TEXT("Untitled")}, 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRunRecord Run;
		Run.ShutdownAt = 150.0;
		for (const FCreationRecord& Creation : Case.Asked)
		{
			Run.Creations.Add(Creation);
		}
		for (const std::string& Text : Case.Said)
		{
			Run.Toasts.Add({10.0, FString(UTF8_TO_TCHAR(Text.c_str()))});
		}
		TArray<FString> Projects;
		for (size_t Index = 0; Index < Case.Held.size(); ++Index)
		{
			FString Name(UTF8_TO_TCHAR(Case.Held[Index].c_str()));
			FString Description;
			Name.Split(TEXT("|"), &Name, &Description);
			Projects.Add(FString::Printf(TEXT("\"p%d\": {\"name\": \"%s\", \"description\": \"%s\"}"), int32(Index), *(Name.IsEmpty() ? FString(UTF8_TO_TCHAR(Case.Held[Index].c_str())) : Name),
				*Description));
		}
		TArray<FString> Calls;
		for (const TCHAR* Created : Case.Created)
		{
			Calls.Add(Call(TEXT("CreateProject"), FString::Printf(TEXT("{\"name\": \"%s\"}"), Created), 5000, 5000));
		}
		FServiceRecord Service;
		Service.Calls = ArrayOf(TEXT("[") + FString::Join(Calls, TEXT(", ")) + TEXT("]"));
		Service.State = ObjectOf(TEXT("{\"projects\": {") + FString::Join(Projects, TEXT(", ")) + TEXT("}}"));
		const std::vector<std::string> Faults = ProblemsOf(9, Run, Service);
		EXPECT_EQ(Faults.size(), Case.Faults) << (Faults.empty() ? "" : Faults[0]);
	}
}

// A command's result goes again while the editor has no word of the service's on it (a front's page in place of the
// answer, an answer held past the call's deadline): the service keeps one. Sent again after the service's own answer to
// it reached the editor, it is a second report.
TEST(EditorFaultJudge, AResultGoesAgainOnlyUntilTheServicesAnswerReachedTheEditor)
{
	const auto Report = [](int64 AtMs, int64 AnsweredMs, int32 Page = 0)
	{
		return AnsweredAt(Call(TEXT("ReportCommandResult"), TEXT("{\"projectId\": \"proj\", \"result\": {\"commandId\": \"cmd_1\", \"ok\": false}}"), AtMs, AtMs), AtMs,
			AnsweredMs, Page);
	};
	struct FCase
	{
		const char* Name;
		std::vector<FString> Calls;
		size_t Faults;
	};
	const FCase Cases[] = {
		{"reported once", {Report(9000, 9000)}, 0},
		{"again after a front's page in place of the answer", {Report(9000, 9000, 401), Report(10000, 10000)}, 0},
		{"again after an answer held past the deadline", {Report(9000, 45000), Report(40000, 40000)}, 0},
		{"again while the first was on its way", {Report(9000, 12000), Report(11000, 11000)}, 0},
		{"again after the service's answer reached the editor", {Report(9000, 9000), Report(10000, 10000)}, 1},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRunRecord Run;
		Run.ShutdownAt = 150.0;
		FCommandRecord& Command = Run.Commands.AddDefaulted_GetRef();
		Command.CommandId = TEXT("cmd_1");
		Command.ProjectId = TEXT("proj");
		Command.SentAt = 8.0;
		FServiceRecord Service;
		Service.Calls = CallsOf(Case.Calls);
		Service.State = ObjectOf(TEXT("{\"hosts\": {\"results\": {\"cmd_1\": {\"ok\": false, \"reports\": 2}}}}"));
		const std::vector<std::string> Faults = ProblemsOf(5, Run, Service);
		EXPECT_EQ(Faults.size(), Case.Faults) << (Faults.empty() ? "" : Faults[0]);
	}
}

// The lease is claimed again 20 s after a grant the editor heard; a grant that a front's page replaced, or that came
// after the claim's deadline, never reached it, and the claim that follows its failure goes sooner.
TEST(EditorFaultJudge, TheLeaseIsRenewedOnItsScheduleAfterAGrantTheEditorHeard)
{
	const auto Claim = [](int64 AtMs, int64 AnsweredMs, int32 Page = 0)
	{
		return AnsweredAt(Call(TEXT("ClaimSequence"), TEXT("{\"projectId\": \"proj\", \"sequenceGuid\": \"seq\", \"sessionId\": \"s1\"}"), AtMs, AtMs,
			TEXT("{\"state\": \"granted\"}")), AtMs, AnsweredMs, Page);
	};
	struct FCase
	{
		const char* Name;
		std::vector<FString> Calls;
		size_t Faults;
	};
	const FCase Cases[] = {
		{"renewed 20 s on", {Claim(1000, 1000), Claim(21000, 21000)}, 0},
		{"again 3 s after a grant it heard", {Claim(1000, 1000), Claim(4000, 4000)}, 1},
		{"again 3 s after a grant a front's page replaced", {Claim(1000, 1000, 502), Claim(4000, 4000)}, 0},
		{"again after a grant past the claim's deadline", {Claim(1000, 40000), Claim(33000, 33000)}, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FRunRecord Run;
		Run.ShutdownAt = 150.0;
		FServiceRecord Service;
		Service.Calls = CallsOf(Case.Calls);
		Service.State = ObjectOf(TEXT("{}"));
		const std::vector<std::string> Faults = ProblemsOf(7, Run, Service);
		EXPECT_EQ(Faults.size(), Case.Faults) << (Faults.empty() ? "" : Faults[0]);
	}
}
