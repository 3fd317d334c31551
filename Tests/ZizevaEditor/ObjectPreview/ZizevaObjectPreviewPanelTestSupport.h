// The object-id panel's fixture: the stand-in editor with a small lit scene (a crate and a wall in front of a
// camera cut), a Sequencer on it, the Slate application, the virtual clock, a project folder of its own for the
// per-project settings, and capture results made by hand for what the synthetic scene cannot show.
#pragma once

#include "Camera/CameraActor.h"
#include "Containers/Ticker.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Paths.h"
#include "RenderingThread.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInRHI.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInWorlds.h"
#include "ObjectPreview/SZizevaObjectPreview.h"
#include "Widgets/Views/STreeView.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ZizevaPanelTest
{
	/** One object record of a hand-made result. */
	inline FZizevaPreviewObject Object(const TCHAR* Label, int32 Id, EZizevaIdReason Reason, float Depth = 500.f, float Share = 0.1f)
	{
		FZizevaPreviewObject Result;
		Result.Label = Label;
		Result.Path = FString::Printf(TEXT("/Game/Map.Map:PersistentLevel.%s"), Label);
		Result.ObjectId = Id;
		Result.Reason = Reason;
		Result.Depth = Depth;
		Result.ScreenShare = Share;
		Result.BoundsShare = Share;
		return Result;
	}

	/** A capture result of Size with a grey picture, the id pass (when Ids is not empty, at IdSize), the
	 *  objects, and the object numbers and depths per pixel at the picture's size when given. */
	inline FZizevaCapturePayload Payload(FIntPoint Size, const TArray<FZizevaPreviewObject>& Objects, const TArray<uint8>& Ids = {}, FIntPoint IdSize = FIntPoint(0, 0),
		const TArray<uint16>& Owners = {}, const TArray<float>& Depths = {})
	{
		FZizevaCapturePayload Result;
		TArray<FColor> Pixels;
		Pixels.Init(FColor(90, 90, 90, 255), Size.X * Size.Y);
		FString Error;
		ZizevaFrameCapture::EncodePng(Pixels, Size, Result.Passes.Add(TEXT("beauty")), Error);
		if (!Ids.IsEmpty())
		{
			ZizevaFrameCapture::EncodeGreyPng(Ids, IdSize, Result.Passes.Add(TEXT("object_id")), Error);
		}
		Result.PreviewRows = Objects;
		if (!Owners.IsEmpty())
		{
			Result.PreviewIds = Owners;
			Result.PreviewIdsSize = Size;
		}
		if (!Depths.IsEmpty())
		{
			Result.PreviewDepth = Depths;
			Result.PreviewDepthSize = Size;
		}
		return Result;
	}

	class FPanelTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			PreviousProject = FPaths::ProjectDir();
			FStandInPlatform::SetProjectDir(Project.GetPath());
			FStandInClock::EnableVirtual();
			FStandInEditor::Start();
			FStandInSlate::Initialize();
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Panel%d"), ++Count));
			FStandInEditor::OpenMap(World);
			Crate = FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			Wall = FStandInWorlds::SpawnBox(World, TEXT("Wall"), FVector(400, 0, 100), FVector(10, 400, 300));
			Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 170), FRotator::ZeroRotator, 90.f);
			Sequence = ZizevaCaptureTest::MakeSequence(0, 240000);
			ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 240000);
			Sequencer = FStandInSequencer::Open(Sequence, false, World);
			Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(4000)));
			Services = MakeShared<FZizevaEditorServices>();
			FStandInSceneCaptures::Reset();
			FStandInRHI::Reset();
		}

		void TearDown() override
		{
			if (Panel.IsValid() && !Panel->bClosed)
			{
				Panel->Detach();
			}
			Panel.Reset();
			FZizevaFrameCapture::Shutdown();
			FStandInSequencer::CloseAll();
			FStandInSlate::Shutdown();
			FStandInEditor::Stop();
			FStandInRHI::Reset();
			FStandInSceneCaptures::SetShaderJobs(0);
			FStandInSceneCaptures::SetCompilingAssets(0);
			GConfig->Flush(true);
			FStandInPlatform::SetProjectDir(PreviousProject);
			FStandInClock::DisableVirtual();
		}

		/** A laid-out panel with the services and the Sequencer. */
		TSharedRef<SZizevaObjectPreview> MakePanel(bool bWithSequencer = true)
		{
			Panel = SNew(SZizevaObjectPreview);
			Panel->SetServices(Services, bWithSequencer ? Sequencer : nullptr);
			LayOut();
			return Panel.ToSharedRef();
		}

		void LayOut() { FStandInSlate::LayOut(Panel.ToSharedRef(), FVector2D(900.0, 700.0)); }

		/** One engine tick of virtual time. */
		void Tick(double Seconds = 1.0 / 60.0)
		{
			FStandInClock::Advance(Seconds);
			FStandInGameThread::PumpOnce(float(Seconds));
			FlushRenderingCommands();
		}

		/** Ticks until the condition holds (the capture's encoding gets real time between ticks). */
		bool TickUntil(TFunctionRef<bool()> Condition, int32 Limit = 600)
		{
			for (int32 Index = 0; Index < Limit && !Condition(); ++Index)
			{
				Tick();
				if (!Condition())
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(2));
				}
			}
			return Condition();
		}

		/** Renders at the playhead and waits for the result. */
		void RenderNow()
		{
			Panel->RefreshAtPlayhead();
			ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
		}

		/** Feeds a hand-made result as the answer to a request made now. */
		void Feed(const FZizevaCapturePayload& Result, const FString& Camera = TEXT("Cam"))
		{
			Panel->OnCaptureDone(Panel->RenderSerial, true, Result, Camera, FString());
			LayOut();
		}

		SZizevaObjectPreview::FItemPtr Item(const FString& Key) const
		{
			const SZizevaObjectPreview::FItemPtr* Found = Panel->ItemsByKey.Find(Key);
			return Found != nullptr ? *Found : SZizevaObjectPreview::FItemPtr();
		}

		ZizevaTest::FTempDir Project;
		FString PreviousProject;
		UWorld* World = nullptr;
		AStaticMeshActor* Crate = nullptr;
		AStaticMeshActor* Wall = nullptr;
		ACameraActor* Camera = nullptr;
		ULevelSequence* Sequence = nullptr;
		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedPtr<SZizevaObjectPreview> Panel;
	};
}
