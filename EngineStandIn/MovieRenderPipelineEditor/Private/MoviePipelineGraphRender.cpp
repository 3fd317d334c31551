#include "MoviePipelineGraphRender.h"

#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphPin.h"
#include "Graph/Nodes/MovieGraphDeferredPassNode.h"
#include "Graph/Nodes/MovieGraphGlobalOutputSettingNode.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "Graph/Nodes/MovieGraphRenderLayerNode.h"
#include "Graph/Nodes/MovieGraphSubgraphNode.h"
#include "StandIn/StandInMovieGraph.h"
#include "HAL/FileManager.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "MovieSceneSequence.h"

namespace
{
	/** The stand-in renders every image at this size. */
	constexpr int32 Width = 64;
	constexpr int32 Height = 36;

	/** The nodes of a branch from the Outputs node's pin upstream, nearest first; a sub-graph node adds its
	 *  graph's Globals branch. Each graph is entered once. */
	void WalkBranch(const UMovieGraphPin* Into, TArray<const UMovieGraphNode*>& OutNodes, TSet<const UMovieGraphConfig*>& Entered)
	{
		for (const UMovieGraphPin* Pin = Into ? StandInMovieGraph::GetFirstConnectedPin(Into) : nullptr; Pin && Pin->Node; )
		{
			const UMovieGraphNode* Node = Pin->Node;
			if (OutNodes.Contains(Node))
			{
				return;
			}
			OutNodes.Add(Node);
			if (const UMovieGraphSubgraphNode* Subgraph = Cast<UMovieGraphSubgraphNode>(Node))
			{
				const UMovieGraphConfig* Inner = StandInMovieGraph::GetSubgraphAsset(Subgraph);
				if (Inner && !Entered.Contains(Inner) && Inner->GetOutputNode())
				{
					Entered.Add(Inner);
					WalkBranch(Inner->GetOutputNode()->GetInputPin(UMovieGraphNode::GlobalsPinName), OutNodes, Entered);
				}
				Pin = Node->GetInputPin(UMovieGraphNode::GlobalsPinName);
			}
			else
			{
				Pin = Node->GetInputPin(NAME_None);
			}
			Pin = Pin ? StandInMovieGraph::GetFirstConnectedPin(Pin) : nullptr;
		}
	}

	TArray<const UMovieGraphNode*> BranchNodes(const UMovieGraphConfig* Graph, const FName& Branch)
	{
		TArray<const UMovieGraphNode*> Nodes;
		TSet<const UMovieGraphConfig*> Entered{Graph};
		WalkBranch(Graph->GetOutputNode()->GetInputPin(Branch), Nodes, Entered);
		return Nodes;
	}

	/** A flat picture: the synthetic renderer's sky. */
	TArray<uint8> EncodePicture(EImageFormat Format)
	{
		TArray<uint8> Pixels;
		Pixels.SetNumUninitialized(Width * Height * 4);
		for (int32 Index = 0; Index < Pixels.Num(); Index += 4)
		{
			Pixels[Index] = 220;
			Pixels[Index + 1] = 160;
			Pixels[Index + 2] = 110;
			Pixels[Index + 3] = 255;
		}
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(TEXT("ImageWrapper"));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(Format);
		if (!Wrapper || !Wrapper->SetRaw(Pixels.GetData(), Pixels.Num(), Width, Height, ERGBFormat::BGRA, 8))
		{
			return TArray<uint8>();
		}
		const TArray64<uint8> Compressed = Wrapper->GetCompressed(Format == EImageFormat::JPEG ? 95 : 0);
		return TArray<uint8>(Compressed.GetData(), (int32)Compressed.Num());
	}
}

bool FMoviePipelineGraphRender::Init(const UMovieGraphConfig* InGraph, const UMovieSceneSequence* Sequence)
{
	if (!InGraph || !InGraph->GetOutputNode())
	{
		return false;
	}
	Graph = InGraph;
	SequenceName = Sequence ? Sequence->GetName() : FString();
	Files.Reset();
	Evaluate();
	return true;
}

void FMoviePipelineGraphRender::Evaluate()
{
	OutputDirectory = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("MovieRenders"));
	Layers.Reset();
	const UMovieGraphConfig* Current = Graph.Get();
	if (!Current || !Current->GetOutputNode())
	{
		return;
	}
	for (const UMovieGraphNode* Node : BranchNodes(Current, UMovieGraphNode::GlobalsPinName))
	{
		const UMovieGraphGlobalOutputSettingNode* Setting = Cast<UMovieGraphGlobalOutputSettingNode>(Node);
		if (Setting && Setting->bOverride_OutputDirectory)
		{
			OutputDirectory = Setting->OutputDirectory.Path;
			break;
		}
	}

	for (const UMovieGraphOutput* Output : StandInMovieGraph::GetOutputs(Current))
	{
		const FString Branch = Output->GetMemberName();
		if (Branch.Equals(UMovieGraphNode::GlobalsPinNameString, ESearchCase::IgnoreCase))
		{
			continue;
		}
		FLayer Layer;
		Layer.Identifier.RootBranchName = FName(*Branch);
		Layer.Identifier.LayerName = Branch;
		bool bRenders = false;
		// Upstream first, so that outputs keep the order they have along the branch.
		const TArray<const UMovieGraphNode*> Nodes = BranchNodes(Current, FName(*Branch));
		for (int32 Index = Nodes.Num() - 1; Index >= 0; --Index)
		{
			const UMovieGraphNode* Node = Nodes[Index];
			if (const UMovieGraphRenderLayerNode* LayerNode = Cast<UMovieGraphRenderLayerNode>(Node))
			{
				Layer.Identifier.LayerName = LayerNode->GetRenderLayerName();
			}
			else if (Node->IsA<UMovieGraphDeferredRenderPassNode>())
			{
				bRenders = true;
			}
			else if (const UMovieGraphImageSequenceOutputNode* Out = Cast<UMovieGraphImageSequenceOutputNode>(Node))
			{
				Layer.Extensions.AddUnique(Out->GetFileExtension());
			}
		}
		if (bRenders && Layer.Extensions.Num() > 0)
		{
			Layer.Identifier.RendererName = UMovieGraphDeferredRenderPassNode::RendererName;
			Layer.Identifier.SubResourceName = TEXT("beauty");
			Layers.Add(MoveTemp(Layer));
		}
	}
}

void FMoviePipelineGraphRender::RenderFrame(int32 OutputFrame)
{
	Evaluate();
	IFileManager::Get().MakeDirectory(*OutputDirectory, true);
	for (const FLayer& Layer : Layers)
	{
		TArray<FString>* LayerFiles = nullptr;
		for (TPair<FMovieGraphRenderDataIdentifier, TArray<FString>>& Written : Files)
		{
			if (Written.Key == Layer.Identifier)
			{
				LayerFiles = &Written.Value;
			}
		}
		if (!LayerFiles)
		{
			LayerFiles = &Files.Emplace_GetRef(Layer.Identifier, TArray<FString>()).Value;
		}
		for (const FString& Extension : Layer.Extensions)
		{
			TArray<uint8> Bytes;
			if (Extension == TEXT("png"))
			{
				Bytes = EncodePicture(EImageFormat::PNG);
			}
			else if (Extension == TEXT("jpeg"))
			{
				Bytes = EncodePicture(EImageFormat::JPEG);
			}
			else
			{
				// No EXR encoder here: the file starts as an EXR does and holds nothing else.
				Bytes = {0x76, 0x2f, 0x31, 0x01};
			}
			const FString Path = FPaths::Combine(OutputDirectory, FString::Printf(TEXT("%s.%s.%s.%04d.%s"), *SequenceName, *Layer.Identifier.LayerName,
				*Layer.Identifier.SubResourceName, OutputFrame, *Extension));
			if (FFileHelper::SaveArrayToFile(Bytes, *Path))
			{
				LayerFiles->Add(Path);
			}
		}
	}
}

TArray<FMovieGraphRenderOutputData> FMoviePipelineGraphRender::GetGraphData() const
{
	FMovieGraphRenderOutputData Shot;
	for (const TPair<FMovieGraphRenderDataIdentifier, TArray<FString>>& Written : Files)
	{
		Shot.RenderLayerData.FindOrAdd(Written.Key).FilePaths.Append(Written.Value);
	}
	return {MoveTemp(Shot)};
}
