// The picture of the level editor's perspective viewport: its size from the long edge and the viewport, an
// opaque PNG with its SHA-256, and the failures without a world, a perspective viewport or a scene capture that
// renders.
#include "Editor.h"
#include "Engine/World.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "LevelEditorViewport.h"
#include "Modules/ModuleManager.h"
#include "Components/SceneCaptureComponent2D.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInFunctions.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "UnrealClient.h"
#include "Capture/ZizevaFrameCapture.h"

#include <gtest/gtest.h>

namespace
{
	class FZizevaViewportCaptureTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			static int32 Count = 0;
			FStandInEditor::Start();
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Viewport%d"), ++Count));
			FStandInEditor::OpenMap(World);
			FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 0), FVector(50.0));
		}

		void TearDown() override
		{
			FZizevaFrameCapture::Shutdown();
			FStandInEditor::Stop();
		}

		FLevelEditorViewportClient* PerspectiveClient(FIntPoint Size)
		{
			FLevelEditorViewportClient* Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
			Client->SetViewLocation(FVector(-500, 0, 0));
			Viewport.SetInitialSize(Size);
			Client->Viewport = &Viewport;
			return Client;
		}

		UWorld* World = nullptr;
		FViewport Viewport;
	};

	/** The decoded BGRA pixels and size of a PNG. */
	bool DecodePng(const TArray<uint8>& Bytes, FIntPoint& OutSize, TArray64<uint8>& OutPixels)
	{
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		if (Module.DetectImageFormat(Bytes.GetData(), Bytes.Num()) != EImageFormat::PNG)
		{
			return false;
		}
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		if (!Wrapper || !Wrapper->SetCompressed(Bytes.GetData(), Bytes.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, OutPixels))
		{
			return false;
		}
		OutSize = FIntPoint(int32(Wrapper->GetWidth()), int32(Wrapper->GetHeight()));
		return true;
	}
}

TEST(ZizevaViewportCapture, TheWidthTakesTheLongEdgeAndBothSidesAreEven)
{
	const struct
	{
		int32 LongEdge;
		FIntPoint Viewport;
		FIntPoint Expected;
	} Cases[] = {
		{0, FIntPoint(2560, 1440), FIntPoint(1920, 1080)},
		{320, FIntPoint(2560, 1440), FIntPoint(320, 180)},
		{10000, FIntPoint(1920, 1080), FIntPoint(8192, 4608)},
		{5, FIntPoint(1920, 1080), FIntPoint(16, 10)},
		{1001, FIntPoint(1920, 1080), FIntPoint(1002, 564)},
		{0, FIntPoint(0, 0), FIntPoint(1920, 1080)},
		{0, FIntPoint(800, 0), FIntPoint(1920, 1080)},
		{0, FIntPoint(1000, 1000), FIntPoint(1000, 1000)},
		{-7, FIntPoint(640, 480), FIntPoint(640, 480)},
	};
	for (const auto& Case : Cases)
	{
		EXPECT_EQ(ZizevaFrameCapture::ViewportCaptureSize(Case.LongEdge, Case.Viewport), Case.Expected) << Case.LongEdge << " " << Case.Viewport.X << "x" << Case.Viewport.Y;
	}
}

TEST_F(FZizevaViewportCaptureTest, AViewportPictureIsAnOpaquePngWithItsHash)
{
	PerspectiveClient(FIntPoint(2560, 1440));
	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	ASSERT_TRUE(FZizevaFrameCapture::Get().CaptureViewport(320, Bytes, Hash, Error)) << Error;
	FIntPoint Size;
	TArray64<uint8> Pixels;
	ASSERT_TRUE(DecodePng(Bytes, Size, Pixels));
	EXPECT_EQ(Size, FIntPoint(320, 180));
	for (int64 Index = 3; Index < Pixels.Num(); Index += 4)
	{
		ASSERT_EQ(Pixels[Index], 255) << Index;
	}
	EXPECT_EQ(Hash, ZizevaFrameCapture::Sha256Hex(Bytes));
	EXPECT_EQ(Hash.Len(), 64);
}

TEST_F(FZizevaViewportCaptureTest, WithoutAPerspectiveViewportNothingIsCaptured)
{
	FStandInEditor::AddLevelViewport(LVT_OrthoXY);
	TArray<uint8> Bytes = {1, 2, 3};
	FString Hash = TEXT("keep");
	FString Error;
	EXPECT_FALSE(FZizevaFrameCapture::Get().CaptureViewport(320, Bytes, Hash, Error));
	EXPECT_EQ(Error, TEXT("No perspective level viewport"));
	EXPECT_EQ(Bytes, TArray<uint8>({1, 2, 3}));
	EXPECT_EQ(Hash, TEXT("keep"));
}

TEST_F(FZizevaViewportCaptureTest, AViewportTheSceneCaptureCannotRenderIsNotRead)
{
	PerspectiveClient(FIntPoint(2560, 1440));
	FStandInSceneCaptures::Reset();
	const FStandInFunctionChange Gone(USceneCaptureComponent2D::StaticClass(), TEXT("CaptureScene"));
	TArray<uint8> Bytes = {1, 2, 3};
	FString Hash = TEXT("keep");
	FString Error;
	EXPECT_FALSE(FZizevaFrameCapture::Get().CaptureViewport(320, Bytes, Hash, Error));
	EXPECT_EQ(Error, TEXT("The scene capture could not render the viewport (CaptureScene could not be called)"));
	EXPECT_EQ(Bytes, TArray<uint8>({1, 2, 3}));
	EXPECT_EQ(Hash, TEXT("keep"));
	EXPECT_TRUE(FStandInSceneCaptures::GetCaptures().IsEmpty());
}

TEST(ZizevaViewportCapture, WithoutAnEditorThereIsNoWorld)
{
	ASSERT_EQ(GEditor, nullptr);
	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	EXPECT_FALSE(FZizevaFrameCapture::Get().CaptureViewport(320, Bytes, Hash, Error));
	EXPECT_EQ(Error, TEXT("No editor world"));
	FZizevaFrameCapture::Shutdown();
}
