// Sending pictures: the viewport and a frame of the open sequence are captured, every picture of a send is
// uploaded into the send project one after another (one that finds the service or the upload store away or too
// busy goes again within the send's time), and the first is placed on the target (a gallery keeps the uploads as
// they are). The outcome is one toast.
#include "Send/ZizevaSend.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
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

	/** A bound on a placement's sends that its deadline meets first. */
	constexpr int32 PlacementAttempts = 12;

	/**
	 * A placement goes again while it finds the service away or too busy for it, on the ride-out's schedule within the API
	 * holder's deadline for the whole call: every send is the same request, the same operation id among it, so that a
	 * service that carried out an earlier one knows it again. The policy the API holder gave the call (a new sign-in for a
	 * token the service no longer knows) stays.
	 */
	void SetUpPlacement(FConnectCallCore& Call)
	{
		Call.RideOutBusy(PlacementAttempts);
		// The same operation id makes a send of it again safe after any answer that leaves its outcome open.
		Call.RetryPolicy.RetryableCodes.Add(static_cast<int32>(EZizevaConnectCode::Internal));
		Call.Timeout = FZizevaApi::DefaultDeadline();
	}

	/** How a placement ended. */
	enum class EPlacementEnd : uint8
	{
		Placed,
		/** Not carried out: the service said so, or was too busy for every one of its sends. */
		NotPlaced,
		/** Without the service's word on one of its sends: it may have been carried out. */
		NotConfirmed,
		/** A later send to what it sets went after it (its placement goes, was placed, or may have been): what shows there
		 *  is that send's to say. */
		Overtaken,
	};

	/** How the placement Call ended, from all of its sends rather than from its last word: a deadline that came while it
	 *  waited to go again after answers that it was not carried out leaves it not carried out. */
	EPlacementEnd ReadPlacementEnd(bool bOk, const FConnectCallCore& Call, bool bOvertaken)
	{
		if (bOk)
		{
			return EPlacementEnd::Placed;
		}
		if (bOvertaken)
		{
			return EPlacementEnd::Overtaken;
		}
		return Call.MayHaveBeenCarriedOut() ? EPlacementEnd::NotConfirmed : EPlacementEnd::NotPlaced;
	}

	/** Why a placement that was not carried out failed: for one whose time ran out while it waited to go again, what the
	 *  service last said of it. */
	FString PlacementFailureText(const FZizevaProtoError& Error, const FConnectCallCore& Call)
	{
		if (Error.Domain != EZizevaProtoErrorDomain::Local || Error.GetConnectCode() != EZizevaConnectCode::DeadlineExceeded)
		{
			return Error.Message;
		}
		const int32 Seconds = FMath::RoundToInt(Call.Timeout.GetTotalSeconds());
		const FString Said = ZizevaOutsideText::OneLine(Call.LastError.Message);
		if (FConnectAnswers::Read(false, Call.LastError) == EConnectAnswer::Busy)
		{
			return FString::Printf(TEXT("Zizeva stayed too busy for it for %d s (%s)"), Seconds, *Said);
		}
		if (Call.LastError.bNeverReachedService)
		{
			return FString::Printf(TEXT("Zizeva could not be reached for %d s (%s)"), Seconds, *Said);
		}
		return Error.Message;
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
	void ReportPlacement(FZizevaSend& Send, EPlacementEnd End, const FString& Error, int32 Uploaded, const FZizevaSendOrder& Order)
	{
		const FText Label = FText::FromString(Order.Target.Label);
		switch (End)
		{
		case EPlacementEnd::Placed:
			Send.ReportSendResult(true, FString(), Order);
			return;
		case EPlacementEnd::NotPlaced:
			Send.ReportSendResult(false, JoinSentences(Error, StayText(Uploaded)), Order);
			return;
		case EPlacementEnd::NotConfirmed:
			ZizevaNotifications::ShowError(FText::Format(LOCTEXT("SendNotConfirmed", "Send to {0} is not confirmed: {1}"), Label,
				FText::FromString(JoinSentences(Error, LOCTEXT("MayBePlaced", "The picture may be there already; sending it there again does not place it twice.").ToString()))));
			return;
		case EPlacementEnd::Overtaken:
			ZizevaNotifications::ShowError(FText::FromString(JoinSentences(
				FText::Format(LOCTEXT("SendOvertaken", "Send to {0} gave way: a later send to it went after it."), Label).ToString(), StayText(Uploaded))));
			return;
		}
	}

	/** One placement of a picture on one place, whatever its position and label. */
	FString PlacementKey(const FZizevaSendTarget& Target, const FString& ResourceId)
	{
		return FString::Printf(TEXT("%d|%s|%s|%s|%s"), static_cast<int32>(Target.Kind), *Target.DocumentId.ToLower(), *Target.PanelId.ToLower(), *Target.SceneId.ToLower(), *ResourceId);
	}

	/** The scene's picture set to the image. Setting the scene's image again sets the same image: a send of it after one
	 *  without the service's word is safe. */
	FZizevaProjectsV1UpdateSceneRequest SceneRequest(const FZizevaSendOrder& Order, const FZizevaSendImage& Image)
	{
		FZizevaProjectsV1UpdateSceneRequest Request;
		Request.ProjectId = Order.ProjectId;
		Request.SceneId = Order.Target.SceneId;
		Request.SetResourceId(Image.ResourceId);
		Request.SetResourceType(EZizevaProjectsV1ResourceType::RESOURCETYPEIMAGE);
		return Request;
	}

	/** The image placed on the order's document (its panel, when it names one), with a new operation id. */
	FZizevaDocumentsV1PlaceHostImagesRequest DocumentRequest(const FZizevaSendOrder& Order, const FZizevaSendImage& Image)
	{
		FZizevaDocumentsV1PlaceHostImagesRequest Request;
		Request.ProjectId = Order.ProjectId;
		Request.DocumentId = Order.Target.DocumentId;
		Request.Host = FZizevaEditorServices::HostName;
		Request.PanelId = Order.Target.PanelId;
		FZizevaDocumentsV1HostImage& Placed = Request.Images.AddDefaulted_GetRef();
		Placed.ResourceId = Image.ResourceId;
		Placed.Label = Image.Label;
		if (Image.Facts)
		{
			Placed.SetFacts(ZizevaJsonToStruct(Image.Facts));
		}
		Request.ClientOpId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
		return Request;
	}
}

/** One SendPictures call: its pictures, what has been uploaded so far, and where they go. */
struct FZizevaSend::FSendRun
{
	TArray<FZizevaSendPicture> Pictures;
	TArray<FZizevaSendImage> Images;
	int32 Next = 0;
	FZizevaSendOrder Order;
	FString Label;
	TSharedPtr<FJsonObject> Facts;
	FString Kind;
};

FZizevaSendOrder FZizevaSend::MakeOrder(const FZizevaSendTarget& Target)
{
	FZizevaSendOrder Order;
	Order.ProjectId = ResolveProjectId();
	Order.Target = Target;
	Order.Turn = ++LastTurn;
	Order.UserId = Services ? Services->UserId : FString();
	Order.SignIn = Services ? TSharedPtr<FZizevaSignIn>(Services->CurrentSignIn()) : nullptr;
	return Order;
}

void FZizevaSend::SendViewport(const FZizevaSendTarget& Target)
{
	if (Target.Kind == EZizevaSendTargetKind::None)
	{
		ShowNoTarget();
		return;
	}
	const FZizevaSendOrder Order = MakeOrder(Target);
	const FString Time = FDateTime::Now().ToString(TEXT("%H:%M"));
	const FString Label = FString::Printf(TEXT("Viewport %s"), *Time);
	const TArray<FString> Passes = ZizevaCaptureConfig::EffectiveSwitches(Services).Passes;
	const bool bMorePasses = Passes.ContainsByPredicate([](const FString& Pass) { return !Pass.Equals(TEXT("beauty"), ESearchCase::IgnoreCase); });
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();

	if (bMorePasses)
	{
		FZizevaCaptureSettings Settings = ZizevaFrameCapture::MakeCaptureSettings(Services ? Services->AspectRatio : FString());
		Settings.Passes = Passes;
		FZizevaFrameCapture::Get().EnqueueViewportCapture(Settings, [WeakSend, Order, Label](bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera&, const FString& Error)
			{
				const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
				if (!This)
				{
					return;
				}
				if (!bOk)
				{
					This->ReportSendResult(false, Error, Order);
					return;
				}
				const TSharedPtr<FJsonObject> Facts = ZizevaFrameCapture::BuildFactsJson(Payload.Facts);
				This->AddPlayheadMarkerFacts(Facts);
				This->SendCapture(Payload, Facts, Order, Label, TEXT("viewport"));
			});
		return;
	}

	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	if (!FZizevaFrameCapture::Get().CaptureViewport(0, Bytes, Hash, Error))
	{
		ReportSendResult(false, Error, Order);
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
	Step->ProjectId = Order.ProjectId;
	Step->FileName = FString::Printf(TEXT("unreal-viewport-%s.%s"), *UtcStamp(), *Type.Extension);
	Step->ContentType = Type.MimeType;
	Step->Bytes = MoveTemp(Bytes);
	Step->Hash = Hash;
	Step->Metadata = Metadata;
	Step->Done = [WeakSend, Order, Label, Facts](const FZizevaUploadResult& Result, const FString& OutOfTime)
	{
		const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
		if (!This)
		{
			return;
		}
		if (!Result.bOk)
		{
			This->ReportSendResult(false, UploadFailureText(Result, OutOfTime, 0), Order);
			return;
		}
		This->Unsaid.FindOrAdd(Order.Turn).ResourceIds.AddUnique(Result.ResourceId);
		This->PlaceOnTarget(Order, {FZizevaSendImage{Result.ResourceId, Label, Facts}});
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
	const FZizevaSendOrder Order = MakeOrder(Target);
	const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
	if (!Sequencer)
	{
		ReportSendResult(false, TEXT("No open Sequencer."), Order);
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
		[WeakSend, Order, PictureLabel, MarkerText, Frame](bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera&, const FString& Error)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			if (!bOk)
			{
				This->ReportSendResult(false, Error, Order);
				return;
			}
			const TSharedPtr<FJsonObject> Facts = ZizevaFrameCapture::BuildFactsJson(Payload.Facts);
			if (!MarkerText.IsEmpty())
			{
				Facts->SetStringField(TEXT("marker_id"), MarkerText);
			}
			Facts->SetNumberField(TEXT("frame"), static_cast<double>(Frame));
			This->SendCapture(Payload, Facts, Order, PictureLabel, TEXT("send"));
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

void FZizevaSend::SendCapture(const FZizevaCapturePayload& Capture, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendOrder& Order, const FString& Label, const FString& Kind)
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
	SendPictures(MoveTemp(Pictures), Facts, Order, Label, Kind);
}

void FZizevaSend::SendPictures(TArray<FZizevaSendPicture> Pictures, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendTarget& Target, const FString& Label, const FString& Kind)
{
	SendPictures(MoveTemp(Pictures), Facts, MakeOrder(Target), Label, Kind);
}

void FZizevaSend::SendPictures(TArray<FZizevaSendPicture> Pictures, const TSharedPtr<FJsonObject>& Facts, const FZizevaSendOrder& Order, const FString& Label, const FString& Kind)
{
	if (Pictures.IsEmpty())
	{
		ReportSendResult(false, TEXT("The render wrote no picture."), Order);
		return;
	}
	const TSharedRef<FSendRun> Run = MakeShared<FSendRun>();
	Run->Pictures = MoveTemp(Pictures);
	Run->Order = Order;
	Run->Label = Label;
	Run->Facts = Facts;
	Run->Kind = Kind;
	RunStep(Run);
}

void FZizevaSend::RunStep(const TSharedRef<FSendRun>& Run)
{
	if (Run->Next >= Run->Pictures.Num())
	{
		PlaceOnTarget(Run->Order, Run->Images);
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
	Step->ProjectId = Run->Order.ProjectId;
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
			This->ReportSendResult(false, UploadFailureText(Result, OutOfTime, Run->Images.Num()), Run->Order);
			return;
		}
		Run->Images.Add({Result.ResourceId, Run->Label, Run->Facts});
		This->Unsaid.FindOrAdd(Run->Order.Turn).ResourceIds.AddUnique(Result.ResourceId);
		This->RunStep(Run);
	};
	SendUpload(Step);
}

void FZizevaSend::SendUpload(const TSharedRef<FSendUpload>& Step)
{
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Upload(Step->ProjectId, Step->FileName, Step->ContentType, Step->Bytes, Step->Hash, Step->Metadata, [WeakSend, Step](const FZizevaUploadResult& Result)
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
	const TOptional<float> Next = Result.bExistingBeingReleased || !CanUpload(Step->ProjectId) ? TOptional<float>() : Step->RideOut.Next(Result, OutOfTime);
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

bool FZizevaSend::CanUpload(const FString& ProjectId) const
{
	return Uploader.IsValid() && HasApi() && !ProjectId.IsEmpty();
}

TSharedPtr<FZizevaUploadHandle> FZizevaSend::Upload(const FString& ProjectId, const FString& FileName, const FString& ContentType, TArray<uint8> Bytes, const FString& Hash,
	const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> Done)
{
	if (!CanUpload(ProjectId))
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

TSharedPtr<FZizevaUploadHandle> FZizevaSend::UploadEncoded(const FString& ProjectId, const FString& BaseName, TArray<uint8> Bytes, const FString& Hash,
	const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> Done)
{
	const FZizevaImageType Type = FZizevaSyncService::ImageType(Bytes);
	return Upload(ProjectId, BaseName + TEXT(".") + Type.Extension, Type.MimeType, MoveTemp(Bytes), Hash, Metadata, MoveTemp(Done));
}

void FZizevaSend::PlaceOnTarget(const FZizevaSendOrder& Order, const TArray<FZizevaSendImage>& Images)
{
	if (!HasApi() || Images.IsEmpty())
	{
		return;
	}
	if (Order.Target.Kind == EZizevaSendTargetKind::Gallery)
	{
		ReportSendResult(true, FString(), Order);
		return;
	}
	const FString Thing = ThingKey(Order);
	if (!Thing.IsEmpty() && IsOvertaken(Thing, Order.Turn))
	{
		// A later send's picture is there, or on its way: placed now, this one would undo it.
		ReportPlacement(*this, EPlacementEnd::Overtaken, FString(), Images.Num(), Order);
		Unsaid.Remove(Order.Turn);
		return;
	}
	Place(Order, Images[0], Images.Num());
}

FString FZizevaSend::ThingKey(const FZizevaSendOrder& Order)
{
	const FZizevaSendTarget& Target = Order.Target;
	if (Target.Kind == EZizevaSendTargetKind::Scene)
	{
		return FString::Printf(TEXT("scene|%s|%s"), *Order.ProjectId.ToLower(), *Target.SceneId.ToLower());
	}
	if (Target.Kind == EZizevaSendTargetKind::Storyboard && !Target.PanelId.IsEmpty())
	{
		return FString::Printf(TEXT("panel|%s|%s|%s"), *Order.ProjectId.ToLower(), *Target.DocumentId.ToLower(), *Target.PanelId.ToLower());
	}
	return FString();
}

bool FZizevaSend::IsOvertaken(const FString& Thing, uint64 Turn) const
{
	const FThing* Record = Things.Find(Thing);
	return Record != nullptr && Record->Settings.ContainsByPredicate([Turn](const FSetting& Setting) { return Setting.Turn > Turn && Setting.bMaySet; });
}

void FZizevaSend::Place(const FZizevaSendOrder& Order, const FZizevaSendImage& Image, int32 Uploaded)
{
	const FZizevaSendTarget& Target = Order.Target;
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	TSharedPtr<FConnectCallCore> Call;
	TFunction<void()> StartCall;
	if (Target.Kind == EZizevaSendTargetKind::Scene)
	{
		const auto SceneCall = Services->Api->Scenes()->UpdateScene(SceneRequest(Order, Image));
		SceneCall->OnComplete.AddLambda([WeakSend, Order, Image, Uploaded, WeakCall = SceneCall.ToWeakPtr()](const TProtoResult<FZizevaProjectsV1UpdateSceneResponse>& Result)
			{
				const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
				const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
				if (This && Ended)
				{
					This->EndPlacement(Order, Image, Uploaded, *Ended, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(), Order.Target);
				}
			});
		Call = SceneCall;
		StartCall = [SceneCall]() { SceneCall->Start(); };
	}
	else
	{
		FZizevaDocumentsV1PlaceHostImagesRequest Request = DocumentRequest(Order, Image);
		// A placement that adds the picture here and ended without the service's word may have been carried out: sent again,
		// it carries the same operation id, so that the service places the picture once. One into a storyboard panel sets
		// the panel, which a send of the picture again only sets once more: it is a placement of its own, which the service
		// carries out whatever it did with an earlier one, so that the panel takes the latest send.
		const FString Key = ThingKey(Order).IsEmpty() ? PlacementKey(Target, Image.ResourceId) : FString();
		if (const FString* const Unconfirmed = Key.IsEmpty() ? nullptr : UnconfirmedOpIds.Find(Key))
		{
			Request.ClientOpId = *Unconfirmed;
		}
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
		const auto DocumentCall = Services->Api->Documents()->PlaceHostImages(MoveTemp(Request));
		DocumentCall->OnComplete.AddLambda([WeakSend, Order, Image, Uploaded, Key, OpId, WeakCall = DocumentCall.ToWeakPtr()](const TProtoResult<FZizevaDocumentsV1PlaceHostImagesResponse>& Result)
			{
				const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
				const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
				if (!This || !Ended)
				{
					return;
				}
				if (!Key.IsEmpty() && Ended->MayHaveBeenCarriedOut() && !Result.bOk)
				{
					This->UnconfirmedOpIds.Add(Key, OpId);
				}
				else
				{
					This->UnconfirmedOpIds.Remove(Key);
				}
				FZizevaSendTarget PlacedOn = Order.Target;
				if (Result.bOk && PlacedOn.DocumentId.IsEmpty() && Result.Value().bHasDocument)
				{
					PlacedOn.DocumentId = Result.Value().Document.Id;
				}
				This->EndPlacement(Order, Image, Uploaded, *Ended, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(), PlacedOn);
			});
		Call = DocumentCall;
		StartCall = [DocumentCall]() { DocumentCall->Start(); };
	}
	SetUpPlacement(*Call);
	// Each of its sends goes as the user who sent the picture, or not at all.
	FZizevaEditorServices::GoesOnlyAs(Services.ToSharedRef(), *Call, Order.UserId);
	const FString Thing = ThingKey(Order);
	if (!Thing.IsEmpty())
	{
		FThing& Record = Things.FindOrAdd(Thing);
		for (const FSetting& Earlier : Record.Settings)
		{
			// Sent again after this one, an earlier placement would undo it: one waiting to go again gives way, and this one
			// waits for the answer of one on its way.
			Call->Supersedes.Add(Earlier.Call);
		}
		if (Record.MayLandUntilSeconds > FPlatformTime::Seconds())
		{
			Call->bMayBeUndone = true;
			Call->MayBeUndoneUntilSeconds = FMath::Max(Call->MayBeUndoneUntilSeconds, Record.MayLandUntilSeconds);
		}
		Record.Settings.Add(FSetting{Order.Turn, Call, true});
		// A later send sets the thing now: what an earlier one owes to set it again no longer matters.
		Services->Api->GetOwed()->Forget(AgainThing(Thing));
	}
	if (FUnsaid* const Going = Unsaid.Find(Order.Turn))
	{
		Going->Placement = Call;
		Going->Label = Order.Target.Label;
	}
	StartCall();
}

void FZizevaSend::EndPlacement(const FZizevaSendOrder& Order, const FZizevaSendImage& Image, int32 Uploaded, const FConnectCallCore& Call, bool bOk,
	const FZizevaProtoError& Error, const FZizevaSendTarget& PlacedOn)
{
	if (bShutDown)
	{
		// Ended by the shut-down, which releases what it uploaded.
		return;
	}
	const FString Thing = ThingKey(Order);
	const EPlacementEnd End = ReadPlacementEnd(bOk, Call, !Thing.IsEmpty() && IsOvertaken(Thing, Order.Turn));
	FThing* const Record = Thing.IsEmpty() ? nullptr : Things.Find(Thing);
	if (Record != nullptr)
	{
		uint64 LatestSet = 0;
		for (FSetting& Setting : Record->Settings)
		{
			if (Setting.Call.Pin().Get() == &Call)
			{
				Setting.bMaySet = End == EPlacementEnd::Placed || Call.MayHaveBeenCarriedOut();
			}
			const TSharedPtr<FConnectCallCore> Other = Setting.Call.Pin();
			if (Setting.bMaySet && (!Other || Other->IsFinished()))
			{
				LatestSet = FMath::Max(LatestSet, Setting.Turn);
			}
		}
		// What goes, and the latest that ended having set the thing or maybe so, are what a send can be overtaken by.
		Record->Settings.RemoveAll([LatestSet](const FSetting& Setting)
			{
				const TSharedPtr<FConnectCallCore> Other = Setting.Call.Pin();
				return (!Other || Other->IsFinished()) && (!Setting.bMaySet || Setting.Turn < LatestSet);
			});
		if (Call.MayLandLate())
		{
			const double Until = Call.GetLatestSendSeconds() + FConnectCallCore::MayLandWithinSeconds;
			Record->MayLandUntilSeconds = FMath::Max(Record->MayLandUntilSeconds, Until);
			double& PictureUntil = Record->MayLand.FindOrAdd(Image.ResourceId, 0.0);
			PictureUntil = FMath::Max(PictureUntil, Until);
		}
	}
	const FString Why = bOk ? FString() : PlacementFailureText(Error, Call);
	FZizevaSendOrder Reported = Order;
	Reported.Target = PlacedOn;
	ReportPlacement(*this, End, Why, Uploaded, Reported);
	Unsaid.Remove(Order.Turn);
	if (End != EPlacementEnd::Placed || Record == nullptr || !Call.bMayBeUndone || Call.MayBeUndoneUntilSeconds <= FPlatformTime::Seconds())
	{
		return;
	}
	OwePlaceAgain(Order, Image, *Record, Call.MayBeUndoneUntilSeconds);
}

FString FZizevaSend::AgainThing(const FString& Thing)
{
	return TEXT("set again|") + Thing;
}

void FZizevaSend::OwePlaceAgain(const FZizevaSendOrder& Order, const FZizevaSendImage& Image, const FThing& Record, double UntilSeconds)
{
	if (!HasApi())
	{
		return;
	}
	// An earlier placement of the thing that had no answer of the service's may be carried out after this one: this one is
	// owed once more when that can no longer land, as the user who sent it, unless a later send has set the thing by then.
	// A scene is read first, and set again only while it shows what such an earlier send set.
	const double Now = FPlatformTime::Seconds();
	const FString Thing = ThingKey(Order);
	FZizevaOwedWord Word;
	Word.Thing = AgainThing(Thing);
	Word.UserId = Order.UserId;
	Word.NotBefore = FDateTime::UtcNow() + FTimespan::FromSeconds(UntilSeconds - Now);
	Word.What = FString::Printf(TEXT("picture of %s"), *Order.Target.Label);
	for (const TPair<FString, double>& Earlier : Record.MayLand)
	{
		if (Earlier.Value > Now && !Earlier.Key.Equals(Image.ResourceId, ESearchCase::CaseSensitive))
		{
			Word.Undoers.Add(Earlier.Key);
		}
	}
	if (Order.Target.Kind == EZizevaSendTargetKind::Scene)
	{
		Word.Call = EZizevaOwedCall::SetSceneAgain;
		Word.Request = SceneRequest(Order, Image).ToJson();
	}
	else
	{
		Word.Call = EZizevaOwedCall::SetPanelAgain;
		Word.Request = DocumentRequest(Order, Image).ToJson();
	}
	FZizevaOwedHooks Hooks;
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Hooks.BeforeStart = [WeakSend, Thing, Turn = Order.Turn](const TSharedRef<FConnectCallCore>& Call)
	{
		// While the send component lives, a later send to the thing goes after it, as after any placement of it.
		if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
		{
			This->Things.FindOrAdd(Thing).Settings.Add(FSetting{Turn, Call, true});
		}
	};
	Hooks.Said = [Label = Order.Target.Label](const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered)
	{
		if (!bOk)
		{
			UE_LOG(LogZizevaSend, Warning, TEXT("The placement on %s after an earlier send that may have landed late did not go through: %s"), *Label,
				*ZizevaOutsideText::OneLine(Error.ToString()));
		}
	};
	UE_LOG(LogZizevaSend, Log, TEXT("Placing on %s again in %.0f s, once an earlier send to it without an answer can no longer land"), *Order.Target.Label, UntilSeconds - Now);
	Services->Api->GetOwed()->Owe(MoveTemp(Word), Order.SignIn, MoveTemp(Hooks));
}

void FZizevaSend::ReportSendResult(bool bOk, const FString& Error, const FZizevaSendOrder& Order)
{
	// Said: what it uploaded is named (placed, or left in the project's gallery).
	Unsaid.Remove(Order.Turn);
	const FZizevaSendTarget& Target = Order.Target;
	if (!bOk)
	{
		ZizevaNotifications::ShowError(FText::Format(LOCTEXT("SendFailed", "Send to {0} failed: {1}"), FText::FromString(Target.Label), FText::FromString(Error)));
		return;
	}
	if (Target.Kind != EZizevaSendTargetKind::Scene)
	{
		LastTarget = Target;
	}
	ZizevaNotifications::ShowSuccessWithLink(FText::Format(LOCTEXT("SentOne", "Sent to {0}."), FText::FromString(Target.Label)), Order.ProjectId, Target.DocumentId,
		Target.Kind == EZizevaSendTargetKind::Gallery ? FString(TEXT("gallery")) : FString());
	BroadcastChanged();
}

void FZizevaSend::DeleteUpload(const FString& ResourceId, const TSharedPtr<FZizevaSignIn>& SignIn)
{
	if (!HasApi() || ResourceId.IsEmpty())
	{
		return;
	}
	// Through the API holder's record of releases: a picture another upload was answered with is kept, and an upload
	// answered with it while its deletion is on its way does not use it.
	// As the sign-in it was made for, though the session signs out, or another user signs in, while it goes again.
	Services->Api->GetReleases()->DeleteOwn(Services->Api->Resources(), ResourceId,
		FZizevaEditorServices::GoesAsSignIn(SignIn.IsValid() ? SignIn.ToSharedRef() : Services->CurrentSignIn()));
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
