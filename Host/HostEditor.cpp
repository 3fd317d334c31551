#include "HostEditor.h"
#include "HostLog.h"

#include "CineCameraActor.h"
#include "CineCameraComponent.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "LevelEditorViewport.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Channels/MovieSceneDoubleChannel.h"
#include "Sections/MovieScene3DTransformSection.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "StandIn/StandInCineCameras.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "Tracks/MovieScene3DTransformTrack.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "UnrealClient.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/UnrealType.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaTrackEditor.h"

namespace
{
	TWeakObjectPtr<ULevelSequence> GSequence;
	TWeakObjectPtr<UMovieSceneZizevaTrack> GTrack;
	TWeakObjectPtr<UWorld> GWorld;
	TMap<FGuid, TWeakObjectPtr<ACineCameraActor>> GCameras;
	bool GStarted = false;
	/** The surface of the level viewport; it outlives the editor's viewport client. */
	FViewport GViewport;

	FFrameRate ToFrameRate(const ZizevaSpanMath::FZizevaRational& Rate)
	{
		return FFrameRate(int32(Rate.Numerator), int32(Rate.Denominator));
	}

	/** Boxes around the origin, where the cameras of the sample look, so that each camera sees its own picture.
	 *  No floor: the synthetic renderer draws a box as its screen rectangle at its nearest corner's depth, so a
	 *  floor under the cameras would cover everything. */
	void SpawnGeometry(UWorld* World)
	{
		struct FBox
		{
			const TCHAR* Label;
			FVector Location;
			FVector Extent;
		};
		const FBox Boxes[] = {
			{TEXT("Hero"), FVector(0, 0, 90), FVector(40, 40, 90)},
			{TEXT("Crate"), FVector(300, -150, 50), FVector(50, 50, 50)},
			{TEXT("Pillar"), FVector(-200, 400, 200), FVector(30, 30, 200)},
			{TEXT("Tree"), FVector(-300, -300, 150), FVector(40, 40, 150)},
			{TEXT("Wall"), FVector(800, 0, 200), FVector(20, 900, 200)},
		};
		for (const FBox& Box : Boxes)
		{
			FStandInWorlds::SpawnBox(World, Box.Label, Box.Location, Box.Extent);
		}
	}

	/** The marker's section as the asset on disk holds it: identity, name, note, span and keys. */
	void AddMarkerSection(UMovieSceneZizevaTrack& Track, const FHostMarker& Marker)
	{
		UMovieSceneZizevaSection* Section = CastChecked<UMovieSceneZizevaSection>(Track.CreateNewSection());
		Section->MarkerId = Marker.Id;
		Section->Name = Marker.Name;
		Section->Note = Marker.Note;
		Section->SetSpan(FFrameNumber(int32(Marker.Start)), FFrameNumber(int32(Marker.End)));
		// The file's keys are already checked against the track's rules (inside the span, sorted, one frame
		// each, exactly one still), so they are stored as they stand, ids included.
		Section->Keys.Reset();
		for (const FHostKey& Key : Marker.Keys)
		{
			FZizevaSectionKey& Stored = Section->Keys.AddDefaulted_GetRef();
			Stored.Id = Key.Id;
			Stored.Frame = FFrameNumber(int32(Key.Frame));
			Stored.bCover = Key.bStill;
		}
		Track.AddSection(*Section);
	}

	/** The marker's cine camera, bound to the sequence as a possessable; its binding's GUID. */
	FGuid AddCamera(ULevelSequence& Sequence, UWorld& World, const FHostSequence& File, const FHostMarker& Marker)
	{
		const FHostCamera& Camera = Marker.Camera;
		const FString Label = Camera.Name.IsEmpty() ? FString::Printf(TEXT("Cam_%s"), *Marker.Name) : Camera.Name;
		ACineCameraActor* Actor = FStandInCineCameras::Spawn(&World, Label, Camera.Start.Location, Camera.Start.Rotation, Camera.FocalLengthMm);
		UCineCameraComponent* Component = Actor->GetCineCameraComponent();
		FCameraLensSettings Lens = Component->GetLensSettings();
		Lens.MinFocalLength = FMath::Min(Lens.MinFocalLength, Camera.FocalLengthMm);
		Lens.MaxFocalLength = FMath::Max(Lens.MaxFocalLength, Camera.FocalLengthMm);
		Component->SetLensSettings(Lens);
		Component->SetCurrentFocalLength(Camera.FocalLengthMm);
		// The filmback has the file's sensor width and the still's aspect ratio.
		FCameraFilmbackSettings Filmback = Component->GetFilmback();
		Filmback.SensorWidth = Camera.SensorWidthMm;
		Filmback.SensorHeight = Camera.SensorWidthMm * float(File.StillHeight) / float(File.StillWidth);
		Filmback.SensorAspectRatio = Filmback.SensorWidth / Filmback.SensorHeight;
		Component->SetFilmback(Filmback);
		GCameras.Add(Marker.Id, Actor);
		return FStandInLevelSequences::BindPossessable(Sequence, *Actor, &World);
	}

	/** Moves the camera across the marker's span: its start pose on the span's first tick, its end pose on the
	 *  last one (where the capture takes the span's end camera), linearly in between. */
	void AddMove(UMovieScene& MovieScene, const FGuid& Camera, const FHostMarker& Marker)
	{
		UMovieScene3DTransformTrack* Track = MovieScene.AddTrack<UMovieScene3DTransformTrack>(Camera);
		UMovieScene3DTransformSection* Section = CastChecked<UMovieScene3DTransformSection>(Track->CreateNewSection());
		Section->SetRange(TRange<FFrameNumber>(FFrameNumber(int32(Marker.Start)), FFrameNumber(int32(Marker.End))));
		Track->AddSection(*Section);
		const TArrayView<FMovieSceneDoubleChannel* const> Channels = Section->GetChannelProxy().GetChannels<FMovieSceneDoubleChannel>();
		const auto Key = [&Channels](int64 Tick, const FHostCameraPose& Pose)
		{
			const FFrameNumber Frame{static_cast<int32>(Tick)};
			Channels[0]->AddLinearKey(Frame, Pose.Location.X);
			Channels[1]->AddLinearKey(Frame, Pose.Location.Y);
			Channels[2]->AddLinearKey(Frame, Pose.Location.Z);
			Channels[3]->AddLinearKey(Frame, Pose.Rotation.Roll);
			Channels[4]->AddLinearKey(Frame, Pose.Rotation.Pitch);
			Channels[5]->AddLinearKey(Frame, Pose.Rotation.Yaw);
		};
		Key(Marker.Start, Marker.Camera.Start);
		Key(Marker.End - 1, Marker.Camera.End);
	}

	/** Cuts the camera in over the marker's span. */
	void AddCut(UMovieScene& MovieScene, const FGuid& Camera, const FHostMarker& Marker)
	{
		UMovieSceneTrack* Track = MovieScene.GetCameraCutTrack();
		if (!Track)
		{
			Track = MovieScene.AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass());
		}
		UMovieSceneCameraCutSection* Cut = CastChecked<UMovieSceneCameraCutSection>(Track->CreateNewSection());
		Cut->SetRange(TRange<FFrameNumber>(FFrameNumber(int32(Marker.Start)), FFrameNumber(int32(Marker.End))));
		Cut->SetCameraBindingID(UE::MovieScene::FRelativeObjectBindingID(Camera));
		Track->AddSection(*Cut);
	}
}

void FHostEditor::Start(const FHostSequence& Sequence)
{
	FStandInEditor::Start();
	GStarted = true;
	// Without a level in the file, the sequence plays in the editor's untitled world.
	UWorld* World = Sequence.Level.IsEmpty() ? FStandInEditor::GetEditorWorld() : FStandInWorlds::CreateMap(Sequence.Level);
	SpawnGeometry(World);
	if (!Sequence.Level.IsEmpty())
	{
		FStandInPackages::SavePackage(World->GetOutermost());
		FStandInEditor::OpenMap(World);
	}
	GWorld = World;
	// Sequencer binds the sequence's cameras in this world.
	FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));

	// The level viewport a user would look through, looking at the middle of the level.
	GViewport.SetInitialSize(FIntPoint(Sequence.StillWidth, Sequence.StillHeight));
	FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
	Client->SetViewLocation(FVector(-700, -700, 450));
	Client->SetViewRotation(FRotator(-20, 45, 0));
	Client->Viewport = &GViewport;
}

bool FHostEditor::BuildSequence(const FHostSequence& Sequence, FString& OutError)
{
	const FSoftObjectPath Path(Sequence.Path);
	FGuid Guid;
	if (Path.GetLongPackageName().IsEmpty() || Path.GetAssetName().IsEmpty())
	{
		OutError = FString::Printf(TEXT("the sequence path %s is not an asset path"), *Sequence.Path);
		return false;
	}
	if (!FGuid::Parse(Sequence.Guid, Guid) || !Guid.IsValid())
	{
		OutError = FString::Printf(TEXT("the sequence GUID %s is not a GUID"), *Sequence.Guid);
		return false;
	}
	UWorld* World = GWorld.Get();
	if (!World)
	{
		OutError = TEXT("the editor has no level");
		return false;
	}
	ULevelSequence* Asset = FStandInLevelSequences::Create(Path.GetLongPackageName(), ToFrameRate(Sequence.TickResolution), ToFrameRate(Sequence.DisplayRate));
	UMovieScene* MovieScene = Asset->GetMovieScene();
	if (Sequence.GetEndFrame() > 0)
	{
		MovieScene->SetPlaybackRange(FFrameNumber(0), int32(Sequence.GetEndFrame()), false);
	}
	UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene);
	// The asset carries the sequence's GUID, as it does on disk once it was linked.
	if (FProperty* Property = UMovieSceneZizevaTrack::StaticClass()->FindPropertyByName(FName(TEXT("SequenceGuid"))))
	{
		*Property->ContainerPtrToValuePtr<FGuid>(Track) = Guid;
	}
	if (Track->GetSequenceGuid() != Guid)
	{
		OutError = TEXT("the marker track does not take the sequence GUID");
		return false;
	}
	GCameras.Reset();
	for (const FHostMarker& Marker : Sequence.Markers)
	{
		AddMarkerSection(*Track, Marker);
		if (Marker.bHasCamera)
		{
			const FGuid Camera = AddCamera(*Asset, *World, Sequence, Marker);
			AddMove(*MovieScene, Camera, Marker);
			AddCut(*MovieScene, Camera, Marker);
		}
	}
	// As it would be on disk, in the asset registry with its tags.
	FStandInPackages::SavePackage(Asset->GetOutermost());
	GSequence = Asset;
	GTrack = Track;
	UE_LOG(LogZizevaHost, Log, TEXT("Built the %s"), *Describe());
	return true;
}

bool FHostEditor::OpenSequence(const FHostSequence& Sequence, FString& OutError)
{
	if (!GSequence.IsValid() && !BuildSequence(Sequence, OutError))
	{
		return false;
	}
	if (!UZizevaEditorLibrary::OpenSequence(GSequence.Get()))
	{
		OutError = FString::Printf(TEXT("Zizeva does not follow %s once it is open (see the log)"), *Sequence.Path);
		return false;
	}
	return true;
}

ULevelSequence* FHostEditor::GetSequence()
{
	return GSequence.Get();
}

UMovieSceneZizevaTrack* FHostEditor::GetTrack()
{
	return GTrack.Get();
}

UWorld* FHostEditor::GetWorld()
{
	return GWorld.Get();
}

FString FHostEditor::Describe()
{
	const ULevelSequence* Asset = GSequence.Get();
	const UMovieSceneZizevaTrack* Track = GTrack.Get();
	if (!Asset || !Track)
	{
		return TEXT("no level sequence");
	}
	const TArray<UMovieSceneZizevaSection*> Markers = Track->GetMarkerSections();
	int32 Keys = 0;
	for (const UMovieSceneZizevaSection* Marker : Markers)
	{
		Keys += Marker->Keys.Num();
	}
	return FString::Printf(TEXT("level sequence %s: %d markers, %d keys, %d cameras cut in by the camera-cut track"), *Asset->GetPathName(), Markers.Num(), Keys, GCameras.Num());
}

ACineCameraActor* FHostEditor::FindCamera(const FGuid& MarkerId)
{
	const TWeakObjectPtr<ACineCameraActor>* Found = GCameras.Find(MarkerId);
	return Found ? Found->Get() : nullptr;
}

void FHostEditor::Stop()
{
	if (!GStarted)
	{
		return;
	}
	FStandInSequencer::CloseAll();
	FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>());
	GSequence.Reset();
	GTrack.Reset();
	GWorld.Reset();
	GCameras.Reset();
	FStandInEditor::Stop();
	GStarted = false;
}
