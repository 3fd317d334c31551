// The editor module in front of an open Sequencer: the edit lease follows the focused, linked sequence (re-
// targeted once per frame), and the presence reports the playhead and the marker under it.
#include "Module/ZizevaEditorShellTestSupport.h"
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "UObject/UnrealType.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSession.h"

using namespace ZizevaTrackEditorTest;

namespace
{
	class FShellSequencerTest : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			Module = static_cast<FZizevaEditorModule*>(FModuleManager::Get().GetModule(FName(TEXT("ZizevaEditor"))));
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			OpenEditor();
			GuidText = Track->EnsureSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
			Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1"));
			ZizevaTest::StepVirtual(0.05);
			Recorder->Reset();
		}

		void Link(const FString& Guid, const FString& Path, EZizevaSyncTarget Target = EZizevaSyncTarget::Scenes)
		{
			Services->Link->SetLink(TEXT("proj_1"), Path, Guid, Target);
			Services->Link->ConfirmServerPath(Path);
		}

		/** Gives the track the GUID, as a sequence saved with it carries it. */
		static void SetGuid(UMovieSceneZizevaTrack* InTrack, const FGuid& Guid)
		{
			FProperty* Property = UMovieSceneZizevaTrack::StaticClass()->FindPropertyByName(FName(TEXT("SequenceGuid")));
			ASSERT_NE(Property, nullptr);
			*Property->ContainerPtrToValuePtr<FGuid>(InTrack) = Guid;
		}

		FZizevaEditorModule* Module = nullptr;
		TSharedRef<ZizevaShellTest::FCallRecorder> Recorder = MakeShared<ZizevaShellTest::FCallRecorder>();
		FString GuidText;
	};
}

TEST_F(FShellSequencerTest, TheLeaseTargetIsTheFocusedLinkedSequence)
{
	const FString Path = Sequence->GetPathName();
	struct FCase
	{
		const char* Name;
		FString Guid;
		EZizevaSyncTarget Target;
		bool bSet;
	};
	const TArray<FCase> Cases = {
		{"the linked sequence", GuidText.ToLower(), EZizevaSyncTarget::Scenes, true},
		{"a storyboard link", GuidText, EZizevaSyncTarget::Storyboard, false},
		{"another sequence's link", FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Link(Case.Guid, Path, Case.Target);
		const FZizevaLeaseTarget Target = Module->BuildLeaseTarget();
		EXPECT_EQ(Target.IsSet(), Case.bSet);
		if (Case.bSet)
		{
			EXPECT_EQ(Str(Target.ProjectId), "proj_1");
			EXPECT_EQ(Str(Target.SequencePath), Str(Path));
			EXPECT_EQ(Str(Target.SequenceName), Str(Sequence->GetName()));
			EXPECT_TRUE(Target.bServerPathKnown);
			EXPECT_FALSE(Target.bIsCopy);
		}
	}
}

TEST_F(FShellSequencerTest, ASequenceWhoseLinkedOriginalStillExistsIsACopy)
{
	ULevelSequence* Original = FStandInLevelSequences::Create(TEXT("/Game/Cine/Original"));
	UMovieSceneZizevaTrack* OriginalTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Original->GetMovieScene());
	SetGuid(OriginalTrack, Track->GetSequenceGuid());
	Link(GuidText, Original->GetPathName());
	const FZizevaLeaseTarget Target = Module->BuildLeaseTarget();
	EXPECT_TRUE(Target.IsSet());
	EXPECT_TRUE(Target.bIsCopy);
	EXPECT_EQ(Str(Target.LinkedName), "Original");
	EXPECT_EQ(Str(Target.SequencePath), Str(Sequence->GetPathName()));

	// The lease takes the copy as such, and the presence then does not speak for the linked sequence. A presence
	// may go out before the lease has moved (the realtime channel's failed connect sends one at once), so step
	// past the heartbeat, which sends it again whatever changed.
	Services->OnChanged.Broadcast();
	ZizevaTest::StepVirtual(21.0, 0.25);
	EXPECT_EQ(Services->Lease->GetState(), EZizevaLeaseState::Copy);
	ASSERT_FALSE(Recorder->Presences.IsEmpty());
	EXPECT_TRUE(Recorder->Presences.Last().SequenceGuid.IsEmpty());
	EXPECT_EQ(Str(Recorder->Presences.Last().SequencePath), Str(Original->GetPathName()));
}

TEST_F(FShellSequencerTest, SeveralChangesInOneFrameRetargetTheLeaseOnce)
{
	Link(GuidText, Sequence->GetPathName());
	for (int32 Index = 0; Index < 3; ++Index)
	{
		Services->OnChanged.Broadcast();
	}
	EXPECT_FALSE(Services->Lease->GetTarget().IsSet()) << "the re-target waits for the next tick";
	ZizevaTest::StepVirtual(0.01);
	EXPECT_TRUE(Services->Lease->GetTarget().IsSet());
	// The service learns this editor's host session before the lease moves to the sequence.
	EXPECT_EQ(Recorder->Count(TEXT("UpdateHostSession")), 1);
	Services->OnChanged.Broadcast();
	ZizevaTest::StepVirtual(0.01);
	EXPECT_EQ(Recorder->Count(TEXT("UpdateHostSession")), 1) << "the same sequence again asks for no host-session update";

	Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText, EZizevaSyncTarget::Storyboard);
	Services->OnChanged.Broadcast();
	ZizevaTest::StepVirtual(0.01);
	EXPECT_FALSE(Services->Lease->GetTarget().IsSet()) << "a storyboard link is never leased";
}

TEST_F(FShellSequencerTest, ThePresenceReportsThePlayheadAndTheMarkerUnderIt)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 48000, TEXT("First"));
	UMovieSceneZizevaSection* Second = AddMarker(48000, 96000, TEXT("Second"));
	Link(GuidText, Sequence->GetPathName());
	ZizevaTest::StepVirtual(1.1, 0.25);
	ASSERT_FALSE(Recorder->Presences.IsEmpty());
	EXPECT_EQ(Recorder->Presences.Last().Frame, 0);
	EXPECT_EQ(Str(Recorder->Presences.Last().MarkerId), Str(First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens)));
	const int32 Sent = Recorder->Presences.Num();

	// Into the next marker's span: sent within a second. The same frame again: nothing.
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(60000)));
	ZizevaTest::StepVirtual(1.0, 0.25);
	ASSERT_EQ(Recorder->Presences.Num(), Sent + 1);
	EXPECT_EQ(Recorder->Presences.Last().Frame, 60000);
	EXPECT_EQ(Str(Recorder->Presences.Last().MarkerId), Str(Second->MarkerId.ToString(EGuidFormats::DigitsWithHyphens)));
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(60000)));
	ZizevaTest::StepVirtual(1.0, 0.25);
	EXPECT_EQ(Recorder->Presences.Num(), Sent + 1);
}

TEST_F(FShellSequencerTest, AConfirmedLinkNotesItsLevelOnlyOnTheFocusedSequence)
{
	Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
	Services->Sync->OnSequenceLevel.Broadcast(FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), TEXT("/Game/Maps/Other"));
	EXPECT_TRUE(ZizevaSequenceIndex::GetMirroredLevel(Track).IsEmpty()) << "a confirmation for another sequence changes nothing";
	Services->Sync->OnSequenceLevel.Broadcast(GuidText.ToLower(), TEXT("/Game/Maps/Main"));
	EXPECT_EQ(Str(ZizevaSequenceIndex::GetMirroredLevel(Track)), "/Game/Maps/Main");
}
