// The capture service end to end: a sync service whose frame capture queues each still with the capture
// service and turns the payload into its capture output (as the editor module's bridge does) syncs a sequence of
// three markers to the dev service. Every uploaded still is a JPEG of the layout's size whose SHA-256 is the
// upload's, and each marker's facts carry the scene's content hash.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Camera/CameraActor.h"
#include "Dom/JsonValue.h"
#include "Engine/World.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "ZizevaApi.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ZizevaDevServiceTestSupport.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaLink.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSequencerMarkerSource.h"
#include "ZizevaSession.h"
#include "ZizevaSyncService.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{
	class FCaptureEndToEndTest : public FMarkerTrackFixture
	{
	protected:
		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			static int32 Count = 0;
			World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/CaptureEndToEnd%d"), ++Count));
			FStandInEditor::OpenMap(World);
			FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0, 0, 100), FVector(50.0));
			FStandInWorlds::SpawnBox(World, TEXT("Wall"), FVector(400, 0, 100), FVector(10, 400, 300));
			ACameraActor* Camera = FStandInWorlds::SpawnCamera(World, TEXT("Cam"), FVector(-500, 0, 170), FRotator::ZeroRotator, 90.f);
			ZizevaCaptureTest::AddCut(Sequence, FStandInLevelSequences::BindPossessable(*Sequence, *Camera, World), 0, 240000);

			ASSERT_TRUE(DevService.Start("dev-service.mjs", {ZIZEVA_DESCRIPTOR_SET})) << DevService.GetError();
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService.GetPort());
			BlobDir = ZizevaDevServiceTest::ParseObject(UTF8_TO_TCHAR(DevService.GetAnnounce().c_str()))->GetStringField(TEXT("blobDir"));
			const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), FString());
			Api = FZizevaApi::Create(Session);
			Api->Rebase(BaseUrl);
			Service = FZizevaSyncService::CreateForTest(Api, Link, false);
		}

		void TearDown() override
		{
			FZizevaFrameCapture::Shutdown();
			if (Service.IsValid())
			{
				Service->Shutdown();
			}
			Service.Reset();
			if (Api.IsValid())
			{
				Api->Shutdown();
			}
			ZizevaTest::PumpFor(0.05);
			DevService.Stop();
			FStandInSequencer::CloseAll();
			FMarkerTrackFixture::TearDown();
		}

		TSharedRef<FJsonObject> Dev(const TCHAR* Verb, const TCHAR* Path, const FString& Body = FString())
		{
			const ZizevaDevServiceTest::FDevAnswer Answer = ZizevaDevServiceTest::Dev(BaseUrl, Verb, Path, Body);
			EXPECT_EQ(Answer.Status, 200) << TCHAR_TO_UTF8(Path);
			return ZizevaDevServiceTest::ParseObject(Answer.Body);
		}

		UWorld* World = nullptr;
		ZizevaTest::FNodePeer DevService;
		FString BaseUrl;
		FString BlobDir;
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedPtr<FZizevaApi> Api;
		TSharedRef<FZizevaLink> Link = MakeShared<FZizevaLink>();
		TSharedPtr<FZizevaSyncService> Service;
	};
}

TEST_F(FCaptureEndToEndTest, EachMarkersStillIsTheCapturedPictureWithItsFacts)
{
	AddMarker(0, 48000, TEXT("Opening"));
	AddMarker(48000, 120000, TEXT("Chase"));
	AddMarker(120000, 240000, TEXT("Reveal"));
	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence, false, World);
	const TSharedRef<FZizevaSequencerMarkerSource> Source = MakeShared<FZizevaSequencerMarkerSource>(Sequencer);
	Service->SetMarkerSource(Source);
	int32 Captures = 0;
	Service->SetFrameCapture([Sequencer, &Captures](int64 Frame, int64 EndFrame, TFunction<void(bool, FZizevaCaptureOutput)> Done)
	{
		FZizevaCaptureSettings Settings;
		Settings.LongEdge = 128;
		Settings.bJpeg = true;
		Settings.SpanEndFrame = EndFrame;
		++Captures;
		FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, (int32)Frame, Settings, [Done = MoveTemp(Done)](bool bOk, const FZizevaCapturePayload& Payload, const FZizevaCaptureCamera&, const FString&)
		{
			FZizevaCaptureOutput Output;
			Output.Passes = Payload.Passes;
			Output.PassHashes = Payload.Hashes;
			Output.ContentHash = Payload.Facts.ContentHash;
			Output.Facts = ZizevaFrameCapture::BuildFactsJson(Payload.Facts);
			Done(bOk, MoveTemp(Output));
		});
	});

	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Previs"));
	ASSERT_FALSE(ProjectId.IsEmpty());
	TOptional<bool> Linked;
	Service->LinkProject(ProjectId, Source->GetSequencePath(), Source->GetSequenceGuid(), TEXT("24/1"), FString(), [&Linked](bool bOk, FString) { Linked = bOk; });
	ASSERT_TRUE(PumpUntil([&Linked]() { return Linked.IsSet(); }));
	ASSERT_TRUE(Linked.GetValue());
	Track->SetLink(ProjectId, EZizevaSyncTarget::Scenes);

	TOptional<bool> Synced;
	FString Error;
	Service->MarkAllDirty(false, false);
	Service->RunOnce([&Synced, &Error](bool bOk, const FString& InError, const TArray<FGuid>&, const TArray<FGuid>&)
	{
		Synced = bOk;
		Error = InError;
	});
	ASSERT_TRUE(PumpUntil([&Synced]() { return Synced.IsSet(); }, 30.0));
	EXPECT_TRUE(Synced.GetValue()) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Captures, 3);

	const TSharedRef<FJsonObject> State = Dev(TEXT("GET"), TEXT("/__dev/state"));
	const TSharedPtr<FJsonObject> Scenes = State->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"));
	const TSharedPtr<FJsonObject> Resources = State->GetObjectField(TEXT("resources"));
	ASSERT_EQ(Scenes->Values.Num(), 3);
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Scenes->Values)
	{
		const TSharedPtr<FJsonObject> Binding = Scene.Value->AsObject()->GetObjectField(TEXT("binding"));
		ASSERT_TRUE(Binding.IsValid());
		const FString StillId = Binding->GetStringField(TEXT("stillResourceId"));
		ASSERT_FALSE(StillId.IsEmpty());
		SCOPED_TRACE(TCHAR_TO_UTF8(*StillId));

		TArray<uint8> Bytes;
		ASSERT_TRUE(FFileHelper::LoadFileToArray(Bytes, *FPaths::Combine(BlobDir, StillId)));
		EXPECT_EQ(FZizevaSyncService::ImageType(Bytes).MimeType, TEXT("image/jpeg"));
		EXPECT_EQ(FZizevaSyncService::ImageSize(Bytes), FIntPoint(128, 72));
		const TSharedPtr<FJsonObject> Resource = Resources->GetObjectField(StillId);
		ASSERT_TRUE(Resource.IsValid());
		EXPECT_EQ(Resource->GetStringField(TEXT("sha256")), ZizevaFrameCapture::Sha256Hex(Bytes));

		const FString ContentHash = Binding->GetStringField(TEXT("contentHash"));
		EXPECT_EQ(ContentHash.Len(), 64);
		const TSharedPtr<FJsonObject>* Facts = nullptr;
		ASSERT_TRUE(Binding->TryGetObjectField(TEXT("metadata"), Facts));
		EXPECT_EQ((*Facts)->GetStringField(TEXT("content_hash")), ContentHash);
		EXPECT_EQ((*Facts)->GetStringField(TEXT("level")), World->GetOutermost()->GetName());
	}
}
