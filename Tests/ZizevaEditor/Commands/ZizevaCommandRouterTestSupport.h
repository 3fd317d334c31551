// The host command router's headless fixture: the editor model with a saved map open, a linked level sequence
// (24000 ticks a second) with two markers open in Sequencer, a services holder as the router reads it, and a
// router over it. The results it reports are taken off the transport before they leave (nothing listens on the
// API address), so a test reads exactly what the service would receive.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectTransport.h"
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "Engine/World.h"
#include "Framework/Docking/TabManager.h"
#include "ISequencer.h"
#include "ISequencerModule.h"
#include "LevelSequence.h"
#include "Misc/App.h"
#include "Modules/ModuleManager.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInAssetEditors.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "Widgets/SWindow.h"
#include "ZizevaApi.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "Commands/ZizevaCommandRouter.h"
#include "ZizevaEditorServices.h"
#include "Module/ZizevaEditorShellTestSupport.h"
// The results go through the record of what the editor owes, which keeps each request in its JSON form.
#include "ZizevaProtoModules.h"
#include "ZizevaLink.h"
#include "ZizevaRealtime.h"
#include "ZizevaSession.h"
#include "ZizevaTrackEditor.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

namespace ZizevaCommandTest
{
	using ZizevaShellTest::Str;

	/** Keeps each ReportCommandResult request and stops every call before it is sent; a result's as settled. */
	class FReportRecorder : public IConnectInterceptor
	{
	public:
		TArray<FZizevaHostsV1ReportCommandResultRequest> Reports;
		/** Every call's procedure, in order. */
		TArray<FString> Procedures;

		int32 Count(const TCHAR* Procedure) const
		{
			return Procedures.FilterByPredicate([Procedure](const FString& Each) { return Each == Procedure; }).Num();
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			if (Context.Message.Struct == FZizevaHostsV1ReportCommandResultRequest::StaticStruct())
			{
				Reports.Add(*static_cast<const FZizevaHostsV1ReportCommandResultRequest*>(Context.Message.Data));
			}
			if (Context.Spec != nullptr)
			{
				Procedures.Add(Context.Spec->Procedure);
			}
			FZizevaProtoError Stopped;
			Stopped.Domain = EZizevaProtoErrorDomain::Local;
			Stopped.RawCode = 14;
			Stopped.Message = TEXT("kept by the test");
			if (Context.Message.Struct == FZizevaHostsV1ReportCommandResultRequest::StaticStruct())
			{
				// Taken, as far as the editor can tell: an answer of the service's that settles it, so that what the editor
				// owes sends it no more.
				Stopped.Domain = EZizevaProtoErrorDomain::Rpc;
				Stopped.RawCode = static_cast<int32>(EZizevaConnectCode::FailedPrecondition);
			}
			Continue(Stopped);
		}
	};

	/** A JSON object from its text; null for "null". */
	inline TSharedPtr<FJsonObject> Json(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		FJsonSerializer::Deserialize(Reader, Object);
		return Object;
	}

	std::string StructText(const FZizevaGoogleProtobufStruct& Struct);

	/** A Struct value as compact JSON text (members in their order, whole numbers without a fraction). */
	inline std::string ValueText(const FZizevaGoogleProtobufValue& Value)
	{
		switch (Value.GetKindCase())
		{
		case EZizevaGoogleProtobufValueKindCase::NumberValue:
		{
			char Buffer[64];
			snprintf(Buffer, sizeof(Buffer), "%.17g", Value.NumberValue);
			return Buffer;
		}
		case EZizevaGoogleProtobufValueKindCase::StringValue:
			return "\"" + Str(Value.StringValue) + "\"";
		case EZizevaGoogleProtobufValueKindCase::BoolValue:
			return Value.BoolValue ? "true" : "false";
		case EZizevaGoogleProtobufValueKindCase::StructValue:
			return Value.StructValue.IsValid() ? StructText(*Value.StructValue) : "{}";
		case EZizevaGoogleProtobufValueKindCase::ListValue:
		{
			std::string Text = "[";
			if (Value.ListValue.IsValid())
			{
				for (const FZizevaGoogleProtobufValue& Element : Value.ListValue->Values)
				{
					Text += (Text.size() > 1 ? "," : "") + ValueText(Element);
				}
			}
			return Text + "]";
		}
		default:
			return "null";
		}
	}

	inline std::string StructText(const FZizevaGoogleProtobufStruct& Struct)
	{
		std::string Text = "{";
		for (const auto& Field : Struct.Fields)
		{
			Text += (Text.size() > 1 ? "," : "") + ("\"" + Str(Field.Key) + "\":") + ValueText(Field.Value);
		}
		return Text + "}";
	}

	class FCommandRouterFixture : public ZizevaShellTest::FEditorShellTest
	{
	protected:
		virtual void SetUp() override
		{
			FEditorShellTest::SetUp();
			SavedProjectName = FApp::GetProjectName();
			FApp::SetProjectName(TEXT("Lighthouse"));
			FModuleManager::Get().LoadModule(TEXT("Sequencer"));
			FStandInEditor::Start();
			Main = MakeMap(TEXT("/Game/Maps/Main"));
			FStandInEditor::OpenMap(Main);
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(Main));

			RootWindow = SNew(SWindow);
			FGlobalTabmanager::Get()->SetRootWindow(RootWindow.ToSharedRef());

			Sequence = MakeLinkedSequence(TEXT("/Game/Cine/Main"));
			Track = ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene());
			SequenceGuid = Track->EnsureSequenceGuid();
			First = AddMarker(Track, 48000, 120000, TEXT("First"));
			Second = AddMarker(Track, 120000, 240000, TEXT("Second"));

			Services = MakeShared<FZizevaEditorServices>();
			Services->SessionId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
			Services->Session = FZizevaSession::Create();
			Services->Api = FZizevaApi::Create(Services->Session.ToSharedRef());
			Services->Api->GetTransport()->AddInterceptor(Recorder);
			Services->Realtime = FZizevaRealtime::Create(Services->Session.ToSharedRef(), TEXT("ws://127.0.0.1:9/connection/websocket"));
			// Signed in, as an editor the service sends commands to is: a result goes only as its user.
			Services->Session->SetTokens(TEXT("access"), TEXT("refresh"));
			Services->Link = MakeShared<FZizevaLink>();
			Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), GuidText(), EZizevaSyncTarget::Scenes);

			// The track editor makes each new Sequencer the followed one.
			SequencerCreated = FModuleManager::LoadModuleChecked<ISequencerModule>(TEXT("Sequencer"))
				.RegisterOnSequencerCreated(FOnSequencerCreated::FDelegate::CreateLambda([this](TSharedRef<ISequencer> Created) { Services->Sequencer = Created; }));
			FStandInSequencer::Open(Sequence);

			Router = FZizevaCommandRouter::Create(Services);
		}

		virtual void TearDown() override
		{
			if (Router.IsValid())
			{
				Router->Shutdown();
				Router.Reset();
			}
			if (ISequencerModule* Module = FModuleManager::GetModulePtr<ISequencerModule>(TEXT("Sequencer")))
			{
				Module->UnregisterOnSequencerCreated(SequencerCreated);
			}
			Services.Reset();
			FStandInSequencer::CloseAll();
			FStandInAssetEditors::Reset();
			FStandInEditor::Stop();
			RootWindow.Reset();
			FApp::SetProjectName(*SavedProjectName);
			FEditorShellTest::TearDown();
		}

		/** A saved map with its world open nowhere yet. */
		static UWorld* MakeMap(const TCHAR* PackageName)
		{
			UWorld* World = FStandInWorlds::CreateMap(PackageName);
			FStandInPackages::SavePackage(World->GetOutermost());
			return World;
		}

		/** A level sequence whose marker track is linked to proj_1. */
		static ULevelSequence* MakeLinkedSequence(const TCHAR* PackageName)
		{
			ULevelSequence* Made = FStandInLevelSequences::Create(PackageName);
			UMovieSceneZizevaTrack* MadeTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Made->GetMovieScene());
			MadeTrack->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
			return Made;
		}

		static UMovieSceneZizevaSection* AddMarker(UMovieSceneZizevaTrack* Into, int32 Start, int32 End, const TCHAR* Name)
		{
			return ZizevaCaptureTest::AddMarkerSection(Into, Start, End, Name);
		}

		FString GuidText() const { return SequenceGuid.ToString(EGuidFormats::DigitsWithHyphens); }

		/** A command for this editor in proj_1, with a new id unless one is given. */
		FZizevaHostCommand Command(const TCHAR* Name, const TSharedPtr<FJsonObject>& Args = nullptr, const FString& Id = FString())
		{
			FZizevaHostCommand Made;
			Made.CommandId = Id.IsEmpty() ? FString::Printf(TEXT("cmd_%d"), ++CommandCount) : Id;
			Made.ProjectId = TEXT("proj_1");
			Made.Host = TEXT("unreal");
			Made.SessionId = Services->SessionId;
			Made.Name = Name;
			Made.Args = Args;
			return Made;
		}

		/** Delivers the command as the realtime channel does, then lets the editor tick. */
		FString Send(const FZizevaHostCommand& Made)
		{
			Services->Realtime->OnHostCommand.Broadcast(Made);
			ZizevaTest::StepVirtual(0.02);
			return Made.CommandId;
		}

		/** The results reported for the command so far. */
		TArray<FZizevaHostsV1CommandResult> ReportsFor(const FString& CommandId) const
		{
			TArray<FZizevaHostsV1CommandResult> Found;
			for (const FZizevaHostsV1ReportCommandResultRequest& Report : Recorder->Reports)
			{
				if (Report.Result.CommandId == CommandId)
				{
					Found.Add(Report.Result);
				}
			}
			return Found;
		}

		/** The one result of the command as "CODE: message", or "ok <result JSON>"; "none" or "several". */
		std::string Outcome(const FString& CommandId) const
		{
			const TArray<FZizevaHostsV1CommandResult> Found = ReportsFor(CommandId);
			if (Found.Num() != 1)
			{
				return Found.IsEmpty() ? "none" : "several";
			}
			const FZizevaHostsV1CommandResult& Result = Found[0];
			if (!Result.Ok)
			{
				return Str(Result.ErrorCode + TEXT(": ") + Result.Error) + (Result.bHasResult ? " (with a result)" : "");
			}
			return "ok " + (Result.bHasResult ? StructText(Result.Result) : std::string("(no result)"));
		}

		/** Sends the command and gives its outcome. */
		std::string Run(const FZizevaHostCommand& Made)
		{
			return Outcome(Send(Made));
		}

		UWorld* Main = nullptr;
		ULevelSequence* Sequence = nullptr;
		UMovieSceneZizevaTrack* Track = nullptr;
		FGuid SequenceGuid;
		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		TSharedPtr<SWindow> RootWindow;
		TSharedPtr<FZizevaEditorServices> Services;
		TSharedRef<FReportRecorder> Recorder = MakeShared<FReportRecorder>();
		TSharedPtr<FZizevaCommandRouter> Router;
		FDelegateHandle SequencerCreated;
		int32 CommandCount = 0;
		FString SavedProjectName;
	};
}
