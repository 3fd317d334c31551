// Render copies: clamped copies of sequences, fade muting through copied sub-sequences, still-shot sequences,
// and copies of the render graph that write into a folder of our own.
#include "ClipRender/ZizevaGraphSend.h"

#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphNode.h"
#include "Graph/MovieGraphPin.h"
#include "Graph/MovieGraphRenderDataIdentifier.h"
#include "Graph/Nodes/MovieGraphGlobalOutputSettingNode.h"
#include "Graph/Nodes/MovieGraphSubgraphNode.h"
#include "LevelSequence.h"
#include "MovieRenderPipelineDataTypes.h"
#include "MovieScene.h"
#include "MovieSceneSection.h"
#include "MovieSceneSequence.h"
#include "MovieSceneTrack.h"
#include "Sections/MovieSceneSubSection.h"
#include "Tracks/MovieSceneCinematicShotTrack.h"
#include "Tracks/MovieSceneFadeTrack.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/UnrealType.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaProjectSettings.h"
#include "Shared/ZizevaReflectedCalls.h"

DEFINE_LOG_CATEGORY(LogZizevaGraphSend);

namespace
{
	/** A copy in the transient package that only the renderer holds: transient, neither public nor standalone. */
	UObject* DuplicateForRender(const UObject* Source)
	{
		UObject* Copy = StaticDuplicateObject(Source, GetTransientPackage(), NAME_None, RF_Transient);
		if (Copy)
		{
			Copy->SetFlags(RF_Transient);
			Copy->ClearFlags(RF_Public | RF_Standalone);
		}
		return Copy;
	}

	/**
	 * The graph a sub-graph node runs, through its reflected property SubgraphAsset: the node's class is MinimalAPI,
	 * so its GetSubgraphAsset and SetSubGraphAsset need not link from this module. Null where the class has no such
	 * property.
	 */
	TSoftObjectPtr<UMovieGraphConfig>* SubgraphAssetOf(UMovieGraphSubgraphNode* Node, FSoftObjectProperty*& OutProperty)
	{
		OutProperty = CastField<FSoftObjectProperty>(UMovieGraphSubgraphNode::StaticClass()->FindPropertyByName(TEXT("SubgraphAsset")));
		return OutProperty ? OutProperty->ContainerPtrToValuePtr<TSoftObjectPtr<UMovieGraphConfig>>(Node) : nullptr;
	}

	/** A render copy of the graph and of every graph its sub-graph nodes run, at any depth; the copies'
	 *  sub-graph nodes run the copies. A graph run more than once (or by itself) is copied once. Each copy is
	 *  added to KeepAlive: the sub-graph nodes name theirs by path only. */
	UMovieGraphConfig* DuplicateGraphForRender(UMovieGraphConfig* Graph, TMap<const UMovieGraphConfig*, UMovieGraphConfig*>& Copies, TArray<TStrongObjectPtr<UObject>>& KeepAlive)
	{
		if (UMovieGraphConfig* const* Known = Copies.Find(Graph))
		{
			return *Known;
		}
		UMovieGraphConfig* Copy = Cast<UMovieGraphConfig>(DuplicateForRender(Graph));
		if (!Copy)
		{
			return nullptr;
		}
		// Recorded before the sub-graphs, so that a graph that runs itself again reuses this copy. The copy maps
		// to itself too: duplicating already points a graph's reference to itself at the copy.
		Copies.Add(Graph, Copy);
		Copies.Add(Copy, Copy);
		KeepAlive.Emplace(Copy);
		for (UMovieGraphNode* Node : Copy->GetNodes())
		{
			UMovieGraphSubgraphNode* Subgraph = Cast<UMovieGraphSubgraphNode>(Node);
			FSoftObjectProperty* Property = nullptr;
			TSoftObjectPtr<UMovieGraphConfig>* Asset = Subgraph ? SubgraphAssetOf(Subgraph, Property) : nullptr;
			if (UMovieGraphConfig* Inner = Asset ? Asset->LoadSynchronous() : nullptr)
			{
				// Set as the editor sets an edited property, so that the node updates what depends on it.
				*Asset = DuplicateGraphForRender(Inner, Copies, KeepAlive);
				FPropertyChangedEvent Changed(Property, EPropertyChangeType::ValueSet);
				Subgraph->PostEditChangeProperty(Changed);
			}
		}
		return Copy;
	}

	struct FFadeMuteContext
	{
		ZizevaGraphSend::FFadeMemo Memo;
		TMap<const UMovieSceneSequence*, UMovieSceneSequence*> Copies;
		TSet<const UMovieSceneSequence*> Visited;
	};

	/** False when a sub-section's sequence could not be read or pointed at its copy: the copy would play fades that
	 *  are meant to be muted, or a section half changed. */
	bool WalkAndMute(UMovieSceneSequence* Sequence, FFadeMuteContext& Context)
	{
		UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
		if (!MovieScene || Context.Visited.Contains(Sequence))
		{
			return true;
		}
		Context.Visited.Add(Sequence);
		MovieScene->SetReadOnly(false);

		// Copy the list: walking a copy never adds root tracks here, but a section change may re-sort them.
		const TArray<UMovieSceneTrack*> Tracks = MovieScene->GetTracks();
		for (UMovieSceneTrack* Track : Tracks)
		{
			if (!Track || Track->IsEvalDisabled())
			{
				continue;
			}
			if (Track->IsA<UMovieSceneFadeTrack>())
			{
				Track->SetEvalDisabled(true);
				Track->MarkAsChanged();
				continue;
			}
			if (!Track->IsA<UMovieSceneSubTrack>())
			{
				continue;
			}
			for (UMovieSceneSection* Section : Track->GetAllSections())
			{
				UMovieSceneSubSection* Sub = Cast<UMovieSceneSubSection>(Section);
				if (!Sub || !Sub->IsActive())
				{
					continue;
				}
				const TOptional<UMovieSceneSequence*> Read = ZizevaReflectedCalls::GetSequence(Sub);
				if (!Read)
				{
					return false;
				}
				UMovieSceneSequence* Played = *Read;
				if (!Played || Context.Visited.Contains(Played) || !ZizevaGraphSend::HasFade(Played, Context.Memo))
				{
					continue;
				}
				UMovieSceneSequence* Copy = Context.Copies.FindRef(Played);
				if (!Copy)
				{
					UMovieSceneSequence* Duplicate = Cast<UMovieSceneSequence>(DuplicateForRender(Played));
					if (Duplicate && Duplicate->GetMovieScene())
					{
						Copy = Duplicate;
						// Stored before the walk, so that a cycle back to the source reuses this copy.
						Context.Copies.Add(Played, Copy);
						if (!WalkAndMute(Copy, Context))
						{
							return false;
						}
					}
				}
				if (!Copy)
				{
					UE_LOG(LogZizevaGraphSend, Warning, TEXT("Could not copy %s to mute its fades; they stay in the render."), *Played->GetPathName());
					continue;
				}
				Sub->Modify();
				Sub->SetIsLocked(false);
				if (!ZizevaReflectedCalls::SetSequence(Sub, Copy))
				{
					return false;
				}
				Sub->MarkAsChanged();
			}
		}
		return true;
	}
}

namespace ZizevaGraphSend
{
	ULevelSequence* CloneClamped(UObject* Source, int32 Start, int32 End)
	{
		ULevelSequence* SourceSequence = Cast<ULevelSequence>(Source);
		if (!SourceSequence)
		{
			return nullptr;
		}
		ULevelSequence* Copy = Cast<ULevelSequence>(DuplicateForRender(SourceSequence));
		UMovieScene* MovieScene = Copy ? Copy->GetMovieScene() : nullptr;
		if (!MovieScene)
		{
			return nullptr;
		}

		const TRange<FFrameNumber> Span(TRangeBound<FFrameNumber>::Inclusive(FFrameNumber(Start)), TRangeBound<FFrameNumber>::Exclusive(FFrameNumber(End)));
		MovieScene->SetReadOnly(false);
		MovieScene->SetPlaybackRange(Span);

		TArray<UMovieSceneSection*> Sections;
		if (UMovieSceneTrack* Cuts = MovieScene->GetCameraCutTrack())
		{
			Sections.Append(Cuts->GetAllSections());
		}
		if (UMovieSceneCinematicShotTrack* Shots = MovieScene->FindTrack<UMovieSceneCinematicShotTrack>())
		{
			Sections.Append(Shots->GetAllSections());
		}
		for (UMovieSceneSection* Section : Sections)
		{
			if (!Section || !Section->IsActive() || Section->GetRange().Overlaps(Span))
			{
				continue;
			}
			Section->Modify();
			Section->SetIsLocked(false);
			if (Section->TryModify())
			{
				Section->SetIsActive(false);
			}
			Section->MarkAsChanged();
		}

		if (!ZizevaCaptureConfig::EffectivePassesForSequence(SourceSequence).Switches.bFade && !MuteFades(Copy))
		{
			UE_LOG(LogZizevaGraphSend, Error, TEXT("The fades of %s could not be muted in its render copy."), *SourceSequence->GetPathName());
			return nullptr;
		}
		return Copy;
	}

	bool MuteFades(UMovieSceneSequence* Sequence)
	{
		FFadeMuteContext Context;
		return WalkAndMute(Sequence, Context);
	}

	bool HasFade(const UMovieSceneSequence* Sequence, FFadeMemo& Memo)
	{
		const UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
		if (!MovieScene)
		{
			return false;
		}
		if (const bool* Known = Memo.Find(Sequence))
		{
			return *Known;
		}
		Memo.Add(Sequence, false);

		bool bFades = false;
		for (const UMovieSceneTrack* Track : MovieScene->GetTracks())
		{
			if (!Track || Track->IsEvalDisabled())
			{
				continue;
			}
			if (Track->IsA<UMovieSceneFadeTrack>())
			{
				bFades = true;
				break;
			}
			if (!Track->IsA<UMovieSceneSubTrack>())
			{
				continue;
			}
			for (const UMovieSceneSection* Section : Track->GetAllSections())
			{
				const UMovieSceneSubSection* Sub = Cast<UMovieSceneSubSection>(Section);
				if (Sub && Sub->IsActive() && HasFade(ZizevaReflectedCalls::GetSequence(Sub).Get(nullptr), Memo))
				{
					bFades = true;
					break;
				}
			}
			if (bFades)
			{
				break;
			}
		}
		Memo.Add(Sequence, bFades);
		return bFades;
	}

	ULevelSequence* MakeStillShots(UObject* Source, const TArray<int32>& Frames)
	{
		const ULevelSequence* SourceSequence = Cast<ULevelSequence>(Source);
		const UMovieScene* SourceScene = SourceSequence ? SourceSequence->GetMovieScene() : nullptr;
		if (!SourceScene || Frames.IsEmpty())
		{
			return nullptr;
		}

		ULevelSequence* Shots = NewObject<ULevelSequence>(GetTransientPackage(), NAME_None, RF_Transient);
		Shots->Initialize();
		UMovieScene* MovieScene = Shots->GetMovieScene();
		const FFrameRate TickResolution = SourceScene->GetTickResolution();
		const FFrameRate DisplayRate = SourceScene->GetDisplayRate();
		MovieScene->SetTickResolutionDirectly(TickResolution);
		MovieScene->SetDisplayRate(DisplayRate);
		MovieScene->SetEvaluationType(SourceScene->GetEvaluationType());

		auto ToTicks = [&](int32 DisplayFrame) { return FFrameRate::TransformTime(FFrameTime(FFrameNumber(DisplayFrame)), DisplayRate, TickResolution).GetFrame().Value; };
		const int32 One = ToTicks(1);
		MovieScene->SetPlaybackRange(TRange<FFrameNumber>(TRangeBound<FFrameNumber>::Inclusive(FFrameNumber(0)),
			TRangeBound<FFrameNumber>::Exclusive(FFrameNumber((int32)((int64)Frames.Num() * One)))));

		UMovieSceneCinematicShotTrack* Track = MovieScene->AddTrack<UMovieSceneCinematicShotTrack>();
		if (!Track)
		{
			return nullptr;
		}
		for (int32 Index = 0; Index < Frames.Num(); ++Index)
		{
			ULevelSequence* Shot = CloneClamped(Source, ToTicks(Frames[Index]), ToTicks(Frames[Index] + 1));
			if (!Shot || !Track->AddSequence(Shot, FFrameNumber(Index * One), One))
			{
				return nullptr;
			}
		}
		return Shots;
	}

	UMovieGraphConfig* LoadRenderGraph()
	{
		const FSoftObjectPath& Path = UZizevaProjectSettings::Get()->RenderGraph;
		return Path.IsNull() ? nullptr : Cast<UMovieGraphConfig>(Path.TryLoad());
	}

	UMovieGraphConfig* PrepareGraphCopy(UMovieGraphConfig* Graph, const FString& OutputDir, TArray<TStrongObjectPtr<UObject>>& OutKeepAlive)
	{
		if (!Graph)
		{
			return nullptr;
		}
		TMap<const UMovieGraphConfig*, UMovieGraphConfig*> Copies;
		UMovieGraphConfig* Copy = DuplicateGraphForRender(Graph, Copies, OutKeepAlive);
		if (!Copy)
		{
			return nullptr;
		}

		UMovieGraphNode* OutputNode = Copy->GetOutputNode();
		UMovieGraphPin* Globals = OutputNode ? OutputNode->GetInputPin(UMovieGraphNode::GlobalsPinName) : nullptr;
		if (!Globals)
		{
			return Copy;
		}
		const TOptional<TArray<UMovieGraphPin*>> FeedingPins = ZizevaReflectedCalls::GetAllConnectedPins(Globals);
		if (!FeedingPins)
		{
			UE_LOG(LogZizevaGraphSend, Error, TEXT("The Globals branch of %s could not be read."), *Graph->GetPathName());
			return nullptr;
		}
		const UMovieGraphPin* Feeding = FeedingPins->IsEmpty() ? nullptr : (*FeedingPins)[0];
		UMovieGraphNode* Feeder = Feeding ? Feeding->Node.Get() : nullptr;

		UMovieGraphGlobalOutputSettingNode* Setting = Copy->ConstructRuntimeNode<UMovieGraphGlobalOutputSettingNode>();
		if (!Setting)
		{
			return Copy;
		}
		// Last on the Globals branch, so that its folder wins over any the graph sets. The node that fed the
		// branch feeds the new setting from the same pin: a labelled one (a sub-graph's Globals) included, so
		// that nothing upstream drops out of the render.
		const FName FeedingLabel = Feeding ? Feeding->Properties.Label : NAME_None;
		if (!ZizevaReflectedCalls::AddLabeledEdge(Copy, Setting, NAME_None, OutputNode, UMovieGraphNode::GlobalsPinName) ||
			(Feeder && !ZizevaReflectedCalls::AddLabeledEdge(Copy, Feeder, FeedingLabel, Setting, NAME_None)))
		{
			UE_LOG(LogZizevaGraphSend, Error, TEXT("The output folder setting could not be linked into the Globals branch of %s."), *Graph->GetPathName());
			return nullptr;
		}
		Setting->bOverride_OutputDirectory = true;
		Setting->OutputDirectory.Path = OutputDir;
		return Copy;
	}

	TArray<FZizevaGraphOutput> GatherOutputs(const TArray<FMovieGraphRenderOutputData>& GraphData)
	{
		TArray<FZizevaGraphOutput> Outputs;
		for (const FMovieGraphRenderOutputData& Shot : GraphData)
		{
			for (const TPair<FMovieGraphRenderDataIdentifier, FMovieGraphRenderLayerOutputData>& Layer : Shot.RenderLayerData)
			{
				for (const FString& Path : Layer.Value.FilePaths)
				{
					Outputs.Add(FZizevaGraphOutput{Layer.Key.LayerName, Layer.Key.SubResourceName, Path});
				}
			}
		}
		return Outputs;
	}
}
