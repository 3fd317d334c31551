// One row of the object-id preview: an object decision of a rendered frame, as the capture hands it over.
#pragma once

#include "CoreMinimal.h"
#include "ObjectIds/ZizevaIdCandidate.h"
#include "ObjectIds/ZizevaObjectRules.h"

/** One object decision of a rendered frame: one row of the panel's object list. */
struct FZizevaPreviewObject
{
	/** Actor label, group name, folder leaf or environment name. */
	FString Label;
	/** Object path of the actor it stands for. */
	FString Path;
	/** Object paths of the member actors of a group; empty for a single actor. */
	TArray<FString> MemberPaths;
	/** Share of the frame its pixels fill, 0..1. */
	float ScreenShare = 0.f;
	/** Share of the frame its bounds can cover, 0..1. */
	float BoundsShare = 0.f;
	/** 1..254 own, 255 shared, 0 none. */
	int32 ObjectId = 0;
	EZizevaIdReason Reason = EZizevaIdReason::NotMeasured;
	/** What decided its id; None when not recorded (see EffectiveSource). */
	EZizevaIdSource DecidedBy = EZizevaIdSource::None;
	/** The matching project rule, -1 when none. */
	int32 RuleIndex = INDEX_NONE;
	/** The deciding actor tag; none when none. */
	FName Tag;
	/** Depth of its visible pixels, cm; unknown when nothing was measured. */
	float Depth = 0.f;
	/** Depth is the nearest point of its bounds, as no pixel of it shows. */
	bool bDepthFromBounds = false;
	/** An Always actor or a subject. */
	bool bPriority = false;
	/** It writes no custom depth; its id comes from a depth match. */
	bool bDepthMatch = false;
};
