// A sync service with fakes around it: a marker source that serves fixed markers, a frame capture, a sender
// and an uploader that record their calls and answer when the test says so, and a look inside the service.
#pragma once

#include "CoreMinimal.h"
#include "Misc/CommandLine.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

/** Reads and drives the service's private parts. */
class FZizevaSyncServiceTestAccess
{
public:
	static const TSet<FGuid>& Pending(const FZizevaSyncService& S) { return S.Pending; }
	static const TSharedPtr<IZizevaMarkerSource>& MarkerSource(const FZizevaSyncService& S) { return S.MarkerSource; }
	static TSet<FGuid>& MutablePending(FZizevaSyncService& S) { return S.Pending; }
	static const TMap<FString, TSet<FGuid>>& Parked(const FZizevaSyncService& S) { return S.Parked; }
	static TSet<FGuid>& Held(FZizevaSyncService& S) { return S.Held; }
	static void SetRunning(FZizevaSyncService& S, bool bRunning) { S.bRunning = bRunning; }
	static FZizevaSyncProgress& MutableProgress(FZizevaSyncService& S) { return S.Progress; }
	static void SetState(FZizevaSyncService& S, EZizevaSyncState State, const FString& Error = FString(), const FString& Code = FString())
	{
		S.State = State;
		S.LastError = Error;
		S.LastErrorCode = Code;
	}
	/** The sync service concluded that the upload store is unreachable, Answer its last answer (empty: it did not). */
	static void SetStoreAwayAnswer(FZizevaSyncService& S, const FString& Answer) { S.StoreAwayAnswer = Answer; }
	static bool DebounceArmed(const FZizevaSyncService& S) { return S.DebounceHandle.IsValid(); }
	static bool ResendArmed(const FZizevaSyncService& S) { return S.ResendHandle.IsValid(); }
	static bool RefreshArmed(const FZizevaSyncService& S) { return S.LinkStateRefreshHandle.IsValid(); }
	static bool RefreshRequested(const FZizevaSyncService& S) { return S.bLinkStateRefreshRequested; }
	static bool StoppedByUser(const FZizevaSyncService& S) { return S.bStoppedByUser; }
	static const TSet<FGuid>& ForcedStills(const FZizevaSyncService& S) { return S.ForcedStills; }
	static const TSet<FGuid>& ForcedAllKeys(const FZizevaSyncService& S) { return S.ForcedAllKeys; }
	static const TMap<FGuid, FGuid>& ForcedKeys(const FZizevaSyncService& S) { return S.ForcedKeys; }
	static const TSet<FGuid>& RecapturedByUser(const FZizevaSyncService& S) { return S.RecapturedByUser; }
	static const TSet<FGuid>& AllKeysByUser(const FZizevaSyncService& S) { return S.AllKeysByUser; }
	static const TSet<FGuid>& ForcedDuringRun(const FZizevaSyncService& S) { return S.ForcedDuringRun; }
	static TMap<FGuid, FZizevaSyncService::FCapturedFrame>& CapturedFrames(FZizevaSyncService& S) { return S.CapturedFrames; }
	static const TMap<FGuid, FZizevaSyncService::FExactStill>& ExactStills(const FZizevaSyncService& S) { return S.ExactStills; }
	static TMap<FGuid, FZizevaSyncService::FCachedKey>& KeyCache(FZizevaSyncService& S) { return S.KeyCache; }
	static TArray<FGuid> ApplyLinkState(FZizevaSyncService& S, const FZizevaUnrealV1GetLinkStateResponse& R) { return S.ApplyLinkState(R); }
	static void SavePending(const FZizevaSyncService& S) { S.SavePending(); }
	static FString PendingFilePath(const FZizevaSyncService& S) { return S.PendingFilePath(); }
	/** The current attempt has upload calls open, and each has its PUTs running: none waits for its CreateUploads. */
	static bool UploadsAtTheStore(const FZizevaSyncService& S)
	{
		if (!S.Current.IsValid() || S.Current->OpenUploads.IsEmpty() || !S.Current->UploadQueue.IsEmpty())
		{
			return false;
		}
		for (const TSharedRef<FZizevaSyncService::FUploadBatch>& Batch : S.Current->OpenUploads)
		{
			if (!Batch->Handle.IsValid() || Batch->Handle->Requests.IsEmpty())
			{
				return false;
			}
		}
		return true;
	}
};

namespace ZizevaSyncTest
{
	/** A marker source over fixed markers. */
	class FFakeMarkerSource : public IZizevaMarkerSource
	{
	public:
		TArray<FZizevaMarker> Markers;
		bool bHasTrack = true;
		int64 EndFrame = 0;
		ZizevaSpanMath::FZizevaRational TickResolution = ZizevaSpanMath::FZizevaRational(24000, 1);
		ZizevaSpanMath::FZizevaRational DisplayRate = ZizevaSpanMath::FZizevaRational(24, 1);
		FString SequencePath = TEXT("/Game/Main_Seq.Main_Seq");
		FString SequenceGuid;
		FString Level = TEXT("Main");
		FString UnavailableReason;
		int32 GetMarkersCalls = 0;

		virtual bool GetMarkers(TArray<FZizevaMarker>& OutMarkers) override
		{
			++GetMarkersCalls;
			if (!bHasTrack)
			{
				return false;
			}
			OutMarkers = Markers;
			return true;
		}
		virtual int64 GetEndFrame() override { return EndFrame; }
		virtual ZizevaSpanMath::FZizevaRational GetTickResolution() override { return TickResolution; }
		virtual ZizevaSpanMath::FZizevaRational GetDisplayRate() override { return DisplayRate; }
		virtual FString GetSequencePath() override { return SequencePath; }
		virtual FString GetSequenceGuid() override { return SequenceGuid; }
		virtual FString GetLevel() const override { return Level; }
		virtual FString GetUnavailableReason() const override { return UnavailableReason; }

		/** Adds a 4-second marker at Seconds with no keys; returns its id. */
		FGuid AddMarker(double Seconds, const TCHAR* Name = TEXT("Shot"))
		{
			FZizevaMarker Marker;
			Marker.Id = FGuid::NewGuid();
			Marker.Frame = static_cast<int64>(Seconds * 24000.0);
			Marker.EndFrame = Marker.Frame + 96000;
			Marker.Name = Name;
			Markers.Add(Marker);
			EndFrame = FMath::Max(EndFrame, Marker.EndFrame);
			return Marker.Id;
		}
	};

	/** One recorded SyncMarkers request and its completion. */
	struct FSentRequest
	{
		FZizevaUnrealV1SyncMarkersRequest Request;
		TFunction<void(bool, const FZizevaUnrealV1SyncMarkersResponse&, const FZizevaProtoError&)> Done;
		bool bAnswered = false;
	};

	/** One recorded frame capture request. */
	struct FCaptureRequest
	{
		int64 Frame = 0;
		int64 EndFrame = 0;
		TFunction<void(bool, FZizevaCaptureOutput)> Done;
		bool bAnswered = false;
	};

	/** One recorded upload call. */
	struct FUploadCall
	{
		FString ProjectId;
		TArray<FZizevaUploadItem> Items;
		TFunction<void(const FZizevaBatchUploadResult&)> Done;
		TSharedPtr<FZizevaUploadHandle> Handle;
		bool bAnswered = false;
	};

	inline FString GuidText(const FGuid& Id) { return Id.ToString(EGuidFormats::DigitsWithHyphens); }

	inline FZizevaProtoError RpcError(int32 Code, const FString& Message = TEXT("refused"))
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Rpc;
		Error.RawCode = Code;
		Error.Message = Message;
		return Error;
	}

	/** A PUT's failure as the uploader gives it when a front answered Status for the upload store. */
	inline FZizevaProtoError StoreAwayError(int32 Status)
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Local;
		Error.RawCode = static_cast<int32>(EZizevaConnectCode::Unavailable);
		Error.HttpStatus = Status;
		Error.Message = FString::Printf(TEXT("Upload PUT failed (%d)"), Status);
		return Error;
	}

	/** A small PNG header of the given size, enough for the image probes. */
	inline TArray<uint8> PngBytes(int32 Width = 64, int32 Height = 36)
	{
		TArray<uint8> Bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
		for (const int32 Value : {Width, Height})
		{
			Bytes.Add(static_cast<uint8>((Value >> 24) & 0xFF));
			Bytes.Add(static_cast<uint8>((Value >> 16) & 0xFF));
			Bytes.Add(static_cast<uint8>((Value >> 8) & 0xFF));
			Bytes.Add(static_cast<uint8>(Value & 0xFF));
		}
		Bytes.Append({8, 2, 0, 0, 0, 0, 0, 0, 0});
		return Bytes;
	}

	/** The service over a linked record, the fakes installed, the virtual clock on, no pending-marker file. */
	class FSyncFixture : public ::testing::Test
	{
	public:
		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedRef<FFakeMarkerSource> Source = MakeShared<FFakeMarkerSource>();
		TSharedPtr<FZizevaSyncService> Service;
		TArray<TSharedRef<FSentRequest>> Sent;
		TArray<TSharedRef<FCaptureRequest>> Captures;
		TArray<TSharedRef<FUploadCall>> Uploads;
		TArray<uint32> Generations;
		TArray<EZizevaSyncState> States;
		int32 Reloads = 0;
		/** Reloads keep their completions in HeldReloads for the test to answer; otherwise each fails at once. */
		bool bHoldReloads = false;
		TArray<FZizevaSyncService::FLinkCallDone> HeldReloads;
		int32 CaptureCancels = 0;
		int32 SavedDebounceMs = 300;

		void SetUp() override
		{
			SavedDebounceMs = GetMutableDefault<UZizevaProjectSettings>()->SyncDebounceMs;
			GetMutableDefault<UZizevaProjectSettings>()->SyncDebounceMs = 300;
			Source->SequenceGuid = GuidText(FGuid::NewGuid());
			Link->SetLink(TEXT("project-1"), Source->SequencePath, Source->SequenceGuid, EZizevaSyncTarget::Scenes);
			Service = MakeService(false);
		}

		void TearDown() override
		{
			if (Service.IsValid())
			{
				Service->Shutdown();
			}
			Service.Reset();
			GetMutableDefault<UZizevaProjectSettings>()->SyncDebounceMs = SavedDebounceMs;
		}

		/** A fresh service over an empty source, for each row of a table. */
		void Restart()
		{
			TearDown();
			Sent.Reset();
			Captures.Reset();
			Uploads.Reset();
			HeldReloads.Reset();
			Source->Markers.Reset();
			SetUp();
		}

		/** A fresh service with capture whose one marker went dirty and whose first attempt has begun. */
		FGuid RestartWithAttemptUnderWay()
		{
			Restart();
			InstallCapture();
			const FGuid Marker = Source->AddMarker(0);
			Service->MarkDirty(Marker, false);
			ZizevaTest::StepVirtual(0.35);
			return Marker;
		}

		TSharedPtr<FZizevaSyncService> MakeService(bool bPersist)
		{
			TSharedPtr<FZizevaSyncService> S = FZizevaSyncService::CreateForTest(nullptr, Link, bPersist);
			S->SetMarkerSource(Source);
			S->SetSendForTest([this](const FZizevaUnrealV1SyncMarkersRequest& Request,
				TFunction<void(bool, const FZizevaUnrealV1SyncMarkersResponse&, const FZizevaProtoError&)> Done)
			{
				TSharedRef<FSentRequest> Entry = MakeShared<FSentRequest>();
				Entry->Request = Request;
				Entry->Done = MoveTemp(Done);
				Sent.Add(Entry);
			});
			S->SetUploadForTest([this](const FString& ProjectId, TArray<FZizevaUploadItem> Items, TFunction<void(const FZizevaBatchUploadResult&)> Done)
				-> TSharedPtr<FZizevaUploadHandle>
			{
				TSharedRef<FUploadCall> Call = MakeShared<FUploadCall>();
				Call->ProjectId = ProjectId;
				Call->Items = MoveTemp(Items);
				Call->Done = MoveTemp(Done);
				Call->Handle = MakeShared<FZizevaUploadHandle>();
				Uploads.Add(Call);
				return Call->Handle;
			});
			S->SetReloadLinkStateForTest([this](FZizevaSyncService::FLinkCallDone OnDone)
			{
				++Reloads;
				if (bHoldReloads)
				{
					HeldReloads.Add(MoveTemp(OnDone));
				}
				else if (OnDone)
				{
					// As the reconcile answers without an API holder.
					OnDone(false, TEXT("This sequence is not linked."), false, false, false);
				}
			});
			S->OnLinkGenerationChanged.AddLambda([this](uint32 Generation) { Generations.Add(Generation); });
			S->OnStateChanged.AddLambda([this](EZizevaSyncState State, const FString&, const FString&) { States.Add(State); });
			return S;
		}

		void InstallCapture()
		{
			Service->SetFrameCapture([this](int64 Frame, int64 EndFrame, TFunction<void(bool, FZizevaCaptureOutput)> Done)
			{
				TSharedRef<FCaptureRequest> Request = MakeShared<FCaptureRequest>();
				Request->Frame = Frame;
				Request->EndFrame = EndFrame;
				Request->Done = MoveTemp(Done);
				Captures.Add(Request);
			});
			Service->SetFrameCaptureCancel([this]() { ++CaptureCancels; });
		}

		/** Answers a send with success: version and one result per marker of the request. */
		void Accept(int32 Index, int32 Version = 0)
		{
			FSentRequest& Entry = *Sent[Index];
			FZizevaUnrealV1SyncMarkersResponse Response;
			Response.Version = Version > 0 ? Version : Entry.Request.BaseVersion + 1;
			for (const FZizevaUnrealV1Marker& Marker : Entry.Request.Markers)
			{
				FZizevaUnrealV1MarkerResult& Result = Response.Markers.AddDefaulted_GetRef();
				Result.MarkerId = Marker.MarkerId;
				Result.SceneId = TEXT("scene-") + Marker.MarkerId;
				Result.SpanStatus = TEXT("ok");
				Result.Duration = 4.0;
			}
			Entry.bAnswered = true;
			Entry.Done(true, Response, FZizevaProtoError());
		}

		void Refuse(int32 Index, const FZizevaProtoError& Error)
		{
			Sent[Index]->bAnswered = true;
			Sent[Index]->Done(false, FZizevaUnrealV1SyncMarkersResponse(), Error);
		}

		void CaptureOk(int32 Index)
		{
			FZizevaCaptureOutput Output;
			Output.Passes.Add(TEXT("beauty"), PngBytes());
			Output.PassHashes.Add(TEXT("beauty"), TEXT("abc"));
			Output.ContentHash = TEXT("content");
			Captures[Index]->bAnswered = true;
			Captures[Index]->Done(true, MoveTemp(Output));
		}

		void UploadOk(int32 Index)
		{
			FZizevaBatchUploadResult Result;
			for (int32 Item = 0; Item < Uploads[Index]->Items.Num(); ++Item)
			{
				FZizevaUploadResult& One = Result.Results.AddDefaulted_GetRef();
				One.bOk = true;
				One.ResourceId = FString::Printf(TEXT("res-%d-%d"), Index, Item);
				One.StoreAnswer = EZizevaUploadStoreAnswer::Answered;
			}
			Uploads[Index]->bAnswered = true;
			Uploads[Index]->Done(Result);
		}

		/** Answers an upload call with every item failed with Error. */
		/** Fails every item of an upload call with Error, the upload store having taken their PUTs as Store says. */
		void UploadFails(int32 Index, const FZizevaProtoError& Error, EZizevaUploadStoreAnswer Store = EZizevaUploadStoreAnswer::None)
		{
			FZizevaBatchUploadResult Result;
			for (int32 Item = 0; Item < Uploads[Index]->Items.Num(); ++Item)
			{
				FZizevaUploadResult& One = Result.Results.AddDefaulted_GetRef();
				One.Error = Error;
				One.StoreAnswer = Store;
			}
			Uploads[Index]->bAnswered = true;
			Uploads[Index]->Done(Result);
		}

		const TSet<FGuid>& Pending() const { return FZizevaSyncServiceTestAccess::Pending(*Service); }

		/** A RunOnce hook that records its calls. */
		struct FHookLog
		{
			int32 Calls = 0;
			bool bOk = false;
			FString Error;
			TArray<FGuid> Delivered;
			TArray<FGuid> Failed;
			/** What the service said of the end as the hook ran. */
			FZizevaSyncService::FAttemptEnd End;
		};

		FZizevaSyncService::FRunOnceHook Hook(const TSharedRef<FHookLog>& Log)
		{
			const TWeakPtr<FZizevaSyncService> Weak = Service;
			return [Log, Weak](bool bOk, const FString& Error, const TArray<FGuid>& Delivered, const TArray<FGuid>& Failed)
			{
				++Log->Calls;
				Log->bOk = bOk;
				Log->Error = Error;
				Log->Delivered = Delivered;
				Log->Failed = Failed;
				if (const TSharedPtr<FZizevaSyncService> Pinned = Weak.Pin())
				{
					Log->End = Pinned->GetLastAttemptEnd();
				}
			};
		}
	};
}
