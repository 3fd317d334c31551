#include "Animation/AnimInstance.h"
#include "Animation/AnimSequence.h"
#include "Animation/AnimSequenceBase.h"
#include "Animation/AnimationAsset.h"
#include "StandIn/StandInAnimation.h"

UAnimationAsset::UAnimationAsset(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UAnimSequenceBase::UAnimSequenceBase(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UAnimSequence::UAnimSequence(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UAnimInstance::UAnimInstance(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void FStandInAnimation::SetRootKeys(UAnimSequence& Animation, TArray<FVector> Keys, double KeysPerSecond)
{
	check(KeysPerSecond > 0.0);
	Animation.RootKeys = MoveTemp(Keys);
	Animation.KeysPerSecond = KeysPerSecond;
}

FTransform FStandInAnimation::EvaluateRoot(const UAnimSequenceBase* Animation, double Seconds)
{
	const UAnimSequence* Sequence = Cast<UAnimSequence>(Animation);
	if (!Sequence || Sequence->RootKeys.IsEmpty())
	{
		return FTransform::Identity;
	}
	const TArray<FVector>& Keys = Sequence->RootKeys;
	const double Key = FMath::Clamp(Seconds * Sequence->KeysPerSecond, 0.0, double(Keys.Num() - 1));
	const int32 Before = FMath::FloorToInt32(Key);
	const int32 After = FMath::Min(Before + 1, Keys.Num() - 1);
	return FTransform(FMath::Lerp(Keys[Before], Keys[After], Key - Before));
}

void FStandInAnimation::RequestPose(UAnimInstance& Instance, UAnimSequenceBase* Animation, float Position)
{
	Instance.RequestedAnimation = Animation;
	Instance.RequestedPosition = Position;
}
