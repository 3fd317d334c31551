// The facts JSON of a captured frame, compared with golden objects (key order, types and values), and the
// two readers that fill it from a layout and from post-process settings.
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/Scene.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInStringPrinters.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIds.h"

#include <gtest/gtest.h>

namespace
{
	TSharedPtr<FJsonValue> ParseJson(const TCHAR* Text)
	{
		TSharedPtr<FJsonValue> Value;
		const TSharedRef<TJsonReader<>> Reader = TJsonReaderFactory<>::Create(Text);
		FJsonSerializer::Deserialize(Reader, Value);
		return Value;
	}

	/** Same keys in the same order, same types, strings and booleans equal, numbers within 1e-9. */
	void ExpectSameJson(const TSharedPtr<FJsonValue>& Actual, const TSharedPtr<FJsonValue>& Expected, const FString& Where)
	{
		ASSERT_TRUE(Actual.IsValid() && Expected.IsValid()) << Where;
		ASSERT_EQ(Actual->Type, Expected->Type) << Where;
		switch (Expected->Type)
		{
		case EJson::Number:
			EXPECT_NEAR(Actual->AsNumber(), Expected->AsNumber(), 1e-9) << Where;
			break;
		case EJson::String:
			EXPECT_EQ(Actual->AsString(), Expected->AsString()) << Where;
			break;
		case EJson::Boolean:
			EXPECT_EQ(Actual->AsBool(), Expected->AsBool()) << Where;
			break;
		case EJson::Array:
		{
			const TArray<TSharedPtr<FJsonValue>>& A = Actual->AsArray();
			const TArray<TSharedPtr<FJsonValue>>& E = Expected->AsArray();
			ASSERT_EQ(A.Num(), E.Num()) << Where;
			for (int32 Index = 0; Index < E.Num(); ++Index)
			{
				ExpectSameJson(A[Index], E[Index], FString::Printf(TEXT("%s[%d]"), *Where, Index));
			}
			break;
		}
		case EJson::Object:
		{
			TArray<FString> ActualKeys;
			TArray<FString> ExpectedKeys;
			Actual->AsObject()->Values.GenerateKeyArray(ActualKeys);
			Expected->AsObject()->Values.GenerateKeyArray(ExpectedKeys);
			ASSERT_EQ(ActualKeys, ExpectedKeys) << Where;
			for (const FString& Key : ExpectedKeys)
			{
				ExpectSameJson(Actual->AsObject()->Values[Key], Expected->AsObject()->Values[Key], Where + TEXT(".") + Key);
			}
			break;
		}
		default:
			break;
		}
	}

	void ExpectFacts(const FZizevaCaptureFacts& Facts, const TCHAR* Golden)
	{
		const TSharedPtr<FJsonObject> Json = ZizevaFrameCapture::BuildFactsJson(Facts);
		ASSERT_TRUE(Json.IsValid());
		ExpectSameJson(MakeShared<FJsonValueObject>(Json), ParseJson(Golden), TEXT("$"));
	}

	FZizevaFactsObject Crate()
	{
		FZizevaFactsObject Object;
		Object.Id = 4;
		Object.Path = TEXT("/Game/Maps/Main.Main:PersistentLevel.Crate_1");
		Object.Label = TEXT("Crate");
		Object.Class = TEXT("StaticMeshActor");
		return Object;
	}

	const TCHAR* const ZeroCamera = TEXT(R"("camera":{"focal_length_mm":0,"sensor_width_mm":0,"fov_deg":0,"height_m":0,"location":[0,0,0],"rotation":[0,0,0]})");
}

TEST(ZizevaCaptureFacts, WritesTheMandatoryKeysAndOnlyWhatAnObjectHas)
{
	FZizevaCaptureFacts Facts;
	Facts.Level = TEXT("/Game/Maps/Main");
	Facts.ContentHash = TEXT("hash");
	Facts.Objects.Add(Crate());
	ExpectFacts(Facts, *FString::Printf(TEXT(R"({"level":"/Game/Maps/Main","content_hash":"hash",%s,)"
		R"("objects":{"4":{"path":"/Game/Maps/Main.Main:PersistentLevel.Crate_1","label":"Crate","class":"StaticMeshActor"}}})"), ZeroCamera));

	ExpectFacts(FZizevaCaptureFacts(), *FString::Printf(TEXT(R"({"level":"","content_hash":"",%s,"objects":{}})"), ZeroCamera));
}

TEST(ZizevaCaptureFacts, RoundsAndNamesEveryOptionalValue)
{
	FZizevaCaptureFacts Facts;
	Facts.Camera.FocalLengthMm = 35.0f;
	Facts.Camera.SensorWidthMm = 24.5f;
	Facts.Camera.FovDeg = 38.5f;
	Facts.Camera.HeightM = 1.5f;
	Facts.Camera.Location = FVector(1.25, -2.5, 1.5);
	Facts.Camera.Rotation = FRotator(-10.0, 45.0, 0.5);
	Facts.Camera.FocusDistanceM = 3.45678f;
	Facts.Camera.FStop = 2.8f;
	Facts.Switches = FZizevaCaptureSwitches{false, true, false};
	Facts.ImageRect = FBox2D(FVector2D(0.0, 0.12777), FVector2D(1.0, 0.87222));

	FZizevaFactsObject Boxed = Crate();
	Boxed.Id = 5;
	Boxed.Parent = 2;
	Boxed.Folder = TEXT("Props/Crates");
	Boxed.Asset = TEXT("/Game/Meshes/Crate.Crate");
	Boxed.Sublevel = TEXT("/Game/Maps/Main_Props");
	Boxed.Coverage = 0.000123456f;
	Boxed.bHasBox = true;
	Boxed.Box = FBox2D(FVector2D(0.57474, 0.72561), FVector2D(0.58226, 0.76129));
	Boxed.bHasBounds = true;
	Boxed.Bounds = FBox2D(FVector2D(0.57401, 0.725049), FVector2D(0.58299, 0.76204));
	Boxed.bHasYaw = true;
	Boxed.Yaw = -47.26f;

	FZizevaFactsObject Root;
	Root.Id = 2;
	Root.Label = TEXT("Truck");
	Root.Coverage = 0.000004f;
	Root.bHasBox = true;
	Root.Box = FBox2D(FVector2D(0.375, 0.25), FVector2D(0.625, 0.75));

	FZizevaFactsObject SameId = Crate();
	SameId.Id = 5;
	SameId.Label = TEXT("Second of id 5");

	Facts.Objects = {Boxed, Root, SameId};
	ExpectFacts(Facts, TEXT(R"({"level":"","content_hash":"",)"
		R"("camera":{"focal_length_mm":35,"sensor_width_mm":24.5,"fov_deg":38.5,"height_m":1.5,"location":[1.25,-2.5,1.5],"rotation":[-10,45,0.5],"focus_distance_m":3.46,"f_stop":2.8},)"
		R"("image":[0,0.1278,1,0.8722],)"
		R"("capture":{"fade":false,"motion_blur":true,"depth_of_field":false},)"
		R"("objects":{"5":{"path":"/Game/Maps/Main.Main:PersistentLevel.Crate_1","label":"Crate","class":"StaticMeshActor",)"
		R"("folder":"Props/Crates","asset":"/Game/Meshes/Crate.Crate","sublevel":"/Game/Maps/Main_Props","coverage":0.00012,)"
		R"("box":[0.5747,0.7256,0.5823,0.7613],"bounds":[0.574,0.725,0.583,0.762],"parent":"2","facing":"three-quarter","yaw":-47.3},)"
		R"("2":{"label":"Truck","coverage":0,"box":[0.375,0.25,0.625,0.75]}}})"));
}

TEST(ZizevaCaptureFacts, LeavesOutWhatIsNotThere)
{
	FZizevaFactsObject Odd = Crate();
	Odd.Coverage = NAN;
	Odd.Parent = 0;
	FZizevaFactsObject Negative = Crate();
	Negative.Id = 6;
	Negative.Coverage = -0.5f;

	FZizevaCaptureFacts Facts;
	Facts.Camera.FocusDistanceM = -1.0f;
	Facts.Objects = {Odd, Negative};
	const TSharedPtr<FJsonObject> Json = ZizevaFrameCapture::BuildFactsJson(Facts);
	const TSharedPtr<FJsonObject> Camera = Json->GetObjectField(TEXT("camera"));
	EXPECT_FALSE(Camera->HasField(TEXT("focus_distance_m")));
	EXPECT_FALSE(Camera->HasField(TEXT("f_stop")));
	EXPECT_FALSE(Json->HasField(TEXT("image")));
	EXPECT_FALSE(Json->HasField(TEXT("capture")));
	const TSharedPtr<FJsonObject> Objects = Json->GetObjectField(TEXT("objects"));
	for (const TCHAR* Id : {TEXT("4"), TEXT("6")})
	{
		const TSharedPtr<FJsonObject> Object = Objects->GetObjectField(Id);
		for (const TCHAR* Key : {TEXT("coverage"), TEXT("box"), TEXT("bounds"), TEXT("parent"), TEXT("facing"), TEXT("yaw"), TEXT("folder")})
		{
			EXPECT_FALSE(Object->HasField(Key)) << TCHAR_TO_UTF8(Id) << " " << TCHAR_TO_UTF8(Key);
		}
	}
}

TEST(ZizevaCaptureFacts, FacingWords)
{
	const struct
	{
		float Yaw;
		const TCHAR* Word;
	} Cases[] = {{0.0f, TEXT("front")}, {-30.0f, TEXT("front")}, {30.01f, TEXT("three-quarter")}, {-60.0f, TEXT("three-quarter")},
		{60.5f, TEXT("side")}, {120.0f, TEXT("side")}, {-120.5f, TEXT("back")}, {180.0f, TEXT("back")}};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(FString(ZizevaObjectIds::FacingName(Case.Yaw)), FString(Case.Word)) << Case.Yaw;
	}
}

TEST(ZizevaCaptureFacts, ImageRectangleOnlyWithBars)
{
	using EPolicy = EZizevaCaptureAspectPolicy;
	const TOptional<FBox2D> Boxed = ZizevaFrameCapture::ImageRectOf(ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1920, 2.39f, EPolicy::Letterbox));
	ASSERT_TRUE(Boxed.IsSet());
	EXPECT_NEAR(Boxed->Min.X, 0.0, 1e-9);
	EXPECT_NEAR(Boxed->Min.Y, 0.1278, 0.0001);
	EXPECT_NEAR(Boxed->Max.X, 1.0, 1e-9);
	EXPECT_NEAR(Boxed->Max.Y, 0.8722, 0.0001);
	EXPECT_TRUE(Boxed->bIsValid);

	EXPECT_FALSE(ZizevaFrameCapture::ImageRectOf(ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1920, 16.0f / 9.0f, EPolicy::Letterbox)).IsSet());
	EXPECT_FALSE(ZizevaFrameCapture::ImageRectOf(ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1920, 2.39f, EPolicy::Crop)).IsSet());
	EXPECT_FALSE(ZizevaFrameCapture::ImageRectOf(ZizevaFrameCapture::ComputeCaptureLayout(TEXT("16:9"), 1920, 2.39f, EPolicy::Native)).IsSet());
	FZizevaCaptureLayout Empty;
	Empty.DestRect = FIntRect(10, 10, 10, 500);
	EXPECT_FALSE(ZizevaFrameCapture::ImageRectOf(Empty).IsSet());
}

TEST(ZizevaCaptureFacts, FocusFromTheViewsOverrides)
{
	FZizevaCameraFacts Camera;
	Camera.FocusDistanceM = 9.0f;
	Camera.FStop = 9.0f;
	Camera.FovDeg = 50.0f;
	FPostProcessSettings Settings;
	ZizevaFrameCapture::ReadFocusFacts(Settings, Camera);
	EXPECT_EQ(Camera.FocusDistanceM, 0.0f);
	EXPECT_EQ(Camera.FStop, 0.0f);
	EXPECT_EQ(Camera.FovDeg, 50.0f);

	Settings.bOverride_DepthOfFieldFocalDistance = true;
	Settings.DepthOfFieldFocalDistance = 345.678f;
	Settings.bOverride_DepthOfFieldFstop = true;
	Settings.DepthOfFieldFstop = 2.8f;
	ZizevaFrameCapture::ReadFocusFacts(Settings, Camera);
	EXPECT_NEAR(Camera.FocusDistanceM, 3.45678f, 1e-5);
	EXPECT_FLOAT_EQ(Camera.FStop, 2.8f);
}
