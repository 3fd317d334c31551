// The scene mirror's picture cache: thumbnails downloaded from the scenes' URLs and local stills, decoded
// into transient textures, bounded by the editor preference ThumbnailCacheEntries.
#include "ZizevaSceneMirror.h"

#include "Connect/ZizevaConnectPendingRequests.h"
#include "Engine/Texture2D.h"
#include "HAL/UnrealMemory.h"
#include "HttpModule.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Modules/ModuleManager.h"
#include "ZizevaEditorPreferences.h"

namespace ZizevaSceneMirrorThumbnails
{
	/**
	 * The largest picture decoded, in pixels (64 megapixels, 256 MiB as BGRA). A thumbnail from the network
	 * that declares more is refused before its pixels are allocated.
	 */
	constexpr int64 MaxDecodedPixels = 64ll * 1024 * 1024;
}

UTexture2D* FZizevaSceneMirror::GetThumbnail(const FString& SceneId)
{
	const FZizevaMirrorScene* Scene = Scenes.Find(SceneId);
	if (!Scene || Scene->ThumbnailUrl.IsEmpty())
	{
		return nullptr;
	}
	const FString Url = Scene->ThumbnailUrl;
	const double Now = FPlatformTime::Seconds();
	if (FZizevaMirrorThumbnail* Cached = Thumbnails.Find(Url))
	{
		Cached->LastUsed = Now;
		return Cached->Texture.Get();
	}
	if (const double* Until = ParkedUntil.Find(Url))
	{
		if (Now < *Until)
		{
			return nullptr;
		}
	}
	RequestThumbnail(SceneId, Url);
	return nullptr;
}

UTexture2D* FZizevaSceneMirror::FindLocalThumbnail(const FString& Key)
{
	if (FZizevaMirrorThumbnail* Cached = Thumbnails.Find(Key))
	{
		Cached->LastUsed = FPlatformTime::Seconds();
		return Cached->Texture.Get();
	}
	return nullptr;
}

void FZizevaSceneMirror::StoreLocalThumbnail(const FString& Key, const TArray<uint8>& ImageBytes)
{
	UTexture2D* Texture = DecodeTexture(ImageBytes);
	if (!Texture)
	{
		return;
	}
	FZizevaMirrorThumbnail& Entry = Thumbnails.FindOrAdd(Key);
	Entry.Texture.Reset(Texture);
	Entry.LastUsed = FPlatformTime::Seconds();
	EvictIfNeeded();
	OnThumbnailReady.Broadcast(Key);
}

void FZizevaSceneMirror::RequestThumbnail(const FString& SceneId, const FString& Url)
{
	if (InFlight.Contains(Url))
	{
		return;
	}
	InFlight.Add(Url);

	// A plain GET: thumbnails are public links, so neither the plugin header nor a bearer token goes along.
	const FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(Url);
	Request->SetVerb(TEXT("GET"));
	TWeakPtr<FZizevaSceneMirror> WeakMirror = AsShared();
	Request->OnProcessRequestComplete().BindLambda([WeakMirror, Url, SceneId](FHttpRequestPtr, FHttpResponsePtr Response, bool bSucceeded)
	{
		const TSharedPtr<FZizevaSceneMirror> This = WeakMirror.Pin();
		if (!This.IsValid())
		{
			return;
		}
		This->InFlight.Remove(Url);
		const FHttpResponsePtr Answer = FConnectPendingRequests::ConnectedResponse(Response, bSucceeded);
		if (Answer.IsValid() && Answer->GetResponseCode() == 200)
		{
			This->StoreThumbnail(Url, Answer->GetContent(), SceneId);
		}
		else
		{
			This->ParkedUntil.Add(Url, FPlatformTime::Seconds() + FailureParkSeconds);
		}
	});
	FConnectPendingRequests::Process(Request);
}

void FZizevaSceneMirror::StoreThumbnail(const FString& Url, const TArray<uint8>& ImageBytes, const FString& SceneId)
{
	UTexture2D* Texture = DecodeTexture(ImageBytes);
	if (!Texture)
	{
		ParkedUntil.Add(Url, FPlatformTime::Seconds() + FailureParkSeconds);
		return;
	}
	FZizevaMirrorThumbnail& Entry = Thumbnails.FindOrAdd(Url);
	Entry.Texture.Reset(Texture);
	Entry.LastUsed = FPlatformTime::Seconds();
	ParkedUntil.Remove(Url);
	EvictIfNeeded();
	OnThumbnailReady.Broadcast(SceneId);
}

UTexture2D* FZizevaSceneMirror::DecodeTexture(const TArray<uint8>& ImageBytes)
{
	IImageWrapperModule& ImageWrapperModule = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	if (ImageBytes.Num() == 0)
	{
		return nullptr;
	}
	const EImageFormat Format = ImageWrapperModule.DetectImageFormat(ImageBytes.GetData(), ImageBytes.Num());
	if (Format == EImageFormat::Invalid)
	{
		return nullptr;
	}
	const TSharedPtr<IImageWrapper> Wrapper = ImageWrapperModule.CreateImageWrapper(Format);
	if (!Wrapper.IsValid() || !Wrapper->SetCompressed(ImageBytes.GetData(), ImageBytes.Num()))
	{
		return nullptr;
	}
	const int64 Width = Wrapper->GetWidth();
	const int64 Height = Wrapper->GetHeight();
	if (Width <= 0 || Height <= 0 || Width * Height > ZizevaSceneMirrorThumbnails::MaxDecodedPixels)
	{
		return nullptr;
	}
	TArray64<uint8> Raw;
	if (!Wrapper->GetRaw(ERGBFormat::BGRA, 8, Raw) || Raw.Num() != Width * Height * 4)
	{
		return nullptr;
	}
	UTexture2D* Texture = UTexture2D::CreateTransient((int32)Width, (int32)Height, PF_B8G8R8A8);
	if (!Texture || !Texture->GetPlatformData() || Texture->GetPlatformData()->Mips.Num() == 0)
	{
		return nullptr;
	}
	FByteBulkData& BulkData = Texture->GetPlatformData()->Mips[0].BulkData;
	void* Pixels = BulkData.Lock(LOCK_READ_WRITE);
	FMemory::Memcpy(Pixels, Raw.GetData(), (SIZE_T)Raw.Num());
	BulkData.Unlock();
	Texture->UpdateResource();
	return Texture;
}

void FZizevaSceneMirror::EvictIfNeeded()
{
	const int32 Capacity = FMath::Max(1, GetDefault<UZizevaEditorPreferences>()->ThumbnailCacheEntries);
	while (Thumbnails.Num() > Capacity)
	{
		const FString* OldestKey = nullptr;
		double OldestTime = 0.0;
		for (const TPair<FString, FZizevaMirrorThumbnail>& Entry : Thumbnails)
		{
			if (!OldestKey || Entry.Value.LastUsed < OldestTime)
			{
				OldestKey = &Entry.Key;
				OldestTime = Entry.Value.LastUsed;
			}
		}
		if (!OldestKey || OldestKey->IsEmpty())
		{
			return;
		}
		const FString Key = *OldestKey;
		Thumbnails.Remove(Key);
	}
}
