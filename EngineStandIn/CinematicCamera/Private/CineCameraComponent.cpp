#include "CineCameraComponent.h"

#include "CineCameraActor.h"
#include "Engine/World.h"
#include "StandIn/StandInCineCameras.h"

UCineCameraComponent::UCineCameraComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UCineCameraComponent::PostInitProperties()
{
	Super::PostInitProperties();
	UpdateCameraLens();
}

void UCineCameraComponent::PostLoad()
{
	Super::PostLoad();
	UpdateCameraLens();
}

#if WITH_EDITOR
void UCineCameraComponent::PostEditUndo()
{
	Super::PostEditUndo();
	UpdateCameraLens();
}
#endif

float UCineCameraComponent::GetHorizontalFieldOfView() const
{
	return CurrentFocalLength > 0.f ? FMath::RadiansToDegrees(2.f * FMath::Atan(Filmback.SensorWidth / (2.f * CurrentFocalLength))) : 0.f;
}

float UCineCameraComponent::GetVerticalFieldOfView() const
{
	return CurrentFocalLength > 0.f ? FMath::RadiansToDegrees(2.f * FMath::Atan(Filmback.SensorHeight / (2.f * CurrentFocalLength))) : 0.f;
}

void UCineCameraComponent::UpdateCameraLens(float DeltaTime)
{
	Filmback.SensorAspectRatio = Filmback.SensorHeight > 0.f ? Filmback.SensorWidth / Filmback.SensorHeight : 0.f;
	FieldOfView = GetHorizontalFieldOfView();
	AspectRatio = Filmback.SensorAspectRatio;
	if (FocusSettings.FocusMethod == ECameraFocusMethod::Manual)
	{
		CurrentFocusDistance = FocusSettings.ManualFocusDistance;
	}
}

void UCineCameraComponent::SetCurrentFocalLength(float InFocalLength)
{
	CurrentFocalLength = FMath::Clamp(InFocalLength, LensSettings.MinFocalLength, LensSettings.MaxFocalLength);
	UpdateCameraLens();
}

void UCineCameraComponent::SetCurrentAperture(float InAperture)
{
	CurrentAperture = FMath::Clamp(InAperture, LensSettings.MinFStop, LensSettings.MaxFStop);
}

void UCineCameraComponent::SetFilmback(const FCameraFilmbackSettings& NewFilmback)
{
	Filmback = NewFilmback;
	UpdateCameraLens();
}

void UCineCameraComponent::SetLensSettings(const FCameraLensSettings& NewLensSettings)
{
	LensSettings = NewLensSettings;
	SetCurrentFocalLength(CurrentFocalLength);
}

void UCineCameraComponent::SetFocusSettings(const FCameraFocusSettings& NewFocusSettings)
{
	FocusSettings = NewFocusSettings;
	UpdateCameraLens();
}

void UCineCameraComponent::SetFieldOfView(float InFieldOfView)
{
	// The field of view follows the focal length: set the focal length that gives it.
	if (InFieldOfView > 0.f && InFieldOfView < 180.f)
	{
		SetCurrentFocalLength(Filmback.SensorWidth / (2.f * FMath::Tan(FMath::DegreesToRadians(InFieldOfView) / 2.f)));
	}
}

void UCineCameraComponent::GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView)
{
	UpdateCameraLens(DeltaTime);
	Super::GetCameraView(DeltaTime, DesiredView);
}

ACineCameraActor::ACineCameraActor(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer.SetDefaultSubobjectClass<UCineCameraComponent>(TEXT("CameraComponent")))
{
}

UCineCameraComponent* ACineCameraActor::GetCineCameraComponent() const
{
	return Cast<UCineCameraComponent>(GetCameraComponent());
}

ACineCameraActor* FStandInCineCameras::Spawn(UWorld* World, const FString& Label, const FVector& Location, const FRotator& Rotation, float FocalLength)
{
	ACineCameraActor* Actor = World->SpawnActor<ACineCameraActor>(Location, Rotation);
	Actor->GetCineCameraComponent()->SetCurrentFocalLength(FocalLength);
	Actor->SetActorLabel(Label, false);
	return Actor;
}
