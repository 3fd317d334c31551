// The scene mirror's picture cache against a real picture server on 127.0.0.1 (Tests/Peers/thumbnail-peer.mjs):
// one download per URL, decoding into textures, parking after a failure, eviction by last use, local stills.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Engine/Texture2D.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInRenderTargets.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaNodePeer.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaTestPump.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

/** Reaches the mirror's download bookkeeping. */
struct FZizevaSceneMirrorTestAccess
{
	static bool IsInFlight(const FZizevaSceneMirror& Mirror, const FString& Url) { return Mirror.InFlight.Contains(Url); }
	static bool IsParked(const FZizevaSceneMirror& Mirror, const FString& Url) { return Mirror.ParkedUntil.Contains(Url); }
	static int32 CachedCount(const FZizevaSceneMirror& Mirror) { return Mirror.Thumbnails.Num(); }
};

using ZizevaTest::PumpUntil;
using ZizevaTest::StepVirtual;
using Access = FZizevaSceneMirrorTestAccess;

namespace
{
	size_t AppendBody(char* Data, size_t Size, size_t Count, void* Out)
	{
		static_cast<std::string*>(Out)->append(Data, Size * Count);
		return Size * Count;
	}

	std::string HttpText(const std::string& Url, bool bPost = false)
	{
		CURL* Curl = curl_easy_init();
		std::string Body;
		curl_easy_setopt(Curl, CURLOPT_URL, Url.c_str());
		curl_easy_setopt(Curl, CURLOPT_TIMEOUT, 10L);
		curl_easy_setopt(Curl, CURLOPT_WRITEFUNCTION, AppendBody);
		curl_easy_setopt(Curl, CURLOPT_WRITEDATA, &Body);
		if (bPost)
		{
			curl_easy_setopt(Curl, CURLOPT_POSTFIELDS, "{}");
		}
		curl_easy_perform(Curl);
		curl_easy_cleanup(Curl);
		return Body;
	}

	/** A PNG of Width x Height in one colour, encoded by the image wrapper. */
	TArray<uint8> Png(int32 Width, int32 Height)
	{
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
		TArray<uint8> Raw;
		for (int32 Pixel = 0; Pixel < Width * Height; ++Pixel)
		{
			Raw.Append({ 1, 2, 3, 255 });
		}
		EXPECT_TRUE(Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Width, Height, ERGBFormat::BGRA, 8));
		const TArray64<uint8> Compressed = Wrapper->GetCompressed();
		return TArray<uint8>(Compressed.GetData(), (int32)Compressed.Num());
	}

	class FZizevaThumbnailTest : public ::testing::Test
	{
	protected:
		static ZizevaTest::FNodePeer Peer;

		static void SetUpTestSuite()
		{
			Peer.Start("thumbnail-peer.mjs");
		}

		static void TearDownTestSuite()
		{
			Peer.Stop();
		}

		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FZizevaSceneMirror> Mirror = FZizevaSceneMirror::Create();
		std::vector<std::string> Ready;
		int32 SavedCapacity = 0;

		void SetUp() override
		{
			ASSERT_TRUE(Peer.IsRunning()) << Peer.GetError();
			HttpText(Base() + "/__clear", true);
			Mirror->OnThumbnailReady.AddLambda([this](const FString& Id) { Ready.push_back(std::string(TCHAR_TO_UTF8(*Id))); });
			SavedCapacity = GetDefault<UZizevaEditorPreferences>()->ThumbnailCacheEntries;
		}

		void TearDown() override
		{
			GetMutableDefault<UZizevaEditorPreferences>()->ThumbnailCacheEntries = SavedCapacity;
		}

		static std::string Base() { return "http://127.0.0.1:" + std::to_string(Peer.GetPort()); }
		static FString Url(const std::string& Path) { return FString(UTF8_TO_TCHAR((Base() + Path).c_str())); }

		void AddScene(const TCHAR* Id, const FString& ThumbnailUrl)
		{
			const TSharedRef<FJsonObject> Fields = MakeShared<FJsonObject>();
			Fields->SetStringField(TEXT("name"), Id);
			const TSharedRef<FJsonObject> Resource = MakeShared<FJsonObject>();
			Resource->SetStringField(TEXT("thumbnailSmallUrl"), ThumbnailUrl);
			Fields->SetObjectField(TEXT("resource"), Resource);
			Mirror->ApplyScenePatch(Id, Fields);
		}

		/** The picture requests the server received. */
		nlohmann::json Log() { return nlohmann::json::parse(HttpText(Base() + "/__log")); }

		bool WaitDone(const FString& ThumbnailUrl)
		{
			return PumpUntil([&] { return !Access::IsInFlight(*Mirror, ThumbnailUrl); }, 15.0);
		}
	};

	ZizevaTest::FNodePeer FZizevaThumbnailTest::Peer;
}

TEST_F(FZizevaThumbnailTest, ADownloadIsMadeOncePerUrlAndServesEveryScene)
{
	const FString Picture = Url("/png/4x3/shared");
	AddScene(TEXT("a"), Picture);
	AddScene(TEXT("b"), Picture);
	EXPECT_EQ(Mirror->GetThumbnail(TEXT("a")), nullptr);
	EXPECT_EQ(Mirror->GetThumbnail(TEXT("b")), nullptr);
	EXPECT_EQ(Mirror->GetThumbnail(TEXT("unknown")), nullptr);
	ASSERT_TRUE(WaitDone(Picture));
	EXPECT_EQ(Ready, std::vector<std::string>({ "a" })) << "raised once, for the scene that asked first";

	UTexture2D* Texture = Mirror->GetThumbnail(TEXT("b"));
	ASSERT_NE(Texture, nullptr);
	EXPECT_EQ(Texture->GetSizeX(), 4);
	EXPECT_EQ(Texture->GetSizeY(), 3);
	EXPECT_EQ(Texture->GetPixelFormat(), PF_B8G8R8A8);
	EXPECT_EQ(FStandInRenderTargets::GetResourceUpdateCount(*Texture), 1);
	const uint8* Pixels = static_cast<const uint8*>(Texture->GetPlatformData()->Mips[0].BulkData.LockReadOnly());
	EXPECT_EQ(std::vector<uint8>(Pixels, Pixels + 4), std::vector<uint8>({ 10, 40, 200, 255 })) << "BGRA of the server's colour";
	Texture->GetPlatformData()->Mips[0].BulkData.Unlock();
	EXPECT_EQ(Mirror->GetThumbnail(TEXT("a")), Texture);

	const nlohmann::json Requests = Log();
	ASSERT_EQ(Requests.size(), 1u);
	EXPECT_EQ(Requests[0]["authorization"], "") << "no bearer token goes to a picture server";

	// A scene without a URL asks for nothing.
	AddScene(TEXT("empty"), FString());
	EXPECT_EQ(Mirror->GetThumbnail(TEXT("empty")), nullptr);
	EXPECT_EQ(Log().size(), 1u);
}

TEST_F(FZizevaThumbnailTest, AFailedDownloadIsParkedFor60Seconds)
{
	const char* Failing[] = { "/empty/x", "/missing/x", "/error/x", "/garbage/x" };
	for (const char* Path : Failing)
	{
		SCOPED_TRACE(Path);
		const FString Picture = Url(Path);
		AddScene(TEXT("s"), Picture);
		HttpText(Base() + "/__clear", true);
		EXPECT_EQ(Mirror->GetThumbnail(TEXT("s")), nullptr);
		ASSERT_TRUE(WaitDone(Picture));
		EXPECT_TRUE(Access::IsParked(*Mirror, Picture));
		StepVirtual(59.0, 1.0);
		EXPECT_EQ(Mirror->GetThumbnail(TEXT("s")), nullptr);
		EXPECT_FALSE(Access::IsInFlight(*Mirror, Picture)) << "parked: nothing is asked";
		StepVirtual(1.0, 1.0);
		EXPECT_EQ(Mirror->GetThumbnail(TEXT("s")), nullptr);
		EXPECT_TRUE(Access::IsInFlight(*Mirror, Picture)) << "due again after 60 s";
		ASSERT_TRUE(WaitDone(Picture));
		EXPECT_EQ(Log().size(), 2u);
	}
	EXPECT_TRUE(Ready.empty());

	// No server at all: parked the same way.
	const FString Nowhere = TEXT("http://127.0.0.1:9/none.png");
	AddScene(TEXT("gone"), Nowhere);
	Mirror->GetThumbnail(TEXT("gone"));
	ASSERT_TRUE(WaitDone(Nowhere));
	EXPECT_TRUE(Access::IsParked(*Mirror, Nowhere));

	// A later success lifts the parking.
	const FString Recovering = Url("/png/2x2/recovering");
	AddScene(TEXT("r"), Recovering);
	Mirror->GetThumbnail(TEXT("r"));
	ASSERT_TRUE(WaitDone(Recovering));
	EXPECT_FALSE(Access::IsParked(*Mirror, Recovering));
	EXPECT_NE(Mirror->GetThumbnail(TEXT("r")), nullptr);
}

TEST_F(FZizevaThumbnailTest, TheLeastRecentlyUsedEntryIsEvicted)
{
	GetMutableDefault<UZizevaEditorPreferences>()->ThumbnailCacheEntries = 16;
	const TArray<uint8> Still = Png(2, 2);
	for (int32 Index = 0; Index < 16; ++Index)
	{
		Mirror->StoreLocalThumbnail(FString::Printf(TEXT("still-%d"), Index), Still);
		StepVirtual(0.1, 0.1);
	}
	EXPECT_EQ(Access::CachedCount(*Mirror), 16);
	ASSERT_NE(Mirror->FindLocalThumbnail(TEXT("STILL-0")), nullptr) << "a hit refreshes the oldest entry";
	StepVirtual(0.1, 0.1);
	Mirror->StoreLocalThumbnail(TEXT("still-16"), Still);
	EXPECT_EQ(Access::CachedCount(*Mirror), 16);
	EXPECT_NE(Mirror->FindLocalThumbnail(TEXT("still-0")), nullptr);
	EXPECT_EQ(Mirror->FindLocalThumbnail(TEXT("still-1")), nullptr);
	EXPECT_NE(Mirror->FindLocalThumbnail(TEXT("still-16")), nullptr);
	EXPECT_EQ(Ready.size(), 17u);

	// A capacity below 1 keeps one entry: the newest.
	GetMutableDefault<UZizevaEditorPreferences>()->ThumbnailCacheEntries = 0;
	StepVirtual(0.1, 0.1);
	Mirror->StoreLocalThumbnail(TEXT("newest"), Still);
	EXPECT_EQ(Access::CachedCount(*Mirror), 1);
	EXPECT_NE(Mirror->FindLocalThumbnail(TEXT("newest")), nullptr);
}

TEST_F(FZizevaThumbnailTest, LocalStillsAreNeverDownloadedAndBadOnesAreDropped)
{
	const TArray<uint8> Garbage = { 'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g' };
	Mirror->StoreLocalThumbnail(TEXT("bad"), Garbage);
	Mirror->StoreLocalThumbnail(TEXT("empty"), TArray<uint8>());
	EXPECT_TRUE(Ready.empty());
	EXPECT_EQ(Mirror->FindLocalThumbnail(TEXT("bad")), nullptr);
	EXPECT_EQ(Mirror->FindLocalThumbnail(TEXT("missing")), nullptr);

	const FString Key = TEXT("1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
	Mirror->StoreLocalThumbnail(Key, Png(3, 5));
	EXPECT_EQ(Ready, std::vector<std::string>({ "1B4E28BA-2FA1-11D2-883F-0016D3CCA427" }));
	UTexture2D* Local = Mirror->FindLocalThumbnail(Key);
	ASSERT_NE(Local, nullptr);
	EXPECT_EQ(Local->GetSizeY(), 5);

	// A scene gets the local still only when its URL is that key.
	AddScene(TEXT("s"), Key);
	EXPECT_EQ(Mirror->GetThumbnail(TEXT("s")), Local);
	EXPECT_EQ(Log().size(), 0u);
}

TEST_F(FZizevaThumbnailTest, ADownloadRunningThroughClearLandsInTheEmptiedCache)
{
	const FString Slow = Url("/slow/400/2x2/x");
	AddScene(TEXT("s"), Slow);
	Mirror->GetThumbnail(TEXT("s"));
	Mirror->Clear();
	EXPECT_EQ(Mirror->FindScene(TEXT("s")), nullptr);
	AddScene(TEXT("s"), Slow);
	Mirror->GetThumbnail(TEXT("s"));
	ASSERT_TRUE(PumpUntil([&] { return Ready.size() == 2; }, 15.0));
	EXPECT_EQ(Log().size(), 2u) << "the cleared download does not hold back a new one";
	EXPECT_NE(Mirror->GetThumbnail(TEXT("s")), nullptr);

	// A download that completes after the mirror is gone does nothing.
	TSharedPtr<FZizevaSceneMirror> Doomed = FZizevaSceneMirror::Create();
	const TSharedRef<FJsonObject> Fields = MakeShared<FJsonObject>();
	const TSharedRef<FJsonObject> Resource = MakeShared<FJsonObject>();
	Resource->SetStringField(TEXT("url"), Url("/slow/200/2x2/doomed"));
	Fields->SetObjectField(TEXT("resource"), Resource);
	Doomed->ApplyScenePatch(TEXT("d"), Fields);
	Doomed->GetThumbnail(TEXT("d"));
	Doomed.Reset();
	ASSERT_TRUE(PumpUntil([&] { return Log().size() == 3u; }, 15.0));
	ZizevaTest::PumpFor(0.5);
}
