// The scene content hash: the canonical text of a worked scene, independence from listing order, the
// quantisation that keeps tiny changes out and lets visible ones in, and broken values that still hash.
#include "StandIn/StandInStringPrinters.h"
#include "Capture/ZizevaContentHash.h"
#include "Capture/ZizevaFrameCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
	using namespace ZizevaContentHash;

	FActor MakeActor(const TCHAR* Path, double X)
	{
		FActor Actor;
		Actor.Path = Path;
		Actor.Class = TEXT("StaticMeshActor");
		Actor.Location = FVector(X, 0.0, 0.0);
		Actor.Rotation = FRotator(0.0, 90.0, 0.0);
		Actor.Scale = FVector(1.0);
		Actor.Mesh = TEXT("/Game/Meshes/Cube.Cube");
		Actor.Materials = {TEXT("/Game/M_B.M_B"), TEXT("/Game/M_A.M_A")};
		return Actor;
	}

	FScene WorkedScene()
	{
		FScene Scene;
		Scene.CameraLocation = FVector(100.0, 200.0, 300.0);
		Scene.CameraRotation = FRotator(-10.0, 45.0, 0.0);
		Scene.CameraFov = 60.0f;
		Scene.Actors = {MakeActor(TEXT("/Game/Map.Map:PersistentLevel.A"), 10.0), MakeActor(TEXT("/Game/Map.Map:PersistentLevel.B"), 20.0)};
		FLight Sun;
		Sun.Path = TEXT("/Game/Map.Map:PersistentLevel.Sun");
		Sun.Class = TEXT("DirectionalLight");
		Sun.Intensity = 3.14f;
		Sun.Color = FLinearColor(1.0f, 1.0f, 1.0f, 1.0f);
		Scene.Lights = {Sun};
		return Scene;
	}
}

TEST(ZizevaContentHash, CanonicalTextOfTheWorkedScene)
{
	const FString Expected = FString(TEXT("camera|1000,2000,3000|35000,4500,0|60000\n"))
		+ TEXT("actor|/Game/Map.Map:PersistentLevel.A|StaticMeshActor|100,0,0|0,9000,0|10000,10000,10000|/Game/Meshes/Cube.Cube|/Game/M_A.M_A,/Game/M_B.M_B\n")
		+ TEXT("actor|/Game/Map.Map:PersistentLevel.B|StaticMeshActor|200,0,0|0,9000,0|10000,10000,10000|/Game/Meshes/Cube.Cube|/Game/M_A.M_A,/Game/M_B.M_B\n")
		+ TEXT("light|/Game/Map.Map:PersistentLevel.Sun|DirectionalLight|0,0,0|0,0,0|314|1000,1000,1000");
	const FScene Scene = WorkedScene();
	EXPECT_EQ(CanonicalText(Scene), Expected);

	// The hash is the SHA-256 of exactly that text.
	const FTCHARToUTF8 Utf8(*Expected, Expected.Len());
	const FString Hash = Compute(Scene);
	EXPECT_EQ(Hash, ZizevaFrameCapture::Sha256Hex(TConstArrayView<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length())));
	EXPECT_EQ(Hash.Len(), 64);
	EXPECT_EQ(Hash, Hash.ToLower());
}

TEST(ZizevaContentHash, Sha256OfKnownBytes)
{
	EXPECT_EQ(ZizevaFrameCapture::Sha256Hex({}), TEXT("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
	const uint8 Abc[] = {'a', 'b', 'c'};
	EXPECT_EQ(ZizevaFrameCapture::Sha256Hex(Abc), TEXT("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(ZizevaContentHash, ListingOrderDoesNotMatter)
{
	const FScene Scene = WorkedScene();
	FScene Reordered = Scene;
	Swap(Reordered.Actors[0], Reordered.Actors[1]);
	Swap(Reordered.Actors[0].Materials[0], Reordered.Actors[0].Materials[1]);
	FLight Lamp = Scene.Lights[0];
	Lamp.Path = TEXT("/Game/Map.Map:PersistentLevel.lamp");
	FScene WithLamp = Scene;
	WithLamp.Lights.Add(Lamp);
	FScene LampFirst = Scene;
	LampFirst.Lights.Insert(Lamp, 0);

	EXPECT_EQ(CanonicalText(Reordered), CanonicalText(Scene));
	EXPECT_EQ(Compute(Reordered), Compute(Scene));
	EXPECT_EQ(Compute(WithLamp), Compute(LampFirst));
	// Paths sort without regard to case: "lamp" before "Sun".
	EXPECT_TRUE(CanonicalText(WithLamp).Contains(TEXT("PersistentLevel.lamp|DirectionalLight|0,0,0|0,0,0|314|1000,1000,1000\nlight|/Game/Map.Map:PersistentLevel.Sun")));
}

TEST(ZizevaContentHash, SmallChangesKeepTheHashVisibleOnesChangeIt)
{
	const FString Base = Compute(WorkedScene());
	const struct
	{
		const char* What;
		TFunction<void(FScene&)> Change;
		bool bChanges;
	} Cases[] = {
		{"moves under half a millimetre and a tiny turn", [](FScene& S) { S.Actors[0].Location += FVector(0.004, -0.004, 0.004); S.Actors[0].Rotation.Yaw += 0.004; }, false},
		{"yaw 450 reads as 90", [](FScene& S) { S.Actors[0].Rotation.Yaw = 450.0; }, false},
		{"yaw -270 reads as 90", [](FScene& S) { S.Actors[1].Rotation.Yaw = -270.0; }, false},
		{"a move of two millimetres", [](FScene& S) { S.Actors[0].Location.X += 0.2; }, true},
		{"a turn", [](FScene& S) { S.Actors[1].Rotation.Roll = 1.0; }, true},
		{"another material", [](FScene& S) { S.Actors[0].Materials[0] = TEXT("/Game/M_C.M_C"); }, true},
		{"brighter light", [](FScene& S) { S.Lights[0].Intensity += 1.0f; }, true},
		{"light colour", [](FScene& S) { S.Lights[0].Color.G = 0.5f; }, true},
		{"light alpha is not hashed", [](FScene& S) { S.Lights[0].Color.A = 0.0f; }, false},
		{"wider lens", [](FScene& S) { S.CameraFov = 60.01f; }, true},
	};
	for (const auto& Case : Cases)
	{
		FScene Scene = WorkedScene();
		Case.Change(Scene);
		EXPECT_EQ(Compute(Scene) != Base, Case.bChanges) << Case.What;
	}
}

TEST(ZizevaContentHash, NumberTexts)
{
	EXPECT_EQ(AngleText(450.0), TEXT("9000"));
	EXPECT_EQ(AngleText(-10.0), TEXT("35000"));
	EXPECT_EQ(AngleText(359.996), TEXT("0"));
	EXPECT_EQ(AngleText(-0.004), TEXT("0"));
	EXPECT_EQ(VectorText(FVector(-0.05, 0.05, -12.34), 0.1), TEXT("0,1,-123"));
	EXPECT_EQ(VectorText(FVector(1.0, 0.5, 2.0), 0.0001), TEXT("10000,5000,20000"));
	EXPECT_EQ(RotatorText(FRotator(-90.0, 720.0, 180.0)), TEXT("27000,0,18000"));
}

TEST(ZizevaContentHash, BrokenValuesHashTheSameWayEveryTime)
{
	const double Inf = std::numeric_limits<double>::infinity();
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	// Saturated at the ends of the 64-bit range; NaN and angles that cannot be wrapped read as 0.
	EXPECT_EQ(VectorText(FVector(NaN, Inf, -Inf), 0.1), TEXT("0,9223372036854775807,-9223372036854775808"));
	EXPECT_EQ(VectorText(FVector(1e300, -1e300, 0.0), 0.0001), TEXT("9223372036854775807,-9223372036854775808,0"));
	EXPECT_EQ(AngleText(NaN), TEXT("0"));
	EXPECT_EQ(AngleText(Inf), TEXT("0"));

	FScene Scene = WorkedScene();
	Scene.Actors[0].Location = FVector(NaN, Inf, 1e300);
	Scene.Actors[0].Rotation = FRotator(NaN, -Inf, 1e300);
	Scene.Lights[0].Intensity = std::numeric_limits<float>::quiet_NaN();
	Scene.CameraFov = std::numeric_limits<float>::infinity();
	EXPECT_EQ(Compute(Scene), Compute(Scene));
	EXPECT_TRUE(CanonicalText(Scene).StartsWith(TEXT("camera|1000,2000,3000|35000,4500,0|9223372036854775807\n")));
}

TEST(ZizevaContentHash, TextBeyondAsciiIsHashedAsUtf8)
{
	FScene Scene = WorkedScene();
	Scene.Actors[0].Path = TEXT("/Game/Map.Map:PersistentLevel.Caf\u00e9");
	const FString Text = CanonicalText(Scene);
	EXPECT_TRUE(Text.Contains(TEXT("PersistentLevel.Caf\u00e9|")));
	const FTCHARToUTF8 Utf8(*Text, Text.Len());
	EXPECT_EQ(Compute(Scene), ZizevaFrameCapture::Sha256Hex(TConstArrayView<uint8>(reinterpret_cast<const uint8*>(Utf8.Get()), Utf8.Length())));
}
