// The render-graph send: one Movie Render Queue job on copies of a sequence and of the project's render graph,
// and the pictures it wrote handed to the send component.
#include "ClipRender/ZizevaGraphSend.h"

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/World.h"
#include "Framework/Notifications/NotificationManager.h"
#include "HAL/FileManager.h"
#include "LevelEditorViewport.h"
#include "LevelSequence.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "MoviePipelinePIEExecutor.h"
#include "MoviePipelineQueue.h"
#include "MovieRenderPipelineDataTypes.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "Graph/MovieGraphConfig.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "SequencerUtilities.h"
#include "ISequencer.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "UObject/Package.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNotifications.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSyncService.h"
#include "ZizevaOutsideText.h"
#include "Shared/ZizevaReflectedCalls.h"

// Renders one frame, either the level viewport through a temporary camera or one display frame of
// the focused level sequence, and passes the pictures on for upload. Both entries build a
// one-frame sequence and meet in Start, which checks that a render may begin, fills the queue and
// starts the executor. The executor then calls back: OnJobWorkFinished gathers output records into
// Run, and OnExecutorFinished leads to UploadOutputs or straight to FinishRun. Run carries the
// output folder, the order, the facts and the toast from Start until FinishRun or Shutdown. The
// queue, executor, sequence and graph copies are held apart from it and are let go before the
// upload begins.
#define LOCTEXT_NAMESPACE "ZizevaGraphSend"

namespace
{
	// Serves both as the label of the temporary camera actor and as the name of its binding in the
	// sequence.
	const TCHAR* const GraphCameraName = TEXT("ZizevaGraphCamera");

	/** One display frame in ticks at the movie scene's rates. */
	int32 OneFrameTicks(const UMovieScene& MovieScene)
	{
		// Moves frame 1 from the display rate to the tick resolution. At 24 fps and 24000 ticks
		// per second this is 1000. GetFrame drops a fraction of a tick.
		return FFrameRate::TransformTime(FFrameTime(FFrameNumber(1)), MovieScene.GetDisplayRate(), MovieScene.GetTickResolution()).GetFrame().Value;
	}

	// The extension without its dot and in lower case, so callers can compare with lower-case
	// literals; empty when the path has none.
	FString ExtensionOf(const FString& Path)
	{
		return FPaths::GetExtension(Path).ToLower();
	}
}

// The sender

FZizevaGraphSend::FZizevaGraphSend(const TSharedPtr<FZizevaEditorServices>& InServices) : Services(InServices) {}

FZizevaGraphSend::~FZizevaGraphSend()
{
	Shutdown();
}

TSharedRef<FZizevaGraphSend> FZizevaGraphSend::Create(const TSharedPtr<FZizevaEditorServices>& InServices)
{
	return MakeShared<FZizevaGraphSend>(InServices);
}

// Needs no open sequence: the viewport's view is turned into a sequence of its own, which then
// takes the same way through Start as a marker frame.
void FZizevaGraphSend::SendViewport(const FZizevaSendTarget& Target)
{
	ULevelSequence* ViewSequence = ZizevaGraphSend::MakeViewportSequence();
	if (!ViewSequence)
	{
		ZizevaNotifications::ShowError(LOCTEXT("NoViewport", "No perspective level viewport."));
		return;
	}
	const FString Name = FString::Printf(TEXT("Viewport %s"), *FDateTime::Now().ToString(TEXT("%H:%M")));
	Start(ViewSequence, Name, ZizevaSend::ViewportFacts(), Target);
}

// Frame is in ticks of the focused sequence, not display frames. An invalid MarkerId means the
// frame belongs to no marker, and an empty Name gets a label made from the tick.
void FZizevaGraphSend::SendMarkerFrame(int64 Frame, const FString& Name, const FGuid& MarkerId, const FZizevaSendTarget& Target)
{
	const TSharedPtr<ISequencer> Sequencer = Services ? Services->Sequencer.Pin() : nullptr;
	UMovieSceneSequence* Focused = Sequencer ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	const UMovieScene* MovieScene = Focused ? Focused->GetMovieScene() : nullptr;
	if (!MovieScene)
	{
		ZizevaNotifications::ShowError(LOCTEXT("NoSequence", "Open a level sequence first."));
		return;
	}
	// Sequencer can also focus other kinds of sequence, so having a movie scene is not enough.
	if (!Cast<ULevelSequence>(Focused))
	{
		ZizevaNotifications::ShowError(LOCTEXT("NoLevelSequence", "The focused sequence is not a level sequence."));
		return;
	}
	const int64 One = OneFrameTicks(*MovieScene);
	// The copy is clamped to one display frame. With 1000 ticks per frame, Frame 5000 gives the
	// bounds 5000 and 6000. The focused sequence itself is not handed to the render.
	ULevelSequence* Copy = ZizevaGraphSend::CloneClamped(Focused, (int32)Frame, (int32)(Frame + One));
	if (!Copy)
	{
		ZizevaNotifications::ShowError(LOCTEXT("SequenceCopyFailed", "The sequence could not be prepared for the render."));
		return;
	}

	const TSharedRef<FJsonObject> Facts = MakeShared<FJsonObject>();
	Facts->SetStringField(TEXT("level"), ZizevaSend::GetLevelName());
	if (MarkerId.IsValid())
	{
		Facts->SetStringField(TEXT("marker_id"), MarkerId.ToString(EGuidFormats::DigitsWithHyphens).ToUpper());
	}
	Facts->SetNumberField(TEXT("frame"), (double)Frame);
	Start(Copy, Name.IsEmpty() ? FString::Printf(TEXT("Frame %lld"), (long long)Frame) : Name, Facts, Target);
}

// Checks come first and show their reason as an error. Members are set only once the graph copy
// exists, and Run only once the job exists, so an earlier return leaves no run behind.
void FZizevaGraphSend::Start(UMovieSceneSequence* InSequence, const FString& Name, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendTarget& Target)
{
	// An empty reason also proves that Services, its Send and GEditor are there, which the code
	// below relies on without asking again.
	const FText Blocked = ZizevaGraphSend::BlockReason(Services);
	if (!Blocked.IsEmpty())
	{
		ZizevaNotifications::ShowError(Blocked);
		return;
	}
	if (Target.Kind == EZizevaSendTargetKind::None)
	{
		ZizevaNotifications::ShowError(LOCTEXT("NoTarget", "Open a whiteboard, storyboard or scene in Zizeva first."));
		return;
	}
	UMovieGraphConfig* ProjectGraph = ZizevaGraphSend::LoadRenderGraph();
	UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	if (!ProjectGraph || !World || !InSequence)
	{
		ZizevaNotifications::ShowError(LOCTEXT("GraphLoadFailed", "The render graph could not be loaded."));
		return;
	}
	// The new guid gives the run a folder of its own, so FinishRun and Shutdown can delete it
	// whole without touching the files of another run.
	const FString OutputDir = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Zizeva/GraphSend"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens).ToLower());
	TArray<TStrongObjectPtr<UObject>> Copies;
	UMovieGraphConfig* GraphCopy = ZizevaGraphSend::PrepareGraphCopy(ProjectGraph, OutputDir, Copies);
	if (!GraphCopy)
	{
		ZizevaNotifications::ShowError(LOCTEXT("GraphCopyFailed", "The render graph could not be prepared."));
		return;
	}
	// The job names the sequence only by a soft path, which keeps no object alive. These members
	// hold the sequence and the graph copies until ReleaseRender.
	Sequence.Reset(InSequence);
	GraphCopies = MoveTemp(Copies);

	Queue.Reset(NewObject<UMoviePipelineQueue>(GetTransientPackage()));
	UMoviePipelineExecutorJob* Job = ZizevaReflectedCalls::AllocateNewJob(Queue.Get(), UMoviePipelineExecutorJob::StaticClass());
	if (!Job)
	{
		// The sequence, graph copies and queue are already held here, but there is no run or toast
		// yet, so releasing them is all the cleanup needed.
		ReleaseRender();
		ZizevaNotifications::ShowError(LOCTEXT("JobFailed", "The render job could not be made."));
		return;
	}
	Job->JobName = Name;
	Job->SetSequence(FSoftObjectPath(InSequence));
	Job->Map = FSoftObjectPath(World);
	Job->Author = Services->UserName;
	Job->SetGraphPreset(GraphCopy, true);

	const TSharedRef<FZizevaGraphSendRun> NewRun = MakeShared<FZizevaGraphSendRun>();
	NewRun->OutputDir = OutputDir;
	NewRun->Name = Name;
	// The order is made from the target before the render starts and waits in the run until the
	// pictures are sent.
	NewRun->Order = Services->Send->MakeOrder(Target);
	NewRun->Facts = Facts;
	Run = NewRun;
	NewRun->Toast = ZizevaNotifications::ShowProgress(LOCTEXT("GraphRendering", "Rendering with the render graph\u2026"), FSimpleDelegate());

	Executor.Reset(NewObject<UMoviePipelinePIEExecutor>(GetTransientPackage()));
	Executor->OnIndividualJobWorkFinished().AddSP(this, &FZizevaGraphSend::OnJobWorkFinished);
	Executor->OnExecutorFinished().AddSP(this, &FZizevaGraphSend::OnExecutorFinished);
	UE_LOG(LogZizevaGraphSend, Log, TEXT("Graph send '%s' into %s"), *Name, *OutputDir);
	// Comes last because both callbacks work on Run and the executor must find them bound.
	Executor->Execute(Queue.Get());
}

// Counts on the graph itself being the first of the copies; null when no copies are held.
UMovieGraphConfig* FZizevaGraphSend::GetGraph() const
{
	return GraphCopies.IsEmpty() ? nullptr : Cast<UMovieGraphConfig>(GraphCopies[0].Get());
}

// Only collects records, since the files are read after the executor has finished. With no run,
// the output is dropped.
void FZizevaGraphSend::OnJobWorkFinished(FMoviePipelineOutputData Output)
{
	if (Run)
	{
		Run->Outputs.Append(ZizevaGraphSend::GatherOutputs(Output.GraphData));
	}
}

void FZizevaGraphSend::OnExecutorFinished(UMoviePipelineExecutorBase* InExecutor, bool bSuccess)
{
	// The render objects are released on success and failure alike. The upload needs only Run and
	// the files on disk.
	ReleaseRender();
	if (!Run)
	{
		return;
	}
	if (bSuccess)
	{
		UploadOutputs();
	}
	else
	{
		FinishRun(false, TEXT("Movie Render Queue did not finish the render."));
	}
}

// Reads the files into memory and hands them over. An unreadable file is logged and left out while
// the others still go; only when no picture remains does the run fail.
void FZizevaGraphSend::UploadOutputs()
{
	if (!Run)
	{
		return;
	}
	TArray<FZizevaGraphLayer> Layers;
	TArray<FString> Skipped;
	ZizevaGraphSend::CollectLayers(Run->Outputs, Layers, Skipped);
	if (Skipped.Num() > 0)
	{
		ZizevaNotifications::ShowWarning(FText::Format(LOCTEXT("GraphSkipped", "Zizeva uploads PNG and JPG only. Skipped: {0}."),
			FText::FromString(FString::Join(Skipped, TEXT(", ")))));
	}

	TArray<FZizevaSendPicture> Pictures;
	for (const FZizevaGraphLayer& Layer : Layers)
	{
		TArray<uint8> Bytes;
		if (!FFileHelper::LoadFileToArray(Bytes, *Layer.Path))
		{
			UE_LOG(LogZizevaGraphSend, Warning, TEXT("could not read %s"), *Layer.Path);
			continue;
		}
		Pictures.Add(FZizevaSendPicture{Layer.Name, MoveTemp(Bytes), Layer.ContentType});
	}
	if (Pictures.IsEmpty())
	{
		FinishRun(false, TEXT("The render graph wrote no picture Zizeva can take."));
		return;
	}
	if (Services && Services->Send)
	{
		Services->Send->SendPictures(MoveTemp(Pictures), Run->Facts, Run->Order, Run->Name, TEXT("graph"));
	}
	// Must follow the hand-over, because FinishRun empties Run and deletes the folder. The
	// pictures are already in memory by then.
	FinishRun(true, FString());
}

void FZizevaGraphSend::FinishRun(bool bSuccess, const FString& Message)
{
	// Run is emptied before the rest, so a second call finds nothing to end and returns.
	const TSharedPtr<FZizevaGraphSendRun> Ended = MoveTemp(Run);
	Run.Reset();
	if (!Ended)
	{
		return;
	}
	// The first flag accepts a folder that was never written, the second deletes it with its
	// contents.
	IFileManager::Get().DeleteDirectory(*Ended->OutputDir, false, true);
	if (bSuccess)
	{
		// Success here means that the render has ended and its pictures were handed on, so the
		// toast speaks of an upload under way.
		ZizevaNotifications::FinishProgress(Ended->Toast, true, LOCTEXT("GraphUploading", "Uploading the graph render\u2026"));
	}
	else
	{
		UE_LOG(LogZizevaGraphSend, Warning, TEXT("Graph send failed: %s"), *ZizevaOutsideText::OneLine(Message));
		ZizevaNotifications::FinishProgress(Ended->Toast, false, FText::FromString(Message));
	}
	Ended->Toast.Reset();
}

void FZizevaGraphSend::ReleaseRender()
{
	// The callbacks are unbound before the executor is let go, so it can no longer report to this
	// object.
	if (Executor)
	{
		Executor->OnIndividualJobWorkFinished().RemoveAll(this);
		Executor->OnExecutorFinished().RemoveAll(this);
	}
	Executor.Reset();
	Queue.Reset();
	Sequence.Reset();
	GraphCopies.Reset();
}

// Also runs from the destructor. The render is released first so that no callback arrives while
// the run is being ended; a repeated call finds Run empty and shows nothing.
void FZizevaGraphSend::Shutdown()
{
	ReleaseRender();
	if (const TSharedPtr<FZizevaGraphSendRun> Ended = MoveTemp(Run))
	{
		IFileManager::Get().DeleteDirectory(*Ended->OutputDir, false, true);
		ZizevaNotifications::FinishProgress(Ended->Toast, false, LOCTEXT("GraphStopped", "The graph send stopped."));
		Ended->Toast.Reset();
	}
	Run.Reset();
	Services.Reset();
}

// Free functions

namespace ZizevaGraphSend
{
	// Returns the first reason that applies, or empty text when a render may start. Settings and
	// project come before the passing states, so the user first hears of what only they can
	// change.
	FText BlockReason(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		if (UZizevaProjectSettings::Get()->RenderGraph.IsNull())
		{
			return LOCTEXT("NoGraph", "Pick a render graph in Project Settings > Plugins > Zizeva.");
		}
		if (!Services || !Services->Send || Services->Send->ResolveProjectId().IsEmpty())
		{
			return LOCTEXT("NoProject", "Pick a Zizeva project in the Send menu first.");
		}
		// The executor renders in a play session of its own, so one that is running or merely
		// queued stands in the way.
		if (!GEditor || GEditor->IsPlaySessionInProgress() || GEditor->IsPlaySessionRequestQueued())
		{
			return LOCTEXT("InPie", "Stop the play session before rendering.");
		}
		if (Services->Sync && Services->Sync->GetState() == EZizevaSyncState::Syncing)
		{
			return LOCTEXT("SyncRunning", "A marker sync is running. Try again when it finishes.");
		}
		if (Services->ClipRender && Services->ClipRender->HasJob())
		{
			return Services->ClipRender->BusyReason();
		}
		if (Services->GraphSend && Services->GraphSend->IsRunning())
		{
			return LOCTEXT("GraphRunning", "A graph send is already running.");
		}
		return FText::GetEmpty();
	}

	// Builds a transient sequence with a playback range of one display frame, a spawnable camera
	// placed like the viewport and a cut to that camera. Null when there is no perspective
	// viewport or world, or when the camera, its binding or the cut track cannot be made.
	ULevelSequence* MakeViewportSequence()
	{
		const FLevelEditorViewportClient* Viewport = ZizevaSend::FindPerspectiveViewport();
		UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
		if (!Viewport || !World)
		{
			return nullptr;
		}

		ULevelSequence* ViewSequence = NewObject<ULevelSequence>(GetTransientPackage(), NAME_None, RF_Transient);
		ViewSequence->Initialize();
		UMovieScene* MovieScene = ViewSequence->GetMovieScene();
		const int32 One = OneFrameTicks(*MovieScene);
		// From 0 up to but not including One, which is exactly one display frame.
		MovieScene->SetPlaybackRange(TRange<FFrameNumber>(TRangeBound<FFrameNumber>::Inclusive(FFrameNumber(0)), TRangeBound<FFrameNumber>::Exclusive(FFrameNumber(One))));

		FActorSpawnParameters Spawn;
		// Keeps the short-lived camera from being saved with the level.
		Spawn.ObjectFlags |= RF_Transient;
		ACameraActor* Camera = World->SpawnActor<ACameraActor>(Spawn);
		if (!Camera)
		{
			return nullptr;
		}
		Camera->SetActorLabel(GraphCameraName);
		Camera->SetActorLocationAndRotation(Viewport->GetViewLocation(), Viewport->GetViewRotation());
		Camera->GetCameraComponent()->SetFieldOfView(Viewport->ViewFOV);
		// The sequence keeps a copy of the camera as a spawnable; the one placed in the level goes again.
		UE::Sequencer::FCreateBindingParams BindingParams(GraphCameraName);
		BindingParams.bSpawnable = true;
		BindingParams.bAllowCustomBinding = false;
		// The sequencer argument is null because this sequence is not open in an editor.
		const FGuid Binding = FSequencerUtilities::CreateOrReplaceBinding(nullptr, ViewSequence, Camera, BindingParams);
		// Stands before the check of the binding, so the camera leaves the level even when no
		// binding was made.
		World->DestroyActor(Camera);
		if (!Binding.IsValid())
		{
			return nullptr;
		}

		UMovieSceneCameraCutTrack* Cuts = Cast<UMovieSceneCameraCutTrack>(MovieScene->GetCameraCutTrack());
		if (!Cuts)
		{
			Cuts = Cast<UMovieSceneCameraCutTrack>(MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass()));
		}
		if (!Cuts)
		{
			return nullptr;
		}
		// The one cut of the new sequence, made through the track's virtual functions and the section's inline
		// setter: the track class is MinimalAPI, and the pages show no export mark on AddNewCameraCut.
		if (UMovieSceneCameraCutSection* Cut = Cast<UMovieSceneCameraCutSection>(Cuts->CreateNewSection()))
		{
			Cut->SetCameraBindingID(UE::MovieScene::FRelativeObjectBindingID(Binding));
			// The same range as the playback range, so the camera holds for the whole rendered
			// frame.
			Cut->SetRange(TRange<FFrameNumber>(TRangeBound<FFrameNumber>::Inclusive(FFrameNumber(0)), TRangeBound<FFrameNumber>::Exclusive(FFrameNumber(One))));
			Cuts->AddSection(*Cut);
		}
		return ViewSequence;
	}

	// Goes through the outputs twice: first to learn whether there is more than one layer, which
	// decides how pictures are named, then to sort them into pictures and skipped extensions.
	// OutLayers is replaced, while OutSkipped is added to.
	void CollectLayers(const TArray<FZizevaGraphOutput>& Outputs, TArray<FZizevaGraphLayer>& OutLayers, TArray<FString>& OutSkipped)
	{
		TArray<FString> LayerNames;
		for (const FZizevaGraphOutput& Output : Outputs)
		{
			if (!LayerNames.ContainsByPredicate([&Output](const FString& Known) { return Known.Equals(Output.Layer, ESearchCase::IgnoreCase); }))
			{
				LayerNames.Add(Output.Layer);
			}
		}
		// Files that are skipped later count too. A PNG of layer Main beside an EXR of layer Sky
		// still gives "Main/beauty", while Main and main count as one layer.
		const bool bSingle = LayerNames.Num() < 2;

		// Two lists put beauty first and otherwise keep the render's order: depth, beauty, normal
		// becomes beauty, depth, normal.
		TArray<FZizevaGraphLayer> Front;
		TArray<FZizevaGraphLayer> Back;
		for (const FZizevaGraphOutput& Output : Outputs)
		{
			FString ContentType;
			if (!ContentTypeFor(Output.Path, ContentType))
			{
				FString Extension = ExtensionOf(Output.Path);
				if (Extension.IsEmpty())
				{
					Extension = TEXT("(none)");
				}
				// Each extension is listed once for the warning, so three EXR files give a single
				// "exr".
				if (!OutSkipped.ContainsByPredicate([&Extension](const FString& Known) { return Known.Equals(Extension, ESearchCase::IgnoreCase); }))
				{
					OutSkipped.Add(Extension);
				}
				continue;
			}
			FZizevaGraphLayer Layer{PassName(Output.Layer, Output.SubResource, bSingle), Output.Path, ContentType};
			(Output.SubResource.Equals(TEXT("beauty"), ESearchCase::IgnoreCase) ? Front : Back).Add(MoveTemp(Layer));
		}
		OutLayers = MoveTemp(Front);
		OutLayers.Append(MoveTemp(Back));
	}

	// With one layer, or an unnamed one, the pass stands alone, as in "depth"; otherwise the layer
	// goes in front, as in "Main/depth". An empty SubResource is named "beauty".
	FString PassName(const FString& Layer, const FString& SubResource, bool bSingle)
	{
		const FString Pass = SubResource.IsEmpty() ? FString(TEXT("beauty")) : SubResource;
		return bSingle || Layer.IsEmpty() ? Pass : FString::Printf(TEXT("%s/%s"), *Layer, *Pass);
	}

	// Judges by the extension alone, without opening the file. On false OutContentType is left as
	// it was.
	bool ContentTypeFor(const FString& Path, FString& OutContentType)
	{
		const FString Extension = ExtensionOf(Path);
		if (Extension == TEXT("png"))
		{
			OutContentType = TEXT("image/png");
			return true;
		}
		if (Extension == TEXT("jpg") || Extension == TEXT("jpeg"))
		{
			OutContentType = TEXT("image/jpeg");
			return true;
		}
		return false;
	}
}

#undef LOCTEXT_NAMESPACE
