// The scene content hash of a captured still: SHA-256 of a canonical text that lists the camera, the actors in
// view and the lights, quantised (locations to 1 mm, scales to 0.0001, angles to 0.01 degrees) and sorted by
// path, so that an unchanged scene hashes the same whatever order the editor lists it in. Pure and reentrant.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaContentHash
{
	/** An actor in view. */
	struct FActor
	{
		/** Object path, for example "/Game/Map.Map:PersistentLevel.A". */
		FString Path;
		FString Class;
		/** Root component's world location (centimetres) and rotation (degrees). */
		FVector Location = FVector::ZeroVector;
		FRotator Rotation = FRotator::ZeroRotator;
		FVector Scale = FVector::OneVector;
		/** The first static or skeletal mesh asset's path; empty for none. */
		FString Mesh;
		/** Paths of the materials of the actor's primitive components. */
		TArray<FString> Materials;
	};

	/** A light actor of the world, in view or not. */
	struct FLight
	{
		FString Path;
		FString Class;
		FVector Location = FVector::ZeroVector;
		FRotator Rotation = FRotator::ZeroRotator;
		float Intensity = 0.0f;
		/** Alpha is not hashed. */
		FLinearColor Color = FLinearColor::White;
	};

	/** What the capture camera sees. */
	struct FScene
	{
		/** Centimetres. */
		FVector CameraLocation = FVector::ZeroVector;
		FRotator CameraRotation = FRotator::ZeroRotator;
		/** Horizontal field of view, degrees. */
		float CameraFov = 0.0f;
		TArray<FActor> Actors;
		TArray<FLight> Lights;
	};

	/** The three components in steps of Step (rounded half up), joined by commas. */
	FString VectorText(const FVector& Vector, double Step);
	/** Pitch, yaw and roll as AngleText, joined by commas. */
	FString RotatorText(const FRotator& Rotator);
	/** The angle wrapped into [0, 360) in hundredths of a degree, 0 to 35999. */
	FString AngleText(double Degrees);

	/** One line each for the camera, the actors by path and the lights by path, joined by line feeds. */
	FString CanonicalText(const FScene& Scene);
	/** SHA-256 of the UTF-8 canonical text, 64 lower-case hexadecimal characters. */
	FString Compute(const FScene& Scene);
}
