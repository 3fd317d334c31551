// Engine-wide enums of worlds and attachment, and the directory path of settings.
#pragma once

#include "CoreMinimal.h"
#include "EngineTypes.generated.h"

namespace EWorldType
{
	enum Type
	{
		None,
		/** A game world (standalone game). */
		Game,
		/** The world being edited. */
		Editor,
		/** A Play In Editor world. */
		PIE,
		EditorPreview,
		GamePreview,
		GameRPC,
		Inactive,
	};
}

/** Whether moving a component teleports its physics body. The headless engine simulates no physics. */
UENUM()
enum class ETeleportType : uint8
{
	/** The body moves (velocity follows the move, collisions along the way happen). */
	None,
	/** The body jumps there, keeping its velocity. */
	TeleportPhysics,
	/** The body jumps there and its physics state starts over. */
	ResetPhysics,
};

/** How an attached component's transform follows its new parent, per part. */
enum class EAttachmentRule : uint8
{
	/** The relative transform stays; the world transform moves with the parent. */
	KeepRelative,
	/** The world transform stays; the relative transform is worked out from the parent. */
	KeepWorld,
	/** The component goes to the parent (relative identity). */
	SnapToTarget,
};

struct ENGINE_API FAttachmentTransformRules
{
	static FAttachmentTransformRules KeepRelativeTransform;
	static FAttachmentTransformRules KeepWorldTransform;
	static FAttachmentTransformRules SnapToTargetNotIncludingScale;
	static FAttachmentTransformRules SnapToTargetIncludingScale;

	FAttachmentTransformRules(EAttachmentRule InRule, bool bInWeldSimulatedBodies)
		: LocationRule(InRule)
		, RotationRule(InRule)
		, ScaleRule(InRule)
		, bWeldSimulatedBodies(bInWeldSimulatedBodies)
	{
	}

	FAttachmentTransformRules(EAttachmentRule InLocationRule, EAttachmentRule InRotationRule, EAttachmentRule InScaleRule, bool bInWeldSimulatedBodies)
		: LocationRule(InLocationRule)
		, RotationRule(InRotationRule)
		, ScaleRule(InScaleRule)
		, bWeldSimulatedBodies(bInWeldSimulatedBodies)
	{
	}

	EAttachmentRule LocationRule;
	EAttachmentRule RotationRule;
	EAttachmentRule ScaleRule;
	bool bWeldSimulatedBodies;
};

enum class EDetachmentRule : uint8
{
	KeepRelative,
	KeepWorld,
};

struct ENGINE_API FDetachmentTransformRules
{
	static FDetachmentTransformRules KeepRelativeTransform;
	static FDetachmentTransformRules KeepWorldTransform;

	FDetachmentTransformRules(EDetachmentRule InRule, bool bInCallModify)
		: LocationRule(InRule)
		, RotationRule(InRule)
		, ScaleRule(InRule)
		, bCallModify(bInCallModify)
	{
	}

	EDetachmentRule LocationRule;
	EDetachmentRule RotationRule;
	EDetachmentRule ScaleRule;
	bool bCallModify;
};

/** A folder chosen in a setting. */
USTRUCT()
struct FDirectoryPath
{
	GENERATED_BODY()

	UPROPERTY()
	FString Path;
};
