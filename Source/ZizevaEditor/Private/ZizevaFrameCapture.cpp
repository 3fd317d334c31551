// The cameras of the sequence as a capture sees them: moving Sequencer to a frame, the camera the camera-cut
// track shows there, and that camera's aspect ratio. Game thread.
#include "ZizevaFrameCapture.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Camera/CameraTypes.h"
#include "GameFramework/Actor.h"
#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "ZizevaShotCollector.h"

DEFINE_LOG_CATEGORY(LogZizevaCapture);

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
