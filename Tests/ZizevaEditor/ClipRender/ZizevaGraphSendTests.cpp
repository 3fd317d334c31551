// The render-graph send: pass names, content types and the sendable layers of a render; why a send cannot
// start, in order (an engine that does not take the calls setting up the render among them); the sends of a
// marker frame and of the viewport (names, facts, the job, the camera the viewport sequence owns); and a render's
// end: its PNG and JPEG pictures handed over, other kinds skipped, no picture, a failed render and a shut-down in
// the middle, each ending the run and deleting its folder.
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphPin.h"
#include "Graph/Nodes/MovieGraphDeferredPassNode.h"
#include "Graph/Nodes/MovieGraphGlobalOutputSettingNode.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "Graph/Nodes/MovieGraphSubgraphNode.h"
#include "StandIn/StandInMovieGraph.h"
#include "HAL/FileManager.h"
#include "ISequencer.h"
#include "LevelEditorViewport.h"
#include "LevelSequence.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "MoviePipelinePIEExecutor.h"
#include "MoviePipelineQueue.h"
#include "MovieRenderPipelineDataTypes.h"
#include "MovieScene.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInFunctions.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInObjects.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInWorlds.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "UObject/Package.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ObjectPreview/ZizevaObjectPreview.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "ZizevaProjectSettings.h"
#include "ClipRender/ZizevaRenderGraphTestSupport.h"
#include "Send/ZizevaSend.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>
#include "StandIn/StandInMoviePipeline.h"

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	FZizevaGraphOutput Output(const TCHAR* Layer, const TCHAR* SubResource, const TCHAR* Path)
	{
		return FZizevaGraphOutput{Layer, SubResource, Path};
	}

	/** Layers as "name|path|type", one a line. */
	FString Describe(const TArray<FZizevaGraphLayer>& Layers)
	{
		TArray<FString> Lines;
		for (const FZizevaGraphLayer& Layer : Layers)
		{
			Lines.Add(FString::Printf(TEXT("%s|%s|%s"), *Layer.Name, *Layer.Path, *Layer.ContentType));
		}
		return FString::Join(Lines, TEXT("\n"));
	}
}

TEST(ZizevaGraphSendLayers, PassNamesCarryTheLayerOnlyWhenARenderHasSeveral)
{
	const struct
	{
		const TCHAR* Layer;
		const TCHAR* SubResource;
		bool bSingle;
		const char* Expected;
	} Cases[] = {
		{TEXT("beauty"), TEXT("beauty"), true, "beauty"},
		{TEXT("foreground"), TEXT("beauty"), false, "foreground/beauty"},
		{TEXT(""), TEXT("depth"), false, "depth"},
		{TEXT("main"), TEXT(""), true, "beauty"},
		{TEXT("main"), TEXT(""), false, "main/beauty"},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(Str(ZizevaGraphSend::PassName(Case.Layer, Case.SubResource, Case.bSingle)), Case.Expected) << Str(Case.Layer) << "/" << Str(Case.SubResource);
	}
}

TEST(ZizevaGraphSendLayers, OnlyPngAndJpegFilesHaveAContentType)
{
	const struct
	{
		const TCHAR* Path;
		const char* Expected;
	} Cases[] = {
		{TEXT("C:/out/a.PNG"), "image/png"},
		{TEXT("C:/out/a.jpeg"), "image/jpeg"},
		{TEXT("/out/a.0001.Jpg"), "image/jpeg"},
		{TEXT("C:/out/a.exr"), nullptr},
		{TEXT("/out/a.png.exr"), nullptr},
		{TEXT("/out.png/frame"), nullptr},
		{TEXT(""), nullptr},
	};
	for (const auto& Case : Cases)
	{
		FString ContentType = TEXT("unchanged");
		const bool bKnown = ZizevaGraphSend::ContentTypeFor(Case.Path, ContentType);
		EXPECT_EQ(bKnown, Case.Expected != nullptr) << Str(Case.Path);
		EXPECT_EQ(Str(ContentType), Case.Expected ? Case.Expected : "unchanged") << Str(Case.Path);
	}
}

TEST(ZizevaGraphSendLayers, BeautyComesFirstAndOtherKindsAreSkippedOnce)
{
	const struct
	{
		const char* Name;
		TArray<FZizevaGraphOutput> Outputs;
		const TCHAR* Layers;
		TArray<FString> Skipped;
	} Cases[] = {
		{"one layer, beauty moves to the front",
			{Output(TEXT("main"), TEXT("depth"), TEXT("/o/depth.png")), Output(TEXT("main"), TEXT("beauty"), TEXT("/o/beauty.png")),
				Output(TEXT("main"), TEXT("objectId"), TEXT("/o/id.jpg"))},
			TEXT("beauty|/o/beauty.png|image/png\ndepth|/o/depth.png|image/png\nobjectId|/o/id.jpg|image/jpeg"), {}},
		{"several layers are named by layer",
			{Output(TEXT("background"), TEXT("beauty"), TEXT("/o/bg.png")), Output(TEXT("foreground"), TEXT("beauty"), TEXT("/o/fg.png"))},
			TEXT("background/beauty|/o/bg.png|image/png\nforeground/beauty|/o/fg.png|image/png"), {}},
		{"skipped outputs still count as layers, each kind skipped once",
			{Output(TEXT("main"), TEXT("beauty"), TEXT("/o/beauty.exr")), Output(TEXT("MAIN"), TEXT("depth"), TEXT("/o/depth.EXR")),
				Output(TEXT("main"), TEXT("mask"), TEXT("/o/mask.png"))},
			TEXT("mask|/o/mask.png|image/png"), {TEXT("exr")}},
		{"a layer whose only file is skipped still makes the render layered",
			{Output(TEXT("beauty"), TEXT("beauty"), TEXT("/o/beauty.png")), Output(TEXT("depth"), TEXT("beauty"), TEXT("/o/depth.exr"))},
			TEXT("beauty/beauty|/o/beauty.png|image/png"), {TEXT("exr")}},
		{"an empty sub-resource is beauty by name but stays behind",
			{Output(TEXT("main"), TEXT(""), TEXT("/o/plain.png")), Output(TEXT("main"), TEXT("Beauty"), TEXT("/o/b.jpg"))},
			TEXT("Beauty|/o/b.jpg|image/jpeg\nbeauty|/o/plain.png|image/png"), {}},
		{"no extension, and kinds in order of first sight",
			{Output(TEXT("main"), TEXT("beauty"), TEXT("/o/noext")), Output(TEXT("main"), TEXT("beauty"), TEXT("/o/a.mp4")),
				Output(TEXT("main"), TEXT("beauty"), TEXT("/o/b"))},
			TEXT(""), {TEXT("(none)"), TEXT("mp4")}},
		{"nothing", {}, TEXT(""), {}},
	};
	for (const auto& Case : Cases)
	{
		TArray<FZizevaGraphLayer> Layers;
		TArray<FString> Skipped;
		ZizevaGraphSend::CollectLayers(Case.Outputs, Layers, Skipped);
		EXPECT_EQ(Str(Describe(Layers)), Str(Case.Layers)) << Case.Name;
		EXPECT_EQ(Skipped, Case.Skipped) << Case.Name;
	}
}

namespace
{
	/** A toast as its text and whether it ended (or shows) as a failure. */
	struct FToast
	{
		std::string Text;
		SNotificationItem::ECompletionState State;
		bool operator==(const FToast& Other) const { return Text == Other.Text && State == Other.State; }
	};

	std::vector<FToast> Toasts()
	{
		std::vector<FToast> Result;
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			Result.push_back({Str(FStandInNotifications::GetText(Toast).ToString()), Toast->GetCompletionState()});
		}
		return Result;
	}

	void PrintTo(const FToast& Toast, std::ostream* Out)
	{
		*Out << "{" << Toast.Text << ", " << (int)Toast.State << "}";
	}

	constexpr SNotificationItem::ECompletionState Fail = SNotificationItem::CS_Fail;
	constexpr SNotificationItem::ECompletionState Pending = SNotificationItem::CS_Pending;
	constexpr SNotificationItem::ECompletionState Done = SNotificationItem::CS_Success;
	constexpr SNotificationItem::ECompletionState None = SNotificationItem::CS_None;

	/**
	 * An editor with a level and a perspective viewport, a project render graph whose Beauty branch writes PNG
	 * and whose Depth branch writes EXR, a send project picked in the Send menu, and a sender. Toasts on.
	 */
	class FGraphSendTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInEditor::Start();
			FStandInSlate::Initialize();
			FStandInNotifications::Reset();
			FStandInMovieRenderQueue::Reset();
			static int32 Count = 0;
			++Count;
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/GraphSend%d"), Count));
			FStandInEditor::OpenMap(World);
			Viewport = FStandInEditor::AddLevelViewport(LVT_Perspective);
			Viewport->SetViewLocation(FVector(-500.0, 20.0, 150.0));
			Viewport->SetViewRotation(FRotator(-5.0, 10.0, 0.0));
			Viewport->ViewFOV = 60.0f;

			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			SavedToasts = Prefs->bShowToasts;
			SavedProjectId = Prefs->SendProjectId;
			Prefs->bShowToasts = true;
			Prefs->SendProjectId = TEXT("proj_send");
			SavedGraph = Settings()->RenderGraph;
			ProjectGraph = ZizevaRenderGraphTest::MakeProjectGraph(*FString::Printf(TEXT("Graph%d"), Count));
			Settings()->RenderGraph = FSoftObjectPath(ProjectGraph);

			Services = MakeShared<FZizevaEditorServices>();
			Services->UserName = TEXT("Ada");
			Services->Send = MakeShared<FZizevaSend>(Services);
			Sender = FZizevaGraphSend::Create(Services);
			Services->GraphSend = Sender;
			Sequence = FStandInLevelSequences::Create(FString::Printf(TEXT("/Game/Cine/Shot%d"), Count));
			Sequence->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(192000)));
		}

		void TearDown() override
		{
			if (Sender)
			{
				StopRender(Sender->GetExecutor());
				Sender->Shutdown();
			}
			if (Services && Services->Send)
			{
				Services->Send->Shutdown();
			}
			Sender.Reset();
			Services.Reset();
			FStandInSequencer::CloseAll();
			if (GEditor && GEditor->IsPlaySessionInProgress())
			{
				FStandInEditor::EndPlaySession();
			}
			Settings()->RenderGraph = SavedGraph;
			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			Prefs->bShowToasts = SavedToasts;
			Prefs->SendProjectId = SavedProjectId;
			FStandInMovieRenderQueue::Reset();
			FStandInNotifications::Reset();
			FStandInSlate::Shutdown();
			FStandInEditor::Stop();
		}

		static UZizevaProjectSettings* Settings() { return GetMutableDefault<UZizevaProjectSettings>(); }

		/** Opens the sequence in Sequencer as the one the plugin follows. */
		void OpenSequence()
		{
			SequencerRef = FStandInSequencer::Open(Sequence);
			Services->Sequencer = SequencerRef;
		}

		/** A render the sender let go keeps running in Movie Render Queue; a test ends it before the next. */
		static void StopRender(UMoviePipelinePIEExecutor* Executor)
		{
			if (Executor && Executor->IsRendering())
			{
				// Once the sender lets go of the executor, the next frame's collection may take it.
				const TWeakObjectPtr<UMoviePipelinePIEExecutor> Watched(Executor);
				Executor->CancelAllJobs();
				EXPECT_TRUE(ZizevaTest::PumpUntil([&Watched]() { return !Watched.IsValid() || !Watched->IsRendering(); }));
			}
		}

		/** Pumps until the send ends. */
		void RenderToTheEnd()
		{
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return !Sender->IsRunning(); }, 20.0));
		}

		UWorld* World = nullptr;
		FLevelEditorViewportClient* Viewport = nullptr;
		UMovieGraphConfig* ProjectGraph = nullptr;
		ULevelSequence* Sequence = nullptr;
		TSharedPtr<ISequencer> SequencerRef;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedPtr<FZizevaGraphSend> Sender;
		FSoftObjectPath SavedGraph;
		bool SavedToasts = false;
		FString SavedProjectId;
	};
}

TEST_F(FGraphSendTest, BlockReasonsApplyInTheirOrder)
{
	EXPECT_TRUE(ZizevaGraphSend::BlockReason(Services).IsEmpty());

	// Each row's condition added on top of the later ones: the earliest one speaks.
	FStandInEditor::StartPlaySession();
	EXPECT_EQ(Str(ZizevaGraphSend::BlockReason(Services).ToString()), "Stop the play session before rendering.");
	GetMutableDefault<UZizevaEditorPreferences>()->SendProjectId.Empty();
	EXPECT_EQ(Str(ZizevaGraphSend::BlockReason(Services).ToString()), "Pick a Zizeva project in the Send menu first.");
	Settings()->RenderGraph.Reset();
	EXPECT_EQ(Str(ZizevaGraphSend::BlockReason(Services).ToString()), "Pick a render graph in Project Settings > Plugins > Zizeva.");
	FStandInEditor::EndPlaySession();

	// No holder or no send component: no project to send into.
	Settings()->RenderGraph = FSoftObjectPath(ProjectGraph);
	GetMutableDefault<UZizevaEditorPreferences>()->SendProjectId = TEXT("proj_send");
	EXPECT_EQ(Str(ZizevaGraphSend::BlockReason(nullptr).ToString()), "Pick a Zizeva project in the Send menu first.");
	const TSharedPtr<FZizevaEditorServices> NoSend = MakeShared<FZizevaEditorServices>();
	EXPECT_EQ(Str(ZizevaGraphSend::BlockReason(NoSend).ToString()), "Pick a Zizeva project in the Send menu first.");

	// A play session asked for but not started yet.
	FStandInEditor::QueuePlaySession();
	EXPECT_EQ(Str(ZizevaGraphSend::BlockReason(Services).ToString()), "Stop the play session before rendering.");
}

TEST_F(FGraphSendTest, AMarkerFrameRendersOneFrameOfACopyAndASecondSendIsRefused)
{
	// Without Sequencer there is nothing to render.
	Sender->SendMarkerFrame(48000, FString(), FGuid(), ZizevaSend::MakeGalleryTarget());
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Open a level sequence first.", Fail}}));
	EXPECT_FALSE(Sender->IsRunning());
	FStandInNotifications::Reset();

	OpenSequence();
	Sender->SendMarkerFrame(48000, FString(), FGuid(), ZizevaSend::MakeGalleryTarget());
	ASSERT_TRUE(Sender->IsRunning());
	// An object-id render waits for the send.
	EXPECT_EQ(Str(ZizevaObjectPreview::BusyReason(Services, SequencerRef).ToString()), "A graph send is running. Try again when it finishes.");
	const TSharedPtr<FZizevaGraphSendRun> Run = Sender->GetRun();
	EXPECT_EQ(Str(Run->Name), "Frame 48000");
	TArray<FString> Keys;
	Run->Facts->Values.GetKeys(Keys);
	EXPECT_EQ(Keys, (TArray<FString>{TEXT("level"), TEXT("frame")}));
	EXPECT_EQ(Str(Run->Facts->GetStringField(TEXT("level"))), Str(ZizevaSend::GetLevelName()));
	EXPECT_EQ(Run->Facts->GetNumberField(TEXT("frame")), 48000.0);
	EXPECT_EQ(Run->Order.Target, ZizevaSend::MakeGalleryTarget());
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Rendering with the render graph\u2026", Pending}}));

	// The run folder: a fresh lower-case GUID under the project's Saved folder.
	const FString Parent = FPaths::Combine(FPaths::ProjectSavedDir(), TEXT("Zizeva/GraphSend"));
	ASSERT_TRUE(Run->OutputDir.StartsWith(Parent + TEXT("/")));
	const FString Folder = Run->OutputDir.RightChop(Parent.Len() + 1);
	FGuid Parsed;
	EXPECT_TRUE(FGuid::ParseExact(Folder, EGuidFormats::DigitsWithHyphens, Parsed));
	EXPECT_EQ(Folder, Folder.ToLower());

	// One job: a copy playing the frame, the editor world, the user, and the graph copy writing into the folder.
	const TArray<UMoviePipelineExecutorJob*> Jobs = StandInMoviePipeline::GetJobs(Sender->GetQueue());
	ASSERT_EQ(Jobs.Num(), 1);
	EXPECT_EQ(Str(Jobs[0]->JobName), "Frame 48000");
	EXPECT_EQ(Str(Jobs[0]->Author), "Ada");
	EXPECT_EQ(Jobs[0]->Map, FSoftObjectPath(World));
	const ULevelSequence* Rendered = Cast<ULevelSequence>(Jobs[0]->Sequence.ResolveObject());
	ASSERT_NE(Rendered, nullptr);
	EXPECT_NE(Rendered, Sequence);
	EXPECT_EQ(Rendered->GetMovieScene()->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(48000), FFrameNumber(49000)));
	EXPECT_EQ(Sequence->GetMovieScene()->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(192000)));
	UMovieGraphConfig* Copy = Jobs[0]->GetGraphPreset();
	ASSERT_NE(Copy, nullptr);
	EXPECT_EQ(Copy, Sender->GetGraph());
	EXPECT_NE(Copy, ProjectGraph);
	const UMovieGraphPin* Feeding = StandInMovieGraph::GetFirstConnectedPin(Copy->GetOutputNode()->GetInputPin(UMovieGraphNode::GlobalsPinName));
	const UMovieGraphGlobalOutputSettingNode* Ours = Feeding ? Cast<UMovieGraphGlobalOutputSettingNode>(Feeding->Node) : nullptr;
	ASSERT_NE(Ours, nullptr);
	EXPECT_EQ(Ours->OutputDirectory.Path, Run->OutputDir);

	// A second send while this one runs.
	Sender->SendMarkerFrame(1000, TEXT("Other"), FGuid(), ZizevaSend::MakeGalleryTarget());
	EXPECT_EQ(Toasts().back(), (FToast{"A graph send is already running.", Fail}));
	EXPECT_EQ(Sender->GetRun(), Run);
	EXPECT_EQ(StandInMoviePipeline::GetJobs(Sender->GetQueue()).Num(), 1);

	// A named marker frame carries its marker.
	RenderToTheEnd();
	const FGuid Marker = FGuid::NewGuid();
	Sender->SendMarkerFrame(24000, TEXT("Hero"), Marker, ZizevaSend::MakeGalleryTarget());
	ASSERT_TRUE(Sender->IsRunning());
	EXPECT_EQ(Str(Sender->GetRun()->Name), "Hero");
	EXPECT_EQ(Str(Sender->GetRun()->Facts->GetStringField(TEXT("marker_id"))), Str(Marker.ToString(EGuidFormats::DigitsWithHyphens).ToUpper()));
}

TEST_F(FGraphSendTest, TheViewportRendersThroughACameraTheSequenceOwns)
{
	const FString Before = FDateTime::Now().ToString(TEXT("%H:%M"));
	Sender->SendViewport(ZizevaSend::MakeGalleryTarget());
	const FString After = FDateTime::Now().ToString(TEXT("%H:%M"));
	ASSERT_TRUE(Sender->IsRunning());
	const FString Name = Sender->GetRun()->Name;
	EXPECT_TRUE(Name == TEXT("Viewport ") + Before || Name == TEXT("Viewport ") + After) << Str(Name);
	EXPECT_TRUE(Sender->GetRun()->Facts->HasField(TEXT("camera")));

	const ULevelSequence* Rendered = Cast<ULevelSequence>(StandInMoviePipeline::GetJobs(Sender->GetQueue())[0]->Sequence.ResolveObject());
	ASSERT_NE(Rendered, nullptr);
	const UMovieScene* MovieScene = Rendered->GetMovieScene();
	EXPECT_TRUE(Rendered->HasAnyFlags(RF_Transient));
	const int32 One = FFrameRate::TransformTime(FFrameTime(FFrameNumber(1)), MovieScene->GetDisplayRate(), MovieScene->GetTickResolution()).GetFrame().Value;
	EXPECT_EQ(MovieScene->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(One)));

	// The camera is the sequence's own, placed at the view, and the one cut looks through it for the frame.
	ASSERT_EQ(MovieScene->GetSpawnableCount(), 1);
	const FMovieSceneSpawnable& Spawnable = const_cast<UMovieScene*>(MovieScene)->GetSpawnable(0);
	EXPECT_EQ(Str(Spawnable.GetName()), "ZizevaGraphCamera");
	const ACameraActor* Template = Cast<ACameraActor>(Spawnable.GetObjectTemplate());
	ASSERT_NE(Template, nullptr);
	// A template keeps the transform of its root, relative to nothing.
	ASSERT_NE(Template->GetRootComponent(), nullptr);
	EXPECT_EQ(Template->GetRootComponent()->GetRelativeLocation(), FVector(-500.0, 20.0, 150.0));
	EXPECT_TRUE(Template->GetRootComponent()->GetRelativeRotation().Equals(FRotator(-5.0, 10.0, 0.0), 1e-6));
	EXPECT_FLOAT_EQ(Template->GetCameraComponent()->FieldOfView, 60.0f);
	const UMovieSceneTrack* Cuts = MovieScene->GetCameraCutTrack();
	ASSERT_NE(Cuts, nullptr);
	ASSERT_EQ(Cuts->GetAllSections().Num(), 1);
	const UMovieSceneCameraCutSection* Cut = Cast<UMovieSceneCameraCutSection>(Cuts->GetAllSections()[0]);
	ASSERT_NE(Cut, nullptr);
	EXPECT_EQ(Cut->GetCameraBindingID().GetGuid(), Spawnable.GetGuid());
	EXPECT_EQ(Cut->GetRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(One)));
	for (TActorIterator<ACameraActor> It(World); It; ++It)
	{
		ADD_FAILURE() << "a camera stayed in the level: " << Str(It->GetActorLabel());
	}
}

TEST_F(FGraphSendTest, ASendThatCannotStartLeavesTheSenderIdle)
{
	OpenSequence();
	// No target.
	Sender->SendMarkerFrame(0, FString(), FGuid(), FZizevaSendTarget());
	// A render graph setting that is no graph.
	Settings()->RenderGraph = FSoftObjectPath(Sequence);
	Sender->SendMarkerFrame(0, FString(), FGuid(), ZizevaSend::MakeGalleryTarget());
	// No perspective viewport.
	Settings()->RenderGraph = FSoftObjectPath(ProjectGraph);
	Viewport->SetViewportType(LVT_OrthoXY);
	Sender->SendViewport(ZizevaSend::MakeGalleryTarget());
	// An engine whose render graph or queue does not take the calls that set up the render.
	{
		const FStandInFunctionChange Gone(UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"));
		Sender->SendMarkerFrame(0, FString(), FGuid(), ZizevaSend::MakeGalleryTarget());
	}
	{
		const FStandInFunctionChange Gone(UMoviePipelineQueue::StaticClass(), TEXT("AllocateNewJob"));
		Sender->SendMarkerFrame(0, FString(), FGuid(), ZizevaSend::MakeGalleryTarget());
	}
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Open a whiteboard, storyboard or scene in Zizeva first.", Fail}, {"The render graph could not be loaded.", Fail},
							{"No perspective level viewport.", Fail}, {"The render graph could not be prepared.", Fail}, {"The render job could not be made.", Fail}}));
	EXPECT_FALSE(Sender->IsRunning());
	EXPECT_EQ(Sender->GetQueue(), nullptr);
	EXPECT_TRUE(FStandInMovieRenderQueue::GetStartedJobs().IsEmpty());
}

TEST_F(FGraphSendTest, ARenderHandsItsPicturesOverAndSkipsOtherKinds)
{
	OpenSequence();
	Sender->SendMarkerFrame(24000, TEXT("Hero"), FGuid(), ZizevaSend::MakeGalleryTarget());
	ASSERT_TRUE(Sender->IsRunning());
	const FString Folder = Sender->GetRun()->OutputDir;

	// What the render reports is what the send reads: watch the files before the run lets them go.
	TArray<FZizevaGraphOutput> Reported;
	Sender->GetExecutor()->OnIndividualJobWorkFinished().AddLambda([&Reported](FMoviePipelineOutputData Data)
		{
			Reported = ZizevaGraphSend::GatherOutputs(Data.GraphData);
			for (const FZizevaGraphOutput& Output : Reported)
			{
				EXPECT_TRUE(IFileManager::Get().FileExists(*Output.Path)) << Str(Output.Path);
			}
		});
	RenderToTheEnd();

	ASSERT_EQ(Reported.Num(), 2);
	EXPECT_TRUE(Reported[0].Path.StartsWith(Folder + TEXT("/"))) << Str(Reported[0].Path);
	EXPECT_TRUE(Reported[0].Path.EndsWith(TEXT(".png")));
	EXPECT_TRUE(Reported[1].Path.EndsWith(TEXT(".exr")));
	// The run ended: its folder is gone, Movie Render Queue's objects are let go and the play session is over.
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Folder));
	EXPECT_EQ(Sender->GetQueue(), nullptr);
	EXPECT_EQ(Sender->GetExecutor(), nullptr);
	EXPECT_FALSE(GEditor->IsPlaySessionInProgress());
	EXPECT_EQ(FStandInMovieRenderQueue::GetStartedJobs(), TArray<FString>{TEXT("Hero")});

	// The toasts in order: our progress, handed over; the skipped kind; then the send component's own report
	// (this holder has no service to upload to).
	const std::vector<FToast> Shown = Toasts();
	ASSERT_GE(Shown.size(), 2u);
	EXPECT_EQ(Shown[0], (FToast{"Uploading the graph render\u2026", Done}));
	EXPECT_EQ(Shown[1], (FToast{"Zizeva uploads PNG and JPG only. Skipped: exr.", None}));
}

TEST_F(FGraphSendTest, EveryBranchOfNestedSubGraphsRendersAcrossCollections)
{
	// The graph's branches run through sub-graphs two deep. beauty: a sub-graph whose Globals write PNG from a
	// sub-graph that renders; detail: JPEG from that same inner sub-graph. The render runs copies of all three.
	auto MakeGraph = [](const TCHAR* Name) {
		return NewObject<UMovieGraphConfig>(CreatePackage(*FString::Printf(TEXT("/Game/Render/%s"), Name)), Name, RF_Public | RF_Standalone);
	};
	auto AddSubgraph = [](UMovieGraphConfig* Graph, UMovieGraphConfig* Runs) {
		UMovieGraphSubgraphNode* Node = Graph->ConstructRuntimeNode<UMovieGraphSubgraphNode>();
		StandInMovieGraph::SetSubGraphAsset(Node, Runs);
		return Node;
	};
	UMovieGraphConfig* Renders = MakeGraph(TEXT("NestedRenders"));
	UMovieGraphNode* Deferred = Renders->ConstructRuntimeNode<UMovieGraphDeferredRenderPassNode>();
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Renders, Deferred, NAME_None, Renders->GetOutputNode(), UMovieGraphNode::GlobalsPinName));

	UMovieGraphConfig* Writes = MakeGraph(TEXT("NestedWrites"));
	UMovieGraphNode* Png = Writes->ConstructRuntimeNode<UMovieGraphImageSequenceOutputNode>(UMovieGraphImageSequenceOutputNode_PNG::StaticClass());
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Writes, AddSubgraph(Writes, Renders), UMovieGraphNode::GlobalsPinName, Png, NAME_None));
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Writes, Png, NAME_None, Writes->GetOutputNode(), UMovieGraphNode::GlobalsPinName));

	UMovieGraphConfig* Top = MakeGraph(TEXT("NestedTop"));
	ASSERT_TRUE(StandInMovieGraph::AddOutput(Top)->SetMemberName(TEXT("beauty")));
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Top, AddSubgraph(Top, Writes), UMovieGraphNode::GlobalsPinName, Top->GetOutputNode(), FName(TEXT("beauty"))));
	ASSERT_TRUE(StandInMovieGraph::AddOutput(Top)->SetMemberName(TEXT("detail")));
	UMovieGraphNode* Jpeg = Top->ConstructRuntimeNode<UMovieGraphImageSequenceOutputNode>(UMovieGraphImageSequenceOutputNode_JPG::StaticClass());
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Top, AddSubgraph(Top, Renders), UMovieGraphNode::GlobalsPinName, Jpeg, NAME_None));
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Top, Jpeg, NAME_None, Top->GetOutputNode(), FName(TEXT("detail"))));
	Settings()->RenderGraph = FSoftObjectPath(Top);

	OpenSequence();
	Sender->SendMarkerFrame(24000, TEXT("Nested"), FGuid(), ZizevaSend::MakeGalleryTarget());
	ASSERT_TRUE(Sender->IsRunning());
	const FString Folder = Sender->GetRun()->OutputDir;
	TArray<FString> Reported;
	Sender->GetExecutor()->OnIndividualJobWorkFinished().AddLambda([&Reported](FMoviePipelineOutputData Data)
		{
			for (const FZizevaGraphOutput& Output : ZizevaGraphSend::GatherOutputs(Data.GraphData))
			{
				Reported.Add(Output.Layer + TEXT("|") + FPaths::GetExtension(Output.Path));
				EXPECT_TRUE(IFileManager::Get().FileExists(*Output.Path)) << Str(Output.Path);
			}
		});
	// A collection before the render starts and at the end of every frame while it runs (as the test programs
	// pump): the copies of the sub-graphs, which their nodes name by path only, are still there to run.
	FStandInObjects::CollectGarbage();
	ASSERT_TRUE(FStandInGameThread::IsCollectingGarbageEveryFrame());
	RenderToTheEnd();

	EXPECT_EQ(Reported, (TArray<FString>{TEXT("beauty|png"), TEXT("detail|jpeg")}));
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Folder));
}

TEST_F(FGraphSendTest, ARenderWithoutAPictureOrThatFailsEndsTheRunWithItsReason)
{
	OpenSequence();
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		const char* Expected;
	} Cases[] = {
		{"only kinds that cannot be sent",
			[this]()
			{
				UMovieGraphConfig* DepthOnly = NewObject<UMovieGraphConfig>(CreatePackage(TEXT("/Game/Render/DepthOnly")), TEXT("DepthOnly"), RF_Public | RF_Standalone);
				ZizevaRenderGraphTest::AddBranch(DepthOnly, TEXT("depth"), UMovieGraphImageSequenceOutputNode_EXR::StaticClass());
				Settings()->RenderGraph = FSoftObjectPath(DepthOnly);
			},
			"The render graph wrote no picture Zizeva can take."},
		{"Movie Render Queue fails the job", [this]() { FStandInMovieRenderQueue::FailJob(TEXT("Failing")); }, "Movie Render Queue did not finish the render."},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		Case.Arrange();
		Sender->SendMarkerFrame(0, TEXT("Failing"), FGuid(), ZizevaSend::MakeGalleryTarget());
		ASSERT_TRUE(Sender->IsRunning());
		const FString Folder = Sender->GetRun()->OutputDir;
		RenderToTheEnd();
		EXPECT_EQ(Toasts().front(), (FToast{Case.Expected, Fail}));
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Folder));
	}
}

TEST_F(FGraphSendTest, ShuttingDownMidRenderEndsTheRunAndItsFolder)
{
	OpenSequence();
	FStandInMovieRenderQueue::HangInJob(TEXT("Long"));
	Sender->SendMarkerFrame(0, TEXT("Long"), FGuid(), ZizevaSend::MakeGalleryTarget());
	ASSERT_TRUE(Sender->IsRunning());
	const FString Folder = Sender->GetRun()->OutputDir;
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Folder]() { return IFileManager::Get().DirectoryExists(*Folder); }));

	UMoviePipelinePIEExecutor* Executor = Sender->GetExecutor();
	Sender->Shutdown();
	EXPECT_FALSE(Sender->IsRunning());
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Folder));
	EXPECT_EQ(Sender->GetExecutor(), nullptr);
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"The graph send stopped.", Fail}}));
	// The render's end reaches no one, and the sender no longer starts sends.
	StopRender(Executor);
	EXPECT_EQ(Toasts().size(), 1u);
	Sender->SendViewport(ZizevaSend::MakeGalleryTarget());
	EXPECT_FALSE(Sender->IsRunning());
}
