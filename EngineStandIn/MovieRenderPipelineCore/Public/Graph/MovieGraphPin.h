// UMovieGraphPin: an input or output of a Movie Render Graph node, with the edges that join it to other pins.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MovieGraphPin.generated.h"

class UMovieGraphEdge;
class UMovieGraphNode;

/** Which pins a search for a pin on a node may find. */
UENUM(BlueprintType)
enum class EMovieGraphPinQueryRequirement : uint8
{
	/** Only a pin the node always has. */
	BuiltIn,
	/** Only a pin that may not always exist on the node. */
	Dynamic,
	/** Either kind. */
	BuiltInOrDynamic
};

/** What a pin is: its label (none for a node's unlabelled pin) and whether it carries a branch. */
USTRUCT(BlueprintType)
struct MOVIERENDERPIPELINECORE_API FMovieGraphPinProperties
{
	GENERATED_BODY()

	FMovieGraphPinProperties() = default;
	FMovieGraphPinProperties(const FName& InLabel, bool bInIsBranch) : Label(InLabel), bIsBranch(bInIsBranch) {}

	static FMovieGraphPinProperties MakeBranchProperties(const FName& InLabel = NAME_None) { return FMovieGraphPinProperties(InLabel, true); }

	UPROPERTY()
	FName Label;

	UPROPERTY()
	bool bIsBranch = true;
};

/** A MinimalAPI class, as in the engine: other modules link its type; the plugin reads its connections through
 *  the UFUNCTION GetAllConnectedPins, which ProcessEvent reaches. */
UCLASS(MinimalAPI)
class UMovieGraphPin : public UObject
{
	GENERATED_BODY()

public:
	UMovieGraphPin(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Joins this pin to the other (one an input, the other an output). A branch pin holds one edge, so
	 *  the edges either pin had are broken first. False for pins of the same direction or of one node. */
	bool AddEdgeTo(UMovieGraphPin* OtherPin);
	/** Breaks the edge to the other pin; false when there is none. */
	bool BreakEdgeTo(UMovieGraphPin* OtherPin);
	void BreakAllEdges();

	bool IsConnected() const { return Edges.Num() > 0; }
	bool IsInputPin() const;
	bool IsOutputPin() const;
	/** The pin at the other end of the first edge; null when unconnected. */
	UFUNCTION(BlueprintCallable, Category = "Movie Graph")
	UMovieGraphPin* GetFirstConnectedPin(const bool bFollowRerouteConnections = false) const;
	UFUNCTION(BlueprintCallable, Category = "Movie Graph")
	TArray<UMovieGraphPin*> GetAllConnectedPins() const;
	UFUNCTION(BlueprintCallable, Category = "Movie Graph")
	TArray<UMovieGraphNode*> GetConnectedNodes() const;

	UPROPERTY()
	FMovieGraphPinProperties Properties;

	/** The node the pin belongs to. */
	UPROPERTY()
	TObjectPtr<UMovieGraphNode> Node;

	UPROPERTY()
	TArray<TObjectPtr<UMovieGraphEdge>> Edges;
};
