// The host commands that move the editor somewhere (open a sequence or a level, seek to a marker, select
// actors, place the viewport camera) and the operations the sequence switcher and the scripting library
// share with them.
#include "Commands/ZizevaCommandRouter.h"

#include "AssetRegistry/AssetRegistryModule.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "Engine/World.h"
#include "EngineUtils.h"
#include "FileHelpers.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "GameFramework/Actor.h"
#include "ISequencer.h"
#include "LevelEditorViewport.h"
#include "LevelSequence.h"
#include "Misc/App.h"
#include "Misc/PackageName.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "TimerManager.h"
#include "Widgets/SWindow.h"
#include "ZizevaEditorServices.h"
#include "Link/ZizevaSequenceIndex.h"
#include "ZizevaSequenceLease.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaTrackEditor.h"

namespace
{
	const TCHAR* const PieActiveMessage = TEXT("Stop Play In Editor to run this.");

	FString ReadText(const TSharedPtr<FJsonObject>& Args, const TCHAR* Field)
	{
		FString Text;
		if (Args.IsValid())
		{
			Args->TryGetStringField(Field, Text);
		}
		return Text;
	}

	/**
	 * Whether the text names a map package that exists: a valid long package name whose package is there and
	 * holds a world. Level texts come from the network, so nothing that fails this reaches the save prompt or
	 * LoadMap.
	 */
	bool IsExistingMap(const FString& Level)
	{
		if (!FPackageName::IsValidLongPackageName(Level) || !FPackageName::DoesPackageExist(Level))
		{
			return false;
		}
		TArray<FAssetData> Assets;
		FAssetRegistryModule::GetRegistry().GetAssetsByPackageName(FName(*Level), Assets);
		return Assets.ContainsByPredicate([](const FAssetData& Asset) { return Asset.IsInstanceOf(UWorld::StaticClass()); });
	}

	/** "<project> has no level <name>" as the level messages begin. */
	FString NoLevelText(const FString& Level)
	{
		return FString::Printf(TEXT("%s has no level %s"), FApp::GetProjectName(), *FPackageName::GetShortName(Level));
	}

	/** "location" or "rotation": exactly three finite JSON numbers. */
	bool ReadVector3(const TSharedPtr<FJsonValue>& Value, double (&Out)[3])
	{
		const TArray<TSharedPtr<FJsonValue>>* Elements = nullptr;
		if (!Value.IsValid() || !Value->TryGetArray(Elements) || Elements->Num() != 3)
		{
			return false;
		}
		for (int32 Index = 0; Index < 3; ++Index)
		{
			const TSharedPtr<FJsonValue>& Element = (*Elements)[Index];
			if (!Element.IsValid() || Element->Type != EJson::Number || !Element->TryGetNumber(Out[Index]) || !FMath::IsFinite(Out[Index]))
			{
				return false;
			}
		}
		return true;
	}

	/** The argument's value when it is present and not null. */
	TSharedPtr<FJsonValue> PresentField(const TSharedPtr<FJsonObject>& Args, const TCHAR* Field)
	{
		TSharedPtr<FJsonValue> Value = Args.IsValid() ? Args->TryGetField(Field) : nullptr;
		return Value.IsValid() && !Value->IsNull() ? Value : nullptr;
	}

	FLevelEditorViewportClient* FindPerspectiveViewport()
	{
		if (GCurrentLevelEditingViewportClient != nullptr && GCurrentLevelEditingViewportClient->IsPerspective())
		{
			return GCurrentLevelEditingViewportClient;
		}
		if (GEditor != nullptr)
		{
			for (FLevelEditorViewportClient* Client : GEditor->GetLevelViewportClients())
			{
				if (Client != nullptr && Client->IsPerspective())
				{
					return Client;
				}
			}
		}
		return nullptr;
	}
}

FZizevaOpenSequenceResult FZizevaCommandRouter::OpenSequence(const FString& Path, const FString& GuidText, const FString& LevelText)
{
	FZizevaOpenSequenceResult Result;
	auto Fail = [&Result](const TCHAR* Code, const FString& Message)
	{
		Result.Code = Code;
		Result.Message = Message;
		return Result;
	};

	if (GEditor == nullptr)
	{
		return Fail(TEXT("OPEN_FAILED"), TEXT("No editor."));
	}
	if (GEditor->IsPlaySessionInProgress())
	{
		return Fail(TEXT("PIE_ACTIVE"), PieActiveMessage);
	}

	FSoftObjectPath Target;
	if (!Path.IsEmpty())
	{
		Target.SetPath(Path);
	}

	const TArray<FZizevaSequenceIndexEntry> Entries = ZizevaSequenceIndex::ListLinkedSequences();
	FSoftObjectPath Match;
	TArray<FSoftObjectPath> Matches;
	switch (ZizevaSequenceIndex::FindByGuid(Entries, GuidText, Target.ToString(), Match, Matches))
	{
	case EZizevaGuidLookup::Found:
		Target = Match;
		break;
	case EZizevaGuidLookup::Ambiguous:
	{
		TArray<FString> Packages;
		for (const FSoftObjectPath& Each : Matches)
		{
			Packages.Add(Each.GetLongPackageName());
		}
		return Fail(TEXT("WRONG_SEQUENCE"), FString::Printf(TEXT("More than one sequence carries this Zizeva link: %s. Unlink the copy."), *FString::Join(Packages, TEXT(", "))));
	}
	default:
		break;
	}

	// Everything that can be checked without loading is checked before the editor changes.
	const FAssetData Asset = Target.IsValid() ? FAssetRegistryModule::GetRegistry().GetAssetByObjectPath(Target) : FAssetData();
	if (!Asset.IsValid())
	{
		const FString What = Path.IsEmpty() ? FString(TEXT("the linked sequence")) : FPackageName::ObjectPathToObjectName(Path);
		return Fail(TEXT("SEQUENCE_NOT_FOUND"), FString::Printf(TEXT("%s has no %s. If the sequence moved, open it once in Unreal to update the link."), FApp::GetProjectName(), *What));
	}
	const FString AssetName = Asset.AssetName.ToString();
	if (!Asset.IsInstanceOf(ULevelSequence::StaticClass()))
	{
		return Fail(TEXT("SEQUENCE_NOT_FOUND"), FString::Printf(TEXT("%s is not a sequence."), *AssetName));
	}
	FGuid WantedGuid;
	const bool bGuidGiven = FGuid::Parse(GuidText, WantedGuid);
	FString CarriedText;
	FGuid Carried;
	if (bGuidGiven && Asset.GetTagValue(ZizevaSequenceIndex::SequenceGuidTag, CarriedText) && FGuid::Parse(CarriedText, Carried) && Carried != WantedGuid)
	{
		return Fail(TEXT("WRONG_SEQUENCE"), FString::Printf(TEXT("%s is linked to another Zizeva sequence."), *AssetName));
	}

	const FString Level = LevelPackageName(LevelText);
	if (!Level.IsEmpty() && !IsExistingMap(Level))
	{
		Result.Notice = NoLevelText(Level) + TEXT(", so the sequence opened in the current level.");
	}
	else
	{
		FString Code;
		FString Message;
		if (!LoadLevelIfNeeded(Level, Code, Message))
		{
			Result.Notice.Reset();
			return Fail(*Code, Message);
		}
	}

	UMovieSceneSequence* Sequence = Cast<UMovieSceneSequence>(Asset.GetAsset());
	if (Sequence == nullptr)
	{
		Result.Notice.Reset();
		return Fail(TEXT("SEQUENCE_NOT_FOUND"), FString::Printf(TEXT("%s is not a sequence."), *AssetName));
	}
	const UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene());
	if (bGuidGiven && Track != nullptr && Track->GetSequenceGuid() != WantedGuid)
	{
		Result.Notice.Reset();
		return Fail(TEXT("WRONG_SEQUENCE"), FString::Printf(TEXT("%s is linked to another Zizeva sequence."), *Sequence->GetName()));
	}

	UAssetEditorSubsystem* AssetEditors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	if (AssetEditors == nullptr || !AssetEditors->OpenEditorForAsset(Sequence, EToolkitMode::Standalone, nullptr, true))
	{
		Result.Notice.Reset();
		return Fail(TEXT("OPEN_FAILED"), FString::Printf(TEXT("Unreal could not open %s."), *Sequence->GetName()));
	}

	BringEditorToFront();
	Result.Sequence = Sequence;
	return Result;
}

void FZizevaCommandRouter::HandleSequenceOpen(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	const FString Path = ReadText(Args, TEXT("sequence_path"));
	const FString GuidText = ReadText(Args, TEXT("sequence_guid"));
	if (Path.IsEmpty() && GuidText.IsEmpty())
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("sequence_path or sequence_guid is required."));
		return;
	}
	const FZizevaOpenSequenceResult Opened = OpenSequence(Path, GuidText, ReadText(Args, TEXT("level")));
	if (!Opened.Code.IsEmpty())
	{
		ReportFailure(CommandId, Opened.Code, Opened.Message);
		return;
	}
	if (const TSharedPtr<FPendingCommand>* Entry = Pending.Find(CommandId))
	{
		(*Entry)->Warning = Opened.Notice;
	}
	AwaitOpenedSequence(CommandId, Opened.Sequence, Args);
}

void FZizevaCommandRouter::AwaitOpenedSequence(const FString& CommandId, TWeakObjectPtr<UMovieSceneSequence> Sequence, const TSharedPtr<FJsonObject>& Args)
{
	const TWeakPtr<FZizevaCommandRouter> WeakRouter = AsShared();
	TickPending(Services, Sequence,
		[WeakRouter, CommandId]() { return IsStillPending(WeakRouter, CommandId); },
		[WeakRouter, CommandId, Args](bool bFocused) { CompleteSequenceOpen(WeakRouter, CommandId, Args, bFocused); });
}

bool FZizevaCommandRouter::IsStillPending(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId)
{
	const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
	return Router.IsValid() && Router->Services.IsValid() && Router->IsPending(CommandId);
}

void FZizevaCommandRouter::CompleteSequenceOpen(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, const TSharedPtr<FJsonObject>& Args, bool bFocused)
{
	const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
	if (!Router.IsValid() || !Router->Services.IsValid())
	{
		return;
	}
	if (bFocused && Router->Services->Lease.IsValid())
	{
		Router->Services->Lease->ClaimNow();
	}
	if (bFocused && !ReadText(Args, TEXT("marker_id")).IsEmpty())
	{
		Router->HandleSequenceSeek(CommandId, Args);
		return;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetBoolField(TEXT("focused"), bFocused);
	Router->ReportSuccess(CommandId, Result);
}

void FZizevaCommandRouter::TickPending(const TSharedPtr<FZizevaEditorServices>& InServices, TWeakObjectPtr<UMovieSceneSequence> Sequence, TFunction<bool()> StillWanted,
	TFunction<void(bool bFocused)> OnDone)
{
	const TWeakPtr<FZizevaEditorServices> WeakServices = InServices;
	TSharedRef<int32> Polls = MakeShared<int32>(0);
	FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda(
		[WeakServices, Sequence, StillWanted = MoveTemp(StillWanted), OnDone = MoveTemp(OnDone), Polls](float)
		{
			const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
			if (!Pinned.IsValid() || (StillWanted && !StillWanted()))
			{
				return false;
			}
			const TSharedPtr<ISequencer> Sequencer = Pinned->Sequencer.Pin();
			if (Sequencer.IsValid() && Sequence.IsValid() && Sequencer->GetFocusedMovieSceneSequence() == Sequence.Get())
			{
				OnDone(true);
				return false;
			}
			if (++*Polls >= MaxFocusPolls)
			{
				OnDone(false);
				return false;
			}
			return true;
		}),
		FocusPollSeconds);
}

bool FZizevaCommandRouter::ReadFocusedMarkers(const TSharedPtr<FZizevaEditorServices>& InServices, FFocusedMarkers& OutMarkers, FString& OutReason)
{
	OutReason = TEXT("No Zizeva track on the focused sequence.");
	if (!InServices.IsValid() || !InServices->Sequencer.Pin().IsValid())
	{
		return false;
	}
	FZizevaSequencerMarkerSource Source(InServices->Sequencer);
	const FString Unavailable = Source.GetUnavailableReason();
	if (!Unavailable.IsEmpty())
	{
		OutReason = Unavailable;
		return false;
	}
	if (!Source.GetMarkers(OutMarkers.Markers))
	{
		return false;
	}
	OutMarkers.EndFrame = Source.GetEndFrame();
	OutMarkers.TickResolution = Source.GetTickResolution();
	return true;
}

bool FZizevaCommandRouter::SeekToMarker(const TSharedPtr<FZizevaEditorServices>& InServices, const FString& MarkerIdText, int64& InOutFrame, FString& OutCode, FString& OutMessage)
{
	FGuid MarkerId;
	if (!FGuid::Parse(MarkerIdText, MarkerId))
	{
		OutCode = TEXT("INVALID_ARGS");
		OutMessage = MarkerIdText.TrimStartAndEnd().IsEmpty() ? TEXT("marker_id is required.") : TEXT("marker_id is not a marker id.");
		return false;
	}
	const TSharedPtr<ISequencer> Sequencer = InServices.IsValid() ? InServices->Sequencer.Pin() : nullptr;
	FFocusedMarkers Focused;
	FString Reason;
	if (!ReadFocusedMarkers(InServices, Focused, Reason) || !Sequencer.IsValid())
	{
		OutCode = TEXT("NO_SEQUENCE");
		OutMessage = Reason;
		return false;
	}
	for (const FZizevaMarker& Marker : Focused.Markers)
	{
		if (Marker.Id == MarkerId)
		{
			Sequencer->SetLocalTime(FFrameTime(FFrameNumber(static_cast<int32>(Marker.Frame))), ESnapTimeMode::STM_None, true);
			InOutFrame = Marker.Frame;
			return true;
		}
	}
	OutCode = TEXT("MARKER_NOT_FOUND");
	OutMessage = FString::Printf(TEXT("No marker '%s' on this sequence."), *Echo(MarkerIdText));
	return false;
}

void FZizevaCommandRouter::HandleSequenceSeek(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	int64 Frame = 0;
	FString Code;
	FString Message;
	if (!SeekToMarker(Services, ReadText(Args, TEXT("marker_id")), Frame, Code, Message))
	{
		ReportFailure(CommandId, Code, Message);
		return;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("frame"), static_cast<double>(Frame));
	ReportSuccess(CommandId, Result);
}

FString FZizevaCommandRouter::CurrentLevelPackageName()
{
	const UWorld* World = GEditor != nullptr ? GEditor->GetEditorWorldContext().World() : nullptr;
	return World != nullptr ? World->GetPackage()->GetName() : FString();
}

bool FZizevaCommandRouter::LoadLevelIfNeeded(const FString& Level, FString& OutCode, FString& OutMessage)
{
	if (Level.IsEmpty() || GEditor == nullptr || Level.Equals(CurrentLevelPackageName(), ESearchCase::IgnoreCase))
	{
		return true;
	}
	// Not a map that exists: nothing is loaded; the callers that must insist say so themselves.
	if (!IsExistingMap(Level))
	{
		return true;
	}
	if (!FEditorFileUtils::SaveDirtyPackages(/*bPromptUserToSave*/ true, /*bSaveMapPackages*/ true, /*bSaveContentPackages*/ false, /*bFastSave*/ false,
			/*bNotifyNoPackagesSaved*/ false, /*bCanBeDeclined*/ true))
	{
		OutCode = TEXT("CANCELLED");
		OutMessage = TEXT("The level change was cancelled in Unreal.");
		return false;
	}
	if (!FEditorFileUtils::LoadMap(Level, /*LoadAsTemplate*/ false, /*bShowProgress*/ true) || !CurrentLevelPackageName().Equals(Level, ESearchCase::IgnoreCase))
	{
		OutCode = TEXT("CANCELLED");
		OutMessage = FString::Printf(TEXT("Unreal did not open %s."), *FPackageName::GetShortName(Level));
		return false;
	}
	return true;
}

void FZizevaCommandRouter::HandleLevelOpen(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	const FString Level = LevelPackageName(ReadText(Args, TEXT("level")));
	if (Level.IsEmpty())
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("level is required."));
		return;
	}
	if (GEditor == nullptr)
	{
		ReportFailure(CommandId, TEXT("OPEN_FAILED"), TEXT("No editor."));
		return;
	}
	if (GEditor->IsPlaySessionInProgress())
	{
		ReportFailure(CommandId, TEXT("PIE_ACTIVE"), PieActiveMessage);
		return;
	}
	if (!IsExistingMap(Level))
	{
		ReportFailure(CommandId, TEXT("LEVEL_NOT_FOUND"), NoLevelText(Level) + TEXT("."));
		return;
	}
	FString Code;
	FString Message;
	if (!LoadLevelIfNeeded(Level, Code, Message))
	{
		ReportFailure(CommandId, Code, Message);
		return;
	}
	BringEditorToFront();
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("level"), CurrentLevelPackageName());
	ReportSuccess(CommandId, Result);
}

namespace
{
	/** The actor the path names among the objects in memory; null when there is none. */
	AActor* FindActorObject(const FString& Path)
	{
		AActor* Actor = Path.IsEmpty() ? nullptr : Cast<AActor>(StaticFindObject(AActor::StaticClass(), nullptr, *Path));
		return IsValid(Actor) ? Actor : nullptr;
	}

	UWorld* EditorWorld()
	{
		return GEditor != nullptr ? GEditor->GetEditorWorldContext().World() : nullptr;
	}

	/**
	 * Finds actors by path for many paths at once: as FindActorByPath, with the editor world's actors gathered
	 * once by path name (ignoring case) on the first path that needs them, so every path costs the same.
	 */
	class FActorPathIndex
	{
	public:
		AActor* Find(const FString& Path)
		{
			if (AActor* Actor = FindActorObject(Path))
			{
				return Actor;
			}
			if (Path.IsEmpty())
			{
				return nullptr;
			}
			if (!bGathered)
			{
				Gather();
			}
			AActor* const* Found = ByPath.Find(Path);
			return Found != nullptr ? *Found : nullptr;
		}

	private:
		void Gather()
		{
			bGathered = true;
			if (UWorld* World = EditorWorld())
			{
				for (TActorIterator<AActor> It(World); It; ++It)
				{
					// The first actor of a path in the world's order, as a search through the world finds it.
					if (IsValid(*It))
					{
						ByPath.FindOrAdd(It->GetPathName(), *It);
					}
				}
			}
		}

		TMap<FString, AActor*> ByPath;
		bool bGathered = false;
	};
}

AActor* FZizevaCommandRouter::FindActorByPath(const FString& Path)
{
	if (AActor* Actor = FindActorObject(Path))
	{
		return Actor;
	}
	UWorld* World = Path.IsEmpty() ? nullptr : EditorWorld();
	if (World == nullptr)
	{
		return nullptr;
	}
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		if (IsValid(*It) && It->GetPathName().Equals(Path, ESearchCase::IgnoreCase))
		{
			return *It;
		}
	}
	return nullptr;
}

void FZizevaCommandRouter::HandleActorSelect(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	const TArray<FString> Paths = ReadActorPaths(Args);
	if (Paths.IsEmpty())
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("path is required."));
		return;
	}
	if (GEditor == nullptr || GEditor->GetEditorWorldContext().World() == nullptr)
	{
		ReportFailure(CommandId, TEXT("ACTOR_NOT_FOUND"), TEXT("No editor world."));
		return;
	}
	if (GEditor->IsPlaySessionInProgress())
	{
		ReportFailure(CommandId, TEXT("PIE_ACTIVE"), PieActiveMessage);
		return;
	}

	// One pass over the paths, each looked up at a constant cost, however many were sent.
	TArray<AActor*> Found;
	auto Resolve = [&Paths, &Found]()
	{
		Found.Reset();
		FActorPathIndex Actors;
		TSet<AActor*> Seen;
		for (const FString& Path : Paths)
		{
			AActor* Actor = Actors.Find(Path);
			if (Actor != nullptr && !Seen.Contains(Actor))
			{
				Seen.Add(Actor);
				Found.Add(Actor);
			}
		}
	};

	const FString Level = LevelPackageName(ReadText(Args, TEXT("level")));
	const bool bOtherLevel = !Level.IsEmpty() && !Level.Equals(CurrentLevelPackageName(), ESearchCase::IgnoreCase);
	if (!bOtherLevel)
	{
		Resolve();
	}
	if (Found.IsEmpty() || bOtherLevel)
	{
		const FString ToLoad = !Level.IsEmpty() ? Level : FPackageName::ObjectPathToPackageName(Paths[0]);
		FString Code;
		FString Message;
		if (!LoadLevelIfNeeded(ToLoad, Code, Message))
		{
			ReportFailure(CommandId, Code, Message);
			return;
		}
		Resolve();
		if (Found.IsEmpty())
		{
			ReportFailure(CommandId, TEXT("ACTOR_NOT_FOUND"),
				FString::Printf(TEXT("No actor at '%s' in the open level. A World Partition actor needs its region loaded."), *Echo(Paths[0])));
			return;
		}
	}

	GEditor->SelectNone(/*bNoteSelectionChange*/ false, /*bDeselectBSPSurfs*/ true, /*WarnAboutManyActors*/ false);
	for (int32 Index = 0; Index < Found.Num(); ++Index)
	{
		GEditor->SelectActor(Found[Index], /*bInSelected*/ true, /*bNotify*/ Index == Found.Num() - 1, /*bSelectEvenIfHidden*/ true, /*bForceRefresh*/ false);
	}
	bool bFocus = false;
	if (Args.IsValid())
	{
		Args->TryGetBoolField(TEXT("focus"), bFocus);
	}
	if (bFocus)
	{
		GEditor->MoveViewportCamerasToActor(Found, /*bActiveViewportOnly*/ false);
	}
	BringEditorToFront();

	TArray<TSharedPtr<FJsonValue>> FoundPaths;
	// Path names compare and hash ignoring case in the set.
	TSet<FString> FoundPathNames;
	for (const AActor* Actor : Found)
	{
		const FString PathName = Actor->GetPathName();
		FoundPaths.Add(MakeShared<FJsonValueString>(PathName));
		FoundPathNames.Add(PathName);
	}
	TArray<TSharedPtr<FJsonValue>> MissingPaths;
	for (const FString& Path : Paths)
	{
		if (!FoundPathNames.Contains(Path))
		{
			MissingPaths.Add(MakeShared<FJsonValueString>(Path));
		}
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("path"), Found[0]->GetPathName());
	Result->SetStringField(TEXT("label"), Found[0]->GetActorLabel());
	Result->SetArrayField(TEXT("paths"), FoundPaths);
	Result->SetArrayField(TEXT("missing_paths"), MissingPaths);
	ReportSuccess(CommandId, Result);
}

void FZizevaCommandRouter::HandleViewportSetCamera(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	// Every number is checked before anything moves: the JSON library reads text and null as 0.
	double Location[3];
	if (!ReadVector3(Args.IsValid() ? Args->TryGetField(TEXT("location")) : nullptr, Location))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("location must be [x, y, z] in metres."));
		return;
	}
	const TSharedPtr<FJsonValue> RotationValue = PresentField(Args, TEXT("rotation"));
	double Rotation[3];
	if (RotationValue.IsValid() && !ReadVector3(RotationValue, Rotation))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("rotation must be [pitch, yaw, roll] in degrees."));
		return;
	}
	const TSharedPtr<FJsonValue> FovValue = PresentField(Args, TEXT("fov"));
	double Fov = 0.0;
	if (FovValue.IsValid() && (FovValue->Type != EJson::Number || !FovValue->TryGetNumber(Fov) || !FMath::IsFinite(Fov)))
	{
		ReportFailure(CommandId, TEXT("INVALID_ARGS"), TEXT("fov must be a number."));
		return;
	}

	FLevelEditorViewportClient* Client = FindPerspectiveViewport();
	if (Client == nullptr)
	{
		ReportFailure(CommandId, TEXT("NO_VIEWPORT"), TEXT("No perspective level viewport."));
		return;
	}
	Client->GetViewTransform().SetLocation(FVector(Location[0] * 100.0, Location[1] * 100.0, Location[2] * 100.0));
	if (RotationValue.IsValid())
	{
		Client->SetViewRotation(FRotator(Rotation[0], Rotation[1], Rotation[2]));
	}
	if (FovValue.IsValid() && Fov > 1.0 && Fov < 170.0)
	{
		Client->ViewFOV = static_cast<float>(Fov);
	}
	Client->Invalidate(/*bInvalidateChildViews*/ true, /*bInvalidateHitProxies*/ true);
	ReportSuccess(CommandId, nullptr);
}

void FZizevaCommandRouter::DeferToNextTick(TFunction<void()> Function)
{
	if (GEditor != nullptr)
	{
		GEditor->GetTimerManager()->SetTimerForNextTick(MoveTemp(Function));
		return;
	}
	Function();
}

void FZizevaCommandRouter::BringEditorToFront()
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	const TSharedPtr<SWindow> Root = FGlobalTabmanager::Get()->GetRootWindow();
	if (!Root.IsValid())
	{
		return;
	}
	if (Root->IsWindowMinimized())
	{
		Root->Restore();
	}
	Root->BringToFront(/*bForce*/ true);
	Root->HACK_ForceToFront();
}
