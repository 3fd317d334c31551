// One object of a frame that competes for an own object id: an actor, or a group of actors sharing one id.
// The gathering fills its path, kind and shapes; the measurement passes, the depth match and the packing
// fill in the rest.
#pragma once

#include "CoreMinimal.h"
#include "Math/Box2D.h"

/** The kind of a candidate, which sets its priority class. */
enum class EZizevaIdKind : uint8
{
	/** A tag or a rule asks for an id. */
	Always = 0,
	/** The sequence binds it, or it is a pawn or draws a skinned mesh. */
	Subject = 1,
	Automatic = 2,
};

/** Why an object has or lacks an own id. */
enum class EZizevaIdReason : uint8
{
	Always = 0,
	Never = 1,
	Subject = 2,
	/** Its measured share earned the id. */
	Measured = 3,
	Group = 4,
	/** Its share is under the minimum listed share. */
	BelowMin = 5,
	/** It shows, but the own ids ran out. */
	Shared = 6,
	/** No measurement reached it. */
	NotMeasured = 7,
	/** Measured, and no pixel of it shows. */
	NoPixels = 8,
};

/** Where one primitive of a candidate can show, and how deep. */
struct FZizevaIdShape
{
	/** In 0..1 of the capture layout's read rect, y down. */
	FBox2D Box;
	/** Depth range along the view axis, cm. */
	float NearDepth = 0.f;
	float FarDepth = 0.f;
};

struct FZizevaIdCandidate
{
	/** The object's path; the last tie-break of every ordering, compared ignoring case. */
	FString Path;
	EZizevaIdKind Kind = EZizevaIdKind::Automatic;
	/** The candidate stands for a group of actors. */
	bool bGroup = false;
	TArray<FZizevaIdShape> Shapes;
	/** The share of the frame it can cover, estimated before any measurement (0..1). */
	float PriorShare = 0.f;
	/** A measurement pass drew it, or a depth match measured it. */
	bool bMeasured = false;
	int32 Pixels = 0;
	/** Pixels divided by the pixel count of the measured stencil map. */
	float Share = 0.f;
	/** Its pixels came from a depth match. */
	bool bDepthMatched = false;
	/** 1..254 an own id, 255 the shared id, 0 none yet. */
	int32 ObjectId = 0;
	EZizevaIdReason Reason = EZizevaIdReason::NotMeasured;
};
