// Sending pictures: the viewport and a frame of the open sequence are captured, every picture of a send is
// uploaded into the send project one after another (one that finds the service or the upload store away or too
// busy goes again within the send's time), and the first is placed on the target (a gallery keeps the uploads as
// they are). The outcome is one toast.
#include "Send/ZizevaSend.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "GameFramework/Actor.h"
#include "ISequencer.h"
#include "LevelEditorViewport.h"
#include "MovieSceneZizevaSection.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "ZizevaApi.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaJsonToStruct.h"
#include "ZizevaNotifications.h"
#include "ZizevaOutsideText.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "ZizevaUploader.h"

#define LOCTEXT_NAMESPACE "ZizevaSend"

namespace
{
	FString UtcStamp()
	{
		return FDateTime::UtcNow().ToString(TEXT("%Y%m%d-%H%M%S"));
	}

	FString LevelOf(const TSharedPtr<FJsonObject>& Facts)
	{
		FString Level;
		if (Facts)
		{
			Facts->TryGetStringField(TEXT("level"), Level);
		}
		return Level;
	}

	FZizevaUploadResult FailedUpload(const FString& Message)
	{
		FZizevaUploadResult Result;
		Result.Error.Message = Message;
		return Result;
	}

	void ShowNoTarget()
	{
		ZizevaNotifications::ShowError(LOCTEXT("NoTarget", "Open a whiteboard, storyboard or scene in Zizeva first."));
	}

	/** A placement's longest wait between two of its sends, and a bound on its sends that its deadline meets first. */
	constexpr double PlacementMaxBackoffSeconds = 4.0;
	constexpr int32 PlacementAttempts = 12;

	/** Notes whether an attempt of a placement ended without the service's word on it, so that it may have been carried out. */
	class FPlacementAttempts : public IConnectInterceptor
	{
	public:
		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			if (!Context.bOk && Context.Error != nullptr && !Context.Error->bNeverReachedService
				&& FConnectAnswers::Read(false, *Context.Error, Context.Headers != nullptr && Context.Headers->Num() > 0) == EConnectAnswer::NoWord)
			{
				bMayHaveLanded = true;
			}
		}

		bool bMayHaveLanded = false;
	};

	/**
	 * A placement goes again while it finds the service away or too busy for it, within the API holder's deadline for the
	 * whole call: every send is the same request, the same operation id among it, so that a service that carried out an
	 * earlier one knows it again. The policy the API holder gave the call (a new sign-in for a token the service no longer
	 * knows) stays.
	 */
	TSharedRef<FPlacementAttempts> SetUpPlacement(FConnectCallCore& Call)
	{
		Call.RideOutBusy(PlacementAttempts, FTimespan::FromSeconds(1.0), FTimespan::FromSeconds(PlacementMaxBackoffSeconds));
		// The same operation id makes a send of it again safe after any answer that leaves its outcome open.
		Call.RetryPolicy.RetryableCodes.Add(static_cast<int32>(EZizevaConnectCode::Internal));
		Call.Timeout = FZizevaApi::DefaultDeadline();
		const TSharedRef<FPlacementAttempts> Attempts = MakeShared<FPlacementAttempts>();
		Call.Interceptors.Add(Attempts);
		return Attempts;
	}

	/** How a placement ended. */
	enum class EPlacementEnd : uint8
	{
		Placed,
		/** The service said it did not carry it out. */
		NotPlaced,
		/** Without the service's word on one of its sends: it may have been carried out. */
		NotConfirmed,
	};

	template <typename Resp>
	EPlacementEnd ReadPlacementEnd(const TProtoResult<Resp>& Result, const FPlacementAttempts& Attempts, const TWeakPtr<FConnectCallCore>& WeakCall)
	{
		if (Result.bOk)
		{
			return EPlacementEnd::Placed;
		}
		const TSharedPtr<FConnectCallCore> Call = WeakCall.Pin();
		const bool bMayHaveLanded = Attempts.bMayHaveLanded || (Call.IsValid() && Call->MayLandLate())
			|| (FConnectAnswers::Read(Result) == EConnectAnswer::NoWord && !Result.Error().bNeverReachedService);
		return bMayHaveLanded ? EPlacementEnd::NotConfirmed : EPlacementEnd::NotPlaced;
	}

	/** A followed by B, A ending as a sentence does. */
	FString JoinSentences(const FString& A, const FString& B)
	{
		if (B.IsEmpty())
		{
			return A;
		}
		if (A.IsEmpty())
		{
			return B;
		}
		return A + (A.EndsWith(TEXT(".")) || A.EndsWith(TEXT("!")) || A.EndsWith(TEXT("?")) ? TEXT(" ") : TEXT(". ")) + B;
	}

	/** What the user is told of the pictures a failed send uploaded: they stay in the project's gallery. */
	FString StayText(int32 Uploaded)
	{
		return Uploaded > 0
			? FText::Format(LOCTEXT("UploadsStay", "The uploaded {0}|plural(one=picture stays,other=pictures stay) in the project's gallery."), Uploaded).ToString()
			: FString();
	}

	/** Why a send's upload failed (OutOfTime: why it was still away when the time for waiting was over), and what became
	 *  of the pictures the send uploaded before it. */
	FString UploadFailureText(const FZizevaUploadResult& Result, const FString& OutOfTime, int32 UploadedBefore)
	{
		FString Why = Result.Error.Message;
		if (Result.bExistingBeingReleased)
		{
			Why = LOCTEXT("PictureBeingDeleted", "The same picture was being deleted from Zizeva as it was sent. Send it again in a moment.").ToString();
		}
		else if (!OutOfTime.IsEmpty())
		{
			Why = FString::Printf(TEXT("The picture did not go up: %s."), *OutOfTime);
		}
		return JoinSentences(Why, StayText(UploadedBefore));
	}

	/** The toast of a placement's end; Uploaded pictures of the send stay in the project's gallery when it was not placed. */
	void ReportPlacement(FZizevaSend& Send, EPlacementEnd End, const FString& Error, int32 Uploaded, const FZizevaSendTarget& Target)
	{
		switch (End)
		{
		case EPlacementEnd::Placed:
			Send.ReportSendResult(true, FString(), Target);
			return;
		case EPlacementEnd::NotPlaced:
			Send.ReportSendResult(false, JoinSentences(Error, StayText(Uploaded)), Target);
			return;
		case EPlacementEnd::NotConfirmed:
			ZizevaNotifications::ShowError(FText::Format(LOCTEXT("SendNotConfirmed", "Send to {0} is not confirmed: {1}"), FText::FromString(Target.Label),
				FText::FromString(JoinSentences(Error, LOCTEXT("MayBePlaced", "The picture may be there already; sending it there again does not place it twice.").ToString()))));
			return;
		}
	}

	/** One placement of a picture on one place, whatever its position and label. */
	FString PlacementKey(const FZizevaSendTarget& Target, const FString& ResourceId)
	{
		return FString::Printf(TEXT("%d|%s|%s|%s|%s"), static_cast<int32>(Target.Kind), *Target.DocumentId.ToLower(), *Target.PanelId.ToLower(), *Target.SceneId.ToLower(), *ResourceId);
	}
}

/** One SendPictures call: its pictures, what has been uploaded so far, and where they go. */
struct FZizevaSend::FSendRun
{
	TArray<FZizevaSendPicture> Pictures;
	TArray<FZizevaSendImage> Images;
	int32 Next = 0;
	FZizevaSendTarget Target;
	FString Label;
	TSharedPtr<FJsonObject> Facts;
	FString Kind;
};

void FZizevaSend::SendViewport(const FZizevaSendTarget& Target)
{
	if (Target.Kind == EZizevaSendTargetKind::None)
	{
		ShowNoTarget();
		return;
	}
	const FString Time = FDateTime::Now().ToString(TEXT("%H:%M"));
	const FString Label = FString::Printf(TEXT("Viewport %s"), *Time);
	const TArray<FString> Passes = ZizevaCaptureConfig::EffectiveSwitches(Services).Passes;
	const bool bMorePasses = Passes.ContainsByPredicate([](const FString& Pass) { return !Pass.Equals(TEXT("beauty"), ESearchCase::IgnoreCase); });
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();

	if (bMorePasses)
	{
		FZizevaCaptureSettings Settings = ZizevaFrameCapture::MakeCaptureSettings(Services ? Services->AspectRatio : FString());
		Settings.Passes = Passes;
		FZizevaFrameCapture::Get().EnqueueViewportCapture(Settings, [WeakSend, Target, Label](bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera&, const FString& Error)
			{
				const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
				if (!This)
				{
					return;
				}
				if (!bOk)
				{
					This->ReportSendResult(false, Error, Target);
					return;
				}
				const TSharedPtr<FJsonObject> Facts = ZizevaFrameCapture::BuildFactsJson(Payload.Facts);
				This->AddPlayheadMarkerFacts(Facts);
				This->SendCapture(Payload, Facts, Target, Label, TEXT("viewport"));
			});
		return;
	}

	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	if (!FZizevaFrameCapture::Get().CaptureViewport(0, Bytes, Hash, Error))
	{
		ReportSendResult(false, Error, Target);
		return;
	}
	const TSharedPtr<FJsonObject> Facts = ZizevaSend::ViewportFacts();
	AddPlayheadMarkerFacts(Facts);
	const TSharedPtr<FJsonObject> Metadata = MakeShared<FJsonObject>();
	Metadata->SetStringField(TEXT("host"), FZizevaEditorServices::HostName);
	Metadata->SetStringField(TEXT("pass"), TEXT("beauty"));
	Metadata->SetStringField(TEXT("kind"), TEXT("viewport"));
	Metadata->SetStringField(TEXT("level"), LevelOf(Facts));
	const FZizevaImageType Type = FZizevaSyncService::ImageType(Bytes);
	const TSharedRef<FSendUpload> Step = MakeShared<FSendUpload>();
	Step->FileName = FString::Printf(TEXT("unreal-viewport-%s.%s"), *UtcStamp(), *Type.Extension);
	Step->ContentType = Type.MimeType;
	Step->Bytes = MoveTemp(Bytes);
	Step->Hash = Hash;
	Step->Metadata = Metadata;
	Step->Done = [WeakSend, Target, Label, Facts](const FZizevaUploadResult& Result, const FString& OutOfTime)
	{
		const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
		if (!This)
		{
			return;
		}
		if (!Result.bOk)
		{
			This->ReportSendResult(false, UploadFailureText(Result, OutOfTime, 0), Target);
			return;
		}
		This->PlaceOnTarget(Target, {FZizevaSendImage{Result.ResourceId, Label, Facts}});
	};
	SendUpload(Step);
}

void FZizevaSend::SendFrame(int64 Frame, const FString& Label, const FGuid& MarkerId, const FZizevaSendTarget& Target, bool bAllPasses)
{
	if (Target.Kind == EZizevaSendTargetKind::None)
	{
		ShowNoTarget();
		return;
	}
	if (!Services)
	{
		return;
	}
	const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
	if (!Sequencer)
	{
		ReportSendResult(false, TEXT("No open Sequencer."), Target);
		return;
	}
	FZizevaCaptureSettings Settings = ZizevaFrameCapture::MakeCaptureSettings(Services->AspectRatio);
	if (bAllPasses)
	{
		Settings.Passes = ZizevaCaptureConfig::EffectiveSwitches(Services).Passes;
	}
	const FString PictureLabel = Label.IsEmpty() ? FString::Printf(TEXT("Frame %lld"), Frame) : Label;
	const FString MarkerText = MarkerId.IsValid() ? MarkerId.ToString(EGuidFormats::DigitsWithHyphens) : FString();
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, static_cast<int32>(Frame), Settings,
		[WeakSend, Target, PictureLabel, MarkerText, Frame](bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera&, const FString& Error)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			if (!bOk)
			{
				This->ReportSendResult(false, Error, Target);
				return;
			}
			const TSharedPtr<FJsonObject> Facts = ZizevaFrameCapture::BuildFactsJson(Payload.Facts);
			if (!MarkerText.IsEmpty())
			{
				Facts->SetStringField(TEXT("marker_id"), MarkerText);
			}
			Facts->SetNumberField(TEXT("frame"), static_cast<double>(Frame));
			This->SendCapture(Payload, Facts, Target, PictureLabel, TEXT("send"));
		});
}

void FZizevaSend::AddPlayheadMarkerFacts(const TSharedPtr<FJsonObject>& Facts) const
{
	if (!Facts || !Services || ZizevaSend::ViewportCameraLabel().IsEmpty())
	{
		return;
	}
	const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
	const TSharedPtr<FZizevaTrackEditor> TrackEditor = Sequencer ? FZizevaTrackEditor::FindForSequencer(Sequencer.Get()) : nullptr;
	const UMovieSceneZizevaSection* Marker = TrackEditor ? TrackEditor->MarkerSectionAtPlayhead() : nullptr;
	if (!Marker)
	{
		return;
	}
	if (Marker->MarkerId.IsValid())
	{
		Facts->SetStringField(TEXT("marker_id"), Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens));
	}
	Facts->SetNumberField(TEXT("frame"), static_cast<double>(Marker->GetMarkerFrame().Value));
}

void FZizevaSend::SendCapture(const FZizevaCapturePayload& Capture, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendTarget& Target, const FString& Label, const FString& Kind)
{
	TArray<FZizevaSendPicture> Pictures;
	const auto AddPicture = [&Pictures](const FString& Name, const TArray<uint8>& Bytes)
	{
		Pictures.Add({Name, Bytes, FZizevaSyncService::ImageType(Bytes).MimeType});
	};
	for (const TPair<FString, TArray<uint8>>& Pass : Capture.Passes)
	{
		if (Pass.Key.Equals(TEXT("beauty"), ESearchCase::IgnoreCase))
		{
			AddPicture(Pass.Key, Pass.Value);
			break;
		}
	}
	for (const TPair<FString, TArray<uint8>>& Pass : Capture.Passes)
	{
		if (!Pass.Key.Equals(TEXT("beauty"), ESearchCase::IgnoreCase))
		{
			AddPicture(Pass.Key, Pass.Value);
		}
	}
	SendPictures(MoveTemp(Pictures), Facts, Target, Label, Kind);
}

void FZizevaSend::SendPictures(TArray<FZizevaSendPicture> Pictures, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendTarget& Target, const FString& Label, const FString& Kind)
{
	if (Pictures.IsEmpty())
	{
		ReportSendResult(false, TEXT("The render wrote no picture."), Target);
		return;
	}
	const TSharedRef<FSendRun> Run = MakeShared<FSendRun>();
	Run->Pictures = MoveTemp(Pictures);
	Run->Target = Target;
	Run->Label = Label;
	Run->Facts = Facts;
	Run->Kind = Kind;
	RunStep(Run);
}

void FZizevaSend::RunStep(const TSharedRef<FSendRun>& Run)
{
	if (Run->Next >= Run->Pictures.Num())
	{
		PlaceOnTarget(Run->Target, Run->Images);
		return;
	}
	const FZizevaSendPicture& Picture = Run->Pictures[Run->Next++];
	const TSharedRef<FJsonObject> Metadata = MakeShared<FJsonObject>();
	Metadata->SetStringField(TEXT("host"), FZizevaEditorServices::HostName);
	Metadata->SetStringField(TEXT("pass"), Picture.Name);
	Metadata->SetStringField(TEXT("kind"), Run->Kind);
	Metadata->SetStringField(TEXT("level"), LevelOf(Run->Facts));
	if (!Run->Images.IsEmpty())
	{
		Metadata->SetStringField(TEXT("parent_resource_id"), Run->Images[0].ResourceId);
	}
	const FString Extension = Picture.ContentType.Equals(TEXT("image/jpeg"), ESearchCase::IgnoreCase) ? TEXT("jpg") : TEXT("png");
	const FString FileName = FString::Printf(TEXT("unreal-%s-%s.%s"), *Picture.Name.Replace(TEXT("/"), TEXT("-")), *UtcStamp(), *Extension);
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	const TSharedRef<FSendUpload> Step = MakeShared<FSendUpload>();
	Step->FileName = FileName;
	Step->ContentType = Picture.ContentType;
	Step->Bytes = Picture.Bytes;
	Step->Hash = ZizevaFrameCapture::Sha256Hex(Picture.Bytes);
	Step->Metadata = Metadata;
	Step->Done = [WeakSend, Run](const FZizevaUploadResult& Result, const FString& OutOfTime)
	{
		const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
		if (!This)
		{
			return;
		}
		if (!Result.bOk)
		{
			This->ReportSendResult(false, UploadFailureText(Result, OutOfTime, Run->Images.Num()), Run->Target);
			return;
		}
		Run->Images.Add({Result.ResourceId, Run->Label, Run->Facts});
		This->RunStep(Run);
	};
	SendUpload(Step);
}

void FZizevaSend::SendUpload(const TSharedRef<FSendUpload>& Step)
{
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Upload(Step->FileName, Step->ContentType, Step->Bytes, Step->Hash, Step->Metadata, [WeakSend, Step](const FZizevaUploadResult& Result)
		{
			if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
			{
				This->OnSendUploaded(Step, Result);
			}
		});
}

void FZizevaSend::OnSendUploaded(const TSharedRef<FSendUpload>& Step, const FZizevaUploadResult& Result)
{
	// A picture whose deletion is on its way is said at once: the user is told to send it again in a moment.
	FString OutOfTime;
	const TOptional<float> Next = Result.bExistingBeingReleased || !CanUpload() ? TOptional<float>() : Step->RideOut.Next(Result, OutOfTime);
	if (!Next.IsSet())
	{
		Step->Done(Result, OutOfTime);
		return;
	}
	const float Delay = Next.GetValue();
	UE_LOG(LogZizevaSend, Log, TEXT("The upload of %s goes again in %.1f s: %s"), *Step->FileName, Delay, *ZizevaOutsideText::OneLine(Result.Error.ToString()));
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Step->Wait = FTSTicker::GetCoreTicker().AddTicker(FTickerDelegate::CreateLambda([WeakSend, Step](float)
		{
			if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
			{
				This->UploadWaits.Remove(Step);
				Step->Wait.Reset();
				This->SendUpload(Step);
			}
			return false;
		}),
		Delay);
	UploadWaits.Add(Step);
}

bool FZizevaSend::CanUpload() const
{
	return Uploader.IsValid() && HasApi() && !ResolveProjectId().IsEmpty();
}

TSharedPtr<FZizevaUploadHandle> FZizevaSend::Upload(const FString& FileName, const FString& ContentType, TArray<uint8> Bytes, const FString& Hash,
	const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> Done)
{
	const FString ProjectId = ResolveProjectId();
	if (!CanUpload())
	{
		Done(FailedUpload(TEXT("Pick a Zizeva project in the Send menu first.")));
		return nullptr;
	}
	// Kept from here until it reports; one that reports before Upload returns is not kept.
	struct FKept
	{
		const FZizevaUploadHandle* Handle = nullptr;
		bool bReported = false;
	};
	const TSharedRef<FKept> Kept = MakeShared<FKept>();
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	const TSharedRef<FZizevaUploadHandle> Handle = Uploader->Upload(ProjectId, FileName, ContentType, MoveTemp(Bytes), Hash, Metadata,
		[WeakSend, Kept, Done = MoveTemp(Done)](const FZizevaUploadResult& Result)
		{
			Kept->bReported = true;
			if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
			{
				This->Uploads.RemoveAll([&Kept](const TSharedRef<FZizevaUploadHandle>& Running) { return &Running.Get() == Kept->Handle; });
			}
			Done(Result);
		});
	if (!Kept->bReported)
	{
		Kept->Handle = &Handle.Get();
		Uploads.Add(Handle);
	}
	return Handle;
}

TSharedPtr<FZizevaUploadHandle> FZizevaSend::UploadEncoded(const FString& BaseName, TArray<uint8> Bytes, const FString& Hash, const TSharedPtr<FJsonObject>& Metadata,
	TFunction<void(const FZizevaUploadResult&)> Done)
{
	const FZizevaImageType Type = FZizevaSyncService::ImageType(Bytes);
	return Upload(BaseName + TEXT(".") + Type.Extension, Type.MimeType, MoveTemp(Bytes), Hash, Metadata, MoveTemp(Done));
}

void FZizevaSend::PlaceOnTarget(const FZizevaSendTarget& Target, const TArray<FZizevaSendImage>& Images)
{
	if (!HasApi() || Images.IsEmpty())
	{
		return;
	}
	const FString ProjectId = ResolveProjectId();
	if (Target.Kind == EZizevaSendTargetKind::Gallery)
	{
		ReportSendResult(true, FString(), Target);
		return;
	}
	const FZizevaSendImage& Image = Images[0];
	const int32 Uploaded = Images.Num();
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	if (Target.Kind == EZizevaSendTargetKind::Scene)
	{
		// Setting the scene's image again sets the same image: a send of it after one without the service's word is safe.
		FZizevaProjectsV1UpdateSceneRequest Request;
		Request.ProjectId = ProjectId;
		Request.SceneId = Target.SceneId;
		Request.SetResourceId(Image.ResourceId);
		Request.SetResourceType(EZizevaProjectsV1ResourceType::RESOURCETYPEIMAGE);
		const auto Call = Services->Api->Scenes()->UpdateScene(Request);
		const TSharedRef<FPlacementAttempts> Attempts = SetUpPlacement(*Call);
		const TWeakPtr<FConnectCallCore> WeakCall = Call;
		Call->OnComplete.AddLambda([WeakSend, Target, Attempts, WeakCall, Uploaded](const TProtoResult<FZizevaProjectsV1UpdateSceneResponse>& Result)
			{
				if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
				{
					ReportPlacement(*This, ReadPlacementEnd(Result, *Attempts, WeakCall), Result.bOk ? FString() : Result.Error().Message, Uploaded, Target);
				}
			});
		Call->Start();
		return;
	}

	FZizevaDocumentsV1PlaceHostImagesRequest Request;
	Request.ProjectId = ProjectId;
	Request.DocumentId = Target.DocumentId;
	Request.Host = FZizevaEditorServices::HostName;
	Request.PanelId = Target.PanelId;
	FZizevaDocumentsV1HostImage& Placed = Request.Images.AddDefaulted_GetRef();
	Placed.ResourceId = Image.ResourceId;
	Placed.Label = Image.Label;
	if (Image.Facts)
	{
		Placed.SetFacts(ZizevaJsonToStruct(Image.Facts));
	}
	// A placement of this picture here that ended without the service's word may have been carried out: sent again, it
	// carries the same operation id, so that the service places the picture once.
	const FString Key = PlacementKey(Target, Image.ResourceId);
	const FString* const Unconfirmed = UnconfirmedOpIds.Find(Key);
	Request.ClientOpId = Unconfirmed != nullptr ? *Unconfirmed : FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
	if (Target.bHasViewCentre)
	{
		Request.SetX(Target.ViewCentre.X);
		Request.SetY(Target.ViewCentre.Y);
	}
	else if (!bAway && bHasView && Target.Kind == EZizevaSendTargetKind::Whiteboard && Surface.Equals(TEXT("doc:") + Target.DocumentId, ESearchCase::IgnoreCase))
	{
		// Picked from the menu while the user's browser shows this whiteboard: place where the browser looks.
		Request.SetX(ViewCentre.X);
		Request.SetY(ViewCentre.Y);
	}
	const FString OpId = Request.ClientOpId;
	const auto Call = Services->Api->Documents()->PlaceHostImages(MoveTemp(Request));
	const TSharedRef<FPlacementAttempts> Attempts = SetUpPlacement(*Call);
	const TWeakPtr<FConnectCallCore> WeakCall = Call;
	Call->OnComplete.AddLambda([WeakSend, Target, Attempts, WeakCall, Uploaded, Key, OpId](const TProtoResult<FZizevaDocumentsV1PlaceHostImagesResponse>& Result)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			const EPlacementEnd End = ReadPlacementEnd(Result, *Attempts, WeakCall);
			if (End == EPlacementEnd::NotConfirmed)
			{
				This->UnconfirmedOpIds.Add(Key, OpId);
			}
			else
			{
				This->UnconfirmedOpIds.Remove(Key);
			}
			FZizevaSendTarget PlacedOn = Target;
			if (Result.bOk && PlacedOn.DocumentId.IsEmpty() && Result.Value().bHasDocument)
			{
				PlacedOn.DocumentId = Result.Value().Document.Id;
			}
			ReportPlacement(*This, End, Result.bOk ? FString() : Result.Error().Message, Uploaded, PlacedOn);
		});
	Call->Start();
}


void FZizevaSend::ReportSendResult(bool bOk, const FString& Error, const FZizevaSendTarget& Target)
{
	if (!bOk)
	{
		ZizevaNotifications::ShowError(FText::Format(LOCTEXT("SendFailed", "Send to {0} failed: {1}"), FText::FromString(Target.Label), FText::FromString(Error)));
		return;
	}
	if (Target.Kind != EZizevaSendTargetKind::Scene)
	{
		LastTarget = Target;
	}
	ZizevaNotifications::ShowSuccessWithLink(FText::Format(LOCTEXT("SentOne", "Sent to {0}."), FText::FromString(Target.Label)), ResolveProjectId(), Target.DocumentId,
		Target.Kind == EZizevaSendTargetKind::Gallery ? FString(TEXT("gallery")) : FString());
	BroadcastChanged();
}

void FZizevaSend::DeleteUpload(const FString& ResourceId)
{
	if (!HasApi() || ResourceId.IsEmpty())
	{
		return;
	}
	// Through the API holder's record of releases: a picture another upload was answered with is kept, and an upload
	// answered with it while its deletion is on its way does not use it.
	Services->Api->GetReleases()->DeleteOwn(Services->Api->Resources(), ResourceId);
}

FLevelEditorViewportClient* ZizevaSend::FindPerspectiveViewport()
{
	if (GCurrentLevelEditingViewportClient && GCurrentLevelEditingViewportClient->IsPerspective())
	{
		return GCurrentLevelEditingViewportClient;
	}
	if (GEditor)
	{
		for (FLevelEditorViewportClient* Client : GEditor->GetLevelViewportClients())
		{
			if (Client && Client->IsPerspective())
			{
				return Client;
			}
		}
	}
	return nullptr;
}

FString ZizevaSend::ViewportCameraLabel()
{
	const FLevelEditorViewportClient* Client = FindPerspectiveViewport();
	const AActor* Actor = Client ? Client->GetActiveActorLock().Get() : nullptr;
	return Actor ? Actor->GetActorLabel() : FString();
}

TArray<TSharedPtr<FJsonValue>> ZizevaSend::MakeJsonVector(double X, double Y, double Z)
{
	return {MakeShared<FJsonValueNumber>(X), MakeShared<FJsonValueNumber>(Y), MakeShared<FJsonValueNumber>(Z)};
}

TSharedPtr<FJsonObject> ZizevaSend::ViewportFacts()
{
	const TSharedPtr<FJsonObject> Facts = MakeShared<FJsonObject>();
	Facts->SetStringField(TEXT("level"), GetLevelName());
	const FLevelEditorViewportClient* Client = FindPerspectiveViewport();
	if (!Client)
	{
		return Facts;
	}
	const FViewportCameraTransform& View = Client->GetViewTransform();
	const FVector Location = View.GetLocation() / 100.0;
	const FRotator Rotation = View.GetRotation();
	const TSharedPtr<FJsonObject> Camera = MakeShared<FJsonObject>();
	Camera->SetNumberField(TEXT("fov_deg"), Client->ViewFOV);
	Camera->SetNumberField(TEXT("height_m"), Location.Z);
	Camera->SetArrayField(TEXT("location"), MakeJsonVector(Location.X, Location.Y, Location.Z));
	Camera->SetArrayField(TEXT("rotation"), MakeJsonVector(Rotation.Pitch, Rotation.Yaw, Rotation.Roll));
	if (const AActor* Actor = Client->GetActiveActorLock().Get())
	{
		Camera->SetStringField(TEXT("actor"), Actor->GetActorLabel());
	}
	Facts->SetObjectField(TEXT("camera"), Camera);
	return Facts;
}

#undef LOCTEXT_NAMESPACE
