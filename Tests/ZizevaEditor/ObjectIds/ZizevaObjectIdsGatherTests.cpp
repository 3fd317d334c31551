// Gathering a capture's objects: Never actors, tag and rule groups, folded parts and parents, facing,
// brushes, lights, environments, orthographic views, and the stencil scope over what was gathered.
#include "Components/LightComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Level.h"
#include "Engine/PointLight.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "GameFramework/Pawn.h"
#include "HAL/IConsoleManager.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "ZizevaEditorTestTypes.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIdsGather.h"
#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ObjectIds/ZizevaObjectIds.h"
#include "ObjectIds/ZizevaStencilScope.h"

#include <gtest/gtest.h>

namespace
{
	// Half the size of a box, so each cube reaches 50 cm from its centre. At the origin it covers
	// depths 750 to 850 from the camera at -800.
	const FVector Cube(50.0);

	/** A camera at (-800, 0, 0) looking along +X, 90 degrees, 16:9, over 100 cm cubes around the origin. */
	class ZizevaObjectIdsGather : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Static, so it counts on across the tests and each one gets a map with its own
			// package name and its own actor paths.
			static int32 Count = 0;
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Gather%d"), ++Count));
			View.Location = FVector(-800, 0, 0);
			View.Rotation = FRotator::ZeroRotator;
			View.FOV = 90.f;
			View.AspectRatio = 16.f / 9.f;
		}

		// Adds at most one tag; with a null Tag the actor stays untagged and is left to the rules
		// and defaults.
		AStaticMeshActor* Box(const TCHAR* Label, const FVector& Location, const TCHAR* Tag = nullptr)
		{
			AStaticMeshActor* Actor = FStandInWorlds::SpawnBox(World, Label, Location, Cube);
			if (Tag)
			{
				Actor->Tags.Add(FName(Tag));
			}
			return Actor;
		}

		/** A pawn drawing a cube, without a skinned mesh. */
		APawn* Pawn(const TCHAR* Label, const FVector& Location, const FRotator& Rotation)
		{
			APawn* Actor = World->SpawnActor<APawn>();
			UStaticMeshComponent* Mesh = NewObject<UStaticMeshComponent>(Actor);
			// An actor's place is that of its root component, so the mesh has to be the root
			// before the actor is moved below.
			Actor->SetRootComponent(Mesh);
			Mesh->RegisterComponent();
			Mesh->SetStaticMesh(FStandInWorlds::MakeBoxMesh(Cube));
			Actor->SetActorLocationAndRotation(Location, Rotation);
			Actor->SetActorLabel(Label, false);
			return Actor;
		}

		// The options refer to the caller's rules and subjects rather than owning them, so both
		// must live until the call returns. Tests change View before calling this; World and
		// Layout come from the fixture.
		FZizevaGatherResult Gather(TArrayView<const FZizevaObjectRule> Rules = {}, int32 Depth = 0, const TSet<AActor*>* Subjects = nullptr)
		{
			FZizevaGatherOptions Options;
			Options.Rules = Rules;
			Options.GroupFolderDepth = Depth;
			Options.SubjectActors = Subjects;
			FZizevaGatherResult Result;
			ZizevaObjectIds::GatherAndAssign(World, View, 16.f / 9.f, Layout, Options, Result);
			return Result;
		}

		// Gives INDEX_NONE when no object has the label, so callers check the result before
		// indexing with it.
		static int32 ObjectNamed(const FZizevaGatherResult& Result, const TCHAR* Label)
		{
			return Result.Objects.IndexOfByPredicate([Label](const FZizevaIdObject& Object) { return Object.Label == Label; });
		}

		// Looks for a line by path name, as hash lines are kept per actor even when the actor is
		// no object of its own.
		static bool HasHashLine(const FZizevaGatherResult& Result, const AActor* Actor)
		{
			return Result.HashActors.ContainsByPredicate([Actor](const FZizevaObjectIdResult& Line) { return Line.Path == Actor->GetPathName(); });
		}

		// The result keeps its data in separate arrays joined by index: entry 3 of each one
		// belongs to object 3. An array of another length would pair objects with foreign data.
		// The objects must also be sorted by path, ignoring case; the loop starts at 1 to compare
		// each with the one before it.
		static void ExpectParallel(const FZizevaGatherResult& Result)
		{
			const int32 Count = Result.Objects.Num();
			EXPECT_EQ(Result.ObjectPrimitives.Num(), Count);
			EXPECT_EQ(Result.Candidates.Num(), Count);
			EXPECT_EQ(Result.Decisions.Num(), Count);
			EXPECT_EQ(Result.ObjectActors.Num(), Count);
			EXPECT_EQ(Result.MemberPaths.Num(), Count);
			EXPECT_EQ(Result.ParentIndices.Num(), Count);
			for (int32 Index = 1; Index < Count; ++Index)
			{
				EXPECT_LE(Result.Objects[Index - 1].Path.Compare(Result.Objects[Index].Path, ESearchCase::IgnoreCase), 0);
			}
		}

		// The one component a box draws with, and so the one the gather is expected to list for
		// it.
		static UPrimitiveComponent* PrimitiveOf(AStaticMeshActor* Actor)
		{
			return Actor->GetStaticMeshComponent();
		}

		UWorld* World = nullptr;
		FMinimalViewInfo View;
		// Left at its defaults and used for both gathering and the direct ProjectBounds calls, so
		// their boxes can be compared.
		FZizevaCaptureLayout Layout;
	};

	// The group name matters for the Group action only, so it is empty by default.
	FZizevaObjectRule Rule(EZizevaObjectMatch Match, const TCHAR* Pattern, EZizevaObjectAction Action, const TCHAR* GroupName = TEXT(""))
	{
		FZizevaObjectRule Result;
		Result.Match = Match;
		Result.Pattern = Pattern;
		Result.Action = Action;
		Result.GroupName = GroupName;
		return Result;
	}

	// The valid flags have to agree first. The tolerance applies to each coordinate of both
	// corners.
	bool BoxesNear(const FBox2D& A, const FBox2D& B, double Tolerance)
	{
		return A.bIsValid == B.bIsValid && A.Min.Equals(B.Min, Tolerance) && A.Max.Equals(B.Max, Tolerance);
	}
}

TEST_F(ZizevaObjectIdsGather, NeverActorsAreNoObjectsAndTaggedDoorsFormOneGroup)
{
	AStaticMeshActor* Crate = Box(TEXT("Crate"), FVector(0, -250, 0));
	AStaticMeshActor* Glass = Box(TEXT("Glass"), FVector(0, 0, 0), TEXT("Zizeva.Never"));
	PrimitiveOf(Glass)->SetCustomDepthStencilValue(42);
	AStaticMeshActor* DoorA = Box(TEXT("DoorA"), FVector(0, 150, 0), TEXT("Zizeva.Group.Doors"));
	AStaticMeshActor* DoorB = Box(TEXT("DoorB"), FVector(0, 300, 0), TEXT("Zizeva.Group.Doors"));

	const FZizevaGatherResult Result = Gather();
	ExpectParallel(Result);
	ASSERT_EQ(Result.Objects.Num(), 2);
	EXPECT_EQ(Result.ViewLocation, View.Location);
	EXPECT_EQ(Result.ViewFov, 90.f);
	// Four lines for two objects: the hash has a line per actor, so each door counts by itself and
	// the glass counts too although it never becomes an object.
	EXPECT_EQ(Result.HashActors.Num(), 4);
	EXPECT_TRUE(HasHashLine(Result, Glass));

	const int32 CrateIndex = ObjectNamed(Result, TEXT("Crate"));
	const int32 DoorsIndex = ObjectNamed(Result, TEXT("Doors"));
	ASSERT_NE(CrateIndex, INDEX_NONE);
	ASSERT_NE(DoorsIndex, INDEX_NONE);

	const FZizevaIdObject& CrateObject = Result.Objects[CrateIndex];
	EXPECT_EQ(CrateObject.Path, Crate->GetPathName());
	EXPECT_EQ(CrateObject.ClassName, TEXT("StaticMeshActor"));
	EXPECT_FALSE(CrateObject.Asset.IsEmpty());
	// Gathering alone leaves the id at 0; the reason checked below is still NotMeasured.
	EXPECT_EQ(CrateObject.Id, 0);
	EXPECT_TRUE(CrateObject.bHasBox);
	EXPECT_TRUE(CrateObject.bHasBounds);
	// For this crate, which is wholly in view, the two boxes agree.
	EXPECT_TRUE(BoxesNear(CrateObject.Bounds, CrateObject.Box, 1e-6));
	EXPECT_TRUE(Result.MemberPaths[CrateIndex].IsEmpty());
	EXPECT_EQ(Result.ObjectActors[CrateIndex].Get(), Crate);
	EXPECT_EQ(Result.Candidates[CrateIndex].Path, CrateObject.Path);
	EXPECT_EQ(Result.Candidates[CrateIndex].Kind, EZizevaIdKind::Automatic);
	EXPECT_FALSE(Result.Candidates[CrateIndex].bGroup);
	ASSERT_EQ(Result.Candidates[CrateIndex].Shapes.Num(), 1);
	// The camera is at x = -800 and the crate reaches from -50 to 50, which gives depths of 750
	// and 850.
	EXPECT_NEAR(Result.Candidates[CrateIndex].Shapes[0].NearDepth, 750.f, 1e-3);
	EXPECT_NEAR(Result.Candidates[CrateIndex].Shapes[0].FarDepth, 850.f, 1e-3);
	EXPECT_EQ(Result.Candidates[CrateIndex].Reason, EZizevaIdReason::NotMeasured);

	const FZizevaIdObject& Doors = Result.Objects[DoorsIndex];
	EXPECT_EQ(Doors.ClassName, TEXT("Group"));
	EXPECT_TRUE(Doors.Asset.IsEmpty());
	// A group has no path of its own, so it takes the first of its members' paths in an order that
	// ignores case. The result then doesn't depend on which door was spawned first.
	EXPECT_EQ(Doors.Path, DoorA->GetPathName().Compare(DoorB->GetPathName(), ESearchCase::IgnoreCase) < 0 ? DoorA->GetPathName() : DoorB->GetPathName());
	TArray<FString> Members = {DoorA->GetPathName(), DoorB->GetPathName()};
	Members.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	EXPECT_EQ(Result.MemberPaths[DoorsIndex], Members);
	// Several actors share the object, so no single one stands for it; the members are found
	// through MemberPaths.
	EXPECT_EQ(Result.ObjectActors[DoorsIndex].Get(), nullptr);
	EXPECT_TRUE(Result.Candidates[DoorsIndex].bGroup);
	EXPECT_EQ(Result.Candidates[DoorsIndex].Shapes.Num(), 2);
	EXPECT_EQ(Result.ObjectPrimitives[DoorsIndex].Num(), 2);
	EXPECT_EQ(Result.Decisions[DoorsIndex].Source, EZizevaIdSource::Tag);
	// The key holds the name in lower case, while the label keeps the spelling "Doors".
	EXPECT_EQ(Result.Decisions[DoorsIndex].Key, TEXT("group:doors"));
	// A group's bounds span its members: wider than one door.
	FBox2D OneDoor;
	ASSERT_TRUE(ZizevaFrameCapture::ProjectBounds(PrimitiveOf(DoorA)->Bounds.GetBox(), View.Location, View.Rotation, View.FOV, Layout, OneDoor));
	// The doors cover y from 100 to 200 and from 250 to 350, so the group spans 250 cm where one
	// door spans 100.
	EXPECT_GT(Doors.Bounds.GetSize().X, OneDoor.GetSize().X + 0.01);

	ASSERT_EQ(Result.NeverComponents.Num(), 1);
	// The glass gets no id, but its component is still reported, because the stencil scope has to
	// handle it as well.
	EXPECT_EQ(Result.NeverComponents[0], PrimitiveOf(Glass));
	ASSERT_EQ(Result.NeverRows.Num(), 1);
	const FZizevaPreviewObject& Row = Result.NeverRows[0];
	EXPECT_EQ(Row.Label, TEXT("Glass"));
	EXPECT_EQ(Row.Path, Glass->GetPathName());
	EXPECT_EQ(Row.Reason, EZizevaIdReason::Never);
	EXPECT_EQ(Row.DecidedBy, EZizevaIdSource::Tag);
	EXPECT_EQ(Row.Tag, FName(TEXT("Zizeva.Never")));
	EXPECT_EQ(Row.RuleIndex, INDEX_NONE);
	// The depth of the near face, 800 - 50, taken from the bounds as the flag below says.
	EXPECT_NEAR(Row.Depth, 750.f, 1e-3);
	EXPECT_TRUE(Row.bDepthFromBounds);
}

TEST_F(ZizevaObjectIdsGather, ARuleGroupsDoorsAndASingleTagKeepsOneApart)
{
	AStaticMeshActor* Door1 = Box(TEXT("Door_1"), FVector(0, -200, 0));
	AStaticMeshActor* Door2 = Box(TEXT("Door_2"), FVector(0, 0, 0), TEXT("Zizeva.Single"));
	AStaticMeshActor* Door3 = Box(TEXT("Door_3"), FVector(0, 200, 0));
	// The pattern matches all three doors, Door_2 included, so only its tag can keep that one out
	// of the group.
	const FZizevaObjectRule Rules[] = {Rule(EZizevaObjectMatch::Label, TEXT("Door_*"), EZizevaObjectAction::Group, TEXT("Doors"))};

	const FZizevaGatherResult Result = Gather(Rules);
	ExpectParallel(Result);
	ASSERT_EQ(Result.Objects.Num(), 2);
	const int32 Group = ObjectNamed(Result, TEXT("Doors"));
	const int32 Single = ObjectNamed(Result, TEXT("Door_2"));
	ASSERT_NE(Group, INDEX_NONE);
	ASSERT_NE(Single, INDEX_NONE);
	EXPECT_EQ(Result.Decisions[Group].Source, EZizevaIdSource::Rule);
	// The position of the deciding rule in the list passed in. It is INDEX_NONE where a tag
	// decided, as for the glass in the test above.
	EXPECT_EQ(Result.Decisions[Group].RuleIndex, 0);
	EXPECT_EQ(Result.MemberPaths[Group].Num(), 2);
	EXPECT_TRUE(Result.MemberPaths[Group].Contains(Door1->GetPathName()));
	EXPECT_TRUE(Result.MemberPaths[Group].Contains(Door3->GetPathName()));
	EXPECT_EQ(Result.ObjectActors[Single].Get(), Door2);
	EXPECT_EQ(Result.Candidates[Single].Kind, EZizevaIdKind::Automatic);
	// Single is not kept as a choice of its own: it only takes the actor out of the group and
	// leaves it automatic, while the source and tag record why.
	EXPECT_EQ(Result.Decisions[Single].Choice, EZizevaIdChoice::Automatic);
	EXPECT_EQ(Result.Decisions[Single].Source, EZizevaIdSource::Tag);
	EXPECT_EQ(Result.Decisions[Single].Tag, FName(TEXT("Zizeva.Single")));
}

TEST_F(ZizevaObjectIdsGather, PartsFoldIntoSubjectsAndObjectsHangUnderTheirParents)
{
	AStaticMeshActor* Hero = Box(TEXT("Hero"), FVector(0, 0, 0));
	// Turns the hero's forward direction to -X, toward the camera.
	Hero->SetActorRotation(FRotator(0, 180, 0));
	AStaticMeshActor* Hat = Box(TEXT("Hat"), FVector(0, 0, 120));
	AStaticMeshActor* Feather = Box(TEXT("Feather"), FVector(0, 0, 240));
	AStaticMeshActor* Badge = Box(TEXT("Badge"), FVector(0, -150, 0), TEXT("Zizeva.Single"));
	APawn* Dog = Pawn(TEXT("Dog"), FVector(0, 150, 0), FRotator(0, -90, 0));
	AStaticMeshActor* Table = Box(TEXT("Table"), FVector(0, 400, 0));
	AStaticMeshActor* Cup = Box(TEXT("Cup"), FVector(0, 400, 120));
	// Keeping the world transform leaves every actor where it was spawned, so the positions above
	// still hold after attaching. The feather hangs on the hat and so reaches the hero through two
	// steps.
	Hat->AttachToActor(Hero, FAttachmentTransformRules::KeepWorldTransform);
	Feather->AttachToActor(Hat, FAttachmentTransformRules::KeepWorldTransform);
	Badge->AttachToActor(Hero, FAttachmentTransformRules::KeepWorldTransform);
	Dog->AttachToActor(Hero, FAttachmentTransformRules::KeepWorldTransform);
	Cup->AttachToActor(Table, FAttachmentTransformRules::KeepWorldTransform);
	const TSet<AActor*> Subjects = {Hero};

	const FZizevaGatherResult Result = Gather({}, 0, &Subjects);
	ExpectParallel(Result);
	// All seven actors have hash lines, the folded hat and feather among them, so a change to a
	// folded part can still be seen in the hash. Only five become objects.
	EXPECT_EQ(Result.HashActors.Num(), 7);
	EXPECT_TRUE(HasHashLine(Result, Hat));
	EXPECT_TRUE(HasHashLine(Result, Feather));
	ASSERT_EQ(Result.Objects.Num(), 5);
	EXPECT_EQ(ObjectNamed(Result, TEXT("Hat")), INDEX_NONE);
	EXPECT_EQ(ObjectNamed(Result, TEXT("Feather")), INDEX_NONE);

	const int32 HeroIndex = ObjectNamed(Result, TEXT("Hero"));
	const int32 BadgeIndex = ObjectNamed(Result, TEXT("Badge"));
	const int32 DogIndex = ObjectNamed(Result, TEXT("Dog"));
	const int32 TableIndex = ObjectNamed(Result, TEXT("Table"));
	const int32 CupIndex = ObjectNamed(Result, TEXT("Cup"));
	ASSERT_TRUE(HeroIndex != INDEX_NONE && BadgeIndex != INDEX_NONE && DogIndex != INDEX_NONE && TableIndex != INDEX_NONE && CupIndex != INDEX_NONE);

	// The folded parts draw the hero's stencil and widen its box; the hero lists no members.
	const TArray<UPrimitiveComponent*> HeroPrimitives = {PrimitiveOf(Hero), PrimitiveOf(Hat), PrimitiveOf(Feather)};
	// The order counts: the hero's own component comes first, then the parts down the chain.
	EXPECT_EQ(Result.ObjectPrimitives[HeroIndex], HeroPrimitives);
	EXPECT_TRUE(Result.MemberPaths[HeroIndex].IsEmpty());
	EXPECT_EQ(Result.Candidates[HeroIndex].Kind, EZizevaIdKind::Subject);
	FBox2D HeroAlone;
	ASSERT_TRUE(ZizevaFrameCapture::ProjectBounds(PrimitiveOf(Hero)->Bounds.GetBox(), View.Location, View.Rotation, View.FOV, Layout, HeroAlone));
	// Image Y grows downward, so the hat and feather above the hero move the upper edge to a
	// smaller value.
	EXPECT_LT(Result.Objects[HeroIndex].Box.Min.Y, HeroAlone.Min.Y - 0.05);

	EXPECT_EQ(Result.ParentIndices[HeroIndex], INDEX_NONE);
	// The badge is attached like the hat, but its Single tag keeps it an object, and the
	// attachment survives as a parent index.
	EXPECT_EQ(Result.ParentIndices[BadgeIndex], HeroIndex);
	EXPECT_EQ(Result.ParentIndices[DogIndex], HeroIndex);
	EXPECT_EQ(Result.ParentIndices[TableIndex], INDEX_NONE);
	// The table is no subject, so the cup isn't folded into it; it stays an object with the table
	// as its parent.
	EXPECT_EQ(Result.ParentIndices[CupIndex], TableIndex);
	// The dog is not in the Subjects set; being a pawn is enough to make it a subject.
	EXPECT_EQ(Result.Candidates[DogIndex].Kind, EZizevaIdKind::Subject);

	// Facing: the hero turned to the camera, the dog side-on, a prop none.
	EXPECT_TRUE(Result.Objects[HeroIndex].bHasFacing);
	EXPECT_NEAR(Result.Objects[HeroIndex].Yaw, 0.f, 0.01f);
	EXPECT_TRUE(Result.Objects[DogIndex].bHasFacing);
	// The dog stands at y = 150 and looks along -90 degrees. The camera lies from it in the
	// direction (-800, -150), which is -169.38 degrees, and -90 - (-169.38) = 79.38. That falls
	// between 60 and 120, hence "side".
	EXPECT_NEAR(Result.Objects[DogIndex].Yaw, 79.38f, 0.05f);
	EXPECT_EQ(FString(ZizevaObjectIds::FacingName(Result.Objects[DogIndex].Yaw)), TEXT("side"));
	EXPECT_FALSE(Result.Objects[TableIndex].bHasFacing);
	EXPECT_EQ(Result.Objects[TableIndex].Yaw, 0.f);
}

TEST_F(ZizevaObjectIdsGather, BrushesLightsEnvironmentsAndUnseenActors)
{
	// For actors spawned without a mesh: makes a cube their root component, which must exist
	// before the location can be set.
	const auto AddCube = [](AActor* Actor, const FVector& Location)
	{
		UStaticMeshComponent* Mesh = NewObject<UStaticMeshComponent>(Actor);
		Actor->SetRootComponent(Mesh);
		Mesh->RegisterComponent();
		Mesh->SetStaticMesh(FStandInWorlds::MakeBoxMesh(Cube));
		Actor->SetActorLocation(Location);
	};
	AActor* Volume = World->SpawnActor<AZizevaTestVolume>();
	AddCube(Volume, FVector(0, 0, 0));
	AActor* Ground = World->SpawnActor<AZizevaTestLandscape>();
	AddCube(Ground, FVector(0, 0, -200));
	APointLight* Behind = World->SpawnActor<APointLight>(FVector(-2000, 0, 0), FRotator::ZeroRotator);
	// The light stands behind the camera but must still reach the hash, since it can light what is
	// in view. The box at the same place below must not.
	Behind->GetLightComponent()->Intensity = 1234.f;
	Behind->GetLightComponent()->LightColor = FColor(255, 0, 0);
	AStaticMeshActor* BehindCamera = Box(TEXT("BehindCamera"), FVector(-2000, 0, 0));
	// Beyond the side edge (800 cm off the axis at 800 cm) and the top edge (450 cm at 16:9).
	AStaticMeshActor* OffToTheSide = Box(TEXT("OffToTheSide"), FVector(0, 2000, 0));
	// The lower face is at 550 cm. Even at the cube's far depth of 850 the upper edge of the view
	// is only about 478 cm high, so no part of it shows.
	AStaticMeshActor* Overhead = Box(TEXT("Overhead"), FVector(0, 0, 600));
	AStaticMeshActor* HiddenInEditor = Box(TEXT("HiddenInEditor"), FVector(0, 200, 0));
	// Hiding comes in two forms, both tested: here a flag on the actor for the editor, below a
	// flag on the component for the game.
	HiddenInEditor->SetIsTemporarilyHiddenInEditor(true);
	AStaticMeshActor* HiddenInGame = Box(TEXT("HiddenInGame"), FVector(0, -200, 0));
	PrimitiveOf(HiddenInGame)->SetHiddenInGame(true);
	// Builds the name from the world's own package, so the sub-level is as unique as the map.
	ULevel* Props = FStandInWorlds::AddSubLevel(World, FString::Printf(TEXT("%s_Props"), *World->GetOutermost()->GetName()));
	FActorSpawnParameters InProps;
	// Makes the vase belong to the sub-level rather than the main level, which its Sublevel value
	// depends on below.
	InProps.OverrideLevel = Props;
	AStaticMeshActor* Vase = World->SpawnActor<AStaticMeshActor>(FVector(0, 400, 0), FRotator::ZeroRotator, InProps);
	Vase->GetStaticMeshComponent()->SetStaticMesh(FStandInWorlds::MakeBoxMesh(Cube));
	Vase->SetActorLabel(TEXT("Vase"), false);

	const FZizevaGatherResult Result = Gather();
	ExpectParallel(Result);
	EXPECT_FALSE(HasHashLine(Result, Volume));
	EXPECT_FALSE(HasHashLine(Result, BehindCamera));
	EXPECT_FALSE(HasHashLine(Result, OffToTheSide));
	EXPECT_FALSE(HasHashLine(Result, Overhead));
	EXPECT_FALSE(HasHashLine(Result, HiddenInEditor));
	EXPECT_FALSE(HasHashLine(Result, HiddenInGame));
	// The two lines left are those of the ground and the vase.
	EXPECT_EQ(Result.HashActors.Num(), 2);

	ASSERT_EQ(Result.HashLights.Num(), 1);
	EXPECT_EQ(Result.HashLights[0].Path, Behind->GetPathName());
	EXPECT_EQ(Result.HashLights[0].ClassName, TEXT("PointLight"));
	EXPECT_EQ(Result.HashLights[0].Location, FVector(-2000, 0, 0));
	EXPECT_EQ(Result.HashLights[0].Intensity, 1234.f);
	EXPECT_EQ(Result.HashLights[0].Color, FLinearColor(FColor(255, 0, 0)));

	ASSERT_EQ(Result.Objects.Num(), 2);
	const int32 Landscape = ObjectNamed(Result, TEXT("Landscape"));
	ASSERT_NE(Landscape, INDEX_NONE);
	EXPECT_EQ(Result.Objects[Landscape].ClassName, TEXT("Landscape"));
	// The landscape becomes an object labelled by its kind rather than by its actor, without any
	// tag or rule.
	EXPECT_EQ(Result.Decisions[Landscape].Source, EZizevaIdSource::Environment);
	// The member is listed even though the ground is the only one, unlike a plain actor, whose
	// list stays empty.
	EXPECT_EQ(Result.MemberPaths[Landscape], TArray<FString>{Ground->GetPathName()});
	const int32 VaseIndex = ObjectNamed(Result, TEXT("Vase"));
	ASSERT_NE(VaseIndex, INDEX_NONE);
	EXPECT_EQ(Result.Objects[VaseIndex].Sublevel, Props->GetOutermost()->GetName());
	// Actors of the main level leave the sub-level name empty.
	EXPECT_TRUE(Result.Objects[Landscape].Sublevel.IsEmpty());
}

TEST_F(ZizevaObjectIdsGather, AnOrthographicViewHasNoShapesAndFacesAlongTheView)
{
	AStaticMeshActor* Hero = Box(TEXT("Hero"), FVector(0, 0, 0));
	Hero->SetActorRotation(FRotator(0, 180, 0));
	Box(TEXT("Glass"), FVector(0, 200, 0), TEXT("Zizeva.Never"));
	View.ProjectionMode = ECameraProjectionMode::Orthographic;
	const TSet<AActor*> Subjects = {Hero};

	const FZizevaGatherResult Result = Gather({}, 0, &Subjects);
	// Only the hero: the glass gives a Never row in this view too, but no object.
	ASSERT_EQ(Result.Objects.Num(), 1);
	// Shapes and boxes are made for perspective views only, so the object exists here without any.
	EXPECT_TRUE(Result.Candidates[0].Shapes.IsEmpty());
	EXPECT_FALSE(Result.Objects[0].bHasBox);
	EXPECT_FALSE(Result.Objects[0].bHasBounds);
	EXPECT_TRUE(Result.Objects[0].bHasFacing);
	// The hero looks along -X and the view along +X, so he faces straight against the view, which
	// counts as 0.
	EXPECT_NEAR(Result.Objects[0].Yaw, 0.f, 0.01f);
	ASSERT_EQ(Result.NeverRows.Num(), 1);
	// With no depth measured the value stays 0, and the flag tells this apart from a real depth.
	// The same glass in perspective has 750 and a true flag.
	EXPECT_EQ(Result.NeverRows[0].Depth, 0.f);
	EXPECT_FALSE(Result.NeverRows[0].bDepthFromBounds);
}

TEST_F(ZizevaObjectIdsGather, ANullWorldLeavesTheResultAlone)
{
	FZizevaGatherResult Result;
	// Marks the result with values that gathering would overwrite, so that an early reset of the
	// result would show.
	Result.ViewFov = 33.f;
	Result.ParentIndices.Add(7);
	ZizevaObjectIds::GatherAndAssign(nullptr, View, 1.f, Layout, FZizevaGatherOptions(), Result);
	EXPECT_EQ(Result.ViewFov, 33.f);
	EXPECT_EQ(Result.ParentIndices, TArray<int32>{7});
}

TEST(ZizevaObjectIdsFacing, AngleBetweenFacingAndCamera)
{
	struct FCase
	{
		const TCHAR* Name;
		FVector Forward;
		FVector ToCamera;
		bool bHasYaw;
		float Yaw;
	};
	// The angle is the forward yaw minus the yaw toward the camera, with height dropped: 45
	// against 0 gives 45. A direction that is nearly vertical gives no yaw: (0.2, 0, 1) is
	// refused, while (1, 0, 1.5), with a much larger level part, is accepted. So is a direction
	// that is almost zero.
	const FCase Cases[] = {
		{TEXT("facing the camera"), FVector(1, 0, 0), FVector(1, 0, 0), true, 0.f},
		{TEXT("turned to its right"), FRotator(0, 45, 0).Vector(), FVector(1, 0, 0), true, 45.f},
		{TEXT("turned to its left"), FVector(0, -1, 0), FVector(1, 0, 0), true, -90.f},
		{TEXT("height does not count"), FVector(1, 0, 0), FVector(1, 0, 1.5), true, 0.f},
		{TEXT("camera straight above"), FVector(1, 0, 0), FVector(0.1, 0, 1), false, 0.f},
		{TEXT("facing straight up"), FVector(0.2, 0, 1), FVector(1, 0, 0), false, 0.f},
		{TEXT("no forward"), FVector::ZeroVector, FVector(1, 0, 0), false, 0.f},
		{TEXT("no camera direction"), FVector(1, 0, 0), FVector(0.00005, 0, 0), false, 0.f},
	};
	for (const FCase& Case : Cases)
	{
		// Starts at a value no case expects, which shows that the function writes 0 even when it
		// returns false.
		float Yaw = 99.f;
		EXPECT_EQ(ZizevaObjectIds::FacingAngle(Case.Forward, Case.ToCamera, Yaw), Case.bHasYaw) << FString(Case.Name);
		EXPECT_NEAR(Yaw, Case.Yaw, 1e-4) << FString(Case.Name);
	}
	float Back = 0.f;
	ASSERT_TRUE(ZizevaObjectIds::FacingAngle(FVector(-1, 0, 0), FVector(1, 0, 0), Back));
	// Directly backward can come out as 180 or -180, so only the size is checked.
	EXPECT_NEAR(FMath::Abs(Back), 180.f, 1e-4);

	// The names depend on the size of the angle and not its sign, and each limit belongs to the
	// smaller range: -30 is still front, -60 still three-quarter and -120 still side.
	const TPair<float, const TCHAR*> Names[] = {
		{0.f, TEXT("front")}, {-30.f, TEXT("front")}, {30.5f, TEXT("three-quarter")}, {-60.f, TEXT("three-quarter")},
		{61.f, TEXT("side")}, {-120.f, TEXT("side")}, {121.f, TEXT("back")}, {180.f, TEXT("back")},
	};
	for (const auto& Name : Names)
	{
		EXPECT_EQ(FString(ZizevaObjectIds::FacingName(Name.Key)), Name.Value) << Name.Key;
	}
}

TEST(ZizevaObjectIdsFacing, PackageNamesAndAssets)
{
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Packages"));
	AStaticMeshActor* Crate = FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector::ZeroVector, Cube);
	EXPECT_EQ(ZizevaObjectIds::PackageNameOf(Crate), TEXT("/Game/Maps/Packages"));
	EXPECT_EQ(ZizevaObjectIds::PackageNameOf(nullptr), TEXT(""));
	// The null comes first to show that it is skipped and the asset is taken from the next
	// component.
	UPrimitiveComponent* const Primitives[] = {nullptr, Crate->GetStaticMeshComponent()};
	EXPECT_EQ(ZizevaObjectIds::AssetPathOf(Primitives), Crate->GetStaticMeshComponent()->GetStaticMesh()->GetPathName());
	EXPECT_EQ(ZizevaObjectIds::AssetPathOf({}), TEXT(""));
}

// The stencil scope over the Never scene: a crate, a glass that never gets an id, two doors.
TEST_F(ZizevaObjectIdsGather, TheStencilScopeWritesPassIdsAndPutsEverythingBack)
{
	AStaticMeshActor* Crate = Box(TEXT("Crate"), FVector(0, -250, 0));
	AStaticMeshActor* Glass = Box(TEXT("Glass"), FVector(0, 0, 0), TEXT("Zizeva.Never"));
	AStaticMeshActor* DoorA = Box(TEXT("DoorA"), FVector(0, 150, 0), TEXT("Zizeva.Group.Doors"));
	AStaticMeshActor* DoorB = Box(TEXT("DoorB"), FVector(0, 300, 0), TEXT("Zizeva.Group.Doors"));
	PrimitiveOf(Glass)->SetCustomDepthStencilValue(42);
	// DoorB starts with custom depth on and a value of 9, while the glass has it off with a value
	// of 42. Putting everything back to defaults would fail for both; only the saved state of each
	// component restores them.
	PrimitiveOf(DoorB)->SetRenderCustomDepth(true);
	PrimitiveOf(DoorB)->SetCustomDepthStencilValue(9);
	const FZizevaGatherResult Result = Gather();
	ASSERT_EQ(Result.Objects.Num(), 2);
	const int32 CrateIndex = ObjectNamed(Result, TEXT("Crate"));

	IConsoleVariable* CustomDepth = IConsoleManager::Get().FindConsoleVariable(TEXT("r.CustomDepth"));
	ASSERT_NE(CustomDepth, nullptr);
	// Starts below the needed value, so the scope has to raise it to 3, the mode in which custom
	// depth also writes stencil.
	CustomDepth->Set(TEXT("1"), ECVF_SetByCode);
	{
		// Saves and clears all the components on construction and restores them when the block
		// ends, so the checks after the block test the destructor.
		FZizevaStencilScope Scope(Result);
		EXPECT_EQ(CustomDepth->GetInt(), 3);
		// One saved entry per component, the glass included: crate, glass and two doors.
		EXPECT_EQ(Scope.Saved.Num(), 4);
		for (AStaticMeshActor* Actor : {Crate, Glass, DoorA, DoorB})
		{
			EXPECT_TRUE(PrimitiveOf(Actor)->bRenderCustomDepth) << Actor->GetActorLabel();
			EXPECT_EQ(PrimitiveOf(Actor)->CustomDepthStencilValue, 0) << Actor->GetActorLabel();
		}

		// Ids go by object index, not by component. Both objects get 7, so the checks needn't know
		// which of them comes first.
		const int32 Ids[] = {7, 7};
		Scope.Apply(Result, Ids);
		EXPECT_EQ(PrimitiveOf(Crate)->CustomDepthStencilValue, 7);
		EXPECT_EQ(PrimitiveOf(DoorA)->CustomDepthStencilValue, 7);
		EXPECT_EQ(PrimitiveOf(Glass)->CustomDepthStencilValue, 0);

		// Fewer ids than objects: only the first object changes; more: the extra ones go nowhere.
		const int32 Short[] = {12};
		Scope.Apply(Result, Short);
		// The order of the objects follows their paths, so the expected values are worked out from
		// CrateIndex. The object left without an id keeps the 7 from the call before.
		EXPECT_EQ(PrimitiveOf(DoorA)->CustomDepthStencilValue, CrateIndex == 0 ? 7 : 12);
		EXPECT_EQ(PrimitiveOf(Crate)->CustomDepthStencilValue, CrateIndex == 0 ? 12 : 7);
		const int32 Long[] = {3, 4, 5, 6};
		Scope.Apply(Result, Long);
		// Only the first two of the four ids are used, so the crate gets 3 or 4 and never 5 or 6.
		EXPECT_EQ(PrimitiveOf(Crate)->CustomDepthStencilValue, CrateIndex == 0 ? 3 : 4);
		EXPECT_EQ(PrimitiveOf(Glass)->CustomDepthStencilValue, 0);

		// A primitive destroyed inside the scope does not stop the others from being restored.
		PrimitiveOf(DoorA)->DestroyComponent();
		// Applying ids must also cope with the destroyed door, which the gathered result still
		// lists.
		Scope.Apply(Result, Ids);
	}
	EXPECT_FALSE(PrimitiveOf(Glass)->bRenderCustomDepth);
	EXPECT_EQ(PrimitiveOf(Glass)->CustomDepthStencilValue, 42);
	EXPECT_FALSE(PrimitiveOf(Crate)->bRenderCustomDepth);
	EXPECT_EQ(PrimitiveOf(Crate)->CustomDepthStencilValue, 0);
	EXPECT_TRUE(PrimitiveOf(DoorB)->bRenderCustomDepth);
	EXPECT_EQ(PrimitiveOf(DoorB)->CustomDepthStencilValue, 9);
	// The variable stays at 3 after the capture.
	EXPECT_EQ(CustomDepth->GetInt(), 3);
}

TEST(ZizevaObjectIdsStencil, EnsureCustomDepthChangesTheVariableOnce)
{
	IConsoleVariable* CustomDepth = IConsoleManager::Get().FindConsoleVariable(TEXT("r.CustomDepth"));
	ASSERT_NE(CustomDepth, nullptr);
	// The variable is shared by the whole process and an earlier test may have left it at 3, so it
	// is set back first.
	CustomDepth->Set(TEXT("0"), ECVF_SetByCode);
	EXPECT_TRUE(ZizevaObjectIds::EnsureCustomDepth());
	EXPECT_EQ(CustomDepth->GetInt(), 3);
	// False means that nothing had to change, as the value was already 3.
	EXPECT_FALSE(ZizevaObjectIds::EnsureCustomDepth());
	EXPECT_EQ(CustomDepth->GetInt(), 3);
}
