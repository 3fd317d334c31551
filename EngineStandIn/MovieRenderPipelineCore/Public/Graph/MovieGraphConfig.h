// UMovieGraphConfig: a Movie Render Graph, the node graph that describes a render instead of a settings list.
// A graph has an Inputs node and an Outputs node; each output branch of the graph (Globals first) is an
// input pin of the Outputs node, and the nodes joined to it upstream set up that branch.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "MovieGraphConfig.generated.h"

/** A named output branch of a graph. */
UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphOutput : public UObject
{
	GENERATED_BODY()

public:
	UMovieGraphOutput(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	FString GetMemberName() const { return Name; }
	/** Renames the branch (and the Outputs node's pin); false for an empty name or one another branch has. */
	bool SetMemberName(const FString& InNewName);

	UPROPERTY()
	FString Name;
};

/** A MinimalAPI class, as in the engine: other modules link its type; edges are added through the UFUNCTION
 *  AddLabeledEdge, which ProcessEvent reaches, and nodes made through the inline template ConstructRuntimeNode. */
UCLASS(MinimalAPI, BlueprintType)
class UMovieGraphConfig : public UObject
{
	GENERATED_BODY()

public:
	UMovieGraphConfig(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** A new graph gets its Inputs and Outputs nodes and the Globals branch. */
	virtual void PostInitProperties() override;

	UMovieGraphNode* GetInputNode() const { return InputNode; }
	UMovieGraphNode* GetOutputNode() const { return OutputNode; }

	/** A new node of the class in this graph, with its pins. */
	template <class T>
	T* ConstructRuntimeNode(TSubclassOf<UMovieGraphNode> PipelineGraphNodeClass = T::StaticClass())
	{
		return Cast<T>(ConstructNodeOfClass(PipelineGraphNodeClass));
	}

	/** Joins FromNode's output pin of that label to ToNode's input pin of that label; false when either
	 *  node is missing or not in this graph, or either pin does not exist. */
	UFUNCTION(BlueprintCallable, Category = "Movie Graph")
	bool AddLabeledEdge(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel);
	UFUNCTION(BlueprintCallable, Category = "Movie Graph")
	bool RemoveLabeledEdge(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel);

	/** A new output branch (named "Output", numbered when taken), with its pin on the Outputs node. */
	UMovieGraphOutput* AddOutput();
	TArray<UMovieGraphOutput*> GetOutputs() const;

	/** Every node of the graph but the Inputs and Outputs nodes. */
	const TArray<TObjectPtr<UMovieGraphNode>>& GetNodes() const { return AllNodes; }

private:
	// The inline template ConstructRuntimeNode calls this, which other modules link (the engine's inline body is
	// its own).
	MOVIERENDERPIPELINECORE_API UMovieGraphNode* ConstructNodeOfClass(UClass* NodeClass);

	UPROPERTY()
	TArray<TObjectPtr<UMovieGraphNode>> AllNodes;

	UPROPERTY()
	TObjectPtr<UMovieGraphNode> InputNode;

	UPROPERTY()
	TObjectPtr<UMovieGraphNode> OutputNode;

	UPROPERTY()
	TArray<TObjectPtr<UMovieGraphOutput>> Outputs;
};
