// Sending pictures: the viewport and a frame of the open sequence are captured, every picture of a send is
// uploaded into the send project one after another, and the first is placed on the target (a gallery keeps
// the uploads as they are). The outcome is one toast.
#include "Send/ZizevaSend.h"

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
	UploadEncoded(FString::Printf(TEXT("unreal-viewport-%s"), *UtcStamp()), MoveTemp(Bytes), Hash, Metadata,
		[WeakSend, Target, Label, Facts](const FZizevaUploadResult& Result)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			if (!Result.bOk)
			{
				This->ReportSendResult(false, Result.Error.Message, Target);
				return;
			}
			This->PlaceOnTarget(Target, {FZizevaSendImage{Result.ResourceId, Label, Facts}});
		});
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
	const FString Hash = ZizevaFrameCapture::Sha256Hex(Picture.Bytes);
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Upload(FileName, Picture.ContentType, Picture.Bytes, Hash, Metadata, [WeakSend, Run](const FZizevaUploadResult& Result)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			if (!Result.bOk)
			{
				This->ReportSendResult(false, Result.Error.Message, Run->Target);
				return;
			}
			Run->Images.Add({Result.ResourceId, Run->Label, Run->Facts});
			This->RunStep(Run);
		});
}

TSharedPtr<FZizevaUploadHandle> FZizevaSend::Upload(const FString& FileName, const FString& ContentType, TArray<uint8> Bytes, const FString& Hash,
	const TSharedPtr<FJsonObject>& Metadata, TFunction<void(const FZizevaUploadResult&)> Done)
{
	const FString ProjectId = ResolveProjectId();
	if (!Uploader || !HasApi() || ProjectId.IsEmpty())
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
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	if (Target.Kind == EZizevaSendTargetKind::Scene)
	{
		FZizevaProjectsV1UpdateSceneRequest Request;
		Request.ProjectId = ProjectId;
		Request.SceneId = Target.SceneId;
		Request.SetResourceId(Image.ResourceId);
		Request.SetResourceType(EZizevaProjectsV1ResourceType::RESOURCETYPEIMAGE);
		Services->Api->Scenes()->UpdateScene(Request, [WeakSend, Target](const TProtoResult<FZizevaProjectsV1UpdateSceneResponse>& Result)
			{
				if (const TSharedPtr<FZizevaSend> This = WeakSend.Pin())
				{
					This->ReportSendResult(Result.bOk, Result.bOk ? FString() : Result.Error().Message, Target);
				}
			});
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
	Request.ClientOpId = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphensLower);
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
	Services->Api->Documents()->PlaceHostImages(Request, [WeakSend, Target](const TProtoResult<FZizevaDocumentsV1PlaceHostImagesResponse>& Result)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			FZizevaSendTarget PlacedOn = Target;
			if (Result.bOk && PlacedOn.DocumentId.IsEmpty() && Result.Value().bHasDocument)
			{
				PlacedOn.DocumentId = Result.Value().Document.Id;
			}
			This->ReportSendResult(Result.bOk, Result.bOk ? FString() : Result.Error().Message, PlacedOn);
		});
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
