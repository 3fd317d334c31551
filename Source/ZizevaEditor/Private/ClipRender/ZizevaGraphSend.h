// The render-graph send and the render copies it and the clip renderer use. The send renders a picture through
// the project's Movie Render Graph, on transient copies of a sequence and of the graph, into a run folder of
// its own, and hands every PNG and JPEG the render wrote to the send component. The copies: a level sequence
// that plays one span (with fades muted when the sequence's fade switch is off), a sequence that plays single
// frames back to back, the project's render graph, and the files a finished render wrote. The user's assets
// are never changed. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "UObject/StrongObjectPtr.h"
#include "Send/ZizevaSend.h"

DECLARE_LOG_CATEGORY_EXTERN(LogZizevaGraphSend, Log, All);

class FJsonObject;
class SNotificationItem;
class ULevelSequence;
class UMovieGraphConfig;
class UMoviePipelineExecutorBase;
class UMoviePipelinePIEExecutor;
class UMoviePipelineQueue;
class UMovieSceneSequence;
class UObject;
struct FMovieGraphRenderOutputData;
struct FMoviePipelineOutputData;
struct FZizevaEditorServices;

/** One file a render wrote: the layer and sub-resource of the pass that wrote it, and its path. */
struct FZizevaGraphOutput
{
	FString Layer;
	/** "beauty" for a renderer's main image. */
	FString SubResource;
	FString Path;
};

/** One picture of a render that can be sent: its pass name, its file and its MIME type. */
struct FZizevaGraphLayer
{
	FString Name;
	FString Path;
	/** "image/png" or "image/jpeg". */
	FString ContentType;
};

/** The graph send that runs. */
struct FZizevaGraphSendRun
{
	/** The run folder the render writes into; deleted when the run ends. */
	FString OutputDir;
	/** The render job's name and the sent picture's label. */
	FString Name;
	/** The project and the place the pictures go to, as the send was asked. */
	FZizevaSendOrder Order;
	/** Sent with the pictures. */
	TSharedPtr<FJsonObject> Facts;
	/** The files the render reported. */
	TArray<FZizevaGraphOutput> Outputs;
	TSharedPtr<SNotificationItem> Toast;
};

/**
 * The render-graph sender: one exists while the editor runs, made by the editor module and kept in the services
 * holder. At most one graph send runs at a time; Movie Render Queue's events reach it weakly.
 */
class FZizevaGraphSend : public TSharedFromThis<FZizevaGraphSend>
{
public:
	explicit FZizevaGraphSend(const TSharedPtr<FZizevaEditorServices>& InServices);
	~FZizevaGraphSend();

	FZizevaGraphSend(const FZizevaGraphSend&) = delete;
	FZizevaGraphSend& operator=(const FZizevaGraphSend&) = delete;

	static TSharedRef<FZizevaGraphSend> Create(const TSharedPtr<FZizevaEditorServices>& InServices);

	/** Renders the perspective level viewport's view through the render graph and sends it. */
	void SendViewport(const FZizevaSendTarget& Target);
	/** Renders one frame (ticks) of the focused sequence through the render graph and sends it; an empty name
	 *  names the picture after the frame, a zero marker id leaves the marker out of the facts. */
	void SendMarkerFrame(int64 Frame, const FString& Name, const FGuid& MarkerId, const FZizevaSendTarget& Target);
	/** The common path of both sends: checks, run folder, graph copy, one Movie Render Queue job. */
	void Start(UMovieSceneSequence* InSequence, const FString& Name, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendTarget& Target);

	/** Lets go of Movie Render Queue's objects, ends a running send and the services. */
	void Shutdown();

	bool IsRunning() const { return Run.IsValid(); }
	const TSharedPtr<FZizevaGraphSendRun>& GetRun() const { return Run; }
	UMoviePipelineQueue* GetQueue() const { return Queue.Get(); }
	UMoviePipelinePIEExecutor* GetExecutor() const { return Executor.Get(); }
	/** The copy of the project's graph that the render runs (the first of the copies held). */
	UMovieGraphConfig* GetGraph() const;

	// Steps of a run

	/** A job finished: its files join the run's outputs. */
	void OnJobWorkFinished(FMoviePipelineOutputData Output);
	/** The render ended: Movie Render Queue's objects are let go, then the pictures go out or the run fails. */
	void OnExecutorFinished(UMoviePipelineExecutorBase* InExecutor, bool bSuccess);
	/** Reads the PNG and JPEG files of the run and hands them to the send component. */
	void UploadOutputs();
	/** Ends the run: its folder is deleted and its toast tells the outcome. */
	void FinishRun(bool bSuccess, const FString& Message);

private:
	void ReleaseRender();

	TSharedPtr<FZizevaEditorServices> Services;
	TSharedPtr<FZizevaGraphSendRun> Run;
	TStrongObjectPtr<UMoviePipelineQueue> Queue;
	TStrongObjectPtr<UMoviePipelinePIEExecutor> Executor;
	TStrongObjectPtr<UMovieSceneSequence> Sequence;
	/** The graph copy and the copies of its sub-graphs, which its nodes name by path only. */
	TArray<TStrongObjectPtr<UObject>> GraphCopies;
};

namespace ZizevaGraphSend
{
	/** Whether a sequence fades, memoised for one walk (a sequence reached again reads false, so cycles end). */
	using FFadeMemo = TMap<const UMovieSceneSequence*, bool>;

	/**
	 * A transient copy of the level sequence that plays [Start, End) (ticks): its camera cuts and shots outside
	 * the span are made inactive (unlocked first), and its fades are muted when the sequence's fade switch is
	 * off. Null for anything that is not a level sequence with a movie scene, and when its fades could not be
	 * muted.
	 */
	ULevelSequence* CloneClamped(UObject* Source, int32 Start, int32 End);

	/** Mutes the fade tracks of a render copy and of every sub-sequence it plays that fades, those through
	 *  copies of their own (one per source, shared by every section that plays it). False when a sub-section's
	 *  sequence could not be read or set to its copy. */
	bool MuteFades(UMovieSceneSequence* Sequence);

	/** An evaluating fade track in the sequence or in an active sub-section's sequence, at any depth. */
	bool HasFade(const UMovieSceneSequence* Sequence, FFadeMemo& Memo);

	/**
	 * A new transient level sequence that plays the listed display-rate frames of the source one after another,
	 * one shot of one frame each, every shot a clamped copy of the source. Null for no source or no frames.
	 */
	ULevelSequence* MakeStillShots(UObject* Source, const TArray<int32>& Frames);

	/** The project's render graph (its RenderGraph setting) loaded; null when unset or not a render graph. */
	UMovieGraphConfig* LoadRenderGraph();

	/**
	 * A transient copy of the graph (its sub-graphs copied too) that writes into OutputDir: a global output
	 * setting with that folder becomes the last setting of the Globals branch. Everything else stays the
	 * graph's own. A copy without an Outputs node or Globals input is returned as copied. Null for no graph,
	 * a failed copy, or a setting that could not be linked into the branch. Every copy made (the graph's and its sub-graphs') is added to OutKeepAlive, which the
	 * caller holds for as long as the render runs: a sub-graph node names its graph by a soft pointer, which
	 * keeps nothing in memory.
	 */
	UMovieGraphConfig* PrepareGraphCopy(UMovieGraphConfig* Graph, const FString& OutputDir, TArray<TStrongObjectPtr<UObject>>& OutKeepAlive);

	/** Every file of every shot's layers, in the order reported, with the layer and sub-resource that wrote it. */
	TArray<FZizevaGraphOutput> GatherOutputs(const TArray<FMovieGraphRenderOutputData>& GraphData);

	/** Why a graph send cannot start now; empty when it can. */
	FText BlockReason(const TSharedPtr<FZizevaEditorServices>& Services);

	/** A transient one-frame level sequence that looks through a camera at the perspective level viewport's view;
	 *  null without such a viewport or an editor world, or when the camera cannot be bound. */
	ULevelSequence* MakeViewportSequence();

	/**
	 * The outputs that can be sent, in order, those of a "beauty" sub-resource first, named by PassName; every
	 * other file extension once in Skipped (lower case, "(none)" for a path without one).
	 */
	void CollectLayers(const TArray<FZizevaGraphOutput>& Outputs, TArray<FZizevaGraphLayer>& OutLayers, TArray<FString>& OutSkipped);

	/** The sub-resource ("beauty" when empty), under its layer ("layer/pass") unless the render has one layer. */
	FString PassName(const FString& Layer, const FString& SubResource, bool bSingle);

	/** "image/png" for .png, "image/jpeg" for .jpg and .jpeg (any case); false, leaving it alone, otherwise. */
	bool ContentTypeFor(const FString& Path, FString& OutContentType);
}
