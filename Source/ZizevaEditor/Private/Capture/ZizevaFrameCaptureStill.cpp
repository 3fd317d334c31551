// Capturing one still of the running job: the camera, the framing, the beauty captures with the still's
// anti-aliasing, the depth and clay passes, their readbacks and the facts of the frame. Game thread; it does
// not wait for the GPU.
#include "Camera/CameraComponent.h"
#include "CineCameraComponent.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Level.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
#include "ISequencer.h"
#include "LevelEditorViewport.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "UObject/Package.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaContentHash.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIdsGather.h"
#include "ZizevaProjectSettings.h"
#include "Sequence/ZizevaSubjectBindings.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	/** The scene the content hash reads: the capture camera, the actors in view and the world's lights. */
	ZizevaContentHash::FScene HashSceneOf(const FZizevaGatherResult& Gather)
	{
		ZizevaContentHash::FScene Scene;
		Scene.CameraLocation = Gather.ViewLocation;
		Scene.CameraRotation = Gather.ViewRotation;
		Scene.CameraFov = Gather.ViewFov;
		Scene.Actors.Reserve(Gather.HashActors.Num());
		for (const FZizevaObjectIdResult& Line : Gather.HashActors)
		{
			ZizevaContentHash::FActor& Actor = Scene.Actors.AddDefaulted_GetRef();
			Actor.Path = Line.Path;
			Actor.Class = Line.ClassName;
			Actor.Location = Line.Location;
			Actor.Rotation = Line.Rotation;
			Actor.Scale = Line.Scale;
			Actor.Mesh = Line.Asset;
			Actor.Materials = Line.Materials;
		}
		Scene.Lights.Reserve(Gather.HashLights.Num());
		for (const FZizevaHashLight& Line : Gather.HashLights)
		{
			ZizevaContentHash::FLight& Light = Scene.Lights.AddDefaulted_GetRef();
			Light.Path = Line.Path;
			Light.Class = Line.ClassName;
			Light.Location = Line.Location;
			Light.Rotation = Line.Rotation;
			Light.Intensity = Line.Intensity;
			Light.Color = Line.Color;
		}
		return Scene;
	}
}

namespace ZizevaFrameCapture
{
	bool ChooseCamera(const TSharedPtr<ISequencer>& Sequencer, FMinimalViewInfo& View, AActor*& OutActor, FZizevaCaptureCamera& Camera, FString& OutError)
	{
		const int32 LocalFrame = Sequencer ? Sequencer->GetLocalTime().Time.GetFrame().Value : 0;
		if (UCameraComponent* Component = FindCutCamera(Sequencer, OutActor))
		{
			Component->GetCameraView(0.0f, View);
			Camera.Name = OutActor ? OutActor->GetActorLabel(true) : FString();
			if (const UCineCameraComponent* Cine = Cast<UCineCameraComponent>(Component))
			{
				Camera.FocalLength = Cine->CurrentFocalLength;
				Camera.SensorWidth = Cine->Filmback.SensorWidth;
			}
			return true;
		}

		FLevelEditorViewportClient* Client = nullptr;
		if (GEditor)
		{
			for (FLevelEditorViewportClient* Candidate : GEditor->GetLevelViewportClients())
			{
				if (Candidate && Candidate->IsPerspective())
				{
					Client = Candidate;
					break;
				}
			}
		}
		if (!Client)
		{
			OutError = TEXT("No camera-cut camera and no perspective level viewport");
			return false;
		}
		if (Sequencer)
		{
			UE_LOG(LogZizevaCapture, Warning, TEXT("No camera-cut camera at frame %d; capturing from the level viewport."), LocalFrame);
		}
		View.Location = Client->GetViewTransform().GetLocation();
		View.Rotation = Client->GetViewTransform().GetRotation();
		View.FOV = Client->ViewFOV;
		View.AspectRatio = Client->AspectRatio;
		Camera.bFromViewport = true;
		Camera.Name = TEXT("Level viewport");
		return true;
	}
}

namespace
{
	/** Puts the scene capture where the camera is, looking as it looks, drawing into the beauty target; false when its
	 *  show flags could not be set. */
	bool PlaceSceneCapture(USceneCaptureComponent2D& Component, AActor* CameraActor, const FMinimalViewInfo& View, UTextureRenderTarget2D* Beauty, const FZizevaCaptureSettings& Settings)
	{
		if (CameraActor && CameraActor->GetRootComponent())
		{
			Component.AttachToComponent(CameraActor->GetRootComponent(), FAttachmentTransformRules::KeepWorldTransform);
		}
		else
		{
			Component.DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
		}
		Component.TextureTarget = Beauty;
		Component.SetWorldLocationAndRotation(View.Location, View.Rotation);
		Component.ProjectionType = View.ProjectionMode;
		Component.OrthoWidth = View.OrthoWidth;
		Component.FOVAngle = View.FOV;
		Component.CaptureSource = SCS_FinalColorLDR;
		Component.PostProcessSettings = View.PostProcessSettings;
		Component.PostProcessBlendWeight = View.PostProcessBlendWeight;
		return ZizevaReflectedCalls::SetShowFlagSettings(&Component, ZizevaFrameCapture::MakeCaptureShowFlags(Settings.Switches));
	}

	/** Captures the beauty with the still's anti-aliasing: the warm-up captures first, each later one blending into
	 *  the history. False when the scene could not be rendered. */
	bool CaptureBeauty(USceneCaptureComponent2D& Component, const FZizevaCaptureSettings& Settings)
	{
		int32 Captures = Settings.WarmUpCaptures;
		bool bEvenWeights = false;
		FZizevaConsoleVariableOverrides Overrides;
		if (Settings.StillRenderer.IsSet())
		{
			const FZizevaStillAntiAliasing Choice = ZizevaFrameCapture::ChooseStillAntiAliasing((uint8)Settings.StillRenderer.GetValue(), Settings.WarmUpCaptures);
			Captures = Choice.WarmUpCaptures;
			bEvenWeights = Choice.bEvenTaaWeights;
			Overrides.Set(TEXT("r.AntiAliasingMethod"), FString::FromInt(Choice.Method));
		}
		Component.ShowFlags.SetTemporalAA(Captures > 0);
		Component.bCameraCutThisFrame = Captures > 0;
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_CaptureScene_Beauty);
		bool bRendered = true;
		for (int32 Index = 0; Index <= Captures && bRendered; ++Index)
		{
			if (bEvenWeights)
			{
				Overrides.Set(TEXT("r.TemporalAACurrentFrameWeight"), FString::SanitizeFloat(ZizevaFrameCapture::TaaCurrentFrameWeight(Index)));
			}
			bRendered = ZizevaReflectedCalls::CaptureScene(&Component);
		}
		Component.ShowFlags.SetTemporalAA(false);
		return bRendered;
	}
}

bool FZizevaFrameCapture::CaptureFrame(const TSharedPtr<FZizevaCaptureResult>& Result, FString& OutError)
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_CaptureFrame);
	const double Start = FPlatformTime::Seconds();
	const TSharedPtr<FZizevaCaptureJob> Job = Result->Job;
	if (!Job)
	{
		OutError = TEXT("Capture cancelled");
		return false;
	}
	const FZizevaCaptureSettings& Settings = Job->Settings;

	const TSharedPtr<ISequencer> Sequencer = Job->Sequencer.Pin();
	if (!Sequencer && !Job->bNoSequencer)
	{
		OutError = TEXT("Sequencer closed during capture");
		return false;
	}
	UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	if (!World)
	{
		OutError = TEXT("No editor world");
		return false;
	}

	FMinimalViewInfo View;
	AActor* CameraActor = nullptr;
	if (!ZizevaFrameCapture::ChooseCamera(Sequencer, View, CameraActor, Result->Camera, OutError))
	{
		return false;
	}

	const float CameraAspect = View.AspectRatio > 0.0f ? View.AspectRatio : 0.0f;
	const FZizevaCaptureLayout Layout = ZizevaFrameCapture::ComputeCaptureLayout(Settings.AspectRatio, Settings.LongEdge, CameraAspect, (EZizevaCaptureAspectPolicy)Settings.AspectPolicy);

	USceneCaptureComponent2D* Component = GetSceneCapture(World);
	UTextureRenderTarget2D* Beauty = Component ? GetBeautyTarget(Layout.RenderSize) : nullptr;
	if (!Component || !Beauty)
	{
		OutError = TEXT("Failed to create the scene capture");
		return false;
	}

	if (!PlaceSceneCapture(*Component, CameraActor, View, Beauty, Settings))
	{
		OutError = TEXT("The scene capture's show flags could not be set (SetShowFlagSettings could not be called)");
		return false;
	}
	if (!CaptureBeauty(*Component, Settings))
	{
		OutError = TEXT("The scene capture could not render the frame (CaptureScene could not be called)");
		return false;
	}

	Result->Camera.FieldOfView = View.FOV;
	Result->Camera.Location = View.Location;
	Result->Camera.Rotation = View.Rotation;
	Result->Layout = Layout;
	const FIntRect ReadRect = ZizevaFrameCapture::ReadRectPixels(Layout, Layout.RenderSize);
	Result->ReadSize = FIntPoint(ReadRect.Width(), ReadRect.Height());
	Result->BeautyReadback = ZizevaFrameCapture::StartReadback(Beauty, ReadRect, 4);
	Result->bJpeg = Settings.bJpeg;

	// Objects in view and the facts of the frame.
	FZizevaGatherResult Gather;
	{
		TSet<AActor*> Subjects;
		if (Sequencer)
		{
			Subjects = ZizevaSubjectBindings::Collect(Sequencer.ToSharedRef());
		}
		const UZizevaProjectSettings* Project = UZizevaProjectSettings::Get();
		FZizevaGatherOptions Options;
		Options.Rules = Project->Rules;
		Options.GroupFolderDepth = Project->GroupFolderDepth;
		Options.SubjectActors = &Subjects;
		const float ObjectAspect = CameraAspect > 0.0f ? CameraAspect : ZizevaFrameCapture::ParseAspectRatio(Settings.AspectRatio);
		ZizevaObjectIds::GatherAndAssign(World, View, ObjectAspect, Layout, Options, Gather);
	}
	FZizevaCaptureFacts& Facts = Result->Payload.Facts;
	if (const ULevel* Persistent = World->PersistentLevel.Get())
	{
		Facts.Level = Persistent->GetPackage()->GetFName().ToString();
	}
	Facts.ContentHash = ZizevaContentHash::Compute(HashSceneOf(Gather));
	Facts.Camera.FocalLengthMm = Result->Camera.FocalLength;
	Facts.Camera.SensorWidthMm = Result->Camera.SensorWidth;
	Facts.Camera.FovDeg = View.FOV;
	Facts.Camera.Location = View.Location * 0.01;
	Facts.Camera.Rotation = View.Rotation;
	Facts.Camera.HeightM = (float)(View.Location.Z * 0.01);
	ZizevaFrameCapture::ReadFocusFacts(View.PostProcessSettings, Facts.Camera);
	Facts.Switches = Settings.Switches;
	Facts.ImageRect = ZizevaFrameCapture::ImageRectOf(Layout);

	if (ZizevaFrameCapture::HasPass(Settings.Passes, TEXT("depth")))
	{
		Result->DepthReadback = ZizevaFrameCapture::CaptureSceneDepth(Component, GetFloatTarget(DepthTarget, Layout.RenderSize), ReadRect);
	}

	// Object ids, when the id pass or the object list is asked for and something is in view.
	Result->bObjectIdPass = ZizevaFrameCapture::HasPass(Settings.Passes, TEXT("object_id"));
	if ((Result->bObjectIdPass || Settings.bObjectList) && !Gather.Objects.IsEmpty())
	{
		CaptureObjectIds(*Result, Component, View, Gather, Settings);
	}

	if (ZizevaFrameCapture::HasPass(Settings.Passes, TEXT("clay")))
	{
		if (!ClayExtension)
		{
			ClayExtension = FSceneViewExtensions::NewExtension<FZizevaClayViewExtension>();
		}
		Result->ClayReadback = ZizevaFrameCapture::CaptureSceneClay(Component, Beauty, ClayExtension, ReadRect);
	}

	Component->CaptureSource = SCS_FinalColorLDR;
	Component->TextureTarget = Beauty;

	const double End = FPlatformTime::Seconds();
	Result->ReadbackStartedAt = End;
	Result->CaptureMs = (End - Start) * 1000.0;
	return true;
}
