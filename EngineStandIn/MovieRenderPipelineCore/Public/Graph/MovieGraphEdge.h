// UMovieGraphEdge: a connection from a node's output pin to another node's input pin.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MovieGraphEdge.generated.h"

class UMovieGraphPin;

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphEdge : public UObject
{
	GENERATED_BODY()

public:
	UMovieGraphEdge(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The pin at the other end from the given one. */
	UMovieGraphPin* GetOtherPin(const UMovieGraphPin* InFirstPin) const { return InFirstPin == InputPin ? OutputPin.Get() : InputPin.Get(); }

	/** The input pin the edge ends at. */
	UPROPERTY()
	TObjectPtr<UMovieGraphPin> InputPin;

	/** The output pin the edge starts from. */
	UPROPERTY()
	TObjectPtr<UMovieGraphPin> OutputPin;
};
