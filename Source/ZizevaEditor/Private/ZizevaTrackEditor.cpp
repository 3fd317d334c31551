#include "ZizevaTrackEditor.h"

#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ZizevaCameraMath.h"
#include "ZizevaTrackTime.h"

namespace
{
	FZizevaMarker MarkerOf(const UMovieSceneZizevaSection& Section)
	{
		FZizevaMarker Marker;
		Marker.Id = Section.MarkerId;
		Marker.Frame = Section.GetMarkerFrame().Value;
		Marker.EndFrame = Section.GetSpanEnd().Value;
		Marker.Name = Section.Name;
		Marker.Note = Section.Note;
		if (Section.bHasCameraHint)
		{
			Marker.bHasCameraHint = true;
			Marker.CameraHint.FocalLengthMm = Section.CameraFocalLengthMM;
			Marker.CameraHint.SensorWidthMm = Section.CameraSensorWidthMM;
			if (Section.bHasCameraEnd)
			{
				const ZizevaCameraMath::FZizevaCameraDelta Delta = ZizevaCameraMath::ComputeDelta(
					Section.CameraLocation, Section.CameraRotation, Section.CameraEndLocation, Section.CameraEndRotation);
				Marker.CameraHint.DollyM = Delta.DollyM;
				Marker.CameraHint.TruckM = Delta.TruckM;
				Marker.CameraHint.CraneM = Delta.CraneM;
				Marker.CameraHint.PanDeg = Delta.PanDeg;
				Marker.CameraHint.TiltDeg = Delta.TiltDeg;
				Marker.CameraHint.RollDeg = Delta.RollDeg;
				Marker.CameraHint.TranslationM = Delta.TranslationM;
				Marker.CameraHint.RotationDeg = Delta.RotationDeg;
				Marker.CameraHint.Motion = ZizevaCameraMath::MotionFor(Delta);
			}
			else
			{
				Marker.CameraHint.Motion = TEXT("static");
			}
		}
		Marker.Keys.Reserve(Section.Keys.Num());
		for (const FZizevaSectionKey& SectionKey : Section.Keys)
		{
			FZizevaMarkerKey& Key = Marker.Keys.AddDefaulted_GetRef();
			Key.Id = SectionKey.Id;
			Key.Frame = SectionKey.Frame.Value;
			Key.bCover = SectionKey.bCover;
			Key.SyncedFrame = SectionKey.SyncedFrame.Value;
			Key.SyncedPasses = SectionKey.SyncedPasses;
		}
		return Marker;
	}
}

bool ZizevaTrackEditor::SnapshotMarkers(const UMovieScene* MovieScene, FZizevaMarkerSnapshot& OutSnapshot)
{
	const UMovieSceneZizevaTrack* Track = FindZizevaTrack(MovieScene);
	if (!Track)
	{
		return false;
	}
	const ZizevaTrack::FTimeBase TimeBase = ZizevaTrack::TimeBaseOf(MovieScene);
	OutSnapshot.TickResolution = TimeBase.TickResolution;
	OutSnapshot.DisplayRate = TimeBase.DisplayRate;
	const TArray<UMovieSceneZizevaSection*> Sections = GetMarkerSections(Track);
	// Legacy end sections count here, though they make no marker.
	OutSnapshot.EndFrame = GetTrackEndFrame(Track);
	OutSnapshot.Markers.Reserve(OutSnapshot.Markers.Num() + Sections.Num());
	for (const UMovieSceneZizevaSection* Section : Sections)
	{
		if (!Section->bIsEndMarker)
		{
			OutSnapshot.Markers.Add(MarkerOf(*Section));
		}
	}
	return true;
}

UMovieSceneZizevaTrack* ZizevaTrackEditor::FindZizevaTrack(const UMovieScene* MovieScene)
{
	if (!MovieScene)
	{
		return nullptr;
	}
	for (UMovieSceneTrack* Track : MovieScene->GetTracks())
	{
		if (IsZizevaTrack(Track))
		{
			return CastChecked<UMovieSceneZizevaTrack>(Track);
		}
	}
	return nullptr;
}

UMovieSceneZizevaTrack* ZizevaTrackEditor::FindOrAddZizevaTrack(UMovieScene* MovieScene)
{
	if (!MovieScene)
	{
		return nullptr;
	}
	if (UMovieSceneZizevaTrack* Existing = FindZizevaTrack(MovieScene))
	{
		return Existing;
	}
	MovieScene->Modify();
	UMovieSceneZizevaTrack* Track = Cast<UMovieSceneZizevaTrack>(MovieScene->AddTrack(UMovieSceneZizevaTrack::StaticClass()));
	if (!Track)
	{
		return nullptr;
	}
	Track->EnsureSequenceGuid();
	return Track;
}

bool ZizevaTrackEditor::IsZizevaTrack(const UMovieSceneTrack* Track)
{
	return Track && Track->IsA<UMovieSceneZizevaTrack>();
}

TArray<UMovieSceneZizevaSection*> ZizevaTrackEditor::GetMarkerSections(const UMovieSceneZizevaTrack* Track)
{
	return Track ? Track->GetMarkerSections() : TArray<UMovieSceneZizevaSection*>();
}

int64 ZizevaTrackEditor::GetTrackEndFrame(const UMovieSceneZizevaTrack* Track)
{
	int64 EndFrame = 0;
	for (const UMovieSceneZizevaSection* Section : GetMarkerSections(Track))
	{
		EndFrame = FMath::Max<int64>(EndFrame, Section->GetSpanEnd().Value);
	}
	return EndFrame;
}
