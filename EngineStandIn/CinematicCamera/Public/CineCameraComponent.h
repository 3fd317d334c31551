// UCineCameraComponent: a camera described as a film camera: filmback, lens, focal length, aperture and
// focus. Its field of view and aspect ratio follow from the focal length and the filmback.
#pragma once

#include "CoreMinimal.h"
#include "Camera/CameraComponent.h"
#include "CineCameraSettings.h"
#include "CineCameraComponent.generated.h"

UCLASS()
class CINEMATICCAMERA_API UCineCameraComponent : public UCameraComponent
{
	GENERATED_BODY()

public:
	UCineCameraComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UPROPERTY()
	FCameraFilmbackSettings Filmback;

	UPROPERTY()
	FCameraLensSettings LensSettings;

	UPROPERTY()
	FCameraFocusSettings FocusSettings;

	/** Millimetres. */
	UPROPERTY()
	float CurrentFocalLength = 35.f;

	/** The f-stop. */
	UPROPERTY()
	float CurrentAperture = 2.8f;

	/** Centimetres; follows the manual focus distance when focus is manual. */
	UPROPERTY()
	float CurrentFocusDistance = 100000.f;

	/** Sets the focal length, clamped to the lens's range. */
	void SetCurrentFocalLength(float InFocalLength);
	/** Sets the aperture, clamped to the lens's range. */
	void SetCurrentAperture(float InAperture);
	void SetFilmback(const FCameraFilmbackSettings& NewFilmback);
	void SetLensSettings(const FCameraLensSettings& NewLensSettings);
	void SetFocusSettings(const FCameraFocusSettings& NewFocusSettings);
	const FCameraFilmbackSettings& GetFilmback() const { return Filmback; }
	const FCameraLensSettings& GetLensSettings() const { return LensSettings; }
	const FCameraFocusSettings& GetFocusSettings() const { return FocusSettings; }

	/** Degrees: 2 atan(sensor width / 2 focal length). */
	float GetHorizontalFieldOfView() const;
	/** Degrees: 2 atan(sensor height / 2 focal length). */
	float GetVerticalFieldOfView() const;

	/** The field of view, aspect ratio and focus distance brought in line with the lens values. */
	void UpdateCameraLens(float DeltaTime = 0.f);

	virtual void SetFieldOfView(float InFieldOfView) override;
	virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView) override;
	virtual void PostInitProperties() override;
	virtual void PostLoad() override;
#if WITH_EDITOR
	virtual void PostEditUndo() override;
#endif
};
