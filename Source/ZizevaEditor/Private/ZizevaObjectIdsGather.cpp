#include "ZizevaObjectIdGather.h"

#include "Components/LightComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/SkinnedMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/Light.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Pawn.h"
#include "Materials/MaterialInterface.h"
#include "Math/Matrix.h"
#include "UObject/Package.h"
#include "ZizevaFrameCapture.h"
#include "ZizevaObjectIdGeometry.h"
#include "ZizevaObjectIds.h"
#include "ZizevaSubjectBindings.h"

namespace
{
	/** Attach chains are walked upwards at most this far; the engine allows no cycles, this only bounds a
	 *  broken world. */
	constexpr int32 MaxAttachDepth = 4096;

	/** One actor in view that is not Never. */
	struct FZizevaGatherActor
	{
		AActor* Actor = nullptr;
		TArray<UPrimitiveComponent*> Primitives;
		FZizevaIdRuling Decision;
		FString Path;
		FString Label;
		FString Folder;
		FString Sublevel;
		FString Asset;
		bool bSubject = false;
		bool bPawnOrSkinned = false;
	};

	/** An object while it is built: the listed part plus what the later steps need. */
	struct FObjectUnderConstruction
	{
		FZizevaIdObject Object;
		TArray<UPrimitiveComponent*> Primitives;
		FZizevaIdRuling Decision;
		EZizevaIdKind Kind = EZizevaIdKind::Automatic;
		bool bGroup = false;
		bool bSubject = false;
		AActor* SingleActor = nullptr;
		TArray<FString> MemberPaths;
		TArray<AActor*> MemberActors;
	};

	bool LessIgnoringCase(const FString& A, const FString& B)
	{
		return A.Compare(B, ESearchCase::IgnoreCase) < 0;
	}

	/** The actor's primitives that draw: registered, visible, not editor-only, not hidden in game. */
	TArray<UPrimitiveComponent*> DrawnPrimitives(const AActor* Actor)
	{
		TArray<UPrimitiveComponent*> Components;
		Actor->GetComponents<UPrimitiveComponent>(Components);
		TArray<UPrimitiveComponent*> Drawn;
		Drawn.Reserve(Components.Num());
		for (UPrimitiveComponent* Component : Components)
		{
			if (Component && Component->IsRegistered() && Component->IsVisible() && !Component->IsEditorOnly() && !Component->bHiddenInGame)
			{
				Drawn.Add(Component);
			}
		}
		return Drawn;
	}

	FBox PrimitiveBox(const UPrimitiveComponent* Primitive)
	{
		return Primitive->Bounds.GetBox();
	}

	void RootPlacement(const AActor* Actor, FVector& OutLocation, FRotator& OutRotation)
	{
		const USceneComponent* Root = Actor->GetRootComponent();
		OutLocation = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
		OutRotation = Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
	}

	FZizevaHashLight LightLine(const ALight* Light)
	{
		FZizevaHashLight Line;
		Line.Path = Light->GetPathName();
		Line.ClassName = Light->GetClass()->GetName();
		RootPlacement(Light, Line.Location, Line.Rotation);
		if (const ULightComponent* Component = Light->GetLightComponent())
		{
			Line.Intensity = Component->Intensity;
			Line.Color = Component->GetLightColor();
		}
		return Line;
	}

	FZizevaObjectIdResult ActorLine(const AActor* Actor, TArrayView<UPrimitiveComponent* const> Primitives, const FString& Asset)
	{
		FZizevaObjectIdResult Line;
		Line.Path = Actor->GetPathName();
		Line.ClassName = Actor->GetClass()->GetName();
		RootPlacement(Actor, Line.Location, Line.Rotation);
		Line.Scale = Actor->GetActorScale3D();
		Line.Asset = Asset;
		for (const UPrimitiveComponent* Primitive : Primitives)
		{
			if (!Primitive)
			{
				continue;
			}
			const int32 Slots = Primitive->GetNumMaterials();
			for (int32 Slot = 0; Slot < Slots; ++Slot)
			{
				if (const UMaterialInterface* Material = Primitive->GetMaterial(Slot))
				{
					Line.Materials.Add(Material->GetPathName());
				}
			}
		}
		return Line;
	}

	bool IsSkinned(const UPrimitiveComponent* Primitive)
	{
		return Primitive && Primitive->IsA<USkinnedMeshComponent>();
	}

	bool FoldsByDecision(const FZizevaIdRuling& Decision)
	{
		return Decision.Source == EZizevaIdSource::None || Decision.Source == EZizevaIdSource::Folder;
	}
}

FString ZizevaObjectIds::PackageNameOf(const UObject* Object)
{
	if (!Object)
	{
		return FString();
	}
	const UPackage* Package = Object->GetPackage();
	return Package ? Package->GetName() : FString();
}

FString ZizevaObjectIds::AssetPathOf(TArrayView<UPrimitiveComponent* const> Primitives)
{
	for (const UPrimitiveComponent* Primitive : Primitives)
	{
		if (const UStaticMeshComponent* StaticMesh = Cast<UStaticMeshComponent>(Primitive))
		{
			if (const UStaticMesh* Mesh = StaticMesh->GetStaticMesh())
			{
				return Mesh->GetPathName();
			}
		}
		else if (const USkeletalMeshComponent* Skeletal = Cast<USkeletalMeshComponent>(Primitive))
		{
			if (const USkeletalMesh* Mesh = Skeletal->GetSkeletalMeshAsset())
			{
				return Mesh->GetPathName();
			}
		}
	}
	return FString();
}

bool ZizevaObjectIds::IsPawnOrSkinned(const AActor* Actor, TArrayView<UPrimitiveComponent* const> Primitives)
{
	if (Actor && Actor->IsA<APawn>())
	{
		return true;
	}
	for (const UPrimitiveComponent* Primitive : Primitives)
	{
		if (IsSkinned(Primitive))
		{
			return true;
		}
	}
	return false;
}

bool ZizevaObjectIds::IsSubject(const AActor* Actor, TArrayView<UPrimitiveComponent* const> Primitives, const TSet<AActor*>* SubjectActors)
{
	if (!ZizevaSubjectBindings::IsSubjectActor(Actor))
	{
		return false;
	}
	if (SubjectActors && SubjectActors->Num() > 0 && SubjectActors->Contains(const_cast<AActor*>(Actor)))
	{
		return true;
	}
	return IsPawnOrSkinned(Actor, Primitives);
}

bool ZizevaObjectIds::FacingAngle(const FVector& Forward, const FVector& ToCamera, float& Yaw)
{
	Yaw = 0.f;
	constexpr double Tiny = 0.0001;
	const auto IsTiny = [Tiny](const FVector& V) { return FMath::Abs(V.X) <= Tiny && FMath::Abs(V.Y) <= Tiny && FMath::Abs(V.Z) <= Tiny; };
	if (IsTiny(Forward) || IsTiny(ToCamera))
	{
		return false;
	}
	// Directions more than 70 degrees up or down have no meaningful yaw.
	constexpr double SinTwenty = 0.3420201433256688;
	if (FMath::Sqrt(Forward.X * Forward.X + Forward.Y * Forward.Y) < SinTwenty * Forward.Size()
		|| FMath::Sqrt(ToCamera.X * ToCamera.X + ToCamera.Y * ToCamera.Y) < SinTwenty * ToCamera.Size())
	{
		return false;
	}
	const double Cross = Forward.Y * ToCamera.X - Forward.X * ToCamera.Y;
	const double Dot = Forward.X * ToCamera.X + Forward.Y * ToCamera.Y;
	Yaw = float(FMath::Atan2(Cross, Dot) * 57.29577951308232);
	return true;
}

FConvexVolume ZizevaObjectIds::ViewFrustum(const FMinimalViewInfo& View, float AspectRatio)
{
	// Engine axes (x forward, y right, z up) to view axes (x right, y up, z depth).
	const FMatrix SwapAxes(FPlane(0, 0, 1, 0), FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 0, 1));
	const FMatrix ViewMatrix = FTranslationMatrix(-View.Location) * FInverseRotationMatrix(View.Rotation) * SwapAxes;
	const double HalfAngle = FMath::DegreesToRadians(FMath::Clamp(double(View.FOV), 1.0, 170.0)) * 0.5;
	const double Aspect = AspectRatio > 0.f ? double(AspectRatio) : 1.7777778;
	const FReversedZPerspectiveMatrix Projection(HalfAngle, Aspect, 1.0, GNearClippingPlane);
	FConvexVolume Frustum;
	GetViewFrustumBounds(Frustum, ViewMatrix * Projection, false);
	return Frustum;
}

void ZizevaObjectIds::GatherAndAssign(UWorld* World, const FMinimalViewInfo& View, float AspectRatio, const FZizevaCaptureLayout& Layout, const FZizevaGatherOptions& Options, FZizevaGatherResult& Result)
{
	if (!World)
	{
		return;
	}
	Result.ViewLocation = View.Location;
	Result.ViewRotation = View.Rotation;
	Result.ViewFov = View.FOV;
	const FConvexVolume Frustum = ViewFrustum(View, AspectRatio);
	const ULevel* PersistentLevel = World->PersistentLevel;
	const bool bOrthographic = View.ProjectionMode == ECameraProjectionMode::Orthographic;

	// Actor pass: what is in view, and what the rules make of it.
	TArray<FZizevaGatherActor> Gathered;
	TMap<const AActor*, int32> GatherIndexOf;
	for (FActorIterator It(World); It; ++It)
	{
		AActor* Actor = *It;
		if (!IsValid(Actor) || Actor->IsEditorOnly() || Actor->IsHiddenEd())
		{
			continue;
		}
		if (const ALight* Light = Cast<ALight>(Actor))
		{
			Result.HashLights.Add(LightLine(Light));
			continue;
		}
		bool bIsBrush = false;
		const FString Environment = EnvironmentGroupOf(Actor, bIsBrush);
		if (bIsBrush)
		{
			continue;
		}
		TArray<UPrimitiveComponent*> Primitives = DrawnPrimitives(Actor);
		if (Primitives.IsEmpty())
		{
			continue;
		}
		FBox Box;
		for (const UPrimitiveComponent* Primitive : Primitives)
		{
			Box += PrimitiveBox(Primitive);
		}
		if (!Frustum.IntersectBox(Box.GetCenter(), Box.GetExtent()))
		{
			continue;
		}

		const FString Asset = AssetPathOf(Primitives);
		Result.HashActors.Add(ActorLine(Actor, Primitives, Asset));

		const FString Path = Actor->GetPathName();
		const ULevel* Level = Actor->GetLevel();
		const FString Sublevel = Level == PersistentLevel ? FString() : PackageNameOf(Level);
		const FZizevaActorFacts Facts = ZizevaObjectRules::DescribeActor(Actor, Environment, Sublevel);
		const FZizevaIdRuling Decision = ZizevaObjectRules::RuleKeyFor(Facts, Options.Rules, Options.GroupFolderDepth);

		if (Decision.Choice == EZizevaIdChoice::Never)
		{
			Result.NeverComponents.Append(Primitives);
			FZizevaPreviewObject& Row = Result.NeverRows.AddDefaulted_GetRef();
			Row.Label = Facts.Label;
			Row.Path = Path;
			Row.Reason = EZizevaIdReason::Never;
			Row.DecidedBy = Decision.Source;
			Row.RuleIndex = Decision.RuleIndex;
			Row.Tag = Decision.Tag;
			if (!bOrthographic)
			{
				float Nearest = TNumericLimits<float>::Max();
				for (const UPrimitiveComponent* Primitive : Primitives)
				{
					Nearest = FMath::Min(Nearest, DepthRangeAlongView(PrimitiveBox(Primitive), View.Location, View.Rotation).Key);
				}
				Row.Depth = Nearest;
				Row.bDepthFromBounds = true;
			}
			continue;
		}

		FZizevaGatherActor& Entry = Gathered.AddDefaulted_GetRef();
		Entry.Actor = Actor;
		Entry.Decision = Decision;
		Entry.Path = Path;
		Entry.Label = Facts.Label;
		Entry.Folder = Facts.Folder;
		Entry.Sublevel = Sublevel;
		Entry.Asset = Asset;
		Entry.bSubject = IsSubject(Actor, Primitives, Options.SubjectActors);
		Entry.bPawnOrSkinned = IsPawnOrSkinned(Actor, Primitives);
		Entry.Primitives = MoveTemp(Primitives);
		GatherIndexOf.Add(Actor, Gathered.Num() - 1);
	}

	// Small parts attached under a subject fold into the subject's object.
	TArray<int32> FoldTarget;
	FoldTarget.Init(INDEX_NONE, Gathered.Num());
	for (int32 Index = 0; Index < Gathered.Num(); ++Index)
	{
		const FZizevaGatherActor& Part = Gathered[Index];
		if (Part.bPawnOrSkinned || !FoldsByDecision(Part.Decision))
		{
			continue;
		}
		int32 Steps = 0;
		for (const AActor* Ancestor = Part.Actor->GetAttachParentActor(); Ancestor && Steps < MaxAttachDepth; Ancestor = Ancestor->GetAttachParentActor(), ++Steps)
		{
			const int32* Found = GatherIndexOf.Find(Ancestor);
			if (!Found)
			{
				continue;
			}
			const FZizevaGatherActor& Above = Gathered[*Found];
			if (Above.bSubject)
			{
				FoldTarget[Index] = *Found;
				break;
			}
			if (Above.bPawnOrSkinned || !FoldsByDecision(Above.Decision))
			{
				break;
			}
		}
	}

	// Objects: one per actor that does not fold, group members joining their group's object.
	TArray<FObjectUnderConstruction> Building;
	TArray<int32> ObjectOf;
	ObjectOf.Init(INDEX_NONE, Gathered.Num());
	TMap<FString, int32> GroupObjects;
	for (int32 Index = 0; Index < Gathered.Num(); ++Index)
	{
		if (FoldTarget[Index] != INDEX_NONE)
		{
			continue;
		}
		FZizevaGatherActor& Actor = Gathered[Index];
		const bool bGroup = Actor.Decision.Choice == EZizevaIdChoice::Group;
		if (bGroup)
		{
			if (const int32* Existing = GroupObjects.Find(Actor.Decision.Key))
			{
				FObjectUnderConstruction& Group = Building[*Existing];
				Group.Primitives.Append(Actor.Primitives);
				Group.MemberPaths.Add(Actor.Path);
				Group.MemberActors.Add(Actor.Actor);
				if (Actor.bSubject)
				{
					Group.Kind = EZizevaIdKind::Subject;
				}
				if (LessIgnoringCase(Actor.Path, Group.Object.Path))
				{
					Group.Object.Path = Actor.Path;
					Group.Object.Folder = Actor.Folder;
					Group.Object.Sublevel = Actor.Sublevel;
				}
				ObjectOf[Index] = *Existing;
				continue;
			}
			GroupObjects.Add(Actor.Decision.Key, Building.Num());
		}
		FObjectUnderConstruction& Made = Building.AddDefaulted_GetRef();
		Made.Object.Path = Actor.Path;
		Made.Object.Label = bGroup ? Actor.Decision.GroupName : Actor.Label;
		if (bGroup)
		{
			Made.Object.ClassName = Actor.Decision.Source == EZizevaIdSource::Environment ? Actor.Decision.GroupName : FString(TEXT("Group"));
		}
		else
		{
			Made.Object.ClassName = Actor.Actor->GetClass()->GetName();
		}
		Made.Object.Folder = Actor.Folder;
		Made.Object.Asset = bGroup ? FString() : Actor.Asset;
		Made.Object.Sublevel = Actor.Sublevel;
		Made.Decision = Actor.Decision;
		Made.Kind = Actor.Decision.Choice == EZizevaIdChoice::Always ? EZizevaIdKind::Always : (Actor.bSubject ? EZizevaIdKind::Subject : EZizevaIdKind::Automatic);
		Made.bGroup = bGroup;
		Made.bSubject = Actor.bSubject;
		Made.SingleActor = bGroup ? nullptr : Actor.Actor;
		Made.Primitives = MoveTemp(Actor.Primitives);
		Made.MemberActors.Add(Actor.Actor);
		if (bGroup)
		{
			Made.MemberPaths.Add(Actor.Path);
		}
		ObjectOf[Index] = Building.Num() - 1;
	}

	// Folded parts draw their root's stencil; they add no member paths.
	for (int32 Index = 0; Index < Gathered.Num(); ++Index)
	{
		int32 Root = FoldTarget[Index];
		if (Root == INDEX_NONE)
		{
			continue;
		}
		for (int32 Steps = 0; FoldTarget[Root] != INDEX_NONE && Steps < Gathered.Num(); ++Steps)
		{
			Root = FoldTarget[Root];
		}
		if (FoldTarget[Root] != INDEX_NONE || ObjectOf[Root] == INDEX_NONE)
		{
			continue;
		}
		FObjectUnderConstruction& Target = Building[ObjectOf[Root]];
		Target.Primitives.Append(Gathered[Index].Primitives);
		Target.MemberActors.Add(Gathered[Index].Actor);
	}

	Building.StableSort([](const FObjectUnderConstruction& A, const FObjectUnderConstruction& B) { return LessIgnoringCase(A.Object.Path, B.Object.Path); });
	TMap<const AActor*, int32> ObjectOfActor;
	for (int32 ObjectIndex = 0; ObjectIndex < Building.Num(); ++ObjectIndex)
	{
		for (const AActor* Member : Building[ObjectIndex].MemberActors)
		{
			ObjectOfActor.Add(Member, ObjectIndex);
		}
	}

	const int32 FirstObject = Result.Objects.Num();
	for (int32 ObjectIndex = 0; ObjectIndex < Building.Num(); ++ObjectIndex)
	{
		FObjectUnderConstruction& Made = Building[ObjectIndex];
		FZizevaIdCandidate Candidate;
		Candidate.Path = Made.Object.Path;
		Candidate.Kind = Made.Kind;
		Candidate.bGroup = Made.bGroup;

		if (!bOrthographic)
		{
			FBox WorldBox;
			for (const UPrimitiveComponent* Primitive : Made.Primitives)
			{
				if (!Primitive)
				{
					continue;
				}
				const FBox Box = PrimitiveBox(Primitive);
				WorldBox += Box;
				FBox2D Projected;
				if (!ZizevaFrameCapture::ProjectBounds(Box, View.Location, View.Rotation, View.FOV, Layout, Projected))
				{
					continue;
				}
				const FBox2D ReadBox = OutputBoxToRead(Projected, Layout);
				const TPair<float, float> Range = DepthRangeAlongView(Box, View.Location, View.Rotation);
				if (ReadBox.bIsValid)
				{
					FZizevaIdShape& Shape = Candidate.Shapes.AddDefaulted_GetRef();
					Shape.Box = ReadBox;
					Shape.NearDepth = Range.Key;
					Shape.FarDepth = Range.Value;
				}
			}
			if (WorldBox.IsValid)
			{
				Made.Object.bHasBox = ZizevaFrameCapture::ProjectBounds(WorldBox, View.Location, View.Rotation, View.FOV, Layout, Made.Object.Box);
			}
			Made.Object.Bounds = ShapeBoundsInOutput(Candidate.Shapes, Layout);
			Made.Object.bHasBounds = Made.Object.Bounds.bIsValid;
		}

		int32 ParentIndex = INDEX_NONE;
		if (Made.SingleActor)
		{
			int32 Steps = 0;
			for (const AActor* Ancestor = Made.SingleActor->GetAttachParentActor(); Ancestor && Steps < MaxAttachDepth; Ancestor = Ancestor->GetAttachParentActor(), ++Steps)
			{
				const int32* Found = ObjectOfActor.Find(Ancestor);
				if (Found && *Found != ObjectIndex)
				{
					ParentIndex = FirstObject + *Found;
					break;
				}
			}

			if (Made.bSubject)
			{
				FVector ToCamera;
				if (bOrthographic)
				{
					ToCamera = -View.Rotation.Vector();
				}
				else
				{
					const USceneComponent* Root = Made.SingleActor->GetRootComponent();
					ToCamera = View.Location - (Root ? Root->GetComponentLocation() : FVector::ZeroVector);
				}
				Made.Object.bHasFacing = FacingAngle(FacingForward(Made.SingleActor), ToCamera, Made.Object.Yaw);
			}
		}

		Made.MemberPaths.Sort(LessIgnoringCase);
		Result.Objects.Add(MoveTemp(Made.Object));
		Result.ObjectPrimitives.Add(MoveTemp(Made.Primitives));
		Result.Candidates.Add(MoveTemp(Candidate));
		Result.Decisions.Add(MoveTemp(Made.Decision));
		Result.ObjectActors.Add(TWeakObjectPtr<AActor>(Made.SingleActor));
		Result.MemberPaths.Add(MoveTemp(Made.MemberPaths));
		Result.ParentIndices.Add(ParentIndex);
	}
}
