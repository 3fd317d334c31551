// UStreamableRenderAsset: a render asset whose detail streams in; registered with the streaming manager it has
// a streaming index.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "StreamableRenderAsset.generated.h"

UCLASS(abstract)
class ENGINE_API UStreamableRenderAsset : public UObject
{
	GENERATED_BODY()

public:
	UStreamableRenderAsset(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Its resource is still being made or its detail is still streaming. */
	bool HasPendingInitOrStreaming(bool bWaitForLODTransition = false) const { return bPendingStreaming; }

	/** The streaming manager's index of the asset; INDEX_NONE when it does not manage it. */
	int32 StreamingIndex = INDEX_NONE;
	/** The stand-in's answer of HasPendingInitOrStreaming, set by tests. */
	bool bPendingStreaming = false;
};
