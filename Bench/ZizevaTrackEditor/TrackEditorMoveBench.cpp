// Moving every marker section of a linked level sequence at once (a selection moved along the timeline: each
// section moved, then one NotifyMovieSceneDataChanged), then the frame after it: the marker track editor sees every marker's span change and marks each one
// pending with the sync service, and that frame writes the pending-marker file. The reference is the same move of
// the same sections with no plugin loaded, so no track editor, in the same run. Each iteration
// starts with nothing pending; "writes" is how often sync-pending.json was written per iteration (inotify).
//
// 1,000 sections: under 50 ms with the plugin, at most two writes.

#include "ZizevaFileReplaceCounter.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncTestSupport.h"
#include "ZizevaTestPump.h"

#include "Editor.h"
#include "Editor/Transactor.h"
#include "HAL/FileManager.h"
#include "LevelSequence.h"
#include "Modules/ModuleManager.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInPlugins.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaProtoRegistration.h"
#include "ZizevaTrackEditor.h"
#include "ZizevaUpbProtocolRegistry.h"

#include <benchmark/benchmark.h>

namespace
{
	const TCHAR* const EditorModule = TEXT("ZizevaEditor");

	/** What the protobuf modules' start-up registers, once: the program loads the editor module alone, whose
	 *  requests (the presence it clears on unload among them) are encoded against these descriptors. */
	void RegisterProtoSchema()
	{
		static const bool bRegistered = []()
		{
			ZizevaProtobuf_RegisterCoreDescriptors();
			ZizevaProto_RegisterUpbDescriptors();
			ZizevaProto_RegisterProtoStructs();
			return true;
		}();
		(void)bRegistered;
	}

	/** The editor with a level sequence of N marker sections (4 s each, 5 s apart), open in Sequencer; with the plugin
	 *  the sequence is linked and the editor module's track editor follows it. */
	class FMoveBench
	{
	public:
		FMoveBench(int32 NumSections, bool bInWithPlugin)
			: bWithPlugin(bInWithPlugin)
			, NoApiKey("ZIZEVA_API_KEY", nullptr)
			, Environment(TEXT("http://127.0.0.1:9"))
			, Writes(StateDir.GetPath(), FZizevaSyncService::PendingFileName)
		{
			FStandInEditor::Start();
			static int32 Count = 0;
			Sequence = FStandInLevelSequences::Create(FString::Printf(TEXT("/Game/Bench/Moves%d"), ++Count), FFrameRate(24000, 1), FFrameRate(24, 1));
			UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindOrAddZizevaTrack(Sequence->GetMovieScene());
			for (int32 Index = 0; Index < NumSections; ++Index)
			{
				UMovieSceneZizevaSection* Section = CastChecked<UMovieSceneZizevaSection>(Track->CreateNewSection());
				Section->MarkerId = FGuid::NewGuid();
				Section->Name = FString::Printf(TEXT("Shot %d"), Index);
				Section->SetSpan(FFrameNumber(Index * 120000), FFrameNumber(Index * 120000 + 96000));
				Track->AddSection(*Section);
				Sections.Add(Section);
			}
			if (bWithPlugin)
			{
				RegisterProtoSchema();
				FStandInSlate::Initialize();
				FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin"));
				FModuleManager::Get().LoadModule(FName(EditorModule));
				Services = FZizevaEditorModule::GetServices();
				if (Services.IsValid())
				{
					Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens),
						EZizevaSyncTarget::Scenes);
				}
			}
			Sequencer = FStandInSequencer::Open(Sequence);
			bReady = !bWithPlugin || (Services.IsValid() && Services->Sync.IsValid() && Writes.IsWatching());
		}

		~FMoveBench()
		{
			Services.Reset();
			Sequencer.Reset();
			FStandInSequencer::CloseAll();
			if (FModuleManager::Get().IsModuleLoaded(FName(EditorModule)))
			{
				FModuleManager::Get().UnloadModule(FName(EditorModule));
			}
			if (bWithPlugin)
			{
				FStandInSlate::Shutdown();
				FStandInPlugins::RemoveAll();
			}
			FStandInEditor::Stop();
		}

		/** Nothing pending, no file, no undo history, the writes so far forgotten. */
		void Reset()
		{
			GEditor->ResetTransaction(FText::GetEmpty());
			if (Services.IsValid())
			{
				FZizevaSyncServiceTestAccess::MutablePending(*Services->Sync).Empty();
				IFileManager::Get().Delete(*StateDir.File(FZizevaSyncService::PendingFileName));
			}
			Writes.Take();
		}

		bool bWithPlugin;
		bool bReady = false;
		// The editor's clock is the virtual one, as in the tests, so that no timer fires during a measured frame.
		ZizevaTest::FScopedVirtualClock Clock;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey;
		ZizevaSessionTest::FScopedEnvironment Environment;
		ZizevaTest::FFileReplaceCounter Writes;
		ULevelSequence* Sequence = nullptr;
		TArray<UMovieSceneSection*> Sections;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedPtr<ISequencer> Sequencer;
	};

	void MoveEverySection(benchmark::State& State, bool bWithPlugin)
	{
		FMoveBench Bench(static_cast<int32>(State.range(0)), bWithPlugin);
		if (!Bench.bReady)
		{
			State.SkipWithError("the editor module, its sync service or the watch of the state folder is missing");
			return;
		}
		int64 Writes = 0;
		int32 Direction = 1;
		for (auto _ : State)
		{
			State.PauseTiming();
			Bench.Reset();
			State.ResumeTiming();
			// A second to the right, then back: the spans stay where they are over the iterations.
			for (UMovieSceneSection* Section : Bench.Sections)
			{
				Section->MoveSection(FFrameNumber(Direction * 24000));
			}
			Bench.Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::TrackValueChanged);
			FStandInGameThread::PumpOnce(0.0f);
			Direction = -Direction;
			State.PauseTiming();
			Writes += Bench.Writes.Take();
			if (Bench.Services.IsValid() && FZizevaSyncServiceTestAccess::Pending(*Bench.Services->Sync).Num() != Bench.Sections.Num())
			{
				State.SkipWithError("the move did not mark every marker pending");
				break;
			}
			State.ResumeTiming();
		}
		State.counters["sections"] = static_cast<double>(State.range(0));
		State.counters["writes"] = benchmark::Counter(static_cast<double>(Writes), benchmark::Counter::kAvgIterations);
	}
}

BENCHMARK_CAPTURE(MoveEverySection, WithoutPlugin, false)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MoveEverySection, LinkedWithPlugin, true)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
