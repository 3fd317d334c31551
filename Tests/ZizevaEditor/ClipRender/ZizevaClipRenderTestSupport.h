// The project's clip settings of render tests, and the clip renderer's headless fixture: the editor model with a
// map that holds a 16:9 camera and a box, a level sequence (24,000 ticks a second, 24 fps) linked to proj_1 whose
// camera cut looks through that camera and which animates the box, two markers ("First" 2 s .. 3 s, "Second"
// 3 s .. 4 s) open in Sequencer, a services holder with a sync service, and a renderer over it. Clips render at a
// small size; the executor renders many frames per tick. Calls to the service are stopped before they are sent.
#pragma once

#include "Camera/CameraActor.h"
#include "Camera/CameraComponent.h"
#include "CoreMinimal.h"
#include "Editor.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Framework/Docking/TabManager.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "Widgets/SWindow.h"
#include "ZizevaApi.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorServices.h"
#include "Module/ZizevaEditorShellTestSupport.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "ZizevaTrackEditor.h"

namespace ZizevaClipRenderTest
{
	using ZizevaShellTest::Str;

	/** One completion of a clip render. */
	struct FOutcome
	{
		bool bCalled = false;
		bool bOk = false;
		FString Message;
		TArray<FGuid> MarkerIds;
		int32 Calls = 0;
	};

	/**
	 * The project settings a render test changes, kept from construction and put back at destruction: clips and
	 * stills render 64 pixels wide; matte, clay and exact stills stay as they were. Movie Render Queue renders 100
	 * frames a tick with no scripted fault, and is reset again at the end.
	 */
	class FScopedClipSettings
	{
	public:
		FScopedClipSettings()
			: Settings(GetMutableDefault<UZizevaProjectSettings>())
			, ClipLongEdge(Settings->ClipLongEdge)
			, CaptureLongEdge(Settings->CaptureLongEdge)
			, StillRenderer(Settings->StillRenderer)
			, StillFormat(Settings->StillFormat)
			, bMatte(Settings->bClipSubjectMatte)
			, bClay(Settings->bClipClay)
			, bExactStills(Settings->bClipExactStills)
			, Policy(Settings->CaptureAspectPolicy)
			, RenderGraph(Settings->RenderGraph)
		{
			Settings->ClipLongEdge = 64;
			Settings->CaptureLongEdge = 64;
			FStandInMovieRenderQueue::Reset();
			FStandInMovieRenderQueue::SetFramesPerTick(100);
		}

		~FScopedClipSettings()
		{
			FStandInMovieRenderQueue::Reset();
			// After the engine's exit the settings went with every other object: there is nothing to put back.
			if (!UObjectInitialized())
			{
				return;
			}
			Settings->ClipLongEdge = ClipLongEdge;
			Settings->CaptureLongEdge = CaptureLongEdge;
			Settings->StillRenderer = StillRenderer;
			Settings->StillFormat = StillFormat;
			Settings->bClipSubjectMatte = bMatte;
			Settings->bClipClay = bClay;
			Settings->bClipExactStills = bExactStills;
			Settings->CaptureAspectPolicy = Policy;
			Settings->RenderGraph = RenderGraph;
		}

		FScopedClipSettings(const FScopedClipSettings&) = delete;
		FScopedClipSettings& operator=(const FScopedClipSettings&) = delete;

	private:
		UZizevaProjectSettings* const Settings;
		const int32 ClipLongEdge;
		const int32 CaptureLongEdge;
		const EZizevaStillRenderer StillRenderer;
		const EZizevaStillFormat StillFormat;
		const bool bMatte;
		const bool bClay;
		const bool bExactStills;
		const EZizevaCaptureAspectPolicy Policy;
		const FSoftObjectPath RenderGraph;
	};

	/** A 16:9 camera "Cam" 5 m in front of the origin of the world, which a camera cut of the sequence looks
	 *  through from 0 to 10 s. */
	inline ACameraActor* CutToClipCamera(ULevelSequence* Sequence, UWorld* World)
	{
		ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 0), FRotator::ZeroRotator);
		Camera->GetCameraComponent()->SetAspectRatio(16.0f / 9.0f);
		ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 240000);
		return Camera;
	}

	/** How a render ends whose marker's clip the test's transport never lets go: sent again until the time the uploads
	 *  go again in is over, then named. */
	inline FString UnsentClip(const TCHAR* MarkerName)
	{
		return FString::Printf(TEXT("The clip of marker '%s' did not go up: Zizeva gave no answer for 120 s, so it may have gone up (kept by the test)."), MarkerName);
	}

	/** The texts the clip renderer logged up to that verbosity, oldest first. */
	inline TArray<FString> ClipRenderLines(const FStandInLogCapture& Log, ELogVerbosity::Type MaxVerbosity)
	{
		TArray<FString> Lines;
		for (const FStandInLogLine& Line : Log.GetLines(FName(TEXT("LogZizevaClipRender")), MaxVerbosity))
		{
			Lines.Add(Line.Text);
		}
		return Lines;
	}

	class FClipRenderFixture : public ZizevaShellTest::FEditorShellTest
	{
	protected:
		virtual void SetUp() override
		{
			FEditorShellTest::SetUp();
			FModuleManager::Get().LoadModule(TEXT("Sequencer"));
			FModuleManager::Get().LoadModule(TEXT("MovieRenderPipelineMP4Encoder"));
			FStandInEditor::Start();
			Main = FStandInWorlds::CreateMap(TEXT("/Game/Maps/ClipMain"));
			FStandInPackages::SavePackage(Main->GetOutermost());
			FStandInEditor::OpenMap(Main);
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(Main));
			RootWindow = SNew(SWindow);
			FGlobalTabmanager::Get()->SetRootWindow(RootWindow.ToSharedRef());

			Sequence = FStandInLevelSequences::Create(TEXT("/Game/Cine/ClipMain"));
			Sequence->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(240000)));
			Camera = CutToClipCamera(Sequence, Main);
			Box = FStandInWorlds::SpawnBox(Main, TEXT("Hero"), FVector::ZeroVector, FVector(50.0));
			FStandInLevelSequences::BindPossessable(*Sequence, *Box, Main);
			Track = ZizevaTrackEditor::FindOrAddZizevaTrack(Sequence->GetMovieScene());
			Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
			SequenceGuid = Track->EnsureSequenceGuid();
			First = AddMarker(48000, 72000, TEXT("First"));
			Second = AddMarker(72000, 96000, TEXT("Second"));

			Services = MakeShared<FZizevaEditorServices>();
			Services->Session = FZizevaSession::Create();
			Services->Api = FZizevaApi::Create(Services->Session.ToSharedRef());
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			Services->Link = MakeShared<FZizevaLink>();
			Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Scenes);
			Services->Sync = FZizevaSyncService::CreateForTest(Services->Api, Services->Link.ToSharedRef(), false);
			Services->UserName = TEXT("Ada");
			Sequencer = FStandInSequencer::Open(Sequence, false, Main);
			Services->Sequencer = Sequencer;
			Render = FZizevaClipRender::Create(Services.ToSharedRef());
			Services->ClipRender = Render;
		}

		virtual void TearDown() override
		{
			if (Render)
			{
				Render->Shutdown();
			}
			Services.Reset();
			Render.Reset();
			Sequencer.Reset();
			FStandInSequencer::CloseAll();
			FStandInEditor::Stop();
			RootWindow.Reset();
			FEditorShellTest::TearDown();
		}

		UMovieSceneZizevaSection* AddMarker(int32 Start, int32 End, const TCHAR* Name)
		{
			return ZizevaCaptureTest::AddMarkerSection(Track, Start, End, Name);
		}

		FString GuidText() const { return SequenceGuid.ToString(EGuidFormats::DigitsWithHyphens); }

		/** Starts a clip render whose completion fills the returned record. */
		TSharedRef<FOutcome> StartClips(const TArray<FGuid>& MarkerIds = TArray<FGuid>())
		{
			TSharedRef<FOutcome> Outcome = MakeShared<FOutcome>();
			Render->StartClipRender(MarkerIds, [Outcome](bool bOk, const FString& Message, const TArray<FGuid>& Ids)
				{
					Outcome->bCalled = true;
					Outcome->bOk = bOk;
					Outcome->Message = Message;
					Outcome->MarkerIds = Ids;
					++Outcome->Calls;
				});
			return Outcome;
		}

		/** Steps the virtual clock until the condition holds (at most Seconds). */
		static bool StepUntil(TFunctionRef<bool()> Condition, double Seconds = 30.0)
		{
			return ZizevaTest::StepVirtualUntil(Condition, Seconds, 0.05);
		}

		/** Steps the virtual clock in half seconds until the condition holds: through a render whose uploads the test's
		 *  transport never lets go, and which sends them again until their time is over. */
		static bool StepThroughUploads(TFunctionRef<bool()> Condition)
		{
			return ZizevaTest::StepVirtualUntil(Condition, 180.0 + FZizevaClipRender::UploadRideOutSeconds, 0.5);
		}
		/** How far off StepThroughUploads' steps put a wait between two sends: up to a step either way. */
		static constexpr double UploadStepSlack = 0.55;

		FScopedClipSettings ClipSettings;
		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<ZizevaShellTest::FCallRecorder> Recorder = MakeShared<ZizevaShellTest::FCallRecorder>();
		UWorld* Main = nullptr;
		ACameraActor* Camera = nullptr;
		AStaticMeshActor* Box = nullptr;
		ULevelSequence* Sequence = nullptr;
		UMovieSceneZizevaTrack* Track = nullptr;
		FGuid SequenceGuid;
		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		TSharedPtr<SWindow> RootWindow;
		TSharedPtr<ISequencer> Sequencer;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedPtr<FZizevaClipRender> Render;
		FStandInLogCapture Log;
	};
}
