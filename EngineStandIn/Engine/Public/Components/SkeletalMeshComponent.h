// USkeletalMeshComponent: draws a skeletal mesh.
#pragma once

#include "CoreMinimal.h"
#include "Components/SkinnedMeshComponent.h"
#include "SkeletalMeshComponent.generated.h"

class USkeletalMesh;

UCLASS()
class ENGINE_API USkeletalMeshComponent : public USkinnedMeshComponent
{
	GENERATED_BODY()

public:
	USkeletalMeshComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	USkeletalMesh* GetSkeletalMeshAsset() const;
	void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);
};
