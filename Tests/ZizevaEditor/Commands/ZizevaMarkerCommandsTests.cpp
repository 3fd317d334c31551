// The marker and key commands on the real marker track with its live track editor (24000 ticks a second):
// what each adds, moves or makes the still, the result the service receives, what is marked for the sync, and
// that a refused command leaves the track and the undo history as they were.
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "Editor/Transactor.h"
#include "Commands/ZizevaCommandRouter.h"
#include "Commands/ZizevaCommandRouterTestSupport.h"
#include "Track/ZizevaTrackEditorTestSupport.h"

namespace
{
	using ZizevaCommandTest::Json;
	using ZizevaTrackEditorTest::Str;

	// Runs marker and key commands through a real router against a track holding two markers, and
	// compares the report each command sends with an exact text. SetUp builds the track, opens the
	// editor, hooks a recorder into the API transport and creates the router last. Tests then call
	// Run, which dispatches a command and reads the newest recorded report, and look at the track,
	// the dirty set and the undo history for side effects. Those last two keep what earlier steps
	// left, so a test resets them before checking that a later step did nothing.
	class FZizevaMarkerCommandsTest : public ZizevaTrackEditorTest::FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
			Track->EnsureSequenceGuid();
			First = AddMarker(48000, 120000, TEXT("First"));
			Second = AddMarker(120000, 240000, TEXT("Second"));
			// 72000 is one second (24000 ticks) after First's start at 48000, so this key lies
			// inside the marker and apart from the still at its start. AddKey hands its id back
			// through MovedKey.
			ASSERT_EQ(AddKey(First, 72000, &MovedKey), EZizevaKeyEdit::Ok);
			OpenEditor();
			ASSERT_TRUE(Services->Link->IsLinked());
			// The recorder is hooked in before the router exists, so it sees reports from the
			// first command on.
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			// Signed in, as an editor the service sends commands to is: a result goes only as its user.
			Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			Router = FZizevaCommandRouter::Create(Services);
		}

		void TearDown() override
		{
			// The router goes first, while the services it was created with are still up; the base
			// fixture ends those.
			Router->Shutdown();
			Router.Reset();
			FTrackEditorFixture::TearDown();
		}

		// Matches the marker's start frame exactly; null when no marker starts there, so callers
		// check before using it.
		UMovieSceneZizevaSection* SectionAt(int32 Frame) const
		{
			for (UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
			{
				if (Section->GetMarkerFrame().Value == Frame)
				{
					return Section;
				}
			}
			return nullptr;
		}

		// Gives the first key flagged as cover, or the zero id when there is none. A second
		// flagged key would go unnoticed here.
		static FGuid StillOf(const UMovieSceneZizevaSection* Section)
		{
			for (const FZizevaSectionKey& Key : Section->Keys)
			{
				if (Key.bCover)
				{
					return Key.Id;
				}
			}
			return FGuid();
		}

		/** Runs the command at once, as the router runs these, and gives "CODE: message" or "ok <result>". */
		std::string Run(const TCHAR* Name, const TSharedPtr<FJsonObject>& Args)
		{
			FZizevaHostCommand Command;
			Command.CommandId = FString::Printf(TEXT("cmd_%d"), ++CommandCount);
			// The same project id that SetUp linked the track to.
			Command.ProjectId = TEXT("proj_1");
			Command.Host = TEXT("unreal");
			Command.SessionId = Services->SessionId;
			Command.Name = Name;
			Command.Args = Args;
			const int32 Before = Recorder->Reports.Num();
			Router->Dispatch(Command);
			// Exactly one new report is expected by the time Dispatch returns. Otherwise the count
			// itself is returned, such as "reports: 0", which fails the caller's comparison with a
			// readable reason.
			if (Recorder->Reports.Num() != Before + 1)
			{
				return "reports: " + std::to_string(Recorder->Reports.Num() - Before);
			}
			const FZizevaHostsV1CommandResult& Result = Recorder->Reports.Last().Result;
			if (!Result.Ok)
			{
				return Str(Result.ErrorCode + TEXT(": ") + Result.Error);
			}
			return "ok " + ZizevaCommandTest::StructText(Result.Result);
		}

		// Extra is pasted unescaped behind the key id, so it must bring its own leading comma:
		// ,"seconds":1.5 gives {"key_id":"...","seconds":1.5}.
		static TSharedPtr<FJsonObject> KeyArgs(const FGuid& KeyId, const FString& Extra = FString())
		{
			return Json(*FString::Printf(TEXT("{\"key_id\":\"%s\"%s}"), *KeyId.ToString(EGuidFormats::DigitsWithHyphens), *Extra));
		}

		static std::string Id(const FGuid& Guid)
		{
			return Str(Guid.ToString(EGuidFormats::DigitsWithHyphens));
		}

		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		FGuid MovedKey;
		TSharedRef<ZizevaCommandTest::FReportRecorder> Recorder = MakeShared<ZizevaCommandTest::FReportRecorder>();
		TSharedPtr<FZizevaCommandRouter> Router;
		int32 CommandCount = 0;
	};
}

TEST_F(FZizevaMarkerCommandsTest, MarkerAddTakesOneFrameInsideTheFrameRange)
{
	struct FCase
	{
		const TCHAR* Args;
		/** The outcome; "{new}" stands for the id of the marker added. */
		std::string Outcome;
		// The frame where a new marker must start, or -1 when nothing may be added. That includes
		// the "ok" case that finds an existing marker.
		int32 AddedAt;
	};
	const std::string BothOrNeither = "INVALID_ARGS: Pass exactly one of frame or seconds.";
	const std::string OutOfRange = "INVALID_ARGS: frame is outside the sequence's frame range.";
	// Seconds become frames at 24000 each: 10 gives 240000, just where Second ends, and 2 gives
	// 48000, where First already starts, so its id comes back and nothing is added. A frame given
	// as a string counts as not given. The last two values lie one beyond either end of the int32
	// range.
	const FCase Cases[] = {
		{TEXT("{\"frame\":1200}"), "ok {\"marker_id\":\"{new}\",\"frame\":1200}", 1200},
		{TEXT("{\"seconds\":10,\"name\":\"Late\"}"), "ok {\"marker_id\":\"{new}\",\"frame\":240000}", 240000},
		{TEXT("{\"seconds\":2}"), "ok {\"marker_id\":\"" + Id(First->MarkerId) + "\",\"frame\":48000}", -1},
		{TEXT("{\"frame\":1200,\"seconds\":1}"), BothOrNeither, -1},
		{TEXT("{}"), BothOrNeither, -1},
		{TEXT("{\"frame\":\"1200\"}"), BothOrNeither, -1},
		{TEXT("{\"frame\":1e300}"), OutOfRange, -1},
		{TEXT("{\"seconds\":1e12}"), OutOfRange, -1},
		{TEXT("{\"frame\":2147483648}"), OutOfRange, -1},
		{TEXT("{\"frame\":-2147483649}"), OutOfRange, -1},
	};
	for (const FCase& Case : Cases)
	{
		// The cases share one track and added markers stay, so the count is taken afresh for each
		// case.
		const int32 SectionsBefore = Track->GetAllSections().Num();
		ClearDirty();
		GEditor->ResetTransaction(FText::GetEmpty());
		std::string Outcome = Run(TEXT("marker.add"), Json(Case.Args));
		if (Case.AddedAt < 0)
		{
			EXPECT_EQ(Outcome, Case.Outcome) << Str(Case.Args);
			EXPECT_EQ(Track->GetAllSections().Num(), SectionsBefore) << Str(Case.Args);
			EXPECT_FALSE(GEditor->Trans->CanUndo()) << Str(Case.Args);
			continue;
		}
		UMovieSceneZizevaSection* Added = SectionAt(Case.AddedAt);
		ASSERT_NE(Added, nullptr) << Str(Case.Args);
		std::string Expected = Case.Outcome;
		// The id is known only after the run, so it is filled in here; 5 is the length of "{new}".
		Expected.replace(Expected.find("{new}"), 5, Id(Added->MarkerId));
		EXPECT_EQ(Outcome, Expected);
		EXPECT_EQ(Track->GetAllSections().Num(), SectionsBefore + 1);
		EXPECT_TRUE(Dirty().Contains(Added->MarkerId));
		EXPECT_EQ(Str(GEditor->Trans->GetUndoContext().Title), "Add Zizeva Marker");
	}
	EXPECT_EQ(Str(SectionAt(240000)->Name), "Late");
}

TEST_F(FZizevaMarkerCommandsTest, MarkerAddWithoutALiveTrackEditorAddsNothing)
{
	// The track and its two markers stay in place; taking away this callback alone is enough for
	// the refusal.
	Services->AddMarkerAtFrame = nullptr;
	EXPECT_EQ(Run(TEXT("marker.add"), Json(TEXT("{\"frame\":1200}"))), "NO_SEQUENCE: No Zizeva track on the focused sequence.");
	EXPECT_EQ(Track->GetAllSections().Num(), 2);
}

TEST_F(FZizevaMarkerCommandsTest, KeyMoveTargetsAnOffsetFromTheMarkerStart)
{
	const FGuid Still = StillOf(First);
	const std::string Marker = Id(First->MarkerId);

	// A real move: the key lands at start + 1.5 s and only that key is asked again, by the user.
	EXPECT_EQ(Run(TEXT("key.move"), KeyArgs(MovedKey, TEXT(",\"seconds\":1.5"))),
		"ok {\"marker_id\":\"" + Marker + "\",\"key_id\":\"" + Id(MovedKey) + "\",\"frame\":84000,\"seconds\":1.5,\"moved\":true}");
	// 48000 + 1.5 × 24000 = 84000: the offset counts from the marker's start, not from the key's
	// old frame of 72000.
	EXPECT_EQ(First->FindKey(MovedKey)->Frame.Value, 84000);
	EXPECT_TRUE(Dirty().Contains(First->MarkerId));
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Services->Sync).Contains(MovedKey));
	// An ordinary key is listed for recapture under its own id, the still under its marker's id.
	EXPECT_FALSE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Services->Sync).Contains(First->MarkerId)) << "not the still";
	EXPECT_EQ(Str(GEditor->Trans->GetUndoContext().Title), "Move Zizeva Key");

	// The same frame again moves nothing and marks nothing.
	ClearDirty();
	// The first move left an undo entry, which would hide whether the repeated one adds another.
	GEditor->ResetTransaction(FText::GetEmpty());
	EXPECT_EQ(Run(TEXT("key.move"), KeyArgs(MovedKey, TEXT(",\"seconds\":1.5"))),
		"ok {\"marker_id\":\"" + Marker + "\",\"key_id\":\"" + Id(MovedKey) + "\",\"frame\":84000,\"seconds\":1.5,\"moved\":false}");
	EXPECT_TRUE(Dirty().IsEmpty());
	EXPECT_FALSE(GEditor->Trans->CanUndo());

	// The still key at the marker's own start stays there for "seconds" 0.
	EXPECT_EQ(Run(TEXT("key.move"), KeyArgs(Still, TEXT(",\"seconds\":0"))),
		"ok {\"marker_id\":\"" + Marker + "\",\"key_id\":\"" + Id(Still) + "\",\"frame\":48000,\"seconds\":0,\"moved\":false}");

	// A huge offset saturates instead of wrapping and lands inside the span.
	const std::string Far = Run(TEXT("key.move"), KeyArgs(MovedKey, TEXT(",\"seconds\":1e300")));
	// The exact frame is left open: it must be past the old 84000 and before the marker's end at
	// 120000.
	const int32 FarFrame = First->FindKey(MovedKey)->Frame.Value;
	EXPECT_GT(FarFrame, 84000);
	EXPECT_LT(FarFrame, 120000);
	EXPECT_NE(Far.find("\"moved\":true"), std::string::npos) << Far;

	// Moving the still key asks for the still again, by the user.
	const std::string StillMove = Run(TEXT("key.move"), KeyArgs(Still, TEXT(",\"seconds\":3")));
	// 48000 + 3 × 24000 is 120000, the marker's end itself, so the check is that the key moved,
	// not where it landed.
	EXPECT_NE(StillMove.find("\"moved\":true"), std::string::npos) << StillMove;
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Services->Sync).Contains(First->MarkerId));
}

TEST_F(FZizevaMarkerCommandsTest, KeyCommandsRefuseBeforeTheyEdit)
{
	const FGuid Still = StillOf(First);
	// Second is a real marker, but MovedKey belongs to First, so naming Second must hide the key.
	// The id is written here without hyphens and is still accepted as a marker id.
	const FString OtherMarker = FString::Printf(TEXT(",\"marker_id\":\"%s\",\"seconds\":1"), *Second->MarkerId.ToString());
	struct FCase
	{
		const TCHAR* Name;
		TSharedPtr<FJsonObject> Args;
		std::string Outcome;
	};
	const std::string NotANumber = "INVALID_ARGS: seconds must be a number of 0 or more.";
	const FCase Cases[] = {
		{TEXT("key.move"), KeyArgs(MovedKey, TEXT(",\"seconds\":-0.5")), NotANumber},
		{TEXT("key.move"), KeyArgs(MovedKey), NotANumber},
		{TEXT("key.move"), Json(TEXT("{\"key_id\":\"nope\",\"seconds\":1}")), "INVALID_ARGS: key_id is required."},
		{TEXT("key.set_still"), KeyArgs(MovedKey, TEXT(",\"marker_id\":\"nope\"")), "INVALID_ARGS: marker_id is not a marker id."},
		{TEXT("key.move"), KeyArgs(MovedKey, OtherMarker), "KEY_NOT_FOUND: No key '" + Id(MovedKey) + "' on this sequence."},
		{TEXT("key.set_still"), KeyArgs(FGuid::NewGuid()), "KEY_NOT_FOUND"},
	};
	for (const FCase& Case : Cases)
	{
		GEditor->ResetTransaction(FText::GetEmpty());
		const std::string Outcome = Run(Case.Name, Case.Args);
		// A bare code stands for a message with a random id in it, so only its beginning is
		// compared.
		if (Case.Outcome == "KEY_NOT_FOUND")
		{
			EXPECT_EQ(Outcome.rfind("KEY_NOT_FOUND: No key '", 0), 0u) << Outcome;
		}
		else
		{
			EXPECT_EQ(Outcome, Case.Outcome) << Str(Case.Name);
		}
		EXPECT_FALSE(GEditor->Trans->CanUndo()) << Outcome;
	}

	// A locked marker refuses every key edit; "seconds" means nothing to "key.set_still".
	First->SetIsLocked(true);
	const std::string Locked = "KEY_REFUSED: Unlock the marker in Sequencer to edit its keys.";
	EXPECT_EQ(Run(TEXT("key.move"), KeyArgs(MovedKey, TEXT(",\"seconds\":2"))), Locked);
	// The same -1 would make "key.move" answer INVALID_ARGS; here the lock is what refuses.
	EXPECT_EQ(Run(TEXT("key.set_still"), KeyArgs(MovedKey, TEXT(",\"seconds\":-1"))), Locked);
	EXPECT_EQ(First->FindKey(MovedKey)->Frame.Value, 72000);
	EXPECT_EQ(StillOf(First), Still);
	// Nothing clears the dirty set in this test, so this covers the refusals in the loop as well.
	EXPECT_TRUE(Dirty().IsEmpty());
}

TEST_F(FZizevaMarkerCommandsTest, KeySetStillMakesTheKeyTheOnlyStill)
{
	const std::string Marker = Id(First->MarkerId);
	const FGuid Still = StillOf(First);
	// Choosing the key that is already the still succeeds, but reports no change and leaves
	// nothing to sync.
	EXPECT_EQ(Run(TEXT("key.set_still"), KeyArgs(Still)), "ok {\"marker_id\":\"" + Marker + "\",\"key_id\":\"" + Id(Still) + "\",\"changed\":false}");
	EXPECT_TRUE(Dirty().IsEmpty());

	EXPECT_EQ(Run(TEXT("key.set_still"), KeyArgs(MovedKey, TEXT(",\"seconds\":-1"))),
		"ok {\"marker_id\":\"" + Marker + "\",\"key_id\":\"" + Id(MovedKey) + "\",\"changed\":true}");
	EXPECT_EQ(StillOf(First), MovedKey);
	// Counted by hand because StillOf stops at the first cover key and would miss an old one left
	// flagged.
	int32 Stills = 0;
	for (const FZizevaSectionKey& Key : First->Keys)
	{
		Stills += Key.bCover ? 1 : 0;
	}
	EXPECT_EQ(Stills, 1);
	EXPECT_TRUE(Dirty().Contains(First->MarkerId));
	// Unlike moving the still key, choosing another still marks the marker for sync without asking
	// for a recapture.
	EXPECT_TRUE(FZizevaSyncServiceTestAccess::RecapturedByUser(*Services->Sync).IsEmpty()) << "nothing is taken again";
	EXPECT_EQ(Str(GEditor->Trans->GetUndoContext().Title), "Set Zizeva Still");
}

TEST_F(FZizevaMarkerCommandsTest, FindKeySectionSaysWhyThereIsNone)
{
	FString Code;
	FString Message;
	// A non-empty reason wins even though the track is there and holds the key.
	EXPECT_EQ(FZizevaCommandRouter::FindKeySection(Track, TEXT("Return to Main to sync."), MovedKey, FGuid(), Code, Message), nullptr);
	EXPECT_EQ(Str(Code + TEXT(": ") + Message), "NO_SEQUENCE: Return to Main to sync.");
	// With neither a track nor a reason, the general message is used.
	EXPECT_EQ(FZizevaCommandRouter::FindKeySection(nullptr, FString(), MovedKey, FGuid(), Code, Message), nullptr);
	EXPECT_EQ(Str(Code + TEXT(": ") + Message), "NO_SEQUENCE: No Zizeva track on the focused sequence.");
	// A marker id narrows the search to that marker; the zero id in the next call searches without
	// naming one. Both find First.
	EXPECT_EQ(FZizevaCommandRouter::FindKeySection(Track, FString(), MovedKey, First->MarkerId, Code, Message), First);
	EXPECT_EQ(FZizevaCommandRouter::FindKeySection(Track, FString(), MovedKey, FGuid(), Code, Message), First);
}
