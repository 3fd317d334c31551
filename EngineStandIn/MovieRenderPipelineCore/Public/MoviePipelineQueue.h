// The Movie Render Queue: a queue of jobs, each a map, a sequence, an author and a configuration.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "Graph/MovieGraphConfig.h"
#include "UObject/SoftObjectPath.h"
#include "MoviePipelineQueue.generated.h"

class UMoviePipelinePrimaryConfig;

UCLASS()
class MOVIERENDERPIPELINECORE_API UMoviePipelineExecutorJob : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineExecutorJob(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	void SetSequence(FSoftObjectPath InSequence) { Sequence = InSequence; }
	/** The job's configuration, made with the job. */
	UMoviePipelinePrimaryConfig* GetConfiguration() const { return Configuration; }

	/** Renders the job through the graph instead of its configuration. The stand-in's graphs have no
	 *  variables, so there are no variable assignments to update. */
	void SetGraphPreset(const UMovieGraphConfig* InGraphPreset, bool bUpdateVariableAssignments = true) { GraphPreset = const_cast<UMovieGraphConfig*>(InGraphPreset); }
	/** The graph the job renders with; null for a job rendered by its configuration. */
	UMovieGraphConfig* GetGraphPreset() const { return GraphPreset; }

	FString JobName;
	FSoftObjectPath Map;
	FString Author;
	FSoftObjectPath Sequence;

private:
	friend class UMoviePipelineQueue;

	UPROPERTY()
	TObjectPtr<UMoviePipelinePrimaryConfig> Configuration;

	UPROPERTY()
	TObjectPtr<UMovieGraphConfig> GraphPreset;
};

/** A MinimalAPI class, as in the engine: other modules link its type; its functions are UFUNCTIONs, which
 *  ProcessEvent reaches. */
UCLASS(MinimalAPI, BlueprintType)
class UMoviePipelineQueue : public UObject
{
	GENERATED_BODY()

public:
	UMoviePipelineQueue(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** A new job of the class (the queue is its outer) with an empty configuration, appended. */
	UFUNCTION(BlueprintCallable, Category = "Movie Render Pipeline|Queue")
	UMoviePipelineExecutorJob* AllocateNewJob(TSubclassOf<UMoviePipelineExecutorJob> InJobType);
	UFUNCTION(BlueprintPure, Category = "Movie Render Pipeline|Queue")
	TArray<UMoviePipelineExecutorJob*> GetJobs() const;

private:
	UPROPERTY()
	TArray<TObjectPtr<UMoviePipelineExecutorJob>> Jobs;
};
