// Helpers of the uploader suites: content bytes, their SHA-256, and an uploader on an API holder.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaApi.h"
#include "ZizevaSession.h"
#include "ZizevaUploader.h"

#include <openssl/sha.h>

namespace ZizevaUploaderTest
{
	inline TArray<uint8> MakeBytes(int32 Size, uint8 Seed)
	{
		TArray<uint8> Bytes;
		Bytes.SetNum(Size);
		for (int32 Index = 0; Index < Size; ++Index)
		{
			Bytes[Index] = static_cast<uint8>(Seed * 31 + Index * 7);
		}
		return Bytes;
	}

	inline FString Sha256Hex(const TArray<uint8>& Bytes)
	{
		uint8 Digest[SHA256_DIGEST_LENGTH];
		SHA256(Bytes.GetData(), Bytes.Num(), Digest);
		FString Hex;
		for (uint8 Byte : Digest)
		{
			Hex += FString::Printf(TEXT("%02x"), Byte);
		}
		return Hex;
	}

	/** An uploader on an API holder whose session holds Access; Create makes no call. */
	struct FUploaderRig
	{
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
		TSharedPtr<FZizevaApi> Api;
		TSharedPtr<FZizevaUploader> Uploader;

		FUploaderRig(const FString& BaseUrl, const FString& Access)
		{
			Session->SetTokens(Access, FString());
			Api = FZizevaApi::Create(Session);
			Api->Rebase(BaseUrl);
			Uploader = FZizevaUploader::Create(Api.ToSharedRef());
		}
	};
}
