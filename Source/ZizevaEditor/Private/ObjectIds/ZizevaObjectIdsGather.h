// The gathering of a capture's objects: which actors can show through the capture camera, what the object
// rules make of each of them (an object of its own, a member of a group object, a part folded into a
// subject, or never an id), the id candidates with their projected shapes, and the lines of the scene's
// content hash. Game thread; the caller owns the result, which points into the world as it stands.
#pragma once

#include "Camera/CameraTypes.h"
#include "ConvexVolume.h"
#include "CoreMinimal.h"
#include "Math/Box2D.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ObjectIds/ZizevaIdCandidate.h"
#include "ObjectPreview/ZizevaPreviewObject.h"
#include "ObjectIds/ZizevaObjectRules.h"

class AActor;
class UObject;
class UPrimitiveComponent;
class UWorld;

/** What a capture hands the gathering besides the world and the view. */
struct FZizevaGatherOptions
{
	/** The project's object rules, in order. */
	TArrayView<const FZizevaObjectRule> Rules;
	/** The outliner folder depth at which actors group; 0 turns folder groups off. */
	int32 GroupFolderDepth = 0;
	/** The actors the focused sequence binds; may be null. Only membership is tested. */
	const TSet<AActor*>* SubjectActors = nullptr;
};

/** One listed object: an actor, or a group of actors that share one id. */
struct FZizevaIdObject
{
	/** The final object id; set by the capture after the id passes. */
	int32 Id = 0;
	/** The actor's object path; for a group, the member path that sorts first ignoring case. */
	FString Path;
	/** The actor label; for a group, the group name. */
	FString Label;
	/** The actor's class name; "Group" for a group, the environment name for an environment group. */
	FString ClassName;
	/** The outliner folder path (of the first member for a group). */
	FString Folder;
	/** The mesh asset path of a single actor; empty for a group. */
	FString Asset;
	/** The package of the level that holds the actor; empty for the persistent level. */
	FString Sublevel;
	/** The share of the frame it fills; set by the capture. */
	float Coverage = 0.f;
	/** The projection of the union of its primitives' bounds, 0..1 of the output frame. */
	bool bHasBox = false;
	FBox2D Box;
	/** The union of its shapes in 0..1 of the output frame. */
	bool bHasBounds = false;
	FBox2D Bounds;
	/** The id of the object it hangs under; set by the capture. */
	int32 ParentId = 0;
	/** Which way a subject faces relative to the camera, degrees (see FacingAngle). */
	bool bHasFacing = false;
	float Yaw = 0.f;
};

/** One actor line of the scene's content hash. */
struct FZizevaObjectIdResult
{
	FString Path;
	FString ClassName;
	/** The root component's world placement; zero without a root. */
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	FVector Scale = FVector::OneVector;
	/** The mesh asset of its drawn primitives. */
	FString Asset;
	/** The materials of its drawn primitives, primitive by primitive and slot by slot, empty slots skipped. */
	TArray<FString> Materials;
};

/** One light line of the scene's content hash. */
struct FZizevaHashLight
{
	FString Path;
	FString ClassName;
	FVector Location = FVector::ZeroVector;
	FRotator Rotation = FRotator::ZeroRotator;
	/** 0 without a light component. */
	float Intensity = 0.f;
	/** White without a light component. */
	FLinearColor Color = FLinearColor::White;
};

/** What the gathering hands to the rest of a capture. Objects, ObjectPrimitives, Candidates, Decisions,
 *  ObjectActors, MemberPaths and ParentIndices are parallel: index i of each describes object i. */
struct FZizevaGatherResult
{
	FVector ViewLocation = FVector::ZeroVector;
	FRotator ViewRotation = FRotator::ZeroRotator;
	float ViewFov = 0.f;
	/** One line per actor in view, in actor iteration order; Never actors and folded parts included. */
	TArray<FZizevaObjectIdResult> HashActors;
	/** One line per light actor of the world, in view or not. */
	TArray<FZizevaHashLight> HashLights;
	/** Sorted by path ignoring case. */
	TArray<FZizevaIdObject> Objects;
	/** Per object: the primitives that draw its stencil (its own, its group members', its folded parts'). */
	TArray<TArray<UPrimitiveComponent*>> ObjectPrimitives;
	TArray<FZizevaIdCandidate> Candidates;
	/** Per object: the ruling of its first member. */
	TArray<FZizevaIdRuling> Decisions;
	/** Per object: its single actor; null for a group. */
	TArray<TWeakObjectPtr<AActor>> ObjectActors;
	/** Per object: a group's member paths, sorted ignoring case; empty for a single actor. */
	TArray<TArray<FString>> MemberPaths;
	/** Per object: the index of the object its actor hangs under; -1 for none. */
	TArray<int32> ParentIndices;
	/** The drawn primitives of the Never actors in view: they draw stencil 0 and still hide what is behind. */
	TArray<UPrimitiveComponent*> NeverComponents;
	/** One explanation row per Never actor in view. */
	TArray<FZizevaPreviewObject> NeverRows;

	/** Logs each measured subject that drew far less than its prior share, with the state of its primitives. */
	void LogUnderdrawnSubjects() const;
};

namespace ZizevaObjectIds
{
	/**
	 * Gathers the actors the view can show and builds their objects and candidates (no ids yet). Appends to
	 * the result's arrays; a null world leaves the result untouched.
	 */
	void GatherAndAssign(UWorld* World, const FMinimalViewInfo& View, float AspectRatio, const FZizevaCaptureLayout& Layout, const FZizevaGatherOptions& Options, FZizevaGatherResult& Result);

	/** The frustum planes of a perspective camera at the view (also for an orthographic view); an aspect of
	 *  0 or less reads as 16:9. */
	FConvexVolume ViewFrustum(const FMinimalViewInfo& View, float AspectRatio);

	/** A subject actor that the sequence binds, a pawn or an actor drawing a skinned mesh. */
	bool IsSubject(const AActor* Actor, TArrayView<UPrimitiveComponent* const> Primitives, const TSet<AActor*>* SubjectActors);

	/** A pawn, or an actor drawing a skinned mesh; such an actor never folds into another. */
	bool IsPawnOrSkinned(const AActor* Actor, TArrayView<UPrimitiveComponent* const> Primitives);

	/** The path of the first static or skeletal mesh asset the primitives draw; empty for none. */
	FString AssetPathOf(TArrayView<UPrimitiveComponent* const> Primitives);

	/** The name of the object's outermost package; empty for null. */
	FString PackageNameOf(const UObject* Object);

	/** The horizontal angle (degrees) between where something faces and the direction to the camera: 0
	 *  faces the camera, positive turned to its own right, ±180 its back. False, with Yaw 0, for a zero
	 *  direction or one more than 70° up or down. */
	bool FacingAngle(const FVector& Forward, const FVector& ToCamera, float& Yaw);
}
