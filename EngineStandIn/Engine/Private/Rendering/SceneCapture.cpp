// The synthetic renderer behind scene capture components: the scene is taken on the game thread (primitives,
// view, show flags, post-process materials, console variables, view extensions) and drawn by a render command
// into the target's texture, so it lands in submission order with the readbacks around it.
#include "Components/PrimitiveComponent.h"
#include "Components/SceneCaptureComponent.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/TextureRenderTarget2D.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "HAL/IConsoleManager.h"
#include "HAL/UnrealMemory.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpressionSceneTexture.h"
#include "Materials/MaterialInterface.h"
#include "RenderingThread.h"
#include "SceneViewExtension.h"
#include "ShowFlags.h"
#include "StandIn/StandInRHI.h"
#include "StandIn/StandInSceneCaptures.h"
#include "TextureResource.h"

#include <mutex>

// ---------------------------------------------------------------------------------------------------
// Show flags

namespace
{
	const TArray<FString>& ShowFlagNames()
	{
		static const TArray<FString> Names = {
			TEXT("AntiAliasing"), TEXT("Atmosphere"), TEXT("AmbientOcclusion"), TEXT("Bloom"), TEXT("Cloud"), TEXT("DepthOfField"),
			TEXT("DistanceFieldAO"), TEXT("DynamicShadows"), TEXT("EyeAdaptation"), TEXT("Fog"), TEXT("GlobalIllumination"), TEXT("Lighting"),
			TEXT("LightingOnlyOverride"), TEXT("LumenGlobalIllumination"), TEXT("LumenReflections"), TEXT("Materials"), TEXT("MotionBlur"),
			TEXT("PostProcessing"), TEXT("ReflectionEnvironment"), TEXT("ScreenSpaceReflections"), TEXT("TemporalAA"), TEXT("Tonemapper"),
			TEXT("Translucency"), TEXT("VolumetricFog"),
		};
		return Names;
	}

	const int32 TemporalAAIndex = FEngineShowFlags::FindIndexByName(TEXT("TemporalAA"));
	const int32 LightingOnlyOverrideIndex = FEngineShowFlags::FindIndexByName(TEXT("LightingOnlyOverride"));
}

FEngineShowFlags::FEngineShowFlags()
{
	Flags.Init(true, ShowFlagNames().Num());
	// Views start without the lighting-only override.
	Flags[FindIndexByName(TEXT("LightingOnlyOverride"))] = false;
}

int32 FEngineShowFlags::FindIndexByName(const TCHAR* Name, const TCHAR* CommaSeparatedNames)
{
	TArray<FString> Listed;
	if (CommaSeparatedNames)
	{
		FString(CommaSeparatedNames).ParseIntoArray(Listed, TEXT(","));
		for (FString& Entry : Listed)
		{
			Entry.TrimStartAndEndInline();
		}
	}
	const TArray<FString>& Names = CommaSeparatedNames ? Listed : ShowFlagNames();
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		if (Names[Index].Equals(Name, ESearchCase::IgnoreCase))
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

bool FEngineShowFlags::GetSingleFlag(uint32 Index) const
{
	return Flags.IsValidIndex((int32)Index) && Flags[(int32)Index];
}

void FEngineShowFlags::SetSingleFlag(uint32 Index, bool bSet)
{
	if (Flags.IsValidIndex((int32)Index))
	{
		Flags[(int32)Index] = bSet;
	}
}

bool FEngineShowFlags::GetTemporalAA() const
{
	return GetSingleFlag(TemporalAAIndex);
}

void FEngineShowFlags::SetTemporalAA(bool bSet)
{
	SetSingleFlag(TemporalAAIndex, bSet);
}

// ---------------------------------------------------------------------------------------------------
// Views

FSceneView::FSceneView(const FSceneViewFamily* InFamily)
	: Family(InFamily)
{
	if (Family && Family->EngineShowFlags.GetSingleFlag(LightingOnlyOverrideIndex) && GEngine)
	{
		const FLinearColor& Brightness = GEngine->LightingOnlyBrightness;
		DiffuseOverrideParameter = FVector4f(Brightness.R, Brightness.G, Brightness.B, 0.0f);
		SpecularOverrideParameter = FVector4f(0.0f, 0.0f, 0.0f, 0.0f);
	}
}

// ---------------------------------------------------------------------------------------------------
// View extensions

namespace
{
	std::mutex GExtensionsMutex;
	TArray<TWeakPtr<FSceneViewExtensionBase, ESPMode::ThreadSafe>> GExtensions;
}

void FSceneViewExtensions::RegisterExtension(const TSharedRef<FSceneViewExtensionBase, ESPMode::ThreadSafe>& Extension)
{
	std::lock_guard Lock(GExtensionsMutex);
	GExtensions.Add(Extension);
}

TArray<TSharedRef<FSceneViewExtensionBase, ESPMode::ThreadSafe>> FSceneViewExtensions::GatherActiveExtensions()
{
	std::lock_guard Lock(GExtensionsMutex);
	TArray<TSharedRef<FSceneViewExtensionBase, ESPMode::ThreadSafe>> Result;
	FSceneViewExtensionContext Context;
	for (int32 Index = 0; Index < GExtensions.Num();)
	{
		if (TSharedPtr<FSceneViewExtensionBase, ESPMode::ThreadSafe> Extension = GExtensions[Index].Pin())
		{
			if (Extension->IsActiveThisFrame(Context))
			{
				Result.Add(Extension.ToSharedRef());
			}
			++Index;
		}
		else
		{
			GExtensions.RemoveAt(Index);
		}
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------
// Components

USceneCaptureComponent::USceneCaptureComponent(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void FStandInSceneCaptures::SetShowFlagSettings(USceneCaptureComponent* Component, const TArray<FEngineShowFlagsSetting>& InShowFlagSettings)
{
	Component->SetShowFlagSettings(InShowFlagSettings);
}

TArray<FEngineShowFlagsSetting> FStandInSceneCaptures::GetShowFlagSettings(const USceneCaptureComponent* Component)
{
	return Component->GetShowFlagSettings();
}

void FStandInSceneCaptures::CaptureScene(USceneCaptureComponent2D* Component)
{
	Component->CaptureScene();
}

const TArray<FEngineShowFlagsSetting>& USceneCaptureComponent::GetShowFlagSettings() const
{
	return ShowFlagSettings;
}

void USceneCaptureComponent::SetShowFlagSettings(const TArray<FEngineShowFlagsSetting>& InShowFlagSettings)
{
	ShowFlagSettings = InShowFlagSettings;
	ShowFlags = FEngineShowFlags();
	for (const FEngineShowFlagsSetting& Setting : ShowFlagSettings)
	{
		const int32 Index = FEngineShowFlags::FindIndexByName(*Setting.ShowFlagName);
		if (Index != INDEX_NONE)
		{
			ShowFlags.SetSingleFlag(Index, Setting.Enabled);
		}
	}
}

USceneCaptureComponent2D::USceneCaptureComponent2D(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

// ---------------------------------------------------------------------------------------------------
// The renderer

namespace
{
	struct FDrawnPrimitive
	{
		/** Screen rectangle in target pixels (continuous), and the depth of the nearest corner. */
		double MinX = 0.0;
		double MinY = 0.0;
		double MaxX = 0.0;
		double MaxY = 0.0;
		float Depth = 0.0f;
		FColor Color;
		bool bCustomDepth = false;
		int32 Stencil = 0;
	};

	struct FCaptureFrame
	{
		FIntPoint Size = FIntPoint(0, 0);
		EPixelFormat Format = PF_Unknown;
		bool bLinear = false;
		ESceneCaptureSource Source = SCS_SceneColorHDR;
		TArray<FDrawnPrimitive> Primitives;
		bool bWriteStencil = false;
		bool bDiffuseOverride = false;
		FLinearColor DiffuseOverride;
		/** The post-process material that replaces the tonemapper, if any. */
		const UMaterial* PostMaterial = nullptr;
		bool bTemporalAA = false;
		bool bCameraCut = false;
		float CurrentFrameWeight = 1.0f;
		const void* HistoryKey = nullptr;
		bool bKeepHistory = false;
	};

	struct FHistory
	{
		FIntPoint Size = FIntPoint(0, 0);
		TArray<FLinearColor> Pixels;
		int32 Frames = 0;
		/** How the frames of the history were shaded. */
		bool bDiffuseOverride = false;
		FLinearColor DiffuseOverride;
		const UMaterial* PostMaterial = nullptr;
	};

	/** Render thread only. */
	TMap<const void*, FHistory>& Histories()
	{
		static TMap<const void*, FHistory> Map;
		return Map;
	}

	std::mutex GRecordsMutex;
	TArray<FStandInSceneCaptureRecord> GRecords;

	FString CVarText(const TCHAR* Name)
	{
		IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
		return Variable ? Variable->GetString() : FString();
	}

	double Halton(int32 Index, int32 Base)
	{
		double Result = 0.0;
		double Fraction = 1.0 / Base;
		for (int32 I = Index; I > 0; I /= Base)
		{
			Result += Fraction * (I % Base);
			Fraction /= Base;
		}
		return Result;
	}

	/** The screen rectangle of a world box in pixels of a target of that size; false when it is behind. */
	bool ProjectBox(const FBox& Box, const FVector& Location, const FRotator& Rotation, ECameraProjectionMode::Type Projection, float Fov, float OrthoWidth, FIntPoint Size, FDrawnPrimitive& Out)
	{
		const double Aspect = (double)Size.X / (double)Size.Y;
		const double HalfTan = FMath::Tan((double)FMath::Clamp(Fov, 1.0f, 170.0f) * 0.008726646259971648);
		double MinU = TNumericLimits<double>::Max();
		double MinV = TNumericLimits<double>::Max();
		double MaxU = -TNumericLimits<double>::Max();
		double MaxV = -TNumericLimits<double>::Max();
		double Nearest = TNumericLimits<double>::Max();
		bool bInFront = false;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
			const FVector Local = Rotation.UnrotateVector(Point - Location);
			double U;
			double V;
			if (Projection == ECameraProjectionMode::Orthographic)
			{
				const double Width = FMath::Max((double)OrthoWidth, 1.0);
				U = 0.5 + Local.Y / Width;
				V = 0.5 - Local.Z * Aspect / Width;
				bInFront |= Local.X > 0.0;
			}
			else
			{
				bInFront |= Local.X > 1.0;
				const double Scale = 1.0 / (FMath::Max(Local.X, 1.0) * HalfTan);
				U = 0.5 + 0.5 * Local.Y * Scale;
				V = 0.5 - 0.5 * Local.Z * Scale * Aspect;
			}
			MinU = FMath::Min(MinU, U);
			MaxU = FMath::Max(MaxU, U);
			MinV = FMath::Min(MinV, V);
			MaxV = FMath::Max(MaxV, V);
			Nearest = FMath::Min(Nearest, Local.X);
		}
		if (!bInFront)
		{
			return false;
		}
		Out.MinX = FMath::Clamp(MinU, -1.0, 2.0) * Size.X;
		Out.MaxX = FMath::Clamp(MaxU, -1.0, 2.0) * Size.X;
		Out.MinY = FMath::Clamp(MinV, -1.0, 2.0) * Size.Y;
		Out.MaxY = FMath::Clamp(MaxV, -1.0, 2.0) * Size.Y;
		Out.Depth = (float)FMath::Max(Nearest, 1.0);
		return Out.MaxX > Out.MinX && Out.MaxY > Out.MinY;
	}

	/** What one sample point of the frame shows. */
	struct FSample
	{
		float SceneDepth = FStandInSceneCaptures::BackgroundDepth;
		FColor Color = FStandInSceneCaptures::SkyColor();
		bool bHit = false;
		float CustomDepth = FStandInSceneCaptures::BackgroundDepth;
		int32 Stencil = 0;
	};

	FSample SampleAt(const FCaptureFrame& Frame, double X, double Y)
	{
		FSample Sample;
		for (const FDrawnPrimitive& Primitive : Frame.Primitives)
		{
			if (X < Primitive.MinX || X >= Primitive.MaxX || Y < Primitive.MinY || Y >= Primitive.MaxY)
			{
				continue;
			}
			if (Primitive.Depth < Sample.SceneDepth)
			{
				Sample.SceneDepth = Primitive.Depth;
				Sample.Color = Primitive.Color;
				Sample.bHit = true;
			}
			if (Primitive.bCustomDepth && Primitive.Depth < Sample.CustomDepth)
			{
				Sample.CustomDepth = Primitive.Depth;
				Sample.Stencil = Frame.bWriteStencil ? Primitive.Stencil : 0;
			}
		}
		return Sample;
	}

	/** The linear value a sample writes for the frame's source (colour targets: 0..1 per channel). */
	FLinearColor Shade(const FCaptureFrame& Frame, const FSample& Sample)
	{
		if (Frame.Source == SCS_SceneDepth || Frame.Source == SCS_DeviceDepth)
		{
			return FLinearColor(Sample.SceneDepth, 0.0f, 0.0f, 0.0f);
		}
		if (Frame.PostMaterial)
		{
			FStandInMaterialPixel Pixel;
			Pixel.SceneTexture = [&Sample](int32 Id) -> FLinearColor
			{
				switch (Id)
				{
				case PPI_SceneDepth: return FLinearColor(Sample.SceneDepth, 0.0f, 0.0f, 0.0f);
				case PPI_CustomDepth: return FLinearColor(Sample.CustomDepth, 0.0f, 0.0f, 0.0f);
				case PPI_CustomStencil: return FLinearColor((float)Sample.Stencil, 0.0f, 0.0f, 0.0f);
				default: return FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
				}
			};
			const FColorMaterialInput& Emissive = Frame.PostMaterial->GetEditorOnlyData()->EmissiveColor;
			const FLinearColor Value = UMaterialExpression::EvaluateInput(Emissive, Pixel, 0.0f);
			return FLinearColor(Value.R, Value.G, Value.B, 1.0f);
		}
		if (Sample.bHit && Frame.bDiffuseOverride)
		{
			return FLinearColor(Frame.DiffuseOverride.R, Frame.DiffuseOverride.G, Frame.DiffuseOverride.B, 1.0f);
		}
		return FLinearColor(Sample.Color.R / 255.0f, Sample.Color.G / 255.0f, Sample.Color.B / 255.0f, 1.0f);
	}

	bool SameSample(const FSample& A, const FSample& B)
	{
		return A.SceneDepth == B.SceneDepth && A.Color == B.Color && A.bHit == B.bHit && A.CustomDepth == B.CustomDepth && A.Stencil == B.Stencil;
	}

	void Draw(const FCaptureFrame& Frame, FRHITexture& Texture)
	{
		const int32 Count = Frame.Size.X * Frame.Size.Y;
		// One frame's values, kept between captures: a fresh frame-sized block each time costs the page
		// faults of a new mapping.
		thread_local TArray<FLinearColor> Values;
		Values.SetNumUninitialized(Count);

		FHistory* History = nullptr;
		double JitterX = 0.0;
		double JitterY = 0.0;
		float Weight = 1.0f;
		if (Frame.bTemporalAA)
		{
			History = &Histories().FindOrAdd(Frame.HistoryKey);
			// A frame shaded otherwise than the history (another pass through the same view: the clay pass after
			// the beauty) starts afresh, as the engine's history rejection would leave nothing of it.
			const bool bShadedAlike = History->bDiffuseOverride == Frame.bDiffuseOverride && (!Frame.bDiffuseOverride || History->DiffuseOverride == Frame.DiffuseOverride)
				&& History->PostMaterial == Frame.PostMaterial;
			if (Frame.bCameraCut || !Frame.bKeepHistory || History->Size != Frame.Size || !bShadedAlike)
			{
				History->Size = Frame.Size;
				History->Pixels.Reset();
				History->Frames = 0;
				History->bDiffuseOverride = Frame.bDiffuseOverride;
				History->DiffuseOverride = Frame.DiffuseOverride;
				History->PostMaterial = Frame.PostMaterial;
			}
			++History->Frames;
			JitterX = Halton(History->Frames, 2) - 0.5;
			JitterY = Halton(History->Frames, 3) - 0.5;
			Weight = History->Pixels.Num() == Count ? FMath::Clamp(Frame.CurrentFrameWeight, 0.0f, 1.0f) : 1.0f;
		}

		// Neighbouring points mostly see the same thing; what a sample shades to is worked out once per run of
		// equal samples.
		FSample Previous;
		FLinearColor PreviousValue;
		bool bHavePrevious = false;
		for (int32 Y = 0; Y < Frame.Size.Y; ++Y)
		{
			for (int32 X = 0; X < Frame.Size.X; ++X)
			{
				const FSample Sample = SampleAt(Frame, X + 0.5 + JitterX, Y + 0.5 + JitterY);
				if (!bHavePrevious || !SameSample(Sample, Previous))
				{
					Previous = Sample;
					PreviousValue = Shade(Frame, Sample);
					bHavePrevious = true;
				}
				Values[Y * Frame.Size.X + X] = PreviousValue;
			}
		}

		const TArray<FLinearColor>* Result = &Values;
		if (History)
		{
			if (History->Pixels.Num() == Count)
			{
				for (int32 Index = 0; Index < Count; ++Index)
				{
					History->Pixels[Index] = History->Pixels[Index] * (1.0f - Weight) + Values[Index] * Weight;
				}
			}
			else
			{
				History->Pixels = Values;
			}
			Result = &History->Pixels;
		}

		TArray<uint8>& Pixels = FStandInRHI::TexturePixels(Texture);
		const int32 BytesPerPixel = GetPixelFormatBytes(Frame.Format);
		if (Pixels.Num() < Count * BytesPerPixel)
		{
			return;
		}
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FLinearColor& Value = (*Result)[Index];
			uint8* Out = &Pixels[Index * BytesPerPixel];
			if (Frame.Format == PF_A32B32G32R32F)
			{
				const float Channels[4] = {Value.R, Value.G, Value.B, Value.A};
				FMemory::Memcpy(Out, Channels, sizeof(Channels));
			}
			else if (Frame.Format == PF_B8G8R8A8)
			{
				auto Byte = [](float V) { return (uint8)FMath::Clamp(FMath::RoundToInt(V * 255.0f), 0, 255); };
				Out[0] = Byte(Value.B);
				Out[1] = Byte(Value.G);
				Out[2] = Byte(Value.R);
				Out[3] = 255;
			}
		}
	}

	void AddPrimitive(FCaptureFrame& Frame, UPrimitiveComponent* Primitive, const USceneCaptureComponent2D& Capture, FStandInSceneCaptureRecord& Record)
	{
		if (!IsValid(Primitive) || !Primitive->IsVisible())
		{
			return;
		}
		const FBox Box = Primitive->Bounds.GetBox();
		if (!Box.IsValid || Box.GetExtent().IsNearlyZero())
		{
			return;
		}
		FDrawnPrimitive Drawn;
		if (!ProjectBox(Box, Capture.GetComponentLocation(), Capture.GetComponentRotation(), Capture.ProjectionType, Capture.FOVAngle, Capture.OrthoWidth, Frame.Size, Drawn))
		{
			return;
		}
		Drawn.Color = FStandInSceneCaptures::ColorOf(Primitive);
		Drawn.bCustomDepth = Primitive->bRenderCustomDepth;
		Drawn.Stencil = Primitive->CustomDepthStencilValue;
		Frame.Primitives.Add(Drawn);
		Record.Primitives.Add(Primitive->GetPathName());
	}
}

void USceneCaptureComponent2D::CaptureScene()
{
	FStandInSceneCaptureRecord Record;
	Record.Component = this;
	Record.CaptureSource = CaptureSource;
	Record.Target = TextureTarget.Get();
	Record.ShowFlags = ShowFlags;
	Record.ShowFlagSettings = ShowFlagSettings;
	Record.Location = GetComponentLocation();
	Record.Rotation = GetComponentRotation();
	Record.ProjectionType = ProjectionType;
	Record.FOVAngle = FOVAngle;
	Record.OrthoWidth = OrthoWidth;
	Record.PostProcessBlendWeight = PostProcessBlendWeight;
	Record.bCameraCut = bCameraCutThisFrame;
	Record.AntiAliasingMethod = CVarText(TEXT("r.AntiAliasingMethod"));
	Record.TemporalAACurrentFrameWeight = CVarText(TEXT("r.TemporalAACurrentFrameWeight"));
	Record.SubsurfaceScattering = CVarText(TEXT("r.SubsurfaceScattering"));
	Record.CustomDepth = CVarText(TEXT("r.CustomDepth"));

	FCaptureFrame Frame;
	Frame.Source = CaptureSource;
	Frame.bCameraCut = bCameraCutThisFrame;
	Frame.bTemporalAA = ShowFlags.GetTemporalAA() && CaptureSource != SCS_SceneDepth && CaptureSource != SCS_DeviceDepth;
	Frame.bKeepHistory = bAlwaysPersistRenderingState;
	Frame.HistoryKey = this;
	Frame.CurrentFrameWeight = FCString::Atof(*Record.TemporalAACurrentFrameWeight);
	Frame.bWriteStencil = FCString::Atoi(*Record.CustomDepth) == 3;
	bCameraCutThisFrame = false;

	for (const FWeightedBlendable& Blendable : PostProcessSettings.WeightedBlendables.Array)
	{
		if (Blendable.Weight > 0.0f && Blendable.Object)
		{
			Record.Blendables.Add(Blendable.Object);
			const UMaterial* Material = Cast<UMaterial>(Blendable.Object);
			if (PostProcessBlendWeight > 0.0f && Material && Material->MaterialDomain == MD_PostProcess && Material->BlendableLocation == BL_ReplacingTonemapper)
			{
				Frame.PostMaterial = Material;
			}
		}
	}

	FSceneViewFamily Family(ShowFlags);
	FSceneView View(&Family);
	for (const TSharedRef<FSceneViewExtensionBase, ESPMode::ThreadSafe>& Extension : FSceneViewExtensions::GatherActiveExtensions())
	{
		Extension->SetupView(Family, View);
	}
	Record.DiffuseOverride = View.DiffuseOverrideParameter;
	Record.SpecularOverride = View.SpecularOverrideParameter;
	Record.bDiffuseOverride = View.DiffuseOverrideParameter.W == 0.0f;
	Frame.bDiffuseOverride = Record.bDiffuseOverride;
	Frame.DiffuseOverride = FLinearColor(View.DiffuseOverrideParameter.X, View.DiffuseOverrideParameter.Y, View.DiffuseOverrideParameter.Z, 1.0f);

	UTextureRenderTarget2D* Target = TextureTarget.Get();
	FTextureRenderTargetResource* Resource = Target ? Target->GameThread_GetRenderTargetResource() : nullptr;
	if (Resource)
	{
		Frame.Size = Resource->GetSizeXY();
		Frame.Format = Resource->GetFormat();
		Record.TargetSize = Frame.Size;
		if (UWorld* World = GetWorld())
		{
			for (ULevel* Level : World->GetLevels())
			{
				if (!Level)
				{
					continue;
				}
				for (AActor* Actor : Level->Actors)
				{
					if (!IsValid(Actor))
					{
						continue;
					}
					for (UActorComponent* Component : Actor->GetComponents())
					{
						UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
						if (!Primitive || !Primitive->IsRegistered())
						{
							continue;
						}
						if (PrimitiveRenderMode == ESceneCapturePrimitiveRenderMode::PRM_UseShowOnlyList && !ShowOnlyComponents.Contains(Primitive))
						{
							continue;
						}
						AddPrimitive(Frame, Primitive, *this, Record);
					}
				}
			}
		}
		FTextureRHIRef Texture = Resource->GetRenderTargetTexture();
		ENQUEUE_RENDER_COMMAND(StandInSceneCapture)([Frame = MoveTemp(Frame), Texture](FRHICommandListImmediate&) { Draw(Frame, *Texture); });
	}

	std::lock_guard Lock(GRecordsMutex);
	GRecords.Add(MoveTemp(Record));
}

TArray<FStandInSceneCaptureRecord> FStandInSceneCaptures::GetCaptures()
{
	std::lock_guard Lock(GRecordsMutex);
	return GRecords;
}

void FStandInSceneCaptures::Reset()
{
	{
		std::lock_guard Lock(GRecordsMutex);
		GRecords.Reset();
	}
	ENQUEUE_RENDER_COMMAND(StandInResetCaptureHistory)([](FRHICommandListImmediate&) { Histories().Reset(); });
	FlushRenderingCommands();
}

FColor FStandInSceneCaptures::ColorOf(const UPrimitiveComponent* Primitive)
{
	FString Key;
	if (Primitive)
	{
		TArray<UMaterialInterface*> Materials;
		Primitive->GetUsedMaterials(Materials);
		if (Materials.Num() > 0)
		{
			Key = Materials[0]->GetPathName();
		}
		else if (const AActor* Owner = Primitive->GetOwner())
		{
			Key = Owner->GetActorLabel();
		}
		else
		{
			Key = Primitive->GetName();
		}
	}
	uint32 Hash = 2166136261u;
	for (int32 Index = 0; Index < Key.Len(); ++Index)
	{
		Hash = (Hash ^ (uint32)Key[Index]) * 16777619u;
	}
	return FColor((uint8)(40 + (Hash & 0xFF) % 200), (uint8)(40 + ((Hash >> 8) & 0xFF) % 200), (uint8)(40 + ((Hash >> 16) & 0xFF) % 200), 255);
}
