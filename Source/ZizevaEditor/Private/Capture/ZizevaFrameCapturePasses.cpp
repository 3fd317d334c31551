// The passes of a still besides the beauty: the show-flag lists, the console-variable override scope, the
// depth, clay and object-id passes, the clay view extension, and the id and subject matte materials built in
// code. Game thread.
#include "Components/SceneCaptureComponent2D.h"
#include "Engine/Engine.h"
#include "HAL/IConsoleManager.h"
#include "Materials/Material.h"
#include "Materials/MaterialExpressionAdd.h"
#include "Materials/MaterialExpressionConstant.h"
#include "Materials/MaterialExpressionIf.h"
#include "Materials/MaterialExpressionMultiply.h"
#include "Materials/MaterialExpressionSceneTexture.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	/** The subject stencil of the clip render's play-in-editor world. */
	constexpr float SubjectStencil = 251.0f;

	template <typename ExpressionType>
	ExpressionType* AddExpression(UMaterial* Material)
	{
		ExpressionType* Expression = NewObject<ExpressionType>(Material);
		Expression->Material = Material;
		Material->GetExpressionCollection().AddExpression(Expression);
		return Expression;
	}

	UMaterialExpressionSceneTexture* AddSceneTexture(UMaterial* Material, ESceneTextureId Id)
	{
		UMaterialExpressionSceneTexture* Texture = AddExpression<UMaterialExpressionSceneTexture>(Material);
		Texture->SceneTextureId = Id;
		return Texture;
	}

	UMaterialExpressionConstant* AddConstant(UMaterial* Material, float Value)
	{
		UMaterialExpressionConstant* Constant = AddExpression<UMaterialExpressionConstant>(Material);
		Constant->R = Value;
		return Constant;
	}

	/** Links the input to the red channel of the node's first output. */
	void ConnectRed(FExpressionInput& Input, UMaterialExpression* Expression)
	{
		Input.Connect(0, Expression);
		Input.SetMask(1, 1, 0, 0, 0);
	}

	UMaterial* NewPostProcessMaterial(FName Name)
	{
		UMaterial* Material = NewObject<UMaterial>(GetTransientPackage(), Name, RF_Transient);
		Material->MaterialDomain = MD_PostProcess;
		Material->BlendableLocation = BL_ReplacingTonemapper;
		return Material;
	}
}

namespace ZizevaFrameCapture
{
	TArray<FEngineShowFlagsSetting> MakeCaptureShowFlags(const TOptional<FZizevaCaptureSwitches>& Switches)
	{
		TArray<FEngineShowFlagsSetting> Flags;
		if (Switches.IsSet())
		{
			// A scene capture never renders motion blur, whatever the switch says.
			Flags.Add({TEXT("MotionBlur"), false});
			Flags.Add({TEXT("DepthOfField"), Switches->bDepthOfField});
		}
		return Flags;
	}

	TArray<FEngineShowFlagsSetting> MakeMapShowFlags()
	{
		static const TCHAR* const Names[] = {
			TEXT("TemporalAA"), TEXT("AntiAliasing"), TEXT("MotionBlur"), TEXT("DepthOfField"), TEXT("Lighting"), TEXT("DynamicShadows"),
			TEXT("Translucency"), TEXT("GlobalIllumination"), TEXT("LumenGlobalIllumination"), TEXT("LumenReflections"), TEXT("ReflectionEnvironment"),
			TEXT("ScreenSpaceReflections"), TEXT("AmbientOcclusion"), TEXT("DistanceFieldAO"), TEXT("Fog"), TEXT("VolumetricFog"), TEXT("Atmosphere"),
			TEXT("Cloud"), TEXT("Bloom"), TEXT("EyeAdaptation"),
		};
		TArray<FEngineShowFlagsSetting> Flags;
		for (const TCHAR* Name : Names)
		{
			Flags.Add({Name, false});
		}
		return Flags;
	}

	FIntRect ReadRectPixels(const FZizevaCaptureLayout& Layout, FIntPoint Size)
	{
		return FIntRect(FMath::RoundToInt(Size.X * Layout.ReadRect.Min.X), FMath::RoundToInt(Size.Y * Layout.ReadRect.Min.Y), FMath::RoundToInt(Size.X * Layout.ReadRect.Max.X),
			FMath::RoundToInt(Size.Y * Layout.ReadRect.Max.Y));
	}

	TSharedPtr<FReadbackState> CaptureSceneDepth(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const FIntRect& Rect)
	{
		if (!Component || !Target)
		{
			return nullptr;
		}
		Component->CaptureSource = SCS_SceneDepth;
		Component->TextureTarget = Target;
		{
			TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_CaptureScene_Depth);
			if (!ZizevaReflectedCalls::CaptureScene(Component))
			{
				return nullptr;
			}
		}
		return StartReadback(Target, Rect, 16);
	}

	TSharedPtr<FReadbackState> CaptureSceneClay(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const TSharedPtr<FZizevaClayViewExtension, ESPMode::ThreadSafe>& Extension, const FIntRect& Rect)
	{
		if (!Component || !Target || !Extension)
		{
			return nullptr;
		}
		const TOptional<TArray<FEngineShowFlagsSetting>> Saved = ZizevaReflectedCalls::GetShowFlagSettings(Component);
		if (!Saved)
		{
			return nullptr;
		}
		TArray<FEngineShowFlagsSetting> Clay = *Saved;
		Clay.Add({TEXT("LightingOnlyOverride"), true});
		if (!ZizevaReflectedCalls::SetShowFlagSettings(Component, Clay))
		{
			return nullptr;
		}
		Component->CaptureSource = SCS_FinalColorLDR;
		Component->TextureTarget = Target;
		Extension->bActive = true;

		bool bRendered = false;
		{
			FZizevaConsoleVariableOverrides Overrides;
			Overrides.Set(TEXT("r.SubsurfaceScattering"), TEXT("0"));
			TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_CaptureScene_Clay);
			bRendered = ZizevaReflectedCalls::CaptureScene(Component);
		}
		Extension->bActive = false;
		TSharedPtr<FReadbackState> Readback = bRendered ? StartReadback(Target, Rect, 4) : nullptr;

		ZizevaReflectedCalls::SetShowFlagSettings(Component, *Saved);
		return Readback;
	}

	bool CaptureSceneObjectId(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, UMaterial* IdMaterial)
	{
		if (!Component || !Target)
		{
			return false;
		}
		const TOptional<TArray<FEngineShowFlagsSetting>> SavedFlags = ZizevaReflectedCalls::GetShowFlagSettings(Component);
		if (!SavedFlags)
		{
			return false;
		}
		const FPostProcessSettings SavedSettings = Component->PostProcessSettings;
		const float SavedWeight = Component->PostProcessBlendWeight;

		FPostProcessSettings IdSettings;
		IdSettings.AddBlendable(IdMaterial, 1.0f);
		Component->PostProcessSettings = IdSettings;
		Component->PostProcessBlendWeight = 1.0f;
		Component->CaptureSource = SCS_FinalColorLDR;
		Component->TextureTarget = Target;
		bool bRendered = false;
		if (ZizevaReflectedCalls::SetShowFlagSettings(Component, MakeMapShowFlags()))
		{
			TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_CaptureScene_ObjectId);
			bRendered = ZizevaReflectedCalls::CaptureScene(Component);
		}

		Component->PostProcessSettings = SavedSettings;
		// The blend weight goes back too, so that a clay pass after the ids renders with the camera's weight.
		Component->PostProcessBlendWeight = SavedWeight;
		ZizevaReflectedCalls::SetShowFlagSettings(Component, *SavedFlags);
		return bRendered;
	}
}

FZizevaConsoleVariableOverrides::~FZizevaConsoleVariableOverrides()
{
	for (int32 Index = Entries.Num() - 1; Index >= 0; --Index)
	{
		const FEntry& Entry = Entries[Index];
		if (Entry.SetBy == (uint32)ECVF_SetByCode)
		{
			Entry.Variable->Set(*Entry.Value, ECVF_SetByCode);
		}
		else
		{
			Entry.Variable->Unset(ECVF_SetByCode);
		}
	}
}

void FZizevaConsoleVariableOverrides::Set(const TCHAR* Name, const FString& Value)
{
	IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable(Name);
	if (!Variable)
	{
		return;
	}
	if (!Entries.ContainsByPredicate([Variable](const FEntry& Entry) { return Entry.Variable == Variable; }))
	{
		Entries.Add({Variable, Variable->GetString(), (uint32)Variable->GetFlags() & (uint32)ECVF_SetByMask});
	}
	Variable->Set(*Value, ECVF_SetByCode);
}

FZizevaClayViewExtension::FZizevaClayViewExtension(const FAutoRegister& AutoRegister)
	: FSceneViewExtensionBase(AutoRegister)
{
}

void FZizevaClayViewExtension::SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView)
{
	static const int32 LightingOnlyOverride = FEngineShowFlags::FindIndexByName(TEXT("LightingOnlyOverride"));
	if (!bActive || !InViewFamily.EngineShowFlags.GetSingleFlag(LightingOnlyOverride) || !GEngine)
	{
		return;
	}
	const FLinearColor& Brightness = GEngine->LightingOnlyBrightness;
	InView.DiffuseOverrideParameter = FVector4f(Brightness.R, Brightness.G, Brightness.B, 0.0f);
	InView.SpecularOverrideParameter = FVector4f(0.0f, 0.0f, 0.0f, 0.0f);
}

bool FZizevaClayViewExtension::IsActiveThisFrame_Internal(const FSceneViewExtensionContext& Context) const
{
	return bActive;
}

UMaterial* FZizevaFrameCapture::GetIdMaterial()
{
	if (UMaterial* Existing = IdMaterial.Get())
	{
		return Existing;
	}
	UMaterial* Material = NewPostProcessMaterial(NAME_None);
	UMaterialExpressionSceneTexture* Stencil = AddSceneTexture(Material, PPI_CustomStencil);
	UMaterialExpressionMultiply* Scale = AddExpression<UMaterialExpressionMultiply>(Material);
	ConnectRed(Scale->A, Stencil);
	Scale->ConstB = 0.003921569f;
	Material->GetEditorOnlyData()->EmissiveColor.Connect(0, Scale);
	Material->PostEditChange();
	Material->EnsureIsComplete();
	IdMaterial.Reset(Material);
	return Material;
}

UMaterial* FZizevaFrameCapture::GetSubjectMatteMaterial()
{
	if (UMaterial* Existing = MatteMaterial.Get())
	{
		return Existing;
	}
	UMaterial* Material = NewPostProcessMaterial(MakeUniqueObjectName(GetTransientPackage(), UMaterial::StaticClass(), FName(TEXT("ZizevaSubjectMatte"))));
	UMaterialExpressionConstant* Zero = AddConstant(Material, 0.0f);
	UMaterialExpressionConstant* One = AddConstant(Material, 1.0f);

	// 1 exactly where the stencil is the subject's.
	UMaterialExpressionIf* IsSubject = AddExpression<UMaterialExpressionIf>(Material);
	ConnectRed(IsSubject->A, AddSceneTexture(Material, PPI_CustomStencil));
	IsSubject->ConstB = SubjectStencil;
	IsSubject->EqualsThreshold = 0.5f;
	IsSubject->AGreaterThanB.Connect(0, Zero);
	IsSubject->AEqualsB.Connect(0, One);
	IsSubject->ALessThanB.Connect(0, Zero);

	// 1 where the subject's custom depth lies no more than 2 % plus 2 cm behind the scene: nothing hides it.
	UMaterialExpressionMultiply* Scaled = AddExpression<UMaterialExpressionMultiply>(Material);
	ConnectRed(Scaled->A, AddSceneTexture(Material, PPI_SceneDepth));
	Scaled->ConstB = 1.02f;
	UMaterialExpressionAdd* Limit = AddExpression<UMaterialExpressionAdd>(Material);
	Limit->A.Connect(0, Scaled);
	Limit->ConstB = 2.0f;
	UMaterialExpressionIf* Visible = AddExpression<UMaterialExpressionIf>(Material);
	ConnectRed(Visible->A, AddSceneTexture(Material, PPI_CustomDepth));
	Visible->B.Connect(0, Limit);
	Visible->AGreaterThanB.Connect(0, Zero);
	Visible->AEqualsB.Connect(0, One);
	Visible->ALessThanB.Connect(0, One);

	UMaterialExpressionMultiply* Result = AddExpression<UMaterialExpressionMultiply>(Material);
	Result->A.Connect(0, IsSubject);
	Result->B.Connect(0, Visible);
	Material->GetEditorOnlyData()->EmissiveColor.Connect(0, Result);
	Material->PostEditChange();
	Material->EnsureIsComplete();
	MatteMaterial.Reset(Material);
	return Material;
}
