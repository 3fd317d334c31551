// The commands that move the editor: opening a linked sequence (in its level, waiting for Sequencer's focus,
// ending on a marker), opening a level, seeking to a marker, selecting actors and placing the viewport camera;
// level texts from the service that name no map never reach the save prompt or LoadMap.
#include "Engine/StaticMeshActor.h"
#include "Engine/Texture2D.h"
#include "LevelEditorViewport.h"
#include "Misc/App.h"
#include "Selection.h"
#include "StandIn/StandInAssetRegistry.h"
#include "Commands/ZizevaCommandRouterTestSupport.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSyncService.h"
#include "StandIn/StandInSelection.h"

using namespace ZizevaCommandTest;

namespace
{
	class FZizevaCommandRouterSequenceTest : public FCommandRouterFixture
	{
	protected:
		virtual void SetUp() override
		{
			FCommandRouterFixture::SetUp();
			Other = MakeMap(TEXT("/Game/Maps/Other"));
			// Something unsaved in the open level, so that a level change asks first.
			Main->GetOutermost()->MarkPackageDirty();
		}

		FZizevaHostCommand Open(const FString& Path, const FString& Guid, const FString& Level = FString(), const FString& MarkerId = FString())
		{
			TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
			Args->SetStringField(TEXT("sequence_path"), Path);
			Args->SetStringField(TEXT("sequence_guid"), Guid);
			Args->SetStringField(TEXT("level"), Level);
			if (!MarkerId.IsEmpty())
			{
				Args->SetStringField(TEXT("marker_id"), MarkerId);
			}
			return Command(TEXT("sequence.open"), Args);
		}

		FZizevaHostCommand WithLevel(const TCHAR* Name, const FString& Level, const TCHAR* Extra = TEXT(""))
		{
			TSharedPtr<FJsonObject> Args = Json(*FString::Printf(TEXT("{%s}"), Extra));
			if (!Args.IsValid())
			{
				Args = MakeShared<FJsonObject>();
			}
			Args->SetStringField(TEXT("level"), Level);
			return Command(Name, Args);
		}

		/** What reached the editor: save prompts, LoadMap calls and asset-editor opens. */
		std::string EditorCalls() const
		{
			return "prompts " + std::to_string(FStandInEditor::GetSaveDirtyPackagesCalls().Num()) + ", loads " + Str(FString::Join(FStandInEditor::GetLoadMapCalls(), TEXT(",")))
				+ ", opens " + std::to_string(FStandInAssetEditors::GetOpenRequests().Num());
		}

		FString Level() const { return FZizevaCommandRouter::CurrentLevelPackageName(); }

		/** A map actor with that object name. */
		AStaticMeshActor* SpawnNamed(UWorld* World, const TCHAR* Name)
		{
			FActorSpawnParameters Params;
			Params.Name = Name;
			AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(FVector(100.0, 0.0, 0.0), FRotator::ZeroRotator, Params);
			Actor->SetActorLabel(FString(Name) + TEXT(" label"), false);
			return Actor;
		}

		UWorld* Other = nullptr;
	};
}

TEST_F(FZizevaCommandRouterSequenceTest, OpeningALinkedSequence)
{
	const std::string Project = Str(FApp::GetProjectName());
	FStandInSequencer::CloseAll();

	// Missing ids.
	EXPECT_EQ(Run(Command(TEXT("sequence.open"))), "INVALID_ARGS: sequence_path or sequence_guid is required.");
	EXPECT_EQ(Run(Open(TEXT(""), TEXT(""), TEXT("/Game/Maps/Other"))), "INVALID_ARGS: sequence_path or sequence_guid is required.");

	// By GUID, in its level: the user saves, the level changes, Sequencer focuses the sequence, the command ends.
	const FString ById = Send(Open(TEXT(""), GuidText().ToLower(), TEXT("/Game/Maps/Other.Other")));
	EXPECT_EQ(Str(Level()), "/Game/Maps/Other");
	EXPECT_EQ(FStandInEditor::GetSaveDirtyPackagesCalls().Num(), 1);
	const FStandInSaveDirtyPackagesCall& Prompt = FStandInEditor::GetSaveDirtyPackagesCalls()[0];
	EXPECT_TRUE(Prompt.bPromptUserToSave && Prompt.bSaveMapPackages && !Prompt.bSaveContentPackages && !Prompt.bFastSave && !Prompt.bNotifyNoPackagesSaved && Prompt.bCanBeDeclined);
	EXPECT_EQ(Outcome(ById), "none") << "the first focus poll comes 0.1 s after the open";
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(ById), "ok {\"focused\":true}");
	EXPECT_EQ(Services->Sequencer.Pin()->GetFocusedMovieSceneSequence(), Sequence);
	EXPECT_FALSE(RootWindow->IsWindowMinimized());
	EXPECT_EQ(RootWindow->GetBringToFrontCount(), 1);
	EXPECT_EQ(RootWindow->GetForceToFrontCount(), 1);

	// Already open level: no prompt. A marker given: the playhead stands on it and the result is the seek's.
	const int32 Prompts = FStandInEditor::GetSaveDirtyPackagesCalls().Num();
	const FString AtMarker = Send(Open(Sequence->GetPathName(), TEXT(""), TEXT("/Game/Maps/Other"), Second->MarkerId.ToString(EGuidFormats::Digits).ToLower()));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(AtMarker), "ok {\"frame\":120000}");
	EXPECT_EQ(Services->Sequencer.Pin()->GetLocalTime().Time.FrameNumber.Value, 120000);
	EXPECT_EQ(FStandInEditor::GetSaveDirtyPackagesCalls().Num(), Prompts);
	const FString Unknown = Send(Open(Sequence->GetPathName(), TEXT(""), TEXT(""), TEXT("11111111-2222-3333-4444-555555555555")));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(Unknown), "MARKER_NOT_FOUND: No marker '11111111-2222-3333-4444-555555555555' on this sequence.");

	// An unknown GUID falls back to the path (a sequence without a marker track carries no GUID to compare);
	// without a path nothing is found.
	ULevelSequence* Plain = FStandInLevelSequences::Create(TEXT("/Game/Cine/Plain"));
	const FString Fallback = Send(Open(Plain->GetPathName(), TEXT("99999999-8888-7777-6666-555555555555")));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(Fallback), "ok {\"focused\":true}");
	EXPECT_EQ(Run(Open(Sequence->GetPathName(), TEXT("99999999-8888-7777-6666-555555555555"))), "WRONG_SEQUENCE: Main is linked to another Zizeva sequence.");
	EXPECT_EQ(Run(Open(TEXT(""), TEXT("99999999-8888-7777-6666-555555555555"))),
		"SEQUENCE_NOT_FOUND: " + Project + " has no the linked sequence. If the sequence moved, open it once in Unreal to update the link.");
	EXPECT_EQ(Run(Open(TEXT("/Game/Cine/Gone.Gone"), TEXT(""))), "SEQUENCE_NOT_FOUND: " + Project + " has no Gone. If the sequence moved, open it once in Unreal to update the link.");

	// A level that does not exist: the sequence opens in the current level, with a warning.
	FStandInSequencer::CloseAll();
	const FString Missing = Send(Open(Sequence->GetPathName(), TEXT(""), TEXT("/Game/Maps/Gone")));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(Missing), "ok {\"focused\":true,\"warning\":\"" + Project + " has no level Gone, so the sequence opened in the current level.\"}");
	EXPECT_EQ(Str(Level()), "/Game/Maps/Other");
}

TEST_F(FZizevaCommandRouterSequenceTest, SequenceOpenChecksBeforeItChangesTheEditor)
{
	FStandInSequencer::CloseAll();
	const FString MainPath = Sequence->GetPathName();
	const FString Guid = GuidText();

	// A copy on disk carries the same link (a duplicated asset not loaded).
	FStandInAssetRegistry::AddOnDiskAsset(FAssetData(FName(TEXT("/Game/Cine/MainCopy")), FName(TEXT("/Game/Cine")), FName(TEXT("MainCopy")),
		ULevelSequence::StaticClass()->GetClassPathName(),
		FAssetDataTagMap{{ZizevaSequenceIndex::ProjectIdTag, TEXT("proj_1")}, {ZizevaSequenceIndex::SequenceGuidTag, Guid}}));
	// A texture package: it exists, but holds no map.
	UTexture2D* Texture = NewObject<UTexture2D>(CreatePackage(TEXT("/Game/Textures/T_Wood")), TEXT("T_Wood"), RF_Public | RF_Standalone);
	FStandInPackages::SavePackage(Texture->GetOutermost());

	struct FCase
	{
		const TCHAR* What;
		FString Path;
		FString Guid;
		std::string Expected;
	};
	const FCase Cases[] = {
		{TEXT("two sequences carry the GUID"), TEXT(""), Guid, "WRONG_SEQUENCE: More than one sequence carries this Zizeva link: /Game/Cine/Main, /Game/Cine/MainCopy. Unlink the copy."},
		{TEXT("the path names neither copy"), TEXT("/Game/Cine/Elsewhere.Elsewhere"), Guid.ToLower(),
			"WRONG_SEQUENCE: More than one sequence carries this Zizeva link: /Game/Cine/Main, /Game/Cine/MainCopy. Unlink the copy."},
		{TEXT("a map is no sequence"), TEXT("/Game/Maps/Other.Other"), TEXT(""), "SEQUENCE_NOT_FOUND: Other is not a sequence."},
		{TEXT("a texture is no sequence"), TEXT("/Game/Textures/T_Wood.T_Wood"), TEXT(""), "SEQUENCE_NOT_FOUND: T_Wood is not a sequence."},
		{TEXT("the sequence carries another link"), MainPath, TEXT("99999999-8888-7777-6666-555555555555"), "WRONG_SEQUENCE: Main is linked to another Zizeva sequence."},
		{TEXT("hostile path"), TEXT("../../etc/passwd"), TEXT(""), "SEQUENCE_NOT_FOUND: " + Str(FApp::GetProjectName()) + " has no /etc/passwd. If the sequence moved, open it once in Unreal to update the link."},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Run(Open(Case.Path, Case.Guid, TEXT("/Game/Maps/Other"))), Case.Expected) << Str(Case.What);
		EXPECT_EQ(EditorCalls(), "prompts 0, loads , opens 0") << Str(Case.What);
		EXPECT_EQ(Str(Level()), "/Game/Maps/Main") << Str(Case.What);
	}
	EXPECT_EQ(FSoftObjectPath(TEXT("/Game/Cine/MainCopy.MainCopy")).ResolveObject(), nullptr) << "nothing was loaded";

	// The copy at the path is the one chosen; it cannot be loaded here, after the level changed.
	EXPECT_EQ(Run(Open(TEXT("/Game/Cine/MainCopy.MainCopy"), Guid)), "SEQUENCE_NOT_FOUND: MainCopy is not a sequence.");
	// The original at the path opens.
	const FString Chosen = Send(Open(MainPath, Guid));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(Chosen), "ok {\"focused\":true}");

	// The user cancels the save prompt: nothing changes.
	FStandInSequencer::CloseAll();
	FStandInEditor::SetSaveDirtyPackagesAnswer(EStandInSaveChoice::Cancel);
	EXPECT_EQ(Run(Open(MainPath, TEXT(""), TEXT("/Game/Maps/Other"))), "CANCELLED: The level change was cancelled in Unreal.");
	EXPECT_EQ(Run(WithLevel(TEXT("level.open"), TEXT("/Game/Maps/Other"))), "CANCELLED: The level change was cancelled in Unreal.");
	EXPECT_EQ(Str(Level()), "/Game/Maps/Main");
	EXPECT_TRUE(FStandInEditor::GetLoadMapCalls().IsEmpty());

	// No editor, Play In Editor, an asset editor that refuses.
	FStandInEditor::SetSaveDirtyPackagesAnswer(EStandInSaveChoice::Save);
	FStandInAssetEditors::SetRefuseOpening(true);
	EXPECT_EQ(Run(Open(MainPath, TEXT(""))), "OPEN_FAILED: Unreal could not open Main.");
	FStandInAssetEditors::SetRefuseOpening(false);
	FStandInEditor::StartPlaySession();
	EXPECT_EQ(Run(Open(MainPath, TEXT(""))), "PIE_ACTIVE: Stop Play In Editor to run this.");
	EXPECT_EQ(Run(WithLevel(TEXT("level.open"), TEXT("/Game/Maps/Other"))), "PIE_ACTIVE: Stop Play In Editor to run this.");
	FStandInEditor::EndPlaySession();
}

TEST_F(FZizevaCommandRouterSequenceTest, FocusComesLateOrNever)
{
	FStandInSequencer::CloseAll();
	FStandInSequencer::SetAssetEditorOpenDelay(3);
	const FString Late = Send(Open(Sequence->GetPathName(), TEXT(""), TEXT(""), First->MarkerId.ToString()));
	ZizevaTest::StepVirtual(0.3, 0.01);
	EXPECT_EQ(Outcome(Late), "ok {\"frame\":48000}");

	FStandInSequencer::CloseAll();
	FStandInSequencer::SetAssetEditorOpenDelay(INDEX_NONE);
	const FString Never = Send(Open(Sequence->GetPathName(), TEXT(""), TEXT(""), First->MarkerId.ToString()));
	ZizevaTest::StepVirtual(4.9, 0.1);
	EXPECT_EQ(Outcome(Never), "none") << "49 polls so far";
	ZizevaTest::StepVirtual(0.15, 0.05);
	EXPECT_EQ(Outcome(Never), "ok {\"focused\":false}") << "no seek without focus; not getting focus is no failure";
}

TEST_F(FZizevaCommandRouterSequenceTest, FocusClaimsTheSequenceLease)
{
	Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
	Services->Sync = FZizevaSyncService::CreateForTest(Services->Api, Services->Link.ToSharedRef(), false);
	Services->Lease = FZizevaSequenceLease::Create(Services->Api.ToSharedRef(), Services->Sync.ToSharedRef());
	Services->Lease->SetSessionId(Services->SessionId);
	Services->Lease->BindSession(Services->Session.ToSharedRef());
	FZizevaLeaseTarget Target;
	Target.ProjectId = TEXT("proj_1");
	Target.SequenceGuid = GuidText();
	Target.SequencePath = Sequence->GetPathName();
	Target.SequenceName = Sequence->GetName();
	Target.bServerPathKnown = true;
	Services->Lease->SetTarget(Target);
	ZizevaTest::StepVirtual(0.1);
	const TCHAR* Claim = TEXT("/zizeva.unreal.v1.SequencerSyncService/ClaimSequence");
	const int32 Claims = Recorder->Count(Claim);

	// Without focus, no claim.
	FStandInSequencer::CloseAll();
	FStandInSequencer::SetAssetEditorOpenDelay(INDEX_NONE);
	const FString Unfocused = Send(Open(Sequence->GetPathName(), TEXT("")));
	ZizevaTest::StepVirtual(5.0, 0.1);
	EXPECT_EQ(Outcome(Unfocused), "ok {\"focused\":false}");
	EXPECT_EQ(Recorder->Count(Claim), Claims);

	// With focus, the lease is claimed at once.
	FStandInSequencer::CloseAll();
	const FString Focused = Send(Open(Sequence->GetPathName(), TEXT("")));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(Focused), "ok {\"focused\":true}");
	EXPECT_EQ(Recorder->Count(Claim), Claims + 1);
	Services->Lease->Shutdown();
	Services->Sync->Shutdown();
}

TEST_F(FZizevaCommandRouterSequenceTest, HostileLevelsNeverReachTheSavePromptOrLoadMap)
{
	UTexture2D* Texture = NewObject<UTexture2D>(CreatePackage(TEXT("/Game/Textures/T_Wood")), TEXT("T_Wood"), RF_Public | RF_Standalone);
	FStandInPackages::SavePackage(Texture->GetOutermost());
	const std::string Project = Str(FApp::GetProjectName());

	struct FCase
	{
		const TCHAR* Level;
		std::string LevelOpen;
	};
	const FCase Cases[] = {
		{TEXT("C:/x"), "LEVEL_NOT_FOUND: " + Project + " has no level x."},
		{TEXT("../x"), "INVALID_ARGS: level is required."},
		{TEXT("/Game/../x"), "LEVEL_NOT_FOUND: " + Project + " has no level ."},
		{TEXT("/Game/Textures/T_Wood"), "LEVEL_NOT_FOUND: " + Project + " has no level T_Wood."},
		{TEXT("/Game/Textures/T_Wood.T_Wood"), "LEVEL_NOT_FOUND: " + Project + " has no level T_Wood."},
		{TEXT("/Game/Maps/Gone"), "LEVEL_NOT_FOUND: " + Project + " has no level Gone."},
		{TEXT("  "), "INVALID_ARGS: level is required."},
	};
	const std::string NoActor = "ACTOR_NOT_FOUND: No actor at '/Game/Maps/Main.Main:PersistentLevel.Nobody' in the open level. A World Partition actor needs its region loaded.";
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Run(WithLevel(TEXT("level.open"), Case.Level)), Case.LevelOpen) << Str(Case.Level);
		EXPECT_EQ(Run(WithLevel(TEXT("actor.select"), Case.Level, TEXT("\"path\": \"/Game/Maps/Main.Main:PersistentLevel.Nobody\""))), NoActor) << Str(Case.Level);
		EXPECT_EQ(EditorCalls(), "prompts 0, loads , opens 0") << Str(Case.Level);
	}

	// Without a level, the package of the first path is taken: the same check holds.
	const TCHAR* Paths[] = {TEXT("C:/x.x:PersistentLevel.A"), TEXT("/Game/Textures/T_Wood.T_Wood:PersistentLevel.A"), TEXT("../../x.x:PersistentLevel.A")};
	for (const TCHAR* Path : Paths)
	{
		TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
		Args->SetStringField(TEXT("path"), Path);
		EXPECT_EQ(Run(Command(TEXT("actor.select"), Args)), Str(FString::Printf(TEXT("ACTOR_NOT_FOUND: No actor at '%s' in the open level. A World Partition actor needs its region loaded."), Path)));
	}
	EXPECT_EQ(EditorCalls(), "prompts 0, loads , opens 0");

	// A sequence opened with such a level opens in the current one, with the notice.
	const FString Opened = Send(Open(Sequence->GetPathName(), TEXT(""), TEXT("/Game/Textures/T_Wood")));
	ZizevaTest::StepVirtual(0.1);
	EXPECT_EQ(Outcome(Opened), "ok {\"focused\":true,\"warning\":\"" + Project + " has no level T_Wood, so the sequence opened in the current level.\"}");
	EXPECT_EQ(FStandInEditor::GetSaveDirtyPackagesCalls().Num(), 0);
	EXPECT_TRUE(FStandInEditor::GetLoadMapCalls().IsEmpty());
}

TEST_F(FZizevaCommandRouterSequenceTest, OpeningALevel)
{
	RootWindow->Minimize();
	EXPECT_EQ(Run(WithLevel(TEXT("level.open"), TEXT(" /Game/Maps/Other.Other "))), "ok {\"level\":\"/Game/Maps/Other\"}");
	EXPECT_EQ(Str(FString::Join(FStandInEditor::GetLoadMapCalls(), TEXT(","))), "/Game/Maps/Other");
	EXPECT_EQ(FStandInEditor::GetSaveDirtyPackagesCalls().Num(), 1);
	EXPECT_FALSE(RootWindow->IsWindowMinimized());

	// The open level again: no prompt, no load.
	EXPECT_EQ(Run(WithLevel(TEXT("level.open"), TEXT("/game/maps/other"))), "ok {\"level\":\"/Game/Maps/Other\"}");
	EXPECT_EQ(FStandInEditor::GetSaveDirtyPackagesCalls().Num(), 1);
	EXPECT_EQ(FStandInEditor::GetLoadMapCalls().Num(), 1);
	EXPECT_EQ(Run(Command(TEXT("level.open"))), "INVALID_ARGS: level is required.");
}

TEST_F(FZizevaCommandRouterSequenceTest, SeekingToAMarker)
{
	const FString FirstId = First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	struct FCase
	{
		FString MarkerId;
		bool bSequencer;
		std::string Expected;
	};
	const FCase Cases[] = {
		{TEXT("not-a-guid"), false, "INVALID_ARGS: marker_id is not a marker id."},
		{FString::ChrN(4096, TEXT('7')), true, "INVALID_ARGS: marker_id is not a marker id."},
		{TEXT(""), true, "INVALID_ARGS: marker_id is required."},
		{TEXT("  "), true, "INVALID_ARGS: marker_id is required."},
		{TEXT(" ") + FirstId, true, "INVALID_ARGS: marker_id is not a marker id."},
		{TEXT("11111111-2222-3333-4444-555555555555"), false, "NO_SEQUENCE: No Zizeva track on the focused sequence."},
		{TEXT("11111111-2222-3333-4444-555555555555"), true, "MARKER_NOT_FOUND: No marker '11111111-2222-3333-4444-555555555555' on this sequence."},
		{FirstId.ToLower(), true, "ok 48000"},
		{Second->MarkerId.ToString(EGuidFormats::Digits), true, "ok 120000"},
	};
	const TWeakPtr<ISequencer> Followed = Services->Sequencer;
	for (const FCase& Case : Cases)
	{
		Services->Sequencer = Case.bSequencer ? Followed : nullptr;
		int64 Frame = -1;
		FString Code;
		FString Message;
		const bool bOk = FZizevaCommandRouter::SeekToMarker(Services, Case.MarkerId, Frame, Code, Message);
		EXPECT_EQ(bOk ? "ok " + std::to_string(Frame) : Str(Code + TEXT(": ") + Message), Case.Expected) << Str(Case.MarkerId);
		if (!bOk)
		{
			EXPECT_EQ(Frame, -1) << "a failed seek leaves the frame";
		}
	}
	EXPECT_EQ(Followed.Pin()->GetLocalTime().Time.FrameNumber.Value, 120000);
	EXPECT_EQ(Run(Command(TEXT("sequence.seek"), Json(*FString::Printf(TEXT("{\"MARKER_ID\": \"%s\"}"), *FirstId)))), "ok {\"frame\":48000}");
	EXPECT_EQ(Followed.Pin()->GetLocalTime().Time.FrameNumber.Value, 48000);
}

TEST_F(FZizevaCommandRouterSequenceTest, SelectingActors)
{
	AStaticMeshActor* Table = SpawnNamed(Main, TEXT("Table_1"));
	AStaticMeshActor* Lamp = SpawnNamed(Other, TEXT("Lamp_1"));
	const FString LampPath = Lamp->GetPathName();
	FStandInPackages::SavePackage(Other->GetOutermost());
	FStandInPackages::UnloadPackage(Other->GetOutermost());
	Other = nullptr;
	FLevelEditorViewportClient* Viewport = FStandInEditor::AddLevelViewport(LVT_Perspective);
	const FVector Before = Viewport->GetViewLocation();

	EXPECT_EQ(Run(Command(TEXT("actor.select"), Json(TEXT("{\"paths\": [\"/Game/Maps/Main.Main:PersistentLevel.Chair_2\", \"/game/maps/main.main:PersistentLevel.TABLE_1\"]}")))),
		"ok {\"path\":\"/Game/Maps/Main.Main:PersistentLevel.Table_1\",\"label\":\"Table_1 label\",\"paths\":[\"/Game/Maps/Main.Main:PersistentLevel.Table_1\"],"
		"\"missing_paths\":[\"/Game/Maps/Main.Main:PersistentLevel.Chair_2\"]}");
	EXPECT_TRUE(Table->IsSelected());
	EXPECT_EQ(Viewport->GetViewLocation(), Before) << "no focus asked";
	EXPECT_EQ(EditorCalls(), "prompts 0, loads , opens 0");

	// An actor of another level: its package is loaded (after the prompt) and the actor selected and framed.
	TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
	Args->SetStringField(TEXT("path"), LampPath);
	Args->SetBoolField(TEXT("focus"), true);
	EXPECT_EQ(Run(Command(TEXT("actor.select"), Args)),
		Str(FString::Printf(TEXT("ok {\"path\":\"%s\",\"label\":\"Lamp_1 label\",\"paths\":[\"%s\"],\"missing_paths\":[]}"), *LampPath, *LampPath)));
	EXPECT_EQ(Str(Level()), "/Game/Maps/Other");
	EXPECT_EQ(EditorCalls(), "prompts 1, loads /Game/Maps/Other, opens 0");
	EXPECT_NE(Viewport->GetViewLocation(), Before);
	EXPECT_FALSE(Table->IsSelected());
	ASSERT_EQ(StandInSelection::Num(GEditor->GetSelectedActors()), 1);

	// Naming the level back loads it again, even though the actor is found in memory.
	EXPECT_EQ(Run(Command(TEXT("actor.select"), Json(TEXT("{\"path\": \"/Game/Maps/Main.Main:PersistentLevel.Table_1\", \"level\": \"/Game/Maps/Main\"}")))),
		"ok {\"path\":\"/Game/Maps/Main.Main:PersistentLevel.Table_1\",\"label\":\"Table_1 label\",\"paths\":[\"/Game/Maps/Main.Main:PersistentLevel.Table_1\"],\"missing_paths\":[]}");
	EXPECT_EQ(Str(Level()), "/Game/Maps/Main");

	EXPECT_EQ(Run(Command(TEXT("actor.select"), Json(TEXT("{\"paths\": [3, \" \"], \"focus\": true}")))), "INVALID_ARGS: path is required.");
	EXPECT_EQ(Run(Command(TEXT("actor.select"), Json(TEXT("{\"path\": \"/Game/Maps/Main.Main:PersistentLevel.Chair_2\"}")))),
		"ACTOR_NOT_FOUND: No actor at '/Game/Maps/Main.Main:PersistentLevel.Chair_2' in the open level. A World Partition actor needs its region loaded.");
	FStandInEditor::StartPlaySession();
	EXPECT_EQ(Run(Command(TEXT("actor.select"), Json(TEXT("{\"path\": \"/Game/Maps/Main.Main:PersistentLevel.Table_1\"}")))), "PIE_ACTIVE: Stop Play In Editor to run this.");
	FStandInEditor::EndPlaySession();
}

TEST_F(FZizevaCommandRouterSequenceTest, SelectingManyActorsAtOnce)
{
	// Every actor found once in the order asked (whatever the letter case of its path), every other path
	// reported missing as sent, a path given twice counted once.
	TArray<TSharedPtr<FJsonValue>> Paths;
	TArray<FString> Found;
	TArray<FString> Missing;
	for (int32 Index = 0; Index < 300; ++Index)
	{
		const FString Path = SpawnNamed(Main, *FString::Printf(TEXT("Crate_%d"), Index))->GetPathName();
		Found.Add(Path);
		Paths.Add(MakeShared<FJsonValueString>(Index % 2 == 0 ? Path : Path.ToUpper()));
		const FString Nobody = FString::Printf(TEXT("/Game/Maps/Main.Main:PersistentLevel.Nobody_%d"), Index);
		Missing.Add(Nobody);
		Paths.Add(MakeShared<FJsonValueString>(Nobody));
		Paths.Add(MakeShared<FJsonValueString>(Nobody.ToLower()));
	}
	TSharedPtr<FJsonObject> Args = MakeShared<FJsonObject>();
	Args->SetArrayField(TEXT("paths"), Paths);
	const FString Id = Send(Command(TEXT("actor.select"), Args));
	const TArray<FZizevaHostsV1CommandResult> Results = ReportsFor(Id);
	ASSERT_EQ(Results.Num(), 1);
	ASSERT_TRUE(Results[0].Ok) << Str(Results[0].ErrorCode + TEXT(": ") + Results[0].Error);
	const auto Texts = [&Results](const TCHAR* Field)
	{
		TArray<FString> Out;
		const FZizevaGoogleProtobufValue* List = Results[0].Result.Fields.Find(Field);
		if (List != nullptr && List->ListValue.IsValid())
		{
			for (const FZizevaGoogleProtobufValue& Value : List->ListValue->Values)
			{
				Out.Add(Value.StringValue);
			}
		}
		return Out;
	};
	EXPECT_EQ(Texts(TEXT("paths")), Found);
	EXPECT_EQ(Texts(TEXT("missing_paths")), Missing);
	EXPECT_EQ(StandInSelection::Num(GEditor->GetSelectedActors()), 300);
}

TEST_F(FZizevaCommandRouterSequenceTest, PlacingTheViewportCamera)
{
	EXPECT_EQ(Run(Command(TEXT("viewport.setcamera"), Json(TEXT("{\"location\": [1, 2, 3]}")))), "NO_VIEWPORT: No perspective level viewport.");
	FStandInEditor::AddLevelViewport(LVT_OrthoXY);
	EXPECT_EQ(Run(Command(TEXT("viewport.setcamera"), Json(TEXT("{\"location\": [1, 2, 3]}")))), "NO_VIEWPORT: No perspective level viewport.");
	FLevelEditorViewportClient* Viewport = FStandInEditor::AddLevelViewport(LVT_Perspective);
	ASSERT_NE(GCurrentLevelEditingViewportClient, Viewport) << "the orthographic one is current";
	Viewport->SetViewLocation(FVector(5.0, 5.0, 5.0));
	Viewport->SetViewRotation(FRotator(1.0, 2.0, 3.0));
	Viewport->ViewFOV = 60.f;

	const std::string BadLocation = "INVALID_ARGS: location must be [x, y, z] in metres.";
	const std::string BadRotation = "INVALID_ARGS: rotation must be [pitch, yaw, roll] in degrees.";
	const std::string BadFov = "INVALID_ARGS: fov must be a number.";
	struct FCase
	{
		const TCHAR* Args;
		std::string Expected;
		FVector Location;
		FRotator Rotation;
		float Fov;
	};
	const FVector Unmoved(5.0, 5.0, 5.0);
	const FRotator Unturned(1.0, 2.0, 3.0);
	const FCase Cases[] = {
		{TEXT("null"), BadLocation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2]}"), BadLocation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3, 4]}"), BadLocation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [\"1\", 2, 3]}"), BadLocation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [null, 2, 3]}"), BadLocation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": \"1, 2, 3\"}"), BadLocation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3], \"rotation\": [10, 20]}"), BadRotation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3], \"rotation\": [10, \"20\", 30]}"), BadRotation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3], \"rotation\": \"level\"}"), BadRotation, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3], \"fov\": \"90\"}"), BadFov, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3], \"fov\": [90]}"), BadFov, Unmoved, Unturned, 60.f},
		{TEXT("{\"location\": [1, 2, 3]}"), "ok (no result)", FVector(100.0, 200.0, 300.0), Unturned, 60.f},
		{TEXT("{\"location\": [0.5, -2, 1e-3], \"rotation\": [10, 20, 30], \"fov\": 90}"), "ok (no result)", FVector(50.0, -200.0, 0.1), FRotator(10.0, 20.0, 30.0), 90.f},
		{TEXT("{\"location\": [1, 2, 3], \"fov\": 170}"), "ok (no result)", FVector(100.0, 200.0, 300.0), FRotator(10.0, 20.0, 30.0), 90.f},
		{TEXT("{\"location\": [1, 2, 3], \"fov\": 1, \"rotation\": null}"), "ok (no result)", FVector(100.0, 200.0, 300.0), FRotator(10.0, 20.0, 30.0), 90.f},
		{TEXT("{\"location\": [1, 2, 3], \"fov\": 45.5}"), "ok (no result)", FVector(100.0, 200.0, 300.0), FRotator(10.0, 20.0, 30.0), 45.5f},
	};
	int32 Invalidations = FStandInEditor::GetInvalidationCount(*Viewport);
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Run(Command(TEXT("viewport.setcamera"), Json(Case.Args))), Case.Expected) << Str(Case.Args);
		EXPECT_TRUE(Viewport->GetViewLocation().Equals(Case.Location, 1e-9)) << Str(Case.Args);
		EXPECT_TRUE(Viewport->GetViewRotation().Equals(Case.Rotation, 1e-9)) << Str(Case.Args);
		EXPECT_EQ(Viewport->ViewFOV, Case.Fov) << Str(Case.Args);
		const bool bMoved = Case.Expected.rfind("ok", 0) == 0;
		EXPECT_EQ(FStandInEditor::GetInvalidationCount(*Viewport), Invalidations + (bMoved ? 1 : 0)) << Str(Case.Args);
		Invalidations = FStandInEditor::GetInvalidationCount(*Viewport);
	}
}
