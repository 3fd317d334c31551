// USkeletalMeshComponent: draws a skeletal mesh in the pose its anim instance gives. The pose moves only when
// the component ticks its animation (the instance takes the position it was handed) and refreshes its bones.
#pragma once

#include "CoreMinimal.h"
#include "Components/SkinnedMeshComponent.h"
#include "SkeletalMeshComponent.generated.h"

class UAnimInstance;
class USkeletalMesh;

UCLASS()
class ENGINE_API USkeletalMeshComponent : public USkinnedMeshComponent
{
	GENERATED_BODY()

public:
	USkeletalMeshComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	USkeletalMesh* GetSkeletalMeshAsset() const;
	void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);

	/** The instance that animates the component. */
	UPROPERTY(transient)
	TObjectPtr<UAnimInstance> AnimScriptInstance;

	UAnimInstance* GetAnimInstance() const;

	/** Ticks the anim instance by DeltaTime. */
	void TickAnimation(float DeltaTime, bool bNeedsValidRootMotion);
	/** Waits for (bBlockOnTask) and finishes a parallel evaluation of the pose that is running; whether one
	 *  was. The headless engine evaluates on the game thread, so none ever is. */
	bool HandleExistingParallelEvaluationTask(bool bBlockOnTask, bool bPerformPostAnimEvaluation);

	virtual void RefreshBoneTransforms(FActorComponentTickFunction* TickFunction = nullptr) override;
};
