/*
 * Converts the markers of a loaded sequence once, at construction, into the form sync reads, and
 * answers later queries from that copy or from the shared sequence itself. Synced-key reports
 * change only the converted copy, so the next marker query carries them while the sequence stays
 * untouched.
 */
#include "HostMarkerSource.h"

#include "ZizevaCameraMath.h"

FHostMarkerSource::FHostMarkerSource(TSharedRef<const FHostSequence> InSequence)
	: Sequence(MoveTemp(InSequence))
{
	Markers.Reserve(Sequence->Markers.Num());
	for (const FHostMarker& Source : Sequence->Markers)
	{
		// Ids may repeat: for ids A, B, A the map holds A at 0 and B at 1. The third marker is
		// still served, but reports for A reach only the first.
		if (!MarkerIndexById.Contains(Source.Id))
		{
			// Must run before the Add below, while Num() is still the index this marker will get.
			// Markers is never resized or reordered afterwards, so stored indexes stay valid.
			MarkerIndexById.Add(Source.Id, Markers.Num());
		}
		Markers.Add(ToMarker(Source));
	}
}

FZizevaMarker FHostMarkerSource::ToMarker(const FHostMarker& Source)
{
	FZizevaMarker Marker;
	Marker.Id = Source.Id;
	Marker.Frame = Source.Start;
	Marker.EndFrame = Source.End;
	Marker.Name = Source.Name;
	Marker.Note = Source.Note;
	for (const FHostKey& SourceKey : Source.Keys)
	{
		FZizevaMarkerKey& Key = Marker.Keys.AddDefaulted_GetRef();
		Key.Id = SourceKey.Id;
		Key.Frame = SourceKey.Frame;
		Key.bCover = SourceKey.bStill;
	}
	if (Source.bHasCamera)
	{
		// The lens of the span's camera, and how it moves from the first frame of the span to the last.
		const ZizevaCameraMath::FZizevaCameraDelta Delta = ZizevaCameraMath::ComputeDelta(
			Source.Camera.Start.Location, Source.Camera.Start.Rotation, Source.Camera.End.Location, Source.Camera.End.Rotation);
		Marker.bHasCameraHint = true;
		Marker.CameraHint.FocalLengthMm = Source.Camera.FocalLengthMm;
		Marker.CameraHint.SensorWidthMm = Source.Camera.SensorWidthMm;
		Marker.CameraHint.Motion = ZizevaCameraMath::MotionFor(Delta);
		Marker.CameraHint.TranslationM = Delta.TranslationM;
		Marker.CameraHint.RotationDeg = Delta.RotationDeg;
		Marker.CameraHint.DollyM = Delta.DollyM;
		Marker.CameraHint.TruckM = Delta.TruckM;
		Marker.CameraHint.CraneM = Delta.CraneM;
		Marker.CameraHint.PanDeg = Delta.PanDeg;
		Marker.CameraHint.TiltDeg = Delta.TiltDeg;
		Marker.CameraHint.RollDeg = Delta.RollDeg;
	}
	return Marker;
}

bool FHostMarkerSource::GetMarkers(TArray<FZizevaMarker>& OutMarkers)
{
	// The caller gets a copy, so reports applied later show only in a new call.
	OutMarkers = Markers;
	return true;
}

int64 FHostMarkerSource::GetEndFrame()
{
	return Sequence->GetEndFrame();
}

ZizevaSpanMath::FZizevaRational FHostMarkerSource::GetTickResolution()
{
	return Sequence->TickResolution;
}

ZizevaSpanMath::FZizevaRational FHostMarkerSource::GetDisplayRate()
{
	return Sequence->DisplayRate;
}

FString FHostMarkerSource::GetSequencePath()
{
	return Sequence->Path;
}

FString FHostMarkerSource::GetSequenceGuid()
{
	return Sequence->Guid;
}

FString FHostMarkerSource::GetLevel() const
{
	return Sequence->Level;
}

void FHostMarkerSource::ApplySyncedKey(const FZizevaSyncedKey& Report)
{
	const int32* Index = MarkerIndexById.Find(Report.MarkerId);
	if (Index == nullptr)
	{
		return;
	}
	// No early exit: keys sharing an id and frame are all updated.
	for (FZizevaMarkerKey& Key : Markers[*Index].Keys)
	{
		if (Key.Id == Report.KeyId && Key.Frame == Report.Frame)
		{
			Key.SyncedFrame = Report.Frame;
			Key.SyncedPasses = Report.Passes;
		}
	}
}
