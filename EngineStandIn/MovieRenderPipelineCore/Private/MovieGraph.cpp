// The Movie Render Graph model: graphs, nodes, pins and edges, and the recursive graph copy.
#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphEdge.h"
#include "Graph/MovieGraphNode.h"
#include "Graph/MovieGraphPin.h"
#include "Graph/Nodes/MovieGraphDeferredPassNode.h"
#include "Graph/Nodes/MovieGraphGlobalOutputSettingNode.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "Graph/Nodes/MovieGraphInputNode.h"
#include "Graph/Nodes/MovieGraphOutputNode.h"
#include "Graph/Nodes/MovieGraphRenderLayerNode.h"
#include "Graph/Nodes/MovieGraphSubgraphNode.h"
#include "StandIn/StandInMovieGraph.h"

FName UMovieGraphNode::GlobalsPinName(TEXT("Globals"));
FString UMovieGraphNode::GlobalsPinNameString(TEXT("Globals"));

UMovieGraphPin::UMovieGraphPin(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphEdge::UMovieGraphEdge(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphNode::UMovieGraphNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphSettingNode::UMovieGraphSettingNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphInputNode::UMovieGraphInputNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphOutputNode::UMovieGraphOutputNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphSubgraphNode::UMovieGraphSubgraphNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

void UMovieGraphSubgraphNode::SetSubGraphAsset(const TSoftObjectPtr<UMovieGraphConfig>& InSubgraphAsset)
{
	SubgraphAsset = InSubgraphAsset;
}

UMovieGraphConfig* UMovieGraphSubgraphNode::GetSubgraphAsset() const
{
	return SubgraphAsset.LoadSynchronous();
}

UMovieGraphConfig* StandInMovieGraph::GetSubgraphAsset(const UMovieGraphSubgraphNode* Node)
{
	return Node->GetSubgraphAsset();
}

void StandInMovieGraph::SetSubGraphAsset(UMovieGraphSubgraphNode* Node, UMovieGraphConfig* Graph)
{
	Node->SetSubGraphAsset(Graph);
}

UMovieGraphPin* StandInMovieGraph::GetFirstConnectedPin(const UMovieGraphPin* Pin)
{
	return Pin->GetFirstConnectedPin();
}

TArray<UMovieGraphPin*> StandInMovieGraph::GetAllConnectedPins(const UMovieGraphPin* Pin)
{
	return Pin->GetAllConnectedPins();
}

UMovieGraphOutput* StandInMovieGraph::AddOutput(UMovieGraphConfig* Graph)
{
	return Graph->AddOutput();
}

TArray<UMovieGraphOutput*> StandInMovieGraph::GetOutputs(const UMovieGraphConfig* Graph)
{
	return Graph->GetOutputs();
}

bool StandInMovieGraph::AddLabeledEdge(UMovieGraphConfig* Graph, UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel)
{
	return Graph->AddLabeledEdge(FromNode, FromPinLabel, ToNode, ToPinLabel);
}
UMovieGraphOutput::UMovieGraphOutput(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphRenderLayerNode::UMovieGraphRenderLayerNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphDeferredRenderPassNode::UMovieGraphDeferredRenderPassNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphImageSequenceOutputNode::UMovieGraphImageSequenceOutputNode(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphImageSequenceOutputNode_PNG::UMovieGraphImageSequenceOutputNode_PNG(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphImageSequenceOutputNode_JPG::UMovieGraphImageSequenceOutputNode_JPG(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}
UMovieGraphImageSequenceOutputNode_EXR::UMovieGraphImageSequenceOutputNode_EXR(const FObjectInitializer& ObjectInitializer) : Super(ObjectInitializer) {}

const FString UMovieGraphDeferredRenderPassNode::RendererName(TEXT("Deferred"));

UMovieGraphGlobalOutputSettingNode::UMovieGraphGlobalOutputSettingNode(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
	, bOverride_OutputDirectory(false)
{
}

// Pins and edges

bool UMovieGraphPin::IsInputPin() const
{
	return Node && Node->GetInputPins().Contains(this);
}

bool UMovieGraphPin::IsOutputPin() const
{
	return Node && Node->GetOutputPins().Contains(this);
}

bool UMovieGraphPin::AddEdgeTo(UMovieGraphPin* OtherPin)
{
	if (!OtherPin || OtherPin == this || !Node || OtherPin->Node == Node || IsInputPin() == OtherPin->IsInputPin())
	{
		return false;
	}
	UMovieGraphPin* Input = IsInputPin() ? this : OtherPin;
	UMovieGraphPin* Output = IsInputPin() ? OtherPin : this;
	if (Properties.bIsBranch || OtherPin->Properties.bIsBranch)
	{
		BreakAllEdges();
		OtherPin->BreakAllEdges();
	}
	UMovieGraphEdge* Edge = NewObject<UMovieGraphEdge>(Output);
	Edge->InputPin = Input;
	Edge->OutputPin = Output;
	Edges.Add(Edge);
	OtherPin->Edges.Add(Edge);
	return true;
}

bool UMovieGraphPin::BreakEdgeTo(UMovieGraphPin* OtherPin)
{
	for (int32 Index = 0; Index < Edges.Num(); ++Index)
	{
		UMovieGraphEdge* Edge = Edges[Index];
		if (Edge && Edge->GetOtherPin(this) == OtherPin)
		{
			Edges.RemoveAt(Index);
			if (OtherPin)
			{
				OtherPin->Edges.Remove(Edge);
			}
			return true;
		}
	}
	return false;
}

void UMovieGraphPin::BreakAllEdges()
{
	while (Edges.Num() > 0)
	{
		UMovieGraphEdge* Edge = Edges.Last();
		UMovieGraphPin* Other = Edge ? Edge->GetOtherPin(this) : nullptr;
		Edges.Pop();
		if (Other)
		{
			Other->Edges.Remove(Edge);
		}
	}
}

UMovieGraphPin* UMovieGraphPin::GetFirstConnectedPin(const bool bFollowRerouteConnections) const
{
	for (const TObjectPtr<UMovieGraphEdge>& Edge : Edges)
	{
		if (Edge)
		{
			return Edge->GetOtherPin(this);
		}
	}
	return nullptr;
}

TArray<UMovieGraphPin*> UMovieGraphPin::GetAllConnectedPins() const
{
	TArray<UMovieGraphPin*> Pins;
	for (const TObjectPtr<UMovieGraphEdge>& Edge : Edges)
	{
		if (UMovieGraphPin* Other = Edge ? Edge->GetOtherPin(this) : nullptr)
		{
			Pins.Add(Other);
		}
	}
	return Pins;
}

TArray<UMovieGraphNode*> UMovieGraphPin::GetConnectedNodes() const
{
	TArray<UMovieGraphNode*> Nodes;
	for (UMovieGraphPin* Other : GetAllConnectedPins())
	{
		if (Other->Node)
		{
			Nodes.AddUnique(Other->Node);
		}
	}
	return Nodes;
}

// Nodes

namespace
{
	void MatchPins(UMovieGraphNode* Node, TArray<TObjectPtr<UMovieGraphPin>>& Pins, const TArray<FMovieGraphPinProperties>& Wanted)
	{
		TArray<TObjectPtr<UMovieGraphPin>> Kept;
		for (const FMovieGraphPinProperties& Properties : Wanted)
		{
			TObjectPtr<UMovieGraphPin>* Existing = Pins.FindByPredicate([&Properties](const TObjectPtr<UMovieGraphPin>& Pin) { return Pin && Pin->Properties.Label == Properties.Label; });
			UMovieGraphPin* Pin = Existing ? Existing->Get() : NewObject<UMovieGraphPin>(Node);
			Pin->Node = Node;
			Pin->Properties = Properties;
			Kept.Add(Pin);
		}
		for (const TObjectPtr<UMovieGraphPin>& Pin : Pins)
		{
			if (Pin && !Kept.Contains(Pin))
			{
				Pin->BreakAllEdges();
			}
		}
		Pins = MoveTemp(Kept);
	}

	UMovieGraphPin* FindPin(const TArray<TObjectPtr<UMovieGraphPin>>& Pins, const FName& Label)
	{
		for (const TObjectPtr<UMovieGraphPin>& Pin : Pins)
		{
			if (Pin && Pin->Properties.Label == Label)
			{
				return Pin;
			}
		}
		return nullptr;
	}
}

void UMovieGraphNode::UpdatePins()
{
	MatchPins(this, InputPins, GetInputPinProperties());
	MatchPins(this, OutputPins, GetOutputPinProperties());
}

UMovieGraphPin* UMovieGraphNode::GetInputPin(const FName& InPinLabel, const EMovieGraphPinQueryRequirement PinRequirement) const
{
	return PinRequirement == EMovieGraphPinQueryRequirement::Dynamic ? nullptr : FindPin(InputPins, InPinLabel);
}

UMovieGraphPin* UMovieGraphNode::GetOutputPin(const FName& InPinLabel) const
{
	return FindPin(OutputPins, InPinLabel);
}

UMovieGraphConfig* UMovieGraphNode::GetGraph() const
{
	return GetTypedOuter<UMovieGraphConfig>();
}

TArray<FMovieGraphPinProperties> UMovieGraphInputNode::GetOutputPinProperties() const
{
	return {FMovieGraphPinProperties::MakeBranchProperties(GlobalsPinName)};
}

TArray<FMovieGraphPinProperties> UMovieGraphOutputNode::GetInputPinProperties() const
{
	TArray<FMovieGraphPinProperties> Properties;
	if (const UMovieGraphConfig* Graph = GetGraph())
	{
		for (const UMovieGraphOutput* Output : Graph->GetOutputs())
		{
			Properties.Add(FMovieGraphPinProperties::MakeBranchProperties(FName(*Output->GetMemberName())));
		}
	}
	return Properties;
}

TArray<FMovieGraphPinProperties> UMovieGraphSubgraphNode::GetInputPinProperties() const
{
	return {FMovieGraphPinProperties::MakeBranchProperties(GlobalsPinName)};
}

TArray<FMovieGraphPinProperties> UMovieGraphSubgraphNode::GetOutputPinProperties() const
{
	return {FMovieGraphPinProperties::MakeBranchProperties(GlobalsPinName)};
}

// Graphs

bool UMovieGraphOutput::SetMemberName(const FString& InNewName)
{
	UMovieGraphConfig* Graph = GetTypedOuter<UMovieGraphConfig>();
	if (InNewName.IsEmpty() || !Graph)
	{
		return false;
	}
	for (const UMovieGraphOutput* Other : Graph->GetOutputs())
	{
		if (Other != this && Other->Name.Equals(InNewName, ESearchCase::IgnoreCase))
		{
			return false;
		}
	}
	UMovieGraphNode* OutputNode = Graph->GetOutputNode();
	UMovieGraphPin* Pin = OutputNode ? OutputNode->GetInputPin(FName(*Name)) : nullptr;
	Name = InNewName;
	if (Pin)
	{
		Pin->Properties.Label = FName(*Name);
	}
	return true;
}

void UMovieGraphConfig::PostInitProperties()
{
	Super::PostInitProperties();
	if (HasAnyFlags(RF_ClassDefaultObject) || InputNode)
	{
		return;
	}
	// Fixed names, so that a copy of the graph finds these nodes as the ones it copies into.
	UMovieGraphOutput* Globals = NewObject<UMovieGraphOutput>(this, TEXT("GlobalsOutput"));
	Globals->Name = UMovieGraphNode::GlobalsPinNameString;
	Outputs.Add(Globals);
	InputNode = NewObject<UMovieGraphInputNode>(this, TEXT("InputNode"));
	OutputNode = NewObject<UMovieGraphOutputNode>(this, TEXT("OutputNode"));
	InputNode->UpdatePins();
	OutputNode->UpdatePins();
}

UMovieGraphNode* UMovieGraphConfig::ConstructNodeOfClass(UClass* NodeClass)
{
	if (!NodeClass || !NodeClass->IsChildOf(UMovieGraphNode::StaticClass()) || NodeClass->HasAnyClassFlags(CLASS_Abstract))
	{
		return nullptr;
	}
	UMovieGraphNode* Node = NewObject<UMovieGraphNode>(this, NodeClass);
	Node->UpdatePins();
	AllNodes.Add(Node);
	return Node;
}

bool UMovieGraphConfig::AddLabeledEdge(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel)
{
	const auto InGraph = [this](const UMovieGraphNode* Node)
	{
		return Node && (Node == InputNode || Node == OutputNode || AllNodes.Contains(Node));
	};
	if (!InGraph(FromNode) || !InGraph(ToNode))
	{
		return false;
	}
	UMovieGraphPin* From = FromNode->GetOutputPin(FromPinLabel);
	UMovieGraphPin* To = ToNode->GetInputPin(ToPinLabel);
	return From && To && From->AddEdgeTo(To);
}

bool UMovieGraphConfig::RemoveLabeledEdge(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel)
{
	UMovieGraphPin* From = FromNode ? FromNode->GetOutputPin(FromPinLabel) : nullptr;
	UMovieGraphPin* To = ToNode ? ToNode->GetInputPin(ToPinLabel) : nullptr;
	return From && To && From->BreakEdgeTo(To);
}

UMovieGraphOutput* UMovieGraphConfig::AddOutput()
{
	FString Name = TEXT("Output");
	for (int32 Number = 1; Outputs.ContainsByPredicate([&Name](const TObjectPtr<UMovieGraphOutput>& Output) { return Output && Output->Name.Equals(Name, ESearchCase::IgnoreCase); }); ++Number)
	{
		Name = FString::Printf(TEXT("Output %d"), Number);
	}
	UMovieGraphOutput* Output = NewObject<UMovieGraphOutput>(this);
	Output->Name = Name;
	Outputs.Add(Output);
	if (OutputNode)
	{
		OutputNode->UpdatePins();
	}
	return Output;
}

TArray<UMovieGraphOutput*> UMovieGraphConfig::GetOutputs() const
{
	TArray<UMovieGraphOutput*> Result;
	for (const TObjectPtr<UMovieGraphOutput>& Output : Outputs)
	{
		if (Output)
		{
			Result.Add(Output);
		}
	}
	return Result;
}
