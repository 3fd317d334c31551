#include "Animation/AnimInstance.h"
#include "Camera/CameraComponent.h"
#include "Components/ActorComponent.h"
#include "Components/LightComponent.h"
#include "Components/MeshComponent.h"
#include "Components/PrimitiveComponent.h"
#include "Components/SceneComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/SkinnedMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/SkinnedAsset.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Materials/Material.h"
#include "StandIn/StandInAnimation.h"
#include "UObject/UObjectIterator.h"

// ---------------------------------------------------------------------------------------------------
// UActorComponent

UActorComponent::UActorComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

AActor* UActorComponent::GetOwner() const
{
	return GetTypedOuter<AActor>();
}

UWorld* UActorComponent::GetWorld() const
{
	if (UWorld* World = WorldPrivate.Get())
	{
		return World;
	}
	const AActor* Owner = GetOwner();
	return Owner ? Owner->GetWorld() : Super::GetWorld();
}

void UActorComponent::PostInitProperties()
{
	Super::PostInitProperties();
	if (AActor* Owner = GetOwner())
	{
		Owner->AddOwnedComponent(this);
	}
}

void UActorComponent::RegisterComponent()
{
	RegisterComponentWithWorld(GetWorld());
}

void UActorComponent::RegisterComponentWithWorld(UWorld* InWorld, FRegisterComponentContext* Context)
{
	if (bRegistered || !InWorld || !IsValid(this))
	{
		return;
	}
	WorldPrivate = InWorld;
	bRegistered = true;
	OnRegister();
}

void UActorComponent::UnregisterComponent()
{
	if (!bRegistered)
	{
		return;
	}
	OnUnregister();
	bRegistered = false;
	WorldPrivate = nullptr;
}

void UActorComponent::DestroyComponent(bool bPromoteChildren)
{
	bIsBeingDestroyed = true;
	UnregisterComponent();
	if (AActor* Owner = GetOwner())
	{
		Owner->RemoveOwnedComponent(this);
	}
	MarkAsGarbage();
}

// ---------------------------------------------------------------------------------------------------
// USceneComponent

USceneComponent::USceneComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
	, bHiddenInGame(false)
	, RelativeLocation(FVector::ZeroVector)
	, RelativeRotation(FRotator::ZeroRotator)
	, RelativeScale3D(FVector::OneVector)
{
}

void USceneComponent::PostInitProperties()
{
	Super::PostInitProperties();
	UpdateComponentToWorld();
}

void USceneComponent::PostLoad()
{
	Super::PostLoad();
	UpdateComponentToWorld();
}

#if WITH_EDITOR
void USceneComponent::PostEditUndo()
{
	Super::PostEditUndo();
	UpdateComponentToWorld();
}
#endif

void USceneComponent::UpdateComponentToWorld(EUpdateTransformFlags UpdateTransformFlags, ETeleportType Teleport)
{
	ComponentToWorld = AttachParent ? GetRelativeTransform() * AttachParent->GetComponentTransform() : GetRelativeTransform();
	UpdateBounds();
	for (USceneComponent* Child : AttachChildren)
	{
		if (Child)
		{
			Child->UpdateComponentToWorld(EUpdateTransformFlags::PropagateFromParent, Teleport);
		}
	}
}

FBoxSphereBounds USceneComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	return FBoxSphereBounds(LocalToWorld.GetLocation(), FVector::ZeroVector, 0.0);
}

void USceneComponent::UpdateBounds()
{
	Bounds = CalcBounds(ComponentToWorld);
}

void USceneComponent::SetRelativeLocation(const FVector& NewLocation)
{
	RelativeLocation = NewLocation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeRotation(const FRotator& NewRotation)
{
	RelativeRotation = NewRotation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeScale3D(const FVector& NewScale3D)
{
	RelativeScale3D = NewScale3D;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	RelativeLocation = NewLocation;
	RelativeRotation = NewRotation;
	UpdateComponentToWorld();
}

void USceneComponent::SetRelativeTransform(const FTransform& NewTransform)
{
	RelativeLocation = NewTransform.GetLocation();
	RelativeRotation = NewTransform.Rotator();
	RelativeScale3D = NewTransform.GetScale3D();
	UpdateComponentToWorld();
}

void USceneComponent::SetWorldTransform(const FTransform& NewTransform)
{
	SetRelativeTransform(AttachParent ? NewTransform.GetRelativeTransform(AttachParent->GetComponentTransform()) : NewTransform);
}

void USceneComponent::SetWorldLocation(const FVector& NewLocation)
{
	SetRelativeLocation(AttachParent ? AttachParent->GetComponentTransform().InverseTransformPosition(NewLocation) : NewLocation);
}

void USceneComponent::SetWorldRotation(const FRotator& NewRotation)
{
	SetRelativeRotation(AttachParent ? (AttachParent->GetComponentQuat().Inverse() * NewRotation.Quaternion()).Rotator() : NewRotation);
}

void USceneComponent::SetWorldLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation)
{
	SetWorldTransform(FTransform(NewRotation, NewLocation, GetComponentScale()));
}

bool USceneComponent::IsAttachedTo(const USceneComponent* Component) const
{
	for (const USceneComponent* Parent = AttachParent; Parent; Parent = Parent->AttachParent)
	{
		if (Parent == Component)
		{
			return true;
		}
	}
	return false;
}

void USceneComponent::SetupAttachment(USceneComponent* InParent, FName InSocketName)
{
	if (InParent && InParent != this && !InParent->IsAttachedTo(this))
	{
		AttachParent = InParent;
		AttachSocketName = InSocketName;
		InParent->AttachChildren.AddUnique(this);
		UpdateComponentToWorld();
	}
}

bool USceneComponent::AttachToComponent(USceneComponent* Parent, const FAttachmentTransformRules& AttachmentRules, FName SocketName)
{
	if (!Parent || Parent == this || Parent->IsAttachedTo(this))
	{
		return false;
	}
	if (Parent == AttachParent && SocketName == AttachSocketName)
	{
		return true;
	}
	const FTransform WorldTransform = ComponentToWorld;
	if (AttachParent)
	{
		AttachParent->AttachChildren.Remove(this);
	}
	AttachParent = Parent;
	AttachSocketName = SocketName;
	Parent->AttachChildren.AddUnique(this);

	const FTransform KeptWorld = WorldTransform.GetRelativeTransform(Parent->GetComponentTransform());
	auto Apply = [](EAttachmentRule Rule, auto Relative, auto World, auto Snapped) { return Rule == EAttachmentRule::KeepRelative ? Relative : (Rule == EAttachmentRule::KeepWorld ? World : Snapped); };
	RelativeLocation = Apply(AttachmentRules.LocationRule, RelativeLocation, KeptWorld.GetLocation(), FVector::ZeroVector);
	RelativeRotation = Apply(AttachmentRules.RotationRule, RelativeRotation, KeptWorld.Rotator(), FRotator::ZeroRotator);
	RelativeScale3D = Apply(AttachmentRules.ScaleRule, RelativeScale3D, KeptWorld.GetScale3D(), FVector::OneVector);
	UpdateComponentToWorld();
	return true;
}

void USceneComponent::DetachFromComponent(const FDetachmentTransformRules& DetachmentRules)
{
	if (!AttachParent)
	{
		return;
	}
	if (DetachmentRules.bCallModify)
	{
		Modify();
		AttachParent->Modify();
	}
	const FTransform WorldTransform = ComponentToWorld;
	AttachParent->AttachChildren.Remove(this);
	AttachParent = nullptr;
	AttachSocketName = NAME_None;
	if (DetachmentRules.LocationRule == EDetachmentRule::KeepWorld)
	{
		RelativeLocation = WorldTransform.GetLocation();
	}
	if (DetachmentRules.RotationRule == EDetachmentRule::KeepWorld)
	{
		RelativeRotation = WorldTransform.Rotator();
	}
	if (DetachmentRules.ScaleRule == EDetachmentRule::KeepWorld)
	{
		RelativeScale3D = WorldTransform.GetScale3D();
	}
	UpdateComponentToWorld();
}

void USceneComponent::SetVisibility(bool bNewVisibility, bool bPropagateToChildren)
{
	bVisible = bNewVisibility;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child)
			{
				Child->SetVisibility(bNewVisibility, true);
			}
		}
	}
}

void USceneComponent::SetHiddenInGame(bool bNewHidden, bool bPropagateToChildren)
{
	bHiddenInGame = bNewHidden;
	if (bPropagateToChildren)
	{
		for (USceneComponent* Child : AttachChildren)
		{
			if (Child)
			{
				Child->SetHiddenInGame(bNewHidden, true);
			}
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// Primitives and meshes

UPrimitiveComponent::UPrimitiveComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UPrimitiveComponent::SetRenderCustomDepth(bool bValue)
{
	if (bRenderCustomDepth != bValue)
	{
		bRenderCustomDepth = bValue;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::SetCustomDepthStencilValue(int32 Value)
{
	const int32 ClampedValue = FMath::Clamp(Value, 0, 255);
	if (CustomDepthStencilValue != ClampedValue)
	{
		CustomDepthStencilValue = ClampedValue;
		MarkRenderStateDirty();
	}
}

void UPrimitiveComponent::GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const
{
	for (int32 Index = 0; Index < GetNumMaterials(); ++Index)
	{
		if (UMaterialInterface* Material = GetMaterial(Index))
		{
			OutMaterials.Add(Material);
		}
	}
}

UMeshComponent::UMeshComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const
{
	return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex].Get() : nullptr;
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
{
	if (ElementIndex < 0)
	{
		return;
	}
	if (OverrideMaterials.Num() <= ElementIndex)
	{
		OverrideMaterials.SetNum(ElementIndex + 1);
	}
	if (OverrideMaterials[ElementIndex] != Material)
	{
		OverrideMaterials[ElementIndex] = Material;
		MarkRenderStateDirty();
	}
}

UStaticMeshComponent::UStaticMeshComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	if (NewMesh == StaticMesh)
	{
		return false;
	}
	StaticMesh = NewMesh;
	UpdateBounds();
	MarkRenderStateDirty();
	return true;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	return FMath::Max(Super::GetNumMaterials(), StaticMesh ? StaticMesh->GetStaticMaterials().Num() : 0);
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (UMaterialInterface* Override = Super::GetMaterial(ElementIndex))
	{
		return Override;
	}
	return StaticMesh ? StaticMesh->GetMaterial(ElementIndex) : nullptr;
}

FBoxSphereBounds UStaticMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	return StaticMesh ? StaticMesh->GetBounds().TransformBy(LocalToWorld) : Super::CalcBounds(LocalToWorld);
}

USkinnedMeshComponent::USkinnedMeshComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void USkinnedMeshComponent::SetSkinnedAssetAndUpdate(USkinnedAsset* InSkinnedAsset, bool bReinitPose)
{
	if (InSkinnedAsset != SkinnedAsset)
	{
		SkinnedAsset = InSkinnedAsset;
		UpdateBounds();
		MarkRenderStateDirty();
	}
}

int32 USkinnedMeshComponent::GetNumMaterials() const
{
	return FMath::Max(Super::GetNumMaterials(), SkinnedAsset ? SkinnedAsset->GetNumMaterials() : 0);
}

UMaterialInterface* USkinnedMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (UMaterialInterface* Override = Super::GetMaterial(ElementIndex))
	{
		return Override;
	}
	return SkinnedAsset ? SkinnedAsset->GetMaterial(ElementIndex) : nullptr;
}

FBoxSphereBounds USkinnedMeshComponent::CalcBounds(const FTransform& LocalToWorld) const
{
	if (!SkinnedAsset)
	{
		return Super::CalcBounds(LocalToWorld);
	}
	// The asset's bounds go where the root bone is: the leader's when this component follows one.
	const USkinnedMeshComponent* Leader = LeaderPoseComponent.Get();
	const FTransform& Root = Leader ? Leader->RootBoneTransform : RootBoneTransform;
	return SkinnedAsset->GetBounds().TransformBy(Root * LocalToWorld);
}

void USkinnedMeshComponent::RefreshFollowerComponents()
{
	for (TObjectIterator<USkinnedMeshComponent> It; It; ++It)
	{
		if (It->LeaderPoseComponent.Get() == this)
		{
			It->UpdateBounds();
		}
	}
}

USkeletalMeshComponent::USkeletalMeshComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

USkeletalMesh* USkeletalMeshComponent::GetSkeletalMeshAsset() const
{
	return Cast<USkeletalMesh>(GetSkinnedAsset());
}

void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose)
{
	SetSkinnedAssetAndUpdate(NewMesh, bReinitPose);
}

UAnimInstance* USkeletalMeshComponent::GetAnimInstance() const
{
	return AnimScriptInstance;
}

void USkeletalMeshComponent::TickAnimation(float DeltaTime, bool bNeedsValidRootMotion)
{
	// The instance plays what it was last handed; it does not advance on its own.
	if (UAnimInstance* Instance = AnimScriptInstance)
	{
		Instance->Animation = Instance->RequestedAnimation;
		Instance->Position = Instance->RequestedPosition;
	}
}

bool USkeletalMeshComponent::HandleExistingParallelEvaluationTask(bool bBlockOnTask, bool bPerformPostAnimEvaluation)
{
	return false;
}

void USkeletalMeshComponent::RefreshBoneTransforms(FActorComponentTickFunction* TickFunction)
{
	const UAnimInstance* Instance = AnimScriptInstance;
	RootBoneTransform = Instance ? FStandInAnimation::EvaluateRoot(Instance->Animation, Instance->Position) : FTransform::Identity;
	UpdateBounds();
}

ULightComponent::ULightComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

// ---------------------------------------------------------------------------------------------------
// Cameras

UCameraComponent::UCameraComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView)
{
	DesiredView.Location = GetComponentLocation();
	DesiredView.Rotation = GetComponentRotation();
	DesiredView.FOV = FieldOfView;
	DesiredView.AspectRatio = AspectRatio;
	DesiredView.bConstrainAspectRatio = bConstrainAspectRatio;
	DesiredView.ProjectionMode = ProjectionMode;
	DesiredView.OrthoWidth = OrthoWidth;
	DesiredView.PostProcessBlendWeight = PostProcessBlendWeight;
	if (PostProcessBlendWeight > 0.0f)
	{
		DesiredView.PostProcessSettings = PostProcessSettings;
	}
}

// ---------------------------------------------------------------------------------------------------
// Assets

UStaticMesh::UStaticMesh(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMaterialInterface* UStaticMesh::GetMaterial(int32 MaterialIndex) const
{
	return StaticMaterials.IsValidIndex(MaterialIndex) ? StaticMaterials[MaterialIndex].MaterialInterface.Get() : nullptr;
}

USkinnedAsset::USkinnedAsset(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

USkeletalMesh::USkeletalMesh(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMaterialInterface* USkeletalMesh::GetMaterial(int32 MaterialIndex) const
{
	return Materials.IsValidIndex(MaterialIndex) ? Materials[MaterialIndex].MaterialInterface.Get() : nullptr;
}

UMaterialInterfaceEditorOnlyData::UMaterialInterfaceEditorOnlyData(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMaterialInterface::UMaterialInterface(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMaterialEditorOnlyData::UMaterialEditorOnlyData(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UMaterial::UMaterial(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	EditorOnlyData = CreateDefaultSubobject<UMaterialEditorOnlyData>(TEXT("EditorOnlyData"));
}

UStreamableRenderAsset::UStreamableRenderAsset(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}
