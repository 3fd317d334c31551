// The facts of a captured frame as the one facts JSON of the plugin: key names, nesting, units, rounding
// and the keys left out bind every writer and reader of it.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/Scene.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIds.h"

namespace
{
	// Each rounding takes the largest integer not above the value (halves go up) and scales back.

	double Round4(double Value)
	{
		return FMath::FloorToDouble(Value * 10000.0 + 0.5) * 0.0001;
	}

	double Round5(float Value)
	{
		const float Scaled = Value * 100000.0f + 0.5f;
		return FMath::FloorToDouble((double)Scaled) * 0.00001;
	}

	double Round2(float Value)
	{
		const float Scaled = Value * 100.0f + 0.5f;
		return FMath::FloorToDouble((double)Scaled) * 0.01;
	}

	double Round1(float Value)
	{
		return FMath::FloorToDouble((double)Value * 10.0 + 0.5) * 0.1;
	}

	TSharedPtr<FJsonValue> Number(double Value)
	{
		return MakeShared<FJsonValueNumber>(Value);
	}

	TArray<TSharedPtr<FJsonValue>> BoxValues(const FBox2D& Box)
	{
		return {Number(Round4(Box.Min.X)), Number(Round4(Box.Min.Y)), Number(Round4(Box.Max.X)), Number(Round4(Box.Max.Y))};
	}

	void SetStringIfAny(FJsonObject& Object, const TCHAR* Key, const FString& Value)
	{
		if (!Value.IsEmpty())
		{
			Object.SetStringField(Key, Value);
		}
	}

	TSharedRef<FJsonObject> CameraJson(const FZizevaCameraFacts& Camera)
	{
		TSharedRef<FJsonObject> Json = MakeShared<FJsonObject>();
		Json->SetNumberField(TEXT("focal_length_mm"), Camera.FocalLengthMm);
		Json->SetNumberField(TEXT("sensor_width_mm"), Camera.SensorWidthMm);
		Json->SetNumberField(TEXT("fov_deg"), Camera.FovDeg);
		Json->SetNumberField(TEXT("height_m"), Camera.HeightM);
		Json->SetArrayField(TEXT("location"), {Number(Camera.Location.X), Number(Camera.Location.Y), Number(Camera.Location.Z)});
		Json->SetArrayField(TEXT("rotation"), {Number(Camera.Rotation.Pitch), Number(Camera.Rotation.Yaw), Number(Camera.Rotation.Roll)});
		if (Camera.FocusDistanceM > 0.0f)
		{
			Json->SetNumberField(TEXT("focus_distance_m"), Round2(Camera.FocusDistanceM));
		}
		if (Camera.FStop > 0.0f)
		{
			Json->SetNumberField(TEXT("f_stop"), Round2(Camera.FStop));
		}
		return Json;
	}

	TSharedRef<FJsonObject> ObjectJson(const FZizevaFactsObject& Object)
	{
		TSharedRef<FJsonObject> Json = MakeShared<FJsonObject>();
		SetStringIfAny(*Json, TEXT("path"), Object.Path);
		SetStringIfAny(*Json, TEXT("label"), Object.Label);
		SetStringIfAny(*Json, TEXT("class"), Object.Class);
		SetStringIfAny(*Json, TEXT("folder"), Object.Folder);
		SetStringIfAny(*Json, TEXT("asset"), Object.Asset);
		SetStringIfAny(*Json, TEXT("sublevel"), Object.Sublevel);
		if (Object.Coverage > 0.0f)
		{
			Json->SetNumberField(TEXT("coverage"), Round5(Object.Coverage));
		}
		if (Object.bHasBox)
		{
			Json->SetArrayField(TEXT("box"), BoxValues(Object.Box));
		}
		if (Object.bHasBounds)
		{
			Json->SetArrayField(TEXT("bounds"), BoxValues(Object.Bounds));
		}
		if (Object.Parent >= 1)
		{
			Json->SetStringField(TEXT("parent"), FString::FromInt(Object.Parent));
		}
		if (Object.bHasYaw)
		{
			Json->SetStringField(TEXT("facing"), ZizevaObjectIds::FacingName(Object.Yaw));
			Json->SetNumberField(TEXT("yaw"), Round1(Object.Yaw));
		}
		return Json;
	}
}

namespace ZizevaFrameCapture
{
	TSharedPtr<FJsonObject> BuildFactsJson(const FZizevaCaptureFacts& Facts)
	{
		TSharedPtr<FJsonObject> Root = MakeShared<FJsonObject>();
		Root->SetStringField(TEXT("level"), Facts.Level);
		Root->SetStringField(TEXT("content_hash"), Facts.ContentHash);
		Root->SetObjectField(TEXT("camera"), CameraJson(Facts.Camera));
		if (Facts.ImageRect.IsSet())
		{
			Root->SetArrayField(TEXT("image"), BoxValues(Facts.ImageRect.GetValue()));
		}
		if (Facts.Switches.IsSet())
		{
			TSharedRef<FJsonObject> Capture = MakeShared<FJsonObject>();
			Capture->SetBoolField(TEXT("fade"), Facts.Switches->bFade);
			Capture->SetBoolField(TEXT("motion_blur"), Facts.Switches->bMotionBlur);
			Capture->SetBoolField(TEXT("depth_of_field"), Facts.Switches->bDepthOfField);
			Root->SetObjectField(TEXT("capture"), Capture);
		}
		TSharedRef<FJsonObject> Objects = MakeShared<FJsonObject>();
		for (const FZizevaFactsObject& Object : Facts.Objects)
		{
			// The first object of an id in list order stands under it.
			const FString Key = FString::FromInt(Object.Id);
			const TSharedPtr<FJsonValue> Existing = Objects->TryGetField(Key);
			if (!Existing.IsValid() || Existing->IsNull())
			{
				Objects->SetObjectField(Key, ObjectJson(Object));
			}
		}
		Root->SetObjectField(TEXT("objects"), Objects);
		return Root;
	}

	TOptional<FBox2D> ImageRectOf(const FZizevaCaptureLayout& Layout)
	{
		const int32 W = Layout.OutputSize.X;
		const int32 H = Layout.OutputSize.Y;
		const FIntRect& Dest = Layout.DestRect;
		if (W > 0 && H > 0 && Dest.Width() > 0 && Dest.Height() > 0 && (Dest.Width() < W || Dest.Height() < H))
		{
			const double InvW = 1.0 / W;
			const double InvH = 1.0 / H;
			return FBox2D(FVector2D(Dest.Min.X * InvW, Dest.Min.Y * InvH), FVector2D(Dest.Max.X * InvW, Dest.Max.Y * InvH));
		}
		return TOptional<FBox2D>();
	}

	void ReadFocusFacts(const FPostProcessSettings& Settings, FZizevaCameraFacts& Camera)
	{
		Camera.FocusDistanceM = Settings.bOverride_DepthOfFieldFocalDistance ? Settings.DepthOfFieldFocalDistance * 0.01f : 0.0f;
		Camera.FStop = Settings.bOverride_DepthOfFieldFstop ? Settings.DepthOfFieldFstop : 0.0f;
	}
}
