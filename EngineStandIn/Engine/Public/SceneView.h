// FSceneViewFamily and FSceneView: the views of one render, as scene view extensions see them while the
// renderer sets them up.
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector4.h"
#include "ShowFlags.h"

class FSceneViewFamily
{
public:
	explicit FSceneViewFamily(const FEngineShowFlags& InEngineShowFlags)
		: EngineShowFlags(InEngineShowFlags)
	{
	}

	FEngineShowFlags EngineShowFlags;
};

class ENGINE_API FSceneView
{
public:
	/** A view of the family; with the family's lighting-only override on, every surface takes the engine's
	 *  lighting-only brightness as its diffuse colour and loses its specular. */
	explicit FSceneView(const FSceneViewFamily* InFamily);

	const FSceneViewFamily* Family;
	/** rgb replaces the diffuse colour of every surface when a is 0; (0, 0, 0, 1) leaves it. */
	FVector4f DiffuseOverrideParameter = FVector4f(0.0f, 0.0f, 0.0f, 1.0f);
	FVector4f SpecularOverrideParameter = FVector4f(0.0f, 0.0f, 0.0f, 1.0f);
};
