#include "EditorViewportClient.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Editor.h"
#include "GameFramework/Actor.h"
#include "LevelEditorViewport.h"

FLevelEditorViewportClient* GCurrentLevelEditingViewportClient = nullptr;

FEditorViewportClient::FEditorViewportClient(FEditorModeTools* InModeTools, FPreviewScene* InPreviewScene, const TWeakPtr<SEditorViewport>& InEditorViewportWidget)
{
	if (GEditor)
	{
		GEditor->AddViewportClients(this);
	}
}

FEditorViewportClient::~FEditorViewportClient()
{
	if (GEditor)
	{
		GEditor->RemoveViewportClients(this);
	}
}

void FEditorViewportClient::SetLookAtLocation(const FVector& LookAt, bool bRecalculateView)
{
	GetViewTransform().SetLookAt(LookAt);
	if (bRecalculateView)
	{
		const FVector Direction = LookAt - GetViewLocation();
		if (!Direction.IsNearlyZero())
		{
			SetViewRotation(FRotator(FMath::RadiansToDegrees(FMath::Atan2(Direction.Z, FMath::Sqrt(Direction.X * Direction.X + Direction.Y * Direction.Y))),
				FMath::RadiansToDegrees(FMath::Atan2(Direction.Y, Direction.X)), 0.0));
		}
	}
}

void FEditorViewportClient::FocusViewportOnBox(const FBox& BoundingBox, bool bInstant)
{
	if (!BoundingBox.IsValid)
	{
		return;
	}
	const FVector Center = BoundingBox.GetCenter();
	const double Radius = FMath::Max(BoundingBox.GetExtent().Size(), 1.0);
	if (IsPerspective())
	{
		// Back off along the view direction until the sphere around the box fits the field of view.
		const double HalfFOV = FMath::DegreesToRadians((double)ViewFOV) / 2.0;
		const double Distance = Radius / FMath::Sin(HalfFOV);
		SetViewLocation(Center - GetViewRotation().Vector() * Distance);
	}
	else
	{
		SetViewLocation(Center);
		GetViewTransform().SetOrthoZoom((float)(Radius * 2.0));
	}
	GetViewTransform().SetLookAt(Center);
	Invalidate();
}

void FEditorViewportClient::Invalidate(bool bInvalidateChildViews, bool bInvalidateHitProxies)
{
	++InvalidationCount;
}

// ---------------------------------------------------------------------------------------------------

FLevelEditorViewportClient::FLevelEditorViewportClient(const TSharedPtr<SLevelViewport>& InLevelViewport)
{
	if (GEditor)
	{
		GEditor->AddLevelViewportClients(this);
	}
}

FLevelEditorViewportClient::~FLevelEditorViewportClient()
{
	if (GEditor)
	{
		GEditor->RemoveLevelViewportClients(this);
	}
	if (GCurrentLevelEditingViewportClient == this)
	{
		GCurrentLevelEditingViewportClient = nullptr;
	}
}

TWeakObjectPtr<AActor> FLevelEditorViewportClient::GetActiveActorLock() const
{
	return CinematicActorLock.IsValid() ? CinematicActorLock : ActorLock;
}

void FLevelEditorViewportClient::SetActorLock(AActor* Actor)
{
	ActorLock = Actor;
	UpdateViewForLockedActor();
}

void FLevelEditorViewportClient::SetCinematicActorLock(AActor* Actor)
{
	CinematicActorLock = Actor;
	UpdateViewForLockedActor();
}

bool FLevelEditorViewportClient::IsActorLocked(const TWeakObjectPtr<const AActor> InActor) const
{
	return InActor.IsValid() && GetActiveActorLock().Get() == InActor.Get();
}

void FLevelEditorViewportClient::UpdateViewForLockedActor()
{
	AActor* Locked = GetActiveActorLock().Get();
	if (!Locked)
	{
		return;
	}
	SetViewLocation(Locked->GetActorLocation());
	SetViewRotation(Locked->GetActorRotation());
	if (const UCameraComponent* Camera = Locked->FindComponentByClass<UCameraComponent>())
	{
		SetViewLocation(Camera->GetComponentLocation());
		SetViewRotation(Camera->GetComponentRotation());
		ViewFOV = Camera->FieldOfView;
	}
	Invalidate();
}
