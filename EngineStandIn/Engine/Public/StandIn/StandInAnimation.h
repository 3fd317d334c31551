// Test and stand-in helpers for animation: the root bone keys of an animation sequence, the pose an animation
// gives at a time, and the request an animation instance is handed by the Sequencer's animation support.
#pragma once

#include "CoreMinimal.h"

class UAnimInstance;
class UAnimSequence;
class UAnimSequenceBase;

struct ENGINE_API FStandInAnimation
{
	/** Animation moves the root bone through the locations Keys (in the component's space), KeysPerSecond of
	 *  them a second from 0 s on: linear in between, held after the last. */
	static void SetRootKeys(UAnimSequence& Animation, TArray<FVector> Keys, double KeysPerSecond);

	/** The root bone's transform Animation gives at Seconds; identity without an animation or keys. */
	static FTransform EvaluateRoot(const UAnimSequenceBase* Animation, double Seconds);

	/** Instance plays Animation at Position (seconds) from its next animation tick on. */
	static void RequestPose(UAnimInstance& Instance, UAnimSequenceBase* Animation, float Position);
};
