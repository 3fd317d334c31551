// UMovieGraphConfig: a Movie Render Graph, the node graph that describes a render instead of a settings list.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MovieGraphConfig.generated.h"

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphConfig : public UObject
{
	GENERATED_BODY()

public:
	UMovieGraphConfig(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
