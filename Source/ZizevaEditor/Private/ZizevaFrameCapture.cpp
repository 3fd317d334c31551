// The cameras of the sequence as a capture sees them: moving Sequencer to a frame (skeletal poses included), the
// camera the camera-cut track shows there, and that camera's aspect ratio. Game thread.
#include "ZizevaFrameCapture.h"

#include "Animation/AnimInstance.h"
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/CameraTypes.h"
#include "Components/SkeletalMeshComponent.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "SequencerAnimationSupport.h"
#include "UObject/UObjectIterator.h"
#include "ZizevaShotCollector.h"

DEFINE_LOG_CATEGORY(LogZizevaCapture);

namespace
{
	/**
	 * Skeletal meshes that Sequencer animates take the new time into their pose only when they next tick, so a
	 * still taken before that would show the pose of the last ticked frame. Each of them in the world is brought
	 * up to the time now: its animation ticked by nothing, its bones and followers refreshed, its transform
	 * updated and the new pose handed to the renderer.
	 */
	void RefreshSequencerPoses(UWorld& World)
	{
		for (TObjectIterator<USkeletalMeshComponent> It; It; ++It)
		{
			USkeletalMeshComponent* Component = *It;
			if (Component->GetWorld() != &World || !Component->IsRegistered() || Component->IsBeingDestroyed())
			{
				continue;
			}
			const UAnimInstance* AnimInstance = Component->GetAnimInstance();
			if (!AnimInstance || !AnimInstance->Implements<USequencerAnimationSupport>())
			{
				continue;
			}
			Component->HandleExistingParallelEvaluationTask(true, true);
			Component->TickAnimation(0.0f, false);
			Component->RefreshBoneTransforms();
			Component->RefreshFollowerComponents();
			Component->UpdateComponentToWorld();
			Component->FinalizeBoneTransform();
			Component->MarkRenderTransformDirty();
			Component->MarkRenderDynamicDataDirty();
		}
	}
}

namespace ZizevaFrameCapture
{
	void SeekSequencer(const TSharedPtr<ISequencer>& Sequencer, FFrameTime Time)
	{
		if (!Sequencer)
		{
			return;
		}
		Sequencer->SetGlobalTime(Time, true);
		Sequencer->ForceEvaluate();
		const UObject* PlaybackContext = Sequencer->GetPlaybackContext();
		if (UWorld* World = PlaybackContext ? PlaybackContext->GetWorld() : nullptr)
		{
			RefreshSequencerPoses(*World);
		}
	}

	UCameraComponent* FindCutCamera(const TSharedPtr<ISequencer>& Sequencer, AActor*& OutActor)
	{
		OutActor = nullptr;
		if (!Sequencer)
		{
			return nullptr;
		}
		const int32 Frame = Sequencer->GetLocalTime().Time.GetFrame().Value;
		FZizevaCameraCutHit Hit;
		if (!ZizevaShotCollector::FindCameraCutInHierarchy(Sequencer->GetFocusedMovieSceneSequence(), Frame, Hit) || !Hit.CutSection)
		{
			return nullptr;
		}
		const FMovieSceneObjectBindingID& Binding = Hit.CutSection->GetCameraBindingID();
		if (!Binding.GetGuid().IsValid())
		{
			return nullptr;
		}
		const FMovieSceneSequenceID HolderID = ZizevaShotCollector::ToRootSequenceId(Hit.SequenceID, Sequencer->GetFocusedTemplateID());
		for (const TWeakObjectPtr<>& Bound : Sequencer->FindBoundObjects(Binding.GetGuid(), Binding.ResolveSequenceID(HolderID, *Sequencer)))
		{
			if (AActor* Actor = Cast<AActor>(Bound.Get()))
			{
				OutActor = Actor;
				break;
			}
		}
		if (!OutActor)
		{
			return nullptr;
		}
		if (const ACameraActor* CameraActor = Cast<ACameraActor>(OutActor))
		{
			if (UCameraComponent* Component = CameraActor->GetCameraComponent(); IsValid(Component))
			{
				return Component;
			}
		}
		return OutActor->FindComponentByClass<UCameraComponent>();
	}

	float GetCameraAspectRatioAt(const TSharedPtr<ISequencer>& Sequencer, int32 Frame)
	{
		if (!Sequencer)
		{
			return 0.0f;
		}
		const FFrameTime Before = Sequencer->GetGlobalTime().Time;
		const bool bMove = Before.GetFrame().Value != Frame || Before.GetSubFrame() != 0.0f;
		if (bMove)
		{
			SeekSequencer(Sequencer, FFrameTime(FFrameNumber(Frame)));
		}

		float Aspect = 0.0f;
		AActor* Actor = nullptr;
		if (UCameraComponent* Camera = FindCutCamera(Sequencer, Actor))
		{
			FMinimalViewInfo View;
			Camera->GetCameraView(0.0f, View);
			Aspect = View.AspectRatio < 0.0f ? 0.0f : View.AspectRatio;
		}

		if (bMove)
		{
			SeekSequencer(Sequencer, Before);
		}
		return Aspect;
	}
}
