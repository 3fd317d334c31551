// Where a send goes by default: the page the user's own browser shows, a marker's scene, the last send, else the
// gallery; the Send button's label, scene names by position, target equality, the viewport's facts and the
// peek's upload rule. No service is needed here.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "LevelEditorViewport.h"
#include "StandIn/StandInEditor.h"
#include "Engine/StaticMeshActor.h"
#include "StandIn/StandInWorlds.h"
#include "ZizevaEditorServices.h"
#include "ZizevaOutsideText.h"
#include "Send/ZizevaSend.h"

#include <gtest/gtest.h>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	FZizevaSendTarget MakeTarget(EZizevaSendTargetKind Kind, const TCHAR* DocumentId = TEXT(""), const TCHAR* SceneId = TEXT(""), const TCHAR* Label = TEXT(""))
	{
		FZizevaSendTarget Target;
		Target.Kind = Kind;
		Target.DocumentId = DocumentId;
		Target.SceneId = SceneId;
		Target.Label = Label;
		return Target;
	}

	/** The three cached documents the cases share. */
	TArray<FZizevaSendDocument> CachedDocuments()
	{
		return {{TEXT("doc-wb"), TEXT("whiteboard"), TEXT("Moodboard")}, {TEXT("doc-sb"), TEXT("storyboard"), TEXT("Beats")}, {TEXT("doc-txt"), TEXT("text"), TEXT("Notes")}};
	}

	const char* KindName(EZizevaSendTargetKind Kind)
	{
		switch (Kind)
		{
		case EZizevaSendTargetKind::Gallery: return "Gallery";
		case EZizevaSendTargetKind::Whiteboard: return "Whiteboard";
		case EZizevaSendTargetKind::Storyboard: return "Storyboard";
		case EZizevaSendTargetKind::Scene: return "Scene";
		default: return "None";
		}
	}
}

TEST(ZizevaSendTargets, TheDefaultTargetFollowsTheBrowserThenTheMarkerThenTheLastSendThenTheGallery)
{
	const FZizevaSendTarget RememberedWhiteboard = MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-wb"), TEXT(""), TEXT("Moodboard"));
	const FZizevaSendTarget RememberedStoryboard = MakeTarget(EZizevaSendTargetKind::Storyboard, TEXT("doc-sb"), TEXT(""), TEXT("Beats"));
	FZizevaSendTarget RememberedWithCentre = RememberedWhiteboard;
	RememberedWithCentre.bHasViewCentre = true;
	RememberedWithCentre.ViewCentre = FVector2D(9.0, 9.0);

	const struct
	{
		const char* Name;
		const TCHAR* Surface;
		const TCHAR* Field;
		bool bAway;
		bool bHasView;
		bool bCached;
		FZizevaSendTarget Last;
		const TCHAR* MarkerScene;
		bool bForMarker;
		// Expected
		EZizevaSendTargetKind Kind;
		const char* Id;
		const char* Panel;
		const char* Label;
		bool bViewCentre;
		bool bLast;
	} Cases[] = {
		{"whiteboard in the browser", TEXT("doc:doc-wb"), TEXT(""), false, true, true, {}, TEXT(""), false, EZizevaSendTargetKind::Whiteboard, "doc-wb", "", "Moodboard", true, false},
		{"prefix in any case", TEXT("DOC:DOC-WB"), TEXT(""), false, false, true, {}, TEXT(""), false, EZizevaSendTargetKind::Whiteboard, "doc-wb", "", "Moodboard", false, false},
		{"storyboard panel", TEXT("doc:doc-sb"), TEXT("panel-7"), false, true, true, {}, TEXT(""), false, EZizevaSendTargetKind::Storyboard, "doc-sb", "panel-7", "Beats", false, false},
		{"gallery beats a remembered whiteboard", TEXT("gallery"), TEXT(""), false, false, true, RememberedWhiteboard, TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"canvas falls back to the last whiteboard", TEXT("canvas"), TEXT(""), false, false, true, RememberedWithCentre, TEXT(""), false, EZizevaSendTargetKind::Whiteboard, "doc-wb", "", "Moodboard", false, true},
		{"canvas with nothing remembered", TEXT("canvas"), TEXT(""), false, false, true, {}, TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"script with nothing remembered", TEXT("script"), TEXT(""), false, false, true, {}, TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"away browser uses the last storyboard", TEXT("doc:doc-wb"), TEXT(""), true, true, true, RememberedStoryboard, TEXT(""), false, EZizevaSendTargetKind::Storyboard, "doc-sb", "", "Beats", false, true},
		{"a remembered scene is never reused", TEXT("canvas"), TEXT(""), false, false, true, MakeTarget(EZizevaSendTargetKind::Scene, TEXT(""), TEXT("scene-1"), TEXT("Scene 1")), TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"a remembered document that is gone", TEXT(""), TEXT(""), false, false, true, MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-gone")), TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"a browser document not cached", TEXT("doc:doc-wb"), TEXT(""), false, true, false, {}, TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"a text document keeps the remembered gallery", TEXT("doc:doc-txt"), TEXT(""), false, false, true, ZizevaSend::MakeGalleryTarget(), TEXT(""), false, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, true},
		{"a marker's scene on the canvas", TEXT("canvas"), TEXT(""), false, false, true, RememberedWhiteboard, TEXT("scene-3"), true, EZizevaSendTargetKind::Scene, "scene-3", "", "Scene 3", false, false},
		{"a browser whiteboard beats the marker's scene", TEXT("doc:doc-wb"), TEXT(""), false, false, true, {}, TEXT("scene-3"), true, EZizevaSendTargetKind::Whiteboard, "doc-wb", "", "Moodboard", false, false},
		{"the browser gallery beats the marker's scene", TEXT("gallery"), TEXT(""), false, false, true, {}, TEXT("scene-3"), true, EZizevaSendTargetKind::Gallery, "", "", "Gallery", false, false},
		{"an away browser leaves the marker its scene", TEXT("doc:doc-wb"), TEXT(""), true, false, true, {}, TEXT("scene-3"), true, EZizevaSendTargetKind::Scene, "scene-3", "", "Scene 3", false, false},
		{"an unbound marker sends like anything else", TEXT(""), TEXT(""), false, false, true, RememberedWhiteboard, TEXT(""), true, EZizevaSendTargetKind::Whiteboard, "doc-wb", "", "Moodboard", false, true},
	};
	for (const auto& Case : Cases)
	{
		FZizevaSendTargetState State;
		State.Surface = Case.Surface;
		State.Field = Case.Field;
		State.bAway = Case.bAway;
		State.bHasView = Case.bHasView;
		State.ViewCentre = FVector2D(120.0, -40.0);
		if (Case.bCached)
		{
			State.Documents = CachedDocuments();
		}
		State.LastTarget = Case.Last;
		State.bForMarker = Case.bForMarker;
		State.MarkerSceneId = Case.MarkerScene;
		State.MarkerSceneLabel = *Case.MarkerScene ? TEXT("Scene 3") : TEXT("");

		const FZizevaSendTargets Targets = FZizevaSend::ResolveTargets(State);
		const FZizevaSendTarget& Target = Targets.Default;
		EXPECT_STREQ(KindName(Target.Kind), KindName(Case.Kind)) << Case.Name;
		const FString& Id = Case.Kind == EZizevaSendTargetKind::Scene ? Target.SceneId : Target.DocumentId;
		EXPECT_EQ(Str(Id), Case.Id) << Case.Name;
		EXPECT_EQ(Str(Target.PanelId), Case.Panel) << Case.Name;
		EXPECT_EQ(Str(Target.Label), Case.Label) << Case.Name;
		EXPECT_EQ(Target.bHasViewCentre, Case.bViewCentre) << Case.Name;
		if (Case.bViewCentre)
		{
			EXPECT_EQ(Target.ViewCentre, FVector2D(120.0, -40.0)) << Case.Name;
		}
		if (Case.bLast)
		{
			EXPECT_EQ(Target.ViewCentre, FVector2D(0.0, 0.0)) << Case.Name;
		}
		EXPECT_EQ(Targets.bDefaultIsLast, Case.bLast) << Case.Name;
	}
}

TEST(ZizevaSendTargets, TargetsAreEqualByKindAndIdsIgnoringCase)
{
	FZizevaSendTarget WithCentre = ZizevaSend::MakeGalleryTarget();
	WithCentre.bHasViewCentre = true;
	WithCentre.ViewCentre = FVector2D(5.0, 5.0);
	EXPECT_EQ(ZizevaSend::MakeGalleryTarget(), WithCentre);
	EXPECT_EQ(MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("DOC-WB"), TEXT(""), TEXT("A")), MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-wb"), TEXT(""), TEXT("B")));
	EXPECT_NE(MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-wb")), MakeTarget(EZizevaSendTargetKind::Storyboard, TEXT("doc-wb")));
	FZizevaSendTarget Panel = MakeTarget(EZizevaSendTargetKind::Storyboard, TEXT("doc-sb"));
	Panel.PanelId = TEXT("panel-7");
	EXPECT_NE(Panel, MakeTarget(EZizevaSendTargetKind::Storyboard, TEXT("doc-sb")));
	EXPECT_NE(MakeTarget(EZizevaSendTargetKind::Scene, TEXT(""), TEXT("scene-1")), MakeTarget(EZizevaSendTargetKind::Scene, TEXT(""), TEXT("scene-2")));
}

TEST(ZizevaSendTargets, TheSendButtonNamesTheTargetCutTo24Characters)
{
	const FString LongTitle = TEXT("A whiteboard with a very long title indeed");
	const struct
	{
		FZizevaSendTarget Target;
		bool bLast;
		const char* Expected;
	} Cases[] = {
		{ZizevaSend::MakeGalleryTarget(), false, "Send → Gallery"},
		{ZizevaSend::MakeGalleryTarget(), true, "Send → Gallery (last)"},
		{MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-wb"), TEXT(""), *LongTitle), false, "Send → A whiteboard with a ver…"},
		{MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-wb"), TEXT(""), TEXT("Exactly twenty-four char")), true, "Send → Exactly twenty-four char (last)"},
		{FZizevaSendTarget(), true, "Send"},
	};
	for (const auto& Case : Cases)
	{
		FZizevaSendTargets Targets;
		Targets.Default = Case.Target;
		Targets.bDefaultIsLast = Case.bLast;
		const FString Label = ZizevaSend::SendButtonLabel(Targets).ToString();
		EXPECT_EQ(Str(Label), Case.Expected);
		EXPECT_LE(ZizevaOutsideText::NumCharacters(Label), 7 + 24 + 7);
	}

	// Characters are counted, a letter written as a surrogate pair as one, and the cut never splits one.
	const auto Clappers = [](int32 Times)
	{
		FString Out;
		for (int32 Index = 0; Index < Times; ++Index)
		{
			Out += TEXT("\U0001F3AC");
		}
		return Out;
	};
	const struct
	{
		FString Title;
		bool bLast;
		FString Expected;
	} Wide[] = {
		{Clappers(24), false, TEXT("Send \u2192 ") + Clappers(24)},
		{Clappers(25), false, TEXT("Send \u2192 ") + Clappers(23) + TEXT("\u2026")},
		{TEXT("Storyboard ") + Clappers(14), true, TEXT("Send \u2192 Storyboard ") + Clappers(12) + TEXT("\u2026 (last)")},
	};
	for (const auto& Case : Wide)
	{
		FZizevaSendTargets Targets;
		Targets.Default = MakeTarget(EZizevaSendTargetKind::Whiteboard, TEXT("doc-wb"), TEXT(""), *Case.Title);
		Targets.bDefaultIsLast = Case.bLast;
		EXPECT_EQ(Str(ZizevaSend::SendButtonLabel(Targets).ToString()), Str(Case.Expected)) << Str(Case.Title);
	}
}

TEST(ZizevaSendTargets, ScenesAreNumberedByPositionNotByListOrder)
{
	const TSharedRef<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	for (const auto& [Id, Position] : {TPair<const TCHAR*, int32>(TEXT("scene-c"), 7), TPair<const TCHAR*, int32>(TEXT("scene-a"), 1), TPair<const TCHAR*, int32>(TEXT("scene-b"), 4)})
	{
		FZizevaProjectsV1Scene& Scene = Services->Scenes.AddDefaulted_GetRef();
		Scene.Id = Id;
		Scene.Position = Position;
	}
	const TSharedRef<FZizevaSend> Send = MakeShared<FZizevaSend>(Services);
	EXPECT_EQ(Str(Send->SceneTargetName(TEXT("scene-a"))), "Scene 1");
	EXPECT_EQ(Str(Send->SceneTargetName(TEXT("SCENE-B"))), "Scene 2");
	EXPECT_EQ(Str(Send->SceneTargetName(TEXT("scene-c"))), "Scene 3");
	EXPECT_EQ(Str(Send->SceneTargetName(TEXT("scene-x"))), "Scene");
	EXPECT_EQ(Str(Send->GetTargetsForMarker(TEXT("scene-b")).Default.Label), "Scene 2");
	Send->Shutdown();
	EXPECT_EQ(Str(Send->SceneTargetName(TEXT("scene-a"))), "Scene");
}

TEST(ZizevaSendTargets, TheBrowsersPageIsLabelledForTheToolbars)
{
	const TSharedRef<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	FZizevaProjectsV1Scene& Scene = Services->Scenes.AddDefaulted_GetRef();
	Scene.Id = TEXT("scene-1");
	const TSharedRef<FZizevaSend> Send = MakeShared<FZizevaSend>(Services);
	const struct
	{
		const TCHAR* Surface;
		const TCHAR* SceneId;
		bool bAway;
		const char* Expected;
	} Cases[] = {
		{TEXT(""), TEXT(""), false, ""},
		{TEXT("SCRIPT"), TEXT(""), false, "Script"},
		{TEXT("gallery"), TEXT(""), true, "Gallery (away)"},
		{TEXT("canvas"), TEXT(""), false, "Scenes"},
		{TEXT("canvas"), TEXT("scene-1"), false, "Scene 1"},
		{TEXT("doc:doc-unknown"), TEXT(""), false, "Document"},
		{TEXT("settings"), TEXT(""), false, "settings"},
	};
	for (const auto& Case : Cases)
	{
		Send->SetRemoteView(Case.Surface, Case.SceneId, FString(), Case.bAway, false, FVector2D(0.0, 0.0));
		EXPECT_EQ(Str(Send->TargetLabel().ToString()), Case.Expected) << Str(Case.Surface);
	}
	Send->ResetTarget();
	EXPECT_TRUE(Send->TargetLabel().IsEmpty());
	Send->Shutdown();
}

TEST(ZizevaSendTargets, TheMenusListTheGalleryThenWhiteboardsThenStoryboards)
{
	const TSharedRef<FZizevaSend> Send = MakeShared<FZizevaSend>(MakeShared<FZizevaEditorServices>());
	const TArray<FZizevaSendTarget> Entries = Send->ListTargetEntries();
	ASSERT_EQ(Entries.Num(), 1);
	EXPECT_EQ(Entries[0].Kind, EZizevaSendTargetKind::Gallery);
	EXPECT_EQ(Str(ZizevaSend::TargetIcon(MakeTarget(EZizevaSendTargetKind::Scene)).GetStyleName().ToString()), "Zizeva.Icon.Scene");
	EXPECT_EQ(Str(ZizevaSend::TargetIcon(Entries[0]).GetStyleName().ToString()), "Zizeva.Icon.Send");
	Send->Shutdown();
}

TEST(ZizevaSendTargets, ThePeekUploadsOnlyAChangedPictureOrAnotherProject)
{
	const struct
	{
		const TCHAR* Hash;
		const TCHAR* Project;
		const TCHAR* LastHash;
		const TCHAR* LastProject;
		bool bUpload;
	} Cases[] = {
		{TEXT("sha-a"), TEXT("proj-1"), TEXT(""), TEXT(""), true},
		{TEXT("sha-a"), TEXT("proj-1"), TEXT("sha-a"), TEXT("proj-1"), false},
		{TEXT("SHA-A"), TEXT("PROJ-1"), TEXT("sha-a"), TEXT("proj-1"), false},
		{TEXT("sha-b"), TEXT("proj-1"), TEXT("sha-a"), TEXT("proj-1"), true},
		{TEXT("sha-a"), TEXT("proj-2"), TEXT("sha-a"), TEXT("proj-1"), true},
		{TEXT(""), TEXT("proj-1"), TEXT(""), TEXT("proj-1"), true},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZizevaSend::ShouldUploadPeek(Case.Hash, Case.Project, Case.LastHash, Case.LastProject), Case.bUpload) << Str(Case.Hash) << " " << Str(Case.Project);
	}
}

TEST(ZizevaSendTargets, TheViewportFactsGiveTheLevelAndTheCameraInMetres)
{
	FStandInEditor::Start();
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/SendFacts"));
	FStandInEditor::OpenMap(World);

	TSharedPtr<FJsonObject> Facts = ZizevaSend::ViewportFacts();
	EXPECT_EQ(Str(Facts->GetStringField(TEXT("level"))), "/Game/Maps/SendFacts");
	EXPECT_FALSE(Facts->HasField(TEXT("camera")));
	EXPECT_TRUE(ZizevaSend::ViewportCameraLabel().IsEmpty());

	FLevelEditorViewportClient* Top = FStandInEditor::AddLevelViewport(LVT_OrthoXY);
	FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
	EXPECT_EQ(ZizevaSend::FindPerspectiveViewport(), Client);
	Client->SetViewLocation(FVector(100.0, 200.0, 350.0));
	Client->SetViewRotation(FRotator(-10.0, 90.0, 0.0));
	Client->ViewFOV = 75.0f;
	Facts = ZizevaSend::ViewportFacts();
	const TSharedPtr<FJsonObject>* Camera = nullptr;
	ASSERT_TRUE(Facts->TryGetObjectField(TEXT("camera"), Camera));
	EXPECT_DOUBLE_EQ((*Camera)->GetNumberField(TEXT("fov_deg")), 75.0);
	EXPECT_DOUBLE_EQ((*Camera)->GetNumberField(TEXT("height_m")), 3.5);
	const TArray<TSharedPtr<FJsonValue>> Location = (*Camera)->GetArrayField(TEXT("location"));
	ASSERT_EQ(Location.Num(), 3);
	EXPECT_DOUBLE_EQ(Location[0]->AsNumber(), 1.0);
	EXPECT_DOUBLE_EQ(Location[1]->AsNumber(), 2.0);
	EXPECT_DOUBLE_EQ(Location[2]->AsNumber(), 3.5);
	const TArray<TSharedPtr<FJsonValue>> Rotation = (*Camera)->GetArrayField(TEXT("rotation"));
	ASSERT_EQ(Rotation.Num(), 3);
	EXPECT_DOUBLE_EQ(Rotation[0]->AsNumber(), -10.0);
	EXPECT_DOUBLE_EQ(Rotation[1]->AsNumber(), 90.0);
	EXPECT_FALSE((*Camera)->HasField(TEXT("actor")));

	AActor* Rig = FStandInWorlds::SpawnBox(World, TEXT("CameraRig"), FVector(0.0), FVector(10.0));
	Client->SetActorLock(Rig);
	EXPECT_EQ(Str(ZizevaSend::ViewportCameraLabel()), "CameraRig");
	Facts = ZizevaSend::ViewportFacts();
	ASSERT_TRUE(Facts->TryGetObjectField(TEXT("camera"), Camera));
	EXPECT_EQ(Str((*Camera)->GetStringField(TEXT("actor"))), "CameraRig");
	(void)Top;
	FStandInEditor::Stop();
}
