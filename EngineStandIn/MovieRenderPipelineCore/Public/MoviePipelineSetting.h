// UMoviePipelineSetting: one setting of a Movie Render Queue job configuration. A setting can be switched off,
// and knows the pipeline that renders with it once that pipeline has started.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/WeakObjectPtr.h"
#include "MoviePipelineSetting.generated.h"

class UMoviePipeline;

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMoviePipelineSetting : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineSetting(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	bool IsEnabled() const { return bEnabled; }
	void SetIsEnabled(bool bInEnabled) { bEnabled = bInEnabled; }

	/** The pipeline rendering with this setting; null before it started. */
	UMoviePipeline* GetPipeline() const { return CachedPipeline.Get(); }

	/** Called by the pipeline when it starts with the configuration that holds this setting. */
	virtual void OnMoviePipelineInitialized(UMoviePipeline* InPipeline) { CachedPipeline = InPipeline; }

private:
	bool bEnabled = true;
	TWeakObjectPtr<UMoviePipeline> CachedPipeline;
};
