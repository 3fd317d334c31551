// The editor: the actor selection and its events, viewports and camera moves, the save prompt and loading
// maps, and the message dialog and clipboard hooks.

#include "Camera/CameraActor.h"
#include "Components/StaticMeshComponent.h"
#include "EditorTestFixture.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "FileHelpers.h"
#include "HAL/PlatformApplicationMisc.h"
#include "LevelEditorViewport.h"
#include "LevelUtils.h"
#include "Misc/MessageDialog.h"
#include "Selection.h"
#include "StandIn/StandInMessageDialog.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInWorlds.h"
#include "UObject/Package.h"
#include "StandIn/StandInSelection.h"

namespace
{
	class FEditorTest : public FEditorFixture
	{
	protected:
		void SetUp() override
		{
			FEditorFixture::SetUp();
			World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Main"));
			FStandInEditor::OpenMap(World);
			Handles.Add(USelection::SelectionChangedEvent.AddLambda([this](UObject* Selection) {
				Events.Add(FString::Printf(TEXT("changed %s"), Selection == GEditor->GetSelectedActors() ? TEXT("actors") : TEXT("other")));
			}));
			Handles.Add(StandInSelection::SelectObjectEvent().AddLambda([this](UObject* Object) {
				Events.Add(TEXT("object ") + (Object ? Object->GetName() : FString(TEXT("none"))));
			}));
			NoneHandle = USelection::SelectNoneEvent.AddLambda([this]() { Events.Add(TEXT("none")); });
		}

		void TearDown() override
		{
			USelection::SelectionChangedEvent.Remove(Handles[0]);
			StandInSelection::SelectObjectEvent().Remove(Handles[1]);
			USelection::SelectNoneEvent.Remove(NoneHandle);
			FStandInMessageDialog::Reset();
			FEditorFixture::TearDown();
		}

		AStaticMeshActor* Spawn(const TCHAR* Name, const FVector& Location = FVector(0))
		{
			FActorSpawnParameters Parameters;
			Parameters.Name = Name;
			AStaticMeshActor* Actor = World->SpawnActor<AStaticMeshActor>(Location, FRotator::ZeroRotator, Parameters);
			Actor->GetStaticMeshComponent()->SetStaticMesh(FStandInWorlds::MakeBoxMesh(FVector(50)));
			return Actor;
		}

		UWorld* World = nullptr;
		TArray<FString> Events;
		TArray<FDelegateHandle> Handles;
		FDelegateHandle NoneHandle;
	};
}

TEST_F(FEditorTest, SelectionEventsComeFromNotesBatchesAndClearing)
{
	AStaticMeshActor* A = Spawn(TEXT("A"));
	AStaticMeshActor* B = Spawn(TEXT("B"));
	USelection* Selection = GEditor->GetSelectedActors();

	GEditor->SelectActor(A, true, false);
	EXPECT_EQ(Events, TArray<FString>({TEXT("object A")}));
	EXPECT_TRUE(StandInSelection::IsSelected(Selection, A));
	EXPECT_TRUE(A->IsSelected());
	Events.Reset();

	GEditor->SelectActor(B, true, true);
	EXPECT_EQ(Events, TArray<FString>({TEXT("object B"), TEXT("changed actors")}));
	EXPECT_EQ(StandInSelection::Num(Selection), 2);
	TArray<AActor*> Selected;
	Selection->GetSelectedObjects(Selected);
	EXPECT_EQ(Selected, TArray<AActor*>({A, B}));
	Events.Reset();

	// A batch tells once at its end, and only when asked.
	Selection->BeginBatchSelectOperation();
	GEditor->SelectNone(false, true, false);
	GEditor->SelectActor(B, true, false);
	Selection->EndBatchSelectOperation(false);
	EXPECT_EQ(Events, TArray<FString>({TEXT("none"), TEXT("object B")}));
	EXPECT_FALSE(A->IsSelected());
	GEditor->NoteSelectionChange();
	EXPECT_EQ(Events.Last(), TEXT("changed actors"));
	Events.Reset();

	Selection->BeginBatchSelectOperation();
	StandInSelection::Select(Selection, A);
	Selection->BeginBatchSelectOperation();
	StandInSelection::Deselect(Selection, B);
	Selection->EndBatchSelectOperation();
	EXPECT_EQ(Events, TArray<FString>({TEXT("object A"), TEXT("object B")}));
	Selection->EndBatchSelectOperation();
	EXPECT_EQ(Events.Last(), TEXT("changed actors"));
	Events.Reset();

	GEditor->SelectNone(true, true);
	EXPECT_EQ(Events, TArray<FString>({TEXT("changed actors"), TEXT("none")}));
	EXPECT_EQ(StandInSelection::Num(Selection), 0);
	int32 Walked = 0;
	for (FSelectionIterator It(*Selection); It; ++It)
	{
		++Walked;
	}
	EXPECT_EQ(Walked, 0);
}

TEST_F(FEditorTest, SelectActorRefusesWhatCannotBeSelected)
{
	struct FCase
	{
		const char* Name;
		TFunction<AActor*()> Make;
		bool bSelectEvenIfHidden;
		bool bExpectSelected;
	};
	const FCase Cases[] = {
		{"plain", [this]() { return Spawn(TEXT("Plain")); }, false, true},
		{"hidden", [this]() { AActor* Actor = Spawn(TEXT("Hidden")); Actor->SetIsTemporarilyHiddenInEditor(true); return Actor; }, false, false},
		{"hidden, selected anyway", [this]() { AActor* Actor = Spawn(TEXT("HiddenAnyway")); Actor->SetIsTemporarilyHiddenInEditor(true); return Actor; }, true, true},
		{"locked level", [this]() {
			ULevel* Locked = FStandInWorlds::AddSubLevel(World, TEXT("/Game/Maps/Main_Locked"));
			FLevelUtils::ToggleLevelLock(Locked);
			FActorSpawnParameters Parameters;
			Parameters.OverrideLevel = Locked;
			return World->SpawnActor<AStaticMeshActor>(Parameters);
		}, true, false},
		{"garbage", [this]() { AActor* Actor = Spawn(TEXT("Garbage")); World->DestroyActor(Actor); return Actor; }, true, false},
	};
	for (const FCase& Case : Cases)
	{
		AActor* Actor = Case.Make();
		GEditor->SelectActor(Actor, true, true, Case.bSelectEvenIfHidden);
		EXPECT_EQ(StandInSelection::IsSelected(GEditor->GetSelectedActors(), Actor), Case.bExpectSelected) << Case.Name;
	}
	EXPECT_EQ(GEditor->GetSelectedActorCount(), 2);
}

TEST_F(FEditorTest, ViewportsMoveToActorsAndFollowALockedCamera)
{
	FLevelEditorViewportClient* Perspective = FStandInEditor::AddLevelViewport();
	FLevelEditorViewportClient* Top = FStandInEditor::AddLevelViewport(LVT_OrthoXY);
	EXPECT_EQ(GCurrentLevelEditingViewportClient, Perspective);
	EXPECT_TRUE(Perspective->IsPerspective());
	EXPECT_FALSE(Top->IsPerspective());
	EXPECT_EQ(GEditor->GetLevelViewportClients(), TArray<FLevelEditorViewportClient*>({Perspective, Top}));
	EXPECT_EQ(GEditor->GetAllViewportClients().Num(), 2);

	AStaticMeshActor* Target = Spawn(TEXT("Target"), FVector(1000, 0, 0));
	GEditor->MoveViewportCamerasToActor(*Target, true);
	// The box of half size 50 fits a 90 degree view from sqrt(3) * 50 / sin(45) away.
	EXPECT_TRUE(Perspective->GetViewLocation().Equals(FVector(1000 - 50 * FMath::Sqrt(3.0) / FMath::Sin(UE_DOUBLE_PI / 4), 0, 0), 1.e-3));
	EXPECT_TRUE(Top->GetViewLocation().Equals(FVector::ZeroVector));
	GEditor->MoveViewportCamerasToActor(TArray<AActor*>({Target}), false);
	EXPECT_TRUE(Top->GetViewLocation().Equals(FVector(1000, 0, 0)));
	EXPECT_TRUE(Perspective->GetViewTransform().GetLookAt().Equals(FVector(1000, 0, 0)));

	const int32 Before = FStandInEditor::GetInvalidationCount(*Perspective);
	GEditor->RedrawLevelEditingViewports();
	EXPECT_EQ(FStandInEditor::GetInvalidationCount(*Perspective), Before + 1);

	ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Camera"), FVector(5, 6, 7), FRotator(0, 30, 0), 60.f);
	EXPECT_FALSE(Perspective->IsAnyActorLocked());
	Perspective->SetActorLock(Camera);
	EXPECT_TRUE(Perspective->IsActorLocked(Camera));
	EXPECT_EQ(Perspective->GetActiveActorLock().Get(), Camera);
	EXPECT_TRUE(Perspective->GetViewLocation().Equals(FVector(5, 6, 7), 1.e-3));
	EXPECT_FLOAT_EQ(Perspective->ViewFOV, 60.f);
	ACameraActor* Cinematic = FStandInWorlds::SpawnCamera(World, TEXT("Shot"), FVector(0), FRotator::ZeroRotator);
	Perspective->SetCinematicActorLock(Cinematic);
	EXPECT_EQ(Perspective->GetActiveActorLock().Get(), Cinematic);
	Perspective->SetCinematicActorLock(nullptr);
	EXPECT_EQ(Perspective->GetActiveActorLock().Get(), Camera);
}

TEST_F(FEditorTest, SaveDirtyPackagesFollowsTheScriptedAnswer)
{
	struct FCase
	{
		const char* Name;
		EStandInSaveChoice Answer;
		bool bPrompt;
		bool bCanBeDeclined;
		bool bExpectedResult;
		bool bExpectSaved;
	};
	const FCase Cases[] = {
		{"save", EStandInSaveChoice::Save, true, true, true, true},
		{"don't save", EStandInSaveChoice::DontSave, true, true, true, false},
		{"don't save, not allowed", EStandInSaveChoice::DontSave, true, false, false, false},
		{"cancel", EStandInSaveChoice::Cancel, true, true, false, false},
		{"no prompt", EStandInSaveChoice::Cancel, false, true, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		World->GetOutermost()->SetDirtyFlag(true);
		UPackage* Content = CreatePackage(TEXT("/Game/Props/Crate"));
		Content->SetDirtyFlag(true);
		FStandInEditor::SetSaveDirtyPackagesAnswer(Case.Answer);
		bool bNeededSaving = false;
		EXPECT_EQ(FEditorFileUtils::SaveDirtyPackages(Case.bPrompt, true, false, false, false, Case.bCanBeDeclined, &bNeededSaving), Case.bExpectedResult);
		EXPECT_TRUE(bNeededSaving);
		EXPECT_EQ(!World->GetOutermost()->IsDirty(), Case.bExpectSaved);
		// Content packages were not asked for.
		EXPECT_TRUE(Content->IsDirty());
		const FStandInSaveDirtyPackagesCall& Call = FStandInEditor::GetSaveDirtyPackagesCalls().Last();
		EXPECT_EQ(Call.DirtyPackages, TArray<FString>({TEXT("/Game/Maps/Main")}));
		EXPECT_EQ(Call.bCanBeDeclined, Case.bCanBeDeclined);
		EXPECT_TRUE(Call.bSaveMapPackages);
		EXPECT_FALSE(Call.bSaveContentPackages);
	}
	// Nothing dirty: no prompt, success.
	World->GetOutermost()->SetDirtyFlag(false);
	FStandInEditor::SetSaveDirtyPackagesAnswer(EStandInSaveChoice::Cancel);
	bool bNeededSaving = true;
	EXPECT_TRUE(FEditorFileUtils::SaveDirtyPackages(true, true, false, false, false, true, &bNeededSaving));
	EXPECT_FALSE(bNeededSaving);
}

TEST_F(FEditorTest, LoadMapOpensMapsInMemoryOrSavedAndRefusesOthers)
{
	AStaticMeshActor* Prop = Spawn(TEXT("Prop"), FVector(10, 0, 0));
	Prop->SetActorLabel(TEXT("Saved prop"));
	GEditor->SelectActor(Prop, true, true);

	UWorld* Other = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Other"));
	EXPECT_TRUE(FEditorFileUtils::LoadMap(TEXT("/Game/Maps/Other")));
	EXPECT_EQ(FStandInEditor::GetEditorWorld(), Other);
	EXPECT_EQ(GEditor->GetSelectedActorCount(), 0);

	// Main goes to disk and out of memory; loading it makes it again from what was saved.
	FStandInPackages::SavePackage(World->GetOutermost());
	FStandInPackages::UnloadPackage(World->GetOutermost());

	ASSERT_TRUE(FEditorFileUtils::LoadMap(TEXT("/Game/Maps/Main")));
	UWorld* Loaded = FStandInEditor::GetEditorWorld();
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(Loaded->GetPathName(), TEXT("/Game/Maps/Main.Main"));
	TArray<FString> Labels;
	for (AActor* Actor : TActorRange<AActor>(Loaded))
	{
		Labels.Add(Actor->GetActorLabel());
		EXPECT_TRUE(Actor->HasAnyFlags(RF_WasLoaded));
		EXPECT_TRUE(Actor->GetRootComponent()->IsRegistered());
		EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(10, 0, 0)));
	}
	EXPECT_EQ(Labels, TArray<FString>({TEXT("Saved prop")}));

	EXPECT_FALSE(FEditorFileUtils::LoadMap(TEXT("/Game/Maps/Missing")));
	EXPECT_FALSE(FEditorFileUtils::LoadMap(TEXT("Main")));
	EXPECT_EQ(FStandInEditor::GetEditorWorld(), Loaded);
	EXPECT_EQ(FStandInEditor::GetLoadMapCalls(), TArray<FString>({TEXT("/Game/Maps/Other"), TEXT("/Game/Maps/Main"), TEXT("/Game/Maps/Missing"), TEXT("Main")}));
}

TEST_F(FEditorTest, MessageBoxesAreRecordedAndAnsweredByTheHandlerOrTheirDefault)
{
	struct FCase
	{
		const char* Name;
		EAppMsgType::Type Type;
		EAppReturnType::Type ExpectedDefault;
	};
	const FCase Cases[] = {
		{"ok", EAppMsgType::Ok, EAppReturnType::Ok},
		{"yes/no", EAppMsgType::YesNo, EAppReturnType::No},
		{"ok/cancel", EAppMsgType::OkCancel, EAppReturnType::Cancel},
		{"yes/no/cancel", EAppMsgType::YesNoCancel, EAppReturnType::Cancel},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FMessageDialog::Open(Case.Type, FText::FromString(TEXT("Question"))), Case.ExpectedDefault) << Case.Name;
	}
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::YesNo, EAppReturnType::Yes, FText::FromString(TEXT("Keep?"))), EAppReturnType::Yes);

	FStandInMessageDialog::SetHandler([](const FStandInDialogQuestion& Question) {
		return Question.Message.Contains(TEXT("relink")) ? EAppReturnType::Yes : EAppReturnType::Cancel;
	});
	EXPECT_EQ(FMessageDialog::Open(EAppMsgCategory::Info, EAppMsgType::YesNoCancel, FText::FromString(TEXT("Do you want to relink?")), FText::FromString(TEXT("Zizeva"))), EAppReturnType::Yes);
	EXPECT_EQ(FMessageDialog::Open(EAppMsgType::OkCancel, FText::FromString(TEXT("Other"))), EAppReturnType::Cancel);

	const TArray<FStandInDialogQuestion> Questions = FStandInMessageDialog::GetQuestions();
	ASSERT_EQ(Questions.Num(), 7);
	EXPECT_EQ(Questions[5].Message, TEXT("Do you want to relink?"));
	EXPECT_EQ(Questions[5].Title, TEXT("Zizeva"));
	EXPECT_EQ(Questions[5].Category, EAppMsgCategory::Info);
	EXPECT_EQ(Questions[5].MessageType, EAppMsgType::YesNoCancel);
	EXPECT_EQ(Questions[5].DefaultValue, EAppReturnType::Cancel);
	EXPECT_EQ(Questions[5].Answer, EAppReturnType::Yes);

	FPlatformApplicationMisc::ClipboardCopy(TEXT("scene-42"));
	FString Pasted;
	FPlatformApplicationMisc::ClipboardPaste(Pasted);
	EXPECT_EQ(Pasted, TEXT("scene-42"));
}
