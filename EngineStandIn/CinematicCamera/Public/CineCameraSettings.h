// The filmback, lens and focus settings of a cine camera.
#pragma once

#include "CoreMinimal.h"
#include "CineCameraSettings.generated.h"

/** The sensor (or film gate) size in millimetres. */
USTRUCT()
struct FCameraFilmbackSettings
{
	GENERATED_BODY()

	UPROPERTY()
	float SensorWidth = 23.76f;

	UPROPERTY()
	float SensorHeight = 13.365f;

	/** Width over height (kept in step by the cine camera). */
	UPROPERTY()
	float SensorAspectRatio = 1.7777778f;

	bool operator==(const FCameraFilmbackSettings& Other) const { return SensorWidth == Other.SensorWidth && SensorHeight == Other.SensorHeight; }
};

/** The lens: its focal-length and aperture ranges. */
USTRUCT()
struct FCameraLensSettings
{
	GENERATED_BODY()

	UPROPERTY()
	float MinFocalLength = 4.f;

	UPROPERTY()
	float MaxFocalLength = 1000.f;

	UPROPERTY()
	float MinFStop = 1.2f;

	UPROPERTY()
	float MaxFStop = 22.f;
};

UENUM()
enum class ECameraFocusMethod : uint8
{
	/** The camera leaves focus alone. */
	DoNotOverride,
	/** Focus at ManualFocusDistance. */
	Manual,
	/** Focus on a tracked actor. */
	Tracking,
	/** No depth of field. */
	Disable,
};

USTRUCT()
struct FCameraFocusSettings
{
	GENERATED_BODY()

	UPROPERTY()
	ECameraFocusMethod FocusMethod = ECameraFocusMethod::Manual;

	/** Centimetres from the camera. */
	UPROPERTY()
	float ManualFocusDistance = 100000.f;
};
