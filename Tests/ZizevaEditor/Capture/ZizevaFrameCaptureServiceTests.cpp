// The capture service through the stand-in editor and its synthetic renderer, on the virtual clock: where
// requests queue, their ids, cancellation, frames delivered in capture order per job, the room for four frames
// in flight, a background job yielding to a request, the playhead put back or left, world clean-up, settling
// and the warm-up waits, the still's anti-aliasing captures and the passes' show flags and variables, the clay
// pass in grey, skeletal poses at the time of the still, and a scene capture the engine no longer lets be driven.
#include "Animation/AnimSequence.h"
#include "Animation/SkeletalMeshActor.h"
#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "Engine/Engine.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "HAL/IConsoleManager.h"
#include "ISequencer.h"
#include "LevelEditorViewport.h"
#include "LevelSequence.h"
#include "Materials/Material.h"
#include "RenderingThread.h"
#include "Sections/MovieSceneSkeletalAnimationSection.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInAnimation.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInFunctions.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInRHI.h"
#include "StandIn/StandInRenderTargets.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "Tracks/MovieSceneSkeletalAnimationTrack.h"
#include "UObject/Package.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaEditorTestTypes.h"

#include "UObject/StrongObjectPtr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
	constexpr float TickSeconds = 1.0f / 60.0f;

	FString CVar(const TCHAR* Name)
	{
		return IConsoleManager::Get().FindConsoleVariable(Name)->GetString();
	}

	/** What one request heard, in order. */
	struct FHeard
	{
		TArray<int32> Frames;
		TArray<bool> Oks;
		TArray<FString> Errors;
		TArray<FZizevaCaptureCamera> Cameras;
		TArray<FZizevaCapturePayload> Payloads;
		int32 Done = 0;

		FZizevaCaptureFrameCallback OnFrame()
		{
			return [this](int32 Frame, bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)
			{
				Frames.Add(Frame);
				Oks.Add(bOk);
				Errors.Add(Error);
				Cameras.Add(Camera);
				Payloads.Add(Payload);
			};
		}
		FZizevaCaptureCallback OnOne()
		{
			return [this](bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera& Camera, const FString& Error)
			{
				Frames.Add(-1);
				Oks.Add(bOk);
				Errors.Add(Error);
				Cameras.Add(Camera);
				Payloads.Add(Payload);
			};
		}
		TFunction<void()> OnDone()
		{
			return [this]() { ++Done; };
		}
	};

	/** A pass of a delivered still as colours, row by row; empty when it is missing or does not decode. */
	TArray<FColor> PassColours(const FZizevaCapturePayload& Payload, const TCHAR* Pass, FIntPoint& OutSize)
	{
		TArray<uint8> Bgra;
		TArray<FColor> Colours;
		const TArray<uint8>* Bytes = Payload.Passes.Find(Pass);
		if (Bytes && ZizevaCaptureTest::Decode(*Bytes, EImageFormat::PNG, ERGBFormat::BGRA, Bgra, OutSize))
		{
			for (int32 Index = 0; Index + 3 < Bgra.Num(); Index += 4)
			{
				Colours.Add(FColor(Bgra[Index + 2], Bgra[Index + 1], Bgra[Index], Bgra[Index + 3]));
			}
		}
		return Colours;
	}

	class FCaptureServiceTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			FStandInClock::EnableVirtual();
			FStandInEditor::Start();
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Capture%d"), ++Count));
			FStandInEditor::OpenMap(World);
			FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			FStandInWorlds::SpawnBox(World, TEXT("Wall"), FVector(400, 0, 100), FVector(10, 400, 300));
			Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 170), FRotator::ZeroRotator, 90.f);
			Sequence = ZizevaCaptureTest::MakeSequence(0, 240000);
			ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 120000);
			Sequencer = FStandInSequencer::Open(Sequence, false, World);
			Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(500)));
			FStandInSceneCaptures::Reset();
			FStandInRHI::Reset();
			IConsoleManager::Get().FindConsoleVariable(TEXT("r.CustomDepth"))->Set(TEXT("3"), ECVF_SetByCode);
		}

		void TearDown() override
		{
			FZizevaFrameCapture::Shutdown();
			FStandInSequencer::CloseAll();
			FStandInEditor::Stop();
			FStandInRHI::Reset();
			FStandInSceneCaptures::SetShaderJobs(0);
			FStandInSceneCaptures::SetCompilingAssets(0);
			FStandInClock::DisableVirtual();
		}

		/** Settings of a small still without the object list. */
		static FZizevaCaptureSettings Small()
		{
			FZizevaCaptureSettings Settings;
			Settings.LongEdge = 64;
			Settings.bObjectList = false;
			return Settings;
		}

		void Tick(int32 Count = 1)
		{
			for (int32 Index = 0; Index < Count; ++Index)
			{
				FStandInClock::Advance(TickSeconds);
				FStandInGameThread::PumpOnce(TickSeconds);
				FlushRenderingCommands();
			}
		}

		/** Ticks until the condition holds, at most Limit ticks; whether it held. Between ticks the encoding
		 *  tasks get a moment of real time on their worker threads. */
		bool TickUntil(TFunctionRef<bool()> Condition, int32 Limit = 600)
		{
			for (int32 Index = 0; Index < Limit && !Condition(); ++Index)
			{
				Tick();
				if (!Condition())
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(5));
				}
			}
			return Condition();
		}

		int32 NumCaptures() const { return FStandInSceneCaptures::GetCaptures().Num(); }

		/** A still of the frame taken with those settings; its payload, empty when it failed. */
		FZizevaCapturePayload Still(int32 Frame, const FZizevaCaptureSettings& Settings)
		{
			FHeard Heard;
			FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, Frame, Settings, Heard.OnOne());
			if (!TickUntil([&] { return !Heard.Oks.IsEmpty(); }) || !Heard.Oks[0])
			{
				ADD_FAILURE() << "no still of frame " << Frame << (Heard.Errors.IsEmpty() ? FString() : Heard.Errors[0]);
				return FZizevaCapturePayload();
			}
			return Heard.Payloads[0];
		}

		UWorld* World = nullptr;
		ACameraActor* Camera = nullptr;
		ULevelSequence* Sequence = nullptr;
		TSharedPtr<ISequencer> Sequencer;
	};
}

TEST(ZizevaCaptureService, WhereARequestQueues)
{
	const struct
	{
		TArray<bool> Queued;
		bool bBackground;
		int32 Index;
	} Cases[] = {
		{{}, false, 0},
		{{}, true, 0},
		{{false, false, true, true}, false, 2},
		{{false, true}, true, 2},
		{{true}, false, 0},
		{{false}, false, 1},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZizevaFrameCapture::QueueInsertIndex(Case.Queued, Case.bBackground), Case.Index) << Case.Queued.Num() << " " << Case.bBackground;
	}
}

TEST(ZizevaCaptureService, WaitTimers)
{
	FZizevaWaitTimer Idle;
	Idle.Cap = 15.0;
	EXPECT_FALSE(Idle.ShouldWait(false, 3.0));
	EXPECT_EQ(Idle.Waited, 0.0);
	EXPECT_FALSE(Idle.bCapped);

	// A compile that never ends, asked every 1/60 s from t = 50.
	FZizevaWaitTimer Compile;
	Compile.Cap = 15.0;
	int32 Waits = 0;
	int32 Step = 0;
	while (Compile.ShouldWait(true, 50.0 + Step / 60.0))
	{
		++Waits;
		++Step;
	}
	EXPECT_EQ(Waits, 900);
	EXPECT_TRUE(Compile.bCapped);
	EXPECT_NEAR(Compile.Waited, 15.0, 1e-6);
	EXPECT_FALSE(Compile.ShouldWait(true, 80.0));

	struct FCheck
	{
		double Now;
		bool bBusy;
		bool bWaits;
	};
	const struct
	{
		double Cap;
		TArray<FCheck> Checks;
		double Waited;
		bool bCapped;
	} Cases[] = {
		{15.0, {{10.0, true, true}, {13.5, true, true}, {14.25, false, false}}, 4.25, false},
		{1.0, {{0.0, true, true}, {0.99, true, true}, {1.0, true, false}}, 1.0, true},
	};
	for (const auto& Case : Cases)
	{
		FZizevaWaitTimer Timer;
		Timer.Cap = Case.Cap;
		for (const FCheck& Check : Case.Checks)
		{
			EXPECT_EQ(Timer.ShouldWait(Check.bBusy, Check.Now), Check.bWaits) << Case.Cap << " " << Check.Now;
		}
		EXPECT_NEAR(Timer.Waited, Case.Waited, 1e-9) << Case.Cap;
		EXPECT_EQ(Timer.bCapped, Case.bCapped) << Case.Cap;
	}
}

TEST(ZizevaCaptureService, ShowFlagLists)
{
	EXPECT_TRUE(ZizevaFrameCapture::MakeCaptureShowFlags(TOptional<FZizevaCaptureSwitches>()).IsEmpty());
	const struct
	{
		bool bMotionBlur;
		bool bDepthOfField;
	} Cases[] = {{false, true}, {true, false}};
	for (const auto& Case : Cases)
	{
		FZizevaCaptureSwitches Switches;
		Switches.bMotionBlur = Case.bMotionBlur;
		Switches.bDepthOfField = Case.bDepthOfField;
		const TArray<FEngineShowFlagsSetting> Flags = ZizevaFrameCapture::MakeCaptureShowFlags(Switches);
		ASSERT_EQ(Flags.Num(), 2);
		EXPECT_EQ(Flags[0], (FEngineShowFlagsSetting{TEXT("MotionBlur"), false}));
		EXPECT_EQ(Flags[1], (FEngineShowFlagsSetting{TEXT("DepthOfField"), Case.bDepthOfField}));

		USceneCaptureComponent2D* Component = NewObject<USceneCaptureComponent2D>(GetTransientPackage());
		FStandInSceneCaptures::SetShowFlagSettings(Component, Flags);
		EXPECT_FALSE(Component->ShowFlags.GetSingleFlag(FEngineShowFlags::FindIndexByName(TEXT("MotionBlur"))));
		EXPECT_EQ(Component->ShowFlags.GetSingleFlag(FEngineShowFlags::FindIndexByName(TEXT("DepthOfField"))), Case.bDepthOfField);
	}

	const TArray<FEngineShowFlagsSetting> Map = ZizevaFrameCapture::MakeMapShowFlags();
	EXPECT_EQ(Map.Num(), 20);
	for (const TCHAR* Name : {TEXT("DepthOfField"), TEXT("MotionBlur"), TEXT("TemporalAA"), TEXT("AntiAliasing"), TEXT("Lighting"), TEXT("EyeAdaptation")})
	{
		EXPECT_TRUE(Map.Contains(FEngineShowFlagsSetting{Name, false})) << FString(Name);
	}
	for (const FEngineShowFlagsSetting& Setting : Map)
	{
		EXPECT_FALSE(Setting.Enabled) << Setting.ShowFlagName;
		EXPECT_NE(FEngineShowFlags::FindIndexByName(*Setting.ShowFlagName), INDEX_NONE) << Setting.ShowFlagName;
	}
}

TEST(ZizevaCaptureService, ConsoleVariableOverridesRestoreValueAndPriority)
{
	IConsoleVariable* ByCode = IConsoleManager::Get().FindConsoleVariable(TEXT("r.SubsurfaceScattering"));
	IConsoleVariable* Lower = IConsoleManager::Get().FindConsoleVariable(TEXT("r.AntiAliasingMethod"));
	ByCode->Set(TEXT("1"), ECVF_SetByCode);
	Lower->Set(TEXT("2"), ECVF_SetByProjectSetting);
	{
		FZizevaConsoleVariableOverrides Overrides;
		Overrides.Set(TEXT("r.SubsurfaceScattering"), TEXT("0"));
		Overrides.Set(TEXT("r.AntiAliasingMethod"), TEXT("4"));
		Overrides.Set(TEXT("r.AntiAliasingMethod"), TEXT("1"));
		Overrides.Set(TEXT("r.NoSuchVariable"), TEXT("1"));
		EXPECT_EQ(ByCode->GetString(), TEXT("0"));
		EXPECT_EQ(Lower->GetString(), TEXT("1"));
	}
	EXPECT_EQ(ByCode->GetString(), TEXT("1"));
	EXPECT_EQ(ByCode->GetFlags() & ECVF_SetByMask, ECVF_SetByCode);
	EXPECT_EQ(Lower->GetString(), TEXT("2"));
	EXPECT_EQ(Lower->GetFlags() & ECVF_SetByMask, ECVF_SetByProjectSetting);
	Lower->Unset(ECVF_SetByProjectSetting);
}

TEST_F(FCaptureServiceTest, RequestsWithoutASequencerAndCancellation)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	FHeard Cancelled;
	FHeard Background;
	const int32 First = Service.EnqueueSampleCapture(nullptr, {10, 20}, Small(), Cancelled.OnFrame(), Cancelled.OnDone());
	Service.CancelJob(First, true);
	FZizevaCaptureSettings BackgroundSettings = Small();
	BackgroundSettings.bBackground = true;
	const int32 Second = Service.EnqueueSampleCapture(nullptr, {30}, BackgroundSettings, Background.OnFrame(), Background.OnDone());
	EXPECT_NE(First, 0);
	EXPECT_NE(Second, 0);
	EXPECT_NE(First, Second);
	// Nothing is heard inside the calls.
	EXPECT_TRUE(Background.Frames.IsEmpty());
	Service.CancelJob(0, true);
	Service.CancelJob(Second + 100, true);

	ASSERT_TRUE(TickUntil([&] { return Background.Done > 0; }));
	Tick(3);
	EXPECT_TRUE(Cancelled.Frames.IsEmpty());
	EXPECT_EQ(Cancelled.Done, 0);
	ASSERT_EQ(Background.Frames, TArray<int32>({30}));
	EXPECT_FALSE(Background.Oks[0]);
	EXPECT_EQ(Background.Errors[0], TEXT("Sequencer is not available"));
	EXPECT_EQ(Background.Done, 1);

	// A job without frames hears only its end.
	FHeard Empty;
	Service.EnqueueSampleCapture(Sequencer, {}, Small(), Empty.OnFrame(), Empty.OnDone());
	ASSERT_TRUE(TickUntil([&] { return Empty.Done > 0; }));
	EXPECT_TRUE(Empty.Frames.IsEmpty());
	EXPECT_TRUE(Service.IsIdle());
}

TEST_F(FCaptureServiceTest, AStillOfTheCameraCutCameraAndThePlayheadBack)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	FHeard Heard;
	FZizevaCaptureSettings Settings = Small();
	Settings.SpanEndFrame = 48000;
	Camera->GetCameraComponent()->PostProcessSettings.bOverride_DepthOfFieldFocalDistance = true;
	Camera->GetCameraComponent()->PostProcessSettings.DepthOfFieldFocalDistance = 345.678f;
	Camera->SetActorLocation(FVector(-500, 0, 170));
	Service.EnqueueCapture(Sequencer, 24000, Settings, Heard.OnOne());
	EXPECT_TRUE(Heard.Oks.IsEmpty()) << "never inside the enqueue";
	ASSERT_TRUE(TickUntil([&] { return !Heard.Oks.IsEmpty(); }));

	ASSERT_TRUE(Heard.Oks[0]) << Heard.Errors[0];
	const FZizevaCaptureCamera& Card = Heard.Cameras[0];
	EXPECT_EQ(Card.Name, TEXT("Cam"));
	EXPECT_FALSE(Card.bFromViewport);
	EXPECT_EQ(Card.FieldOfView, 90.0f);
	EXPECT_EQ(Card.Location, FVector(-500, 0, 170));
	EXPECT_TRUE(Card.bHasEndCamera);
	EXPECT_EQ(Card.EndLocation, FVector(-500, 0, 170));
	const FZizevaCaptureFacts& Facts = Heard.Payloads[0].Facts;
	EXPECT_EQ(Facts.Level, World->GetOutermost()->GetName());
	EXPECT_NEAR(Facts.Camera.HeightM, 1.7f, 1e-6);
	EXPECT_NEAR(Facts.Camera.Location.Z, 1.7, 1e-6);
	EXPECT_NEAR(Facts.Camera.FocusDistanceM, 3.45678f, 1e-6);
	EXPECT_FALSE(Facts.ImageRect.IsSet());
	EXPECT_EQ(Facts.ContentHash.Len(), 64);
	const TArray<uint8>* Beauty = Heard.Payloads[0].Passes.Find(TEXT("beauty"));
	ASSERT_NE(Beauty, nullptr);
	EXPECT_EQ(Heard.Payloads[0].Hashes.FindRef(TEXT("beauty")), ZizevaFrameCapture::Sha256Hex(*Beauty));
	EXPECT_EQ(Heard.Payloads[0].Passes.Num(), 1);
	EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(500))) << "the playhead is back";

	// One beauty capture from the camera, at the layout's render size.
	const TArray<FStandInSceneCaptureRecord> Captures = FStandInSceneCaptures::GetCaptures();
	ASSERT_EQ(Captures.Num(), 1);
	EXPECT_EQ(Captures[0].CaptureSource, SCS_FinalColorLDR);
	EXPECT_EQ(Captures[0].TargetSize, FIntPoint(64, 36));
	EXPECT_EQ(Captures[0].Location, FVector(-500, 0, 170));
	EXPECT_TRUE(Service.IsIdle());

	// Without a cut at the frame the level viewport serves, with a warning; without one either, it fails.
	FHeard NoCut;
	Service.EnqueueCapture(Sequencer, 200000, Small(), NoCut.OnOne());
	ASSERT_TRUE(TickUntil([&] { return !NoCut.Oks.IsEmpty(); }));
	EXPECT_FALSE(NoCut.Oks[0]);
	EXPECT_EQ(NoCut.Errors[0], TEXT("No camera-cut camera and no perspective level viewport"));

	FLevelEditorViewportClient* Viewport = FStandInEditor::AddLevelViewport();
	Viewport->SetViewLocation(FVector(-900, 0, 200));
	Service.EnqueueCapture(Sequencer, 200000, Small(), NoCut.OnOne());
	ASSERT_TRUE(TickUntil([&] { return NoCut.Oks.Num() == 2; }));
	EXPECT_TRUE(NoCut.Oks[1]) << NoCut.Errors[1];
	EXPECT_TRUE(NoCut.Cameras[1].bFromViewport);
	EXPECT_EQ(NoCut.Cameras[1].Name, TEXT("Level viewport"));
	EXPECT_EQ(NoCut.Cameras[1].Location, FVector(-900, 0, 200));
	EXPECT_FALSE(NoCut.Cameras[1].bHasEndCamera);
}

TEST_F(FCaptureServiceTest, TheStillRenderersBeautyCaptures)
{
	const FString Method = CVar(TEXT("r.AntiAliasingMethod"));
	const FString Weight = CVar(TEXT("r.TemporalAACurrentFrameWeight"));
	const struct
	{
		TOptional<EZizevaStillRenderer> Renderer;
		int32 WarmUp;
		int32 Captures;
		FString Method;
		TArray<FString> Weights;
	} Cases[] = {
		{EZizevaStillRenderer::SceneCaptureTaa, 8, 9, TEXT("2"), {TEXT("1.0"), TEXT("0.5"), TEXT("0.333333"), TEXT("0.25"), TEXT("0.2"), TEXT("0.166667"), TEXT("0.142857"), TEXT("0.125"), TEXT("0.111111")}},
		{EZizevaStillRenderer::SceneCaptureTsr, 8, 9, TEXT("4"), {}},
		{EZizevaStillRenderer::SceneCaptureFxaa, 8, 1, TEXT("1"), {}},
		{EZizevaStillRenderer::SceneCaptureTaa, 0, 1, TEXT("1"), {}},
		{TOptional<EZizevaStillRenderer>(), 2, 3, Method, {}},
	};
	for (const auto& Case : Cases)
	{
		FStandInSceneCaptures::Reset();
		FZizevaCaptureSettings Settings = Small();
		Settings.StillRenderer = Case.Renderer;
		Settings.WarmUpCaptures = Case.WarmUp;
		FHeard Heard;
		FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, 24000, Settings, Heard.OnOne());
		ASSERT_TRUE(TickUntil([&] { return !Heard.Oks.IsEmpty(); }));
		const TArray<FStandInSceneCaptureRecord> Captures = FStandInSceneCaptures::GetCaptures();
		ASSERT_EQ(Captures.Num(), Case.Captures) << Case.WarmUp;
		for (int32 Index = 0; Index < Captures.Num(); ++Index)
		{
			EXPECT_EQ(Captures[Index].AntiAliasingMethod, Case.Method) << Index;
			EXPECT_EQ(Captures[Index].TemporalAACurrentFrameWeight, Case.Weights.IsEmpty() ? Weight : Case.Weights[Index]) << Index;
			EXPECT_EQ(Captures[Index].ShowFlags.GetTemporalAA(), Case.Captures > 1) << Index;
			EXPECT_EQ(Captures[Index].bCameraCut, Case.Captures > 1 && Index == 0) << Index;
		}
		EXPECT_EQ(CVar(TEXT("r.AntiAliasingMethod")), Method);
		EXPECT_EQ(CVar(TEXT("r.TemporalAACurrentFrameWeight")), Weight);
	}
}

TEST_F(FCaptureServiceTest, DepthAndClayPassesPutTheComponentBack)
{
	FZizevaCaptureSettings Settings = Small();
	Settings.Passes = {TEXT("Depth"), TEXT("clay")};
	FZizevaCaptureSwitches Switches;
	Switches.bDepthOfField = false;
	Settings.Switches = Switches;
	FHeard Heard;
	FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, 24000, Settings, Heard.OnOne());
	ASSERT_TRUE(TickUntil([&] { return !Heard.Oks.IsEmpty(); }));
	ASSERT_TRUE(Heard.Oks[0]) << Heard.Errors[0];
	EXPECT_EQ(Heard.Payloads[0].Facts.Switches.IsSet(), true);
	EXPECT_TRUE(Heard.Payloads[0].Passes.Contains(TEXT("depth")));
	EXPECT_TRUE(Heard.Payloads[0].Passes.Contains(TEXT("clay")));

	const TArray<FStandInSceneCaptureRecord> Captures = FStandInSceneCaptures::GetCaptures();
	ASSERT_EQ(Captures.Num(), 3);
	const int32 LightingOnly = FEngineShowFlags::FindIndexByName(TEXT("LightingOnlyOverride"));
	EXPECT_EQ(Captures[0].CaptureSource, SCS_FinalColorLDR);
	EXPECT_EQ(Captures[0].ShowFlagSettings, ZizevaFrameCapture::MakeCaptureShowFlags(Switches));
	EXPECT_EQ(Captures[1].CaptureSource, SCS_SceneDepth);
	EXPECT_EQ(Captures[2].CaptureSource, SCS_FinalColorLDR);
	EXPECT_TRUE(Captures[2].ShowFlags.GetSingleFlag(LightingOnly));
	EXPECT_EQ(Captures[2].SubsurfaceScattering, TEXT("0"));
	EXPECT_TRUE(Captures[2].bDiffuseOverride);
	EXPECT_EQ(Captures[2].DiffuseOverride, FVector4f(0.3f, 0.3f, 0.3f, 0.0f));
	EXPECT_EQ(Captures[2].SpecularOverride, FVector4f(0.0f, 0.0f, 0.0f, 0.0f));
	EXPECT_EQ(Captures[2].Target, Captures[0].Target) << "clay renders into the beauty target";

	EXPECT_EQ(CVar(TEXT("r.SubsurfaceScattering")), TEXT("1"));
	const USceneCaptureComponent2D* Component = Captures[0].Component.Get();
	ASSERT_NE(Component, nullptr);
	EXPECT_EQ(FStandInSceneCaptures::GetShowFlagSettings(Component), ZizevaFrameCapture::MakeCaptureShowFlags(Switches));
	EXPECT_EQ(Component->CaptureSource, SCS_FinalColorLDR);
	EXPECT_EQ(Component->TextureTarget, Captures[0].Target.Get());
}

TEST_F(FCaptureServiceTest, WhatTheSceneCaptureCouldNotRenderIsNotRead)
{
	FZizevaCaptureSettings Settings = Small();
	Settings.Passes = {TEXT("depth"), TEXT("clay"), TEXT("object_id")};
	Settings.bObjectList = true;
	struct FCase
	{
		const char* Name;
		UClass* Class;
		const TCHAR* Function;
		/** The function of UZizevaTestChangedFunctions in its place; none for a function that is gone. */
		const TCHAR* Replacement;
		FString Error;
		/** The passes delivered and the scene captures made when the still is delivered. */
		TArray<FString> Passes;
		int32 Captures;
	};
	const FCase Cases[] = {
		{"no CaptureScene", USceneCaptureComponent2D::StaticClass(), TEXT("CaptureScene"), nullptr,
			TEXT("The scene capture could not render the frame (CaptureScene could not be called)"), {}, 0},
		{"a CaptureScene that takes a parameter", USceneCaptureComponent2D::StaticClass(), TEXT("CaptureScene"), TEXT("CaptureSceneOfViews"),
			TEXT("The scene capture could not render the frame (CaptureScene could not be called)"), {}, 0},
		{"a SetShowFlagSettings that takes names", USceneCaptureComponent::StaticClass(), TEXT("SetShowFlagSettings"), TEXT("SetShowFlagNames"),
			TEXT("The scene capture's show flags could not be set (SetShowFlagSettings could not be called)"), {}, 0},
		// The beauty, the depth pass and the depth prior of the ids need no flags read back; the id and clay passes
		// do, so they are neither rendered nor read, and the still goes without them.
		{"no GetShowFlagSettings", USceneCaptureComponent::StaticClass(), TEXT("GetShowFlagSettings"), nullptr, FString(), {TEXT("beauty"), TEXT("depth")}, 3},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInSceneCaptures::Reset();
		const FStandInFunctionChange Change(Case.Class, Case.Function,
			Case.Replacement ? UZizevaTestChangedFunctions::StaticClass()->FindFunctionByName(Case.Replacement) : nullptr);
		FHeard Heard;
		FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, 24000, Settings, Heard.OnOne());
		ASSERT_TRUE(TickUntil([&] { return !Heard.Oks.IsEmpty(); }));
		EXPECT_EQ(Heard.Oks[0], Case.Error.IsEmpty());
		EXPECT_EQ(Heard.Errors[0], Case.Error);
		TArray<FString> Passes;
		Heard.Payloads[0].Passes.GetKeys(Passes);
		EXPECT_EQ(Passes, Case.Passes);
		EXPECT_EQ(FStandInSceneCaptures::GetCaptures().Num(), Case.Captures);
		EXPECT_EQ(FStandInRHI::NumLiveReadbacks(), 0);
		EXPECT_TRUE(FZizevaFrameCapture::Get().IsIdle());
	}
}

TEST_F(FCaptureServiceTest, TheClayPassIsGreyWhereTheBeautyHasColour)
{
	// Taken as stills are, with the temporal history of the warm-up captures behind the clay capture.
	FZizevaCaptureSettings Settings = Small();
	Settings.Passes = {TEXT("clay")};
	Settings.StillRenderer = EZizevaStillRenderer::SceneCaptureTaa;
	Settings.WarmUpCaptures = 8;
	const FZizevaCapturePayload Payload = Still(24000, Settings);
	FIntPoint Size;
	FIntPoint ClaySize;
	const TArray<FColor> Beauty = PassColours(Payload, TEXT("beauty"), Size);
	const TArray<FColor> Clay = PassColours(Payload, TEXT("clay"), ClaySize);
	ASSERT_FALSE(Beauty.IsEmpty());
	ASSERT_EQ(Clay.Num(), Beauty.Num());

	// The crate in the middle: its colour in the beauty, the engine's lighting-only grey in the clay. The sky
	// above the wall is no surface and the same in both.
	const int32 Middle = Size.Y / 2 * Size.X + Size.X / 2;
	const uint8 Grey = (uint8)FMath::RoundToInt(GEngine->LightingOnlyBrightness.R * 255.0f);
	EXPECT_EQ(Clay[Middle], FColor(Grey, Grey, Grey, 255));
	EXPECT_FALSE(Beauty[Middle].R == Beauty[Middle].G && Beauty[Middle].G == Beauty[Middle].B) << int(Beauty[Middle].R) << "," << int(Beauty[Middle].G) << "," << int(Beauty[Middle].B);
	EXPECT_EQ(Beauty[Size.X / 2], FStandInSceneCaptures::SkyColor());
	EXPECT_EQ(Clay[Size.X / 2], FStandInSceneCaptures::SkyColor());
}

TEST_F(FCaptureServiceTest, AStillAfterASeekShowsTheSkeletalPoseOfItsTime)
{
	// A figure behind the crate whose animation walks its root from 300 cm left to 300 cm right across two
	// seconds, and a second one out of view that follows its pose.
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(GetTransientPackage());
	Mesh->SetImportedBounds(FBoxSphereBounds(FVector::ZeroVector, FVector(60, 60, 90), 120));
	ASkeletalMeshActor* Dancer = World->SpawnActor<ASkeletalMeshActor>(FVector(200, 0, 100), FRotator::ZeroRotator);
	Dancer->SetActorLabel(TEXT("Dancer"), false);
	USkeletalMeshComponent* Skeletal = Dancer->GetSkeletalMeshComponent();
	Skeletal->SetSkeletalMesh(Mesh);
	USkeletalMeshComponent* Follower = World->SpawnActor<ASkeletalMeshActor>(FVector(200, 0, -2000), FRotator::ZeroRotator)->GetSkeletalMeshComponent();
	Follower->SetSkeletalMesh(Mesh);
	Follower->LeaderPoseComponent = Skeletal;
	UAnimSequence* Walk = NewObject<UAnimSequence>(GetTransientPackage());
	FStandInAnimation::SetRootKeys(*Walk, {FVector(0, -300, 0), FVector(0, 300, 0)}, 0.5);
	UMovieSceneSkeletalAnimationTrack* Track = Sequence->GetMovieScene()->AddTrack<UMovieSceneSkeletalAnimationTrack>(FStandInLevelSequences::BindPossessable(*Sequence, *Dancer, World));
	UMovieSceneSkeletalAnimationSection* Section = CastChecked<UMovieSceneSkeletalAnimationSection>(Track->CreateNewSection());
	Section->SetRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(48000)));
	Section->Params.Animation = Walk;
	Track->AddSection(*Section);

	// Which half of the still's lower middle row shows the figure: -1 the left, 1 the right, 0 neither.
	const FColor Figure = FStandInSceneCaptures::ColorOf(Skeletal);
	const auto SideAt = [&](int32 Frame)
	{
		FIntPoint Size;
		const TArray<FColor> Beauty = PassColours(Still(Frame, Small()), TEXT("beauty"), Size);
		int32 Left = 0;
		int32 Right = 0;
		for (int32 X = 0; X < Size.X && !Beauty.IsEmpty(); ++X)
		{
			if (Beauty[Size.Y * 3 / 5 * Size.X + X] == Figure)
			{
				(X < Size.X / 2 ? Left : Right) += 1;
			}
		}
		return Left > 0 && Right == 0 ? -1 : Right > 0 && Left == 0 ? 1 : 0;
	};
	EXPECT_EQ(SideAt(0), -1);
	EXPECT_EQ(SideAt(47999), 1);
	EXPECT_EQ(SideAt(1000), -1);

	// The playhead went back to where it was, and the pose with it; the follower stands where its leader does.
	EXPECT_NEAR(Skeletal->Bounds.Origin.Y, -300.0 + 600.0 * 500.0 / 48000.0, 0.01);
	EXPECT_NEAR(Follower->Bounds.Origin.Y, Skeletal->Bounds.Origin.Y, 0.01);
}

TEST_F(FCaptureServiceTest, PassFunctionsDrawDepthAndStencil)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	USceneCaptureComponent2D* Component = Service.GetSceneCapture(World);
	ASSERT_NE(Component, nullptr);
	EXPECT_EQ(Service.GetSceneCapture(World), Component);
	Component->SetWorldLocationAndRotation(FVector(-500, 0, 100), FRotator::ZeroRotator);
	Component->FOVAngle = 90.0f;

	TStrongObjectPtr<UTextureRenderTarget2D> Slot;
	UTextureRenderTarget2D* Float = Service.GetFloatTarget(Slot, FIntPoint(32, 18));
	EXPECT_EQ(Service.GetFloatTarget(Slot, FIntPoint(32, 18)), Float);
	EXPECT_NE(Service.GetFloatTarget(Slot, FIntPoint(16, 9)), Float);
	Float = Service.GetFloatTarget(Slot, FIntPoint(32, 18));

	TSharedPtr<FReadbackState> Depth = ZizevaFrameCapture::CaptureSceneDepth(Component, Float, FIntRect(0, 0, 32, 18));
	ASSERT_TRUE(ZizevaFrameCapture::WaitForReadback(Depth, 10.0));
	TArray<float> Depths;
	ASSERT_TRUE(ZizevaFrameCapture::ReadDepthFloats(Depth, Depths));
	ASSERT_EQ(Depths.Num(), 32 * 18);
	// The crate's near face is 450 cm ahead at the centre; the corner sees the wall or nothing.
	EXPECT_FLOAT_EQ(Depths[9 * 32 + 16], 450.0f);
	EXPECT_EQ(ZizevaFrameCapture::CaptureSceneDepth(nullptr, Float, FIntRect(0, 0, 1, 1)), nullptr);

	// Object ids: the crate draws its stencil into the red channel; settings come back afterwards.
	AStaticMeshActor* Crate = nullptr;
	for (AActor* Actor : World->PersistentLevel->Actors)
	{
		if (Actor && Actor->GetActorLabel() == TEXT("Crate"))
		{
			Crate = Cast<AStaticMeshActor>(Actor);
		}
	}
	ASSERT_NE(Crate, nullptr);
	Crate->GetStaticMeshComponent()->SetRenderCustomDepth(true);
	Crate->GetStaticMeshComponent()->SetCustomDepthStencilValue(7);
	Component->PostProcessBlendWeight = 0.25f;
	const TArray<FEngineShowFlagsSetting> Flags = ZizevaFrameCapture::MakeCaptureShowFlags(FZizevaCaptureSwitches());
	FStandInSceneCaptures::SetShowFlagSettings(Component, Flags);
	UMaterial* IdMaterial = Service.GetIdMaterial();
	EXPECT_EQ(Service.GetIdMaterial(), IdMaterial);
	EXPECT_EQ(IdMaterial->MaterialDomain, MD_PostProcess);
	EXPECT_EQ(IdMaterial->BlendableLocation, BL_ReplacingTonemapper);

	TStrongObjectPtr<UTextureRenderTarget2D> IdSlot;
	UTextureRenderTarget2D* Ids = Service.GetColorTarget(IdSlot, FIntPoint(32, 18));
	EXPECT_TRUE(ZizevaFrameCapture::CaptureSceneObjectId(Component, Ids, IdMaterial));
	TSharedPtr<FReadbackState> IdReadback = ZizevaFrameCapture::StartReadback(Ids, FIntRect(0, 0, 32, 18), 4);
	ASSERT_TRUE(ZizevaFrameCapture::WaitForReadback(IdReadback, 10.0));
	TArray<uint8> Stencil;
	ASSERT_TRUE(ZizevaFrameCapture::ReadStencilBytes(IdReadback, Stencil));
	EXPECT_EQ(Stencil[9 * 32 + 16], 7);
	EXPECT_EQ(Stencil[0], 0);
	const FStandInSceneCaptureRecord Last = FStandInSceneCaptures::GetCaptures().Last();
	EXPECT_EQ(Last.ShowFlagSettings, ZizevaFrameCapture::MakeMapShowFlags());
	EXPECT_EQ(Last.PostProcessBlendWeight, 1.0f);
	EXPECT_EQ(Component->PostProcessBlendWeight, 0.25f);
	EXPECT_EQ(FStandInSceneCaptures::GetShowFlagSettings(Component), Flags);
	EXPECT_TRUE(Component->PostProcessSettings.WeightedBlendables.Array.IsEmpty());

	// The subject matte shows 1 where stencil 251 is in front.
	Crate->GetStaticMeshComponent()->SetCustomDepthStencilValue(251);
	UMaterial* Matte = Service.GetSubjectMatteMaterial();
	EXPECT_EQ(Service.GetSubjectMatteMaterial(), Matte);
	EXPECT_TRUE(Matte->GetName().StartsWith(TEXT("ZizevaSubjectMatte")));
	EXPECT_TRUE(ZizevaFrameCapture::CaptureSceneObjectId(Component, Ids, Matte));
	TSharedPtr<FReadbackState> MatteReadback = ZizevaFrameCapture::StartReadback(Ids, FIntRect(0, 0, 32, 18), 4);
	ASSERT_TRUE(ZizevaFrameCapture::WaitForReadback(MatteReadback, 10.0));
	ASSERT_TRUE(ZizevaFrameCapture::ReadStencilBytes(MatteReadback, Stencil));
	EXPECT_EQ(Stencil[9 * 32 + 16], 255);
	EXPECT_EQ(Stencil[0], 0);
}

TEST_F(FCaptureServiceTest, FramesOfAJobArriveInCaptureOrder)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	// The first frame's readback takes longer than the others'.
	FStandInRHI::QueueReadbackPolls({8, 0, 0});
	FHeard Heard;
	FZizevaCaptureSettings Settings = Small();
	Settings.SettleTicks = 0;
	Service.EnqueueSampleCapture(Sequencer, {1000, 2000, 3000}, Settings, Heard.OnFrame(), Heard.OnDone());
	ASSERT_TRUE(TickUntil([&] { return Heard.Done > 0; }));
	EXPECT_EQ(Heard.Frames, TArray<int32>({1000, 2000, 3000}));
	EXPECT_EQ(Heard.Oks, TArray<bool>({true, true, true}));

	// A frame of another job does not wait behind an unfinished one; a readback that never completes fails
	// its frame after 10 s.
	FStandInRHI::QueueReadbackPolls({-1, 0});
	FHeard Stuck;
	FHeard Quick;
	Service.EnqueueCapture(Sequencer, 4000, Settings, Stuck.OnOne());
	Service.EnqueueCapture(Sequencer, 5000, Settings, Quick.OnOne());
	ASSERT_TRUE(TickUntil([&] { return !Quick.Oks.IsEmpty(); }, 300));
	EXPECT_TRUE(Stuck.Oks.IsEmpty());
	const double Started = FPlatformTime::Seconds();
	ASSERT_TRUE(TickUntil([&] { return !Stuck.Oks.IsEmpty(); }, 1200));
	EXPECT_GT(FPlatformTime::Seconds() - Started, 9.5);
	EXPECT_FALSE(Stuck.Oks[0]);
	EXPECT_EQ(Stuck.Errors[0], TEXT("GPU readback never completed"));
	Tick(2);
	EXPECT_TRUE(Service.IsIdle());
}

TEST_F(FCaptureServiceTest, FourFramesInFlightAtMost)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	FStandInRHI::SetReadbackPollsBeforeReady(-1);
	FHeard Heard;
	FZizevaCaptureSettings Settings = Small();
	Settings.SettleTicks = 0;
	Service.EnqueueSampleCapture(Sequencer, {1, 2, 3, 4, 5, 6}, Settings, Heard.OnFrame(), Heard.OnDone());
	Tick(20);
	EXPECT_EQ(Service.NumInFlight(), 4);
	EXPECT_EQ(NumCaptures(), 4);

	FStandInRHI::SetReadbackPollsBeforeReady(0);
	ASSERT_TRUE(TickUntil([&] { return !Heard.Frames.IsEmpty(); }));
	// The tick that delivered the first frames started the next one.
	EXPECT_GT(NumCaptures(), 4);
	ASSERT_TRUE(TickUntil([&] { return Heard.Done > 0; }));
	EXPECT_EQ(Heard.Frames, TArray<int32>({1, 2, 3, 4, 5, 6}));
	EXPECT_EQ(NumCaptures(), 6);
}

TEST_F(FCaptureServiceTest, ABackgroundJobYieldsToARequest)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	FZizevaCaptureSettings Background = Small();
	Background.bBackground = true;
	Background.SettleTicks = 2;
	FHeard Sampled;
	Service.EnqueueSampleCapture(Sequencer, {1, 2, 3}, Background, Sampled.OnFrame(), Sampled.OnDone());
	// While the first background frame settles, a request of another size comes in.
	Tick();
	FZizevaCaptureSettings Request = Small();
	Request.LongEdge = 32;
	FHeard Asked;
	Service.EnqueueCapture(Sequencer, 100, Request, Asked.OnOne());
	ASSERT_TRUE(TickUntil([&] { return Sampled.Done > 0 && !Asked.Oks.IsEmpty(); }));
	EXPECT_EQ(Sampled.Frames, TArray<int32>({1, 2, 3}));

	// The request was captured right after the background job's current frame; no frame is captured twice.
	TArray<FIntPoint> Sizes;
	for (const FStandInSceneCaptureRecord& Capture : FStandInSceneCaptures::GetCaptures())
	{
		Sizes.Add(Capture.TargetSize);
	}
	EXPECT_EQ(Sizes, TArray<FIntPoint>({FIntPoint(64, 36), FIntPoint(32, 18), FIntPoint(64, 36), FIntPoint(64, 36)}));
}

TEST_F(FCaptureServiceTest, ThePlayheadIsLeftWhereTheCaptureWasWhenAsked)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	FHeard Heard;
	FZizevaCaptureSettings Settings = Small();
	Settings.SettleTicks = 3;
	const int32 Id = Service.EnqueueCapture(Sequencer, 24000, Settings, Heard.OnOne());
	Tick();
	EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(24000)));
	Service.CancelJob(Id, false);
	Tick(10);
	EXPECT_TRUE(Heard.Oks.IsEmpty()) << "a cancelled request is silent";
	EXPECT_TRUE(Service.IsIdle());
	EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(24000)));

	// The next request saves the playhead afresh and puts it back.
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(700)));
	Service.EnqueueCapture(Sequencer, 48000, Small(), Heard.OnOne());
	ASSERT_TRUE(TickUntil([&] { return !Heard.Oks.IsEmpty(); }));
	EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(700)));
}

TEST_F(FCaptureServiceTest, WorldCleanupAnswersEveryRequestAtOnce)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	FZizevaCaptureSettings Settings = Small();
	Settings.SettleTicks = 5;
	FHeard Running;
	FHeard Queued;
	FHeard Cancelled;
	Service.EnqueueSampleCapture(Sequencer, {1, 2}, Settings, Running.OnFrame(), Running.OnDone());
	Service.EnqueueSampleCapture(Sequencer, {3}, Settings, Queued.OnFrame(), Queued.OnDone());
	const int32 Silent = Service.EnqueueCapture(Sequencer, 4, Settings, Cancelled.OnOne());
	Service.CancelJob(Silent, true);
	Tick(2);
	ASSERT_NE(Service.GetSceneCapture(World), nullptr);

	World->CleanupWorld();
	EXPECT_EQ(Running.Frames, TArray<int32>({1, 2}));
	EXPECT_EQ(Running.Errors, TArray<FString>({TEXT("Capture cancelled"), TEXT("Capture cancelled")}));
	EXPECT_EQ(Running.Done, 1);
	EXPECT_EQ(Queued.Frames, TArray<int32>({3}));
	EXPECT_EQ(Queued.Done, 1);
	EXPECT_TRUE(Cancelled.Frames.IsEmpty());
	EXPECT_TRUE(Service.IsIdle());
}

TEST_F(FCaptureServiceTest, SettleTicksAndWarmUpWaits)
{
	FZizevaFrameCapture& Service = FZizevaFrameCapture::Get();
	const struct
	{
		int32 SettleTicks;
		int32 Ticks;
	} Cases[] = {{40, 30}, {3, 3}, {0, 0}};
	for (const auto& Case : Cases)
	{
		FStandInSceneCaptures::Reset();
		FZizevaCaptureSettings Settings = Small();
		Settings.SettleTicks = Case.SettleTicks;
		FHeard Heard;
		Service.EnqueueCapture(Sequencer, 24000, Settings, Heard.OnOne());
		int32 Ticks = 0;
		while (NumCaptures() == 0 && Ticks < 100)
		{
			Tick();
			++Ticks;
		}
		EXPECT_EQ(Ticks, Case.Ticks) << Case.SettleTicks;
		ASSERT_TRUE(TickUntil([&] { return !Heard.Oks.IsEmpty(); }));
	}

	// Compilation holds the first frame of a run (the wait reason says so) until it ends; a background job
	// does not wait.
	FStandInSceneCaptures::SetShaderJobs(2);
	FZizevaCaptureSettings Settings = Small();
	Settings.SettleTicks = 0;
	FStandInSceneCaptures::Reset();
	FHeard Background;
	FZizevaCaptureSettings BackgroundSettings = Settings;
	BackgroundSettings.bBackground = true;
	Service.EnqueueCapture(Sequencer, 24000, BackgroundSettings, Background.OnOne());
	EXPECT_EQ(NumCaptures(), 1) << "captured at once";
	ASSERT_TRUE(TickUntil([&] { return !Background.Oks.IsEmpty(); }));

	FStandInSceneCaptures::Reset();
	FHeard Foreground;
	Service.EnqueueCapture(Sequencer, 24000, Settings, Foreground.OnOne());
	Tick(30);
	EXPECT_EQ(NumCaptures(), 0);
	EXPECT_EQ(FZizevaFrameCapture::GetWaitReason(), 1);
	FStandInSceneCaptures::SetShaderJobs(0);
	ASSERT_TRUE(TickUntil([&] { return !Foreground.Oks.IsEmpty(); }));
	EXPECT_EQ(FZizevaFrameCapture::GetWaitReason(), 0);
	EXPECT_GT(FStandInSceneCaptures::GetNumStreamingViews(), 0) << "the camera's view was handed to streaming";
}

TEST_F(FCaptureServiceTest, StreamingWaitsShareThreeSecondsPerRun)
{
	// A mesh still streaming in, which the test holds (nothing in the level uses it).
	const TStrongObjectPtr<UStaticMesh> Held(FStandInWorlds::MakeBoxMesh(FVector(10.0)));
	UStaticMesh* Mesh = Held.Get();
	Mesh->StreamingIndex = 0;
	Mesh->bPendingStreaming = true;
	TArray<int32> Frames;
	for (int32 Index = 0; Index < 30; ++Index)
	{
		Frames.Add(1000 * (Index + 1));
	}
	TArray<double> CapturedAt;
	FZizevaCaptureSettings Settings = Small();
	Settings.SettleTicks = 0;
	bool bDone = false;
	const double Start = FPlatformTime::Seconds();
	FZizevaFrameCapture::Get().EnqueueSampleCapture(Sequencer, Frames, Settings,
		[&CapturedAt](int32, bool, const FZizevaCapturePayload&, const FZizevaCaptureCamera&, const FString&) { CapturedAt.Add(FPlatformTime::Seconds()); },
		[&bDone] { bDone = true; });
	ASSERT_TRUE(TickUntil([&] { return bDone; }, 2000));
	ASSERT_EQ(CapturedAt.Num(), 30);
	const double Total = CapturedAt.Last() - Start;
	EXPECT_GT(Total, 3.0);
	EXPECT_LT(Total, 7.0) << "frames past the budget do not wait";
	Mesh->bPendingStreaming = false;
	Mesh->StreamingIndex = INDEX_NONE;
}
