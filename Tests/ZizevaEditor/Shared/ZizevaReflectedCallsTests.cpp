// Engine functions called through reflection, against the engine's declarations and against those a later engine
// might have: a call runs only where the function takes the very parameters passed, and otherwise says it did not
// run, calls nothing, and logs why.
#include "Components/SceneCaptureComponent2D.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/Nodes/MovieGraphDeferredPassNode.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "MoviePipelineConsoleVariableSetting.h"
#include "MoviePipelineOutputSetting.h"
#include "MoviePipelinePrimaryConfig.h"
#include "MoviePipelineQueue.h"
#include "MovieScene.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInFunctions.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInMoviePipeline.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInStringPrinters.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"
#include "Graph/MovieGraphBlueprintLibrary.h"
#include "Shared/ZizevaReflectedCalls.h"
#include "ZizevaEditorTestTypes.h"

#include <gtest/gtest.h>

namespace
{
	class FReflectedCallsTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInEditor::Start();
			FStandInSceneCaptures::Reset();
		}

		void TearDown() override
		{
			FStandInSceneCaptures::Reset();
			FStandInEditor::Stop();
		}
	};
}

TEST_F(FReflectedCallsTest, ACallRunsOnlyWhereTheFunctionTakesTheParametersItPasses)
{
	UMovieGraphConfig* Graph = NewObject<UMovieGraphConfig>(GetTransientPackage());
	USceneCaptureComponent2D* Component = NewObject<USceneCaptureComponent2D>(GetTransientPackage());
	UMoviePipelineQueue* Queue = NewObject<UMoviePipelineQueue>(GetTransientPackage());
	UMoviePipelinePrimaryConfig* Config = StandInMoviePipeline::AllocateNewJob(Queue, UMoviePipelineExecutorJob::StaticClass())->GetConfiguration();
	UMovieSceneSubSection* Section = NewObject<UMovieSceneSubSection>(NewObject<UMovieScene>(GetTransientPackage()));
	UMoviePipelineConsoleVariableSetting* Variables = NewObject<UMoviePipelineConsoleVariableSetting>(GetTransientPackage());

	// Each call answers whether it ran.
	const TFunction<bool()> AddEdge = [Graph]()
	{
		UMovieGraphNode* Renderer = Graph->ConstructRuntimeNode<UMovieGraphDeferredRenderPassNode>();
		UMovieGraphNode* Output = Graph->ConstructRuntimeNode<UMovieGraphImageSequenceOutputNode>(UMovieGraphImageSequenceOutputNode_PNG::StaticClass());
		return ZizevaReflectedCalls::AddLabeledEdge(Graph, Renderer, NAME_None, Output, NAME_None);
	};
	const TFunction<bool()> Capture = [Component]() { return ZizevaReflectedCalls::CaptureScene(Component); };
	const TFunction<bool()> SetFlags = [Component]() { return ZizevaReflectedCalls::SetShowFlagSettings(Component, {{TEXT("MotionBlur"), false}}); };
	const TFunction<bool()> GetFlags = [Component]() { return ZizevaReflectedCalls::GetShowFlagSettings(Component).IsSet(); };
	const TFunction<bool()> Allocate = [Queue]() { return ZizevaReflectedCalls::AllocateNewJob(Queue, UMoviePipelineExecutorJob::StaticClass()) != nullptr; };
	const TFunction<bool()> FindOrAdd = [Config]()
	{ return ZizevaReflectedCalls::FindOrAddSettingByClass(Config, UMoviePipelineOutputSetting::StaticClass()) != nullptr; };
	const TFunction<bool()> Progress = []() { return ZizevaReflectedCalls::GetCompletionPercentage(nullptr).IsSet(); };
	const TFunction<bool()> SetSequence = [Section]() { return ZizevaReflectedCalls::SetSequence(Section, nullptr); };
	const TFunction<bool()> SetVariable = [Variables]() { return ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Variables, TEXT("r.MotionBlurQuality"), 0.0f); };

	struct FCase
	{
		const char* Name;
		UClass* Class;
		const TCHAR* Function;
		/** The function of UZizevaTestChangedFunctions in its place; none for a function that is gone. */
		const TCHAR* Replacement;
		const TFunction<bool()>& Call;
		FString Logged;
	};
	const FCase Cases[] = {
		{"a function that is gone", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), nullptr, AddEdge,
			TEXT("MovieGraphConfig has no function AddLabeledEdge; it is not called")},
		{"a parameter of another kind and the same size", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), TEXT("EdgeWithNumberLabel"), AddEdge,
			TEXT("MovieGraphConfig.AddLabeledEdge is not called: value 2 is int32 FromPinLabel (IntProperty, 4 bytes at 8) where this plugin passes FName (4 bytes at 8)")},
		{"an object parameter of another class", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), TEXT("EdgeFromAnyObject"), AddEdge,
			TEXT("value 1 is UObject* FromNode (ObjectProperty, 8 bytes at 0) where this plugin passes MovieGraphNode* (8 bytes at 0)")},
		{"a parameter that became an output", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), TEXT("EdgeWithOutputLabel"), AddEdge,
			TEXT("value 2 is FName FromPinLabel (NameProperty, 4 bytes at 8), an output where this plugin passes FName (4 bytes at 8)")},
		{"a string parameter that became an output", UMoviePipelineConsoleVariableSetting::StaticClass(), TEXT("AddOrUpdateConsoleVariable"),
			TEXT("ConsoleVariableGivingItsName"), SetVariable,
			TEXT("value 1 is FString Name (StrProperty, 16 bytes at 0), an output where this plugin passes FString (16 bytes at 0)")},
		{"no result where one is passed", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), TEXT("EdgeWithoutResult"), AddEdge,
			TEXT("it takes 4 value(s) where this plugin passes 5, the next bool as the result (1 bytes at 28)")},
		{"a result of another kind", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), TEXT("EdgeWithCountResult"), AddEdge,
			TEXT("value 5 is the result int32 ReturnValue (IntProperty, 4 bytes at 28) where this plugin passes bool as the result (1 bytes at 28)")},
		{"a parameter more, before the result", UMovieGraphConfig::StaticClass(), TEXT("AddLabeledEdge"), TEXT("EdgeWithWeight"), AddEdge,
			TEXT("value 5 is float Weight (FloatProperty, 4 bytes at 28) where this plugin passes bool as the result (1 bytes at 28)")},
		{"a parameter more, for a function that took none", USceneCaptureComponent2D::StaticClass(), TEXT("CaptureScene"), TEXT("CaptureSceneOfViews"), Capture,
			TEXT("SceneCaptureComponent2D.CaptureScene is not called: it takes int32 Views (IntProperty, 4 bytes at 0) beyond the 0 value(s) this plugin passes")},
		{"an array of another element", USceneCaptureComponent::StaticClass(), TEXT("SetShowFlagSettings"), TEXT("SetShowFlagNames"), SetFlags,
			TEXT("value 1 is TArray<FString> InShowFlagSettings (ArrayProperty, 16 bytes at 0) where this plugin passes TArray<EngineShowFlagsSetting> (16 bytes at 0)")},
		{"a result array of another element", USceneCaptureComponent::StaticClass(), TEXT("GetShowFlagSettings"), TEXT("GetShowFlagNames"), GetFlags,
			TEXT("value 1 is the result TArray<FString> ReturnValue (ArrayProperty, 16 bytes at 0) where this plugin passes TArray<EngineShowFlagsSetting> as the result")},
		{"a class of another meta class", UMoviePipelineQueue::StaticClass(), TEXT("AllocateNewJob"), TEXT("AllocateJobOfSettingClass"), Allocate,
			TEXT("value 1 is TSubclassOf<UMoviePipelineSetting> InJobType (ClassProperty, 8 bytes at 0) where this plugin passes TSubclassOf<MoviePipelineExecutorJob> (8 bytes at 0)")},
		{"fewer parameters: a smaller block", UMoviePipelineConfigBase::StaticClass(), TEXT("FindOrAddSettingByClass"), TEXT("FindOrAddSettingOfClassOnly"), FindOrAdd,
			TEXT("value 2 is the result UMoviePipelineSetting* ReturnValue (ObjectProperty, 8 bytes at 8) where this plugin passes bool (1 bytes at 8)")},
		{"a result of another size", UMovieGraphBlueprintLibrary::StaticClass(), TEXT("GetCompletionPercentage"), TEXT("GetCompletionAsDouble"), Progress,
			TEXT("value 2 is the result double ReturnValue (DoubleProperty, 8 bytes at 8) where this plugin passes float as the result (4 bytes at 8)")},
		{"a result where none is passed", UMovieSceneSubSection::StaticClass(), TEXT("SetSequence"), TEXT("SetSequenceGivingTheOld"), SetSequence,
			TEXT("it takes UMovieSceneSequence* ReturnValue (ObjectProperty, 8 bytes at 8) beyond the 1 value(s) this plugin passes")},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Case.Call()) << "the engine's own function runs";
		FStandInLogCapture Log;
		{
			UFunction* Replacement = Case.Replacement ? UZizevaTestChangedFunctions::StaticClass()->FindFunctionByName(Case.Replacement) : nullptr;
			ASSERT_TRUE(Case.Replacement == nullptr || Replacement != nullptr);
			const FStandInFunctionChange Change(Case.Class, Case.Function, Replacement);
			const int32 Captures = FStandInSceneCaptures::GetCaptures().Num();
			EXPECT_FALSE(Case.Call());
			EXPECT_EQ(FStandInSceneCaptures::GetCaptures().Num(), Captures);
		}
		const TArray<FStandInLogLine> Lines = Log.GetLines(FName(TEXT("LogZizevaReflectedCalls")), ELogVerbosity::Error);
		ASSERT_EQ(Lines.Num(), 1);
		EXPECT_TRUE(Lines[0].Text.Contains(Case.Logged)) << Lines[0].Text;
		EXPECT_TRUE(Case.Call()) << "and again once the engine is the one it was";
	}

	// Without an object nothing is called and nothing is logged: the callers pass none where they have none.
	FStandInLogCapture Quiet;
	EXPECT_FALSE(ZizevaReflectedCalls::CaptureScene(nullptr));
	EXPECT_FALSE(ZizevaReflectedCalls::GetSequence(nullptr).IsSet());
	EXPECT_TRUE(Quiet.GetLines(FName(TEXT("LogZizevaReflectedCalls")), ELogVerbosity::All).IsEmpty());
}

TEST_F(FReflectedCallsTest, TheEnginesParmsSizeRunsTheCallAndOneOutsideTheBlockIsRefused)
{
	UMoviePipelineConsoleVariableSetting* Setting = NewObject<UMoviePipelineConsoleVariableSetting>(GetTransientPackage());
	UFunction* Function = Setting->FindFunctionChecked(TEXT("AddOrUpdateConsoleVariable"));

	// The engine's reflection of the function: its parameters end with the bool result, short of the padding a struct
	// of them has after it; the name, taken by const reference, is a plain input, and the const float a const one.
	// The call runs on it. (A size that counts the padding would run too: it still ends within the block.)
	struct FBlock
	{
		FString Name;
		float Value;
		bool ReturnValue;
	};
	const int32 End = (int32)(offsetof(FBlock, ReturnValue) + sizeof(bool));
	ASSERT_LT(End, (int32)sizeof(FBlock));
	EXPECT_EQ(Function->ParmsSize, End);
	EXPECT_EQ(Function->FindPropertyByName(TEXT("Name"))->GetPropertyFlags() & CPF_ParmFlags, CPF_Parm);
	EXPECT_EQ(Function->FindPropertyByName(TEXT("Value"))->GetPropertyFlags() & CPF_ParmFlags, CPF_Parm | CPF_ConstParm);
	EXPECT_TRUE(ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Setting, TEXT("r.MotionBlurQuality"), 1.0f));

	struct FCase
	{
		const char* Name;
		int32 ParmsSize;
	};
	const FCase Cases[] = {
		{"a size past the block", (int32)sizeof(FBlock) + 8},
		{"a size short of the result", End - 1},
	};
	const uint16 EnginesSize = Function->ParmsSize;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInLogCapture Log;
		Function->ParmsSize = (uint16)Case.ParmsSize;
		const bool bRan = ZizevaReflectedCalls::AddOrUpdateConsoleVariable(Setting, TEXT("r.DepthOfFieldQuality"), 0.0f);
		Function->ParmsSize = EnginesSize;
		EXPECT_FALSE(bRan);
		const TArray<FStandInLogLine> Lines = Log.GetLines(FName(TEXT("LogZizevaReflectedCalls")), ELogVerbosity::Error);
		ASSERT_EQ(Lines.Num(), 1);
		const FString Logged = FString::Printf(TEXT("MoviePipelineConsoleVariableSetting.AddOrUpdateConsoleVariable is not called: its parameters take %d bytes where this plugin passes %d to %d"),
			Case.ParmsSize, End, (int32)sizeof(FBlock));
		EXPECT_TRUE(Lines[0].Text.EndsWith(Logged)) << Lines[0].Text;
	}
	TArray<FString> Set;
	FStandInMovieRenderQueue::GetConsoleVariables(*Setting).GetKeys(Set);
	EXPECT_EQ(Set, TArray<FString>{TEXT("r.MotionBlurQuality")});
}
