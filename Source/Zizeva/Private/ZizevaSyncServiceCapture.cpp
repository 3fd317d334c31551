// The capture side of a sync attempt: which stills and keys get a capture job and which earlier captures are
// reused, the holds of refined scenes, exact stills from the clip render, the frame capture requests and their
// answers, the watchdog over captures and upload calls that never answer, and the image probes.
#include "ZizevaSyncService.h"

#include "HAL/PlatformTime.h"
#include "HAL/UnrealMemory.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "ZizevaLink.h"

namespace ZizevaSyncCapture
{
	const TCHAR* const Beauty = TEXT("beauty");

	FString GuidText(const FGuid& Id)
	{
		return Id.ToString(EGuidFormats::DigitsWithHyphens);
	}

	bool HasBeauty(const TMap<FString, FString>& Passes)
	{
		return Passes.Contains(Beauty);
	}

	// Reads big-endian, the byte order of PNG and JPEG headers: 00 00 07 80 gives 1920. There is
	// no bounds check, so the caller must know that At + 3 lies inside the view.
	uint32 Read32(TArrayView<const uint8> Bytes, int32 At)
	{
		return (uint32(Bytes[At]) << 24) | (uint32(Bytes[At + 1]) << 16) | (uint32(Bytes[At + 2]) << 8) | uint32(Bytes[At + 3]);
	}

	uint32 Read16(TArrayView<const uint8> Bytes, int32 At)
	{
		return (uint32(Bytes[At]) << 8) | uint32(Bytes[At + 1]);
	}

	bool IsJpeg(TArrayView<const uint8> Bytes)
	{
		return Bytes.Num() >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
	}

	// Gives both dimensions or neither. A PNG field with its top bit set, such as 0x80000000,
	// turns negative in the cast and so ends as (0, 0), not as a huge size.
	FIntPoint SizeOrZero(int64 Width, int64 Height)
	{
		const int32 W = static_cast<int32>(static_cast<uint32>(Width));
		const int32 H = static_cast<int32>(static_cast<uint32>(Height));
		return (W >= 1 && H >= 1) ? FIntPoint(W, H) : FIntPoint(0, 0);
	}
}

// ---------------------------------------------------------------------------------------------------------
// Image probes
// ---------------------------------------------------------------------------------------------------------

FZizevaImageType FZizevaSyncService::ImageType(TArrayView<const uint8> Bytes)
{
	FZizevaImageType Type;
	if (ZizevaSyncCapture::IsJpeg(Bytes))
	{
		Type.MimeType = TEXT("image/jpeg");
		Type.Extension = TEXT("jpg");
	}
	else
	{
		// Whatever does not start like a JPEG is labelled PNG, an empty buffer included; the PNG
		// signature is not tested here.
		Type.MimeType = TEXT("image/png");
		Type.Extension = TEXT("png");
	}
	return Type;
}

// Takes the size from the header bytes without decoding the picture. (0, 0) means that no size was
// found, and SetExactStill refuses such bytes.
FIntPoint FZizevaSyncService::ImageSize(TArrayView<const uint8> Bytes)
{
	using namespace ZizevaSyncCapture;
	static const uint8 Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
	static const uint8 Header[4] = {'I', 'H', 'D', 'R'};
	const int32 Length = Bytes.Num();
	// The signature fills bytes 0-7, the chunk length 8-11, the chunk type 12-15, the width 16-19
	// and the height 20-23, so at least 24 bytes are needed. The length test must come first, as
	// it guards both compares and both reads.
	if (Length > 23 && FMemory::Memcmp(Bytes.GetData(), Signature, 8) == 0 && FMemory::Memcmp(Bytes.GetData() + 12, Header, 4) == 0)
	{
		return SizeOrZero(Read32(Bytes, 16), Read32(Bytes, 20));
	}
	if (!IsJpeg(Bytes))
	{
		return FIntPoint(0, 0);
	}
	// Starts behind the two-byte start marker. At is 64 bits wide, so adding segment lengths
	// cannot overflow it.
	int64 At = 2;
	// Each round reads up to four bytes: 0xFF, the marker and its two-byte length.
	while (At + 4 <= Length)
	{
		if (Bytes[At] != 0xFF)
		{
			break;
		}
		const uint8 Marker = Bytes[At + 1];
		if (Marker == 0xFF)
		{
			// Extra 0xFF bytes may pad the space before a marker. Moving by one byte lets the
			// second 0xFF count as the start of the marker.
			At += 1;
			continue;
		}
		if (Marker == 0x01 || (Marker >= 0xD0 && Marker <= 0xD7))
		{
			// These markers stand alone and carry no length field, so the bytes behind them must
			// not be read as one.
			At += 2;
			continue;
		}
		if (Marker == 0xD9 || Marker == 0xDA)
		{
			// At the end of the image or the start of the scan data there is no frame header left
			// to find.
			break;
		}
		const uint32 SegmentLength = Read16(Bytes, static_cast<int32>(At + 2));
		// Markers C0 to CF are frame headers that hold the size, except C4, C8 and CC, which share
		// the range but have another meaning.
		if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC)
		{
			// Behind the length at At + 2 come one precision byte, the height at At + 5 and the
			// width at At + 7. The last byte read is At + 8, hence At + 9 <= Length. Height is
			// stored before width, so the two reads are swapped for SizeOrZero.
			if (SegmentLength >= 7 && At + 9 <= Length)
			{
				return SizeOrZero(Read16(Bytes, static_cast<int32>(At + 7)), Read16(Bytes, static_cast<int32>(At + 5)));
			}
			break;
		}
		// The length counts its own two bytes, so a smaller value is malformed and the next marker
		// cannot be located.
		if (SegmentLength < 2)
		{
			break;
		}
		// Adds the two marker bytes to the length: a segment at 2 with length 16 puts the next
		// marker at 20.
		At += 2 + SegmentLength;
	}
	return FIntPoint(0, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Exact stills
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::SetExactStill(const FGuid& MarkerId, const FGuid& KeyId, int64 Frame, TArray<uint8> Bytes, const FString& ContentHash)
{
	// Must be measured before Bytes is moved into the entry below.
	const FIntPoint Size = ImageSize(Bytes);
	if (!MarkerId.IsValid() || Size.X < 1 || Size.Y < 1)
	{
		return;
	}
	// A key's still is filed under the key's id and the marker's own still under the marker id. A
	// later still for the same id overwrites the earlier one.
	FExactStill& Still = ExactStills.FindOrAdd(KeyId.IsValid() ? KeyId : MarkerId);
	Still.MarkerId = MarkerId;
	Still.Frame = Frame;
	Still.Bytes = MoveTemp(Bytes);
	Still.ContentHash = ContentHash;
	Still.Size = Size;
	if (!KeyId.IsValid())
	{
		// Without the old records the next plan neither takes the marker's still as done nor
		// carries the older upload in place of the exact one.
		CapturedFrames.Remove(MarkerId);
		UploadedStills.Remove(MarkerId);
	}
}

// Registers the waiting exact still of Id under the job index and returns true, or returns false
// when there is none that fits. On true the caller must still check that the job can run, and
// remove the ExactJobs entry if it cannot.
bool FZizevaSyncService::PlanExactJob(const TSharedRef<FAttempt>& Attempt, int32 Job, const FGuid& Id, const FGuid& MarkerId, int64 Frame,
	const FCachedKey* LastDelivered)
{
	const FExactStill* Still = ExactStills.Find(Id);
	if (Still == nullptr)
	{
		return false;
	}
	// The still was rendered for one marker and frame. If it was made for frame 40 and the key now
	// sits at 42, it shows the wrong picture and is discarded for good.
	if (Still->MarkerId != MarkerId || Still->Frame != Frame)
	{
		UE_LOG(LogZizevaSync, Log, TEXT("exact frame for %s dropped: the still moved since the clip render"), *ZizevaSyncCapture::GuidText(Id));
		ExactStills.Remove(Id);
		return false;
	}
	FExactJob& Exact = Attempt->ExactJobs.Add(Job);
	Exact.Id = Id;
	Exact.MarkerId = Still->MarkerId;
	Exact.Frame = Still->Frame;
	Exact.Bytes = Still->Bytes;
	Exact.ContentHash = Still->ContentHash;
	Exact.Size = Still->Size;
	// An earlier capture can lend its content hash and facts only if it shows the same marker and
	// frame at the same pixel size. With a 1920x1080 exact still and a 1280x720 earlier capture
	// the flag stays false, and StartCaptures has to get the hash and facts from another capture.
	Exact.bHasCapture = LastDelivered != nullptr && LastDelivered->MarkerId == MarkerId && LastDelivered->Frame == Frame
		&& !LastDelivered->Capture.ContentHash.IsEmpty() && LastDelivered->Capture.StillSize == Still->Size;
	if (Exact.bHasCapture)
	{
		Exact.Capture = LastDelivered->Capture;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------------------
// Holds of refined scenes
// ---------------------------------------------------------------------------------------------------------

bool FZizevaSyncService::KeyCapturedAtFrame(const FZizevaMarker& Marker, const FZizevaMarkerKey& Key) const
{
	// Three records can prove a picture at the key's present frame: the key cache, the synced
	// fields on the key itself, and the last delivered capture. One match is enough.
	if (const FCachedKey* Cached = KeyCache.Find(Key.Id))
	{
		if (Cached->MarkerId == Marker.Id && Cached->Frame == Key.Frame)
		{
			return true;
		}
	}
	// The frame number alone proves nothing; the synced passes must also contain the beauty
	// picture.
	if (Key.SyncedFrame == Key.Frame && ZizevaSyncCapture::HasBeauty(Key.SyncedPasses))
	{
		return true;
	}
	const FCachedKey* Delivered = DeliveredCaptures.Find(Key.Id);
	return Delivered != nullptr && Delivered->Frame == Key.Frame;
}

// True when a refined marker's present still key already has a picture at its frame, so a changed
// still frame calls for no new capture. A forced still or a waiting exact still rules this out,
// because both ask for a new picture.
bool FZizevaSyncService::KeepsStillKeyCapture(const FZizevaMarker& Marker) const
{
	const FZizevaMarkerKey* Still = Marker.StillKey();
	if (Still == nullptr || !Link.IsValid() || !Link->IsLinked() || !Link->IsRefined(Marker.Id))
	{
		return false;
	}
	if (ForcedStills.Contains(Marker.Id) || ExactStills.Contains(Marker.Id))
	{
		return false;
	}
	return KeyCapturedAtFrame(Marker, *Still);
}

// True when a refined scene has a recorded still that no longer matches the marker. PlanCaptures
// then leaves the still alone until it is forced or an exact still arrives. Without a recorded
// capture nothing is held, so a first still can go through.
bool FZizevaSyncService::HoldsStill(const FZizevaMarker& Marker) const
{
	if (!Link.IsValid() || !Link->IsLinked() || !Link->IsRefined(Marker.Id) || ForcedStills.Contains(Marker.Id) || ExactStills.Contains(Marker.Id))
	{
		return false;
	}
	const FCapturedFrame* Frames = CapturedFrames.Find(Marker.Id);
	if (Frames == nullptr)
	{
		return false;
	}
	if (Frames->StillFrame != Marker.StillFrame() && !KeepsStillKeyCapture(Marker))
	{
		return true;
	}
	// A recorded end of 0 means unknown and never counts as a change. If the marker now ends at
	// 120, a recorded 96 holds the still and a recorded 0 does not.
	return Frames->EndFrame != 0 && Frames->EndFrame != Marker.EndFrame;
}

bool FZizevaSyncService::HoldsKey(const FZizevaMarker& Marker, const FZizevaMarkerKey& Key) const
{
	if (!Link.IsValid() || !Link->IsLinked() || !Link->IsRefined(Marker.Id) || ForcedKeys.Contains(Key.Id) || ExactStills.Contains(Key.Id))
	{
		return false;
	}
	// Only a key that had a picture before can be held; one without any still gets its first
	// capture.
	if (!ZizevaSyncCapture::HasBeauty(Key.SyncedPasses) && !DeliveredCaptures.Contains(Key.Id))
	{
		return false;
	}
	return !KeyCapturedAtFrame(Marker, Key);
}

// Updates Held only for the markers passed in; entries of other markers stay as they are.
void FZizevaSyncService::RefreshHeld(const TArray<FZizevaMarker>& Markers)
{
	for (const FZizevaMarker& Marker : Markers)
	{
		bool bHeld = HoldsStill(Marker);
		const FZizevaMarkerKey* Still = Marker.StillKey();
		for (int32 KeyIndex = 0; !bHeld && KeyIndex < Marker.Keys.Num(); ++KeyIndex)
		{
			const FZizevaMarkerKey& Key = Marker.Keys[KeyIndex];
			// The still key is recognised by its address inside Marker.Keys, so Key must stay a
			// reference; a copy would never equal Still. HoldsStill has already covered that key.
			bHeld = &Key != Still && HoldsKey(Marker, Key);
		}
		if (bHeld)
		{
			Held.Add(Marker.Id);
		}
		else
		{
			Held.Remove(Marker.Id);
		}
	}
}

// Fills CapturedFrames from the link's bindings, so that stills already stored are not planned
// again. Records already present win over the bindings.
void FZizevaSyncService::SeedCapturedFrames()
{
	if (!Link.IsValid())
	{
		return;
	}
	TMap<FGuid, int64> StillKeyFrames;
	TArray<FZizevaMarker> Markers;
	// If the source gives no markers the map stays empty, and the binding's marker frame is used
	// below.
	if (MarkerSource.IsValid() && MarkerSource->GetMarkers(Markers))
	{
		for (const FZizevaMarker& Marker : Markers)
		{
			const FZizevaMarkerKey* Still = Marker.StillKey();
			if (Still != nullptr && ZizevaSyncCapture::HasBeauty(Still->SyncedPasses))
			{
				StillKeyFrames.Add(Marker.Id, Still->SyncedFrame);
			}
		}
	}
	for (const TPair<FGuid, FZizevaMarkerBinding>& Pair : Link->GetBindings())
	{
		const FZizevaMarkerBinding& Binding = Pair.Value;
		// A forced still must stay without a record, since a seeded one could make PlanCaptures
		// skip the recapture.
		if (Binding.StillResourceId.IsEmpty() || ForcedStills.Contains(Pair.Key) || CapturedFrames.Contains(Pair.Key))
		{
			continue;
		}
		FCapturedFrame& Frames = CapturedFrames.Add(Pair.Key);
		const int64* StillKeyFrame = StillKeyFrames.Find(Pair.Key);
		// A still taken from a key shows the key's frame, not the marker's. For a marker at 100
		// whose still key was synced at 130, seeding 100 would make the unchanged still look
		// moved.
		Frames.StillFrame = StillKeyFrame ? *StillKeyFrame : Binding.MarkerFrame;
		// A next marker that does not lie after this one gives no usable end, so 0 is stored,
		// which the comparisons read as unknown.
		Frames.EndFrame = Binding.NextMarkerFrame > Binding.MarkerFrame ? Binding.NextMarkerFrame : 0;
	}
}

// ---------------------------------------------------------------------------------------------------------
// Planning
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::PlanCaptures(const TSharedRef<FAttempt>& Attempt, TArray<int32>& OutCaptureJobs)
{
	FAttempt& A = *Attempt;
	const bool bStoryboard = A.bStoryboard;
	const bool bCanCapture = static_cast<bool>(FrameCapture);

	// Every marker gets a job first, even if nothing is planned for it, so a still's job index
	// equals its marker index. With three markers the stills are jobs 0 to 2 and the first key job
	// is 3.
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		FJob Job;
		Job.MarkerIndex = Index;
		A.Jobs.Add(Job);
	}

	auto CaptureJob = [&A, &OutCaptureJobs](int32 Job)
	{
		A.Outstanding.Add(Job);
		OutCaptureJobs.Add(Job);
	};
	// A carried job reuses a finished capture, so it enters neither Outstanding nor the list of
	// jobs to capture.
	auto Carry = [&A](int32 Job, const FCapturedMarker& Capture)
	{
		A.Captured.Add(Job, Capture);
		A.Carried.Add(Job);
	};

	// Marker stills.
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = A.Markers[Index];
		const FZizevaMarkerKey* Still = Marker.StillKey();
		const int64 StillFrame = Marker.StillFrame();

		// A recapture of the still key is a recapture of the marker's still.
		if (Still != nullptr && ForcedKeys.Contains(Still->Id))
		{
			// The request moves from the key to the marker, because the still key has no key job
			// of its own. All records that could satisfy the still without a new picture are
			// cleared with it.
			ForcedKeys.Remove(Still->Id);
			CapturedFrames.Remove(Marker.Id);
			UploadedStills.Remove(Marker.Id);
			KeptCaptures.Remove(Marker.Id);
			ForcedStills.Add(Marker.Id);
			if (RecapturedByUser.Remove(Still->Id) > 0)
			{
				RecapturedByUser.Add(Marker.Id);
			}
		}

		auto SameFrames = [&Marker, StillFrame, bStoryboard](int64 HeldStill, int64 HeldEnd)
		{
			// A storyboard compares the still frame alone. For a marker with still 40 and end 90,
			// a held 40/0 matches in both modes, while a held 40/80 matches only in a storyboard.
			return HeldStill == StillFrame && (bStoryboard || HeldEnd == 0 || HeldEnd == Marker.EndFrame);
		};

		// A waiting exact still is always planned, also when an older send recorded the still's frames after
		// the exact still came.
		const bool bExactWaiting = ExactStills.Contains(Marker.Id);
		if (const FCapturedFrame* Frames = bExactWaiting ? nullptr : CapturedFrames.Find(Marker.Id))
		{
			if (SameFrames(Frames->StillFrame, Frames->EndFrame))
			{
				continue;
			}
		}
		if (HoldsStill(Marker))
		{
			continue;
		}
		const FCachedKey* Cached = nullptr;
		if (Still != nullptr && !ForcedStills.Contains(Marker.Id))
		{
			const FCachedKey* Entry = KeyCache.Find(Still->Id);
			// An entry counts only for the same marker and frame; a key that moved has no valid
			// cached picture.
			if (Entry != nullptr && Entry->MarkerId == Marker.Id && Entry->Frame == Still->Frame)
			{
				Cached = Entry;
			}
		}
		if (CapturedFrames.Contains(Marker.Id) && KeepsStillKeyCapture(Marker))
		{
			// The existing picture is still right, so only the record moves to the present frames.
			// The next plan then stops at the SameFrames check.
			FCapturedFrame& Frames = CapturedFrames.FindChecked(Marker.Id);
			Frames.StillFrame = StillFrame;
			Frames.EndFrame = Marker.EndFrame;
			continue;
		}

		A.Planned.Add(Index);
		if (RecapturedByUser.Contains(Marker.Id))
		{
			A.Recaptured.Add(Index);
		}

		// A forced still must not borrow from the capture it is meant to replace.
		const FCachedKey* LastDelivered = ForcedStills.Contains(Marker.Id) ? nullptr : DeliveredCaptures.Find(Marker.Id);
		if (PlanExactJob(Attempt, Index, Marker.Id, Marker.Id, StillFrame, LastDelivered))
		{
			// An exact still needs either an earlier capture to borrow from or a working frame
			// capture. With neither it leaves the plan, and the reuse steps below get their turn;
			// the still itself keeps waiting in ExactStills.
			if (A.ExactJobs.FindChecked(Index).bHasCapture || bCanCapture)
			{
				CaptureJob(Index);
				continue;
			}
			A.ExactJobs.Remove(Index);
		}
		if (const FUploadedStill* Uploaded = UploadedStills.Find(Marker.Id))
		{
			if (SameFrames(Uploaded->StillFrame, Uploaded->EndFrame))
			{
				Carry(Index, Uploaded->Capture);
				continue;
			}
		}
		if (Cached != nullptr)
		{
			Carry(Index, Cached->Capture);
			continue;
		}
		if (bCanCapture)
		{
			CaptureJob(Index);
			continue;
		}
		// Nothing can supply a picture, so the marker leaves the plan. Its entry stays in A.Jobs,
		// because removing it would shift the later job indices.
		A.Planned.Remove(Index);
		A.Recaptured.Remove(Index);
	}

	// What was captured of markers the sequence no longer has, and of keys their marker no longer has, is not kept.
	for (auto It = KeptCaptures.CreateIterator(); It; ++It)
	{
		const int32* Index = A.MarkerIndexById.Find(It->Value.MarkerId);
		// A still is kept under its marker's own id and a key capture under the key's id, so equal
		// ids mark a still.
		const bool bStill = It->Key == It->Value.MarkerId;
		if (Index == nullptr || (!bStill && !A.Markers[*Index].Keys.ContainsByPredicate([&It](const FZizevaMarkerKey& Key) { return Key.Id == It->Key; })))
		{
			It.RemoveCurrent();
		}
	}

	if (bStoryboard)
	{
		// A storyboard captures no keys. Returning here also leaves the ForcedAllKeys requests in
		// place for a later attempt that does.
		return;
	}

	// Keys other than the still key.
	TSet<FGuid> SnapshotMarkers;
	TSet<FGuid> SnapshotKeys;
	for (int32 Index = 0; Index < A.Markers.Num(); ++Index)
	{
		const FZizevaMarker& Marker = A.Markers[Index];
		SnapshotMarkers.Add(Marker.Id);
		const FZizevaMarkerKey* Still = Marker.StillKey();
		// The request for the whole marker is used up here and becomes one entry per key below, so
		// each key can then be tracked by itself.
		const bool bAllKeys = ForcedAllKeys.Remove(Marker.Id) > 0;
		const bool bAllKeysByUser = AllKeysByUser.Remove(Marker.Id) > 0;
		for (int32 KeyIndex = 0; KeyIndex < Marker.Keys.Num(); ++KeyIndex)
		{
			const FZizevaMarkerKey& Key = Marker.Keys[KeyIndex];
			SnapshotKeys.Add(Key.Id);
			if (&Key == Still)
			{
				continue;
			}
			if (bAllKeys)
			{
				ForcedKeys.Add(Key.Id, Marker.Id);
			}
			if (bAllKeysByUser)
			{
				RecapturedByUser.Add(Key.Id);
			}
			// Has to follow the ForcedKeys update above, because a forced key is never held.
			if (HoldsKey(Marker, Key))
			{
				continue;
			}
			const bool bForced = ForcedKeys.Contains(Key.Id);
			const bool bByUser = RecapturedByUser.Contains(Key.Id);

			auto AddJob = [&A, Index, KeyIndex]()
			{
				FJob Job;
				Job.MarkerIndex = Index;
				Job.KeyIndex = KeyIndex;
				const int32 JobIndex = A.Jobs.Add(Job);
				A.Planned.Add(JobIndex);
				return JobIndex;
			};

			if (ExactStills.Contains(Key.Id))
			{
				// The exact job is registered before its job exists, under the index that AddJob
				// will hand out next. Nothing may be added to A.Jobs in between, or the exact
				// still would belong to another job.
				const int32 JobIndex = A.Jobs.Num();
				if (PlanExactJob(Attempt, JobIndex, Key.Id, Marker.Id, Key.Frame, bForced ? nullptr : DeliveredCaptures.Find(Key.Id)))
				{
					if (A.ExactJobs.FindChecked(JobIndex).bHasCapture || bCanCapture)
					{
						AddJob();
						if (bByUser)
						{
							A.Recaptured.Add(JobIndex);
						}
						CaptureJob(JobIndex);
						continue;
					}
					A.ExactJobs.Remove(JobIndex);
				}
			}

			const FCachedKey* Cached = bForced ? nullptr : KeyCache.Find(Key.Id);
			const bool bValidCache = Cached != nullptr && Cached->MarkerId == Marker.Id && Cached->Frame == Key.Frame;
			// With no valid cache entry, the key's own synced fields can still show that the scene
			// has the picture: synced at 75 with a beauty pass and still at 75 means no capture. A
			// forced key ignores this.
			const bool bStored = !bForced && !bValidCache && Key.SyncedFrame == Key.Frame && ZizevaSyncCapture::HasBeauty(Key.SyncedPasses);
			if (bValidCache)
			{
				// The capture is current; only facts the scene does not hold yet are sent again.
				if (Cached->Capture.Facts.IsValid() && !FactsHeld(*Cached, Marker.Id))
				{
					const FCapturedMarker Capture = Cached->Capture;
					Carry(AddJob(), Capture);
				}
			}
			else if (!bStored && bCanCapture)
			{
				const int32 JobIndex = AddJob();
				if (bByUser)
				{
					A.Recaptured.Add(JobIndex);
				}
				CaptureJob(JobIndex);
			}
		}
	}

	// Drops cache entries of keys that are gone from a marker in this snapshot. Entries of markers
	// outside the snapshot are left alone.
	for (auto It = KeyCache.CreateIterator(); It; ++It)
	{
		if (SnapshotMarkers.Contains(It->Value.MarkerId) && !SnapshotKeys.Contains(It->Key))
		{
			It.RemoveCurrent();
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// Captures and their answers
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::StartCaptures(const TSharedRef<FAttempt>& Attempt)
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaSync_StartCaptures);
	FAttempt& A = *Attempt;
	// Captures start once per attempt; further calls return here.
	if (A.bCapturesStarted || A.Capturing.Num() == 0 || !IsCurrent(Attempt))
	{
		return;
	}
	A.bCapturesStarted = true;
	A.CaptureStartedAt = FPlatformTime::Seconds();
	NoteWork();
	// Works on a sorted copy, because answers remove jobs from Capturing while the loop runs.
	// Sorting puts the marker stills before the keys.
	TArray<int32> Jobs = A.Capturing.Array();
	Jobs.Sort();
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	for (const int32 Job : Jobs)
	{
		// Handling one job can end the attempt or settle others, so both conditions are tested
		// again for each job.
		if (!IsCurrent(Attempt) || !A.Capturing.Contains(Job))
		{
			continue;
		}
		const FJob& Entry = A.Jobs[Job];
		const FZizevaMarker& Marker = A.Markers[Entry.MarkerIndex];
		const int64 Frame = Entry.KeyIndex >= 0 ? Marker.Keys[Entry.KeyIndex].Frame : Marker.StillFrame();
		const int64 EndFrame = Marker.EndFrame;

		if (const FExactJob* Exact = A.ExactJobs.Find(Job))
		{
			if (Exact->bHasCapture)
			{
				// The exact still stands in for the live capture; the earlier capture lends its content hash and facts.
				FZizevaCaptureOutput Output;
				Output.Passes.Add(ZizevaSyncCapture::Beauty, Exact->Bytes);
				Output.PassHashes.Add(ZizevaSyncCapture::Beauty, Exact->ContentHash);
				Output.ContentHash = Exact->Capture.ContentHash;
				Output.Facts = Exact->Capture.Facts;
				HandleCaptureResult(Attempt, Job, true, MoveTemp(Output));
				continue;
			}
		}
		// A capture of the same marker's frame that has not gone up yet shows what a new one would, as an uploaded one
		// does: a key's at its frame, a still's with the span's end too (a storyboard panel's at its frame alone).
		const bool bKey = Entry.KeyIndex >= 0;
		const FKeptCapture* Kept = KeptCaptures.Find(bKey ? Marker.Keys[Entry.KeyIndex].Id : Marker.Id);
		if (Kept != nullptr && Kept->MarkerId == Marker.Id && Kept->Frame == Frame && (bKey || A.bStoryboard || Kept->EndFrame == EndFrame))
		{
			// HandleCaptureResult takes the output by value, so it may drop this entry from
			// KeptCaptures during the call.
			HandleCaptureResult(Attempt, Job, true, Kept->Output);
			continue;
		}
		if (!FrameCapture)
		{
			// The frame capture went away after planning: the job cannot be captured.
			HandleCaptureResult(Attempt, Job, false, FZizevaCaptureOutput());
			continue;
		}
		// The callback holds the attempt strongly but the service weakly, so an answer that comes
		// after the service is gone is dropped.
		FrameCapture(Frame, EndFrame, [Weak, Attempt, Job](bool bOk, FZizevaCaptureOutput Output)
		{
			if (const TSharedPtr<FZizevaSyncService> Service = Weak.Pin())
			{
				Service->HandleCaptureResult(Attempt, Job, bOk, MoveTemp(Output), true);
			}
		});
	}
	// If every job was answered inside the loop there is nothing left to wait for.
	if (IsCurrent(Attempt) && A.Capturing.Num() > 0)
	{
		ArmStallWatch();
	}
}

void FZizevaSyncService::HandleCaptureResult(const TSharedRef<FAttempt>& Attempt, int32 Job, bool bOk, FZizevaCaptureOutput Output, bool bLive)
{
	FAttempt& A = *Attempt;
	// Removing the job from Capturing claims it. A second answer, or one that comes after the
	// watchdog emptied the set, finds no job and is ignored.
	if (!IsCurrent(Attempt) || A.Capturing.Remove(Job) == 0)
	{
		return;
	}
	A.LastCaptureAt = FPlatformTime::Seconds();
	NoteWork();

	const FJob Entry = A.Jobs[Job];
	FZizevaMarker& Snapshot = A.Markers[Entry.MarkerIndex];
	const FZizevaMarkerKey* SnapshotKey = Entry.KeyIndex >= 0 ? &Snapshot.Keys[Entry.KeyIndex] : nullptr;

	// A capture of a marker or key that moved while it was taken shows the wrong frame.
	bool bAnswered = false;
	const FZizevaMarker* LiveMarker = FindLiveMarker(Snapshot.Id, bAnswered);
	// If the marker source gives no answer, the move cannot be checked and the picture is accepted
	// for the snapshot.
	if (bAnswered)
	{
		bool bStale = LiveMarker == nullptr || LiveMarker->Frame != Snapshot.Frame;
		if (!bStale && SnapshotKey == nullptr)
		{
			bStale = LiveMarker->StillFrame() != Snapshot.StillFrame();
			if (!bStale)
			{
				// Only a still job takes over the live camera hint, and only once the marker and
				// its still frame are known to be unmoved.
				Snapshot.CameraHint = LiveMarker->CameraHint;
				Snapshot.bHasCameraHint = LiveMarker->bHasCameraHint;
				// The sends list the marker with the camera it has now.
				if (A.WireMarkers.IsValidIndex(Entry.MarkerIndex))
				{
					A.WireMarkers[Entry.MarkerIndex].bRewrite = true;
				}
			}
		}
		else if (!bStale)
		{
			const FZizevaMarkerKey* LiveKey = LiveMarker->Keys.FindByPredicate([SnapshotKey](const FZizevaMarkerKey& K) { return K.Id == SnapshotKey->Id; });
			bStale = LiveKey == nullptr || LiveKey->Frame != SnapshotKey->Frame;
		}
		if (bStale)
		{
			KeptCaptures.Remove(SnapshotKey ? SnapshotKey->Id : Snapshot.Id);
			// Passes no upload result and leaves bPermanentUploadFailure alone, unlike
			// FailCapture: the marker moved, the capture itself did not fail.
			FailMarker(Attempt, Job, nullptr);
			return;
		}
	}

	const TArray<uint8>* Beauty = Output.Passes.Find(ZizevaSyncCapture::Beauty);
	// A reported success without a beauty pass, or with an empty one, counts as a failed capture.
	if (bOk && Beauty != nullptr && Beauty->Num() > 0)
	{
		// Kept until it goes up, unless a recapture was asked for while it was taken: the frame may show what came before.
		const FGuid TargetId = SnapshotKey ? SnapshotKey->Id : Snapshot.Id;
		if (bLive && !ForcedDuringRun.Contains(TargetId) && !(SnapshotKey && ForcedAllKeys.Contains(Snapshot.Id)))
		{
			FKeptCapture& Kept = KeptCaptures.Add(TargetId);
			Kept.MarkerId = Snapshot.Id;
			Kept.Frame = SnapshotKey ? SnapshotKey->Frame : Snapshot.StillFrame();
			Kept.EndFrame = Snapshot.EndFrame;
			// Copied before MoveTemp hands Output to the upload queue; in the other order the kept
			// entry could be left empty.
			Kept.Output = Output;
		}
		QueueMarkerUploads(Attempt, Job, MoveTemp(Output));
		return;
	}
	if (SnapshotKey != nullptr)
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("frame capture failed for key %s of marker %s"), *ZizevaSyncCapture::GuidText(SnapshotKey->Id),
			*ZizevaSyncCapture::GuidText(Snapshot.Id));
	}
	else
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("frame capture failed for marker %s"), *ZizevaSyncCapture::GuidText(Snapshot.Id));
	}
	FailCapture(Attempt, Job, TEXT("The frame could not be captured."));
}

// Null with bOutAnswered true means the marker is gone; null with false means only that the source
// did not answer. The pointer leads into LiveMarkers and must not be held past the next refill.
const FZizevaMarker* FZizevaSyncService::FindLiveMarker(const FGuid& Id, bool& bOutAnswered)
{
	if (!LiveMarkers.bFetched)
	{
		LiveMarkers.Markers.Reset();
		LiveMarkers.IndexById.Reset();
		LiveMarkers.bAnswered = MarkerSource.IsValid() && MarkerSource->GetMarkers(LiveMarkers.Markers);
		// A source that cannot answer is asked again at the next capture.
		LiveMarkers.bFetched = LiveMarkers.bAnswered;
		for (int32 Index = 0; LiveMarkers.bAnswered && Index < LiveMarkers.Markers.Num(); ++Index)
		{
			// With duplicate ids the first marker in the list wins.
			if (!LiveMarkers.IndexById.Contains(LiveMarkers.Markers[Index].Id))
			{
				LiveMarkers.IndexById.Add(LiveMarkers.Markers[Index].Id, Index);
			}
		}
	}
	bOutAnswered = LiveMarkers.bAnswered;
	const int32* Index = bOutAnswered ? LiveMarkers.IndexById.Find(Id) : nullptr;
	return Index ? &LiveMarkers.Markers[*Index] : nullptr;
}

void FZizevaSyncService::DropKeptCaptures(const FGuid& MarkerId, bool bStill, bool bKeys)
{
	for (auto It = KeptCaptures.CreateIterator(); It; ++It)
	{
		// Equal ids select the marker's still, governed by bStill; the other entries of the marker
		// are key captures, governed by bKeys.
		if (It->Value.MarkerId == MarkerId && (It->Key == MarkerId ? bStill : bKeys))
		{
			It.RemoveCurrent();
		}
	}
}

void FZizevaSyncService::FailCapture(const TSharedRef<FAttempt>& Attempt, int32 Job, const FString& Reason)
{
	FAttempt& A = *Attempt;
	if (const FExactJob* Exact = A.ExactJobs.Find(Job))
	{
		UE_LOG(LogZizevaSync, Warning, TEXT("exact frame for %s not delivered; the still keeps its fast capture"), *ZizevaSyncCapture::GuidText(Exact->Id));
		// Takes the exact still out of the waiting set so the next plan does not pick it again.
		// The ExactJobs entry must go last, since Exact points into it.
		ExactStills.Remove(Exact->Id);
		A.ExactJobs.Remove(Job);
	}
	// A failed capture is not a delivered picture: it fails the job like an upload that did not go through, so
	// the marker stays pending and the attempt ends in Warning. It is not retried by itself (the editor would
	// most likely fail the same way); the next edit or explicit run tries again.
	FZizevaUploadResult Result;
	Result.Error.Domain = EZizevaProtoErrorDomain::Local;
	Result.Error.Message = Reason;
	A.bPermanentUploadFailure = true;
	FailMarker(Attempt, Job, &Result);
}

// ---------------------------------------------------------------------------------------------------------
// The watchdog over captures and upload calls
// ---------------------------------------------------------------------------------------------------------

void FZizevaSyncService::NoteWork()
{
	LastWorkAt = FPlatformTime::Seconds();
}

// At most one watch runs at a time. The delay covers only what is left of the quiet period: with
// StallSeconds at 60 and the last work 45 seconds ago, it fires in 15. The lower limit keeps the
// delay positive when the period is already over.
void FZizevaSyncService::ArmStallWatch()
{
	if (StallHandle.IsValid())
	{
		return;
	}
	const double Remaining = FMath::Max(LastWorkAt + StallSeconds - FPlatformTime::Seconds(), 0.001);
	const TWeakPtr<FZizevaSyncService> Weak = AsShared();
	StallHandle = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([Weak](float DeltaTime)
	{
		const TSharedPtr<FZizevaSyncService> Service = Weak.Pin();
		return Service.IsValid() ? Service->HandleStallWatch(DeltaTime) : false;
	}), static_cast<float>(Remaining));
}

bool FZizevaSyncService::HandleStallWatch(float /*DeltaTime*/)
{
	// The handle is cleared first so that ArmStallWatch can add a new ticker. Every path returns
	// false, which removes the one that just fired.
	StallHandle.Reset();
	if (!Current.IsValid() || !IsCurrent(Current.ToSharedRef()))
	{
		return false;
	}
	const TSharedRef<FAttempt> Attempt = Current.ToSharedRef();
	FAttempt& A = *Attempt;
	if (A.Capturing.Num() == 0 && A.OpenUploads.Num() == 0)
	{
		return false;
	}
	// Something was answered or started after the watch was set, so it waits again for the rest of
	// the period.
	if (FPlatformTime::Seconds() - LastWorkAt < StallSeconds)
	{
		ArmStallWatch();
		return false;
	}

	UE_LOG(LogZizevaSync, Warning, TEXT("sync attempt for sequence %s: %d capture(s) and %d upload call(s) gave no answer in %.0fs"), *A.SequenceGuid,
		A.Capturing.Num(), A.OpenUploads.Num(), StallSeconds);
	// Starts a new quiet period, so work that follows this clean-up is not judged by the old time.
	NoteWork();

	// The open batches move to a local list, so the loops below are not disturbed by changes to
	// A.OpenUploads.
	TArray<TSharedRef<FUploadBatch>> Open = MoveTemp(A.OpenUploads);
	A.OpenUploads.Reset();
	for (const TSharedRef<FUploadBatch>& Batch : Open)
	{
		if (Batch->Handle.IsValid())
		{
			Batch->Handle->Cancel();
		}
	}
	const bool bCapturesOpen = A.Capturing.Num() > 0;
	TArray<int32> Jobs = A.Capturing.Array();
	Jobs.Sort();
	// Emptied before the cancel call, so a capture that answers during or after it is refused by
	// HandleCaptureResult.
	A.Capturing.Empty();
	// The cancel is for captures alone; when only uploads have stalled it is not called.
	if (bCapturesOpen && FrameCaptureCancel)
	{
		FrameCaptureCancel();
	}
	for (const int32 Job : Jobs)
	{
		// Failing one job can end the attempt, and the remaining jobs must then be left alone.
		if (!IsCurrent(Attempt))
		{
			return false;
		}
		FailCapture(Attempt, Job, TEXT("The frame capture gave no answer."));
	}
	for (const TSharedRef<FUploadBatch>& Batch : Open)
	{
		for (const TSharedRef<FPassUpload>& Unit : Batch->Uploads)
		{
			if (!IsCurrent(Attempt))
			{
				return false;
			}
			// A unit that had failed earlier keeps its first failure, which tells more than the
			// missing answer.
			if (!Unit->bFailed)
			{
				Unit->bFailed = true;
				Unit->FirstFailure = FZizevaUploadResult();
				Unit->FirstFailure.Error.Domain = EZizevaProtoErrorDomain::Local;
				Unit->FirstFailure.Error.RawCode = 4;
				Unit->FirstFailure.Error.Message = TEXT("The upload gave no answer.");
			}
			FinishMarkerUpload(Attempt, Unit);
		}
	}
	if (IsCurrent(Attempt))
	{
		PumpUploads(Attempt);
	}
	return false;
}
