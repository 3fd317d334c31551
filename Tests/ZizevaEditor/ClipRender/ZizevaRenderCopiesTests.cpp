// Render copies of level sequences: a copy clamped to a span (cuts and shots outside it inactive, the source
// untouched), fade muting through copied sub-sequences (shared copies, cycles), still-shot sequences, the
// project's render graph, its copies that write into a folder of ours, none where the engine cannot set one up,
// and the files of a finished render.
#include "Graph/MovieGraphConfig.h"
#include "Graph/MovieGraphPin.h"
#include "Graph/Nodes/MovieGraphGlobalOutputSettingNode.h"
#include "Graph/Nodes/MovieGraphSubgraphNode.h"
#include "StandIn/StandInMovieGraph.h"
#include "LevelSequence.h"
#include "MovieRenderPipelineDataTypes.h"
#include "MovieScene.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInFunctions.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "Tracks/MovieSceneCinematicShotTrack.h"
#include "Tracks/MovieSceneFadeTrack.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "UObject/Package.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "ZizevaProjectSettings.h"

#include <gtest/gtest.h>
#include "StandIn/StandInMovieScene.h"

namespace
{
	class FRenderCopiesTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInEditor::Start();
			bSavedFade = Settings()->bCaptureFade;
			Settings()->bCaptureFade = false;
		}

		void TearDown() override
		{
			Settings()->bCaptureFade = bSavedFade;
			FStandInEditor::Stop();
		}

		static UZizevaProjectSettings* Settings() { return GetMutableDefault<UZizevaProjectSettings>(); }

		/** 24,000 ticks and 24 frames per second, playing [0, 192000). */
		static ULevelSequence* MakeSequence(const TCHAR* Name)
		{
			static int32 Count = 0;
			ULevelSequence* Sequence = FStandInLevelSequences::Create(FString::Printf(TEXT("/Game/Cine/%s%d"), Name, ++Count), FFrameRate(24000, 1), FFrameRate(24, 1));
			Sequence->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(192000)));
			return Sequence;
		}

		static UMovieSceneSection* AddCut(ULevelSequence* Sequence, int32 Start, int32 End, bool bLocked = false)
		{
			UMovieScene* MovieScene = Sequence->GetMovieScene();
			UMovieSceneTrack* Track = MovieScene->GetCameraCutTrack();
			if (!Track)
			{
				Track = MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass());
			}
			UMovieSceneSection* Cut = Track->CreateNewSection();
			Cut->SetRange(TRange<FFrameNumber>(FFrameNumber(Start), FFrameNumber(End)));
			Track->AddSection(*Cut);
			Cut->SetIsLocked(bLocked);
			return Cut;
		}

		static TArray<UMovieSceneSection*> CutsOf(const ULevelSequence* Sequence)
		{
			return Sequence->GetMovieScene()->GetCameraCutTrack()->GetAllSections();
		}

		static TArray<bool> ActiveOf(const TArray<UMovieSceneSection*>& Sections)
		{
			TArray<bool> Active;
			for (const UMovieSceneSection* Section : Sections)
			{
				Active.Add(Section->IsActive());
			}
			return Active;
		}

		static UMovieSceneFadeTrack* FadeOf(const UMovieSceneSequence* Sequence)
		{
			return Sequence->GetMovieScene()->FindTrack<UMovieSceneFadeTrack>();
		}

		static bool IsRenderCopy(const UObject* Object)
		{
			return Object->HasAnyFlags(RF_Transient) && !Object->HasAnyFlags(RF_Public | RF_Standalone) && Object->GetOuter() == GetTransientPackage();
		}

		bool bSavedFade = false;
		/** What a render holds while it runs: the graph copies. */
		TArray<TStrongObjectPtr<UObject>> Held;
	};
}

TEST_F(FRenderCopiesTest, AClampedCopyPlaysTheSpanWithCutsAndShotsOutsideItInactive)
{
	ULevelSequence* Source = MakeSequence(TEXT("Clamp"));
	AddCut(Source, 0, 72000, true);
	AddCut(Source, 72000, 144000);
	AddCut(Source, 144000, 192000);
	UMovieSceneCinematicShotTrack* Shots = Source->GetMovieScene()->AddTrack<UMovieSceneCinematicShotTrack>();
	Shots->AddSequence(MakeSequence(TEXT("ShotA")), FFrameNumber(0), 72000);
	Shots->AddSequence(MakeSequence(TEXT("ShotB")), FFrameNumber(72000), 72000);

	ULevelSequence* Copy = ZizevaGraphSend::CloneClamped(Source, 72000, 192000);
	ASSERT_NE(Copy, nullptr);
	EXPECT_NE(Copy, Source);
	EXPECT_TRUE(IsRenderCopy(Copy));
	EXPECT_EQ(Copy->GetMovieScene()->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(72000), FFrameNumber(192000)));
	EXPECT_EQ(ActiveOf(CutsOf(Copy)), TArray<bool>({false, true, true}));
	EXPECT_FALSE(CutsOf(Copy)[0]->IsLocked());
	EXPECT_EQ(ActiveOf(Copy->GetMovieScene()->FindTrack<UMovieSceneCinematicShotTrack>()->GetAllSections()), TArray<bool>({false, true}));

	// The source is as it was.
	EXPECT_EQ(ActiveOf(CutsOf(Source)), TArray<bool>({true, true, true}));
	EXPECT_TRUE(CutsOf(Source)[0]->IsLocked());
	EXPECT_EQ(ActiveOf(Shots->GetAllSections()), TArray<bool>({true, true}));
	EXPECT_EQ(Source->GetMovieScene()->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(192000)));

	// A span inside one cut keeps only that cut.
	ULevelSequence* Inner = ZizevaGraphSend::CloneClamped(Source, 80000, 100000);
	ASSERT_NE(Inner, nullptr);
	EXPECT_EQ(ActiveOf(CutsOf(Inner)), TArray<bool>({false, true, false}));

	// Only level sequences are copied.
	EXPECT_EQ(ZizevaGraphSend::CloneClamped(nullptr, 0, 1000), nullptr);
	EXPECT_EQ(ZizevaGraphSend::CloneClamped(Source->GetMovieScene(), 0, 1000), nullptr);
}

TEST_F(FRenderCopiesTest, FadesAreMutedInCopiesSharedByEverySectionThatPlaysTheSameSource)
{
	ULevelSequence* Fading = MakeSequence(TEXT("Fading"));
	Fading->GetMovieScene()->AddTrack<UMovieSceneFadeTrack>();
	ULevelSequence* Plain = MakeSequence(TEXT("Plain"));
	ULevelSequence* Nested = MakeSequence(TEXT("Nested"));
	Nested->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Fading, FFrameNumber(0), 24000);

	ULevelSequence* Main = MakeSequence(TEXT("Main"));
	Main->GetMovieScene()->AddTrack<UMovieSceneFadeTrack>();
	UMovieSceneSubTrack* Subs = Main->GetMovieScene()->AddTrack<UMovieSceneSubTrack>();
	UMovieSceneSubSection* Locked = Subs->AddSequence(Fading, FFrameNumber(0), 24000);
	Locked->SetIsLocked(true);
	Subs->AddSequence(Plain, FFrameNumber(24000), 24000);
	Subs->AddSequence(Nested, FFrameNumber(48000), 24000);
	Subs->AddSequence(Fading, FFrameNumber(72000), 24000)->SetIsActive(false);

	ULevelSequence* Copy = ZizevaGraphSend::CloneClamped(Main, 0, 192000);
	ASSERT_NE(Copy, nullptr);
	EXPECT_TRUE(FadeOf(Copy)->IsEvalDisabled());
	EXPECT_FALSE(FadeOf(Main)->IsEvalDisabled());

	const TArray<UMovieSceneSection*> Sections = Copy->GetMovieScene()->FindTrack<UMovieSceneSubTrack>()->GetAllSections();
	ASSERT_EQ(Sections.Num(), 4);
	UMovieSceneSequence* FadingCopy = StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Sections[0]));
	ASSERT_NE(FadingCopy, nullptr);
	EXPECT_NE(FadingCopy, Fading);
	EXPECT_TRUE(IsRenderCopy(FadingCopy));
	EXPECT_TRUE(FadeOf(FadingCopy)->IsEvalDisabled());
	EXPECT_FALSE(FadeOf(Fading)->IsEvalDisabled());
	EXPECT_EQ(StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Sections[1])), Plain);

	UMovieSceneSequence* NestedCopy = StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Sections[2]));
	ASSERT_NE(NestedCopy, Nested);
	const UMovieSceneSubSection* Inner = Cast<UMovieSceneSubSection>(NestedCopy->GetMovieScene()->FindTrack<UMovieSceneSubTrack>()->GetAllSections()[0]);
	EXPECT_EQ(StandInMovieScene::GetSequence(Inner), FadingCopy);
	EXPECT_EQ(StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Nested->GetMovieScene()->FindTrack<UMovieSceneSubTrack>()->GetAllSections()[0])), Fading);
	EXPECT_EQ(StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Sections[3])), Fading);
	// The source's sections play their sources still.
	EXPECT_EQ(StandInMovieScene::GetSequence(Locked), Fading);
	EXPECT_TRUE(Locked->IsLocked());

	// With the fade switch on, the copy keeps its fades and its sub-sequences.
	Settings()->bCaptureFade = true;
	ULevelSequence* WithFades = ZizevaGraphSend::CloneClamped(Main, 0, 192000);
	ASSERT_NE(WithFades, nullptr);
	EXPECT_FALSE(FadeOf(WithFades)->IsEvalDisabled());
	EXPECT_EQ(StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(WithFades->GetMovieScene()->FindTrack<UMovieSceneSubTrack>()->GetAllSections()[0])), Fading);
}

TEST_F(FRenderCopiesTest, SequencesThatPlayEachOtherEndTheWalk)
{
	ULevelSequence* First = MakeSequence(TEXT("First"));
	ULevelSequence* Second = MakeSequence(TEXT("Second"));
	Second->GetMovieScene()->AddTrack<UMovieSceneFadeTrack>();
	First->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Second, FFrameNumber(0), 24000);
	Second->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(First, FFrameNumber(0), 24000);
	ULevelSequence* Top = MakeSequence(TEXT("Top"));
	Top->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(First, FFrameNumber(0), 24000);

	ZizevaGraphSend::FFadeMemo Memo;
	EXPECT_TRUE(ZizevaGraphSend::HasFade(Top, Memo));
	EXPECT_FALSE(ZizevaGraphSend::HasFade(nullptr, Memo));

	ULevelSequence* Copy = ZizevaGraphSend::CloneClamped(Top, 0, 192000);
	ASSERT_NE(Copy, nullptr);
	UMovieSceneSequence* Played = StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Copy->GetMovieScene()->FindTrack<UMovieSceneSubTrack>()->GetAllSections()[0]));
	EXPECT_NE(Played, First);
	EXPECT_TRUE(IsRenderCopy(Played));
	EXPECT_FALSE(FadeOf(Second)->IsEvalDisabled());
}

TEST_F(FRenderCopiesTest, StillShotsPlayEachFrameAsAShotOfOneFrame)
{
	ULevelSequence* Source = MakeSequence(TEXT("Stills"));
	AddCut(Source, 0, 72000);
	AddCut(Source, 72000, 144000);
	AddCut(Source, 144000, 192000);

	ULevelSequence* Shots = ZizevaGraphSend::MakeStillShots(Source, {10, 100});
	ASSERT_NE(Shots, nullptr);
	EXPECT_TRUE(IsRenderCopy(Shots));
	UMovieScene* MovieScene = Shots->GetMovieScene();
	EXPECT_EQ(MovieScene->GetTickResolution(), FFrameRate(24000, 1));
	EXPECT_EQ(MovieScene->GetDisplayRate(), FFrameRate(24, 1));
	EXPECT_EQ(MovieScene->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(2000)));
	const UMovieSceneCinematicShotTrack* Track = MovieScene->FindTrack<UMovieSceneCinematicShotTrack>();
	ASSERT_NE(Track, nullptr);
	const TArray<UMovieSceneSection*> Sections = Track->GetAllSections();
	ASSERT_EQ(Sections.Num(), 2);
	const TArray<int32> Expected[] = {{10000, 11000}, {100000, 101000}};
	const TArray<bool> ActiveCuts[] = {{true, false, false}, {false, true, false}};
	for (int32 Index = 0; Index < 2; ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(Sections[Index]->GetRange(), TRange<FFrameNumber>(FFrameNumber(Index * 1000), FFrameNumber(Index * 1000 + 1000)));
		const ULevelSequence* Shot = Cast<ULevelSequence>(StandInMovieScene::GetSequence(Cast<UMovieSceneSubSection>(Sections[Index])));
		ASSERT_NE(Shot, nullptr);
		EXPECT_NE(Shot, Source);
		EXPECT_EQ(Shot->GetMovieScene()->GetPlaybackRange(), TRange<FFrameNumber>(FFrameNumber(Expected[Index][0]), FFrameNumber(Expected[Index][1])));
		EXPECT_EQ(ActiveOf(CutsOf(Shot)), ActiveCuts[Index]);
	}
	EXPECT_EQ(ZizevaGraphSend::MakeStillShots(Source, {}), nullptr);
	EXPECT_EQ(ZizevaGraphSend::MakeStillShots(nullptr, {1}), nullptr);
}

TEST_F(FRenderCopiesTest, TheFilesOfARenderAreListedShotByShotLayerByLayer)
{
	EXPECT_TRUE(ZizevaGraphSend::GatherOutputs({}).IsEmpty());

	FMovieGraphRenderOutputData First;
	FMovieGraphRenderDataIdentifier Beauty;
	Beauty.LayerName = TEXT("Main");
	Beauty.SubResourceName = TEXT("beauty");
	First.RenderLayerData.Add(Beauty, FMovieGraphRenderLayerOutputData{{TEXT("/o/a.0001.png"), TEXT("/o/a.0002.png")}});
	FMovieGraphRenderDataIdentifier Depth = Beauty;
	Depth.SubResourceName = TEXT("depth");
	First.RenderLayerData.Add(Depth, FMovieGraphRenderLayerOutputData{{TEXT("/o/a.depth.0001.exr")}});
	FMovieGraphRenderOutputData Second;
	Second.RenderLayerData.Add(Beauty, FMovieGraphRenderLayerOutputData{{TEXT("/o/b.mp4")}});

	const TArray<FZizevaGraphOutput> Outputs = ZizevaGraphSend::GatherOutputs({First, Second});
	ASSERT_EQ(Outputs.Num(), 4);
	const TCHAR* Paths[] = {TEXT("/o/a.0001.png"), TEXT("/o/a.0002.png"), TEXT("/o/a.depth.0001.exr"), TEXT("/o/b.mp4")};
	const TCHAR* SubResources[] = {TEXT("beauty"), TEXT("beauty"), TEXT("depth"), TEXT("beauty")};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		EXPECT_EQ(Outputs[Index].Layer, TEXT("Main"));
		EXPECT_EQ(Outputs[Index].SubResource, SubResources[Index]);
		EXPECT_EQ(Outputs[Index].Path, Paths[Index]);
	}
}

TEST_F(FRenderCopiesTest, TheProjectsRenderGraphLoadsOnlyWhenSetToAGraph)
{
	const FSoftObjectPath Saved = Settings()->RenderGraph;
	Settings()->RenderGraph = FSoftObjectPath();
	EXPECT_EQ(ZizevaGraphSend::LoadRenderGraph(), nullptr);

	UPackage* Package = CreatePackage(TEXT("/Game/Render/ZizevaGraph"));
	UMovieGraphConfig* Graph = NewObject<UMovieGraphConfig>(Package, TEXT("ZizevaGraph"), RF_Public | RF_Standalone);
	Settings()->RenderGraph = FSoftObjectPath(Graph);
	EXPECT_EQ(ZizevaGraphSend::LoadRenderGraph(), Graph);

	Settings()->RenderGraph = FSoftObjectPath(MakeSequence(TEXT("NotAGraph")));
	EXPECT_EQ(ZizevaGraphSend::LoadRenderGraph(), nullptr);
	Settings()->RenderGraph = FSoftObjectPath(TEXT("/Game/Render/Missing.Missing"));
	EXPECT_EQ(ZizevaGraphSend::LoadRenderGraph(), nullptr);
	Settings()->RenderGraph = Saved;
}

namespace
{
	/** The node feeding the Globals input of the graph's Outputs node, and the label of the pin it feeds from. */
	TPair<UMovieGraphNode*, FName> GlobalsFeeder(const UMovieGraphConfig* Graph)
	{
		const UMovieGraphPin* Feeding = StandInMovieGraph::GetFirstConnectedPin(Graph->GetOutputNode()->GetInputPin(UMovieGraphNode::GlobalsPinName));
		return Feeding ? TPair<UMovieGraphNode*, FName>(Feeding->Node, Feeding->Properties.Label) : TPair<UMovieGraphNode*, FName>(nullptr, NAME_None);
	}

	UMovieGraphConfig* MakeGraph(const TCHAR* Name)
	{
		UPackage* Package = CreatePackage(*FString::Printf(TEXT("/Game/Render/%s"), Name));
		return NewObject<UMovieGraphConfig>(Package, Name, RF_Public | RF_Standalone);
	}
}

TEST_F(FRenderCopiesTest, AGraphCopyWritesIntoTheGivenFolderAndLeavesTheGraphAlone)
{
	EXPECT_EQ(ZizevaGraphSend::PrepareGraphCopy(nullptr, TEXT("/Saved/Run"), Held), nullptr);

	// The user's graph: its own output folder on the Globals branch, and a second branch.
	UMovieGraphConfig* Graph = MakeGraph(TEXT("UserGraph"));
	UMovieGraphGlobalOutputSettingNode* Own = Graph->ConstructRuntimeNode<UMovieGraphGlobalOutputSettingNode>();
	Own->bOverride_OutputDirectory = true;
	Own->OutputDirectory.Path = TEXT("/Users/Out");
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Graph->GetInputNode(), UMovieGraphNode::GlobalsPinName, Own, NAME_None));
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Own, NAME_None, Graph->GetOutputNode(), UMovieGraphNode::GlobalsPinName));
	ASSERT_TRUE(StandInMovieGraph::AddOutput(Graph)->SetMemberName(TEXT("Beauty")));
	const int32 NodeCount = Graph->GetNodes().Num();

	UMovieGraphConfig* Copy = ZizevaGraphSend::PrepareGraphCopy(Graph, TEXT("/Saved/Run"), Held);
	ASSERT_NE(Copy, nullptr);
	ASSERT_NE(Copy, Graph);
	EXPECT_TRUE(Copy->HasAnyFlags(RF_Transient));
	EXPECT_FALSE(Copy->HasAnyFlags(RF_Public | RF_Standalone));

	// Our setting is last on the Globals branch, fed by the copy of the user's setting, which keeps its folder.
	const TPair<UMovieGraphNode*, FName> Last = GlobalsFeeder(Copy);
	const UMovieGraphGlobalOutputSettingNode* Ours = Cast<UMovieGraphGlobalOutputSettingNode>(Last.Key);
	ASSERT_NE(Ours, nullptr);
	EXPECT_TRUE(Ours->bOverride_OutputDirectory);
	EXPECT_EQ(Ours->OutputDirectory.Path, TEXT("/Saved/Run"));
	EXPECT_EQ(Ours->GetGraph(), Copy);
	const UMovieGraphPin* Before = StandInMovieGraph::GetFirstConnectedPin(Ours->GetInputPin(NAME_None));
	ASSERT_NE(Before, nullptr);
	const UMovieGraphGlobalOutputSettingNode* TheirsCopied = Cast<UMovieGraphGlobalOutputSettingNode>(Before->Node);
	ASSERT_NE(TheirsCopied, nullptr);
	EXPECT_NE(TheirsCopied, Own);
	EXPECT_EQ(TheirsCopied->GetGraph(), Copy);
	EXPECT_EQ(TheirsCopied->OutputDirectory.Path, TEXT("/Users/Out"));
	EXPECT_EQ(StandInMovieGraph::GetAllConnectedPins(GlobalsFeeder(Copy).Key->GetInputPin(NAME_None)).Num(), 1);
	EXPECT_EQ(Copy->GetNodes().Num(), NodeCount + 1);
	EXPECT_NE(Copy->GetOutputNode()->GetInputPin(FName(TEXT("Beauty"))), nullptr);

	// The user's graph is as it was.
	EXPECT_EQ(Graph->GetNodes().Num(), NodeCount);
	EXPECT_EQ(GlobalsFeeder(Graph).Key, Own);
	EXPECT_EQ(Own->OutputDirectory.Path, TEXT("/Users/Out"));
	EXPECT_TRUE(Graph->HasAnyFlags(RF_Public | RF_Standalone));
}

TEST_F(FRenderCopiesTest, ACopyTheEngineCannotSetUpIsNone)
{
	// A sequence whose sub-sequence fades, and a graph with a Globals branch.
	ULevelSequence* Fading = MakeSequence(TEXT("SetUpFading"));
	Fading->GetMovieScene()->AddTrack<UMovieSceneFadeTrack>();
	ULevelSequence* Main = MakeSequence(TEXT("SetUpMain"));
	UMovieSceneSubSection* Played = Main->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Fading, FFrameNumber(0), 24000);
	UMovieGraphConfig* Graph = MakeGraph(TEXT("SetUpGraph"));
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Graph->GetInputNode(), UMovieGraphNode::GlobalsPinName, Graph->GetOutputNode(), UMovieGraphNode::GlobalsPinName));

	struct FCase
	{
		const char* Name;
		UClass* Class;
		const TCHAR* Function;
		bool bGraph;
		FString Logged;
	};
	const FCase Cases[] = {
		{"no way to read a sub-section's sequence", UMovieSceneSubSection::StaticClass(), TEXT("GetSequence"), false, TEXT("could not be muted in its render copy")},
		{"no way to point a sub-section at its copy", UMovieSceneSubSection::StaticClass(), TEXT("SetSequence"), false, TEXT("could not be muted in its render copy")},
		{"no way to read what feeds the Globals branch", UMovieGraphPin::StaticClass(), TEXT("GetAllConnectedPins"), true, TEXT("The Globals branch of")},
		{"no way to link the output folder setting", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), true, TEXT("The output folder setting could not be linked")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInLogCapture Log;
		const FStandInFunctionChange Gone(Case.Class, Case.Function);
		if (Case.bGraph)
		{
			EXPECT_EQ(ZizevaGraphSend::PrepareGraphCopy(Graph, TEXT("/Saved/SetUp"), Held), nullptr);
		}
		else
		{
			EXPECT_EQ(ZizevaGraphSend::CloneClamped(Main, 0, 192000), nullptr);
		}
		EXPECT_TRUE(Log.Contains(Case.Logged));
		EXPECT_EQ(StandInMovieScene::GetSequence(Played), Fading);
	}
	EXPECT_NE(ZizevaGraphSend::CloneClamped(Main, 0, 192000), nullptr);
	EXPECT_NE(ZizevaGraphSend::PrepareGraphCopy(Graph, TEXT("/Saved/SetUp"), Held), nullptr);
}

TEST_F(FRenderCopiesTest, AGraphCopyKeepsWhateverFedTheGlobalsBranch)
{
	// Nothing on the branch: our setting alone feeds it.
	UMovieGraphConfig* Empty = MakeGraph(TEXT("EmptyGraph"));
	UMovieGraphConfig* EmptyCopy = ZizevaGraphSend::PrepareGraphCopy(Empty, TEXT("/Saved/A"), Held);
	ASSERT_NE(EmptyCopy, nullptr);
	const UMovieGraphNode* Ours = GlobalsFeeder(EmptyCopy).Key;
	ASSERT_TRUE(Ours && Ours->IsA<UMovieGraphGlobalOutputSettingNode>());
	EXPECT_FALSE(Ours->GetInputPin(NAME_None)->IsConnected());

	// The Inputs node straight into the Outputs node: the branch still starts at the Inputs node.
	UMovieGraphConfig* Direct = MakeGraph(TEXT("DirectGraph"));
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Direct, Direct->GetInputNode(), UMovieGraphNode::GlobalsPinName, Direct->GetOutputNode(), UMovieGraphNode::GlobalsPinName));
	UMovieGraphConfig* DirectCopy = ZizevaGraphSend::PrepareGraphCopy(Direct, TEXT("/Saved/B"), Held);
	ASSERT_NE(DirectCopy, nullptr);
	const UMovieGraphPin* Upstream = StandInMovieGraph::GetFirstConnectedPin(GlobalsFeeder(DirectCopy).Key->GetInputPin(NAME_None));
	ASSERT_NE(Upstream, nullptr);
	EXPECT_EQ(Upstream->Node, DirectCopy->GetInputNode());

	// A sub-graph on the branch: it runs a copy of its graph and still feeds the branch through its Globals.
	UMovieGraphConfig* Inner = MakeGraph(TEXT("InnerGraph"));
	UMovieGraphConfig* Outer = MakeGraph(TEXT("OuterGraph"));
	UMovieGraphSubgraphNode* Subgraph = Outer->ConstructRuntimeNode<UMovieGraphSubgraphNode>();
	StandInMovieGraph::SetSubGraphAsset(Subgraph, Inner);
	ASSERT_TRUE(StandInMovieGraph::AddLabeledEdge(Outer, Subgraph, UMovieGraphNode::GlobalsPinName, Outer->GetOutputNode(), UMovieGraphNode::GlobalsPinName));
	UMovieGraphConfig* OuterCopy = ZizevaGraphSend::PrepareGraphCopy(Outer, TEXT("/Saved/C"), Held);
	ASSERT_NE(OuterCopy, nullptr);
	const UMovieGraphPin* FromSubgraph = StandInMovieGraph::GetFirstConnectedPin(GlobalsFeeder(OuterCopy).Key->GetInputPin(NAME_None));
	ASSERT_NE(FromSubgraph, nullptr);
	const UMovieGraphSubgraphNode* SubgraphCopy = Cast<UMovieGraphSubgraphNode>(FromSubgraph->Node);
	ASSERT_NE(SubgraphCopy, nullptr);
	EXPECT_EQ(FromSubgraph->Properties.Label, UMovieGraphNode::GlobalsPinName);
	ASSERT_NE(StandInMovieGraph::GetSubgraphAsset(SubgraphCopy), nullptr);
	EXPECT_NE(StandInMovieGraph::GetSubgraphAsset(SubgraphCopy), Inner);
	EXPECT_TRUE(StandInMovieGraph::GetSubgraphAsset(SubgraphCopy)->HasAnyFlags(RF_Transient));
	EXPECT_EQ(StandInMovieGraph::GetSubgraphAsset(Subgraph), Inner);
	// Its node names the copy by path only, so the render holds it along with the graph's copy.
	EXPECT_TRUE(Held.Contains(TStrongObjectPtr<UObject>(OuterCopy)));
	EXPECT_TRUE(Held.Contains(TStrongObjectPtr<UObject>(StandInMovieGraph::GetSubgraphAsset(SubgraphCopy))));

	// A graph that runs itself is copied once: the copy's sub-graph node runs the copy.
	UMovieGraphConfig* Looping = MakeGraph(TEXT("LoopingGraph"));
	StandInMovieGraph::SetSubGraphAsset(Looping->ConstructRuntimeNode<UMovieGraphSubgraphNode>(), Looping);
	UMovieGraphConfig* LoopingCopy = ZizevaGraphSend::PrepareGraphCopy(Looping, TEXT("/Saved/E"), Held);
	ASSERT_NE(LoopingCopy, nullptr);
	const UMovieGraphSubgraphNode* SelfCopy = nullptr;
	for (UMovieGraphNode* Node : LoopingCopy->GetNodes())
	{
		SelfCopy = SelfCopy ? SelfCopy : Cast<UMovieGraphSubgraphNode>(Node);
	}
	ASSERT_NE(SelfCopy, nullptr);
	EXPECT_EQ(StandInMovieGraph::GetSubgraphAsset(SelfCopy), LoopingCopy);

	// No Globals input on the Outputs node: the plain copy.
	UMovieGraphConfig* Renamed = MakeGraph(TEXT("RenamedGraph"));
	ASSERT_TRUE(StandInMovieGraph::GetOutputs(Renamed)[0]->SetMemberName(TEXT("Main")));
	UMovieGraphConfig* RenamedCopy = ZizevaGraphSend::PrepareGraphCopy(Renamed, TEXT("/Saved/D"), Held);
	ASSERT_NE(RenamedCopy, nullptr);
	EXPECT_NE(RenamedCopy, Renamed);
	EXPECT_EQ(RenamedCopy->GetNodes().Num(), Renamed->GetNodes().Num());
}
