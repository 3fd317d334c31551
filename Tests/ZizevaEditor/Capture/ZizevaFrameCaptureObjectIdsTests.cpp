// The object-id step of a still through the synthetic renderer: the quarter-size depth prior, measurement
// passes at half size, the final id pass or the measured map renamed to the final ids, the object list and
// the preview panel's rows and maps, and every primitive put back afterwards; the depth match and the map
// helpers on their own.
#include "Components/SceneCaptureComponent2D.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "Containers/Ticker.h"
#include "HAL/IConsoleManager.h"
#include "HAL/UnrealMemory.h"
#include "RHIGPUReadback.h"
#include "LevelEditorViewport.h"
#include "RenderingThread.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Capture/ZizevaFrameCaptureObjectIds.h"
#include "ObjectIds/ZizevaObjectIdsGather.h"
#include "ObjectIds/ZizevaStencilScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
	const FVector Cube(50.0);

	/** A camera at (-800, 0, 0) looking along +X over a crate, a pillar and a glass that never gets an id. */
	class FZizevaObjectIdStepTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			FStandInEditor::Start();
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/ObjectIdStep%d"), ++Count));
			FStandInEditor::OpenMap(World);
			Crate = FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, -250, 0), Cube);
			Pillar = FStandInWorlds::SpawnBox(World, TEXT("Pillar"), FVector(0, 250, 0), FVector(50, 50, 200));
			Glass = FStandInWorlds::SpawnBox(World, TEXT("Glass"), FVector(0, 0, 0), Cube);
			Glass->Tags.Add(FName(TEXT("Zizeva.Never")));
			Glass->GetStaticMeshComponent()->SetCustomDepthStencilValue(42);
			View.Location = FVector(-800, 0, 0);
			View.FOV = 90.f;
			View.AspectRatio = 16.f / 9.f;
			Layout = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 128, 16.f / 9.f, EZizevaCaptureAspectPolicy::Native);
			FStandInSceneCaptures::Reset();
			IConsoleManager::Get().FindConsoleVariable(TEXT("r.CustomDepth"))->Set(TEXT("1"), ECVF_SetByCode);
		}

		void TearDown() override
		{
			FZizevaFrameCapture::Shutdown();
			FStandInEditor::Stop();
		}

		/** The service's component placed at the view, as a still places it. */
		USceneCaptureComponent2D* PlaceComponent()
		{
			FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
			USceneCaptureComponent2D* Component = Service.GetSceneCapture(World);
			Component->TextureTarget = Service.GetBeautyTarget(Layout.RenderSize);
			Component->SetWorldLocationAndRotation(View.Location, View.Rotation);
			Component->ProjectionType = View.ProjectionMode;
			Component->OrthoWidth = View.OrthoWidth;
			Component->FOVAngle = View.FOV;
			Component->CaptureSource = SCS_FinalColorLDR;
			return Component;
		}

		FZizevaGatherResult Gather()
		{
			FZizevaGatherResult Result;
			ZizevaObjectIds::GatherAndAssign(World, View, 16.f / 9.f, Layout, FZizevaGatherOptions(), Result);
			return Result;
		}

		/** Runs the step as a still does, after the gathering. */
		TSharedRef<FZizevaCaptureResult> Step(const FZizevaCaptureSettings& Settings, FZizevaGatherResult& Gathered)
		{
			TSharedRef<FZizevaCaptureResult> Result = MakeShared<FZizevaCaptureResult>();
			Result->Layout = Layout;
			FZizevaFrameCapture::Get().CaptureObjectIds(*Result, PlaceComponent(), View, Gathered, Settings);
			return Result;
		}

		static FZizevaCaptureSettings WithPasses(std::initializer_list<const TCHAR*> Passes, bool bObjectList, bool bPreview)
		{
			FZizevaCaptureSettings Settings;
			for (const TCHAR* Pass : Passes)
			{
				Settings.Passes.Add(Pass);
			}
			Settings.bObjectList = bObjectList;
			Settings.bPreview = bPreview;
			return Settings;
		}

		TArray<FStandInSceneCaptureRecord> CapturesOf(ESceneCaptureSource Source) const
		{
			return FStandInSceneCaptures::GetCaptures().FilterByPredicate([Source](const FStandInSceneCaptureRecord& Record) { return Record.CaptureSource == Source; });
		}

		void ExpectRestored() const
		{
			for (AStaticMeshActor* Actor : {Crate, Pillar})
			{
				EXPECT_FALSE(Actor->GetStaticMeshComponent()->bRenderCustomDepth) << Actor->GetActorLabel();
				EXPECT_EQ(Actor->GetStaticMeshComponent()->CustomDepthStencilValue, 0) << Actor->GetActorLabel();
			}
			EXPECT_FALSE(Glass->GetStaticMeshComponent()->bRenderCustomDepth);
			EXPECT_EQ(Glass->GetStaticMeshComponent()->CustomDepthStencilValue, 42);
			EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("r.CustomDepth"))->GetInt(), 3);
		}

		UWorld* World = nullptr;
		AStaticMeshActor* Crate = nullptr;
		AStaticMeshActor* Pillar = nullptr;
		AStaticMeshActor* Glass = nullptr;
		FMinimalViewInfo View;
		FZizevaCaptureLayout Layout;
	};

	/** The distinct values of a map, ascending. */
	template <typename ValueType>
	TArray<int32> ValuesOf(const TArray<ValueType>& Map)
	{
		TArray<int32> Values;
		for (const ValueType Value : Map)
		{
			Values.AddUnique(int32(Value));
		}
		Values.Sort();
		return Values;
	}
}

TEST_F(FZizevaObjectIdStepTest, ADeliveredIdPassRendersTheFinalIdsAtFullSize)
{
	FZizevaGatherResult Gathered = Gather();
	ASSERT_EQ(Gathered.Objects.Num(), 2);
	const TSharedRef<FZizevaCaptureResult> Result = Step(WithPasses({TEXT("Object_ID")}, true, true), Gathered);

	// The prior's depth pass at a quarter of the size (at least the grid), then id passes at half and full size.
	const TArray<FStandInSceneCaptureRecord> Depth = CapturesOf(SCS_SceneDepth);
	ASSERT_EQ(Depth.Num(), 1);
	EXPECT_EQ(Depth[0].TargetSize, FIntPoint(64, 27));
	const TArray<FStandInSceneCaptureRecord> Ids = CapturesOf(SCS_FinalColorLDR);
	ASSERT_GE(Ids.Num(), 2);
	EXPECT_EQ(Ids[0].TargetSize, FIntPoint(64, 36));
	EXPECT_EQ(Ids.Last().TargetSize, Layout.RenderSize);

	EXPECT_TRUE(Result->bObjectIdPass);
	EXPECT_EQ(Result->MaxStencilId, 2);
	EXPECT_TRUE(Result->Stencil.IsEmpty());
	ASSERT_TRUE(Result->ObjectIdReadback.IsValid());
	TSharedPtr<FReadbackState> Readback = Result->ObjectIdReadback;
	ASSERT_TRUE(ZizevaFrameCapture::WaitForReadback(Readback, 10.0));
	TArray<uint8> Map;
	ASSERT_TRUE(ZizevaFrameCapture::ReadStencilBytes(Readback, Map));
	EXPECT_EQ(ValuesOf(Map), TArray<int32>({0, 1, 2}));

	// Both objects are listed with their final ids; each candidate's prior came from the depth grid.
	ASSERT_EQ(Result->Payload.Facts.Objects.Num(), 2);
	TArray<int32> Listed;
	for (const FZizevaFactsObject& Object : Result->Payload.Facts.Objects)
	{
		Listed.Add(Object.Id);
		EXPECT_EQ(Object.Parent, 0);
		EXPECT_TRUE(Object.Label == TEXT("Crate") || Object.Label == TEXT("Pillar"));
	}
	Listed.Sort();
	EXPECT_EQ(Listed, TArray<int32>({1, 2}));
	for (const FZizevaIdCandidate& Candidate : Gathered.Candidates)
	{
		EXPECT_GT(Candidate.PriorShare, 0.f) << Candidate.Path;
		EXPECT_TRUE(Candidate.bMeasured) << Candidate.Path;
		EXPECT_GT(Candidate.Pixels, 0) << Candidate.Path;
		EXPECT_EQ(Candidate.Reason, EZizevaIdReason::Measured) << Candidate.Path;
	}

	// The preview: one row per candidate, then the glass's row; owner and depth maps at the output size.
	const FZizevaCapturePayload& Payload = Result->Payload;
	ASSERT_EQ(Payload.PreviewRows.Num(), 3);
	EXPECT_EQ(Payload.PreviewRows[2].Label, TEXT("Glass"));
	EXPECT_EQ(Payload.PreviewRows[2].Reason, EZizevaIdReason::Never);
	for (int32 Index = 0; Index < 2; ++Index)
	{
		const FZizevaPreviewObject& Row = Payload.PreviewRows[Index];
		EXPECT_EQ(Row.Path, Gathered.Objects[Index].Path);
		EXPECT_EQ(Row.ObjectId, Gathered.Candidates[Index].ObjectId);
		EXPECT_GT(Row.ScreenShare, 0.f);
		EXPECT_NEAR(Row.Depth, 750.f, 1.f) << Row.Label;
		EXPECT_FALSE(Row.bDepthFromBounds);
		EXPECT_FALSE(Row.bPriority);
	}
	// The owner map keeps the measured scale (half size), the depth map the prior's (64 x 27).
	EXPECT_EQ(Payload.PreviewIdsSize, FIntPoint(64, 36));
	EXPECT_EQ(Payload.PreviewIds.Num(), 64 * 36);
	EXPECT_EQ(ValuesOf(Payload.PreviewIds), TArray<int32>({0, 1, 2}));
	EXPECT_EQ(Payload.PreviewDepthSize, FIntPoint(64, 27));
	EXPECT_EQ(Payload.PreviewDepth.Num(), 64 * 27);
	ExpectRestored();
}

TEST_F(FZizevaObjectIdStepTest, AnObjectListWithoutTheIdPassReusesTheMeasuredMap)
{
	FZizevaGatherResult Gathered = Gather();
	const TSharedRef<FZizevaCaptureResult> Result = Step(WithPasses({TEXT("depth")}, true, false), Gathered);

	for (const FStandInSceneCaptureRecord& Record : CapturesOf(SCS_FinalColorLDR))
	{
		EXPECT_EQ(Record.TargetSize, FIntPoint(64, 36));
	}
	EXPECT_FALSE(Result->bObjectIdPass);
	EXPECT_FALSE(Result->ObjectIdReadback.IsValid());
	EXPECT_EQ(Result->StencilSize, FIntPoint(64, 36));
	ASSERT_EQ(Result->Stencil.Num(), 64 * 36);
	EXPECT_EQ(ValuesOf(Result->Stencil), TArray<int32>({0, 1, 2}));
	EXPECT_EQ(Result->MaxStencilId, 2);
	EXPECT_EQ(Result->Payload.Facts.Objects.Num(), 2);
	EXPECT_TRUE(Result->Payload.PreviewRows.IsEmpty());
	EXPECT_TRUE(Result->Payload.PreviewIds.IsEmpty());
	ExpectRestored();
}

TEST_F(FZizevaObjectIdStepTest, AnOrthographicViewHasNoDepthPrior)
{
	View.ProjectionMode = ECameraProjectionMode::Orthographic;
	View.OrthoWidth = 1600.f;
	FZizevaGatherResult Gathered = Gather();
	const TSharedRef<FZizevaCaptureResult> Result = Step(WithPasses({}, true, false), Gathered);
	EXPECT_TRUE(CapturesOf(SCS_SceneDepth).IsEmpty());
	for (const FZizevaIdCandidate& Candidate : Gathered.Candidates)
	{
		EXPECT_EQ(Candidate.PriorShare, 0.f);
	}
	EXPECT_EQ(Result->Payload.Facts.Objects.Num(), 2);
	ExpectRestored();
}

TEST_F(FZizevaObjectIdStepTest, MoreObjectsThanOwnIdsShareTheLastId)
{
	for (int32 Row = 0; Row < 15; ++Row)
	{
		for (int32 Column = 0; Column < 20; ++Column)
		{
			FStandInWorlds::SpawnBox(World, FString::Printf(TEXT("Speck%d_%d"), Row, Column), FVector(-400, -380 + Column * 40, -210 + Row * 30), FVector(4.0));
		}
	}
	Layout = ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1280, 16.f / 9.f, EZizevaCaptureAspectPolicy::Native);
	FZizevaGatherResult Gathered = Gather();
	ASSERT_GT(Gathered.Objects.Num(), 254);
	const TSharedRef<FZizevaCaptureResult> Result = Step(WithPasses({}, true, false), Gathered);
	EXPECT_EQ(Result->MaxStencilId, 255);
	int32 Shared = 0;
	for (const FZizevaIdCandidate& Candidate : Gathered.Candidates)
	{
		Shared += Candidate.ObjectId == 255 ? 1 : 0;
	}
	EXPECT_EQ(Shared, Gathered.Candidates.Num() - 254);
}

TEST_F(FZizevaObjectIdStepTest, AMeasurementWithoutStencilMapsStopsAtTheFirstPass)
{
	FZizevaGatherResult Gathered = Gather();
	USceneCaptureComponent2D* Component = PlaceComponent();
	UTextureRenderTarget2D* Target = FZizevaFrameCapture::Get().GetBeautyTarget(FIntPoint(64, 36));
	FZizevaStencilScope Scope(Gathered);
	FZizevaObjectIdMeasurement Measurement;
	// Without the id material the pass shows shaded colours, which are no stencil ids.
	ZizevaFrameCapture::MeasureObjectIds(Measurement, Component, Target, FIntRect(0, 0, 64, 36), nullptr, Gathered, Scope, FZizevaDepthGrid(), true, 0.0001f, nullptr);
	EXPECT_EQ(Measurement.Passes, 0);
	EXPECT_TRUE(Measurement.Pixels.IsEmpty());
	EXPECT_EQ(Measurement.Size, FIntPoint(0, 0));
}

TEST_F(FZizevaObjectIdStepTest, ADepthMatchGivesEachPixelToTheFirstCandidateThatMatchesIt)
{
	FZizevaGatherResult Gathered = Gather();
	USceneCaptureComponent2D* Component = PlaceComponent();
	UTextureRenderTarget2D* Target = FZizevaFrameCapture::Get().GetBeautyTarget(FIntPoint(64, 36));
	const int32 CrateIndex = Gathered.Objects.IndexOfByPredicate([](const FZizevaIdObject& Object) { return Object.Label == TEXT("Crate"); });
	ASSERT_NE(CrateIndex, INDEX_NONE);

	EXPECT_TRUE(ZizevaFrameCapture::DepthMatch(Component, Target, FIntRect(0, 0, 64, 36), Gathered, {}).Masks.IsEmpty());
	EXPECT_TRUE(ZizevaFrameCapture::DepthMatch(nullptr, Target, FIntRect(0, 0, 64, 36), Gathered, {CrateIndex}).Masks.IsEmpty());
	EXPECT_TRUE(FStandInSceneCaptures::GetCaptures().IsEmpty());

	UTextureRenderTarget2D* FloatTarget = nullptr;
	{
		TStrongObjectPtr<UTextureRenderTarget2D> Slot;
		FloatTarget = FZizevaFrameCapture::Get().GetFloatTarget(Slot, FIntPoint(64, 36));
		const ESceneCaptureSource Source = Component->CaptureSource;
		const FZizevaDepthMatchResult Match = ZizevaFrameCapture::DepthMatch(Component, FloatTarget, FIntRect(0, 0, 64, 36), Gathered, {CrateIndex, CrateIndex});
		EXPECT_EQ(Component->CaptureSource, Source);
		EXPECT_EQ(Component->PrimitiveRenderMode, ESceneCapturePrimitiveRenderMode::PRM_RenderScenePrimitives);
		EXPECT_TRUE(Component->ShowOnlyComponents.IsEmpty());
		EXPECT_EQ(Match.Size, FIntPoint(64, 36));
		ASSERT_EQ(Match.Masks.Num(), 2);
		EXPECT_GT(Match.Masks[0].CountSetBits(), 0);
		EXPECT_EQ(Match.Masks[1].CountSetBits(), 0);
	}
}

TEST_F(FZizevaObjectIdStepTest, AQueuedStillDeliversTheIdPassTheListAndThePreview)
{
	FStandInClock::EnableVirtual();
	FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
	Client->SetViewLocation(View.Location);
	Client->ViewFOV = 90.f;
	FZizevaCaptureSettings Settings = WithPasses({TEXT("object_id")}, true, true);
	Settings.LongEdge = 128;
	bool bDone = false;
	bool bOk = false;
	FZizevaCapturePayload Delivered;
	FZizevaFrameCapture::Get().EnqueueViewportCapture(Settings, [&](bool bInOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera&, const FString& Error)
	{
		bDone = true;
		bOk = bInOk;
		Delivered = Payload;
		EXPECT_TRUE(bInOk) << Error;
	});
	for (int32 Tick = 0; Tick < 600 && !bDone; ++Tick)
	{
		FStandInClock::Advance(1.0 / 60.0);
		FStandInGameThread::PumpOnce(1.0f / 60.0f);
		FlushRenderingCommands();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	FStandInClock::DisableVirtual();
	ASSERT_TRUE(bDone);
	ASSERT_TRUE(bOk);
	EXPECT_TRUE(Delivered.Passes.Contains(TEXT("object_id")));
	EXPECT_TRUE(Delivered.Hashes.Contains(TEXT("object_id")));
	ASSERT_EQ(Delivered.Facts.Objects.Num(), 2);
	for (const FZizevaFactsObject& Object : Delivered.Facts.Objects)
	{
		EXPECT_TRUE(Object.Id == 1 || Object.Id == 2) << Object.Label;
		EXPECT_GT(Object.Coverage, 0.f) << Object.Label;
		EXPECT_TRUE(Object.bHasBox) << Object.Label;
	}
	EXPECT_EQ(Delivered.PreviewRows.Num(), 3);
	EXPECT_FALSE(Delivered.PreviewIds.IsEmpty());
	ExpectRestored();
}

TEST(ZizevaCaptureObjectIds, MapsArePlacedIntoTheDestinationRect)
{
	FZizevaCaptureLayout Layout;
	Layout.OutputSize = FIntPoint(8, 4);
	Layout.DestRect = FIntRect(2, 0, 6, 4);
	TArray<uint16> Source;
	for (uint16 Value = 1; Value <= 16; ++Value)
	{
		Source.Add(Value);
	}
	TArray<uint16> Placed;
	ZizevaFrameCapture::PlaceMap(Source, FIntPoint(4, 4), Layout, uint16(0), Placed);
	ASSERT_EQ(Placed.Num(), 32);
	EXPECT_EQ(Placed[0], 0);
	EXPECT_EQ(Placed[2], 1);
	EXPECT_EQ(Placed[5], 4);
	EXPECT_EQ(Placed[6], 0);
	EXPECT_EQ(Placed[3 * 8 + 5], 16);

	// A smaller source fills only its own rows; a larger one is clipped to the rect.
	ZizevaFrameCapture::PlaceMap(TArray<uint16>({7, 7, 7, 7}), FIntPoint(2, 2), Layout, uint16(9), Placed);
	EXPECT_EQ(Placed[1 * 8 + 3], 7);
	EXPECT_EQ(Placed[1 * 8 + 4], 9);
	EXPECT_EQ(Placed[2 * 8 + 2], 9);
	TArray<float> Depth;
	Depth.Init(5.f, 10 * 6);
	TArray<float> PlacedDepth;
	ZizevaFrameCapture::PlaceMap(Depth, FIntPoint(10, 6), Layout, 1000000.f, PlacedDepth);
	ASSERT_EQ(PlacedDepth.Num(), 32);
	EXPECT_EQ(PlacedDepth[1], 1000000.f);
	EXPECT_EQ(PlacedDepth[2], 5.f);
	EXPECT_EQ(PlacedDepth[6], 1000000.f);

	// A source shorter than its size places nothing.
	ZizevaFrameCapture::PlaceMap(TArray<uint16>({1}), FIntPoint(4, 4), Layout, uint16(3), Placed);
	TArray<uint16> AllFill;
	AllFill.Init(3, 32);
	EXPECT_EQ(Placed, AllFill);
}

TEST(ZizevaCaptureObjectIds, TheDepthPriorIsTheGridOfTheReadBackDepths)
{
	const TSharedPtr<FReadbackState> Readback = MakeShared<FReadbackState>();
	Readback->Size = FIntPoint(128, 54);
	Readback->BytesPerPixel = 16;
	Readback->Pixels.SetNumZeroed(128 * 54 * 16);
	for (int32 Index = 0; Index < 128 * 54; ++Index)
	{
		const float Depth = (Index % 128) < 64 ? 500.f : 16777216.f;
		FMemory::Memcpy(&Readback->Pixels[Index * 16], &Depth, sizeof(float));
	}
	Readback->bDone = true;
	TArray<float> Depths;
	const FZizevaDepthGrid Grid = ZizevaFrameCapture::BuildDepthPrior(Readback, Depths);
	ASSERT_TRUE(Grid.IsUsable());
	EXPECT_EQ(Grid.Columns, 64);
	EXPECT_EQ(Grid.Rows, 27);
	EXPECT_EQ(Grid.MinDepth[0], 500.f);
	EXPECT_EQ(Grid.MaxDepth[63], 1000000.f);
	EXPECT_EQ(Depths.Num(), 128 * 54);

	Readback->bFailed = true;
	EXPECT_FALSE(ZizevaFrameCapture::BuildDepthPrior(Readback, Depths).IsUsable());
	EXPECT_TRUE(Depths.IsEmpty());
}
