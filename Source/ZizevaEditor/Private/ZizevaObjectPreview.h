// The object-id preview: one row per object decision of a rendered frame, explaining which actor received
// which id and why.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaIdCandidate.h"
#include "ZizevaObjectRules.h"

/** One object decision of a rendered frame, one row of the preview's object list. */
struct FZizevaPreviewObject
{
	/** Actor label, group name, folder leaf or environment name. */
	FString Label;
	/** The object path of the actor the row stands for. */
	FString Path;
	/** The member actors' paths when the object groups several actors; empty for a single actor. */
	TArray<FString> MemberPaths;
	/** The share of the frame the object's pixels fill, 0..1. */
	float ScreenShare = 0.f;
	/** The share of the frame its bounds can cover, 0..1. */
	float BoundsShare = 0.f;
	/** 1..254 own, 255 shared, 0 none. */
	int32 ObjectId = 0;
	EZizevaIdReason Reason = EZizevaIdReason::NotMeasured;
	/** What decided its id; None when not recorded. */
	EZizevaIdSource DecidedBy = EZizevaIdSource::None;
	/** The matching project rule, -1 when none. */
	int32 RuleIndex = INDEX_NONE;
	/** The deciding actor tag, none when none. */
	FName Tag;
	/** cm; unknown when nothing was measured. */
	float Depth = 0.f;
	/** The depth is the nearest point of its bounds because no pixel of it shows. */
	bool bDepthFromBounds = false;
	/** An Always actor or a subject: it should get an id ahead of larger props. */
	bool bPriority = false;
	/** It writes no custom depth; its id comes from a depth match. */
	bool bDepthMatch = false;
};
