// UMovieGraphNode: a node of a Movie Render Graph. Its pins follow its pin properties; a setting node passes
// a branch through from its unlabelled input to its unlabelled output.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphPin.h"
#include "UObject/Object.h"
#include "MovieGraphNode.generated.h"

class UMovieGraphConfig;

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMovieGraphNode : public UObject
{
	GENERATED_BODY()

public:
	UMovieGraphNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The branch that carries the settings every render layer shares. */
	static FName GlobalsPinName;
	static FString GlobalsPinNameString;

	virtual TArray<FMovieGraphPinProperties> GetInputPinProperties() const { return {}; }
	virtual TArray<FMovieGraphPinProperties> GetOutputPinProperties() const { return {}; }

	/** Makes the pins match the pin properties: pins whose label is still wanted keep their edges, pins no
	 *  longer wanted lose them. */
	void UpdatePins();

	const TArray<TObjectPtr<UMovieGraphPin>>& GetInputPins() const { return InputPins; }
	const TArray<TObjectPtr<UMovieGraphPin>>& GetOutputPins() const { return OutputPins; }
	/** The input pin of that label. The headless graph's nodes have only built-in pins. */
	UMovieGraphPin* GetInputPin(const FName& InPinLabel, const EMovieGraphPinQueryRequirement PinRequirement = EMovieGraphPinQueryRequirement::BuiltInOrDynamic) const;
	UMovieGraphPin* GetOutputPin(const FName& InPinLabel = NAME_None) const;

	/** The graph the node is in. */
	UMovieGraphConfig* GetGraph() const;

protected:
	UPROPERTY()
	TArray<TObjectPtr<UMovieGraphPin>> InputPins;

	UPROPERTY()
	TArray<TObjectPtr<UMovieGraphPin>> OutputPins;
};

/** A node that sets something on the branch it sits on. */
UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMovieGraphSettingNode : public UMovieGraphNode
{
	GENERATED_BODY()

public:
	UMovieGraphSettingNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual TArray<FMovieGraphPinProperties> GetInputPinProperties() const override { return {FMovieGraphPinProperties::MakeBranchProperties()}; }
	virtual TArray<FMovieGraphPinProperties> GetOutputPinProperties() const override { return {FMovieGraphPinProperties::MakeBranchProperties()}; }
};
